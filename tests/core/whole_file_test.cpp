// Claimed files and the units of files that replace their names together.
#include "core/whole_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "support/temp_dir.h"

using namespace kelvane;
namespace fs = std::filesystem;

namespace {

TEST(ClaimedFile, TakesTheNameWithoutTouchingWhatItHeld) {
  const struct {
    const char* name;
    std::function<void(const TempDir&, const std::string& path)> before;
  } cases[] = {
      {"nothing there", [](const TempDir&, const std::string&) {}},
      {"a file of its own", [](const TempDir&, const std::string& p) { write_file(p, "old"); }},
      {"a link to another file",
       [](const TempDir& d, const std::string& p) { fs::create_symlink(d.file("other"), p); }},
      {"a link to nowhere",
       [](const TempDir& d, const std::string& p) { fs::create_symlink(d.file("absent"), p); }},
      {"a hard link",
       [](const TempDir& d, const std::string& p) { fs::create_hard_link(d.file("other"), p); }},
      {"a FIFO", [](const TempDir&, const std::string& p) { mkfifo(p.c_str(), 0600); }},
  };
  for (const auto& c : cases) {
    // A new directory for each case keeps one case's claim and links from reaching the next. The
    // other file is written before the case's set-up runs, because a hard link needs an existing
    // target.
    TempDir dir;
    write_file(dir.file("other"), "the other file");
    const std::string path = dir.file("claimed");
    c.before(dir, path);
    ClaimedFile f;
    int e = 0;
    ASSERT_EQ(f.claim(path, &e), ClaimResult::claimed) << c.name << ": " << e;
    struct stat st {};
    // lstat does not follow links, so a symbolic link left at the name would fail the regular-file
    // check. The link count of 1 shows that the hard link was replaced by a file of its own rather
    // than reused.
    ASSERT_EQ(lstat(path.c_str(), &st), 0) << c.name;
    EXPECT_TRUE(S_ISREG(st.st_mode)) << c.name;
    EXPECT_EQ(st.st_nlink, 1u) << c.name;
    EXPECT_EQ(read_file(dir.file("other")), "the other file") << c.name;
    // Opening the dangling link for creation would have made this file.
    EXPECT_FALSE(file_exists(dir.file("absent"))) << c.name;
    int e2 = 0;
    ASSERT_TRUE(write_claimed_file(f, "new", 3, &e2)) << c.name;
    EXPECT_EQ(read_file(path), "new") << c.name;
  }
}

TEST(ClaimedFile, OneHolderAtATime) {
  TempDir dir;
  const std::string path = dir.file("claimed");
  ClaimedFile first, second;
  int e = 0;
  ASSERT_EQ(first.claim(path, &e), ClaimResult::claimed);
  // The text written here lets the check after the refused claim notice a truncated or replaced
  // file.
  write_claimed_file(first, "first", 5, &e);
  EXPECT_EQ(second.claim(path, &e), ClaimResult::busy);
  EXPECT_EQ(read_file(path), "first");  // the refused claim changed nothing
  // hold is refused like claim while the first holder has the name, and a release is enough for
  // the second claim to succeed.
  ClaimedFile guard;
  EXPECT_EQ(guard.hold(path, &e), ClaimResult::busy);
  first.release();
  EXPECT_EQ(second.claim(path, &e), ClaimResult::claimed);
  // A directory cannot be claimed.
  fs::create_directory(dir.file("d"));
  ClaimedFile d;
  EXPECT_EQ(d.claim(dir.file("d"), &e), ClaimResult::not_created);
  EXPECT_EQ(e, EISDIR);
}

TEST(ClaimedFile, AnAbandonedClaimLeavesAFileThatTookItsNameSinceAlone) {
  TempDir dir;
  const std::string path = dir.file("claimed");
  ClaimedFile f;
  int e = 0;
  ASSERT_EQ(f.claim(path, &e), ClaimResult::claimed);
  // The name now leads to a different file from the one f claimed, so abandon must not remove by
  // name alone.
  fs::remove(path);
  write_file(path, "another process's file");
  f.abandon();
  EXPECT_EQ(read_file(path), "another process's file");
}

TEST(FileReplacement, AllNamesOrNone) {
  TempDir dir;
  const std::string a = dir.file("a"), b = dir.file("b"), c = dir.file("c");
  // Each old text contains its own path, so a file put back under the wrong name would show.
  for (const std::string& p : {a, b, c}) write_file(p, "old " + p);
  // Fills one unit with all three names and commits it. The index from add selects the temporary
  // file to write. The unit is destroyed on return, so the checks that follow see the state after
  // both the commit and its clean-up.
  const auto write_unit = [&](const std::string& text, FileReplacement::Failure* failure) {
    FileReplacement unit;
    for (const std::string& p : {a, b, c}) {
      size_t i = 0;
      int e = 0;
      EXPECT_EQ(unit.add(p, &i, &e), ClaimResult::claimed);
      EXPECT_TRUE(write_claimed_file(unit.temporary(i), text.data(), text.size(), &e));
    }
    return unit.commit(failure);
  };
  FileReplacement::Failure failure;
  {
    // c is the last name added, so names before it may already be replaced when it is refused, and
    // they must get their old contents back. The adds still succeed, so the refusal comes from the
    // commit. The block ends the immutability before the second attempt, which must succeed.
    const ImmutableFile last(c);
    if (!last.held()) GTEST_SKIP() << "no immutable files here";
    EXPECT_FALSE(write_unit("new", &failure));
    EXPECT_EQ(failure.name, c);
    EXPECT_EQ(failure.error_number, EPERM);
    EXPECT_FALSE(failure.not_stored);
  }
  for (const std::string& p : {a, b, c}) EXPECT_EQ(read_file(p), "old " + p);
  for (const std::string& p : {a, b, c}) EXPECT_FALSE(file_exists(temporary_name(p)));
  EXPECT_TRUE(write_unit("new", &failure));
  for (const std::string& p : {a, b, c}) EXPECT_EQ(read_file(p), "new");
  for (const std::string& p : {a, b, c}) EXPECT_FALSE(file_exists(temporary_name(p)));
}

// Files that another writer made in a private directory join a unit: they
// take their names at the commit (a link there replaced, its target left),
// and an uncommitted unit removes them.
TEST(FileReplacement, AdoptsFilesWrittenElsewhere) {
  TempDir dir;
  fs::create_directory(dir.file("aside"));
  const std::string target = dir.file("target"), link = dir.file("out.tif");
  write_file(target, "someone else's");
  fs::create_symlink(target, link);
  // The file has to exist before the unit can adopt it. Its text holds the final name, so each
  // file can be matched to its place after the commit.
  const auto adopt = [&](FileReplacement& unit, const std::string& name, const std::string& from) {
    write_file(from, "new " + name);
    size_t i = 0;
    int e = 0;
    return unit.adopt(name, from, &i, &e);
  };
  {
    // Destroyed without a commit at the end of the block: the adopted file goes, while the link at
    // the final name stays as it was.
    FileReplacement abandoned;
    EXPECT_EQ(adopt(abandoned, link, dir.file("aside/out.tif")), ClaimResult::claimed);
  }
  EXPECT_FALSE(file_exists(dir.file("aside/out.tif")));
  EXPECT_TRUE(fs::is_symlink(link));

  FileReplacement unit;
  EXPECT_EQ(adopt(unit, link, dir.file("aside/out.tif")), ClaimResult::claimed);
  EXPECT_EQ(adopt(unit, dir.file("out.aux"), dir.file("aside/out.aux")), ClaimResult::claimed);
  size_t i = 0;
  int e = 0;
  // A failed adoption does not spoil the unit, as the commit below still succeeds with the two
  // files adopted before.
  EXPECT_EQ(unit.adopt(dir.file("x"), dir.file("aside/absent"), &i, &e), ClaimResult::not_created);
  EXPECT_EQ(e, ENOENT);
  FileReplacement::Failure failure;
  ASSERT_TRUE(unit.commit(&failure));
  EXPECT_FALSE(fs::is_symlink(link));
  EXPECT_EQ(read_file(link), "new " + link);
  EXPECT_EQ(read_file(dir.file("out.aux")), "new " + dir.file("out.aux"));
  EXPECT_EQ(read_file(target), "someone else's");
  // The adopted files have left the private directory, with no copies remaining.
  EXPECT_TRUE(fs::is_empty(dir.file("aside")));
}

}  // namespace

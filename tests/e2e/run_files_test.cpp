// The files a run writes: never through a link, never into an input, never
// shared with another run, checked before the first key wait, and put in
// place together only when the run completes, so that a failed run leaves an
// earlier complete set as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>

#include "support/data_set.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

using namespace kelvane;
namespace fs = std::filesystem;

namespace {

// Runs kelvane in directories prepared with links, directories, locks or earlier results, and
// compares the files before and after. Most tests take a snapshot first, run the program, then
// check status, message and snapshot: output_set holds the bytes of finished files,
// unfinished_files the names of work files and '.part' files. Two tests keep a first run waiting
// at its key prompt while a second one starts. There the order matters, because the locks are held
// only once the prompt has appeared.
std::vector<std::string> grid_args(const std::string& out = "out") {
  return {"par", out, "5.5", "0", "0.5", "1", "12", "11", "0.5"};
}

// The names belong to a run with the output name 'out' and the option /b, which adds border.tmp. A
// run under another output name needs a list of its own.
const char* const set_names[] = {"out.d32",  "out.lbs",  "out.vrt",
                                 "temp.dat", "temp.lbl", "border.tmp"};

// Maps each name to its bytes, so that comparing two snapshots with == covers the whole set at
// once.
std::map<std::string, std::string> output_set(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const char* name : set_names) files[name] = read_file(dir + "/" + name);
  return files;
}

// Names that only a run under way may hold, sorted.
std::vector<std::string> unfinished_files(const std::string& dir) {
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name == "temp1.d32" || name == "temp2.d32" || name.ends_with(".part")) left.push_back(name);
  }
  return left;
}

// The loop gives each name its own directory and run, so one replaced link cannot hide another
// that was written through. The run uses /b because border.tmp is written only then, and that link
// would otherwise stay in place.
TEST(RunFiles, LinksAreReplacedNeverWrittenThrough) {
  const WorkFileRoad road;  // these are tests of the work files
  // A symbolic link at each name the run writes points at a file of the
  // user's, which must keep its bytes.
  for (const char* name : {"temp1.d32", "temp2.d32", "border.tmp", "temp.dat", "temp.lbl",
                           "out.d32", "out.lbs", "out.vrt", "out.d32.part", "temp.dat.part"}) {
    TempDir dir;
    write_hills(dir.path().string());
    write_file(dir.file("precious"), "the user's own bytes");
    // The target is relative, and a symbolic link resolves it from its own directory, so it
    // reaches the 'precious' file beside it.
    fs::create_symlink("precious", dir.file(name));
    const RunResult r = run_kelvane(
        {"hills", "out", "9", "-2", "0.5", "1", "17", "21", "0.5", "/b"}, dir.path().string());
    EXPECT_EQ(r.status, 0) << name << ": " << r.out;
    EXPECT_EQ(read_file(dir.file("precious")), "the user's own bytes") << name;
    // Holds in two ways: an output name now has a regular file, and a work file name has nothing,
    // because the run removes its work files at the end.
    EXPECT_FALSE(fs::is_symlink(dir.file(name))) << name;
    EXPECT_TRUE(unfinished_files(dir.path().string()).empty()) << name;
  }
  // A hard link from an output name to a file of the user's: the output gets
  // a file of its own.
  TempDir dir;
  write_parallels(dir.path().string());
  write_file(dir.file("precious"), "the user's own bytes");
  // A hard link is no different from a regular file when looked at by name, so a check for
  // symbolic links alone would miss it, and writing in place would change 'precious' as well.
  fs::create_hard_link(dir.file("precious"), dir.file("temp1.d32"));
  fs::create_hard_link(dir.file("precious"), dir.file("out.lbs"));
  EXPECT_EQ(run_kelvane(grid_args(), dir.path().string()).status, 0);
  EXPECT_EQ(read_file(dir.file("precious")), "the user's own bytes");
  // Shows that the run did write out.lbs. Without this, the line above would also hold for a run
  // that left the name alone.
  EXPECT_NE(read_file(dir.file("out.lbs")), "the user's own bytes");
}

// The names on the command line give no hint of the clash, so the program has to compare the files
// themselves. In the last case the roles are turned round: the real attribute file lies under the
// image's name temp.dat, and par.atr is only a link to it, so replacing temp.dat would destroy the
// input.
TEST(RunFiles, AnInputUnderAnOutputNameIsRefused) {
  const WorkFileRoad road;  // these are tests of the work files
  const struct {
    const char* name;
    std::function<void(const TempDir&)> link;
  } cases[] = {
      {"grid hard-linked to the point file",
       [](const TempDir& d) { fs::create_hard_link(d.file("par.bin"), d.file("out.d32")); }},
      {"work file hard-linked to the header file",
       [](const TempDir& d) { fs::create_hard_link(d.file("par.hdr"), d.file("temp1.d32")); }},
      {"input reached through a link to the image",
       [](const TempDir& d) {
         fs::rename(d.file("par.atr"), d.file("temp.dat"));
         fs::create_symlink("temp.dat", d.file("par.atr"));
       }},
  };
  for (const auto& c : cases) {
    TempDir dir;
    write_parallels(dir.path().string());
    c.link(dir);
    // One case plants temp1.d32 itself, so the check afterwards is that the list is unchanged, not
    // that it is empty.
    const std::vector<std::string> there = unfinished_files(dir.path().string());
    // Read after the links are made, so par.atr is read through its link in the last case, just as
    // the program reaches it.
    const std::string bin = read_file(dir.file("par.bin")), hdr = read_file(dir.file("par.hdr")),
                      atr = read_file(dir.file("par.atr"));
    const RunResult r = run_kelvane(grid_args(), dir.path().string());
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_NE(r.out.find("is one of the run's input files under another name"), std::string::npos)
        << c.name << ": " << r.out;
    // Inputs are checked before the user is asked for a key, so nobody waits through a prompt for
    // a run that cannot go on.
    EXPECT_EQ(r.out.find("HIT ANY KEY"), std::string::npos) << c.name;
    EXPECT_EQ(read_file(dir.file("par.bin")), bin) << c.name;
    EXPECT_EQ(read_file(dir.file("par.hdr")), hdr) << c.name;
    EXPECT_EQ(read_file(dir.file("par.atr")), atr) << c.name;
    EXPECT_EQ(unfinished_files(dir.path().string()), there) << c.name;
  }
}

// Each case blocks one name with a directory or with its length. For the long name, 247 characters
// plus '.d32' are 251 and fit into 255 bytes, but '.part' brings them to 256, so only the
// temporary file fails. The message therefore has to name both the output and the temporary name.
TEST(RunFiles, OutputsThatCannotBeWrittenAreFoundBeforeTheRun) {
  const WorkFileRoad road;  // these are tests of the work files
  // The output names fit the file system's 255 bytes, their temporary
  // names do not.
  const std::string long_name(247, 'n');
  // The field extra holds options that a case needs for its file to be an output at all: out.png
  // matters only with /p. The field message is the complete end of the output, not just a part of
  // it.
  const struct {
    const char* name;
    std::function<void(const TempDir&)> setup;
    std::vector<std::string> extra;
    std::string out;
    std::string message;
  } cases[] = {
      {"image a directory",
       [](const TempDir& d) { fs::create_directory(d.file("temp.dat")); },
       {},
       "out",
       "\nThe output 'temp.dat' is a directory.\n\n"},
      {"image label a directory",
       [](const TempDir& d) { fs::create_directory(d.file("temp.lbl")); },
       {},
       "out",
       "\nThe output 'temp.lbl' is a directory.\n\n"},
      {"picture a directory",
       [](const TempDir& d) { fs::create_directory(d.file("out.png")); },
       {"/p"},
       "out",
       "\nThe output 'out.png' is a directory.\n\n"},
      {"sidecar a directory with files",
       [](const TempDir& d) {
         fs::create_directory(d.file("out.vrt"));
         // A file inside means that the directory cannot be cleared away as an empty one could.
         write_file(d.file("out.vrt/x"), "x");
       },
       {},
       "out",
       "\nThe output 'out.vrt' is a directory.\n\n"},
      {"work file a directory",
       [](const TempDir& d) { fs::create_directory(d.file("temp2.d32")); },
       {},
       "out",
       "\nThe work file 'temp2.d32' is a directory.\n\n"},
      {"temporary name a directory",
       [](const TempDir& d) { fs::create_directory(d.file("out.lbs.part")); },
       {},
       "out",
       "\nThe output 'out.lbs' cannot be written: 'out.lbs.part' could not be created.\n\n"},
      {"name too long with its temporary ending",
       [](const TempDir&) {},
       {},
       long_name,
       "\nThe output '" + long_name + ".d32' cannot be written: '" + long_name +
           ".d32.part' could not be created.\n\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    write_parallels(dir.path().string());
    c.setup(dir);
    // Taken after the setup, because two cases plant a directory under a work file or '.part'
    // name, and the refused run must leave it there.
    const std::vector<std::string> there = unfinished_files(dir.path().string());
    std::vector<std::string> args = grid_args(c.out);
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const RunResult r = run_kelvane(args, dir.path().string());
    EXPECT_EQ(r.status, 1) << c.name;
    // Stops here if the output is shorter than the message. The subtraction in the next check
    // would wrap and substr would throw, which would hide the real output.
    ASSERT_GE(r.out.size(), c.message.size()) << c.name;
    EXPECT_EQ(r.out.substr(r.out.size() - c.message.size()), c.message) << c.name;
    EXPECT_EQ(r.out.find("HIT ANY KEY"), std::string::npos) << c.name;
    EXPECT_EQ(unfinished_files(dir.path().string()), there) << c.name;
  }
}

// Two clashes are kept apart by directory. The run in 'b' has work files of its own and shares
// only the output, while the second run in 'a' has another output name and shares only the work
// files, so each refusal has a single cause and a message of its own.
TEST(RunFiles, ASecondRunThatWouldWriteTheSameFileIsRefused) {
  TempDir root;
  for (const char* d : {"a", "b", "shared"}) fs::create_directory(root.file(d));
  for (const char* d : {"a", "b"}) write_parallels(root.file(d));
  // The first run holds its files while it waits for its first key.
  StartedProgram first(KELVANE_BINARY, grid_args("../shared/out"), root.file("a"));
  // Without this wait the next run could start before the first one holds its files, and the
  // result would depend on timing.
  ASSERT_TRUE(first.wait_for_output("HIT ANY KEY TO CONTINUE <<<"));

  // From another directory, onto the same output.
  const RunResult shared = run_kelvane(grid_args("../shared/out"), root.file("b"));
  EXPECT_EQ(shared.status, 1);
  EXPECT_NE(shared.out.find("\nAnother run of kelvane is writing '../shared/out.d32'. Wait for it "
                            "to end, or choose another output name.\n\n"),
            std::string::npos)
      << shared.out;
  EXPECT_EQ(shared.out.find("HIT ANY KEY"), std::string::npos);
  // In the same directory, onto other outputs: the work files collide.
  const RunResult same_directory = run_kelvane(grid_args("other"), root.file("a"));
  EXPECT_EQ(same_directory.status, 1);
  EXPECT_NE(same_directory.out.find("Another run of kelvane is under way in this directory"),
            std::string::npos);
  // A run refused over its work files must not leave the start of an output behind either.
  EXPECT_FALSE(file_exists(root.file("a/other.d32.part")));

  // The first key answers the prompt, the second is taken before the closing question, and 'n'
  // declines kelmesh.
  first.write_input("\n\nn");
  EXPECT_EQ(first.finish().status, 0);
  // The two refused runs did not disturb the first: its grid has all 12 * 11 = 132 nodes.
  EXPECT_EQ(read_floats(root.file("shared/out.d32")).size(), 12u * 11u);
  // The command refused above now succeeds, so the hold on the output ends with the run that had
  // it, and a finished output is no obstacle.
  EXPECT_EQ(run_kelvane(grid_args("../shared/out"), root.file("b")).status, 0);
}

TEST(RunFiles, TheLockHoldsInADirectoryThatCannotBeListed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run kelvane as another user";
  TempDir root;
  // Lets the other user pass through the outer directory to 'work' inside it.
  fs::permissions(root.path(), fs::perms(0711));
  const std::string dir = root.file("work");
  fs::create_directory(dir);
  write_parallels(dir);
  ASSERT_EQ(chown(dir.c_str(), 65534, 65534), 0);
  for (const auto& e : fs::directory_iterator(dir))
    ASSERT_EQ(chown(e.path().c_str(), 65534, 65534), 0);
  fs::permissions(dir, fs::perms(0733));  // others may enter and write, not list
  // Builds the arguments for setpriv, which drops to user 65534 and then becomes kelvane. Both
  // runs need the same user, so that a refusal comes from the lock and not from a difference in
  // file permissions.
  const auto as_other_user = [&](const std::vector<std::string>& args) {
    std::vector<std::string> words = {"--reuid=65534", "--regid=65534", "--clear-groups",
                                      KELVANE_BINARY};
    words.insert(words.end(), args.begin(), args.end());
    return words;
  };
  if (run_program("/usr/bin/setpriv", as_other_user({"--version"}), dir, "").status != 0)
    GTEST_SKIP() << "the program cannot be run as another user from where it lies";
  StartedProgram first("/usr/bin/setpriv", as_other_user(grid_args()), dir);
  ASSERT_TRUE(first.wait_for_output("HIT ANY KEY TO CONTINUE <<<")) << first.finish().err;
  // The output name 'two' differs from the first run's 'out', which leaves the work files as the
  // only thing the two runs can collide on.
  const RunResult second =
      run_program("/usr/bin/setpriv", as_other_user(grid_args("two")), dir, "\n\nn");
  EXPECT_EQ(second.status, 1) << second.err;
  EXPECT_NE(second.out.find("Another run of kelvane is under way in this directory"),
            std::string::npos)
      << second.out << second.err;
  first.write_input("\n\nn");
  EXPECT_EQ(first.finish().status, 0);
}

// Each case first makes a complete set, then breaks something and runs again at another origin and
// spacing. The second grid would have different bytes, so an equal snapshot proves that no file of
// the set was replaced. The cases fail at different stages, from a key press to a fault that
// appears only while the data is being worked through.
TEST(RunFiles, AFailedRerunKeepsTheEarlierCompleteSet) {
  const struct {
    const char* name;
    std::function<void(const TempDir&)> setup;
    std::vector<std::string> args;
    std::string input;
  } cases[] = {
      {"stopped by Esc",
       [](const TempDir&) {},
       {"hills", "out", "8", "-1", "0.25", "0.5", "20", "30", "1", "/b"},
       "\n\x1b"},
      {"border without data at its edge",
       [](const TempDir&) {},
       {"hills", "out", "40", "-1", "0.25", "0.5", "20", "30", "1", "/b"},
       "\n\nn"},
      {"a data set fault found by the walk",
       [](const TempDir& d) {
         // A point past the end of the file, in the last line.
         fs::resize_file(d.file("hills.bin"), fs::file_size(d.file("hills.bin")) - 4);
       },
       {"hills", "out", "8", "-1", "0.25", "0.5", "20", "30", "1", "/b"},
       "\n\nn"},
      {"too many crossings on a grid line",
       [](const TempDir& d) {
         // Latitude swings between 6 and 4 while longitude creeps from 0 to 5 in steps of 0.001.
         // Each of the 5000 segments therefore crosses latitude 5, which is a grid line because 8
         // - 12 * 0.25 = 5.
         std::vector<ContourLine> zigzag(1);
         zigzag[0].attribute = 300;
         for (int i = 0; i <= 5000; ++i)
           zigzag[0].points.push_back({i % 2 ? 4.0f : 6.0f, float(i) * 1e-3f});
         write_data_set(d.path().string(), "zig", zigzag);
         // The zigzag's value lies within the hills' range, so the earlier
         // run's settings still hold.
         for (const char* e : {".bin", ".hdr", ".atr"})
           fs::copy_file(d.file(std::string("zig") + e), d.file(std::string("hills") + e),
                         fs::copy_options::overwrite_existing);
       },
       {"hills", "out", "8", "-1", "0.25", "0.5", "20", "30", "1"},
       "\n\nn"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    write_hills(dir.path().string());
    const RunResult earlier = run_kelvane(
        {"hills", "out", "9", "-2", "0.5", "1", "17", "21", "0.5", "/b"}, dir.path().string());
    ASSERT_EQ(earlier.status, 0) << earlier.out;
    const auto before = output_set(dir.path().string());
    // Must come after the earlier run, since some setups damage the data set which that run needs
    // whole.
    c.setup(dir);
    const RunResult r = run_kelvane(c.args, dir.path().string(), c.input);
    EXPECT_EQ(r.status, 1) << c.name << ": " << r.out;
    // Compared inside EXPECT_TRUE, so a failure prints the case name and not the bytes of six
    // files.
    EXPECT_TRUE(output_set(dir.path().string()) == before) << c.name;
    const std::vector<std::string> left = unfinished_files(dir.path().string());
    // The text after << is built only when the check fails, and then the list has a first entry to
    // show.
    EXPECT_TRUE(left.empty()) << c.name << ": " << left.front();
  }
}

// By the time the sidecar fails, other new files may already have their names, so equal snapshots
// mean that those were put back. Comparing the whole set matters here: a look at out.vrt alone
// would pass even with a mixture of old and new files.
TEST(RunFiles, OutputsTakeTheirNamesAllOrNone) {
  TempDir dir;
  write_hills(dir.path().string());
  ASSERT_EQ(run_kelvane({"hills", "out", "9", "-2", "0.5", "1", "17", "21", "0.5", "/b"},
                        dir.path().string())
                .status,
            0);
  const auto before = output_set(dir.path().string());
  // The sidecar, among the last to take its name, cannot be replaced.
  const ImmutableFile fixed(dir.file("out.vrt"));
  if (!fixed.held()) GTEST_SKIP() << "no immutable files here";
  const RunResult r = run_kelvane({"hills", "out", "8", "-1", "0.25", "0.5", "20", "30", "1", "/b"},
                                  dir.path().string());
  EXPECT_EQ(r.status, 1);
  const std::string message =
      "\nCould not put the new 'out.vrt' in place; the earlier files are kept.\n\n";
  ASSERT_GE(r.out.size(), message.size());
  EXPECT_EQ(r.out.substr(r.out.size() - message.size()), message);
  // The message for the user is on standard output, while the system's own reason goes to standard
  // error with the name of the file.
  EXPECT_NE(r.err.find("out.vrt: Operation not permitted"), std::string::npos) << r.err;
  EXPECT_TRUE(output_set(dir.path().string()) == before);
  EXPECT_TRUE(unfinished_files(dir.path().string()).empty());
}

}  // namespace

// Command lines and places the run refuses before any work: a clear message
// after the summary, status 1, nothing written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "support/data_set.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

using namespace kelvane;

namespace {

// Runs the kelvane binary with arguments, a disk need or a lock that must stop it, and checks the
// status and the text. The table test gives each RefusalCase a fresh directory, so a file found
// afterwards can come from that case alone. The other two tests each set up one situation by hand.
// The table test and the lock test also end with a run that must succeed, which shows that the
// refusal does not reach too far.
struct RefusalCase {
  // Streamed into the expectations in the loop, since a failed line there would not tell which
  // case it belongs to.
  const char* name;
  std::vector<std::string> args;
  const char* message;  // a part of the refusal
};

TEST(Refusal, BadNumbersAndNames) {
  // Each case differs from a workable command line in what its name says. For the corner case, 12
  // lines from 3e38 at a spacing of 3e38 end at 3e38 - 11 * 3e38 = -3e39, which a float cannot
  // hold although both arguments fit. Messages that start and end with line breaks also pin that
  // the refusal stands as a paragraph of its own.
  const RefusalCase cases[] = {
      {"nan latitude",
       {"par", "out", "nan", "0", "0.5", "1", "12", "11", "0.5"},
       "'nan' is not a finite number"},
      {"infinite spacing",
       {"par", "out", "5", "0", "inf", "1", "12", "11", "0.5"},
       "'inf' is not a finite number"},
      {"nan flexibility",
       {"par", "out", "5", "0", "0.5", "1", "12", "11", "-nan"},
       "is not a finite number"},
      {"huge count", {"par", "out", "5", "0", "0.5", "1", "99999999999", "11", "0.5"}, "at most"},
      {"negative count", {"par", "out", "5", "0", "0.5", "1", "12", "-11", "0.5"}, "at least one"},
      {"corner out of range",
       {"par", "out", "3e38", "0", "3e38", "1", "12", "11", "0.5"},
       "lower-right corner"},
      {"beyond the pole",
       {"par", "out", "92", "0", "0.5", "1", "12", "11", "0.5"},
       "beyond a pole"},
      {"zero latitude spacing",
       {"par", "out", "5", "0", "0", "1", "12", "11", "0.5"},
       "latitude spacing of 0"},
      {"zero longitude spacing",
       {"par", "out", "5", "0", "0.5", "0", "12", "11", "0.5"},
       "longitude spacing of 0"},
      {"grid file is a directory",
       {"par", "dir", "5", "0", "0.5", "1", "12", "11", "0.5"},
       "'dir.d32' is a directory"},
      {"missing output directory",
       {"par", "nowhere/out", "5", "0", "0.5", "1", "12", "11", "0.5"},
       "'nowhere' cannot be written"},
      {"work file name in a missing directory",
       {"par", "nowhere/temp1", "5", "0", "0.5", "1", "12", "11", "0.5"},
       "'nowhere' cannot be written"},
      {"empty output name",
       {"par", "", "5", "0", "0.5", "1", "12", "11", "0.5"},
       "\nThe output name is empty; name the files to write.\n\n"},
      {"output name of a directory",
       {"par", "..", "5", "0", "0.5", "1", "12", "11", "0.5"},
       "\nThe output name '..' names a directory, not the files to write in it.\n\n"},
      {"output name ending in a slash",
       {"par", "dir.d32/", "5", "0", "0.5", "1", "12", "11", "0.5"},
       "The output name 'dir.d32/' names a directory"},
      {"output name with a line break",
       {"par", "a\nb", "5", "0", "0.5", "1", "12", "11", "0.5"},
       "\nThe output name 'a\\x0ab' holds a quote or a control character, which the labels "
       "cannot hold.\n\n"},
      {"output name with a quote",
       {"par", "it's", "5", "0", "0.5", "1", "12", "11", "0.5"},
       "The output name 'it's' holds a quote"},
      {"input name with a quote",
       {"p'ar", "out", "5", "0", "0.5", "1", "12", "11", "0.5"},
       "The input name 'p'ar' holds a quote"},
  };
  for (const RefusalCase& c : cases) {
    TempDir dir;
    write_parallels(dir.path().string());
    // The quoted input name gets a complete data set, so that case must be refused for its name
    // and not because a file is missing.
    for (const char* e : {".bin", ".hdr", ".atr"})
      std::filesystem::copy_file(dir.file(std::string("par") + e),
                                 dir.file(std::string("p'ar") + e));
    // Serves two cases: the output name 'dir' leads to it once '.d32' is added, and 'dir.d32/'
    // names it directly.
    std::filesystem::create_directory(dir.file("dir.d32"));
    const RunResult r = run_kelvane(c.args, dir.path().string());
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.name << ": " << r.out;
    EXPECT_NE(r.out.find("        Flexibility = "), std::string::npos) << c.name;
    EXPECT_EQ(r.out.find("HIT ANY KEY"), std::string::npos) << c.name;
    EXPECT_FALSE(file_exists(dir.file("temp1.d32"))) << c.name;
    // With an empty output name the endings alone would be the file names, so these two would show
    // a grid opened before the name was checked.
    EXPECT_FALSE(file_exists(dir.file(".d32")) || file_exists(dir.file(".d32.part"))) << c.name;
  }
  // One line in a direction needs no spacing.
  TempDir dir;
  // With one latitude line the spacing is multiplied by zero, so 0 is accepted here, while the
  // same 0 with 12 lines is refused in the table above.
  write_parallels(dir.path().string());
  EXPECT_EQ(
      run_kelvane({"par", "out", "3", "0", "0", "1", "1", "11", "0.5"}, dir.path().string()).status,
      0);
}

// 10^12 nodes at 21 bytes each are 21 * 10^12 bytes, and divided by 2^30 that is 19557.8 GiB. The
// grid is otherwise valid: its last latitude is 50 - 999999 * 0.0001 = -49.9999, so the pole check
// does not answer first. The test relies on the disk having less room than that.
TEST(Refusal, WorkFilesThatWouldNotFitOnTheDisk) {
  TempDir dir;
  write_parallels(dir.path().string());
  // 1,000,000 by 1,000,000 nodes need 21 TB (19557.8 GiB).
  const RunResult r =
      run_kelvane({"par", "out", "50", "0", "0.0001", "0.001", "1000000", "1000000", "0.5"},
                  dir.path().string());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("The run needs 19557.8 GiB of disk space"), std::string::npos) << r.out;
}

TEST(Refusal, SecondRunInTheSameDirectory) {
  // The object has a name so that it lives to the end of the test and spans both runs; an unnamed
  // temporary would be gone at the semicolon.
  const WorkFileRoad road;  // these are tests of the work files
  TempDir dir;
  write_parallels(dir.path().string());
  // A run under way holds the lock of its work file.
  const int fd = open(dir.file("temp1.d32").c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  // An flock belongs to the open file, so the program's own open of temp1.d32 meets it as a
  // stranger's lock. LOCK_NB makes the test fail at once instead of hanging if the lock is taken.
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  const RunResult r =
      run_kelvane({"par", "out", "5.5", "0", "0.5", "1", "12", "11", "0.5"}, dir.path().string());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("Another run of kelvane is under way in this directory"), std::string::npos);
  EXPECT_TRUE(file_exists(dir.file("temp1.d32")));  // the other run's file stays
  // Closing the only descriptor drops the lock but leaves the file, so the next run also shows
  // that a leftover temp1.d32 without a lock is no obstacle.
  close(fd);
  EXPECT_EQ(
      run_kelvane({"par", "out", "5.5", "0", "0.5", "1", "12", "11", "0.5"}, dir.path().string())
          .status,
      0);
}

}  // namespace

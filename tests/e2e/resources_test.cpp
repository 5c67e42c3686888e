// The system's limits on memory and threads end a run with a message, never
// with an abort: status 1, the work files and the unfinished outputs gone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "support/data_set.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

using namespace kelvane;
namespace fs = std::filesystem;

namespace {

// Puts a run under pressure through its environment, through prlimit or through the data itself,
// and checks how it ends. The thread count test compares two successful runs byte for byte. The
// other tests expect status 1 and hand the directory to nothing_unfinished, which gives false at
// the first work file or '.part' name it meets. The helper ending keeps the failure reports short
// when the program printed a lot.
bool nothing_unfinished(const std::string& dir) {
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name == "temp1.d32" || name == "temp2.d32" || name.ends_with(".part")) return false;
  }
  return true;
}

// Gives the last n characters, or the whole text when it is shorter. The comparison comes before
// the subtraction because size_t would wrap: 500 characters with n = 100 start at 400, but 30
// characters must start at 0.
std::string ending(const std::string& text, size_t n) {
  return text.substr(text.size() > n ? text.size() - n : 0);
}

const std::vector<std::string> hills_args = {"hills", "out", "9",  "-2", "0.5",
                                             "1",     "17",  "21", "0.5"};

TEST(Resources, AThreadCountBeyondTheMachineIsHeldAtItsCores) {
  TempDir dir;
  write_hills(dir.path().string());
  const RunResult one =
      run_kelvane(hills_args, dir.path().string(), "\n\nn", {{"KELVANE_THREADS", "1"}});
  // Read before the second run, which writes its grid under the same name.
  const std::string grid = read_file(dir.file("out.d32"));
  const RunResult many =
      run_kelvane(hills_args, dir.path().string(), "\n\nn", {{"KELVANE_THREADS", "100000"}});
  EXPECT_EQ(many.status, 0);
  EXPECT_EQ(many.out, one.out);
  EXPECT_EQ(read_file(dir.file("out.d32")), grid);
  // The run is planned once: one note.
  const std::string note = "KELVANE_THREADS=100000 is more than the";
  const size_t first = many.err.find(note);
  // If the note is missing, first is npos and first + 1 wraps to 0. The second search then finds
  // nothing either, so only this expectation reports the failure.
  EXPECT_NE(first, std::string::npos) << many.err;
  EXPECT_EQ(many.err.find(note, first + 1), std::string::npos) << many.err;
}

TEST(Resources, ThreadsTheSystemRefusesEndTheRunWithAMessage) {
  // The process limit does not bind root, so the run has to become another user, and only root can
  // make that switch.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run kelvane as a user with a process limit";
  // The thread count is held at the cores, so on one core the run would never ask for the second
  // thread that has to be refused.
  if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one core: no threads to start";
  TempDir dir;
  write_hills(dir.path().string());
  // The run creates its work files and outputs here, which user 65534 could not do in a directory
  // that belongs to root.
  ASSERT_EQ(chown(dir.path().c_str(), 65534, 65534), 0);
  // A trial with --version and no limit separates a binary that this user cannot reach, which
  // skips the test, from a refusal of threads.
  if (run_program("/usr/bin/setpriv",
                  {"--reuid=65534", "--regid=65534", "--clear-groups", KELVANE_BINARY, "--version"},
                  dir.path().string(), "")
          .status != 0)
    GTEST_SKIP() << "the program cannot be run as another user from where it lies";
  // One process for the user: no thread can be started beside the program's.
  std::vector<std::string> args = {
      "--nproc=1",      "--",          "/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
      "--clear-groups", KELVANE_BINARY};
  args.insert(args.end(), hills_args.begin(), hills_args.end());
  // The order of the chain matters: prlimit sets the limit while still root, setpriv then changes
  // the user, and the limit stays in force when kelvane is executed. Replacing a program needs no
  // new process, so the limit of one is first hit when kelvane starts a thread.
  const RunResult r = run_program("/usr/bin/prlimit", args, dir.path().string(), "\n\nn",
                                  {{"KELVANE_THREADS", "2"}});
  EXPECT_EQ(r.status, 1) << r.err;
  // The message must follow the key prompt's '<<<' directly and be the last text, so the run got
  // past its checks and then printed nothing but the failure.
  EXPECT_TRUE(r.out.ends_with(
      "<<<\nCould not start 2 threads to compute the grid; the system refused them.\n\n"))
      << ending(r.out, 100);
  EXPECT_NE(r.err.find("kelvane: Resource temporarily unavailable"), std::string::npos) << r.err;
  EXPECT_TRUE(nothing_unfinished(dir.path().string()));
  EXPECT_FALSE(file_exists(dir.file("out.d32")));
}

// 20000 by 10000 nodes are 200,000,000, the size asked for in KELVANE_NODE_BUFFER. At 8 bytes each
// they take 1,600,000,000 bytes, more than the 1,073,741,824 of address space that prlimit allows,
// so the allocation fails whatever memory the machine has.
TEST(Resources, MemoryTheSystemRefusesEndsTheRunWithAMessage) {
#ifdef KELVANE_TESTS_SANITIZED
  GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
#endif
  TempDir dir;
  write_hills(dir.path().string());
  // A node buffer of the whole grid, 1.6 GB, under a limit of 1 GiB.
  const RunResult r =
      run_program("/usr/bin/prlimit",
                  {"--as=1073741824", "--", KELVANE_BINARY, "hills", "out", "9", "-2", "0.0005",
                   "0.001", "20000", "10000", "0.5"},
                  dir.path().string(), "\n\nn",
                  {{"KELVANE_NODE_BUFFER", "200000000"}, {"KELVANE_NO_SPACE_CHECK", "1"}});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_TRUE(r.out.ends_with("<<<\nNot enough memory to make the grid.\n\n"))
      << ending(r.out, 100);
  EXPECT_TRUE(nothing_unfinished(dir.path().string()));
}

TEST(Resources, RecordsThatWouldExpandFarBeyondTheDataSetAreRefused) {
  TempDir dir;
  // One record of 32,767 points, and 32,767 headers that all point at it.
  std::vector<ContourLine> lines(1);
  // The points step through latitudes 1 to 4 in halves while the longitude runs evenly from -1 to
  // 11, so this one line is an ordinary, valid record before its headers are multiplied.
  lines[0].attribute = 100;
  for (int i = 0; i < 32767; ++i)
    lines[0].points.push_back({1.0f + float(i % 7) * 0.5f, -1.0f + float(i) * 12.0f / 32766.0f});
  write_data_set(dir.path().string(), "big", lines);
  const std::string bin = read_file(dir.file("big.bin")), header = read_file(dir.file("big.hdr"));
  // The largest value of the two-byte count that opens the header and the point file.
  const int16_t count = 32767;
  std::string headers(reinterpret_cast<const char*>(&count), 2), values;
  for (int k = 0; k < count; ++k) {
    // The 20 bytes after the count are the one real header. Repeating them unchanged makes every
    // header refer to the same record, so the files stay small while the claimed total grows.
    headers += header.substr(2, 20);
    // Each header gets a value of its own, 100 to 32866, so the attribute file has an entry for
    // each of them.
    const int32_t v = 100 + k;
    values.append(reinterpret_cast<const char*>(&v), 4);
  }
  write_file(dir.file("big.hdr"), headers);
  write_file(dir.file("big.atr"), values);
  write_file(dir.file("big.bin"),
             std::string(reinterpret_cast<const char*>(&count), 2) + bin.substr(2));
  const RunResult r =
      run_kelvane({"big", "out", "5.5", "0", "0.5", "1", "12", "11", "0.5"}, dir.path().string());
  EXPECT_EQ(r.status, 1);
  // 32767 headers times 32767 points are 1,073,676,289. The refusal has to rest on this sum, since
  // each header taken alone claims no more than the file really holds.
  EXPECT_NE(r.out.find("The headers of 'big.hdr' point at records of 'big.bin' that claim "
                       "1073676289 points in all, far more than the 32769 the file can hold.\n"),
            std::string::npos)
      << ending(r.out, 300);
  EXPECT_EQ(r.out.find("HIT ANY KEY"), std::string::npos);
  EXPECT_TRUE(nothing_unfinished(dir.path().string()));
}

}  // namespace

// Odd files and streams: FIFOs are refused without waiting for them, closed
// standard streams change nothing, and text that standard output does not
// take is reported on standard error with status 1.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "support/data_set.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

using namespace kelvane;
namespace fs = std::filesystem;

namespace {

const std::vector<std::string> grid_args = {"par", "out", "5.5", "0",  "0.5",
                                            "1",   "12",  "11",  "0.5"};

std::string command_line() {
  std::string line = std::string("exec '") + KELVANE_BINARY + "'";
  for (const std::string& a : grid_args) line += " " + a;
  return line;
}

// The run through a shell that sets up its standard streams first. A run
// that hangs ends after a minute, with status 124.
RunResult run_in_shell(const std::string& redirections, const std::string& dir,
                       const std::string& input = "\n\nn") {
  return run_program("/usr/bin/timeout",
                     {"60", "/bin/sh", "-c", command_line() + " " + redirections}, dir, input);
}

TEST(Streams, FifosAreRefusedWithoutWaiting) {
  const struct {
    const char* name;
    const char* fifo;
    std::string out_end;  // the end of standard output
    std::string err;      // a part of standard error
  } cases[] = {
      {"point file", "par.bin", "could not open 'par.bin'\n",
       "kelvane: 'par.bin': is not a regular file"},
      {"attribute file", "par.atr", "could not open 'par.atr'\n",
       "kelvane: 'par.atr': is not a regular file"},
      {"video choice file", ".config/kelvane/givvideo.typ", "file later.\n\n",
       "givvideo.typ' is not a regular file; it is not read."},
  };
  for (const auto& c : cases) {
    TempDir dir;
    write_parallels(dir.path().string());
    fs::create_directories(dir.file(".config/kelvane"));
    fs::remove(dir.file(c.fifo));
    ASSERT_EQ(mkfifo(dir.file(c.fifo).c_str(), 0600), 0);
    const RunResult r =
        run_program("/usr/bin/timeout",
                    {"60", KELVANE_BINARY, grid_args[0], grid_args[1], grid_args[2], grid_args[3],
                     grid_args[4], grid_args[5], grid_args[6], grid_args[7], grid_args[8]},
                    dir.path().string(), "\n\nn");
    EXPECT_NE(r.status, 124) << c.name << ": the run waited for the FIFO";
    EXPECT_TRUE(r.out.ends_with(c.out_end)) << c.name << ": " << r.out;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << c.name << ": " << r.err;
  }
}

TEST(Streams, ClosedStandardStreamsChangeNothing) {
  TempDir reference;
  write_parallels(reference.path().string());
  ASSERT_EQ(run_in_shell("", reference.path().string()).status, 0);
  for (const char* closed : {"<&-", ">&-", "2>&-", "<&- >&- 2>&-"}) {
    TempDir dir;
    write_parallels(dir.path().string());
    const std::string bin = read_file(dir.file("par.bin"));
    // With standard input closed the key waits meet the end of input.
    const RunResult r = run_in_shell(closed, dir.path().string());
    EXPECT_EQ(r.status, 0) << closed;
    for (const char* name : {"out.d32", "out.lbs", "temp.dat", "temp.lbl", "par.bin"})
      EXPECT_EQ(read_file(dir.file(name)), read_file(reference.file(name))) << closed << name;
  }
}

TEST(Streams, TextThatStandardOutputDoesNotTakeIsReported) {
  TempDir dir;
  write_parallels(dir.path().string());
  const RunResult done = run_in_shell(">/dev/full", dir.path().string());
  EXPECT_EQ(done.status, 1);
  EXPECT_NE(done.err.find("kelvane: could not write the program's text to standard output: No "
                          "space left on device"),
            std::string::npos)
      << done.err;
  EXPECT_TRUE(file_exists(dir.file("out.d32")));  // the run itself completed

  fs::remove(dir.file("par.atr"));
  const RunResult failed = run_in_shell(">/dev/full", dir.path().string());
  EXPECT_EQ(failed.status, 1);
  // The failure's message reaches standard error as well.
  EXPECT_NE(failed.err.find("kelvane: could not open 'par.atr'"), std::string::npos) << failed.err;

  const RunResult version = run_program(
      "/bin/sh", {"-c", std::string("exec '") + KELVANE_BINARY + "' --version >/dev/full"},
      dir.path().string(), "");
  EXPECT_EQ(version.status, 1);
}

}  // namespace

// A run ended by a signal: every signal that ends a process takes the same
// way out, whenever it comes. The work files and the unfinished outputs go,
// the outputs of an earlier run stay byte for byte, and the status tells the
// signal.
#include <gtest/gtest.h>
#include <signal.h>

#include <map>

#include "support/data_set.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

using namespace kelvane;

namespace {

const char* const outputs[] = {"out.d32",  "out.lbs",  "out.vrt",
                               "temp.dat", "temp.lbl", "border.tmp"};

std::map<std::string, std::string> snapshot(const TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const char* name : outputs) files[name] = read_file(dir.file(name));
  return files;
}

// What no run may leave behind once it has ended.
void expect_nothing_unfinished(const TempDir& dir, const std::string& what) {
  for (const char* name : {"temp1.d32", "temp2.d32", "out.d32.part", "out.lbs.part", "out.vrt.part",
                           "temp.dat.part", "temp.lbl.part", "border.tmp.part"})
    EXPECT_FALSE(file_exists(dir.file(name))) << what << ": " << name;
}

enum class Moment {
  first_key_wait,  // the prompt before the passes
  exit_key_wait,   // the passes and the combination are done, nothing is in place yet
};

TEST(Interrupt, EverySignalThatEndsTheRunTakesTheCleanWayOut) {
  const WorkFileRoad road;  // these are tests of the work files
  const struct {
    int sig;
    Moment when;
  } cases[] = {
      {SIGINT, Moment::first_key_wait},  {SIGTERM, Moment::first_key_wait},
      {SIGHUP, Moment::first_key_wait},  {SIGQUIT, Moment::first_key_wait},
      {SIGPIPE, Moment::first_key_wait}, {SIGUSR1, Moment::first_key_wait},
      {SIGUSR2, Moment::first_key_wait}, {SIGALRM, Moment::first_key_wait},
      {SIGXCPU, Moment::first_key_wait}, {SIGRTMIN + 2, Moment::first_key_wait},
      {SIGINT, Moment::exit_key_wait},   {SIGTERM, Moment::exit_key_wait},
      {SIGPIPE, Moment::exit_key_wait},  {SIGALRM, Moment::exit_key_wait},
  };
  for (const auto& c : cases) {
    const std::string what =
        std::string(strsignal(c.sig)) +
        (c.when == Moment::first_key_wait ? " at the first key wait" : " at the exit key wait");
    TempDir dir;
    write_hills(dir.path().string());
    // An earlier run's complete set of outputs.
    const std::vector<std::string> earlier = {"hills", "out", "9",  "-2",  "0.5",
                                              "1",     "17",  "21", "0.5", "/b"};
    ASSERT_EQ(run_kelvane(earlier, dir.path().string()).status, 0);
    const auto before = snapshot(dir);

    StartedProgram run(KELVANE_BINARY,
                       {"hills", "out", "8", "-1", "0.25", "0.5", "20", "30", "1", "/b"},
                       dir.path().string(), {{"KELVANE_TIMINGS", "1"}});
    ASSERT_TRUE(run.wait_for_output("HIT ANY KEY TO CONTINUE <<<")) << what;
    if (c.when == Moment::exit_key_wait) {
      run.write_input("\n");
      // The last stage's time comes once the grid and the image are written.
      ASSERT_TRUE(run.wait_for_error("kelvane: combination")) << what;
      EXPECT_TRUE(file_exists(dir.file("out.d32.part"))) << what;
    } else {
      EXPECT_TRUE(file_exists(dir.file("temp1.d32"))) << what;
    }
    kill(run.pid(), c.sig);
    const RunResult r = run.finish();
    EXPECT_EQ(r.status, 128 + c.sig) << what;
    expect_nothing_unfinished(dir, what);
    EXPECT_TRUE(snapshot(dir) == before) << what << ": the earlier outputs changed";
  }
}

}  // namespace

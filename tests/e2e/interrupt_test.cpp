// A run ended by a signal: the work files go, no label claims a grid, and the
// status tells that the run did not complete.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "support/data_set.h"
#include "support/temp_dir.h"

using namespace kelvane;

namespace {

TEST(Interrupt, SignalsRemoveTheWorkFiles) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    TempDir dir;
    std::vector<ContourLine> lines;
    for (int k = 1; k <= 5; ++k)
      lines.push_back(contour(100 * k, {{float(k), -1}, {float(k), 11}}));
    write_data_set(dir.path().string(), "par", lines);

    int in[2];
    ASSERT_EQ(pipe(in), 0);
    const pid_t pid = fork();
    if (pid == 0) {
      dup2(in[0], 0);
      close(in[0]);
      close(in[1]);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      if (chdir(dir.path().c_str()) != 0) _exit(126);
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
      execl(KELVANE_BINARY, "kelvane", "par", "out", "5.5", "0", "0.5", "1", "12", "11", "0.5",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    ASSERT_EQ(write(in[1], "\n", 1), 1);  // continue; the exit banner then waits for a key
    // The grid exists once the combination is done; the work files are still there.
    for (int i = 0; i < 500 && !file_exists(dir.file("temp.dat")); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(file_exists(dir.file("temp1.d32")));
    kill(pid, sig);
    int status = 0;
    waitpid(pid, &status, 0);
    close(in[1]);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << sig;
    EXPECT_FALSE(file_exists(dir.file("temp1.d32"))) << sig;
    EXPECT_FALSE(file_exists(dir.file("temp2.d32"))) << sig;
    EXPECT_FALSE(file_exists(dir.file("out.lbs"))) << sig;
  }
}

}  // namespace

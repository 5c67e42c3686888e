// The library at the system's limits: memory the system refuses comes out as
// an Error and a run killed by SIGTERM leaves no work file behind (both in a
// child process), and the threads asked for are held at the machine's cores.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>

#include "kelvane/kelvane.h"
#include "support/data_set.h"
#include "support/temp_dir.h"

using namespace kelvane;

namespace {

GridSpec hills_spec() {
  GridSpec spec;
  spec.north = 9.0f;
  spec.west = -2.0f;
  spec.dlat = 0.5f;
  spec.dlon = 1.0f;
  spec.rows = 17;
  spec.cols = 21;
  return spec;
}

// The status of a child of fork that runs f and ends with what it returns.
template <typename F>
int status_of_child(F&& f) {
  const pid_t child = fork();
  if (child == 0) {
    alarm(60);
    _exit(f());
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(LibraryEndings, MemoryTheSystemRefusesIsAnError) {
#ifdef KELVANE_TESTS_SANITIZED
  GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
#endif
  TempDir dir;
  write_hills(dir.path().string());
  const ContourSet contours = read_contour_set(dir.file("hills"));
  // 10^12 nodes: 5 TB of result under a limit of 2 GiB.
  GridSpec spec = hills_spec();
  spec.rows = spec.cols = 1000000;
  spec.dlat = spec.dlon = 1e-5f;
  const int status = status_of_child([&] {
    const rlimit limit{rlim_t(2) << 30, rlim_t(2) << 30};
    if (setrlimit(RLIMIT_AS, &limit) != 0) return 3;
    try {
      grid(contours, spec);
      return 1;
    } catch (const Error& e) {
      return e.kind() == ErrorKind::resources &&
                     e.text() == "\nNot enough memory to make the grid.\n\n"
                 ? 0
                 : 2;
    } catch (...) {
      return 4;  // not an Error
    }
  });
  EXPECT_EQ(status, 0) << "1: no failure, 2: another Error, 4: not an Error";
}

TEST(LibraryEndings, SigtermLeavesNoWorkFile) {
#ifdef KELVANE_TESTS_SANITIZED
  GTEST_SKIP() << "fork of a threaded process under the sanitizers";
#endif
  TempDir dir, work;
  write_hills(dir.path().string());
  const ContourSet contours = read_contour_set(dir.file("hills"));
  GridSpec spec = hills_spec();
  spec.memory_budget = 1;  // the work files, one column at a time
  spec.work_directory = work.path().string();
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    alarm(60);
    // In the latitude pass both work files exist: the child tells the
    // parent and waits for its end.
    grid(contours, spec, [&](double, Stage stage) {
      if (stage == Stage::latitude_lines) {
        (void)!write(ready[1], "x", 1);
        pause();
      }
      return true;
    });
    _exit(1);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  kill(child, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  close(ready[0]);
  close(ready[1]);
  EXPECT_TRUE(std::filesystem::is_empty(work.path()));
}

// The threads of the process now.
size_t process_threads() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
    ++n;
  return n;
}

TEST(LibraryEndings, ThreadsAreHeldAtTheCores) {
  TempDir dir;
  write_hills(dir.path().string());
  const ContourSet contours = read_contour_set(dir.file("hills"));
  const GridSpec plain = hills_spec();
  const GridResult one = grid(contours, plain);
  const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
  EXPECT_EQ(one.threads, cores);
  GridSpec many = plain;
  many.threads = 1000;
  EXPECT_EQ(Gridding(contours, many).threads(), cores);
  const GridResult held = grid(contours, many);
  EXPECT_EQ(held.threads, cores);
  EXPECT_EQ(held.values, one.values);
  // The process keeps at most the workers of one run beside its own thread.
  EXPECT_LE(process_threads(), size_t(cores) + 1);
}

}  // namespace

// Lines computed on workers and consumed in order; parts run in parallel;
// the threads kept between calls; failures passed back to the caller.
#include "pipeline/ordered_lines.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace kelvane;

namespace {

long thread_number() {
  return syscall(SYS_gettid);
}

struct LineFailureAt : std::runtime_error {
  explicit LineFailureAt(int64_t line) : std::runtime_error(std::to_string(line)) {}
};

TEST(OrderedLines, ConsumesInOrderAfterComputeWithinTheWindow) {
  struct Case {
    int64_t lines;
    int threads;
    int64_t block, window;
  };
  for (const Case c : {Case{100, 1, 4, 8}, Case{5, 4, 8, 32}, Case{1000, 4, 3, 36},
                       Case{1001, 15, 1, 15}, Case{777, 2, 10, 60}}) {
    std::vector<std::atomic<bool>> computed(size_t(c.lines));
    std::atomic<int64_t> consumed{0};
    std::atomic<bool> early{false}, unready{false};
    std::vector<int64_t> order;
    run_lines_in_order(
        c.lines, c.threads, c.block, c.window,
        [&](int64_t line, int worker) {
          if (line >= consumed + c.window || worker < 0 || worker >= c.threads) early = true;
          computed[size_t(line)] = true;
        },
        [&](int64_t line) {
          if (!computed[size_t(line)]) unready = true;
          order.push_back(line);
          ++consumed;
        });
    ASSERT_EQ(int64_t(order.size()), c.lines) << c.threads;
    for (int64_t i = 0; i < c.lines; ++i) ASSERT_EQ(order[size_t(i)], i);
    EXPECT_FALSE(early) << "a compute ran ahead of the window, threads " << c.threads;
    EXPECT_FALSE(unready) << "a line was consumed before its compute, threads " << c.threads;
  }
}

// A compute that fails at line 40 while the block before it is still being
// computed, and one at a later line: at every thread count the caller gets
// the failure of line 40, after exactly lines 0 to 39 were consumed.
TEST(OrderedLines, FailedComputeStopsAtTheSameLineAsOnOneThread) {
  for (int threads : {1, 2, 4, 15}) {
    std::atomic<bool> failing{false};
    int64_t consumed = 0;
    std::string failure;
    try {
      run_lines_in_order(
          200, threads, 8, 8 * 3 * threads,
          [&](int64_t line, int) {
            if (line == 40 || line == 90) {
              failing = true;
              throw LineFailureAt(line);
            }
            // The block before the failing one ends only after the failure.
            if (line == 39 && threads > 1) {
              while (!failing) std::this_thread::yield();
              std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
          },
          [&](int64_t line) {
            EXPECT_EQ(line, consumed);
            ++consumed;
          });
    } catch (const LineFailureAt& e) {
      failure = e.what();
    }
    EXPECT_EQ(failure, "40") << threads;
    EXPECT_EQ(consumed, 40) << threads;
  }
}

TEST(OrderedLines, FailedConsumeReachesTheCaller) {
  for (int threads : {1, 4}) {
    int64_t consumed = 0;
    EXPECT_THROW(run_lines_in_order(
                     500, threads, 4, 4 * 3 * threads, [](int64_t, int) {},
                     [&](int64_t line) {
                       if (line == 123) throw LineFailureAt(line);
                       ++consumed;
                     }),
                 LineFailureAt);
    EXPECT_EQ(consumed, 123) << threads;
  }
}

TEST(RunInParallel, PartsCoverTheRangeInOrderAndFailuresReachTheCaller) {
  for (int threads : {1, 3, 15}) {
    const int64_t count = 100000;
    std::vector<int64_t> begins(size_t(threads), -1), ends(size_t(threads), -1);
    run_in_parallel(count, threads, [&](int64_t begin, int64_t end, int w) {
      begins[size_t(w)] = begin;
      ends[size_t(w)] = end;
    });
    int64_t next = 0;
    for (int w = 0; w < threads && begins[size_t(w)] >= 0; ++w) {
      EXPECT_EQ(begins[size_t(w)], next);
      next = ends[size_t(w)];
    }
    EXPECT_EQ(next, count) << threads;
  }
  // Of two failing parts, the earlier part's failure is the one rethrown.
  std::string failure;
  try {
    run_in_parallel(100000, 4, [](int64_t, int64_t, int w) {
      if (w >= 1) throw LineFailureAt(w);
    });
  } catch (const LineFailureAt& e) {
    failure = e.what();
  }
  EXPECT_EQ(failure, "1");
}

// The threads are started once and serve every later call, of both kinds; a
// call made from within a part gets threads of its own and still finishes.
TEST(RunInParallel, KeepsItsThreadsFromCallToCall) {
  std::mutex m;
  std::set<long> seen;
  const auto note = [&] {
    std::lock_guard lock(m);
    seen.insert(thread_number());
  };
  const int calls = 50;
  for (int call = 0; call < calls; ++call) {
    run_in_parallel(40000, 4, [&](int64_t, int64_t, int) { note(); });
    run_lines_in_order(
        100, 3, 2, 18, [&](int64_t, int) { note(); }, [](int64_t) {});
  }
  // Threads started per call would be 6 new ones every call; kept ones are
  // the calling thread and the pool, which other tests of this process may
  // have grown to a few more.
  EXPECT_LT(seen.size(), size_t(calls));
  std::atomic<int64_t> inner{0};
  run_in_parallel(40000, 4, [&](int64_t, int64_t, int) {
    run_in_parallel(40000, 2, [&](int64_t begin, int64_t end, int) { inner += end - begin; });
  });
  EXPECT_EQ(inner, 4 * 40000);
}

// A child of fork has none of the parent's threads; its calls still finish
// (within the alarm) with threads of its own.
TEST(RunInParallel, WorksInTheChildOfAFork) {
#ifdef KELVANE_TESTS_SANITIZED
  // The sanitizers' run-time is not fork-safe in a process with running
  // threads: its allocator can stay locked in the child, whatever the pool
  // does. The pool's own behaviour is tested by the normal build.
  GTEST_SKIP() << "fork of a threaded process under the sanitizers";
#endif
  const auto lines_done = [] {
    int64_t consumed = 0;
    run_lines_in_order(
        300, 4, 2, 24, [](int64_t, int) {}, [&](int64_t) { ++consumed; });
    std::atomic<int64_t> covered{0};
    run_in_parallel(40000, 4, [&](int64_t begin, int64_t end, int) { covered += end - begin; });
    return consumed == 300 && covered == 40000;
  };
  ASSERT_TRUE(lines_done());
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    alarm(20);
    _exit(lines_done() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status)) << "the child hung or crashed";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace

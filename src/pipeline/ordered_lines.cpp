#include "pipeline/ordered_lines.h"

#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The shared state of one ordered run.
struct OrderedRun {
  std::mutex mutex;
  std::condition_variable changed;
  int64_t next = 0;      // next line to compute
  int64_t consumed = 0;  // lines consumed so far
  std::vector<char> ready;
  bool stop = false;
  std::exception_ptr error;
};

void work(OrderedRun& run, int64_t lines, int64_t window, int worker,
          const std::function<void(int64_t, int)>& compute) {
  for (;;) {
    int64_t line;
    {
      std::unique_lock lock(run.mutex);
      run.changed.wait(
          lock, [&] { return run.stop || run.next >= lines || run.next < run.consumed + window; });
      if (run.stop || run.next >= lines) return;
      line = run.next++;
    }
    try {
      compute(line, worker);
    } catch (...) {
      std::lock_guard lock(run.mutex);
      if (!run.error) run.error = std::current_exception();
      run.stop = true;
      run.changed.notify_all();
      return;
    }
    std::lock_guard lock(run.mutex);
    run.ready[size_t(line % window)] = 1;
    run.changed.notify_all();
  }
}

}  // namespace

void run_lines_in_order(int64_t lines, int threads, int64_t window,
                        const std::function<void(int64_t line, int worker)>& compute,
                        const std::function<void(int64_t line)>& consume) {
  if (threads <= 1 || lines <= 1) {
    for (int64_t line = 0; line < lines; ++line) {
      compute(line, 0);
      consume(line);
    }
    return;
  }
  OrderedRun run;
  run.ready.assign(size_t(window), 0);
  std::vector<std::thread> workers;
  const auto stop_workers = [&] {
    {
      std::lock_guard lock(run.mutex);
      run.stop = true;
    }
    run.changed.notify_all();
    for (std::thread& t : workers) t.join();
  };
  for (int w = 0; w < threads; ++w)
    workers.emplace_back(work, std::ref(run), lines, window, w, std::cref(compute));
  try {
    for (int64_t line = 0; line < lines; ++line) {
      {
        std::unique_lock lock(run.mutex);
        run.changed.wait(lock, [&] { return run.ready[size_t(line % window)] || run.error; });
        if (run.error && !run.ready[size_t(line % window)]) std::rethrow_exception(run.error);
        run.ready[size_t(line % window)] = 0;
      }
      consume(line);
      {
        std::lock_guard lock(run.mutex);
        ++run.consumed;
      }
      run.changed.notify_all();
    }
  } catch (...) {
    stop_workers();
    throw;
  }
  stop_workers();
}

int run_thread_count() {
  if (const char* v = std::getenv("KELVANE_THREADS")) {
    const int n = std::atoi(v);
    if (n > 0) return n;
  }
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? int(cores) : 1;
}

#include "pipeline/ordered_lines.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "core/error.h"

namespace kelvane {

namespace {

// Nodes a block of lines should hold at least.
constexpr int64_t nodes_per_block = 32768;
// Blocks in flight per worker.
constexpr int64_t blocks_per_worker = 3;

// The shared state of one ordered run. Blocks are numbered from 0; block b
// holds lines b * block to b * block + block - 1.
struct OrderedRun {
  std::mutex mutex;
  std::condition_variable work_available;  // workers wait here
  std::condition_variable block_done;      // the consumer waits here
  int64_t next_block = 0;                  // next block to compute
  int64_t consumed_blocks = 0;             // blocks consumed so far
  std::vector<char> ready;                 // by block % window blocks
  bool stop = false;
  std::exception_ptr error;
};

void work(OrderedRun& run, int64_t lines, int64_t block, int64_t window_blocks, int worker,
          const std::function<void(int64_t, int)>& compute) {
  const int64_t blocks = (lines + block - 1) / block;
  for (;;) {
    int64_t b;
    {
      std::unique_lock lock(run.mutex);
      run.work_available.wait(lock, [&] {
        return run.stop || run.next_block >= blocks ||
               run.next_block < run.consumed_blocks + window_blocks;
      });
      if (run.stop || run.next_block >= blocks) return;
      b = run.next_block++;
    }
    try {
      for (int64_t line = b * block; line < std::min(lines, (b + 1) * block); ++line)
        compute(line, worker);
    } catch (...) {
      std::lock_guard lock(run.mutex);
      if (!run.error) run.error = std::current_exception();
      run.stop = true;
      run.block_done.notify_all();
      run.work_available.notify_all();
      return;
    }
    std::lock_guard lock(run.mutex);
    run.ready[size_t(b % window_blocks)] = 1;
    run.block_done.notify_one();
  }
}

}  // namespace

void run_lines_in_order(int64_t lines, int threads, int64_t block, int64_t window,
                        const std::function<void(int64_t line, int worker)>& compute,
                        const std::function<void(int64_t line)>& consume) {
  if (threads <= 1 || lines <= block) {
    for (int64_t line = 0; line < lines; ++line) {
      compute(line, 0);
      consume(line);
    }
    return;
  }
  const int64_t window_blocks = window / block;
  const int64_t blocks = (lines + block - 1) / block;
  OrderedRun run;
  run.ready.assign(size_t(window_blocks), 0);
  std::vector<std::thread> workers;
  const auto stop_workers = [&] {
    {
      std::lock_guard lock(run.mutex);
      run.stop = true;
    }
    run.work_available.notify_all();
    for (std::thread& t : workers) t.join();
  };
  try {
    for (int w = 0; w < threads; ++w)
      workers.emplace_back(work, std::ref(run), lines, block, window_blocks, w, std::cref(compute));
  } catch (const std::system_error& e) {
    stop_workers();
    throw threads_not_started(threads, e.code().message());
  }
  try {
    for (int64_t b = 0; b < blocks; ++b) {
      {
        std::unique_lock lock(run.mutex);
        char& ready = run.ready[size_t(b % window_blocks)];
        run.block_done.wait(lock, [&] { return ready || run.error; });
        if (!ready) std::rethrow_exception(run.error);
        ready = 0;
      }
      for (int64_t line = b * block; line < std::min(lines, (b + 1) * block); ++line) consume(line);
      {
        std::lock_guard lock(run.mutex);
        ++run.consumed_blocks;
      }
      run.work_available.notify_one();
    }
  } catch (...) {
    stop_workers();
    throw;
  }
  stop_workers();
}

LineBlocks line_blocks(int64_t nodes, int threads) {
  const int64_t block = std::max<int64_t>(1, nodes_per_block / std::max<int64_t>(1, nodes));
  return {block, block * blocks_per_worker * std::max(1, threads)};
}

void run_in_parallel(int64_t count, int threads,
                     const std::function<void(int64_t begin, int64_t end, int worker)>& part) {
  constexpr int64_t smallest_part = 4096;
  const int64_t parts = std::max<int64_t>(1, std::min<int64_t>(threads, count / smallest_part));
  if (parts == 1) {
    part(0, count, 0);
    return;
  }
  std::vector<std::thread> workers;
  std::vector<std::exception_ptr> errors(static_cast<size_t>(parts));
  try {
    for (int64_t w = 0; w < parts; ++w)
      workers.emplace_back([&, w] {
        try {
          part(count * w / parts, count * (w + 1) / parts, int(w));
        } catch (...) {
          errors[size_t(w)] = std::current_exception();
        }
      });
  } catch (const std::system_error& e) {
    for (std::thread& t : workers) t.join();
    throw threads_not_started(int(parts), e.code().message());
  }
  for (std::thread& t : workers) t.join();
  for (const std::exception_ptr& e : errors)
    if (e) std::rethrow_exception(e);
}

}  // namespace kelvane

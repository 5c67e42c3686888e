#include "pipeline/ordered_lines.h"

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace kelvane {

namespace {

// Nodes a block of lines should hold at least.
constexpr int64_t nodes_per_block = 32768;
// Blocks in flight per worker.
constexpr int64_t blocks_per_worker = 3;

// Threads that wait for tasks between jobs. A job hands out task indices 0 to
// count - 1; each idle thread takes the next, and whoever waits for the job
// runs the indices no thread has taken yet, so a job finishes with any
// number of threads (even when fewer could be started than asked for).
class WorkerPool {
 public:
  WorkerPool() = default;
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  ~WorkerPool() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    work_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

  // Starts threads until there are `count`, or as many as the system gives;
  // returns how many there are.
  int reserve(int count) {
    while (int(threads_.size()) < count) {
      try {
        threads_.emplace_back([this] { serve(); });
      } catch (const std::system_error&) {
        break;
      }
    }
    return int(threads_.size());
  }

  // Hands out task(0) to task(count - 1); task stays referenced until wait()
  // returns. One job at a time.
  void start(int count, const std::function<void(int)>& task) {
    {
      std::lock_guard lock(mutex_);
      task_ = &task;
      tasks_ = count;
      next_ = 0;
      finished_ = 0;
    }
    work_.notify_all();
  }

  // Runs the tasks not yet taken, waits for the others and rethrows the first
  // exception a task let out.
  void wait() {
    std::unique_lock lock(mutex_);
    while (next_ < tasks_) run_next(lock);
    done_.wait(lock, [this] { return finished_ == tasks_; });
    tasks_ = next_ = finished_ = 0;
    task_ = nullptr;
    const std::exception_ptr error = std::exchange(error_, nullptr);
    if (error) std::rethrow_exception(error);
  }

 private:
  void serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
      work_.wait(lock, [this] { return stop_ || next_ < tasks_; });
      if (stop_) return;
      run_next(lock);
    }
  }

  // Takes the next task index and runs it without the lock.
  void run_next(std::unique_lock<std::mutex>& lock) {
    const int index = next_++;
    const std::function<void(int)>& task = *task_;
    lock.unlock();
    std::exception_ptr error;
    try {
      task(index);
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    if (error && !error_) error_ = error;
    if (++finished_ == tasks_) done_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable work_;  // the threads wait here for tasks
  std::condition_variable done_;  // wait() waits here for the job's end
  std::vector<std::thread> threads_;
  const std::function<void(int)>* task_ = nullptr;
  int tasks_ = 0, next_ = 0, finished_ = 0;
  bool stop_ = false;
  std::exception_ptr error_;
};

// The pool the whole process shares, so that a run starts its threads once
// and not for every pass and block, and whether a caller has it.
struct SharedPool {
  WorkerPool pool;
  std::mutex use;
};

// It is never destroyed: the process may end while its threads wait, and
// nothing then has to join them.
SharedPool* shared = nullptr;
std::once_flag shared_made;

SharedPool& shared_pool() {
  std::call_once(shared_made, [] {
    shared = new SharedPool;
    // The child of a fork has only the thread that forked, none of the
    // pool's: it starts a pool of its own (the old one is left as it is).
    pthread_atfork(nullptr, nullptr, [] { shared = new SharedPool; });
  });
  return *shared;
}

// A pool for one caller at a time: the shared one, or, while another caller
// has it (a nested or a concurrent job), one of its own for this job.
class PoolLease {
 public:
  explicit PoolLease(int threads) {
    SharedPool& s = shared_pool();
    if (s.use.try_lock()) {
      shared_ = &s;
      pool_ = &s.pool;
    } else {
      pool_ = &own_.emplace();
    }
    threads_ = pool_->reserve(threads);
  }
  ~PoolLease() {
    if (shared_) shared_->use.unlock();
  }
  PoolLease(const PoolLease&) = delete;
  PoolLease& operator=(const PoolLease&) = delete;

  WorkerPool& pool() { return *pool_; }
  int threads() const { return threads_; }

 private:
  std::optional<WorkerPool> own_;
  WorkerPool* pool_ = nullptr;
  SharedPool* shared_ = nullptr;  // the shared pool when this lease holds it
  int threads_ = 0;
};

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
  // The first line whose compute failed, and its exception; -1 for none.
  int64_t failed_line = -1;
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
    int64_t line = b * block;
    try {
      for (; line < std::min(lines, (b + 1) * block); ++line) compute(line, worker);
    } catch (...) {
      // Blocks handed out before this one are still finished, so that the
      // consumer reaches this line as on one thread.
      std::lock_guard lock(run.mutex);
      if (run.failed_line < 0 || line < run.failed_line) {
        run.failed_line = line;
        run.error = std::current_exception();
      }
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

void consume_lines(int64_t first, int64_t end, const std::function<void(int64_t)>& consume) {
  for (int64_t line = first; line < end; ++line) consume(line);
}

}  // namespace

void run_lines_in_order(int64_t lines, int threads, int64_t block, int64_t window,
                        const std::function<void(int64_t line, int worker)>& compute,
                        const std::function<void(int64_t line)>& consume) {
  std::optional<PoolLease> lease;
  if (threads > 1 && lines > block) lease.emplace(threads);
  if (!lease || lease->threads() == 0) {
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
  const std::function<void(int)> worker = [&](int w) {
    work(run, lines, block, window_blocks, w, compute);
  };
  WorkerPool& pool = lease->pool();
  const auto stop_workers = [&] {
    {
      std::lock_guard lock(run.mutex);
      run.stop = true;
    }
    run.work_available.notify_all();
    pool.wait();
  };
  pool.start(threads, worker);
  try {
    for (int64_t b = 0; b < blocks; ++b) {
      const int64_t first = b * block, end = std::min(lines, (b + 1) * block);
      {
        std::unique_lock lock(run.mutex);
        char& ready = run.ready[size_t(b % window_blocks)];
        // A failure in this block ends the wait; one in a later block does
        // not, as this block is still being finished.
        run.block_done.wait(
            lock, [&] { return ready || (run.failed_line >= first && run.failed_line < end); });
        if (!ready) {
          const int64_t failed_line = run.failed_line;
          const std::exception_ptr error = run.error;
          lock.unlock();
          consume_lines(first, failed_line, consume);
          std::rethrow_exception(error);
        }
        ready = 0;
      }
      consume_lines(first, end, consume);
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
  std::vector<std::exception_ptr> errors(static_cast<size_t>(parts));
  const auto run_part = [&](int64_t w) {
    try {
      part(count * w / parts, count * (w + 1) / parts, int(w));
    } catch (...) {
      errors[size_t(w)] = std::current_exception();
    }
  };
  // Part 0 runs on the calling thread, the others on the pool's.
  PoolLease lease(int(parts - 1));
  const std::function<void(int)> other_part = [&](int w) { run_part(int64_t(w) + 1); };
  lease.pool().start(int(parts - 1), other_part);
  run_part(0);
  lease.pool().wait();
  for (const std::exception_ptr& e : errors)
    if (e) std::rethrow_exception(e);
}

}  // namespace kelvane

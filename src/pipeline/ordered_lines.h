// Grid lines evaluated on several threads and handled in line order.
#pragma once

#include <cstdint>
#include <functional>

namespace kelvane {

// Calls compute(line, worker) for every line from 0 to lines - 1 on `threads`
// worker threads (worker from 0 to threads - 1), and consume(line) on the
// calling thread for every line in increasing order, each after its compute
// has returned. Workers take `block` consecutive lines at a time; compute for
// line L starts only once consume has returned for every line of the block
// that holds line L - window (window is a multiple of block), so a ring of
// `window` results indexed by line % window suffices, and a block's results
// stay in place until the consume of its last line returns. With one thread
// both run on the calling thread, alternately.
//
// An exception from consume, or from any compute, stops the workers and is
// rethrown on the calling thread once they have stopped. The lines consumed
// before it are the same at every thread count: for a failed compute, those
// before the first line whose compute failed, as on one thread.
//
// The workers are threads the process keeps between calls (of this and of
// run_in_parallel), started when first needed; a call made while another
// one holds them (from within a compute or a part) starts threads of its own.
void run_lines_in_order(int64_t lines, int threads, int64_t block, int64_t window,
                        const std::function<void(int64_t line, int worker)>& compute,
                        const std::function<void(int64_t line)>& consume);

// Lines per block and the window for lines of `nodes` nodes each: blocks
// large enough that handing them out costs little beside their work.
struct LineBlocks {
  int64_t block;
  int64_t window;
};
LineBlocks line_blocks(int64_t nodes, int threads);

// Calls part(begin, end, worker) on up to `threads` threads (the calling one
// and the kept workers) for consecutive parts [begin, end) that together
// cover 0 to count - 1, part w before part w + 1; returns when all have
// returned. The exception of the first part that failed is rethrown.
void run_in_parallel(int64_t count, int threads,
                     const std::function<void(int64_t begin, int64_t end, int worker)>& part);

}  // namespace kelvane

// Threads that build one thing together, step by step.
//
// The shares of a team run the same steps; between two steps every share
// waits for all the others (team_step), so that a step may read what the
// whole team wrote in the steps before it, and one share can do the serial
// work between two parallel passes. A failure (an exception) in any share is
// kept, and from then on the team skips its remaining steps but still meets
// at every wait, so that no share waits for ever; whoever started the team
// rethrows the failure once all its shares are done (rethrow_team_failure).
// A share that could not be started at all leaves the team with
// abandon_share, which counts as a failure.
#pragma once

#include <atomic>
#include <barrier>
#include <exception>
#include <mutex>
#include <stdexcept>

namespace kelvane {

struct TeamSync {
  explicit TeamSync(int shares) : barrier(shares) {}
  std::barrier<> barrier;
  std::atomic<bool> failed{false};
  std::mutex error_lock;
  std::exception_ptr error;  // the first failure
};

// Keeps the exception being handled as the team's failure.
inline void keep_team_failure(TeamSync& t) {
  const std::lock_guard<std::mutex> hold(t.error_lock);
  if (!t.error) t.error = std::current_exception();
  t.failed = true;
}

// Runs step unless the team has failed, then waits for the whole team.
template <typename Step>
void team_step(TeamSync& t, const Step& step) {
  if (!t.failed) {
    try {
      step();
    } catch (...) {
      keep_team_failure(t);
    }
  }
  t.barrier.arrive_and_wait();
}

// For a share that never started: the team stops waiting for it.
inline void abandon_share(TeamSync& t) {
  try {
    throw std::runtime_error("a thread of the team could not be started");
  } catch (...) {
    keep_team_failure(t);
  }
  t.barrier.arrive_and_drop();
}

inline void rethrow_team_failure(TeamSync& t) {
  if (t.error) std::rethrow_exception(t.error);
}

}  // namespace kelvane

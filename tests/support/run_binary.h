// Runs the real kelvane binary (or another program) in a directory with the
// given bytes on standard input, capturing its output and exit status.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace kelvane {

struct RunResult {
  int status = -1;  // exit status, or 128 + signal number
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs program with args in dir. The environment is the test's own, less
// DISPLAY and WAYLAND_DISPLAY, with HOME set to dir, then env applied on top
// (an empty value removes the variable).
RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const std::string& dir, const std::string& input,
                      const std::map<std::string, std::string>& env = {});

// A program started in the background, for tests that act while it runs: its
// standard input is a pipe that the test writes, its standard output and
// error are collected as they come. The child starts with every signal at
// its default action and none blocked, whatever the test process does.
class StartedProgram {
 public:
  StartedProgram(const std::string& program, const std::vector<std::string>& args,
                 const std::string& dir, const std::map<std::string, std::string>& env = {});
  // A program still running is killed and reaped.
  ~StartedProgram();
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;

  int pid() const { return pid_; }

  // Collects output until standard output (or error) holds text; false when
  // the program closed it first, or after two minutes without it (a hang).
  bool wait_for_output(const std::string& text);
  bool wait_for_error(const std::string& text);

  void write_input(const std::string& bytes);

  // Closes standard input, collects the rest and waits for the end.
  RunResult finish();

 private:
  bool wait_for(const std::string& text, bool error);
  // Reads what is there, waiting at most timeout_ms; false when both streams
  // are closed or nothing came in time.
  bool collect(int timeout_ms);

  int pid_ = -1;
  int in_ = -1, out_ = -1, err_ = -1;
  RunResult result_;
};

// run_program with the kelvane binary under test.
// While it lives, runs of kelvane hold their passes in "temp1.d32" and
// "temp2.d32" instead of memory (KELVANE_MEMORY_BUDGET=0): for the tests of
// the work files themselves.
class WorkFileRoad {
 public:
  WorkFileRoad();
  ~WorkFileRoad();
  WorkFileRoad(const WorkFileRoad&) = delete;
  WorkFileRoad& operator=(const WorkFileRoad&) = delete;
};

RunResult run_kelvane(const std::vector<std::string>& args, const std::string& dir,
                      const std::string& input = "\n\nn",
                      const std::map<std::string, std::string>& env = {});

}  // namespace kelvane

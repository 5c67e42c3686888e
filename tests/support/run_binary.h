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

// run_program with the kelvane binary under test.
RunResult run_kelvane(const std::vector<std::string>& args, const std::string& dir,
                      const std::string& input = "\n\nn",
                      const std::map<std::string, std::string>& env = {});

}  // namespace kelvane

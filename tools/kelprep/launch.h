// Running kelvane from kelprep.
#pragma once

#include <string>
#include <vector>

namespace kelvane {

// The kelvane executable beside kelprep's own, or "" when there is none.
std::string kelvane_beside_self();

// How a kelvane run ended.
struct KelvaneEnd {
  bool started = false;  // false: *error says why it could not start
  int status = 0;        // its exit status, when it exited
  int signal = 0;        // the signal that ended it, or 0
};

// Runs kelvane with the argument list args (args[0] is the program name) and
// waits for it. kelvane is taken from beside kelprep's own executable when it
// is there, otherwise looked for along PATH; no shell is involved. It shares
// kelprep's terminal; with batch its standard input is /dev/null instead,
// which answers each of its waits at once and its closing question no.
// While it runs, kelprep leaves Ctrl-C and Ctrl-\ to it, and passes a
// SIGTERM or SIGHUP of its own on to it. kelvane gets kelprep's environment,
// with KELVANE_MAX_CROSSINGS=0 (no limit of crossings per grid line) unless
// that is set already.
KelvaneEnd run_kelvane(const std::vector<std::string>& args, bool batch, std::string* error);

}  // namespace kelvane

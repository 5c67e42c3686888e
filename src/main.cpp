// kelvane: contour lines in, a regular latitude/longitude elevation grid out.
#include <cstdio>
#include <cstring>

#include "app/exit_policy.h"
#include "app/run_sequence.h"
#include "kelvane_version.h"
#include "platform/console.h"

namespace {

// "kelvane --version" prints the version and ends before anything else runs.
bool print_version_if_asked(int argc, char** argv) {
  if (argc != 2 || std::strcmp(argv[1], "--version") != 0) return false;
  std::fputs("kelvane " KELVANE_VERSION "\n", stdout);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  kelvane::open_missing_standard_streams();
  if (print_version_if_asked(argc, argv)) return kelvane::check_standard_output(0);
  const int status = kelvane::run_main(argc, argv);
  kelvane::console_stop();
  return kelvane::check_standard_output(status);
}

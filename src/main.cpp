// kelvane: contour lines in, a regular latitude/longitude elevation grid out.
#include <cstdio>

#include "app/run_sequence.h"
#include "platform/console.h"

int main(int argc, char** argv) {
  const int status = kelvane::run_main(argc, argv);
  std::fflush(stdout);
  kelvane::console_stop();
  return status;
}

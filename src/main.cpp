// kelvane: contour lines in, a regular latitude/longitude elevation grid out.
#include <cstdio>

#include "platform/console.h"
#include "app/run_end.h"
#include "app/run_sequence.h"

using namespace kelvane;

int main(int argc, char** argv) {
  int status;
  try {
    status = run_main(argc, argv);
  } catch (const RunEnd& end) {
    status = end.status;
  }
  std::fflush(stdout);
  console_stop();
  return status;
}

// Failing a fuzz input on purpose: a broken property is reported on standard
// error and the process aborts, which the fuzzer records as a crash.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace kelvane {

// Aborts with the message when ok is false.
inline void fuzz_check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz property broken: %s\n", what);
  std::abort();
}

}  // namespace kelvane

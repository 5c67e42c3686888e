// Every failure of the library's public functions is a kelvane::Error: the
// body of each runs through as_library_error.
#pragma once

#include <new>
#include <utility>

#include "core/error.h"

namespace kelvane {

// Runs f and returns what it returns. Memory that cannot be had
// (std::bad_alloc, anywhere in f) comes out as the program's
// out_of_memory() (ErrorKind::resources); the pipeline's own stop, an Error
// of kind cancelled without text, carries the library's message. Any other
// exception (a caller's progress function's) comes out unchanged.
template <typename F>
auto as_library_error(F&& f) -> decltype(f()) {
  try {
    return std::forward<F>(f)();
  } catch (const std::bad_alloc&) {
    throw out_of_memory();
  } catch (const Error& e) {
    if (e.kind() == ErrorKind::cancelled && e.text().empty())
      throw Error::framed(ErrorKind::cancelled, "The run was stopped by its progress function.");
    throw;
  }
}

}  // namespace kelvane

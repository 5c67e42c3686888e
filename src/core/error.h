// The core's one failure, Error, is part of the library's public face: it is
// defined with the public header.
#pragma once

#include <string>

#include "kelvane/error.h"

namespace kelvane {

// The failure to start the threads of a computation: the system's reason
// (errno text) as the note.
inline Error threads_not_started(int threads, const std::string& reason) {
  Error error = Error::framed(ErrorKind::resources,
                              "Could not start " + std::to_string(threads) +
                                  " threads to compute the grid; the system refused them.");
  error.set_note(reason);
  return error;
}

}  // namespace kelvane

// Writing a small text file whole or not at all: it is written under a
// temporary name and renamed into place only once it is complete, so a reader
// never finds it half written and a failure leaves nothing behind.
#pragma once

#include <string>

namespace kelvane {

enum class WholeFileResult {
  written,
  not_created,  // the temporary file could not be created
  not_written,  // writing or closing it failed (a full disk)
  not_renamed,  // it could not take its name
};

struct WholeFileWrite {
  WholeFileResult result;
  int error_number;       // errno of the failure, 0 when written
  std::string temporary;  // the temporary name used
};

// Writes text to name through name + ".part".
WholeFileWrite write_whole_file(const std::string& name, const std::string& text);

}  // namespace kelvane

/*
 * Collects files that are already written and puts them in place as one unit, with an empty string
 * for success and a message otherwise. Callers adopt each file and then commit; both steps go to
 * the FileReplacement inside Impl. write_file_whole needs no unit and writes a single text
 * directly.
 */
#include "kelvane/file_unit.h"

#include <cerrno>
#include <cstring>

#include "core/whole_file.h"

namespace kelvane {

struct FileUnit::Impl {
  FileReplacement unit;
};

FileUnit::FileUnit() : impl_(std::make_unique<Impl>()) {}
// Defaulted here because destroying impl_ needs the complete Impl.
FileUnit::~FileUnit() = default;

std::string FileUnit::adopt(const std::string& name, const std::string& written) {
  size_t index = 0;
  int e = 0;
  switch (impl_->unit.adopt(name, written, &index, &e)) {
    case ClaimResult::claimed:
      return "";
    case ClaimResult::busy:
      return "'" + name + "' is being written by another process";
    default:
      return e == EISDIR ? "'" + name + "' is a directory"
                         : "could not write '" + name + "': " + std::strerror(e);
  }
}

std::string FileUnit::commit() {
  FileReplacement::Failure failure;
  if (impl_->unit.commit(&failure)) return "";
  // not_stored separates a failure to store the contents from a failure of the rename that
  // follows.
  return failure.not_stored
             ? "could not write '" + failure.name + "': " + std::strerror(failure.error_number)
             : "could not rename the new '" + failure.name +
                   "' into place: " + std::strerror(failure.error_number);
}

std::string write_file_whole(const std::string& name, const std::string& text) {
  const WholeFileWrite w = write_whole_file(name, text);
  if (w.result == WholeFileResult::written) return "";
  return "could not write '" + name + "': " + std::strerror(w.error_number);
}

}  // namespace kelvane

// Files written whole, on the core's claimed files and units of replacement.
#include "kelvane/files.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/whole_file.h"

namespace kelvane {

// error is set only on failure.
bool replace_file(const std::string& name, const std::string& text, std::string* error) {
  const WholeFileWrite w = write_whole_file(name, text);
  if (w.result == WholeFileResult::written) return true;
  *error = "could not write '" + name + "': " + std::strerror(w.error_number);
  return false;
}

// Each move names a finished file and the name it is to take. All are adopted before commit is
// called, so a busy target or a directory is found before that step.
bool replace_files(const std::vector<FileMove>& moves, std::string* error) {
  // What does not take its name goes.
  const auto fail = [&](std::string message) {
    // This covers every source, also those adopted before the failure and those not reached yet.
    // The result of unlink is ignored, so a source that is already gone does no harm.
    for (const FileMove& m : moves) unlink(m.from.c_str());
    *error = std::move(message);
    return false;
  };
  FileReplacement unit;
  for (const FileMove& m : moves) {
    size_t index = 0;
    int e = 0;
    switch (unit.adopt(m.to, m.from, &index, &e)) {
      case ClaimResult::claimed:
        break;
      case ClaimResult::busy:
        return fail("'" + m.to + "' is being written by another process");
      case ClaimResult::not_locked:
      case ClaimResult::not_created:
        // e is used only for these two results; a busy target has its own message.
        return fail(e == EISDIR ? "'" + m.to + "' is a directory"
                                : "could not write '" + m.to + "': " + std::strerror(e));
    }
  }
  FileReplacement::Failure failure;
  if (!unit.commit(&failure))
    return fail(failure.not_stored ? "could not write '" + failure.name +
                                         "': " + std::strerror(failure.error_number)
                                   : "could not rename the new '" + failure.name +
                                         "' into place: " + std::strerror(failure.error_number));
  return true;
}

}  // namespace kelvane

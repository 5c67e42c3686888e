// Files that take their names together, all or none, as the program puts its
// outputs in place: for front ends that write files of their own (kelprep's
// rasters). A file is adopted once it is written in full in a private place
// on its name's file system; the commit forces every file to the disk and
// then gives each its name. Until the commit, and after any failure, the
// files at the names stay as they were; a symbolic link at a name is
// replaced, never written through.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "kelvane/file_identity.h"

namespace kelvane {

class FileUnit {
 public:
  FileUnit();
  // Removes the adopted files of a unit that was not committed.
  ~FileUnit();
  FileUnit(const FileUnit&) = delete;
  FileUnit& operator=(const FileUnit&) = delete;

  // Takes the regular file at `written` as the new file for `name`. Returns
  // "" when it is taken, else the reason: "'<name>' is being written by
  // another process", "'<name>' is a directory" or "could not write '<name>':
  // <the system's reason>".
  std::string adopt(const std::string& name, const std::string& written);

  // Gives every adopted file its name, all or none. Returns "" when they
  // took them, else the reason: "could not write '<name>': <reason>" when a
  // file's contents could not be stored, "could not rename the new '<name>'
  // into place: <reason>" when a name could not be taken.
  std::string commit();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Writes text as the whole file `name`, through a temporary file beside it
// that then takes the name. Returns "" when written, else "could not write
// '<name>': <the system's reason>"; the earlier file then stays.
std::string write_file_whole(const std::string& name, const std::string& text);

}  // namespace kelvane

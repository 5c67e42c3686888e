// The library's private work files: made in a fresh directory for one run,
// and unlinked, with the directory, as soon as they are open, so that no
// ending of the process (a signal included) leaves them behind. Only their
// descriptors hold them from then on.
#pragma once

#include <string>
#include <vector>

namespace kelvane {

class WorkDirectory {
 public:
  // Makes a directory "kelvane-XXXXXX" under parent (the run's plan says
  // where). Failure is an Error (ErrorKind::output).
  explicit WorkDirectory(const std::string& parent);
  // Closes the files and removes whatever is left of the directory.
  ~WorkDirectory();
  WorkDirectory(const WorkDirectory&) = delete;
  WorkDirectory& operator=(const WorkDirectory&) = delete;

  // The path of a file in the directory (the name its messages give).
  std::string file(const char* name) const { return path_ + "/" + name; }

  // Creates the file `name` in the directory for reading and writing and
  // unlinks it at once; returns its descriptor, which the directory owns
  // and closes. Failure is an Error (ErrorKind::output).
  int open_unlinked(const char* name);

  // Removes the directory, empty once its files are unlinked; the open
  // files stay usable.
  void remove();

 private:
  std::string path_;
  bool removed_ = false;
  std::vector<int> descriptors_;
};

}  // namespace kelvane

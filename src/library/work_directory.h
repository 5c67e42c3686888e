// The library's private work directory: made fresh for one run, removed with
// the files in it when the run ends, however it ends.
#pragma once

#include <string>

namespace kelvane {

class WorkDirectory {
 public:
  // Makes a directory "kelvane-XXXXXX" under parent, or under $TMPDIR (else
  // /tmp) when parent is empty. Failure is an Error (ErrorKind::output).
  explicit WorkDirectory(const std::string& parent);
  ~WorkDirectory();
  WorkDirectory(const WorkDirectory&) = delete;
  WorkDirectory& operator=(const WorkDirectory&) = delete;

  // The path of a file in the directory.
  std::string file(const char* name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace kelvane

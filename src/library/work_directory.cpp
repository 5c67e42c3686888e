/*
 * Makes a uniquely named directory, hands out descriptors of files already unlinked from it, and
 * cleans up in the destructor.
 */
#include "library/work_directory.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/error.h"

namespace kelvane {

WorkDirectory::WorkDirectory(const std::string& where) {
  std::string pattern = where + "/kelvane-XXXXXX";
  // mkdtemp writes the chosen name over the X characters, so it needs a writable buffer that ends
  // in a null.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (!mkdtemp(name.data()))
    throw Error::framed(ErrorKind::output, "Could not make a work directory in '" + where +
                                               "': " + std::strerror(errno) + ".");
  path_ = name.data();
}

WorkDirectory::~WorkDirectory() {
  for (const int fd : descriptors_) close(fd);
  if (removed_) return;
  // With an error code remove_all reports failure without throwing a filesystem error out of the
  // destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

int WorkDirectory::open_unlinked(const char* name) {
  const std::string path = file(name);
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) throw Error::framed(ErrorKind::output, "Could not open '" + path + "' to write.");
  unlink(path.c_str());
  descriptors_.push_back(fd);
  return fd;
}

void WorkDirectory::remove() {
  // rmdir only removes an empty directory; if it fails, removed_ stays false and the destructor
  // tries again.
  if (!removed_ && rmdir(path_.c_str()) == 0) removed_ = true;
}

}  // namespace kelvane

#include "library/work_directory.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/error.h"

namespace kelvane {

WorkDirectory::WorkDirectory(const std::string& parent) {
  std::string where = parent;
  if (where.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    where = tmp && *tmp ? tmp : "/tmp";
  }
  std::string pattern = where + "/kelvane-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (!mkdtemp(name.data()))
    throw Error::framed(ErrorKind::output, "Could not make a work directory in '" + where +
                                               "': " + std::strerror(errno) + ".");
  path_ = name.data();
}

WorkDirectory::~WorkDirectory() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace kelvane

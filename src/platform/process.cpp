/*
 * Builds the argument vector and the list of candidate paths first, then tries the candidates in
 * order until one takes over the process.
 */
#include "platform/process.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace kelvane {

namespace {

bool is_executable_file(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

void replace_process(const std::string& name, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  // The pointers refer to the strings in args, which outlive the execv calls.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  std::vector<std::string> candidates{"./" + name};
  if (const char* path = std::getenv("PATH")) {
    std::string list = path;
    size_t start = 0;
    for (;;) {
      const size_t colon = list.find(':', start);
      // An empty entry means the current directory: "/bin::/opt" gives /bin, . and /opt.
      std::string dir = list.substr(start, colon == std::string::npos ? colon : colon - start);
      candidates.push_back((dir.empty() ? std::string(".") : dir) + "/" + name);
      if (colon == std::string::npos) break;
      start = colon + 1;
    }
  }
  // A successful execv discards unwritten stdio buffers.
  std::fflush(nullptr);
  for (const std::string& c : candidates)
    if (is_executable_file(c)) execv(c.c_str(), argv.data());
}

}  // namespace kelvane

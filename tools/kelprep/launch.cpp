#include "launch.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace kelvane {

std::string kelvane_beside_self() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "";
  const std::string beside = (self.parent_path() / "kelvane").string();
  return access(beside.c_str(), X_OK) == 0 ? beside : "";
}

void start_kelvane(const std::vector<std::string>& args, std::string* error) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::fflush(stdout);
  std::fflush(stderr);
  const std::string beside = kelvane_beside_self();
  if (!beside.empty())
    execv(beside.c_str(), argv.data());
  else
    execvp("kelvane", argv.data());
  *error = "could not start kelvane" +
           (beside.empty() ? std::string(" from PATH") : " (" + beside + ")") + ": " +
           std::strerror(errno);
}

}  // namespace kelvane

/*
 * Prepares the process for a fuzz run and empties its scratch directory between inputs. Setup
 * rewrites the arguments while relative paths can still be resolved, then moves into a new
 * temporary directory, adjusts the environment and redirects the standard streams last. One global
 * object holds the paths and the argument storage for the whole run, so setup belongs before any
 * clearing and happens once.
 */
#include "fuzz_process.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace kelvane {

namespace {

namespace fs = std::filesystem;

struct FuzzProcess {
  fs::path start_directory;
  fs::path work_directory;
  std::vector<std::string> arguments;
  // These point into the strings of arguments, which must not grow or change once the pointers are
  // taken.
  std::vector<char*> argument_pointers;
};

// The exit handler is registered after this object is constructed, so it runs before the
// destructor and can still read the path.
FuzzProcess process;

std::string absolute_path(const std::string& p) {
  if (p.empty() || p[0] == '/') return p;
  std::string joined = (process.start_directory / p).string();
  // libFuzzer glues artifact names onto the prefix: keep a trailing slash.
  if (p.back() == '/' && joined.back() != '/') joined += '/';
  return joined;
}

// The fuzzer's path-valued flags, whose values must survive the chdir.
constexpr const char* path_flags[] = {"-artifact_prefix=", "-exact_artifact_path=", "-dict=",
                                      "-features_dir=", "-merge_control_file="};

std::string with_absolute_paths(const std::string& arg) {
  if (arg.empty()) return arg;
  if (arg[0] != '-') return absolute_path(arg);
  // Started in /w, -dict=a.txt becomes -dict=/w/a.txt; a flag that is not in the table passes
  // through unchanged.
  for (const char* flag : path_flags) {
    const size_t n = std::strlen(flag);
    if (arg.compare(0, n, flag) == 0) return flag + absolute_path(arg.substr(n));
  }
  return arg;
}

void redirect_to_null(int fd, int flags) {
  const int null_fd = open("/dev/null", flags);
  if (null_fd < 0 || dup2(null_fd, fd) < 0) {
    std::perror("/dev/null");
    std::abort();
  }
  close(null_fd);
}

void remove_work_directory() {
  std::error_code ignored;
  fs::remove_all(process.work_directory, ignored);
}

}  // namespace

void start_fuzz_process(int* argc, char*** argv) {
  process.start_directory = fs::current_path();

  // argv[0] itself must stay as it is (the fuzzer insists on it).
  process.arguments.push_back((*argv)[0]);
  bool has_artifact_prefix = false;
  for (int i = 1; i < *argc; ++i) {
    const std::string arg = (*argv)[i];
    has_artifact_prefix = has_artifact_prefix || arg.rfind("-artifact_prefix=", 0) == 0;
    process.arguments.push_back(with_absolute_paths(arg));
  }
  if (!has_artifact_prefix)
    process.arguments.push_back("-artifact_prefix=" + process.start_directory.string() + "/");
  process.argument_pointers.push_back((*argv)[0]);
  // Starts at 1 because entry 0 keeps the caller's own pointer. The loop runs only after the last
  // push_back, which could have moved the strings.
  for (size_t i = 1; i < process.arguments.size(); ++i)
    process.argument_pointers.push_back(process.arguments[i].data());
  process.argument_pointers.push_back(nullptr);
  *argc = int(process.arguments.size());
  *argv = process.argument_pointers.data();

  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kelvane-fuzz-XXXXXX";
  // mkdtemp writes the chosen name over the X characters in place, so from here on pattern is the
  // real path.
  if (!mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    std::abort();
  }
  process.work_directory = pattern;
  if (chdir(pattern.c_str()) != 0) {
    std::perror(pattern.c_str());
    std::abort();
  }
  std::atexit(remove_work_directory);

  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("KELVANE_NODE_BUFFER");
  setenv("HOME", pattern.c_str(), 1);
  setenv("XDG_CONFIG_HOME", pattern.c_str(), 1);

  redirect_to_null(STDIN_FILENO, O_RDONLY);
  if (std::getenv("KELVANE_FUZZ_STDOUT"))
    std::fprintf(stderr, "INFO: working directory %s\n", pattern.c_str());
  else
    redirect_to_null(STDOUT_FILENO, O_WRONLY);
}

void clear_work_directory() {
  std::error_code ec;
  // Only the contents go, since the directory itself is the one the process works in.
  for (const fs::directory_entry& e : fs::directory_iterator(process.work_directory, ec))
    fs::remove_all(e.path(), ec);
}

}  // namespace kelvane

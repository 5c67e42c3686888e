#include "launch.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace kelvane {

namespace {

volatile sig_atomic_t running_child = 0;

void pass_on(int signal) {
  if (running_child > 0) kill(pid_t(running_child), signal);
}

// The signal dispositions that kelprep holds while kelvane runs, and gives
// back afterwards: Ctrl-C and Ctrl-\ reach kelvane from the terminal and are
// left to it, a SIGTERM or SIGHUP of kelprep's own is passed on. A signal
// that kelprep was started with ignored (as for a job in the background, or
// under nohup) stays ignored, for kelvane too.
class WaitingSignals {
 public:
  WaitingSignals() {
    hold(SIGINT, SIG_IGN, 0);
    hold(SIGQUIT, SIG_IGN, 1);
    hold(SIGTERM, pass_on, 2);
    hold(SIGHUP, pass_on, 3);
  }
  ~WaitingSignals() {
    for (int i = 0; i < 4; ++i) sigaction(signals_[i], &before_[i], nullptr);
  }
  WaitingSignals(const WaitingSignals&) = delete;
  WaitingSignals& operator=(const WaitingSignals&) = delete;

  // The signals that kelvane starts with at their defaults.
  sigset_t defaults() const {
    sigset_t set;
    sigemptyset(&set);
    for (int i = 0; i < 4; ++i)
      if (before_[i].sa_handler != SIG_IGN) sigaddset(&set, signals_[i]);
    return set;
  }

 private:
  void hold(int signal, void (*handler)(int), int i) {
    signals_[i] = signal;
    sigaction(signal, nullptr, &before_[i]);
    if (before_[i].sa_handler == SIG_IGN) return;
    struct sigaction held = {};
    held.sa_handler = handler;
    sigemptyset(&held.sa_mask);
    sigaction(signal, &held, nullptr);
  }

  int signals_[4] = {};
  struct sigaction before_[4] = {};
};

// kelprep's environment for kelvane: a grid prepared here may be of any
// density, so kelvane runs without its limit of crossings per grid line
// unless the caller set one.
std::vector<std::string> kelvane_environment() {
  std::vector<std::string> env;
  bool limit_set = false;
  for (char** e = environ; *e; ++e) {
    env.emplace_back(*e);
    if (env.back().starts_with("KELVANE_MAX_CROSSINGS=")) limit_set = true;
  }
  if (!limit_set) env.emplace_back("KELVANE_MAX_CROSSINGS=0");
  return env;
}

}  // namespace

std::string kelvane_beside_self() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "";
  const std::string beside = (self.parent_path() / "kelvane").string();
  return access(beside.c_str(), X_OK) == 0 ? beside : "";
}

KelvaneEnd run_kelvane(const std::vector<std::string>& args, bool batch, std::string* error) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const std::vector<std::string> env = kelvane_environment();
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  std::fflush(stdout);
  std::fflush(stderr);

  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  if (batch) posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);

  KelvaneEnd end;
  const std::string beside = kelvane_beside_self();
  {
    WaitingSignals waiting;
    // kelvane starts with the signal dispositions that kelprep started with.
    const sigset_t defaults = waiting.defaults();
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int failed =
        beside.empty()
            ? posix_spawnp(&pid, "kelvane", &files, &attributes, argv.data(), envp.data())
            : posix_spawn(&pid, beside.c_str(), &files, &attributes, argv.data(), envp.data());
    if (failed == 0) {
      running_child = pid;
      int status = 0;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      running_child = 0;
      end.started = true;
      if (WIFSIGNALED(status))
        end.signal = WTERMSIG(status);
      else
        end.status = WEXITSTATUS(status);
    } else {
      *error = "could not start kelvane" +
               (beside.empty() ? std::string(" from PATH") : " (" + beside + ")") + ": " +
               std::strerror(failed);
    }
  }
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attributes);
  return end;
}

}  // namespace kelvane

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

extern char** environ;

namespace kelvane {

namespace {

volatile sig_atomic_t running_child = 0;

void pass_on(int signal) {
  if (running_child > 0) kill(pid_t(running_child), signal);
}

// The signal dispositions that kelprep holds while kelvane runs, and gives
// back afterwards.
class WaitingSignals {
 public:
  WaitingSignals() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &int_);
    sigaction(SIGQUIT, &ignore, &quit_);
    struct sigaction forward {};
    forward.sa_handler = pass_on;
    sigemptyset(&forward.sa_mask);
    sigaction(SIGTERM, &forward, &term_);
    sigaction(SIGHUP, &forward, &hup_);
  }
  ~WaitingSignals() {
    sigaction(SIGINT, &int_, nullptr);
    sigaction(SIGQUIT, &quit_, nullptr);
    sigaction(SIGTERM, &term_, nullptr);
    sigaction(SIGHUP, &hup_, nullptr);
  }
  WaitingSignals(const WaitingSignals&) = delete;
  WaitingSignals& operator=(const WaitingSignals&) = delete;

 private:
  struct sigaction int_ {
  }, quit_{}, term_{}, hup_{};
};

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
  std::fflush(stdout);
  std::fflush(stderr);

  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  if (batch) posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // kelvane starts with the signal dispositions of a program of its own.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int s : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) sigaddset(&defaults, s);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

  KelvaneEnd end;
  const std::string beside = kelvane_beside_self();
  {
    WaitingSignals waiting;
    pid_t pid = 0;
    const int failed =
        beside.empty()
            ? posix_spawnp(&pid, "kelvane", &files, &attributes, argv.data(), environ)
            : posix_spawn(&pid, beside.c_str(), &files, &attributes, argv.data(), environ);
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

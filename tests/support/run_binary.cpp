/*
 * Starts a program with pipes on its three standard streams and gathers what it writes and how it
 * ends. run_program does this in one call, with the input given up front; StartedProgram splits
 * it, so that a test can write, wait for text and act in between, until finish() or the destructor
 * reaps the child. Both build the environment with child_environment and keep the argument
 * pointers in ChildVectors across the fork.
 */
#include "support/run_binary.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

extern char** environ;

namespace kelvane {

namespace {

std::vector<std::string> child_environment(const std::string& dir,
                                           const std::map<std::string, std::string>& env) {
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e; ++e) {
    const char* eq = std::strchr(*e, '=');
    if (eq) vars[std::string(const_cast<const char*>(*e), eq)] = eq + 1;
  }
  // Removed before env is applied, so a test can still put them back through env.
  vars.erase("DISPLAY");
  vars.erase("WAYLAND_DISPLAY");
  vars.erase("XDG_CONFIG_HOME");
  vars["HOME"] = dir;
  for (const auto& [k, v] : env) {
    if (v.empty())
      vars.erase(k);
    else
      vars[k] = v;
  }
  std::vector<std::string> out;
  for (const auto& [k, v] : vars) out.push_back(k + "=" + v);
  return out;
}

// The argument and environment vectors of a child, null-terminated, over
// strings the record keeps alive.
struct ChildVectors {
  // program and args are borrowed and must outlive the record; the environment is owned, and envp
  // points into strings, which must not change afterwards.
  ChildVectors(const std::string& program, const std::vector<std::string>& args,
               std::vector<std::string> environment)
      : strings(std::move(environment)) {
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (std::string& e : strings) envp.push_back(e.data());
    envp.push_back(nullptr);
  }
  std::vector<std::string> strings;
  std::vector<char*> argv, envp;
};

}  // namespace

RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const std::string& dir, const std::string& input,
                      const std::map<std::string, std::string>& env) {
  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (pipe(in_pipe) || pipe(out_pipe) || pipe(err_pipe)) throw std::runtime_error("pipe failed");
  // Built before the fork: if the test process has other threads, allocating in the child could
  // hang on a lock one of them held.
  ChildVectors child(program, args, child_environment(dir, env));
  std::vector<char*>& argv = child.argv;
  std::vector<char*>& envp = child.envp;

  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    // The copies on 0, 1 and 2 remain. Left open, the child's own write end of its input pipe
    // would keep it from ever reading the end.
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
      close(fd);
    if (chdir(dir.c_str()) != 0) _exit(126);
    // A closed pipe ends the program as it would outside the tests.
    signal(SIGPIPE, SIG_DFL);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  // With the write ends still open here, the output pipes would never report their end after the
  // child exits.
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  // Writing to a child that has ended then fails in write() instead of killing the test.
  signal(SIGPIPE, SIG_IGN);
  // The whole input is small; write it, then close so the child sees its end.
  size_t written = 0;
  while (written < input.size()) {
    const ssize_t n = write(in_pipe[1], input.data() + written, input.size() - written);
    if (n <= 0) break;
    written += size_t(n);
  }
  close(in_pipe[1]);

  RunResult r;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&r.out, &r.err};
  int open_fds = 2;
  while (open_fds > 0) {
    if (poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      // poll skips negative descriptors, so a closed stream can stay in the array. POLLHUP alone
      // also leads to a read, whose 0 marks the end.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buf[65536];
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_fds;
      } else {
        sinks[i]->append(buf, size_t(n));
      }
    }
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  // A child killed by signal 9 gives 137.
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  return r;
}

StartedProgram::StartedProgram(const std::string& program, const std::vector<std::string>& args,
                               const std::string& dir,
                               const std::map<std::string, std::string>& env) {
  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (pipe(in_pipe) || pipe(out_pipe) || pipe(err_pipe)) throw std::runtime_error("pipe failed");
  ChildVectors child(program, args, child_environment(dir, env));
  std::vector<char*>& argv = child.argv;
  std::vector<char*>& envp = child.envp;
  signal(SIGPIPE, SIG_IGN);  // the test's writes to a program that has ended
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
      close(fd);
    if (chdir(dir.c_str()) != 0) _exit(126);
    // Ignored signals and the signal mask survive execve, so both are reset here; for SIGKILL and
    // SIGSTOP the call just fails.
    for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  in_ = in_pipe[1];
  out_ = out_pipe[0];
  err_ = err_pipe[0];
}

StartedProgram::~StartedProgram() {
  for (int fd : {in_, out_, err_})
    if (fd >= 0) close(fd);
  // finish() sets pid_ to -1, so a reaped pid, which the system may have reused, is not signalled.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

bool StartedProgram::collect(int timeout_ms) {
  pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
  std::string* sinks[2] = {&result_.out, &result_.err};
  int* owned[2] = {&out_, &err_};
  // With both streams closed, a poll without a timeout would wait forever.
  if (out_ < 0 && err_ < 0) return false;
  if (poll(fds, 2, timeout_ms) <= 0) return false;
  for (int i = 0; i < 2; ++i) {
    if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
    char buf[65536];
    const ssize_t n = read(fds[i].fd, buf, sizeof buf);
    if (n <= 0) {
      close(fds[i].fd);
      *owned[i] = -1;
    } else {
      sinks[i]->append(buf, size_t(n));
    }
  }
  return true;
}

bool StartedProgram::wait_for(const std::string& text, bool error) {
  const std::string& seen = error ? result_.err : result_.out;
  // Searches all output so far, so text split between two reads is found and text already seen
  // returns at once. The time limit starts anew with each collect().
  while (seen.find(text) == std::string::npos)
    if (!collect(120000)) return false;
  return true;
}

bool StartedProgram::wait_for_output(const std::string& text) {
  return wait_for(text, false);
}

bool StartedProgram::wait_for_error(const std::string& text) {
  return wait_for(text, true);
}

void StartedProgram::write_input(const std::string& bytes) {
  size_t written = 0;
  while (in_ >= 0 && written < bytes.size()) {
    const ssize_t n = write(in_, bytes.data() + written, bytes.size() - written);
    if (n <= 0) break;
    written += size_t(n);
  }
}

RunResult StartedProgram::finish() {
  // Closed before collecting, since a program that reads to the end of its input would otherwise
  // not exit, and the loop below would not end.
  if (in_ >= 0) close(in_);
  in_ = -1;
  while (collect(-1)) {
  }
  int wstatus = 0;
  waitpid(pid_, &wstatus, 0);
  pid_ = -1;
  result_.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  return result_;
}

RunResult run_kelvane(const std::vector<std::string>& args, const std::string& dir,
                      const std::string& input, const std::map<std::string, std::string>& env) {
  return run_program(KELVANE_BINARY, args, dir, input, env);
}

WorkFileRoad::WorkFileRoad() {
  // child_environment copies the process environment at each start, so programs started after this
  // see the value unless env overrides it.
  setenv("KELVANE_MEMORY_BUDGET", "0", 1);
}

WorkFileRoad::~WorkFileRoad() {
  unsetenv("KELVANE_MEMORY_BUDGET");
}

}  // namespace kelvane

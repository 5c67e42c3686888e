#include "platform/console.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <vector>

namespace kelvane {

namespace {

// The console's one state record.
struct ConsoleState {
  bool started = false;
  bool input_is_terminal = false;
  bool raw = false;
  termios saved{};
  std::deque<unsigned char> pending;  // bytes read from standard input, not yet used
  bool end_of_input = false;
  WindowKeyPoll window = nullptr;
  volatile InterruptCleanup interrupt_cleanup = nullptr;
  std::chrono::steady_clock::time_point last_poll{};
  int output_error = 0;  // errno of the first text that standard output did not take
};

ConsoleState console;

void restore_terminal() {
  if (console.raw) {
    tcsetattr(STDIN_FILENO, TCSANOW, &console.saved);
    console.raw = false;
  }
}

// The actions the signals had before the console took them over.
struct sigaction previous_actions[NSIG];

// Signals raised by the fault of an instruction: returning from the handler
// runs the instruction again, which then meets the earlier action (the
// default, or a sanitizer's report).
bool is_fault(int sig) {
  return sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL;
}

void on_ending_signal(int sig, siginfo_t* info, void*) {
  restore_terminal();
  if (InterruptCleanup cleanup = console.interrupt_cleanup) cleanup();
  if (isatty(STDOUT_FILENO)) {
    static const char clear[] = "\033[H\033[2J";
    [[maybe_unused]] const ssize_t n = write(STDOUT_FILENO, clear, sizeof clear - 1);
  }
  sigaction(sig, &previous_actions[sig], nullptr);
  if (is_fault(sig) && info != nullptr && info->si_code > 0) return;
  // Held back until the handler returns, then it ends the process.
  raise(sig);
}

// Every signal whose default action ends the process; those that are
// ignored when the program starts (as nohup leaves SIGHUP) stay ignored.
void take_ending_signals() {
  std::vector<int> signals = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                              SIGFPE,  SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
                              SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS};
#ifdef SIGSTKFLT
  signals.push_back(SIGSTKFLT);
#endif
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) signals.push_back(sig);
  struct sigaction action {};
  action.sa_sigaction = on_ending_signal;
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  sigfillset(&action.sa_mask);
  for (int sig : signals) {
    if (sigaction(sig, nullptr, &previous_actions[sig]) != 0) continue;
    if (previous_actions[sig].sa_handler == SIG_IGN) continue;
    sigaction(sig, &action, nullptr);
  }
}

// Reads what standard input has, waiting at most timeout_ms (-1: until
// something arrives). Sets end_of_input when the input is exhausted.
void fill_pending(int timeout_ms) {
  if (console.end_of_input) return;
  pollfd p{STDIN_FILENO, POLLIN, 0};
  const int r = poll(&p, 1, timeout_ms);
  if (r <= 0) return;
  unsigned char buf[4096];
  const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
  if (n <= 0) {
    console.end_of_input = true;
    return;
  }
  console.pending.insert(console.pending.end(), buf, buf + n);
}

// The polls of a pass come once per grid line or contour line; ask the
// system for new input at most every few milliseconds.
bool poll_due() {
  const auto now = std::chrono::steady_clock::now();
  if (now - console.last_poll < std::chrono::milliseconds(5)) return false;
  console.last_poll = now;
  return true;
}

}  // namespace

void console_start() {
  if (console.started) return;
  console.started = true;
  console.input_is_terminal = isatty(STDIN_FILENO);
  if (console.input_is_terminal && tcgetattr(STDIN_FILENO, &console.saved) == 0) {
    termios raw = console.saved;
    raw.c_lflag &= ~tcflag_t(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) console.raw = true;
  }
  std::atexit(restore_terminal);
  take_ending_signals();
}

void open_missing_standard_streams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is this one: the ones below it are open.
    const int null = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) close(null);
  }
}

void console_stop() {
  restore_terminal();
}

void console_on_interrupt(InterruptCleanup cleanup) {
  console.interrupt_cleanup = cleanup;
}

int wait_key() {
  if (std::fflush(stdout) != 0 && console.output_error == 0) console.output_error = errno;
  for (;;) {
    if (console.window) {
      const int k = console.window(true);
      if (k == key_window_closed || k >= 0) return k;
    }
    if (!console.pending.empty()) {
      const int k = console.pending.front();
      console.pending.pop_front();
      return k;
    }
    if (console.end_of_input) return key_end_of_input;
    fill_pending(console.window ? 30 : -1);
  }
}

bool escape_requested() {
  if (console.window) {
    for (int k = console.window(false); k != key_none; k = console.window(false))
      if (k == key_window_closed || k == key_escape) return true;
  }
  if (console.pending.empty() && poll_due()) fill_pending(0);
  if (console.input_is_terminal) {
    bool escape = false;
    for (unsigned char c : console.pending) escape = escape || c == key_escape;
    console.pending.clear();
    return escape;
  }
  if (!console.pending.empty() && console.pending.front() == key_escape) {
    console.pending.pop_front();
    return true;
  }
  return false;
}

void clear_text_screen() {
  if (isatty(STDOUT_FILENO)) {
    std::fputs("\033[H\033[2J", stdout);
    std::fflush(stdout);
  }
}

int console_output_error() {
  return console.output_error;
}

void console_attach_window(WindowKeyPoll poll) {
  console.window = poll;
}

}  // namespace kelvane

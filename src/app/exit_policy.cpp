#include "app/exit_policy.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/whole_file.h"
#include "display/progress_view.h"
#include "platform/console.h"

namespace kelvane {

namespace {

// Refusals made before the run's work on the text screen the run started on.
bool leaves_the_screen(ErrorKind kind) {
  return kind == ErrorKind::settings || kind == ErrorKind::busy || kind == ErrorKind::input_open;
}

}  // namespace

int report_failure(const Error& error, Display& display) {
  if (!leaves_the_screen(error.kind())) display.restore_text_screen();
  remove_unfinished_files();
  const std::string& text = error.text();
  std::fwrite(text.data(), 1, text.size(), stdout);
  // When standard output takes no text, the message still reaches standard
  // error.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    if (!std::string(error.what()).empty()) std::fprintf(stderr, "kelvane: %s\n", error.what());
  }
  if (!error.note().empty()) std::fprintf(stderr, "kelvane: %s\n", error.note().c_str());
  if (error.kind() == ErrorKind::cancelled) std::fputs(stopped_run_notice, stderr);
  return exit_failure;
}

int check_standard_output(int status) {
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  const int error_number = flushed ? console_output_error() : errno;
  if (flushed && !std::ferror(stdout)) return status;
  if (error_number != 0)
    std::fprintf(stderr, "kelvane: could not write the program's text to standard output: %s\n",
                 std::strerror(error_number));
  else
    std::fputs("kelvane: could not write the program's text to standard output\n", stderr);
  std::clearerr(stdout);  // reported once
  return exit_failure;
}

}  // namespace kelvane

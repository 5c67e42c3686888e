#include "app/exit_policy.h"

#include <cstdio>

#include "core/whole_file.h"
#include "display/display.h"

namespace kelvane {

namespace {

// Refusals made before the run's work on the text screen the run started on.
bool leaves_the_screen(ErrorKind kind) {
  return kind == ErrorKind::settings || kind == ErrorKind::busy || kind == ErrorKind::input_open;
}

}  // namespace

int report_failure(const Error& error) {
  if (!leaves_the_screen(error.kind())) restore_text_screen();
  remove_unfinished_files();
  const std::string& text = error.text();
  std::fwrite(text.data(), 1, text.size(), stdout);
  // When standard output takes no text, the message still reaches standard
  // error.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    if (!std::string(error.what()).empty()) std::fprintf(stderr, "kelvane: %s\n", error.what());
  }
  if (!error.note().empty()) std::fprintf(stderr, "kelvane: %s\n", error.note().c_str());
  return exit_failure;
}

}  // namespace kelvane

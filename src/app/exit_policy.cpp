#include "app/exit_policy.h"

#include <cstdio>

#include "core/work_files.h"
#include "display/progress_view.h"

namespace kelvane {

namespace {

// Refusals made before the run's work on the text screen the run started on.
bool leaves_the_screen(ErrorKind kind) {
  return kind == ErrorKind::settings || kind == ErrorKind::busy || kind == ErrorKind::input_open;
}

}  // namespace

int report_failure(const Error& error, Display& display) {
  if (!leaves_the_screen(error.kind())) display.restore_text_screen();
  remove_owned_pass_work_files();
  const std::string& text = error.text();
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
  if (error.kind() == ErrorKind::cancelled) std::fputs(stopped_run_notice, stderr);
  return exit_failure;
}

}  // namespace kelvane

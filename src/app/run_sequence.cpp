#include "app/run_sequence.h"

#include <cstdio>

#include "display/display.h"
#include "display/video.h"
#include "input/contour_files.h"
#include "pipeline/driver.h"
#include "platform/console.h"
#include "platform/process.h"
#include "app/command_line.h"
#include "app/position_drift.h"
#include "app/run_checks.h"
#include "app/run_end.h"
#include "core/grid_settings.h"

namespace kelvane {

namespace {

// Ends the run with a refusal in the style of the pipeline's failures.
[[noreturn]] void refuse(const std::string& message) {
  std::printf("\n%s\n\n", message.c_str());
  end_run(exit_failure);
}

// Refuses a second run in the same directory.
void refuse_concurrent_run() {
  if (!lock_working_directory())
    refuse(
        "Another run of kelvane is under way in this directory; its work files "
        "'temp1.d32' and 'temp2.d32' would collide. Wait for it to end, or run in "
        "another directory.");
}

void print_closing_text(const std::string& output_name) {
  std::printf("\nThe gridded data files '%s.d32' and '%s.lbs' have been created.\n",
              output_name.c_str(), output_name.c_str());
  std::fputs("\n", stdout);
  std::fputs("Do you want to run program 'kelmesh' now to create a 'KVX' file for\n", stdout);
  std::fputs("viewing by program 'kelview'?  (y or n)\n", stdout);
  std::fputs("\n", stdout);
  std::fputs("note:  If you answer no at this time you can run program 'kelmesh' at\n", stdout);
  std::fputs("       any time and create the 'KVX' file later.\n", stdout);
  std::fputs("\n", stdout);
}

}  // namespace

GridSettings read_run_settings(const Arguments& args, GridOptions& values, ContourFileSet& files) {
  GridSettings s;
  read_grid_arguments(args, s, values);
  print_settings_summary(s, values);
  // Refused before anything is written: settings with which no grid can be
  // made and outputs that cannot be written.
  for (const std::string& problem : {settings_problem(args, s), output_problem(values),
                                     disk_space_problem(s, values.spline_border)})
    if (!problem.empty()) refuse(problem);
  std::fflush(stdout);
  std::fputs(drift_warning(s, values.exact_positions).c_str(), stderr);
  derive_centre(s);

  values.attribute_step = scan_attributes(files, s);
  derive_z_fields(s);
  setup_screen_scale(s);
  return s;
}

int run_main(int argc, char** argv) {
  const Arguments args(argv + 1, argv + argc);
  console_start();

  set_requested_video_letter(scan_video_switches(args));
  graphics_start();
  restore_text_screen();

  if (args.size() < positional_argument_count) {
    print_usage();
    return exit_usage;
  }
  std::fputs("\n\n\n\n\n", stdout);
  GridOptions values;
  scan_switches(args, values);

  values.input_name = args[0];
  ContourFileSet files;
  open_contour_files(values.input_name, files);

  const GridSettings s = read_run_settings(args, values, files);
  refuse_concurrent_run();

  std::fputs("\n                   >>> HIT ANY KEY TO CONTINUE <<<", stdout);
  wait_key();

  run_pipeline(s, values, files);
  close_contour_files(files);

  print_closing_text(values.output_name);
  const int key = wait_key();
  if (key == 'n' || key == key_end_of_input) return exit_success;
  std::printf("\n\nkelmesh %s\n\n", values.output_name.c_str());
  video_shutdown();
  console_stop();
  replace_process("kelmesh", {"kelmesh", values.output_name});
  std::fputs("\n\nCOULD NOT FIND PROGRAM 'KELMESH'\n\n\n", stdout);
  return exit_failure;
}

}  // namespace kelvane

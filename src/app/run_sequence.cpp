#include "app/run_sequence.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/exit_policy.h"
#include "app/run_checks.h"
#include "core/error.h"
#include "core/memory_budget.h"
#include "core/whole_file.h"
#include "display/display.h"
#include "display/progress_view.h"
#include "input/contour_loader.h"
#include "pipeline/run_report.h"
#include "platform/console.h"
#include "platform/process.h"

namespace kelvane {

namespace {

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

// The run's limit of crossings per grid line: the program's own, or
// KELVANE_MAX_CROSSINGS when it is a whole number, 0 for none. A limit beyond
// what a count of crossings holds is none, as no line could reach it.
int crossing_limit_from_environment() {
  const char* v = std::getenv("KELVANE_MAX_CROSSINGS");
  if (!v || !*v) return crossing_limit;
  char* end = nullptr;
  errno = 0;
  const unsigned long long n = std::strtoull(v, &end, 10);
  if (v[0] >= '0' && v[0] <= '9' && *end == '\0')
    return errno == ERANGE || n > unsigned(INT_MAX) ? 0 : int(n);
  std::fprintf(stderr,
               "kelvane: KELVANE_MAX_CROSSINGS=%s is not a number of crossings (0: no limit); "
               "the limit stays %d.\n",
               v, crossing_limit);
  return crossing_limit;
}

// A line that reached the limit: its note also says how to set another.
Error with_limit_hint(const Error& error) {
  if (error.kind() != ErrorKind::too_many_crossings || error.note().empty()) return error;
  Error hinted = error;
  hinted.set_note(error.note() + "; KELVANE_MAX_CROSSINGS=N sets another limit, 0 none");
  return hinted;
}

}  // namespace

RunPlan plan_from_environment(const GridSettings& s) {
  PlanRequest request;
  request.memory_budget = memory_budget_from_environment();
  const char* threads = std::getenv("KELVANE_THREADS");
  if (threads) request.threads = std::atoll(threads);
  const char* search = std::getenv("KELVANE_SEARCH");
  request.walk = search && std::string(search) == "walk";
  if (const char* v = std::getenv("KELVANE_NODE_BUFFER")) {
    const long long n = std::atoll(v);
    if (n > 0) request.node_buffer_nodes = size_t(n);
  }
  const RunPlan plan = plan_run(s, request);
  if (plan.threads_asked > 0)
    std::fprintf(stderr,
                 "kelvane: KELVANE_THREADS=%s is more than the %d threads this machine runs "
                 "at once; %d are used.\n",
                 threads, plan.threads, plan.threads);
  return plan;
}

GridSettings read_run_settings(const CommandLine& c, RunOptions& options, ContourFileSet& files,
                               RunPlan& plan) {
  GridSettings s = grid_settings_of(c);
  std::fputs(c.summary.c_str(), stdout);
  std::fflush(stdout);
  for (const std::string& w : c.warnings) std::fprintf(stderr, "kelvane: %s\n", w.c_str());
  options.max_crossings = crossing_limit_from_environment();
  plan = plan_from_environment(s);
  // Refused before anything is written: settings with which no grid can be
  // made, outputs that cannot be written, too little disk space.
  std::vector<std::string> problems = c.problems;
  problems.push_back(disk_space_problem(s, options.spline_border, !plan.passes_in_memory));
  for (const std::string& problem : problems)
    if (!problem.empty()) throw Error::framed(ErrorKind::settings, problem);
  std::fflush(stdout);
  for (const std::string& w : c.drift_warnings) std::fprintf(stderr, "kelvane: %s\n", w.c_str());

  options.attribute_step = scan_attributes(files, s);
  print_z_range(s);
  // Records that would expand far beyond the data set's size are refused
  // before anything holds them.
  int64_t point_file_bytes = 0;
  const uint64_t claimed = claimed_point_count(files, &point_file_bytes);
  if (points_expand_too_far(claimed, point_file_bytes))
    throw Error(ErrorKind::data_set, expanding_records_message(files, claimed, point_file_bytes));
  return s;
}

RunFiles claim_run_files(const RunOptions& options, const RunPlan& plan,
                         const ContourFileSet& files) {
  return RunFiles(run_file_request(options, options.save_picture, input_identities(files),
                                   !plan.passes_in_memory));
}

void run_job(Display& display, const GridSettings& s, const RunOptions& options,
             const RunPlan& plan, ContourFileSet& files, RunFiles&& claimed) {
  ProgressView view(display, s, options.spline_border, std::getenv("KELVANE_TIMINGS") != nullptr);
  GridRun run;
  run.files.emplace(std::move(claimed));
  compute_grid(s, options, plan, files, view, run);
  // A grid without any value ends as any other run, with a word of it.
  const std::string no_value = no_value_warning(run.counts.grid_max_z, run.counts.grid_min_z);
  if (!no_value.empty()) std::fprintf(stderr, "kelvane: %s\n", no_value.c_str());
  if (options.save_picture)
    view.finish(run.files->written_name(RunFile::picture), run.files->name(RunFile::picture));
  else
    view.finish("", "");
  std::fputs(run_report_text(run.counts.longitude_violations, run.counts.latitude_violations,
                             run.counts.coincided_extrapolations)
                 .c_str(),
             stdout);
  std::fputs(relaxation_report_text(options.relax_iterations).c_str(), stdout);
  finish_grid(s, options, run);
}

int run_main(int argc, char** argv) {
  const Arguments args(argv + 1, argv + argc);
  console_start();
  console_on_interrupt(remove_unfinished_files);
  Display display;
  try {
    display.set_requested_video_letter(scan_video_switches(args));
    display.graphics_start();
    display.restore_text_screen();

    if (args.size() < positional_argument_count) {
      std::fputs(command_line_usage().c_str(), stdout);
      return exit_usage;
    }
    std::fputs("\n\n\n\n\n", stdout);
    const CommandLine command_line = parse_command_line(args);
    std::fputs(command_line.acknowledgements.c_str(), stdout);
    RunOptions options = run_options_of(command_line);

    ContourFileSet files;
    open_contour_files(options.input_name, files);

    RunPlan plan;
    const GridSettings s = read_run_settings(command_line, options, files, plan);
    // Every file the run writes is claimed before the first key wait: a
    // name another run holds, or one that cannot be written, ends it here.
    RunFiles claimed = claim_run_files(options, plan, files);

    std::fputs("\n                   >>> HIT ANY KEY TO CONTINUE <<<", stdout);
    wait_key();

    run_job(display, s, options, plan, files, std::move(claimed));
    close_contour_files(files);

    print_closing_text(options.output_name);
    const int key = wait_key();
    if (key == 'n' || key == key_end_of_input) return exit_success;
    std::printf("\n\nkelmesh %s\n\n", options.output_name.c_str());
    // Text that did not reach standard output is reported before the
    // program is replaced.
    if (check_standard_output(exit_success) != exit_success) return exit_failure;
    display.video_shutdown();
    console_stop();
    replace_process("kelmesh", {"kelmesh", options.output_name});
    std::fputs("\n\nCOULD NOT FIND PROGRAM 'KELMESH'\n\n\n", stdout);
    return exit_failure;
  } catch (const Error& error) {
    return report_failure(with_limit_hint(error), display);
  } catch (const std::bad_alloc&) {
    return report_failure(out_of_memory(), display);
  } catch (const std::exception& e) {
    Error error = Error::framed(ErrorKind::resources, "The run could not go on.");
    error.set_note(e.what());
    return report_failure(error, display);
  }
}

}  // namespace kelvane

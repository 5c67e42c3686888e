#include "app/run_sequence.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>
#include <thread>

#include "app/command_line.h"
#include "app/exit_policy.h"
#include "app/position_drift.h"
#include "app/run_checks.h"
#include "core/error.h"
#include "core/memory_budget.h"
#include "core/whole_file.h"
#include "core/work_files.h"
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

// The thread count: the machine's cores, or KELVANE_THREADS when it is a
// positive number, held at the cores: more threads than the machine runs at
// once only cost memory.
int thread_count_from_environment() {
  const unsigned known = std::thread::hardware_concurrency();
  const long long cores = known > 0 ? known : 1;
  if (const char* v = std::getenv("KELVANE_THREADS")) {
    const long long n = std::atoll(v);
    if (n > cores) {
      std::fprintf(stderr,
                   "kelvane: KELVANE_THREADS=%s is more than the %lld threads this machine runs "
                   "at once; %lld are used.\n",
                   v, cores, cores);
      return int(cores);
    }
    if (n > 0) return int(n);
  }
  return int(cores);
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

PipelineTuning tuning_from_environment(const GridSettings& s) {
  PipelineTuning t;
  t.passes_in_memory = passes_fit_in_memory(s, memory_budget_from_environment());
  t.threads = thread_count_from_environment();
  const char* search = std::getenv("KELVANE_SEARCH");
  t.walk = search && std::string(search) == "walk";
  if (const char* v = std::getenv("KELVANE_NODE_BUFFER")) {
    const long long n = std::atoll(v);
    if (n > 0) t.node_buffer_nodes = size_t(n);
  }
  return t;
}

GridSettings read_run_settings(const Arguments& args, RunOptions& options, ContourFileSet& files) {
  GridSettings s;
  read_grid_arguments(args, s, options);
  print_settings_summary(s, options);
  std::fflush(stdout);
  for (const std::string& w : argument_warnings(args, s, options.exact_positions))
    std::fprintf(stderr, "kelvane: %s\n", w.c_str());
  options.max_crossings = crossing_limit_from_environment();
  // Refused before anything is written: settings with which no grid can be
  // made and outputs that cannot be written.
  for (const std::string& problem :
       {settings_problem(args, s), output_problem(options),
        disk_space_problem(s, options.spline_border, !tuning_from_environment(s).passes_in_memory)})
    if (!problem.empty()) throw Error::framed(ErrorKind::settings, problem);
  std::fflush(stdout);
  std::fputs(drift_warning(s, options.exact_positions).c_str(), stderr);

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

RunFiles claim_run_files(const GridSettings& s, const RunOptions& options,
                         const ContourFileSet& files) {
  return RunFiles(options, options.save_picture, input_identities(files),
                  !tuning_from_environment(s).passes_in_memory);
}

void run_job(Display& display, const GridSettings& s, const RunOptions& options,
             ContourFileSet& files, RunFiles&& claimed) {
  ProgressView view(display, s, options.spline_border, std::getenv("KELVANE_TIMINGS") != nullptr);
  GridRun run;
  run.files.emplace(std::move(claimed));
  compute_grid(s, options, tuning_from_environment(s), files, view, run);
  // A grid without any value ends as any other run, with a word of it.
  if (run.counts.grid_max_z == MISSING_DATA_VALUE && run.counts.grid_min_z == MISSING_DATA_VALUE)
    std::fputs(
        "kelvane: no node of the grid got a value: the grid lies off the contour lines, or they "
        "are too few to cross its lines; every node holds -9999.\n",
        stderr);
  if (options.save_picture)
    view.finish(run.files->written_name(RunFile::picture), run.files->name(RunFile::picture));
  else
    view.finish("", "");
  std::fputs(run_report_text(run.counts.longitude_violations, run.counts.latitude_violations,
                             run.counts.coincided_extrapolations)
                 .c_str(),
             stdout);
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
      print_usage();
      return exit_usage;
    }
    std::fputs("\n\n\n\n\n", stdout);
    RunOptions options;
    scan_switches(args, options);

    options.input_name = args[0];
    ContourFileSet files;
    open_contour_files(options.input_name, files);

    const GridSettings s = read_run_settings(args, options, files);
    // Every file the run writes is claimed before the first key wait: a
    // name another run holds, or one that cannot be written, ends it here.
    RunFiles claimed = claim_run_files(s, options, files);

    std::fputs("\n                   >>> HIT ANY KEY TO CONTINUE <<<", stdout);
    wait_key();

    run_job(display, s, options, files, std::move(claimed));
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
    return report_failure(
        Error::framed(ErrorKind::resources, "Not enough memory to make the grid."), display);
  } catch (const std::exception& e) {
    Error error = Error::framed(ErrorKind::resources, "The run could not go on.");
    error.set_note(e.what());
    return report_failure(error, display);
  }
}

}  // namespace kelvane

// Fuzz target: a whole gridding run on a tiny grid over a fuzzed data set.
//
// Input: the grid and switches (run_choice.h), then a data set blob
// (data_set_blob.h). The run goes the way of the run sequence from the
// opening of the data set on: the grid arguments, the refusals before any
// work, the attribute scan and Z fields, the screen scale, the key wait (which
// meets the end of input at once), and the program's own gridding job. A run
// that fails with an Error is a refused input, and must not end as a success nor leave a label
// beside an incomplete output; a run that returns must have left the grid and image at their full
// size, every node a number within the isopleth limits, and removed its pass work files.
//
// Every input is run twice: over the file walk on one thread, the reference,
// and over the program's own choice of search (the in-memory index when the
// data set loads) on the input's number of threads. Both must finish or fail
// alike, and finished runs must write the same grid, image and labels, byte
// for byte.
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "app/command_line.h"
#include "app/run_sequence.h"
#include "core/error.h"
#include "core/grid_settings.h"
#include "data_set_blob.h"
#include "display/display.h"
#include "fuzz_check.h"
#include "fuzz_process.h"
#include "input/contour_files.h"
#include "platform/console.h"
#include "run_choice.h"

using namespace kelvane;

namespace {

// Size of a file in bytes, -1 when there is none.
long long file_size(const char* name) {
  struct stat st {};
  return stat(name, &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// Every node of a finished grid holds a number: its value or the missing-data
// marker, never NaN or an infinity. While the isopleth limits hold (and no
// border values, which may be the marker, take part), a value lies within the
// contour values' range widened by the attribute step, the limit of a spline
// between two crossings of equal value.
void check_grid_values(const GridSettings& s, const RunOptions& values) {
  std::FILE* f = std::fopen("out.d32", "rb");
  fuzz_check(f != nullptr, "the grid of a finished run can be read");
  const bool limited = values.IsoV == 1 && values.spline_border == 0;
  // The limits are float32 values: a limit rounds to the nearest one on either side.
  const double low =
      std::nextafter(float(double(s.min_z) - double(values.attribute_step)), -INFINITY);
  const double high =
      std::nextafter(float(double(s.max_z) + double(values.attribute_step)), INFINITY);
  float v;
  for (long node = 0; std::fread(&v, sizeof v, 1, f) == 1; ++node) {
    const bool beyond =
        limited && v != MISSING_DATA_VALUE && !(double(v) >= low && double(v) <= high);
    if (!std::isfinite(v) || beyond)
      std::fprintf(stderr, "grid node %ld (row %ld, column %ld) = %.9g; limits %.9g to %.9g\n",
                   node, node / s.nlon, node % s.nlon, double(v), low, high);
    fuzz_check(std::isfinite(v), "a grid node that is not a number");
    fuzz_check(!beyond, "a grid node beyond the isopleth limits");
  }
  std::fclose(f);
}

// The display of the fuzz process, started once as at the beginning of a run.
Display& run_display() {
  static Display display;
  return display;
}

void run(const Arguments& args) {
  const CommandLine command_line = parse_command_line(args);
  RunOptions values = run_options_of(command_line);
  ContourFileSet files;
  open_contour_files(values.input_name, files);

  RunPlan plan;
  const GridSettings s = read_run_settings(command_line, values, files, plan);
  RunFiles claimed = claim_run_files(values, plan, files);
  wait_key();

  run_job(run_display(), s, values, plan, files, std::move(claimed));
  close_contour_files(files);

  const long long nodes = static_cast<long long>(s.nlat) * s.nlon;
  fuzz_check(file_size("out.d32") == 4 * nodes, "the grid's size after a finished run");
  fuzz_check(file_size("temp.dat") == nodes, "the image's size after a finished run");
  fuzz_check(file_size("out.lbs") > 0 && file_size("temp.lbl") > 0, "the labels of a finished run");
  fuzz_check(file_size("temp1.d32") < 0 && file_size("temp2.d32") < 0,
             "the pass work files are removed after a finished run");
  check_grid_values(s, values);
}

enum class Search { walk, index };

struct RunOutcome {
  bool finished = false;
  std::string grid, image, grid_label, image_label;  // the files a finished run wrote
};

std::string file_bytes(const char* name) {
  std::string bytes;
  if (std::FILE* f = std::fopen(name, "rb")) {
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
    std::fclose(f);
  }
  return bytes;
}

// One run in an emptied working directory: the file walk on one thread (the
// reference), or the search the program chooses itself (the index when the
// data set loads) on the number of threads the input chose.
RunOutcome run_once(const RunChoice& choice, const DataSetBlob& d, Search search) {
  clear_work_directory();
  write_data_set("in", d);
  if (choice.node_buffer > 0)
    setenv("KELVANE_NODE_BUFFER", std::to_string(choice.node_buffer).c_str(), 1);
  else
    unsetenv("KELVANE_NODE_BUFFER");
  if (search == Search::walk) {
    setenv("KELVANE_SEARCH", "walk", 1);
    setenv("KELVANE_THREADS", "1", 1);
  } else {
    unsetenv("KELVANE_SEARCH");
    setenv("KELVANE_THREADS", std::to_string(choice.threads).c_str(), 1);
  }
  RunOutcome outcome;
  try {
    run(run_arguments(choice, "in", "out"));
    outcome.finished = true;
    outcome.grid = file_bytes("out.d32");
    outcome.image = file_bytes("temp.dat");
    outcome.grid_label = file_bytes("out.lbs");
    outcome.image_label = file_bytes("temp.lbl");
  } catch (const Error& error) {
    fuzz_check(error.kind() != ErrorKind::cancelled, "a run without keys was cancelled");
    fuzz_check(file_size("temp1.d32") < 0 && file_size("temp2.d32") < 0,
               "a failed run removed its pass work files");
    fuzz_check(file_size("out.d32.part") < 0 && file_size("temp.dat.part") < 0 &&
                   file_size("out.lbs.part") < 0 && file_size("temp.lbl.part") < 0,
               "a failed run removed its unfinished outputs");
    // A label written by a failed run must describe a complete file.
    const long long nodes = static_cast<long long>(choice.nlat) * choice.nlon;
    fuzz_check(file_size("out.lbs") < 0 || file_size("out.d32") == 4 * nodes,
               "a failed run left a grid label beside an incomplete grid");
    fuzz_check(file_size("temp.lbl") < 0 || file_size("temp.dat") == nodes,
               "a failed run left an image label beside an incomplete image");
  }
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  start_fuzz_process(argc, argv);
  // The first start of the display, as at the beginning of a run.
  run_display().graphics_start();
  run_display().restore_text_screen();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> blob(data, size);
  const RunChoice choice = decode_run_choice(blob.first(std::min(size, run_choice_bytes)));
  const DataSetBlob d = split_data_set(size > run_choice_bytes ? blob.subspan(run_choice_bytes)
                                                               : std::span<const uint8_t>());
  const RunOutcome walked = run_once(choice, d, Search::walk);
  const RunOutcome indexed = run_once(choice, d, Search::index);
  fuzz_check(walked.finished == indexed.finished,
             walked.finished ? "the run over the index failed where the walk finished"
                             : "the run over the index finished where the walk failed");
  fuzz_check(walked.grid == indexed.grid, "the grids of the walk and the index differ");
  fuzz_check(walked.image == indexed.image, "the images of the walk and the index differ");
  fuzz_check(walked.grid_label == indexed.grid_label, "the grid labels differ");
  fuzz_check(walked.image_label == indexed.image_label, "the image labels differ");
  return 0;
}

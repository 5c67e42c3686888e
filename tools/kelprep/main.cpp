// kelprep: contour lines from a GIS vector source in, a kelvane contour data
// set and the kelvane command line that grids it out.
#include <cpl_error.h>
#include <gdal.h>

#include <cstdio>
#include <string>
#include <vector>

#include "contour_reader.h"
#include "data_summary.h"
#include "grid_command.h"
#include "input/dataset_writer.h"
#include "launch.h"
#include "line_split.h"
#include "options.h"
#include "snap_report.h"

using namespace kelvane;

namespace {

int fail(const std::string& message) {
  std::fprintf(stderr, "kelprep: %s\n", message.c_str());
  return 1;
}

// Reads, checks and writes the data set, then composes (and with -run
// starts) the kelvane command line. Returns the exit status.
int prepare(const KelprepOptions& o) {
  std::string error;
  ContourRead read;
  if (!read_contour_layer(o.read, &read, &error)) return fail(error);
  if (read.lines.empty())
    return fail("no contour lines in layer '" + read.layer_name + "' of '" + o.read.source +
                "' (line strings or multi line strings of two points or more)");

  const size_t before_split = read.lines.size();
  int64_t long_lines = 0;
  for (const ContourLine& line : read.lines)
    if (line.points.size() > size_t(max_line_points)) ++long_lines;
  std::vector<ContourLine> lines = split_long_lines(read.lines);
  read.lines.clear();
  if (lines.size() > size_t(max_data_set_lines))
    return fail("too many contour lines: " + std::to_string(lines.size()) +
                (lines.size() != before_split ? " after splitting long lines" : "") +
                ", but a data set holds at most " + std::to_string(max_data_set_lines) + " lines");

  const DataSummary summary = summarize(lines);
  std::fputs(summary_text(o.read.source, read, summary, long_lines, o.read.z_factor).c_str(),
             stdout);

  GridGeometry grid;
  GridSnapping snapping;
  if (!compose_grid(o.have_extent ? o.extent : extent_of(summary), o.grid, &grid, &snapping,
                    &error))
    return fail(error);

  if (!write_contour_data_set(o.data_set, lines, &error)) return fail(error);
  std::printf("Wrote data set '%s': %s.bin, %s.hdr, %s.atr\n", o.data_set.c_str(),
              o.data_set.c_str(), o.data_set.c_str(), o.data_set.c_str());

  std::fputs(snapping_report(snapping).c_str(), stdout);
  KelvaneSwitches switches = o.switches;
  switches.exact_positions = needs_exact_positions(snapping);
  const std::vector<std::string> args =
      kelvane_arguments(o.data_set, o.output_name, grid, o.flex, switches);
  std::printf("kelvane command line:\n  %s\n", shell_line(args).c_str());
  if (!o.run) return 0;
  start_kelvane(args, &error);
  return fail(error);
}

}  // namespace

int main(int argc, char** argv) {
  KelprepOptions options;
  std::string error;
  switch (parse_options(std::vector<std::string>(argv + 1, argv + argc), &options, &error)) {
    case ParseOutcome::help:
      std::fputs(help_text().c_str(), stdout);
      return 0;
    case ParseOutcome::usage_error:
      std::fputs(usage_synopsis().c_str(), stderr);
      std::fprintf(stderr, "\nkelprep: %s\n", error.c_str());
      return 1;
    case ParseOutcome::proceed:
      break;
  }
  // GDAL's own messages are folded into kelprep's, not printed by GDAL.
  CPLPushErrorHandler(CPLQuietErrorHandler);
  GDALAllRegister();
  const int status = prepare(options);
  CPLPopErrorHandler();
  return status;
}

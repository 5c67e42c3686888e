// kelprep: contour lines from a GIS vector source in, a kelvane contour data
// set and the kelvane command line that grids it out; with -run, kelvane's
// grid as any GDAL raster.
#include <cpl_error.h>
#include <gdal.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "contour_reader.h"
#include "data_summary.h"
#include "destination.h"
#include "feature_lines.h"
#include "grid_command.h"
#include "kelvane/border_fit.h"
#include "kelvane/contour_lines.h"
#include "kelvane/elevations.h"
#include "kelvane/file_unit.h"
#include "kelvane/node_fill.h"
#include "launch.h"
#include "native_grid.h"
#include "options.h"
#include "progress.h"
#include "raster_output.h"
#include "snap_report.h"

using namespace kelvane;

namespace {

// GDAL's errors are folded into kelprep's messages; its warnings (a
// creation option the driver does not know, say) reach standard error as
// GDAL's own programs print them.
void CPL_STDCALL pass_on_warnings(CPLErr type, CPLErrorNum number, const char* message) {
  if (type == CE_Warning || type == CE_Debug) CPLDefaultErrorHandler(type, number, message);
}

int fail(const std::string& message) {
  std::fprintf(stderr, "kelprep: %s\n", message.c_str());
  return 1;
}

std::string number(double v, const char* format = "%.10g") {
  char buf[40];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

// The warning for elevations that lose decimals.
std::string rounding_warning(const ElevationScale& scale, const ContourRead& read,
                             double z_factor) {
  const LineSource& worst = read.sources[scale.worst];
  std::string why = scale.by_float32
                        ? "more would take contour values beyond 16777216, where float32 loses "
                          "whole numbers"
                        : "the most that kelprep keeps";
  return "kelprep: warning: elevations kept to " + std::to_string(scale.decimals) +
         (scale.decimals == 1 ? " decimal" : " decimals") + ", " + why +
         "; the largest rounding is " + number(scale.max_error, "%.3g") + " (" +
         feature_label(worst.fid, worst.index) + ", elevation " +
         number(worst.value * z_factor, "%.17g") + ")\n";
}

// Writes <dst_base>.zscale, the factor that turns the contour values back
// into elevations, or removes an earlier one when they need none.
bool record_scale(const std::string& data_set, const ElevationScale& scale, std::string* error) {
  const std::string path = data_set + ".zscale";
  if (scale.decimals == 0) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
    return true;
  }
  // Through a temporary file beside it, as the data set's own files.
  *error = write_file_whole(path, zscale_text(scale.decimals));
  return error->empty();
}

std::string nodes(int64_t n) {
  return std::to_string(n) + (n == 1 ? " node" : " nodes");
}

// The line of -fill: the holes inside the data, the area beyond it, and
// what stays without value (nodes beyond the fill's reach).
std::string fill_report(const FillCounts& c) {
  std::string line = "Filled " + nodes(c.inside) + " without value inside the data and " +
                     std::to_string(c.beyond) + " beyond it, up to the grid's edge within " +
                     std::to_string(fill_distance) + " cells of a value (GDAL's fill-nodata)";
  if (c.without_value > 0)
    line += "; " + nodes(c.without_value) + " farther out " +
            (c.without_value == 1 ? "stays" : "stay") + " without value";
  return line + "\n";
}

// What a raster written says, after it is written.
void report_raster(const KelprepOptions& o, const OutputPlan& plan, const RasterWritten& written) {
  if (o.quiet) return;
  if (o.raster.fill) std::fputs(fill_report(written.filled).c_str(), stdout);
  std::printf("Wrote raster '%s': %s, %d x %d nodes, coordinate system '%s'\n",
              plan.raster_path.c_str(), plan.driver.c_str(), int(written.width),
              int(written.height), written.crs_name.c_str());
}

// Reads the layer (into the projected grid CRS grid_wkt; without one into
// WGS 84, or the longitude/latitude CRS of like, cut at the seam of its
// longitudes), with the elevations turned into contour values at the scale
// that keeps them; warns of the rounding where decimals are dropped. False
// with the message when the layer cannot be read or holds no lines.
bool read_scaled_lines(const KelprepOptions& o, const std::string& grid_wkt, const LikeRaster* like,
                       ContourRead* read, ElevationScale* scale, std::string* error) {
  ReadRequest request = o.read;
  request.progress = !o.quiet;
  request.grid_wkt = grid_wkt;
  if (like && grid_wkt.empty()) {
    request.seam = like->seam;
    request.lonlat_wkt = like->lonlat_wkt;
  }
  if (!read_contour_layer(request, read, error)) return false;
  if (read->lines.empty()) {
    *error = "no contour lines in layer '" + read->layer_name + "' of '" + o.read.source +
             "' (line strings or multi line strings of two points or more)";
    return false;
  }
  *scale = choose_elevation_scale(line_elevations(*read, o.read.z_factor));
  if (!assign_attributes(read, o.read.z_factor, *scale, error)) return false;
  if (scale->limited && scale->max_error > 0.0)
    std::fputs(rounding_warning(*scale, *read, o.read.z_factor).c_str(), stderr);
  return true;
}

// A grid in the projected CRS wkt, made by kelprep through the library: the
// lines read into it, gridded as offsets from the grid's north-west node and
// written as the output raster in that CRS with the exact geotransform. No
// data set is written, for the program grids latitude/longitude only.
int prepare_native(const KelprepOptions& o, const OutputPlan& plan, const LikeRaster* like,
                   const std::string& wkt) {
  std::string error;
  ContourRead read;
  ElevationScale scale;
  if (!read_scaled_lines(o, wkt, nullptr, &read, &scale, &error)) return fail(error);

  const DataSummary summary = summarize_planar(read);
  std::string report = summary_text(o.read.source, read, summary, 0, o.read.z_factor, scale);
  if (!o.raster.resampling.empty())
    std::fprintf(stderr,
                 "kelprep: warning: -r %s is passed over: the grid is made natively in '%s', "
                 "and nothing is warped\n",
                 o.raster.resampling.c_str(), read.grid_crs_name.c_str());
  RasterGrid grid;
  if (!native_raster_grid(o, like, summary.extent, &grid, &error)) {
    if (!o.quiet) std::fputs(report.c_str(), stdout);
    return fail(error);
  }
  // The grid fitted to the border on the lines as offsets from its
  // north-west node; the lines are then gridded as offsets from the fitted
  // grid's, as a grid given by -te with its extent would be.
  std::vector<ContourLine> lines = offset_lines(read, grid);
  if (o.switches.spline_border) {
    ComposedGrid fitted = offset_grid(grid);
    BorderInset inset;
    if (!fit_native_border(lines, o, &fitted, &inset, &error)) {
      if (!o.quiet) std::fputs(report.c_str(), stdout);
      return fail(error);
    }
    report += inset_report(inset);
    if (inset.any()) {
      grid = fitted.raster;
      lines = offset_lines(read, grid);
    }
  }
  report += grid_report(grid, read.grid_crs_name);
  if (!o.quiet) std::fputs(report.c_str(), stdout);
  std::fflush(stdout);

  GridResult result;
  try {
    TermProgress bar("Gridding in '" + read.grid_crs_name + "': ", !o.quiet);
    result =
        kelvane::grid(contour_set_of(lines), native_spec(offset_grid(grid), o.flex, o.switches),
                      [&bar](double fraction, Stage) {
                        bar.update(fraction);
                        return true;
                      });
    bar.finish();
  } catch (const Error& e) {
    return fail(e.what());
  }
  const std::string empty = no_value_warning(result.max_z, result.min_z);
  if (!empty.empty()) std::fprintf(stderr, "kelprep: warning: %s\n", empty.c_str());
  if (!o.quiet)
    std::fputs(run_report(result.longitude_violations, result.latitude_violations,
                          result.nodes_without_value)
                   .c_str(),
               stdout);
  RasterWritten written;
  if (!write_grid_raster(std::move(result.values), grid, wkt, scale.decimals, plan, o.raster, like,
                         !o.quiet, &written, &error))
    return fail(error);
  report_raster(o, plan, written);
  return 0;
}

// Reads, checks and writes the data set, then composes (and with -run
// starts) the kelvane command line and writes the output raster. Returns
// the exit status.
int prepare(const KelprepOptions& o) {
  std::string error;
  OutputPlan plan;
  if (!plan_output(o, &plan, &error)) return fail(error);
  const std::string source_stem = std::filesystem::path(o.read.source).stem().string();
  if (!check_base_name(o.data_set, "the data set name",
                       source_stem.empty() ? "contours" : source_stem, &error) ||
      (plan.kelvane_name != o.data_set &&
       !check_base_name(plan.kelvane_name, "the output name (-o)",
                        std::filesystem::path(o.data_set).filename().string(), &error)))
    return fail(error);
  // No output may replace what the run reads.
  std::vector<NamedFile> outputs{{plan.raster_path, "the output raster"}};
  for (const char* ext : {".bin", ".hdr", ".atr", ".zscale"})
    outputs.push_back({o.data_set + ext, "the data set's file"});
  for (const char* ext : {".d32", ".lbs", ".vrt"})
    outputs.push_back({plan.kelvane_name + ext, "kelvane's output"});
  if (!check_outputs_apart(outputs,
                           {{o.read.source, "the contour source"}, {o.like, "the raster of -like"}},
                           &error))
    return fail(error);
  LikeRaster like;
  if (!o.like.empty() && !read_like_raster(o.like, &like, &error)) return fail(error);
  // A grid in a projected CRS is made in it, where a raster is written.
  std::string grid_wkt;
  if (!native_grid_crs(o, o.like.empty() ? nullptr : &like, &grid_wkt, &error)) return fail(error);
  if (!grid_wkt.empty() && !plan.raster_path.empty()) {
    LikeRaster own = like;
    own.same_nodes = true;  // the grid is made on its nodes: no warp
    return prepare_native(o, plan, o.like.empty() ? nullptr : &own, grid_wkt);
  }
  if (!like.lonlat_problem.empty()) return fail(like.lonlat_problem);

  ContourRead read;
  ElevationScale scale;
  // A -like grid takes the lines in its own CRS and frame of longitudes.
  if (!read_scaled_lines(o, "", o.like.empty() ? nullptr : &like, &read, &scale, &error))
    return fail(error);

  const size_t before_split = read.lines.size();
  int64_t long_lines = 0;
  for (const ContourLine& line : read.lines)
    if (line.points.size() > size_t(max_line_points)) ++long_lines;
  std::vector<ContourLine> lines = split_long_lines(read.lines);
  read.lines.clear();
  if (lines.size() > size_t(max_data_set_lines)) {
    std::string after;
    if (read.antimeridian_lines > 0)
      after = read.seam == 180.0 ? " after splitting lines at the antimeridian"
                                 : " after splitting lines where the grid's longitudes wrap";
    if (lines.size() != before_split)
      after += (after.empty() ? " after splitting" : " and") + std::string(" long lines");
    return fail("too many contour lines: " + std::to_string(lines.size()) + after +
                ", but a data set holds at most " + std::to_string(max_data_set_lines) + " lines");
  }

  const DataSummary summary = summarize(lines);
  std::string report =
      summary_text(o.read.source, read, summary, long_lines, o.read.z_factor, scale);

  if (o.have_extent && !check_extent_longitudes(o.extent, "kelprep", &error)) {
    if (!o.quiet) std::fputs(report.c_str(), stdout);
    return fail(error);
  }
  if (o.like.empty() && !o.have_extent) {
    // A grid of the lines' own extent would run round the globe the long way.
    const AntimeridianSides sides = antimeridian_sides(lines);
    if (sides.both) {
      if (!o.quiet) std::fputs(report.c_str(), stdout);
      return fail(both_sides_message(sides, "-te"));
    }
  }

  ComposedGrid grid;
  const bool composed = o.like.empty() ? compose_grid(o.have_extent ? o.extent : summary.extent,
                                                      o.grid, &grid, &error)
                                       : place_kelvane_grid(like.grid, o.grid, &grid, &error);
  if (!composed) {
    if (!o.quiet) std::fputs(report.c_str(), stdout);
    return fail(error);
  }
  BorderInset inset;
  if (o.switches.spline_border) {
    const bool chosen = o.like.empty() && !o.have_extent;
    const std::string remedy =
        o.like.empty() ? "give -te within them, or leave out -border" : "leave out -border";
    if (!fit_border(lines, chosen, "-border", remedy, &grid, &inset, &error)) {
      if (!o.quiet) std::fputs(report.c_str(), stdout);
      return fail(error);
    }
  }

  if (!write_contour_lines(o.data_set, lines, &error) || !record_scale(o.data_set, scale, &error))
    return fail(error);
  report += "Wrote data set '" + o.data_set + "': " + o.data_set + ".bin, " + o.data_set +
            ".hdr, " + o.data_set + ".atr" + (scale.decimals ? ", " + o.data_set + ".zscale" : "") +
            "\n";
  report += snapping_report(grid.snapping) + inset_report(inset) + grid_report(grid.raster);
  KelvaneSwitches switches = o.switches;
  switches.exact_positions = needs_exact_positions(grid.snapping);
  const std::vector<std::string> args =
      kelvane_arguments(o.data_set, plan.kelvane_name, grid.kelvane, o.flex, switches);
  report += "kelvane command line:\n  " + shell_line(args) + "\n";
  if (!o.quiet) std::fputs(report.c_str(), stdout);
  if (!o.run) return 0;

  const KelvaneEnd end = run_kelvane(args, o.batch, &error);
  if (!end.started) return fail(error);
  if (end.signal != 0) {
    // kelvane's end by a signal is kelprep's.
    std::fflush(stdout);
    std::signal(end.signal, SIG_DFL);
    std::raise(end.signal);
    return 128 + end.signal;
  }
  if (end.status != 0) return end.status;

  const std::string vrt = plan.kelvane_name + ".vrt";
  if (scale.decimals > 0 && !set_vrt_scale(vrt, scale.decimals, &error)) return fail(error);
  if (!o.like.empty() && !like.lonlat_wkt.empty() && !set_vrt_crs(vrt, like.lonlat_wkt, &error))
    return fail(error);
  if (plan.raster_path.empty()) return 0;
  RasterWritten written;
  if (!write_output_raster(vrt, grid.raster, scale.decimals, plan, o.raster,
                           o.like.empty() ? nullptr : &like, !o.quiet, &written, &error))
    return fail(error);
  report_raster(o, plan, written);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  KelprepOptions options;
  std::string error;
  switch (parse_options(std::vector<std::string>(argv + 1, argv + argc), &options, &error)) {
    case ParseOutcome::help:
      std::fputs(help_text().c_str(), stdout);
      return 0;
    case ParseOutcome::version:
      std::fputs(version_text().c_str(), stdout);
      return 0;
    case ParseOutcome::usage_error:
      std::fputs(usage_synopsis().c_str(), stderr);
      std::fprintf(stderr, "\nkelprep: %s\n", error.c_str());
      return 1;
    case ParseOutcome::proceed:
      break;
  }
  CPLPushErrorHandler(pass_on_warnings);
  GDALAllRegister();
  const int status = prepare(options);
  CPLPopErrorHandler();
  return status;
}

// kelvane as a library: contour lines held in memory gridded into a regular
// latitude/longitude grid, the same grid, byte for byte, that the program
// writes to <out>.d32 for the same data set and settings.
//
//   kelvane::ContourSet contours = kelvane::read_contour_set("hills");
//   kelvane::GridSpec spec;
//   spec.north = 50.0f;  spec.west = -120.0f;   // the north-west node
//   spec.dlat = 0.5f;    spec.dlon = 0.25f;     // southward, eastward
//   spec.rows = 11;      spec.cols = 9;
//   kelvane::GridResult grid = kelvane::grid(contours, spec);
//   // grid.values[r * grid.cols + c]: row r at north - r * dlat, column c at
//   // west + c * dlon; kelvane::nodata where the node has no value.
//
// Link with the imported target kelvane::kelvane (find_package(kelvane)) or
// with `pkg-config --cflags --libs kelvane`.
//
// Failures. Every failure is a kelvane::Error (kelvane/error.h): its kind()
// and, as text(), the message the program prints for the same failure (what()
// is the same without the line feeds around it). Settings with which no grid
// can be made are ErrorKind::settings (a flexibility outside 0 to 1 among
// them, of which the program only warns, unless the spec is the program's
// reading, GridSpec::flexibility_warned); memory the system refuses is
// ErrorKind::resources, out_of_memory(); a run stopped by its progress
// function is ErrorKind::cancelled.
//
// Memory. A run computes in memory when its two passes (16 bytes per node)
// fit the memory budget (GridSpec::memory_budget; by default the variable
// KELVANE_MEMORY_BUDGET in bytes, else half of the machine's memory).
// Otherwise the passes go through two work files in a private directory that
// the run makes (under GridSpec::work_directory, else $TMPDIR, else /tmp);
// the files and the directory are unlinked as soon as the files are open, so
// that no ending of the process, a signal included, leaves them behind. The
// result itself, 5 bytes per node, is in memory on both roads, and both give
// the same bytes.
//
// A data set read from files is loaded whole and checked as it is read; one
// whose files disagree is refused with the loader's message. (The program
// instead searches such a data set through its files line by line, which
// fails, or not, where it meets the fault.)
//
// Threads. Any number of threads may call these functions at once, each with
// its own arguments; one Gridding may be shared by threads. A run uses
// GridSpec::threads worker threads of its own, held at the machine's cores
// (GridResult::threads and Gridding::threads() tell the count used), and
// calls its progress function on the thread that called it. The workers are
// kept for the next run; a run beside another starts workers of its own,
// which end with it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kelvane/error.h"

namespace kelvane {

// The library's version, "major.minor.patch", that of the programs.
const char* library_version();

// The value of a node without value, in every grid.
constexpr float nodata = -9999.0f;

// ---------------------------------------------------------------------------
// Contour sets

struct LatLon {
  float lat;
  float lon;
};

// A line's bounding box. The crossing search skips a line whose box a grid
// line misses, so the box decides which lines are searched.
struct LineBox {
  float lon_min;
  float lon_max;
  float lat_min;
  float lat_max;
};

// A longitude/latitude box in degrees, bounds inclusive: for a grid, the
// outer edges of its cells.
struct GeoExtent {
  double lon_min = 0.0;
  double lat_min = 0.0;
  double lon_max = 0.0;
  double lat_max = 0.0;
};

// Contour lines in memory: each a run of points (latitude, longitude in
// degrees, WGS 84) with its contour value. Line k of the set is contour line
// k of the data set files.
class ContourSet {
 public:
  // Appends a line of `count` points in order, with the box of its points.
  // A point that is not finite is an Error (ErrorKind::data_set) naming the
  // line; the set is then unchanged.
  void add_line(int32_t value, const LatLon* points, size_t count);
  // The same with the box given, as a data set's header holds it.
  void add_line(int32_t value, const LatLon* points, size_t count, const LineBox& box);

  size_t line_count() const { return lines_.size(); }
  size_t total_points() const { return points_.size(); }
  int32_t value(size_t line) const { return lines_[line].value; }
  size_t point_count(size_t line) const { return lines_[line].count; }
  const LatLon* points(size_t line) const { return points_.data() + lines_[line].first; }
  const LineBox& box(size_t line) const { return lines_[line].box; }

 private:
  struct Line {
    int32_t value;
    LineBox box;
    size_t first;
    size_t count;
  };
  std::vector<Line> lines_;
  std::vector<LatLon> points_;
};

// Reads the data set <base>.bin, <base>.hdr and <base>.atr whole, with the
// boxes its header holds. Errors: a file that cannot be opened
// (ErrorKind::input_open), files that disagree (ErrorKind::data_set).
ContourSet read_contour_set(const std::string& base);

// Writes the set as <base>.bin, <base>.hdr and <base>.atr, each line's box
// computed from its points; all three or none (ErrorKind::output). The files
// hold at most 32767 lines of at most 32767 points (ErrorKind::data_set). A
// base that names a directory (base_name_problem) is refused
// (ErrorKind::settings).
void write_contour_set(const std::string& base, const ContourSet& contours);

// The refusal of a name given as the base name of files (to which the
// extensions are added), or "" when it is one: an empty name, one whose last
// part is empty (a trailing "/"), "." or "..", or an existing directory
// would put hidden files into a directory or files beside it. The message
// names it as `what` ("the data set name") and suggests a name in the
// directory with example_stem:
//   <what> '<name>' names a directory, not files: give a base name for the
//   files in it, such as '<name>/<example_stem>'
std::string base_name_problem(const std::string& name, const std::string& what,
                              const std::string& example_stem);

// ---------------------------------------------------------------------------
// The grid

// What a grid's coordinates are. Geographic: latitude and longitude in
// degrees; distances along latitude lines are weighed by the cosine of the
// line's latitude and the rows must lie within -90 to 90. Planar: metric
// coordinates of a projected CRS as offsets from the grid's own origin (y
// northward in the latitude fields, x eastward in the longitude fields, in the
// CRS's units), north up; both directions weigh alike and no pole applies.
// Float32 offsets keep steps of a millimetre or less within a few hundred
// kilometres of the origin.
enum class Coordinates {
  geographic,
  planar,
};

struct GridSpec {
  float north = 0.0f;   // latitude of row 0, the northern edge (the program's `lat`)
  float west = 0.0f;    // longitude of column 0, the western edge (`lon`)
  float dlat = 0.0f;    // spacing of the rows, southward, degrees
  float dlon = 0.0f;    // spacing of the columns, eastward, degrees
  int32_t rows = 0;     // latitude lines (`nlat`)
  int32_t cols = 0;     // longitude lines (`nlon`)
  float flex = 0.5f;    // spline flexibility, 0 (straight) to 1 (full cubic)
  bool border = false;  // spline border (the program's /b)
  bool clamp = true;    // hold spline values within the isopleth limits (/v)
  // Node positions as north - r * dlat, west + c * dlon (/g), where the
  // geotransform puts them; false steps them as the program does without /g
  // (see drift_warnings).
  bool exact_positions = true;
  int threads = 0;             // worker threads, at most the cores; 0: the machine's cores
  uint64_t memory_budget = 0;  // bytes the passes may take in memory; 0: the default
  std::string work_directory;  // where the private work directory goes; "": the default
  // Steps of the relaxation that removes the passes' streaks while every node
  // stays within the band its contours allow (the program's /r; 200 is its
  // default); 0: none, the grid as the combination gives it.
  int relax_iterations = 0;
  // Crossings of one grid line with the contour lines at which the run stops
  // with "Too many hits" (the program's limit is 5000); 0: none, a line may
  // cross any number of contours. Negative is refused (ErrorKind::settings).
  int32_t max_crossings = 0;
  // What north, west, dlat, dlon and the contour points are (see
  // Coordinates): in a planar grid north and west are the y and x of the
  // north-west node, dlat and dlon the spacings southward and eastward.
  Coordinates coordinates = Coordinates::geographic;
  // The program's reading of a flexibility outside 0 to 1: parse_command_line
  // sets it where the program warned of the flexibility, and the library then
  // grids with it as given, as the program does. False (the default): such a
  // flexibility is refused (ErrorKind::settings).
  bool flexibility_warned = false;
};

// Stepped positions. Without exact positions a node lies where a float32
// running value puts it (the spacing added once per line, as the program
// steps); over many lines the sum can wander from north - r * dlat and
// west + c * dlon, where the label and the geotransform put the node.
struct PositionDrift {
  double degrees;   // the last line's running position minus its labelled one
  double spacings;  // |degrees| / |spacing|
};

// The drift of the last row and of the last column; for a spec of 1 to
// 1,000,000 rows and columns.
PositionDrift latitude_drift(const GridSpec& spec);
PositionDrift longitude_drift(const GridSpec& spec);

// Share of a spacing above which a drift is worth a warning.
constexpr double drift_warning_spacings = 1.0 / 20.0;

// The program's warning of a drift beyond drift_warning_spacings, a line per
// drifting axis and the advice, each without the program's "kelvane: " and
// without a line feed; empty with exact positions, without such a drift, or
// for a spec that cannot make a grid.
std::vector<std::string> drift_warnings(const GridSpec& spec);

enum class Stage {
  border,           // the spline border's edges
  longitude_lines,  // the longitude pass
  latitude_lines,   // the latitude pass
  combining,        // the combination of the two passes
};

// Called with the fraction done (0 to 1) and the stage: when a stage starts,
// when the fraction has grown by a hundredth or a tenth of a second has gone
// by since the last call, and with 1 at the end. Returning false stops the
// run, which then ends with an Error of kind cancelled. An exception thrown
// by the function also stops the run and comes out of it unchanged.
using Progress = std::function<bool(double fraction, Stage stage)>;

struct GridResult {
  int32_t rows = 0;
  int32_t cols = 0;
  std::vector<float> values;         // rows x cols, row 0 first: the bytes of <out>.d32
  std::vector<uint8_t> image;        // the 8-bit image over the contour values' range (temp.dat)
  int64_t longitude_violations = 0;  // nodes outside their isopleth limits, per pass
  int64_t latitude_violations = 0;
  int64_t nodes_without_value = 0;  // nodes that neither pass gave a value
  float max_z = nodata;             // the grid's range; nodata when no node has a value
  float min_z = nodata;
  float data_max_z = 0.0f;  // the contour values' range, the scale of the image
  float data_min_z = 0.0f;
  // GDAL's geotransform of the grid with its nodes as pixel centres:
  // west - dlon / 2, dlon, 0, north + dlat / 2, 0, -dlat.
  std::array<double, 6> geotransform{};
  bool used_work_files = false;  // the passes did not fit the memory budget
  // The worker threads the run used: GridSpec::threads, held at the
  // machine's cores (more threads than the machine runs at once only cost
  // memory); a count lower than the one asked for is the note of the hold.
  int threads = 0;
};

// Grids the contour set: the spline border's edges (with spec.border), the
// longitude pass, the latitude pass and their combination. Errors: settings
// that cannot make a grid (ErrorKind::settings, the program's refusal), a set
// without lines or with the missing value as a contour value
// (ErrorKind::data_set), the program's failures of the passes and the border
// (spec.max_crossings reached on a line, too few points on a border edge), work files
// that cannot be written (ErrorKind::output), cancellation.
GridResult grid(const ContourSet& contours, const GridSpec& spec, const Progress& progress = {});

// ---------------------------------------------------------------------------
// The run in parts: the road of a distributed engine
//
// Every grid line is independent given the contour set and the border:
//   1. the longitude pass splines every longitude line (grid column) i on its
//      own, using the border entries of line i;
//   2. the latitude pass does the same for every latitude line (grid row) j;
//   3. the combination turns the two samples of every node into its value,
//      row by row.
// So the longitude pass splits into ranges of columns, the latitude pass into
// ranges of rows and the combination into blocks of rows: a map, a shuffle
// (columns to rows), a map. The parts, put together, are the same bytes as
// the whole run:
//
//   Gridding g(contours, spec);                          // on every worker
//   std::vector<LineEnds> ends = g.longitude_border();   // once, to every task
//   g.longitude_lines(i0, i1, ends, part);               // columns i0 .. i1-1
//   ... latitude_border(), latitude_lines(j0, j1, ...)   // rows j0 .. j1-1
//   g.combine_rows(r0, r1, lon_rows, lat_rows, values, image);
//   add_rows(total, block);                              // blocks in row order
//
// The violations of the parts add up. The whole run fails at the first of its
// failures in this order: longitude_border(), the longitude lines west to
// east, latitude_border(), the latitude lines north to south.

// One node of a pass: the spline's value (nodata without one) and the
// distance to the nearest crossing along the line (negative without value;
// on latitude lines times the cosine of the line's latitude).
struct PassSample {
  float z;
  float distance;
};

// The spline border's entries of one grid line: at its start (north end of a
// longitude line, west end of a latitude line) and at its end; nodata leaves
// the entry out.
struct LineEnds {
  float start;
  float end;
};

// What the combination of a block of rows found; add_rows puts blocks
// together in row order.
struct CombinedRows {
  int64_t nodes_without_value = 0;
  float max_z = nodata;  // nodata when no node of the rows has a value
  float min_z = nodata;
};
void add_rows(CombinedRows& total, const CombinedRows& next);

// A grid prepared for a contour set: the settings checked, the contour
// values scanned and the set indexed, once. Errors as for grid().
// The rows of halo on each side of a block of rows that a relaxation of
// `steps` steps needs to give the whole run's values (Gridding::relax_rows):
// 2 * steps + 2; 0 for no steps.
int64_t relax_halo(int steps);

class Gridding {
 public:
  Gridding(const ContourSet& contours, const GridSpec& spec);
  ~Gridding();
  Gridding(Gridding&&) noexcept;
  Gridding& operator=(Gridding&&) noexcept;

  const GridSpec& spec() const;
  int threads() const;       // the worker threads of its runs, as GridResult::threads
  float data_max_z() const;  // the contour values' range
  float data_min_z() const;

  // The whole run, as grid().
  GridResult run(const Progress& progress = {}) const;

  // The border entries of every longitude line (cols entries), from the
  // upper and lower latitude edges; empty without spec.border.
  std::vector<LineEnds> longitude_border() const;
  // Those of every latitude line (rows entries), from the left and right
  // longitude edges; empty without spec.border.
  std::vector<LineEnds> latitude_border() const;

  // Longitude lines first .. end - 1 into out, rows x (end - first) samples:
  // out[r * (end - first) + (i - first)] is the node of row r on line i.
  // border: longitude_border() (ignored without spec.border). Returns the
  // isopleth violations of the lines.
  int64_t longitude_lines(int64_t first, int64_t end, const std::vector<LineEnds>& border,
                          PassSample* out, const Progress& progress = {}) const;
  // Latitude lines first .. end - 1 into out, (end - first) x cols samples:
  // out[(j - first) * cols + c] is the node of column c on line j.
  // border: latitude_border().
  int64_t latitude_lines(int64_t first, int64_t end, const std::vector<LineEnds>& border,
                         PassSample* out, const Progress& progress = {}) const;
  // Rows first .. end - 1 of the grid from both passes' samples of those
  // rows ((end - first) x cols each, in row order) into values and image
  // ((end - first) x cols each).
  CombinedRows combine_rows(int64_t first, int64_t end, const PassSample* longitude,
                            const PassSample* latitude, float* values, uint8_t* image) const;

  // With spec.relax_iterations: the rows of halo on each side of a block of
  // rows that relax_rows needs to give the whole run's values (0 without).
  int64_t relax_halo() const;
  // Relaxes the combined rows window_first .. window_end - 1 (combine_rows'
  // values, (window_end - window_first) x cols) and writes the relaxed
  // values of rows first .. end - 1, which lie within the window, into
  // values and their bytes into image ((end - first) x cols each). When the
  // window reaches relax_halo() rows beyond first and end, or the grid's
  // edge, these are the whole run's values. The borders as for the passes.
  // Returns their range (nodes_without_value is not counted: the
  // combination's count stands).
  CombinedRows relax_rows(int64_t window_first, int64_t window_end, const float* combined,
                          int64_t first, int64_t end, const std::vector<LineEnds>& longitude_border,
                          const std::vector<LineEnds>& latitude_border, float* values,
                          uint8_t* image) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// ---------------------------------------------------------------------------
// The program's texts beside the grid
//
// A grid written in parts (the rows of <out>.d32 and of the image temp.dat
// each written at its offset, by the tasks of a distributed engine, say) is
// completed by the files the program writes with it. The spec is refused as
// by Gridding (ErrorKind::settings) when it cannot make a grid.

// GDAL's geotransform of the grid, nodes as pixel centres, from the float32
// corner and spacings a run uses: GridResult::geotransform without the run.
std::array<double, 6> geotransform(const GridSpec& spec);
// <out>.lbs, the label of <out>.d32: input_name and output_name as given to
// the program (the data set's base name, the output's without extension);
// max_z and min_z the grid's range (GridResult, or add_rows over all rows).
std::string grid_label(const GridSpec& spec, const std::string& input_name,
                       const std::string& output_name, float max_z, float min_z);
// temp.lbl, the label of the image temp.dat.
std::string image_label(const GridSpec& spec);
// <out>.vrt, the GDAL virtual raster of the grid <out>.d32 beside it.
std::string vrt_sidecar(const GridSpec& spec, const std::string& output_name);
// The same for a data set of decimal elevations, whose contour values are
// the elevations times 10^decimals (data_set_decimals in kelvane/elevations.h
// reads them from <base>.zscale): the band carries the scale 10^-decimals,
// so that the grid reads in the elevations' units, as the program writes it.
std::string vrt_sidecar(const GridSpec& spec, const std::string& output_name, int decimals);
// The program's warning for a grid in which no node got a value (max_z and
// min_z both nodata), without the program's "kelvane: " and without a line
// feed; "" for a grid with values.
std::string no_value_warning(float max_z, float min_z);
// The warning block the program prints after a run with isopleth violations
// or nodes without value; "" when all three counts are 0.
std::string run_report(int64_t longitude_violations, int64_t latitude_violations,
                       int64_t nodes_without_value);
// The line the program prints after that block when it relaxed the grid in
// `steps` steps (GridSpec::relax_iterations); "" for none.
std::string relaxation_report(int steps);

// ---------------------------------------------------------------------------
// Raster formats for the grid
//
// Which GDAL raster formats can take the grid: a front end that writes it
// through GDAL asks before any work, with what the driver says of itself.

// A GDAL raster driver as its metadata describes it.
struct RasterFormat {
  std::string driver;               // its short name, "GTiff"
  std::string create;               // DCAP_CREATE: "YES", or "" when absent
  std::string create_copy;          // DCAP_CREATECOPY
  std::string creation_data_types;  // DMD_CREATIONDATATYPES, "" when absent
};

// Why the format cannot hold the grid's float32 elevations, naming the
// driver and formats that can; "" when it can. A format holds them when it
// creates files (create or create_copy "YES") and lists Float32 among its
// creation data types, or lists none (GDAL's driver then checks for itself),
// except VRT, which would point at a raster held only in memory, and the
// formats whose declared types their files do not keep (KMLSUPEROVERLAY
// stores 8-bit image tiles, CALS 1-bit images).
std::string raster_format_refusal(const RasterFormat& format);

}  // namespace kelvane

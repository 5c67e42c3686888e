/*
 * Turns kelprep's command line into one KelprepOptions value and supplies the help, synopsis and
 * version texts. parse_options walks the words from left to right with an ArgumentCursor, which
 * hands each option its values and moves past them, while a Given record notes which options
 * appeared. Combinations are checked after the last word, because options may come in any order.
 * Results gather in a local copy that reaches the caller once everything has passed; the first
 * error ends the parse with its message in the shared error string.
 */
#include "options.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "kelvane/command_line.h"
#include "kelvane/elevations.h"
#include "kelvane/kelvane.h"

namespace kelvane {

namespace {

// Kept apart from the description because usage_synopsis returns it alone and help_text puts it in
// front. Both texts are written by hand: an option added to parse_options shows up in neither
// until it is added here too. -h, -help and -quiet are accepted as second spellings without being
// listed.
constexpr const char* synopsis =
    "Usage: kelprep [--help] [--version] [-q] [-l <layer_name>]\n"
    "               (-a <attribute> | -3d) [-z_multiply <factor>]\n"
    "               [-s_srs <srs_def> | -lonlat]\n"
    "               [-te <lon_min> <lat_min> <lon_max> <lat_max>] [-tap]\n"
    "               [-tr <dlon> <dlat> | -ts <nlon> <nlat> | -like <raster>]\n"
    "               [-snap] [-flex <value>] [-border] [-allow_violations]\n"
    "               [-relax [<steps>]]\n"
    "               [-picture] [-o <out_name>] [-of <format>] [-co <NAME>=<VALUE>]...\n"
    "               [-t_srs <srs_def>] [-r <resampling>] [-fill] [-run [-batch]]\n"
    "               <src_datasource> <dst_base>\n";

// The leading newline makes the blank line after the synopsis. Figures here are plain text, not
// taken from the constants: the 200 steps of -relax stand beside default_relax_steps in the
// parser, and the -r names beside resampling_methods, so a change to either needs the matching
// edit here.
constexpr const char* description =
    "\n"
    "Turns the contour lines of one layer of any vector data source that OGR\n"
    "reads (GeoPackage, Shapefile, GeoJSON, DXF, KML, CSV with WKT, ...) into\n"
    "the kelvane contour data set <dst_base>.bin, <dst_base>.hdr and\n"
    "<dst_base>.atr, prints what it holds, and composes the kelvane command\n"
    "line for a grid that covers the lines. With -run it starts kelvane and,\n"
    "once kelvane has succeeded, writes its grid as any raster that GDAL\n"
    "writes, in any coordinate system.\n"
    "\n"
    "Every point is transformed to WGS 84 longitude/latitude. Line strings and\n"
    "multi line strings are read; other geometries are passed over. A line of\n"
    "more than 32767 points is split into pieces that share their joining\n"
    "points; a data set holds at most 32767 lines.\n"
    "\n"
    "Coordinates: kelprep never wraps a coordinate round the globe. A point\n"
    "that is not finite, lies beyond latitude -90 to 90 or longitude -180 to\n"
    "180 in WGS 84, or gets there only because PROJ wrapped it (it does not\n"
    "transform back to where it was) is an error that names its feature. For\n"
    "longitudes from 0 to 360 give -s_srs '+proj=longlat +datum=WGS84\n"
    "+lon_wrap=180', which asks for the wrapping.\n"
    "\n"
    "Antimeridian: a line that crosses longitude 180 = -180 is split there into\n"
    "pieces that meet at the crossing, at 180 on one side and -180 on the\n"
    "other, and kelprep says how many it split. A grid cannot span the\n"
    "antimeridian, so when the narrowest band of longitudes that holds the\n"
    "lines crosses it, kelprep stops without writing and prints the -te of\n"
    "each side's lines: -te picks the side, and the lines of the other side lie\n"
    "outside the grid. An extent (-te) must lie within longitude -180 to 180,\n"
    "and a -like raster in another coordinate system on one side of the\n"
    "antimeridian. A -like raster in WGS 84 whose nodes go beyond -180 to 180\n"
    "(0 to 360, say) keeps them: the lines are taken into its longitudes and\n"
    "split where they wrap, opposite the raster's middle, instead.\n"
    "\n"
    "Grid: the grid follows GDAL's conventions, as gdalwarp uses them. -te\n"
    "gives the outer edges of the grid's cells, -tr their size, and the nodes\n"
    "lie at the cell centres; the node counts are the extent over the spacing,\n"
    "rounded as gdalwarp rounds them, and the grid keeps the extent's west and\n"
    "north edges. Without -te the extent is that of the lines, so that no row\n"
    "or column lies beyond the data. -ts gives the node counts instead, and the\n"
    "spacing follows. Without -tr, -ts and -like the spacing is the same in both\n"
    "directions, 1/100 of the extent's longer side to three significant digits.\n"
    "A grid has at most 1000000 nodes in each direction.\n"
    "\n"
    "Grid positions: kelvane holds the corner and the spacings as float32 and\n"
    "steps from line to line by adding the spacing to a float32 running\n"
    "position, so over many lines the positions can drift from corner + index x\n"
    "spacing, where the label and every GIS put the nodes. Where they would,\n"
    "kelprep adds kelvane's switch \"/g\", which places every node at corner +\n"
    "index x spacing, and says how far they would have drifted. With -snap it\n"
    "snaps the corner and the spacing instead, to binary fractions k / 2^m\n"
    "whose running sums are exact in float32: the spacing changes by less than\n"
    "0.5 %, the corner moves outwards by less than half a spacing and the node\n"
    "count follows (a count given with -ts is kept); it prints what it changed.\n"
    "A grid made natively in a projected coordinate system (see Output raster)\n"
    "places every node at its offset from the north-west node: nothing drifts\n"
    "there, and -snap is refused.\n"
    "\n"
    "Elevations: the data set holds whole numbers, so elevations with decimals\n"
    "are stored times the smallest power of ten, 10, 100 or 1000, that keeps\n"
    "every one of them exact (one that would turn an elevation into -9999 is\n"
    "passed over). kelprep says so and records the factor's inverse in\n"
    "<dst_base>.zscale. kelvane's grid is then in those units; after -run its\n"
    ".vrt carries the matching scale, which GDAL reads as the grid's scale\n"
    "and offset, and the output raster holds the elevations in their own\n"
    "units. When 1000 is not enough, or a contour value would pass 16777216,\n"
    "beyond which float32 loses whole numbers, kelprep keeps the most decimals\n"
    "it can and warns with the largest rounding error.\n"
    "\n"
    "Border: with -border, kelvane fits splines along the grid's four edges,\n"
    "which need 3 crossings with the contour lines on every edge. kelprep\n"
    "counts them as kelvane will. On a grid whose extent it chose itself it\n"
    "moves each edge with too few inwards, by whole rows or columns, to the\n"
    "first that has enough, and says so; on a grid given by -te or -like it\n"
    "names the edge that lacks data and how far the data reach. Either way it\n"
    "stops before anything is written when no grid line crosses enough. On a\n"
    "native grid in a projected coordinate system the same holds in its units,\n"
    "the rows and columns named by the y and x of their nodes.\n"
    "\n"
    "Output raster: with -run, -o NAME.EXT names a raster that kelprep writes\n"
    "from kelvane's grid once kelvane has ended successfully, in the format\n"
    "whose GDAL driver writes that extension (-o dem.tif writes a GeoTIFF) or\n"
    "the one -of names; kelvane's own outputs are then NAME.d32, NAME.lbs and\n"
    "NAME.vrt. The raster holds the elevations in their own units as float32,\n"
    "with the no-data value -9999, in WGS 84 longitude/latitude unless -t_srs\n"
    "or -like asks for another coordinate system. In a projected coordinate\n"
    "system (UTM, a national grid) the grid is made natively: the lines are\n"
    "transformed into it and gridded there as offsets from the grid's\n"
    "north-west node, on exactly the nodes asked for, by kelprep itself through\n"
    "kelvane's library (no data set is written, no warp); -te, -tr, -ts and\n"
    "-tap are then in its units. Into another longitude/latitude system GDAL's\n"
    "warper takes the grid.\n"
    "\n"
    "Options:\n"
    "  --help               Show this help and exit.\n"
    "  --version            Show kelprep's version and exit.\n"
    "  -q                   Quiet: print only errors and warnings, and no\n"
    "                       progress. kelvane's own output is not affected.\n"
    "  -l <layer_name>      The layer to read (default: the first layer).\n"
    "  -a <attribute>       The attribute that holds each line's elevation: an\n"
    "                       integer, a real, or text that reads as a number.\n"
    "  -3d                  Take each line's elevation from the Z values of its\n"
    "                       points, which must all be the same.\n"
    "  -z_multiply <factor> Multiply the elevations by factor, a change of units\n"
    "                       (0.3048 turns feet into metres); the grid and the\n"
    "                       output raster are in those units (default: 1). An\n"
    "                       elevation that becomes -9999, the value of a node\n"
    "                       without data, or one beyond 32-bit integers is an\n"
    "                       error.\n"
    "  -s_srs <srs_def>     The coordinate system of the layer's coordinates, in\n"
    "                       place of its own: EPSG:n, WKT, a PROJ string or any\n"
    "                       other definition that OGR accepts.\n"
    "  -lonlat              The coordinates are WGS 84 longitude/latitude (the\n"
    "                       same as -s_srs EPSG:4326). A layer without a\n"
    "                       coordinate system needs this or -s_srs.\n"
    "  -te <lon_min> <lat_min> <lon_max> <lat_max>\n"
    "                       The outer edges of the grid's cells, in degrees, or\n"
    "                       in the units of a projected -t_srs (default: the\n"
    "                       extent of the lines).\n"
    "  -tap                 With -tr: move the extent's edges outwards to\n"
    "                       multiples of the spacing, as gdalwarp -tap does.\n"
    "  -tr <dlon> <dlat>    Cell size, the node spacing, in degrees of longitude\n"
    "                       and latitude, or in a projected -t_srs's units.\n"
    "  -ts <nlon> <nlat>    Number of nodes from west to east and from north to\n"
    "                       south.\n"
    "  -like <raster>       Take the grid of a raster that GDAL reads. North up in\n"
    "                       a longitude/latitude system (WGS 84, NAD27, ...) its\n"
    "                       nodes are the grid's, exactly, the lines transformed\n"
    "                       into its system; in a projected one the output raster\n"
    "                       is gridded natively on its nodes; otherwise (or in a\n"
    "                       projected one without an output raster) the grid\n"
    "                       covers its extent in WGS 84 and the output raster is\n"
    "                       warped onto its nodes.\n"
    "  -snap                Snap the corner and the spacing to binary fractions\n"
    "                       instead of adding \"/g\" (see Grid positions); not\n"
    "                       with a native grid in a projected -t_srs.\n"
    "  -no_snap             Do not snap, the default; kept for older command\n"
    "                       lines.\n"
    "  -flex <value>        Spline flexibility, from 0.0 (straight lines) to 1.0\n"
    "                       (full cubic spline) (default: 0.5).\n"
    "  -border              Have kelvane fit a spline border along the grid's\n"
    "                       edges (its switch \"/b\"; see Border).\n"
    "  -allow_violations    Let spline values leave the range of the contours\n"
    "                       around them (kelvane's \"/v OFF\").\n"
    "  -relax [<steps>]     Have kelvane remove the streaks of its two passes\n"
    "                       by a relaxation that keeps every node within its\n"
    "                       contour band (its \"/r\"; default 200 steps).\n"
    "  -picture             Have kelvane save its final picture (its \"/p\").\n"
    "  -o <out_name>        kelvane's output name, without extension (default:\n"
    "                       dst_base); or, with an extension that a GDAL raster\n"
    "                       driver writes (.tif, .nc, .img, .asc, ...), the output\n"
    "                       raster, and kelvane's output name is the part before\n"
    "                       the extension. A name ending in .d32, .lbs or .vrt\n"
    "                       names kelvane's own outputs. Like dst_base, it names\n"
    "                       files, not a directory.\n"
    "  -of <format>         The GDAL driver of the output raster (GTiff, COG,\n"
    "                       netCDF, HFA, ...); without -o the raster is dst_base\n"
    "                       with the driver's extension.\n"
    "  -co <NAME>=<VALUE>   A creation option of the output raster's driver; may\n"
    "                       be given more than once.\n"
    "  -t_srs <srs_def>     The output raster's coordinate system. A projected\n"
    "                       one is the grid's own, gridded natively; another\n"
    "                       longitude/latitude system is a warp, at the\n"
    "                       resolution GDAL's warper chooses.\n"
    "  -r <resampling>      Resampling of the warp (-t_srs, -like): near (the\n"
    "                       default), bilinear, cubic, cubicspline, lanczos,\n"
    "                       average, rms, mode, max, min, med, q1, q3 or sum.\n"
    "                       A native grid is not warped: -r is passed over,\n"
    "                       with a warning.\n"
    "  -fill                Give the output raster's nodes without value values\n"
    "                       by GDAL's fill-nodata, and say how many it filled:\n"
    "                       every hole inside the data (nodes that nodes with\n"
    "                       values enclose), and beyond the outermost contours\n"
    "                       up to the grid's edge every node within 100 cells\n"
    "                       of a value; farther ones stay without value.\n"
    "  -run                 Start kelvane with the composed command line and wait\n"
    "                       for it; kelvane is looked for beside kelprep, then on\n"
    "                       PATH. When it succeeds, write the output raster.\n"
    "  -batch               With -run: kelvane gets no key presses to wait for;\n"
    "                       its standard input is at its end (/dev/null), which\n"
    "                       answers every wait and never starts kelmesh.\n"
    "  <src_datasource>     The vector data source that holds the contours.\n"
    "  <dst_base>           Base name of the data set to write, without\n"
    "                       extension: the files' name, not a directory's. A\n"
    "                       name that ends in a slash (\"$PWD/\"), is \".\" or\n"
    "                       \"..\" or names a directory is an error; name the\n"
    "                       files in it instead (\"$PWD/contours\").\n"
    "\n"
    "Reading a layer of 10000 features or more, warping and writing the output\n"
    "raster show GDAL-style progress (0...10...20...) on standard error.\n"
    "\n"
    "Exit status: 0 when the data set is written (with -run: and kelvane has\n"
    "succeeded and the output raster is written), 1 on any error of kelprep;\n"
    "with -run, kelvane's own status when it is not 0.\n";

// Accepts a decimal whole number that fills the text to its end and fits 32 bits: "12" gives 12,
// while "12x", "1.5" and the empty string fail. On failure value keeps what it held.
bool parse_integer(const std::string& text, int32_t* value) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 10);
  // strtol marks overflow in errno and does not clear it on success, hence the reset beforehand.
  // Both range tests are needed: 2147483648 raises ERANGE where long has 32 bits, but parses
  // normally where it has 64 and is then caught by INT32_MAX. end equal to the start means no
  // digits were read.
  if (end == text.c_str() || *end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
    return false;
  *value = int32_t(v);
  return true;
}

// Walks the arguments, handing out the values of each option.
struct ArgumentCursor {
  // A reference, so the argument vector must outlive the cursor. The order of the three members
  // matters too: parse_options fills them by position as {args, 0, error}.
  const std::vector<std::string>& args;
  size_t next = 0;
  std::string* error;

  // Hands over the next count words unjudged, even when they begin with a dash, so that -te -10 40
  // 5 50 can carry its negative longitude. On failure neither next nor values changes.
  bool take(const std::string& option, size_t count, std::vector<std::string>* values) {
    // With 5 arguments and next at 3, -te would need words 3 to 6: 3 + 4 exceeds 5, so it is
    // refused before the iterators below run past the end.
    if (next + count > args.size()) {
      *error = "option " + option + " needs " + std::to_string(count) +
               (count == 1 ? " value" : " values");
      return false;
    }
    values->assign(args.begin() + next, args.begin() + next + count);
    next += count;
    return true;
  }

  // The number of targets sets how many words are taken, and values are stored in their order.
  // Targets before a bad word have already been overwritten when this returns false, so callers
  // should pass fields they discard on failure, as parse_options does with its local copy.
  bool numbers(const std::string& option, std::vector<double*> targets) {
    std::vector<std::string> values;
    if (!take(option, targets.size(), &values)) return false;
    for (size_t i = 0; i < targets.size(); ++i) {
      if (!parse_number(values[i], targets[i]) || !std::isfinite(*targets[i])) {
        *error = "option " + option + ": '" + values[i] + "' is not a number";
        return false;
      }
    }
    return true;
  }

  bool integers(const std::string& option, std::vector<int32_t*> targets) {
    std::vector<std::string> values;
    if (!take(option, targets.size(), &values)) return false;
    for (size_t i = 0; i < targets.size(); ++i) {
      if (!parse_integer(values[i], targets[i])) {
        *error = "option " + option + ": '" + values[i] + "' is not a whole number";
        return false;
      }
    }
    return true;
  }

  // Takes one word without judging it; an empty word passes, and callers that care test the
  // content themselves, as -co and -r do.
  bool text(const std::string& option, std::string* target) {
    std::vector<std::string> values;
    if (!take(option, 1, &values)) return false;
    *target = values[0];
    return true;
  }
};

// What was given, for the checks of combinations.
struct Given {
  // KelprepOptions holds values, not whether they were typed, and two options may write the same
  // field. These flags keep that knowledge for check_options. -3d and -te need none here because
  // use_z and have_extent already tell it.
  bool attribute = false, tr = false, ts = false, tap = false, s_srs = false, lonlat = false;
  bool snap = false, no_snap = false, resampling = false;
};

// Checks the combinations that single options cannot.
bool check_options(const KelprepOptions& o, const Given& g, std::string* error) {
  // Stores the message and returns false, so each rule below is a single return. The order of the
  // rules decides which message appears when several are broken.
  const auto refuse = [&](const std::string& message) {
    *error = message;
    return false;
  };
  // Equal flags mean both sources or neither: true and true is a conflict, false and false leaves
  // the elevations without a source. Exactly one must be set.
  if (g.attribute == o.read.use_z)
    return refuse(g.attribute ? "give either -a or -3d, not both"
                              : "say where the elevations are: -a <attribute> or -3d");
  // Both set o.grid.sizing, so without this rule whichever came last would win silently.
  if (g.tr && g.ts) return refuse("give either -tr or -ts, not both");
  if (g.s_srs && g.lonlat) return refuse("give either -s_srs or -lonlat, not both");
  if (g.snap && g.no_snap) return refuse("give either -snap or -no_snap, not both");
  // -tap moves the edges to multiples of a spacing, which the user must therefore name; with -ts
  // the spacing follows from the extent instead.
  if (g.tap && !g.tr) return refuse("option -tap needs -tr");
  // The raster settles the nodes on its own, and native_raster_grid copies them without looking at
  // the other grid options. -no_snap is not in the list, as it changes nothing. An empty -like
  // name counts as none.
  if (!o.like.empty() && (o.have_extent || g.tr || g.ts || g.tap || g.snap))
    return refuse(
        "-like takes the grid from the raster: give no -te, -tr, -ts, -tap or -snap with it");
  // native_grid_crs looks at the raster first and returns before it reads target_srs, so a -t_srs
  // given with -like would go unheeded there.
  if (!o.like.empty() && !o.raster.target_srs.empty())
    return refuse("give either -like or -t_srs, not both");
  // Looks at the flag and not at raster.resampling, which alone does not show whether -r was
  // typed. A projected -t_srs passes here although its grid is not warped; the help text announces
  // a warning for that case, not an error.
  if (g.resampling && o.like.empty() && o.raster.target_srs.empty())
    return refuse("option -r needs -t_srs or -like, whose warp it sets");
  if (o.batch && !o.run) return refuse("option -batch needs -run");
  // A factor of 0 would turn every elevation into 0 and erase the differences between contours;
  // negative factors pass.
  if (o.read.z_factor == 0.0) return refuse("option -z_multiply: the factor must not be 0");
  // Phrased as a negated range so that a NaN, for which both comparisons are false, is refused as
  // well; testing for below 0 or above 1 would let it through.
  if (!(o.flex >= 0.0f && o.flex <= 1.0f))
    return refuse("option -flex: the flexibility lies from 0.0 to 1.0");
  return true;
}

}  // namespace

// Returns help or version as soon as that word is met, usage_error with error filled, or proceed.
// options is written only for proceed, so the caller's value stays as it was in the other three
// cases. An error in an earlier word wins over a later --help, since words are judged in order.
ParseOutcome parse_options(const std::vector<std::string>& args, KelprepOptions* options,
                           std::string* error) {
  KelprepOptions o;
  ArgumentCursor cursor{args, 0, error};
  std::vector<std::string> positional;
  Given g;
  bool options_end = false;
  // numbers writes through double pointers while o.flex is a float, so the value passes through
  // this variable.
  double flex = o.flex;
  while (cursor.next < args.size()) {
    // Moves past the option before its branch runs, so that the cursor stands on the first value
    // when take is called.
    const std::string a = args[cursor.next++];
    bool ok = true;
    // Positional words may stand anywhere among the options. A lone "-" and an empty word count as
    // positional too, and after "--" so does everything, which is how a source name that begins
    // with a dash can be given.
    if (options_end || a.empty() || a[0] != '-' || a == "-") {
      positional.push_back(a);
    } else if (a == "--") {
      options_end = true;
    } else if (a == "--help" || a == "-h" || a == "-help") {
      // Leaves at once: words after it are not read, and neither the count of positional words nor
      // the combinations are checked, so --help works on its own.
      return ParseOutcome::help;
    } else if (a == "--version") {
      return ParseOutcome::version;
    } else if (a == "-q" || a == "-quiet") {
      o.quiet = true;
    } else if (a == "-l") {
      ok = cursor.text(a, &o.read.layer_name);
    } else if (a == "-a") {
      ok = cursor.text(a, &o.read.attribute);
      g.attribute = true;
    } else if (a == "-3d") {
      o.read.use_z = true;
    } else if (a == "-z_multiply") {
      ok = cursor.numbers(a, {&o.read.z_factor});
    } else if (a == "-s_srs") {
      ok = cursor.text(a, &o.read.source_srs);
      g.s_srs = true;
    } else if (a == "-lonlat") {
      o.read.source_srs = "EPSG:4326";
      g.lonlat = true;
    } else if (a == "-te") {
      GeoExtent& e = o.extent;
      // Target order follows the command line: west, south, east, north. -te -10 40 5 50 gives
      // lon_min -10, lat_min 40, lon_max 5 and lat_max 50. For a projected -t_srs the same fields
      // hold x and y in its units.
      ok = cursor.numbers(a, {&e.lon_min, &e.lat_min, &e.lon_max, &e.lat_max});
      o.have_extent = true;
    } else if (a == "-tap") {
      o.grid.tap = true;
      g.tap = true;
    } else if (a == "-tr") {
      ok = cursor.numbers(a, {&o.grid.dlon, &o.grid.dlat});
      o.grid.sizing = GridSizing::spacing;
      g.tr = true;
    } else if (a == "-ts") {
      ok = cursor.integers(a, {&o.grid.nlon, &o.grid.nlat});
      o.grid.sizing = GridSizing::node_count;
      g.ts = true;
    } else if (a == "-like") {
      ok = cursor.text(a, &o.like);
    } else if (a == "-snap") {
      o.grid.snap = true;
      g.snap = true;
    } else if (a == "-no_snap") {
      g.no_snap = true;
    } else if (a == "-flex") {
      ok = cursor.numbers(a, {&flex});
      o.flex = float(flex);
    } else if (a == "-border") {
      o.switches.spline_border = true;
    } else if (a == "-allow_violations") {
      o.switches.allow_violations = true;
    } else if (a == "-relax") {
      o.switches.relax_steps = default_relax_steps;
      // The count is optional, so the next word is taken only when it consists of digits: -relax
      // 50 roads.gpkg out uses 50 steps, -relax roads.gpkg out keeps the default. A source named
      // by digits alone would be read as the steps; -relax -- 2020 out avoids that, since "--" is
      // not a number.
      const bool count_follows =
          cursor.next < args.size() && !args[cursor.next].empty() &&
          args[cursor.next].find_first_not_of("0123456789") == std::string::npos;
      if (count_follows) ok = cursor.integers(a, {&o.switches.relax_steps});
      // Tested only while ok holds, so the message that integers left for a count beyond 32 bits
      // is not overwritten. A count of 0 is refused rather than read as switching the relaxation
      // off.
      if (ok && (o.switches.relax_steps < 1 || o.switches.relax_steps > max_relax_steps)) {
        *error = "option -relax: the steps must be from 1 to " + std::to_string(max_relax_steps);
        ok = false;
      }
    } else if (a == "-picture") {
      o.switches.save_picture = true;
    } else if (a == "-o") {
      ok = cursor.text(a, &o.output_name);
    } else if (a == "-of") {
      ok = cursor.text(a, &o.raster.format);
    } else if (a == "-co") {
      std::string value;
      ok = cursor.text(a, &value);
      if (ok && value.find('=') == std::string::npos) {
        *error = "option -co: '" + value + "' is not NAME=VALUE";
        ok = false;
      }
      // Appends, unlike -o or -of, where a repeat replaces the earlier value: two -co options give
      // two entries in the order typed.
      if (ok) o.raster.creation_options.push_back(value);
    } else if (a == "-t_srs") {
      ok = cursor.text(a, &o.raster.target_srs);
    } else if (a == "-r") {
      ok = cursor.text(a, &o.raster.resampling);
      g.resampling = true;
      const std::vector<std::string>& methods = resampling_methods();
      // Compared exactly, so Cubic with a capital is refused. A mistyped name is caught while the
      // command line is still being parsed.
      if (ok && std::find(methods.begin(), methods.end(), o.raster.resampling) == methods.end()) {
        *error = "option -r: '" + o.raster.resampling + "' is not a resampling method (" + [&] {
          // Puts a comma before each name but the first; the function is called on the spot so
          // that the loop can sit inside the message expression.
          std::string list;
          for (const std::string& m : methods) list += (list.empty() ? "" : ", ") + m;
          return list;
        }() + ")";
        ok = false;
      }
    } else if (a == "-fill") {
      o.raster.fill = true;
    } else if (a == "-run") {
      o.run = true;
    } else if (a == "-batch") {
      o.batch = true;
    } else {
      *error = "unknown option '" + a + "'";
      ok = false;
    }
    if (!ok) return ParseOutcome::usage_error;
  }
  // Exactly two are needed. With more, the message quotes the first surplus word: for in.shp out
  // extra it is extra.
  if (positional.size() != 2) {
    *error = positional.size() < 2 ? "name the contour source and the data set to write"
                                   : "too many arguments: '" + positional[2] + "'";
    return ParseOutcome::usage_error;
  }
  o.read.source = positional[0];
  o.data_set = positional[1];
  // Runs after the loop because order is free: -tap may stand before the -tr that it needs.
  if (!check_options(o, g, error)) return ParseOutcome::usage_error;
  *options = o;
  return ParseOutcome::proceed;
}

std::string usage_synopsis() {
  return synopsis;
}

std::string help_text() {
  return std::string(synopsis) + description;
}

// The number is the library's, so kelprep has no version of its own to keep in step.
std::string version_text() {
  return std::string("kelprep ") + library_version() + "\n";
}

// One list serves both the test of -r and the names in its error message. The static is built on
// the first call and lives to the end of the program, so the returned reference stays valid.
const std::vector<std::string>& resampling_methods() {
  static const std::vector<std::string> methods{
      "near", "bilinear", "cubic", "cubicspline", "lanczos", "average", "rms",
      "mode", "max",      "min",   "med",         "q1",      "q3",      "sum"};
  return methods;
}

}  // namespace kelvane

#include "options.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "elevation.h"

namespace kelvane {

namespace {

constexpr const char* synopsis =
    "Usage: kelprep [--help] [-l <layer_name>] (-a <attribute> | -3d)\n"
    "               [-z_multiply <factor>] [-s_srs <srs_def> | -lonlat]\n"
    "               [-te <lon_min> <lat_min> <lon_max> <lat_max>]\n"
    "               [-tr <dlon> <dlat> | -ts <nlon> <nlat>] [-no_snap]\n"
    "               [-flex <value>] [-border] [-allow_violations] [-picture]\n"
    "               [-o <out_name>] [-run]\n"
    "               <src_datasource> <dst_base>\n";

constexpr const char* description =
    "\n"
    "Turns the contour lines of one layer of any vector data source that OGR\n"
    "reads (GeoPackage, Shapefile, GeoJSON, DXF, KML, CSV with WKT, ...) into\n"
    "the kelvane contour data set <dst_base>.bin, <dst_base>.hdr and\n"
    "<dst_base>.atr, prints what it holds, and composes the kelvane command\n"
    "line for a grid that covers the lines.\n"
    "\n"
    "Every point is transformed to WGS 84 longitude/latitude. Line strings and\n"
    "multi line strings are read; other geometries are passed over. A line of\n"
    "more than 32767 points is split into pieces that share their joining\n"
    "points; a data set holds at most 32767 lines.\n"
    "\n"
    "Grid positions: kelvane steps from line to line by adding the spacing to\n"
    "a float32 running position, rounded at every step, so over many lines the\n"
    "positions drift from corner + index x spacing, where the label and every\n"
    "GIS put the nodes (1000 lines of 0.0007 from 50.17 end 2.7 spacings off).\n"
    "kelprep therefore snaps the corner and the spacing to binary fractions\n"
    "k / 2^m whose running sums are exact in float32, so that every node lies\n"
    "where the label says: the spacing changes by less than 0.5 %, the corner\n"
    "moves outwards by less than half a spacing and the node count follows to\n"
    "keep the extent covered (a count given with -ts is kept). It prints what\n"
    "it changed. Where no such values exist it keeps them and adds kelvane's\n"
    "switch \"/g\", which places every node at corner + index x spacing.\n"
    "\n"
    "Options:\n"
    "  --help               Show this help and exit.\n"
    "  -l <layer_name>      The layer to read (default: the first layer).\n"
    "  -a <attribute>       The attribute that holds each line's elevation: an\n"
    "                       integer, a real, or text that reads as a number.\n"
    "  -3d                  Take each line's elevation from the Z values of its\n"
    "                       points, which must all be the same.\n"
    "  -z_multiply <factor> Multiply the elevations by factor before rounding\n"
    "                       them to whole numbers, e.g. 10 to keep decimetres of\n"
    "                       elevations in metres; the grid is then in those units\n"
    "                       (default: 1). A result of -9999, the value of a node\n"
    "                       without data, or one outside 32-bit integers is an\n"
    "                       error.\n"
    "  -s_srs <srs_def>     The coordinate system of the layer's coordinates, in\n"
    "                       place of its own: EPSG:n, WKT, a PROJ string or any\n"
    "                       other definition that OGR accepts.\n"
    "  -lonlat              The coordinates are WGS 84 longitude/latitude (the\n"
    "                       same as -s_srs EPSG:4326). A layer without a\n"
    "                       coordinate system needs this or -s_srs.\n"
    "  -te <lon_min> <lat_min> <lon_max> <lat_max>\n"
    "                       The extent, in degrees, that the grid covers\n"
    "                       (default: the extent of the lines).\n"
    "  -tr <dlon> <dlat>    Node spacing in degrees of longitude and latitude.\n"
    "  -ts <nlon> <nlat>    Number of nodes from west to east (at most 3333) and\n"
    "                       from north to south (at most 15000).\n"
    "                       Without -tr and -ts the spacing is the same in both\n"
    "                       directions, 1/100 of the extent's longer side to\n"
    "                       three significant digits.\n"
    "  -no_snap             Keep the corner and spacing as they are instead of\n"
    "                       snapping them (see Grid positions below), and add\n"
    "                       kelvane's switch \"/g\" when they would drift.\n"
    "  -flex <value>        Spline flexibility, from 0.0 (straight lines) to 1.0\n"
    "                       (full cubic spline) (default: 0.5).\n"
    "  -border              Have kelvane fit a spline border along the grid's\n"
    "                       edges (its switch \"/b\").\n"
    "  -allow_violations    Let spline values leave the range of the contours\n"
    "                       around them (kelvane's \"/v OFF\").\n"
    "  -picture             Have kelvane save its final picture (its \"/p\").\n"
    "  -o <out_name>        Output name for kelvane, without extension\n"
    "                       (default: dst_base).\n"
    "  -run                 Start kelvane with the composed command line;\n"
    "                       kelvane is looked for beside kelprep, then on PATH.\n"
    "  <src_datasource>     The vector data source that holds the contours.\n"
    "  <dst_base>           Base name of the data set to write, without\n"
    "                       extension.\n"
    "\n"
    "Exit status: 0 when the data set is written, 1 on any error.\n";

bool parse_integer(const std::string& text, int32_t* value) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || *end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
    return false;
  *value = int32_t(v);
  return true;
}

// Walks the arguments, handing out the values of each option.
struct ArgumentCursor {
  const std::vector<std::string>& args;
  size_t next = 0;
  std::string* error;

  bool take(const std::string& option, size_t count, std::vector<std::string>* values) {
    if (next + count > args.size()) {
      *error = "option " + option + " needs " + std::to_string(count) +
               (count == 1 ? " value" : " values");
      return false;
    }
    values->assign(args.begin() + next, args.begin() + next + count);
    next += count;
    return true;
  }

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

  bool text(const std::string& option, std::string* target) {
    std::vector<std::string> values;
    if (!take(option, 1, &values)) return false;
    *target = values[0];
    return true;
  }
};

// Checks the combinations that single options cannot.
bool check_options(const KelprepOptions& o, bool have_attribute, bool have_tr, bool have_ts,
                   bool have_s_srs, bool have_lonlat, std::string* error) {
  if (have_attribute == o.read.use_z) {
    *error = have_attribute ? "give either -a or -3d, not both"
                            : "say where the elevations are: -a <attribute> or -3d";
    return false;
  }
  if (have_tr && have_ts) {
    *error = "give either -tr or -ts, not both";
    return false;
  }
  if (have_s_srs && have_lonlat) {
    *error = "give either -s_srs or -lonlat, not both";
    return false;
  }
  if (o.read.z_factor == 0.0) {
    *error = "option -z_multiply: the factor must not be 0";
    return false;
  }
  if (!(o.flex >= 0.0f && o.flex <= 1.0f)) {
    *error = "option -flex: the flexibility lies from 0.0 to 1.0";
    return false;
  }
  return true;
}

}  // namespace

ParseOutcome parse_options(const std::vector<std::string>& args, KelprepOptions* options,
                           std::string* error) {
  KelprepOptions o;
  ArgumentCursor cursor{args, 0, error};
  std::vector<std::string> positional;
  bool have_attribute = false, have_tr = false, have_ts = false;
  bool have_s_srs = false, have_lonlat = false, options_end = false;
  double flex = o.flex;
  while (cursor.next < args.size()) {
    const std::string a = args[cursor.next++];
    bool ok = true;
    if (options_end || a.empty() || a[0] != '-' || a == "-") {
      positional.push_back(a);
    } else if (a == "--") {
      options_end = true;
    } else if (a == "--help" || a == "-h" || a == "-help") {
      return ParseOutcome::help;
    } else if (a == "-l") {
      ok = cursor.text(a, &o.read.layer_name);
    } else if (a == "-a") {
      ok = cursor.text(a, &o.read.attribute);
      have_attribute = true;
    } else if (a == "-3d") {
      o.read.use_z = true;
    } else if (a == "-z_multiply") {
      ok = cursor.numbers(a, {&o.read.z_factor});
    } else if (a == "-s_srs") {
      ok = cursor.text(a, &o.read.source_srs);
      have_s_srs = true;
    } else if (a == "-lonlat") {
      o.read.source_srs = "EPSG:4326";
      have_lonlat = true;
    } else if (a == "-te") {
      GeoExtent& e = o.extent;
      ok = cursor.numbers(a, {&e.lon_min, &e.lat_min, &e.lon_max, &e.lat_max});
      o.have_extent = true;
    } else if (a == "-tr") {
      ok = cursor.numbers(a, {&o.grid.dlon, &o.grid.dlat});
      o.grid.sizing = GridSizing::spacing;
      have_tr = true;
    } else if (a == "-ts") {
      ok = cursor.integers(a, {&o.grid.nlon, &o.grid.nlat});
      o.grid.sizing = GridSizing::node_count;
      have_ts = true;
    } else if (a == "-no_snap") {
      o.grid.snap = false;
    } else if (a == "-flex") {
      ok = cursor.numbers(a, {&flex});
      o.flex = float(flex);
    } else if (a == "-border") {
      o.switches.spline_border = true;
    } else if (a == "-allow_violations") {
      o.switches.allow_violations = true;
    } else if (a == "-picture") {
      o.switches.save_picture = true;
    } else if (a == "-o") {
      ok = cursor.text(a, &o.output_name);
    } else if (a == "-run") {
      o.run = true;
    } else {
      *error = "unknown option '" + a + "'";
      ok = false;
    }
    if (!ok) return ParseOutcome::usage_error;
  }
  if (positional.size() != 2) {
    *error = positional.size() < 2 ? "name the contour source and the data set to write"
                                   : "too many arguments: '" + positional[2] + "'";
    return ParseOutcome::usage_error;
  }
  o.read.source = positional[0];
  o.data_set = positional[1];
  if (o.output_name.empty()) o.output_name = o.data_set;
  if (!check_options(o, have_attribute, have_tr, have_ts, have_s_srs, have_lonlat, error))
    return ParseOutcome::usage_error;
  *options = o;
  return ParseOutcome::proceed;
}

std::string usage_synopsis() {
  return synopsis;
}

std::string help_text() {
  return std::string(synopsis) + description;
}

}  // namespace kelvane

// The program's command line as values: the conversions of its numbers, its
// switches, the texts it shows for them, its warnings and its refusals.
#include "kelvane/command_line.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "core/error.h"
#include "core/grid_positions.h"
#include "core/grid_settings.h"
#include "core/work_files.h"
#include "library/settings_refusal.h"

namespace kelvane {

namespace {

// The two names come first and are never switches.
constexpr size_t first_switch_argument = 2;

// printf into a string, however long the text.
[[gnu::format(printf, 1, 2)]] std::string format(const char* pattern, ...) {
  va_list args;
  va_start(args, pattern);
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, pattern, args);
  va_end(args);
  std::string text(n > 0 ? size_t(n) : 0, '\0');
  if (n > 0) std::vsnprintf(text.data(), text.size() + 1, pattern, again);
  va_end(again);
  return text;
}

char ascii_upper(char c) {
  return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

// Whole-word comparison ignoring the case of ASCII letters.
bool same_word(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  return i == a.size() && !b[i];
}

// A word as a message shows it: control characters as escapes ("\x01"), so
// that the message stays on its line; a line feed as "\n" when asked.
std::string shown_word(const std::string& word, bool line_feed_as_n) {
  std::string out;
  for (const char c : word) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '\n' && line_feed_as_n) {
      out += "\\n";
    } else if (b < 0x20 || b == 0x7f) {
      out += format("\\x%02x", b);
    } else {
      out += c;
    }
  }
  return out;
}

// "%f" into a float32 field: the leading number of the word, 0 when there is none.
float scan_float(const std::string& word) {
  float v = 0.0f;
  std::sscanf(word.c_str(), "%f", &v);
  return v;
}

// "%d" into a 32-bit count: the leading integer of the word, 0 when there is
// none, held at the ends of the 32-bit range when it lies beyond them.
int32_t scan_count(const std::string& word) {
  const char* p = word.c_str();
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(p, &end, 10);
  if (end == p) return 0;
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return int32_t(v);
}

// What a "%f" or "%d" conversion makes of a word: where its number ends
// (nullptr when it has none).
const char* number_end(const std::string& word, bool integer) {
  const char* p = word.c_str();
  char* end = nullptr;
  if (integer)
    std::strtoll(p, &end, 10);
  else
    std::strtof(p, &end);
  return end == p ? nullptr : end;
}

// "/b" is among these: it also selects the video type B.
bool is_video_switch(const std::string& a) {
  if (a.size() < 2 || a[0] != '/') return false;
  const char c = ascii_upper(a[1]);
  return c == 'A' || c == 'B' || c == 'X' || c == 'Y';
}

// The value word of "/r": a whole number of steps, digits only.
bool is_step_count(const std::string& word) {
  if (word.empty() || word.size() > 9) return false;
  for (const char ch : word)
    if (ch < '0' || ch > '9') return false;
  return true;
}

int step_count(const std::string& word) {
  return std::min(std::atoi(word.c_str()), max_relax_steps);
}

// Every argument after the two names, the numbers included, is looked at
// for "/b", "/e", "/v", "/g" and "/p"; words after a switch are looked at but
// not consumed.
void read_switches(const std::vector<std::string>& args, CommandLine& c) {
  const auto extrapolation_word = [&c](const std::string& word) {
    if (same_word(word, "ON"))
      c.acknowledgements += "Extrapolate=ON   Exrapolated values will be used.\n";
    if (same_word(word, "NO_USE"))
      c.acknowledgements += "     UseExt=OFF    Extrapolated values will not be used\n";
  };
  for (size_t i = first_switch_argument; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (same_word(a, "/b")) {
      c.spec.border = true;
      c.acknowledgements += "Spline Border = ON\n";
    } else if (same_word(a, "/e")) {
      if (i + 1 < args.size()) extrapolation_word(args[i + 1]);
      if (i + 2 < args.size()) extrapolation_word(args[i + 2]);
    } else if (same_word(a, "/v")) {
      if (i + 1 < args.size() && same_word(args[i + 1], "OFF")) {
        c.spec.clamp = false;
        c.acknowledgements += "       IsoV=OFF    Values may now exceed isopleth limits.\n";
      }
    } else if (same_word(a, "/r")) {
      int steps = default_relax_steps;
      if (i + 1 < args.size() && is_step_count(args[i + 1])) steps = step_count(args[i + 1]);
      c.spec.relax_iterations = steps;
      if (steps > 0) c.acknowledgements += "Relaxation = ON, " + std::to_string(steps) + " steps\n";
    } else if (same_word(a, "/g")) {
      c.spec.exact_positions = true;
      c.acknowledgements += "Exact Grid Positions = ON\n";
    } else if (same_word(a, "/p")) {
      c.save_picture = true;
      c.acknowledgements += "Progress Picture = '" + args[1] + ".png'\n";
    }
  }
}

GridSettings settings_of(const GridSpec& spec) {
  return make_grid_settings(spec.north, spec.west, spec.dlat, spec.dlon, spec.rows, spec.cols,
                            spec.flex);
}

std::string summary_of(const GridSettings& s, const CommandLine& c) {
  return "\n    Input File Name = '" + c.input_name + "'\n" +  //
         "   Output File Name = '" + c.output_name + "'\n" +
         format("     Upper Left Lat = %8.4f\n", double(s.upper_left_lat)) +
         format("     Upper Left Lon = %9.4f\n", double(s.upper_left_lon)) +
         format("    Lower Right Lat = %8.4f\n", double(s.lower_right_lat)) +
         format("    Lower Right Lon = %9.4f\n", double(s.lower_right_lon)) +
         format("       Lat Spaacing = %0.8g\n", double(s.dlat)) +
         format("        Lon Spacing = %0.8g\n", double(s.dlon)) +
         format("Number of Lat Lines = %d\n", int(s.nlat)) +
         format("Number of Lon Lines = %d\n", int(s.nlon)) +
         format("        Flexibility = %0.6g\n", double(s.flex)) +
         (c.spec.relax_iterations > 0
              ? format("         Relaxation = %d steps\n", c.spec.relax_iterations)
              : std::string());
}

std::vector<std::string> argument_warnings(const std::vector<std::string>& args,
                                           const GridSettings& s, bool exact_positions) {
  std::vector<std::string> warnings;
  static const struct {
    const char* name;
    bool integer;
  } numbers[] = {{"lat", false}, {"lon", false}, {"dlat", false}, {"dlon", false},
                 {"nlat", true}, {"nlon", true}, {"flex", false}};
  for (size_t k = 0; k < 7; ++k) {
    const std::string& word = args[k + 2];
    const std::string quoted =
        std::string("the ") + numbers[k].name + " argument '" + shown_word(word, true) + "'";
    const char* end = number_end(word, numbers[k].integer);
    if (end == nullptr)
      warnings.push_back(quoted + " is not a number; it reads as 0");
    else if (*end != '\0')
      warnings.push_back(quoted + " has characters after its number ('" + shown_word(end, true) +
                         "'); they are passed over");
  }
  if (flexibility_outside_range(s.flex))
    warnings.push_back("the flex argument '" + shown_word(args[8], true) + "' lies outside 0 to 1");
  // Positions that cannot tell the lines apart.
  const struct {
    const char* axis;
    int32_t lines;
    float spacing;
    std::vector<float> (*positions)(const GridSettings&, bool);
  } axes[] = {{"latitude", s.nlat, s.dlat, row_latitudes},
              {"longitude", s.nlon, s.dlon, column_longitudes}};
  for (const auto& a : axes) {
    if (a.lines < 2 || a.lines > max_grid_lines || a.spacing == 0.0f) continue;
    const std::vector<float> p = a.positions(s, exact_positions);
    if (p.front() != p.back()) continue;
    warnings.push_back(std::string("all ") + std::to_string(a.lines) + " " + a.axis +
                       " lines fall on one position, " + format("%.9g", double(p.front())) +
                       ": the " + a.axis + " spacing is too small for the corner");
  }
  // The words after the positional arguments: switches and their values,
  // which the switches look at as read_switches does.
  std::vector<bool> is_value(args.size(), false);
  for (size_t i = command_line_positionals; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (same_word(a, "/e")) {
      bool any = false;
      for (size_t j = i + 1; j < args.size() && j <= i + 2; ++j)
        if (same_word(args[j], "ON") || same_word(args[j], "NO_USE")) any = is_value[j] = true;
      if (!any) warnings.push_back("the switch '/e' has no value (ON or NO_USE)");
    } else if (same_word(a, "/v")) {
      if (i + 1 < args.size() && same_word(args[i + 1], "OFF"))
        is_value[i + 1] = true;
      else
        warnings.push_back("the switch '/v' has no value OFF; it changes nothing");
    } else if (same_word(a, "/r")) {
      if (i + 1 < args.size() && is_step_count(args[i + 1])) {
        is_value[i + 1] = true;
        if (step_count(args[i + 1]) == 0)
          warnings.push_back(
              "the switch '/r 0' asks for no relaxation step; the grid is left as "
              "the passes combine it");
        else if (std::atoi(args[i + 1].c_str()) > max_relax_steps)
          warnings.push_back("the switch '/r' asks for more than " +
                             std::to_string(max_relax_steps) + " steps; " +
                             std::to_string(max_relax_steps) + " are made");
      }
    } else if (same_word(a, "/g") || same_word(a, "/p") || is_video_switch(a) || is_value[i]) {
      // A known switch ("/b" is among the video switches), or a value.
    } else if (!a.empty() && a[0] == '/') {
      warnings.push_back("the switch '" + shown_word(a, true) + "' is unknown; it is passed over");
    } else {
      warnings.push_back("the word '" + shown_word(a, true) +
                         "' is neither a switch nor the value of one; it is passed over");
    }
  }
  return warnings;
}

// Numbers with which no grid can be made, named as the arguments and shown
// as their words.
std::string numbers_problem(const std::vector<std::string>& args, const GridSettings& s) {
  return settings_problem(s, {{{"lat", args[2]},
                               {"lon", args[3]},
                               {"dlat", args[4]},
                               {"dlon", args[5]},
                               {"flex", args[8]}}});
}

// A name that a label cannot hold between its quotes, or that puts a line
// break into it.
bool label_cannot_hold(const std::string& name) {
  for (const char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7f || c == '\'' || c == '"') return true;
  }
  return false;
}

// Names that would write hidden files (an empty output name, one that ends
// in a directory) or labels that cannot be read back.
std::string names_problem(const std::string& in, const std::string& out) {
  if (out.empty()) return "The output name is empty; name the files to write.";
  const std::string last = std::filesystem::path(out).filename().string();
  if (last.empty() || last == "." || last == "..")
    return "The output name '" + shown_word(out, false) +
           "' names a directory, not the files to write in it.";
  if (label_cannot_hold(out))
    return "The output name '" + shown_word(out, false) +
           "' holds a quote or a control character, which the labels cannot hold.";
  if (label_cannot_hold(in))
    return "The input name '" + shown_word(in, false) +
           "' holds a quote or a control character, which the labels cannot hold.";
  return "";
}

bool is_directory(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string directory_of(const std::string& name) {
  const std::filesystem::path p(name);
  return p.has_parent_path() ? p.parent_path().string() : std::string(".");
}

// True when the output name would make the grid file one of the pass work
// files, which the run reads while it writes the grid.
bool output_name_is_work_file(const std::string& output_name) {
  namespace fs = std::filesystem;
  const fs::path grid = fs::path(output_name + ".d32");
  std::string base = grid.filename().string();
  for (char& c : base)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  if (base != longitude_work_file && base != latitude_work_file) return false;
  // Only a grid file in the working directory collides with the work files.
  std::error_code ec;
  const fs::path dir = grid.has_parent_path() ? grid.parent_path() : fs::path(".");
  // A directory that cannot be compared (one that does not exist) holds no
  // work file; the check of the output directory reports it.
  return fs::equivalent(dir, fs::current_path(), ec) && !ec;
}

// Names the run cannot write, and places it cannot write in.
std::string output_problem(const std::string& in, const std::string& out) {
  if (const std::string names = names_problem(in, out); !names.empty()) return names;
  if (output_name_is_work_file(out))
    return "The output name '" + out +
           "' would make the grid file one of the work files 'temp1.d32' and 'temp2.d32'; "
           "choose another name.";
  for (const char* extension : {".d32", ".lbs"})
    if (is_directory(out + extension))
      return "The output '" + out + extension + "' is a directory.";
  const std::string out_dir = directory_of(out);
  if (access(out_dir.c_str(), W_OK) != 0)
    return "The output directory '" + out_dir + "' cannot be written.";
  if (access(".", W_OK) != 0) return "The working directory cannot be written.";
  return "";
}

PositionDrift drift(float running_last, double labelled_last, float spacing) {
  const double miss = double(running_last) - labelled_last;
  const double step = std::fabs(double(spacing));
  return {miss, step > 0.0 ? std::fabs(miss) / step : 0.0};
}

double labelled_last_latitude(const GridSpec& spec) {
  return double(spec.north) - double(spec.rows - 1) * double(spec.dlat);
}

double labelled_last_longitude(const GridSpec& spec) {
  return double(spec.west) + double(spec.cols - 1) * double(spec.dlon);
}

// One line of the drift warning: where the last line is computed, how far
// and in which direction that lies from where the label puts it.
std::string drift_line(const char* axis, const char* ahead, const char* behind,
                       const PositionDrift& d, double labelled) {
  return format(
      "warning: the last %s line is computed at %.7f, %.7f degrees (%.2f spacings) %s of %.7f "
      "where the label puts it.",
      axis, labelled + d.degrees, std::fabs(d.degrees), d.spacings, d.degrees > 0 ? ahead : behind,
      labelled);
}

}  // namespace

PositionDrift latitude_drift(const GridSpec& spec) {
  return drift(row_latitudes(settings_of(spec), false).back(), labelled_last_latitude(spec),
               spec.dlat);
}

PositionDrift longitude_drift(const GridSpec& spec) {
  return drift(column_longitudes(settings_of(spec), false).back(), labelled_last_longitude(spec),
               spec.dlon);
}

std::vector<std::string> drift_warnings(const GridSpec& spec) {
  if (spec.exact_positions || !lines_problem(settings_of(spec)).empty()) return {};
  std::vector<std::string> lines;
  const PositionDrift lat = latitude_drift(spec), lon = longitude_drift(spec);
  if (lat.spacings > drift_warning_spacings)
    lines.push_back(drift_line("latitude", "north", "south", lat, labelled_last_latitude(spec)));
  if (lon.spacings > drift_warning_spacings)
    lines.push_back(drift_line("longitude", "east", "west", lon, labelled_last_longitude(spec)));
  if (!lines.empty())
    lines.push_back(
        "the grid's values are computed where the running positions fall. Add the switch /g for "
        "exact grid positions, or let kelprep choose a corner and spacing whose sums are exact in "
        "float32.");
  return lines;
}

std::string no_value_warning(float max_z, float min_z) {
  if (max_z != nodata || min_z != nodata) return "";
  return "no node of the grid got a value: the grid lies off the contour lines, or they are too "
         "few to cross its lines; every node holds -9999.";
}

const std::string& command_line_usage() {
  static const std::string text =
      "\n\n\n\n\n"
      "kelvane [in] [out] [lat] [lon] [dlat] [dlon] [nlat] [nlon] [flex] <optns>\n\n"
      "where:\n"
      "    in -- input file name (without extention)\n"
      "   out -- output file name (without extention)\n"
      "   lat -- upper left corner latitude\n"
      "   lon -- upper left corner longitude\n"
      "  dlat -- latitude spacing of lines in degrees\n"
      "  dlon -- longitude spacing of lines in degrees\n"
      "  nlat -- number of latitude lines\n"
      "  nlon -- number of longitude lines\n"
      "  flex -- spline flexibility (0.0 for no curve to 1.0 for max curve)\n"
      "options:\n"
      "                          To Use        Default\n\n"
      "  Extrapolation -------- /e ON NO_USE   OFF USE\n"
      "  Isopleth Violations -- /v OFF         ON\n\n"
      "or use program 'kelprep' to set up data and call this program automatically.\n\n";
  return text;
}

CommandLine parse_command_line(const std::vector<std::string>& args) {
  if (args.size() < command_line_positionals)
    throw Error(ErrorKind::settings, command_line_usage());
  CommandLine c;
  c.input_name = args[0];
  c.output_name = args[1];
  c.spec.exact_positions = false;  // the program steps its positions unless "/g"
  read_switches(args, c);
  c.spec.north = scan_float(args[2]);
  c.spec.west = scan_float(args[3]);
  c.spec.dlat = scan_float(args[4]);
  c.spec.dlon = scan_float(args[5]);
  c.spec.rows = scan_count(args[6]);
  c.spec.cols = scan_count(args[7]);
  c.spec.flex = scan_float(args[8]);
  const GridSettings s = settings_of(c.spec);
  c.summary = summary_of(s, c);
  c.warnings = argument_warnings(args, s, c.spec.exact_positions);
  // The program warns of a flexibility outside 0 to 1 and grids with it.
  c.spec.flexibility_warned = flexibility_outside_range(s.flex);
  for (const std::string& problem :
       {numbers_problem(args, s), output_problem(c.input_name, c.output_name)})
    if (!problem.empty()) c.problems.push_back(problem);
  if (c.problems.empty()) c.drift_warnings = drift_warnings(c.spec);
  return c;
}

}  // namespace kelvane

#include "app/command_line.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/grid_positions.h"

namespace kelvane {

namespace {

char ascii_upper(char c) {
  return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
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

// A word as a warning shows it, a line feed as "\n".
std::string shown(const std::string& word) {
  return shown_word(word, true);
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

bool is_video_switch(const std::string& a) {
  if (a.size() < 2 || a[0] != '/') return false;
  const char c = ascii_upper(a[1]);
  return c == 'A' || c == 'B' || c == 'X' || c == 'Y';
}

}  // namespace

std::string shown_word(const std::string& word, bool line_feed_as_n) {
  std::string out;
  for (const char c : word) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '\n' && line_feed_as_n) {
      out += "\\n";
    } else if (b < 0x20 || b == 0x7f) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02x", b);
      out += escape;
    } else {
      out += c;
    }
  }
  return out;
}

bool same_word(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  return i == a.size() && !b[i];
}

char scan_video_switches(const Arguments& args) {
  char letter = 0;
  for (size_t i = first_switch_argument; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.size() < 2 || a[0] != '/') continue;
    const char c = ascii_upper(a[1]);
    if (c == 'A' || c == 'B' || c == 'X' || c == 'Y') letter = c;
  }
  return letter;
}

void print_usage() {
  static const char* const lines[] = {
      "\n\n\n\n\n",
      "kelvane [in] [out] [lat] [lon] [dlat] [dlon] [nlat] [nlon] [flex] <optns>\n\n",
      "where:\n",
      "    in -- input file name (without extention)\n",
      "   out -- output file name (without extention)\n",
      "   lat -- upper left corner latitude\n",
      "   lon -- upper left corner longitude\n",
      "  dlat -- latitude spacing of lines in degrees\n",
      "  dlon -- longitude spacing of lines in degrees\n",
      "  nlat -- number of latitude lines\n",
      "  nlon -- number of longitude lines\n",
      "  flex -- spline flexibility (0.0 for no curve to 1.0 for max curve)\n",
      "options:\n",
      "                          To Use        Default\n\n",
      "  Extrapolation -------- /e ON NO_USE   OFF USE\n",
      "  Isopleth Violations -- /v OFF         ON\n\n",
      "or use program 'kelprep' to set up data and call this program automatically.\n\n",
  };
  for (const char* line : lines) std::fputs(line, stdout);
}

void scan_switches(const Arguments& args, RunOptions& values) {
  const auto acknowledge_extrapolation_word = [](const std::string& word) {
    if (same_word(word, "ON"))
      std::fputs("Extrapolate=ON   Exrapolated values will be used.\n", stdout);
    if (same_word(word, "NO_USE"))
      std::fputs("     UseExt=OFF    Extrapolated values will not be used\n", stdout);
  };
  for (size_t i = first_switch_argument; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (same_word(a, "/b")) {
      values.spline_border = 1;
      std::fputs("Spline Border = ON\n", stdout);
    } else if (same_word(a, "/e")) {
      if (i + 1 < args.size()) acknowledge_extrapolation_word(args[i + 1]);
      if (i + 2 < args.size()) acknowledge_extrapolation_word(args[i + 2]);
    } else if (same_word(a, "/v")) {
      if (i + 1 < args.size() && same_word(args[i + 1], "OFF")) {
        values.IsoV = 0;
        std::fputs("       IsoV=OFF    Values may now exceed isopleth limits.\n", stdout);
      }
    } else if (same_word(a, "/g")) {
      values.exact_positions = true;
      std::fputs("Exact Grid Positions = ON\n", stdout);
    } else if (same_word(a, "/p")) {
      values.save_picture = true;
      std::printf("Progress Picture = '%s.png'\n", args.size() > 1 ? args[1].c_str() : "");
    }
  }
}

void read_grid_arguments(const Arguments& args, GridSettings& s, GridOptions& values) {
  values.output_name = args[1];
  s = make_grid_settings(scan_float(args[2]), scan_float(args[3]), scan_float(args[4]),
                         scan_float(args[5]), scan_count(args[6]), scan_count(args[7]),
                         scan_float(args[8]));
}

std::vector<std::string> argument_warnings(const Arguments& args, const GridSettings& s,
                                           bool exact_positions) {
  std::vector<std::string> warnings;
  static const struct {
    const char* name;
    bool integer;
  } numbers[] = {{"lat", false}, {"lon", false}, {"dlat", false}, {"dlon", false},
                 {"nlat", true}, {"nlon", true}, {"flex", false}};
  for (size_t k = 0; k < 7 && k + 2 < args.size(); ++k) {
    const std::string& word = args[k + 2];
    const std::string quoted =
        std::string("the ") + numbers[k].name + " argument '" + shown(word) + "'";
    const char* end = number_end(word, numbers[k].integer);
    if (end == nullptr)
      warnings.push_back(quoted + " is not a number; it reads as 0");
    else if (*end != '\0')
      warnings.push_back(quoted + " has characters after its number ('" + shown(end) +
                         "'); they are passed over");
  }
  if (flexibility_outside_range(s.flex))
    warnings.push_back("the flex argument '" + shown(args[8]) + "' lies outside 0 to 1");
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
    char position[32];
    std::snprintf(position, sizeof position, "%.9g", double(p.front()));
    warnings.push_back(std::string("all ") + std::to_string(a.lines) + " " + a.axis +
                       " lines fall on one position, " + position + ": the " + a.axis +
                       " spacing is too small for the corner");
  }
  // The words after the positional arguments: switches and their values,
  // which the switches look at as the scan above does.
  std::vector<bool> is_value(args.size(), false);
  for (size_t i = positional_argument_count; i < args.size(); ++i) {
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
    } else if (same_word(a, "/g") || same_word(a, "/p") || is_video_switch(a) || is_value[i]) {
      // A known switch ("/b" is among the video switches), or a value.
    } else if (!a.empty() && a[0] == '/') {
      warnings.push_back("the switch '" + shown(a) + "' is unknown; it is passed over");
    } else {
      warnings.push_back("the word '" + shown(a) +
                         "' is neither a switch nor the value of one; it is passed over");
    }
  }
  return warnings;
}

void print_settings_summary(const GridSettings& s, const GridOptions& values) {
  std::printf("\n    Input File Name = '%s'\n", values.input_name.c_str());
  std::printf("   Output File Name = '%s'\n", values.output_name.c_str());
  std::printf("     Upper Left Lat = %8.4f\n", double(s.upper_left_lat));
  std::printf("     Upper Left Lon = %9.4f\n", double(s.upper_left_lon));
  std::printf("    Lower Right Lat = %8.4f\n", double(s.lower_right_lat));
  std::printf("    Lower Right Lon = %9.4f\n", double(s.lower_right_lon));
  std::printf("       Lat Spaacing = %0.8g\n", double(s.dlat));
  std::printf("        Lon Spacing = %0.8g\n", double(s.dlon));
  std::printf("Number of Lat Lines = %d\n", int(s.nlat));
  std::printf("Number of Lon Lines = %d\n", int(s.nlon));
  std::printf("        Flexibility = %0.6g\n", double(s.flex));
}

void print_z_range(const GridSettings& s) {
  std::printf("     Bin File Min Z = %0.6g   Max Z = %0.6g\n", double(s.min_z), double(s.max_z));
}

}  // namespace kelvane

/*
 * Builds the argument words for a kelvane run and, separately, one line of text showing them.
 * kelvane_arguments leaves its words unquoted, since each is a whole argument already; shell_line
 * adds quoting only to its own text, so the vector passed to it stays fit for starting the program
 * directly.
 */
#include "grid_command.h"

#include <filesystem>

namespace kelvane {

namespace {

// kelvane reads every argument that starts with '/' as a possible switch or
// video letter, so an absolute name is handed over relative to the current
// directory, in which kelvane runs.
std::string name_argument(const std::string& name) {
  if (name.empty() || name[0] != '/') return name;
  // From /data/b, the name /data/a/in becomes ../a/in. On failure proximate yields an empty path,
  // and the absolute name is kept.
  std::error_code ec;
  const std::string relative = std::filesystem::proximate(name, ec).string();
  return ec || relative.empty() ? name : relative;
}

}  // namespace

std::vector<std::string> kelvane_arguments(const std::string& input_name,
                                           const std::string& output_name, const GridGeometry& grid,
                                           float flex, const KelvaneSwitches& switches) {
  // The first ten words are positional, latitude before longitude in each pair; switches follow
  // them.
  std::vector<std::string> args{"kelvane",
                                name_argument(input_name),
                                name_argument(output_name),
                                float_argument(grid.upper_left_lat),
                                float_argument(grid.upper_left_lon),
                                float_argument(grid.dlat),
                                float_argument(grid.dlon),
                                std::to_string(grid.nlat),
                                std::to_string(grid.nlon),
                                float_argument(flex)};
  if (switches.spline_border) args.push_back("/b");
  if (switches.allow_violations) {
    args.push_back("/v");
    args.push_back("OFF");
  }
  if (switches.save_picture) args.push_back("/p");
  if (switches.exact_positions) args.push_back("/g");
  // A count of 3 adds two words, /r and 3; zero or less adds none.
  if (switches.relax_steps > 0) {
    args.push_back("/r");
    args.push_back(std::to_string(switches.relax_steps));
  }
  return args;
}

std::string shell_line(const std::vector<std::string>& args) {
  std::string line;
  for (const std::string& a : args) {
    if (!line.empty()) line += ' ';
    // An empty word must be quoted too, or the shell would drop it and shift the later arguments.
    const bool plain = !a.empty() && a.find_first_not_of(
                                         "abcdefghijklmnopqrstuvwxyz"
                                         "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                         "0123456789+-_./,:=@%") == std::string::npos;
    if (plain) {
      line += a;
      continue;
    }
    line += '\'';
    // A quote cannot stand inside single quotes, so each closes the string, adds an escaped quote
    // and reopens it: it's becomes 'it'\''s'.
    for (char c : a) line += c == '\'' ? std::string("'\\''") : std::string(1, c);
    line += '\'';
  }
  return line;
}

}  // namespace kelvane

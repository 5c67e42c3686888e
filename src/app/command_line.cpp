/*
 * Scans the raw arguments for the video letter independently of the library's parse, and copies
 * that parse's result, field by field, into the records the run works with.
 */
#include "app/command_line.h"

#include <cstdio>

namespace kelvane {

namespace {

// The two names come first and are never switches.
constexpr size_t first_switch_argument = 2;

char ascii_upper(char c) {
  return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

}  // namespace

char scan_video_switches(const Arguments& args) {
  char letter = 0;
  for (size_t i = first_switch_argument; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Characters after the second are ignored, so "/border" selects B just as "/b" does.
    if (a.size() < 2 || a[0] != '/') continue;
    const char c = ascii_upper(a[1]);
    // The loop goes on after a match, so a later letter replaces an earlier one: "/a" then "/x"
    // gives X.
    if (c == 'A' || c == 'B' || c == 'X' || c == 'Y') letter = c;
  }
  return letter;
}

RunOptions run_options_of(const CommandLine& c) {
  RunOptions options;
  options.input_name = c.input_name;
  options.output_name = c.output_name;
  options.spline_border = c.spec.border ? 1 : 0;
  options.IsoV = c.spec.clamp ? 1 : 0;
  options.exact_positions = c.spec.exact_positions;
  options.save_picture = c.save_picture;
  options.relax_iterations = c.spec.relax_iterations;
  return options;
}

GridSettings grid_settings_of(const CommandLine& c) {
  const GridSpec& g = c.spec;
  return make_grid_settings(g.north, g.west, g.dlat, g.dlon, g.rows, g.cols, g.flex);
}

void print_z_range(const GridSettings& s) {
  // Six significant digits: 1234.567 prints as 1234.57.
  std::printf("     Bin File Min Z = %0.6g   Max Z = %0.6g\n", double(s.min_z), double(s.max_z));
}

}  // namespace kelvane

// The command line: nine positional arguments (in, out, lat, lon, dlat, dlon,
// nlat, nlon, flex) followed by switches, read into GridSettings and the
// run-wide values, with the usage text, the switch acknowledgements and the
// settings summary. The run sequence interleaves these steps with the video
// start and the opening of the input data set.
#pragma once

#include <string>
#include <vector>

#include "core/grid_settings.h"

namespace kelvane {

using Arguments = std::vector<std::string>;  // the arguments after the program name

constexpr size_t positional_argument_count = 9;
// The first two arguments are the input and output names, never switches.
constexpr size_t first_switch_argument = 2;

// The grid options together with what only the program's own view of the
// run uses.
struct RunOptions : GridOptions {
  bool save_picture = false;  // "/p": save the final progress screen as <out>.png
};

// The video letter that the arguments select: the last argument after the two
// names whose first character is '/' and whose second is A, B, X or Y (either
// case), upper-cased; 0 when none does. "/b" thus also selects type B.
char scan_video_switches(const Arguments& args);

void print_usage();

// Scans every argument after the two names, the numbers included, for "/b",
// "/e", "/v", "/g" and "/p" (whole words, ASCII case ignored), sets the
// run-wide values and prints an acknowledgement line per switch word that
// acts. Words after a switch are looked at but not consumed.
void scan_switches(const Arguments& args, RunOptions& values);

// Arguments 2 to 9: the output name and the seven numbers, converted as "%f"
// and "%d" do (a word that is no number leaves zero, trailing characters are
// ignored), then the lower-right corner. Counts beyond the 32-bit range are
// held at its ends.
void read_grid_arguments(const Arguments& args, GridSettings& s, GridOptions& values);

void print_settings_summary(const GridSettings& s, const GridOptions& values);

// Warnings about arguments that the conversions above pass over without a
// word (each a line without its line feed, naming the argument): a number
// word that is no number (it reads as 0) or has characters after its number,
// a flexibility outside 0 to 1, a spacing so small (or a corner so large)
// that all lines of an axis fall on one position, an unknown switch, a word
// that is neither a switch nor a switch's value, and "/e" or "/v" without
// their values.
std::vector<std::string> argument_warnings(const Arguments& args, const GridSettings& s,
                                           bool exact_positions);

// The range line of the summary, once max_z and min_z are known.
void print_z_range(const GridSettings& s);

// A word as a message shows it: control characters as escapes ("\x01"),
// so that the message stays on its line; a line feed as "\n" when asked.
std::string shown_word(const std::string& word, bool line_feed_as_n);

// Whole-word comparison ignoring the case of ASCII letters.
bool same_word(const std::string& a, const char* b);

}  // namespace kelvane

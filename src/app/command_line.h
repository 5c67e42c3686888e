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

// Largest number of lines in one direction that a run accepts.
constexpr int32_t max_grid_lines = 1000000;

// The video letter that the arguments select: the last argument whose first
// character is '/' and whose second is A, B, X or Y (either case), upper-cased;
// 0 when none does. "/b" thus also selects type B.
char scan_video_switches(const Arguments& args);

void print_usage();

// Scans every argument, positional ones included, for "/b", "/e", "/v", "/g"
// and "/p" (whole words, ASCII case ignored), sets the run-wide values and prints
// an acknowledgement line per switch word that acts. Words after a switch are
// looked at but not consumed.
void scan_switches(const Arguments& args, GridOptions& values);

// Arguments 2 to 9: the output name and the seven numbers, converted as "%f"
// and "%d" do (a word that is no number leaves zero, trailing characters are
// ignored), then the lower-right corner. Counts beyond the 32-bit range are
// held at its ends.
void read_grid_arguments(const Arguments& args, GridSettings& s, GridOptions& values);

void print_settings_summary(const GridSettings& s, const GridOptions& values);

// A refusal message for settings that cannot make a grid, or "" when the
// grid can be made.
std::string grid_settings_problem(const GridSettings& s);

// mid_lat, mid_lon and cos_mid_lat from the corners.
void derive_centre(GridSettings& s);

// mid_z, z_scale and scale = 1.0 once max_z and min_z are known, then the
// range line of the summary. When every contour value is the same, z_scale is
// 0: the progress view is drawn without relief instead of dividing by zero.
void derive_z_fields(GridSettings& s);

// Whole-word comparison ignoring the case of ASCII letters.
bool same_word(const std::string& a, const char* b);

}  // namespace kelvane

// The kelvane program's command line, read once, here, for every front end
// that takes the program's words (the program itself, kelvane.distributed):
//
//   in out lat lon dlat dlon nlat nlon flex [switches]
//
//   kelvane::CommandLine c = kelvane::parse_command_line(
//       {"hills", "out", "50", "-120", "0.5", "0.25", "11", "9", "0.5", "/b"});
//   // c.spec: the grid; c.acknowledgements, c.summary: the program's standard
//   // output; c.warnings: its standard error; c.problems: its refusals.
//
// Nothing here prints: every text the program shows for its command line
// comes back as a value, and the front end shows it where the program does.
// The program prints, in this order: the acknowledgements, (it opens the data
// set,) the summary, the warnings (each after "kelvane: "), the first of the
// problems as its refusal, and, when the run goes on, the drift warnings.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "kelvane/kelvane.h"

namespace kelvane {

// The arguments before the switches: in, out, lat, lon, dlat, dlon, nlat,
// nlon, flex.
constexpr size_t command_line_positionals = 9;

// "/r" without a value word: the relaxation's steps; "/r K" takes K, a word
// of digits, held at max_relax_steps.
constexpr int default_relax_steps = 200;
constexpr int max_relax_steps = 100000;

struct CommandLine {
  std::string input_name;   // in: the data set's base name, without extension
  std::string output_name;  // out: the grid's base name, without extension
  // The grid: north, west, dlat, dlon (lat, lon, dlat, dlon) and flex
  // converted as "%f" converts into a float32, rows and cols (nlat, nlon) as
  // "%d" into a 32-bit count held at the ends of its range; a word without a
  // leading number reads as 0, characters after the number are passed over.
  // border is "/b", clamp false with "/v OFF", exact_positions "/g" (without
  // it the program steps its positions), relax_iterations "/r [K]"; the other
  // fields are GridSpec's defaults.
  GridSpec spec;
  bool save_picture = false;  // "/p": the final progress screen as <out>.png
  // The program's standard output for the switches, printed before the data
  // set is opened: a line per switch word that acts ("Spline Border = ON").
  std::string acknowledgements;
  // The settings summary, printed once the data set is open (from its
  // leading line feed to "Flexibility = ...\n").
  std::string summary;
  // The words the conversions and the switches pass over without a word of
  // their own, as warnings: a number word that is no number or has
  // characters after its number, a flexibility outside 0 to 1, a spacing too
  // small for the corner, an unknown switch, a word that is neither a switch
  // nor a switch's value, "/e" or "/v" without their values. Each a line,
  // without the program's "kelvane: " and without a line feed.
  std::vector<std::string> warnings;
  // The refusals made before any work, in the program's order (it shows the
  // first): numbers that are not finite or cannot make a grid, then names it
  // cannot write (an empty output name or one that names a directory, a
  // quote or a control character in either name, which the label cannot
  // hold, an output that would be a work file), an output that is a
  // directory or lies in a directory that cannot be written, a working
  // directory that cannot be written. The last three look at the file system
  // as it is during the call. Empty when the run can go on.
  std::vector<std::string> problems;
  // When problems is empty: the warning that stepped positions drift from
  // the labelled ones (drift_warnings(spec)); empty with "/g".
  std::vector<std::string> drift_warnings;
};

// Reads the arguments after the program name. Fewer than nine: an Error of
// kind settings whose text is the usage text (command_line_usage()).
CommandLine parse_command_line(const std::vector<std::string>& args);

// The program's usage text, printed when it is given fewer than nine
// arguments.
const std::string& command_line_usage();

}  // namespace kelvane

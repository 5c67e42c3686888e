// The one refusal of grid settings with which no grid can be made, for the
// program's command line and for the library's grids.
#pragma once

#include <array>
#include <string>

#include "core/grid_settings.h"

namespace kelvane {

// How a refusal names the five numbers (upper_left_lat, upper_left_lon,
// dlat, dlon, flex) and shows their words: the command line's argument names
// and words ("lat", "abc"), or the library's field names and the numbers'
// texts ("north", "nan").
struct NumberWord {
  std::string name;
  std::string word;
};
using SettingsWords = std::array<NumberWord, 5>;

// The refusal, or "": a number that is not finite, fewer than one or more
// than max_grid_lines lines, a lower-right corner beyond float32, latitude
// lines beyond a pole (not in planar coordinates), a spacing of 0 for more
// than one line.
std::string settings_problem(const GridSettings& s, const SettingsWords& words,
                             bool planar = false);

// A flexibility outside 0 to 1: the program warns of it and goes on, the
// library refuses it with flexibility_problem, in the same words.
bool flexibility_outside_range(float flex);
std::string flexibility_problem(const std::string& word);

// The lines' part of the refusal: fewer than one or more than max_grid_lines
// lines in a direction, or "".
std::string lines_problem(const GridSettings& s);

}  // namespace kelvane

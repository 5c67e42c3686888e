// The contour value of a line as the data set stores it: a 32-bit integer
// that is never the missing-data marker. Elevations with decimals are stored
// times a power of ten, so that no decimal is lost.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kelvane {

// The most decimals that kelprep keeps: contour values are elevations times
// at most 10^3.
constexpr int max_elevation_decimals = 3;

// kelvane computes in float32, which holds every whole number up to 2^24: a
// contour value scaled beyond that would not stay exact.
constexpr double max_scaled_elevation = 16777216.0;

struct ElevationScale {
  int decimals = 0;         // contour values are the elevations times 10^decimals
  bool limited = false;     // some elevation has more decimals than are kept
  bool by_float32 = false;  // with limited: the float32 bound stopped it, not the
                            // most decimals kelprep keeps
  double max_error = 0.0;   // with limited: the largest rounding, in elevation units
  size_t worst = 0;         // with limited: the index of that elevation
};

// 10^decimals, exactly.
double decimal_factor(int decimals);

// The fewest decimals, from 0 to max_elevation_decimals, that keep every
// finite elevation exact (as a decimal that reads back as the same double,
// or the same float32 for a float32 value); with decimals, no scaled value
// may exceed max_scaled_elevation nor become -9999. When none does, the most
// decimals allowed, marked limited, with the largest rounding error.
ElevationScale choose_elevation_scale(const std::vector<double>& elevations);

// Converts an elevation to its data set attribute: value times factor,
// rounded to the nearest integer (halves away from zero). Returns false with
// the reason in *why when the result is not finite, lies outside int32, or is
// -9999, the marker of a node without value.
bool elevation_to_attribute(double value, double factor, int32_t* attribute, std::string* why);

// Reads a whole string as a number (blanks around it allowed). Returns false
// when the string holds anything else.
bool parse_number(const std::string& text, double* value);

}  // namespace kelvane

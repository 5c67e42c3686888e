// Elevations as contour values: a data set stores each line's value as a
// 32-bit integer that is never the missing-data marker, so elevations with
// decimals are stored times a power of ten (the factor), and the grid made of
// them is divided by it again to read in the elevations' own units. The
// factor travels with the data set as <base>.zscale (zscale_text), and the
// grid's .vrt and rasters carry it as their scale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kelvane {

// The most decimals that are kept: contour values are elevations times
// at most 10^3.
constexpr int max_elevation_decimals = 3;

// kelvane computes in float32, which holds every whole number up to 2^24: a
// contour value scaled beyond that would not stay exact.
constexpr double max_scaled_elevation = 16777216.0;

struct ElevationScale {
  int decimals = 0;         // contour values are the elevations times 10^decimals
  bool limited = false;     // some elevation has more decimals than are kept
  bool by_float32 = false;  // with limited: the float32 bound stopped it, not the
                            // most decimals kept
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

// The grid value of a node in the elevations' units: value / 10^decimals,
// the correctly rounded quotient in float32; nodata stays nodata, and a value
// that the division would make exactly nodata moves one float32 step towards
// zero so that the node keeps a value.
float to_elevation_units(float value, int decimals);
void to_elevation_units(float* values, size_t count, int decimals);

// The text of <base>.zscale for a data set whose contour values are the
// elevations times 10^decimals (1 to max_elevation_decimals): the factor that
// turns them back, "0.1\n", "0.01\n" or "0.001\n". A data set of whole
// elevations (decimals 0) has no such file.
std::string zscale_text(int decimals);

// The decimals that a .zscale text records; 0 for any other text.
int zscale_decimals(const std::string& text);

// The decimals of the data set <base>: those its <base>.zscale records, 0
// when it has none (or one that records no factor).
int data_set_decimals(const std::string& base);

// Reads a whole string as a number (blanks around it allowed). Returns false
// when the string holds anything else.
bool parse_number(const std::string& text, double* value);

}  // namespace kelvane

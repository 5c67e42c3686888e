// The contour value of a line as the data set stores it: a 32-bit integer
// that is never the missing-data marker.
#pragma once

#include <cstdint>
#include <string>

namespace kelvane {

// Converts an elevation to its data set attribute: value times factor,
// rounded to the nearest integer (halves away from zero). Returns false with
// the reason in *why when the result is not finite, lies outside int32, or is
// -9999, the marker of a node without value.
bool elevation_to_attribute(double value, double factor, int32_t* attribute, std::string* why);

// Reads a whole string as a number (blanks around it allowed). Returns false
// when the string holds anything else.
bool parse_number(const std::string& text, double* value);

}  // namespace kelvane

/*
 * Turns elevations into int32 contour values and text into numbers; both functions leave their
 * result untouched on failure.
 */
#include "elevation.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace kelvane {

bool elevation_to_attribute(double value, double factor, int32_t* attribute, std::string* why) {
  const double scaled = value * factor;
  if (!std::isfinite(scaled)) {
    *why = "is not a finite number";
    return false;
  }
  const double rounded = std::round(scaled);
  // Compared as doubles, before the cast, because converting an out-of-range double to int32_t is
  // undefined.
  if (rounded < double(std::numeric_limits<int32_t>::min()) ||
      rounded > double(std::numeric_limits<int32_t>::max())) {
    *why = "lies outside the 32-bit integer range of the contour values";
    return false;
  }
  if (rounded == -9999.0) {
    *why = "becomes -9999, the value that marks a node without data";
    return false;
  }
  *attribute = int32_t(rounded);
  return true;
}

bool parse_number(const std::string& text, double* value) {
  const char* start = text.c_str();
  char* end = nullptr;
  // strtod sets errno on overflow but never clears it, so an old ERANGE would refuse a good
  // number.
  errno = 0;
  const double v = std::strtod(start, &end);
  if (end == start || errno == ERANGE) return false;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end != '\0') return false;
  *value = v;
  return true;
}

}  // namespace kelvane

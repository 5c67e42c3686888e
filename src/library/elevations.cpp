/*
 * Converts between decimal elevations and the whole numbers a data set stores, with a power of ten
 * as the scale. choose_elevation_scale finds the decimals for a whole list, elevation_to_attribute
 * applies the resulting factor to one value, and to_elevation_units divides it out again. Both
 * directions keep real elevations off the value that marks missing data.
 */
#include "kelvane/elevations.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "input/data_set_scale.h"
#include "kelvane/kelvane.h"

namespace kelvane {

static_assert(max_elevation_decimals == max_data_set_decimals);

namespace {

// True when value, to the given decimals, reads back as itself: exactly, to
// the last bits that a product such as 100 * 0.3048 leaves, or as the same
// float32 for a value that a float32 field delivered.
bool keeps_decimals(double value, double factor) {
  const double d = std::round(value * factor) / factor;
  if (d == value || std::fabs(d - value) <= 1e-12 * std::fabs(value)) return true;
  // This applies only to a value that is exactly a float32. The float 0.1 is about 0.1000000015 as
  // a double: too far from 0.1 for the test above, yet the same float32.
  return double(float(value)) == value && float(d) == float(value);
}

}  // namespace

double decimal_factor(int decimals) {
  double f = 1.0;
  for (int i = 0; i < decimals; ++i) f *= 10.0;
  return f;
}

// Takes the fewest decimals that keep every finite value: 12.5 and 3 fail at 0 and pass at 1. An
// empty list gives 0.
ElevationScale choose_elevation_scale(const std::vector<double>& elevations) {
  ElevationScale best;
  for (int d = 0; d <= max_elevation_decimals; ++d) {
    const double f = decimal_factor(d);
    bool exact = true, fits = true, marker = false;
    for (double v : elevations) {
      if (!std::isfinite(v)) continue;
      const double scaled = std::round(v * f);
      // Neither this test nor the next applies at 0 decimals, so there is always a scale to fall
      // back on.
      if (d > 0 && std::fabs(scaled) > max_scaled_elevation) fits = false;
      if (d > 0 && scaled == -9999.0) marker = true;
      if (!keeps_decimals(v, f)) exact = false;
    }
    // More decimals only make the scaled values larger, so the search ends.
    if (!fits) {
      best.by_float32 = true;
      break;
    }
    // More decimals may still work: -999.9 becomes -9999 at 1 decimal but -99990 at 2.
    if (marker) continue;
    best.decimals = d;
    if (exact) return best;
  }
  // No allowed number of decimals keeps them all: report the worst rounding.
  best.limited = true;
  const double f = decimal_factor(best.decimals);
  for (size_t i = 0; i < elevations.size(); ++i) {
    const double v = elevations[i];
    if (!std::isfinite(v)) continue;
    const double e = std::fabs(std::round(v * f) / f - v);
    if (e > best.max_error) {
      best.max_error = e;
      best.worst = i;
    }
  }
  return best;
}

bool elevation_to_attribute(double value, double factor, int32_t* attribute, std::string* why) {
  const double scaled = value * factor;
  if (!std::isfinite(scaled)) {
    *why = "is not a finite number";
    return false;
  }
  const double rounded = std::round(scaled);
  // Checked while still a double, because converting an out-of-range double to int32_t is
  // undefined.
  if (rounded < double(std::numeric_limits<int32_t>::min()) ||
      rounded > double(std::numeric_limits<int32_t>::max())) {
    *why = "lies outside the 32-bit integer range of the contour values";
    return false;
  }
  // Tested after rounding, so -99.99 with a factor of 100 is caught too.
  if (rounded == -9999.0) {
    *why = "becomes -9999, the value that marks a node without data";
    return false;
  }
  *attribute = int32_t(rounded);
  return true;
}

float to_elevation_units(float value, int decimals) {
  if (decimals <= 0 || value == nodata) return value;
  const float v = float(double(value) / decimal_factor(decimals));
  // A stored -99990 at 1 decimal is a real elevation of -9999; it moves one float32 step towards
  // zero so that it is not taken for missing data.
  return v == nodata ? std::nextafter(v, 0.0f) : v;
}

void to_elevation_units(float* values, size_t count, int decimals) {
  if (decimals <= 0) return;
  for (size_t i = 0; i < count; ++i) values[i] = to_elevation_units(values[i], decimals);
}

std::string zscale_text(int decimals) {
  return zscale_file_text(decimals);
}

int zscale_decimals(const std::string& text) {
  return decimals_of_zscale(text);
}

int data_set_decimals(const std::string& base) {
  return read_data_set_decimals(base);
}

bool parse_number(const std::string& text, double* value) {
  const char* start = text.c_str();
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(start, &end);
  // strtod sets errno only on failure, hence the reset before the call.
  if (end == start || errno == ERANGE) return false;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end != '\0') return false;
  *value = v;
  return true;
}

}  // namespace kelvane

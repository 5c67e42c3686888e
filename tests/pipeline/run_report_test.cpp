// The warning block of the run report.
#include "pipeline/run_report.h"

#include <gtest/gtest.h>

using namespace kelvane;

namespace {

// Each text is compared whole, blank lines included. Three zeros give an empty string without even
// the heading; otherwise the lines keep the order longitude, latitude, coincidences.
TEST(RunReport, PrintsOnlyTheCountsAboveZero) {
  const struct {
    int64_t lon, lat, coincided;
    const char* expected;
  } cases[] = {
      {0, 0, 0, ""},
      {12, 0, 0,
       "\n\nWARNING!\n\nlongitude (vertical) lines contained 12 isopleth violations "
       "(YELLOW)\n\n\n"},
      {0, 0, 3, "\n\nWARNING!\n\n   and 3 extrapolations coincided\n\n\n"},
      {1, 2, 3,
       "\n\nWARNING!\n\n"
       "longitude (vertical) lines contained 1 isopleth violations (YELLOW)\n"
       "latitude (horizontal) lines contained 2 isopleth violations (YELLOW)\n"
       "   and 3 extrapolations coincided\n\n\n"},
      // The counts of a grid in parts add up beyond 32 bits.
      {int64_t(1) << 31, 0, int64_t(1) << 32,
       "\n\nWARNING!\n\n"
       "longitude (vertical) lines contained 2147483648 isopleth violations (YELLOW)\n"
       "   and 4294967296 extrapolations coincided\n\n\n"},
  };
  // The last case catches a count narrowed to 32 bits: 2^31 would turn negative, and 2^32 would
  // become 0 and lose its line.
  for (const auto& c : cases) EXPECT_EQ(run_report_text(c.lon, c.lat, c.coincided), c.expected);
}

}  // namespace

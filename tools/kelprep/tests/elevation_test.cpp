// Elevations becoming int32 contour values.
#include "elevation.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kelvane;

namespace {

struct ElevationCase {
  double value, factor;
  bool ok;
  int32_t attribute;  // when ok
  std::string why;    // when not
};

void PrintTo(const ElevationCase& c, std::ostream* os) {
  *os << c.value << " times " << c.factor;
}

class ElevationToAttribute : public testing::TestWithParam<ElevationCase> {};

TEST_P(ElevationToAttribute, RoundsOrRefuses) {
  const ElevationCase& c = GetParam();
  // No case expects 12345, so an accepted value that is never written to the output fails the
  // comparison.
  int32_t attribute = 12345;
  std::string why;
  EXPECT_EQ(elevation_to_attribute(c.value, c.factor, &attribute, &why), c.ok);
  if (c.ok)
    EXPECT_EQ(attribute, c.attribute);
  else
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
}

// Halves round away from zero: 1.5 times -1 is -1.5 and gives -2. The refusal of -9999 applies to
// the scaled and rounded result: -999.9 times 10 and -9999.4 both end there, while -9999.5 rounds
// on to -10000 and passes. 2147483647.5 would round to one past the largest int32, and 1e308 times
// 10 overflows to infinity.
const ElevationCase elevation_cases[] = {
    {100.0, 1.0, true, 100, ""},
    {100.4999, 1.0, true, 100, ""},
    {100.5, 1.0, true, 101, ""},
    {-100.5, 1.0, true, -101, ""},
    {123.45, 10.0, true, 1235, ""},
    {1.5, -1.0, true, -2, ""},
    {-9998.4, 1.0, true, -9998, ""},
    {-9999.5, 1.0, true, -10000, ""},
    {2147483647.0, 1.0, true, 2147483647, ""},
    {-2147483648.0, 1.0, true, -2147483647 - 1, ""},
    {2147483647.5, 1.0, false, 0, "outside the 32-bit integer range"},
    {-2147483649.0, 1.0, false, 0, "outside the 32-bit integer range"},
    {-9999.0, 1.0, false, 0, "-9999"},
    {-9999.4, 1.0, false, 0, "-9999"},
    {-999.9, 10.0, false, 0, "-9999"},
    {NAN, 1.0, false, 0, "not a finite number"},
    {1e308, 10.0, false, 0, "not a finite number"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ElevationToAttribute, testing::ValuesIn(elevation_cases));

// Blanks around a number are accepted, but a string of blanks alone, a trailing unit, a decimal
// comma and a value too large for a double are refused.
TEST(ParseNumber, WholeStringOnly) {
  double v = 0;
  EXPECT_TRUE(parse_number(" 42 ", &v));
  EXPECT_EQ(v, 42.0);
  EXPECT_TRUE(parse_number("-1.5e2", &v));
  EXPECT_EQ(v, -150.0);
  for (const char* bad : {"", " ", "abc", "12m", "1,5", "1e999"})
    EXPECT_FALSE(parse_number(bad, &v)) << bad;
}

}  // namespace

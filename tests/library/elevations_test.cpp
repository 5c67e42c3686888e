// Elevations becoming int32 contour values.
#include "kelvane/elevations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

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
  // No case expects 12345, so a success that leaves the output unwritten fails.
  int32_t attribute = 12345;
  std::string why;
  EXPECT_EQ(elevation_to_attribute(c.value, c.factor, &attribute, &why), c.ok);
  if (c.ok)
    EXPECT_EQ(attribute, c.attribute);
  else
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
}

// Halves round away from zero: 123.45 times 10 is 1234.5 and gives 1235. Range and marker are
// judged on the scaled, rounded value: -999.9 times 10 and -9999.4 both end at -9999 and are
// refused, while -9999.5 becomes -10000 and passes. 2147483647.5 would round to one past the
// largest int32.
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

// ElevationCase has no name field, so the cases are numbered and PrintTo tells them apart in a
// failure.
INSTANTIATE_TEST_SUITE_P(Cases, ElevationToAttribute, testing::ValuesIn(elevation_cases));

struct ScaleCase {
  std::string name;
  std::vector<double> elevations;
  int decimals;
  bool limited;
  double max_error;  // with limited
};

void PrintTo(const ScaleCase& c, std::ostream* os) {
  *os << c.name;
}

class ChooseElevationScale : public testing::TestWithParam<ScaleCase> {};

TEST_P(ChooseElevationScale, FewestDecimalsThatKeepThemExact) {
  const ScaleCase& c = GetParam();
  const ElevationScale s = choose_elevation_scale(c.elevations);
  EXPECT_EQ(s.decimals, c.decimals);
  EXPECT_EQ(s.limited, c.limited);
  // Where limited is false the table's max_error is only a filler and is not compared.
  if (c.limited) {
    EXPECT_NEAR(s.max_error, c.max_error, 1e-9);
  }
}

// A limited case expects the largest rounding error at the chosen scale: 1.23456 becomes 1.235 at
// three decimals, off by 0.00044. 1677721.65 times 10 is 16777216.5, just past 2^24, so it stays
// whole as 1677722, off by 0.35.
const ScaleCase scale_cases[] = {
    {"Whole", {100, 125, -25, 0}, 0, false, 0},
    {"HalfMetres", {2.5, 5, 7.5, -2.5}, 1, false, 0},
    {"Centimetres", {0.01, 1.5, 2.25}, 2, false, 0},
    // 100 * 0.3048 is 30.479999999999997: the product's last bits do not
    // count as a decimal.
    {"FeetInMetres", {100 * 0.3048, 200 * 0.3048}, 2, false, 0},
    {"SumsOfTenths", {0.1 + 0.2}, 1, false, 0},
    // A float32 field delivers 0.1f: one decimal as a float32.
    {"Float32Tenths", {double(0.1f), double(2.7f)}, 1, false, 0},
    {"MoreThanThreeDecimals", {1.23456, 2.0}, 3, true, 0.00044},
    // Times 100, 200000.25 would pass 2^24.
    {"Float32Bound", {200000.25, 0}, 1, true, 0.05},
    {"NotEvenOneDecimal", {1677721.65}, 0, true, 0.35},
    // -999.9 times 10 is the missing-data marker: times 100 instead.
    {"PassesOverTheMarker", {-999.9, 100}, 2, false, 0},
    {"NotANumberLeftToTheConversion", {NAN, 2.5}, 1, false, 0},
};

// The names become parts of test names, so they must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, ChooseElevationScale, testing::ValuesIn(scale_cases),
                         [](const testing::TestParamInfo<ScaleCase>& i) { return i.param.name; });

TEST(ChooseElevationScale, NamesTheWorstRounding) {
  const ElevationScale s = choose_elevation_scale({1.0, 2.00049, 3.0001});
  EXPECT_TRUE(s.limited);
  EXPECT_EQ(s.decimals, 3);
  // At three decimals 2.00049 is off by 0.00049 and 3.0001 by 0.0001, so the worst is index 1,
  // counted from zero.
  EXPECT_EQ(s.worst, 1u);
  // The scaled values stay near 3000, far below 2^24, so the limit here is the number of decimals.
  EXPECT_FALSE(s.by_float32);
  EXPECT_EQ(decimal_factor(3), 1000.0);
}

TEST(ParseNumber, WholeStringOnly) {
  double v = 0;
  EXPECT_TRUE(parse_number(" 42 ", &v));
  EXPECT_EQ(v, 42.0);
  EXPECT_TRUE(parse_number("-1.5e2", &v));
  EXPECT_EQ(v, -150.0);
  // Blanks around a number pass, but blanks alone, trailing text, a decimal comma and a value
  // beyond double's range do not.
  for (const char* bad : {"", " ", "abc", "12m", "1,5", "1e999"})
    EXPECT_FALSE(parse_number(bad, &v)) << bad;
}

}  // namespace

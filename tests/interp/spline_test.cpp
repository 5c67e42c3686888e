// The flexible spline: straight lines, the natural spline, the damping of
// the flexibility, the evaluation's edges, the isopleth check and the clamp.
#include "interp/spline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/grid_settings.h"

using namespace kelvane;

namespace {

struct Line {
  std::vector<float> x, y, y2, u;
  Line(std::vector<float> xs, std::vector<float> ys, float flex)
      : x(std::move(xs)), y(std::move(ys)), y2(x.size()), u(x.size()) {
    spline_setup(x.data(), y.data(), int(x.size()), natural_end_slope, natural_end_slope, y2.data(),
                 u.data(), flex);
  }
  struct Eval {
    int result;
    float value, distance;
  };
  Eval at(float pos, float tolerance = 1000000000.0f, int iso_v = 1) const {
    Eval e{};
    e.result = splint(x.data(), y.data(), y2.data(), int(x.size()), pos, &e.value, &e.distance,
                      tolerance, iso_v);
    return e;
  }
};

TEST(Spline, WithoutFlexibilityIsLinearInterpolation) {
  const Line line({0, 1, 3}, {10, 20, 20}, 0.0f);
  for (float d : line.y2) EXPECT_EQ(d, 0.0f);
  EXPECT_EQ(line.at(0.5f).value, 15.0f);
  EXPECT_EQ(line.at(2.0f).value, 20.0f);
}

TEST(Spline, FullFlexibilityIsTheNaturalCubicSpline) {
  const Line line({0, 1, 2}, {0, 1, 0}, 1.0f);
  EXPECT_EQ(line.y2, (std::vector<float>{0, -3, 0}));
  EXPECT_EQ(line.at(0.5f).value, 0.6875f);
}

TEST(Spline, FlexibilityDampsEachStepOfTheSweep) {
  const Line half({0, 1, 2}, {0, 1, 0}, 0.5f);
  EXPECT_EQ(half.u[1], -1.5f);
  EXPECT_EQ(half.y2[1], -1.5f);
  std::vector<float> x, y;
  for (int k = 0; k <= 6; ++k) {
    x.push_back(float(k));
    y.push_back(float(k % 2));
  }
  EXPECT_NEAR(Line(x, y, 0.5f).y2[1], -2.1152, 5e-5);
  EXPECT_NEAR(Line(x, y, 1.0f).y2[1], -4.3846, 5e-5);
}

TEST(Spline, RoundsEveryStoredQuantityToFloat32) {
  // A value computed in double throughout would differ from this one in its
  // last bits; the stored a, b, h and the float32 entries fix the result.
  const Line line({0.1f, 0.37f, 0.93f, 1.7f}, {100, 200, 300, 200}, 0.7f);
  const float x = 0.55f;
  const float h = float(double(line.x[2]) - line.x[1]);
  const float a = float((double(line.x[2]) - x) / h), b = float((double(x) - line.x[1]) / h);
  const double c =
      ((double(a) * a - 1.0) * a * line.y2[1] + (double(b) * b - 1.0) * b * line.y2[2]) *
      (double(h) * h) * 0.16666666666666666;
  const float expected = float(double(a) * line.y[1] + double(b) * line.y[2] + c);
  EXPECT_EQ(line.at(x).value, expected);
}

TEST(Spline, EvaluatesFromTheFirstToTheLastCrossingOnly) {
  const Line line({0, 1, 2}, {0, 10, 20}, 1.0f);
  EXPECT_EQ(line.at(0.0f).result, spline_in_limits);
  EXPECT_EQ(line.at(2.0f).result, spline_in_limits);
  for (float outside : {std::nextafter(0.0f, -1.0f), std::nextafter(2.0f, 3.0f)}) {
    const auto e = line.at(outside);
    EXPECT_EQ(e.result, spline_no_value);
    EXPECT_EQ(e.value, MISSING_DATA_VALUE);
    EXPECT_EQ(e.distance, -1.0f);
  }
  const auto inner = line.at(1.0f);  // falls in the interval that starts there
  EXPECT_EQ(inner.value, 10.0f);
  EXPECT_EQ(inner.distance, 0.0f);
}

TEST(Spline, TwoCrossingsGiveNoValue) {
  const std::vector<float> x{0, 1}, y{0, 1}, y2{5, 5};
  float v, d;
  EXPECT_EQ(splint(x.data(), y.data(), y2.data(), 2, 0.5f, &v, &d, 1.0f, 1), spline_no_value);
  EXPECT_EQ(v, MISSING_DATA_VALUE);
}

TEST(Spline, DistanceIsToTheNearerCrossingAndLongerBetweenEqualValues) {
  const Line line({0, 1, 2, 3}, {100, 200, 200, 300}, 0.0f);
  EXPECT_EQ(line.at(0.25f).distance, 0.25f);
  EXPECT_EQ(line.at(0.75f).distance, 0.25f);
  EXPECT_EQ(line.at(1.25f).distance, 25.0f);
}

// Crossings at 0, 1 and 2 with a second derivative that pushes the middle
// interval's value to a chosen amount.
struct ClampCase {
  const char* name;
  float vlo, vhi, tolerance, raw;
  int iso_v;
  int result;
  float value;
};

TEST(Spline, ChecksAndClampsTheIsoplethLimits) {
  const ClampCase cases[] = {
      {"above the larger", 100, 200, 50, 205, 1, spline_violated, 200},
      {"above, switch off", 100, 200, 50, 205, 0, spline_violated, 205},
      {"below the smaller", 200, 100, 50, 95, 1, spline_violated, 100},
      {"within", 100, 200, 50, 150, 1, spline_in_limits, 150},
      {"flat within the tolerance", 100, 100, 50, 140, 1, spline_in_limits, 140},
      {"flat above the tolerance", 100, 100, 50, 160, 1, spline_violated, 150},
      {"flat below the tolerance", 100, 100, 50, 40, 1, spline_violated, 50},
      {"flat, switch off", 100, 100, 50, 160, 0, spline_violated, 160},
      {"flat, all values equal", 100, 100, 1000000000.0f, 1e6f, 1, spline_in_limits, 1e6f},
  };
  for (const ClampCase& c : cases) {
    // At the middle of [0, 1], a = b = 0.5 and the cubic term is
    // -0.0625 * (y2[0] + y2[1]); give y2 by hand to reach the raw value.
    const std::vector<float> x{0, 1, 2}, y{c.vlo, c.vhi, c.vhi};
    const float linear = 0.5f * c.vlo + 0.5f * c.vhi;
    const std::vector<float> y2{0, (linear - c.raw) / 0.0625f, 0};
    float v, d;
    const int r = splint(x.data(), y.data(), y2.data(), 3, 0.5f, &v, &d, c.tolerance, c.iso_v);
    EXPECT_EQ(r, c.result) << c.name;
    EXPECT_EQ(v, c.value) << c.name;
  }
}

}  // namespace

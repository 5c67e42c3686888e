// The flexible spline: straight lines, the natural spline, the damping of
// the flexibility, the evaluation's edges, the isopleth check and the clamp.
#include "interp/spline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/error.h"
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

// What one evaluation gave: its result, the bits of its value and distance,
// or the text of its error.
struct Outcome {
  int result = 0;
  uint32_t value_bits = 0, distance_bits = 0;
  std::string error;
  bool operator==(const Outcome&) const = default;
};

template <typename Evaluate>
Outcome outcome_of(Evaluate&& evaluate) {
  Outcome o;
  float v = 0, d = 0;
  try {
    o.result = evaluate(&v, &d);
    std::memcpy(&o.value_bits, &v, sizeof v);
    std::memcpy(&o.distance_bits, &d, sizeof d);
  } catch (const Error& e) {
    o.error = e.text();
  }
  return o;
}

// Positions to evaluate a table at: its entries, their float neighbours, the
// middles of its intervals, values beyond both ends, signed zeros, both
// infinities, NaN and random positions within it.
std::vector<float> probe_positions(const std::vector<float>& x, std::mt19937& random) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  std::vector<float> p{0.0f, -0.0f, inf, -inf, std::numeric_limits<float>::quiet_NaN()};
  for (size_t i = 0; i < x.size(); ++i) {
    p.push_back(x[i]);
    p.push_back(std::nextafter(x[i], -inf));
    p.push_back(std::nextafter(x[i], inf));
    if (i + 1 < x.size()) p.push_back(float((double(x[i]) + x[i + 1]) / 2));
  }
  float lo = x.front(), hi = x.back();
  if (!std::isfinite(lo)) lo = -1e6f;
  if (!std::isfinite(hi)) hi = 1e6f;
  std::uniform_real_distribution<float> within(lo, hi);
  for (int k = 0; k < 200; ++k) p.push_back(within(random));
  return p;
}

TEST(SplineCursor, EvaluatesAsTheSearchDoesInEveryOrder) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::mt19937 random(18);
  std::vector<float> uneven{-3.0f};
  // Clusters a hair apart between wide gaps: steps of one interval and
  // jumps over many, in one table.
  for (int k = 0; k < 300; ++k)
    uneven.push_back(uneven.back() + (k % 37 < 30 ? 1e-5f : 0.5f) * float(1 + k % 3));
  struct Table {
    const char* name;
    std::vector<float> x;
  };
  const std::vector<Table> tables = {
      {"three crossings", {1, 2, 4}},
      {"even", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"uneven", uneven},
      {"signed zero inside", {-1.0f, -0.0f, 1.0f, 2.0f}},
      {"positive zero first", {0.0f, 1e-45f, 2e-45f, 1.0f}},
      {"infinite ends", {-inf, -1.0f, 0.0f, 1.0f, inf}},
      {"NaN inside", {0.0f, 1.0f, nan, 3.0f, 4.0f}},
      // The search meets a zero-width interval only at the last crossing.
      {"two at one place", {0.0f, 1.0f, 1.0f, 2.0f, 2.0f}},
      {"signed zeros last", {-1.0f, -0.0f, 0.0f}},
  };
  for (const Table& t : tables) {
    const int n = int(t.x.size());
    std::vector<float> y(t.x.size()), y2(t.x.size()), u(t.x.size());
    for (size_t i = 0; i < y.size(); ++i) y[i] = float(100 * (i % 3));
    spline_setup(t.x.data(), y.data(), n, natural_end_slope, natural_end_slope, y2.data(), u.data(),
                 0.8f);
    std::vector<float> positions = probe_positions(t.x, random);
    // Ascending as on latitude lines, descending as on longitude lines, then
    // in random order, one cursor for all of them.
    std::vector<float> sequence = positions;
    std::sort(sequence.begin(), sequence.end(),
              [](float a, float b) { return !std::isnan(a) && (std::isnan(b) || a < b); });
    sequence.insert(sequence.end(), sequence.rbegin(), sequence.rend());
    std::shuffle(positions.begin(), positions.end(), random);
    sequence.insert(sequence.end(), positions.begin(), positions.end());

    SplineCursor cursor(t.x.data(), y.data(), y2.data(), n);
    int errors = 0;
    std::vector<Outcome> one_by_one;
    for (const float x : sequence) {
      if (x >= t.x.front() && x <= t.x.back()) {
        ASSERT_EQ(cursor.interval(x), spline_interval_by_search(t.x.data(), n, x))
            << t.name << " at " << x;
      }
      const Outcome searched = outcome_of([&](float* v, float* d) {
        return splint(t.x.data(), y.data(), y2.data(), n, x, v, d, 10.0f, 1);
      });
      const Outcome carried =
          outcome_of([&](float* v, float* d) { return cursor.evaluate(x, v, d, 10.0f, 1); });
      ASSERT_EQ(carried, searched) << t.name << " at " << x;
      errors += !searched.error.empty();
      one_by_one.push_back(searched);
    }
    const bool zero_width = t.x[size_t(n) - 2] == t.x[size_t(n) - 1];
    EXPECT_EQ(errors > 0, zero_width) << t.name;

    // The whole sequence at once (and all but its last node, for the other
    // parity), as node after node until the first error, which it throws.
    for (const size_t count : {sequence.size(), sequence.size() - 1}) {
      std::vector<float> v(count, 7.0f), d(count, 7.0f);
      std::vector<int8_t> r(count, 7);
      SplineCursor all(t.x.data(), y.data(), y2.data(), n);
      std::string error;
      try {
        all.evaluate_all(sequence.data(), count, v.data(), d.data(), r.data(), 10.0f, 1);
      } catch (const Error& e) {
        error = e.text();
      }
      size_t j = 0;
      for (; j < count && one_by_one[j].error.empty(); ++j) {
        Outcome o;
        o.result = r[j];
        std::memcpy(&o.value_bits, &v[j], sizeof(float));
        std::memcpy(&o.distance_bits, &d[j], sizeof(float));
        ASSERT_EQ(o, one_by_one[j]) << t.name << " node " << j << " at " << sequence[j];
      }
      EXPECT_EQ(error, j < count ? one_by_one[j].error : "") << t.name;
    }
  }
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

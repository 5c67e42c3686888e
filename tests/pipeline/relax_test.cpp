#include "pipeline/relax.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "core/error.h"
#include "core/grid_settings.h"

namespace kelvane {
namespace {

// Bands between crossings of equal value follow the way out on each side:
// a hilltop, a valley, one side known, and ways out that disagree.
TEST(RelaxBands, EqualValuesTakeTheSideTheWaysOutAgreeOn) {
  struct Case {
    std::vector<float> values;
    float x;  // the node, between crossings at 0, 1, 2, ...
    float low, high;
  };
  const float step = 5.0f;
  const Case cases[] = {
      {{10, 20, 20, 10}, 1.5f, 20, 25},          // a hilltop
      {{30, 20, 20, 30}, 1.5f, 15, 20},          // a valley
      {{20, 20, 10}, 0.5f, 20, 25},              // only the way east is known
      {{10, 20, 20, 30}, 1.5f, 15, 25},          // the two ways out disagree
      {{10, 20, 20, 20, 20, 10}, 1.5f, 20, 25},  // three crossings of 20 to the east
      {{10, 20, 20, 20, 20, 10}, 2.5f, 15, 20},  // two on each side: below
      {{20, 20, 20}, 0.5f, 15, 25},              // no other value at all
      {{10, 20, 30}, 0.25f, 10, 20},             // different values: between them
  };
  for (const Case& c : cases) {
    std::vector<float> positions(c.values.size());
    for (size_t k = 0; k < positions.size(); ++k) positions[k] = float(k);
    LineBand band;
    line_bands(positions.data(), c.values.data(), int(c.values.size()), &c.x, 1, 1.0, step, &band);
    EXPECT_EQ(band.low, c.low) << "node at " << c.x << " of case with " << c.values.size();
    EXPECT_EQ(band.high, c.high) << "node at " << c.x << " of case with " << c.values.size();
  }
}

TEST(RelaxBands, DistancesAreInNodeSpacingsAndLongerBetweenEqualValues) {
  const std::vector<float> positions = {0.0f, 1.0f, 2.0f, 3.0f};
  const std::vector<float> values = {10, 20, 20, 10};
  const std::vector<float> along = {-0.5f, 0.25f, 1.25f, 3.0f, 3.5f};
  std::vector<LineBand> bands(along.size());
  line_bands(positions.data(), values.data(), 4, along.data(), along.size(), 0.5, 1.0f,
             bands.data());
  EXPECT_LT(bands[0].distance, 0.0f);  // beyond the crossings: no band
  EXPECT_FLOAT_EQ(bands[1].distance, 0.5f);
  EXPECT_FLOAT_EQ(bands[2].distance, 1.5f);  // 0.25 / 0.5, times 3
  EXPECT_EQ(bands[3].distance, 0.0f);
  EXPECT_LT(bands[4].distance, 0.0f);
  // A line of fewer than three crossings has no spline, and no bands.
  line_bands(positions.data(), values.data(), 2, along.data(), along.size(), 1.0, 1.0f,
             bands.data());
  for (const LineBand& b : bands) EXPECT_LT(b.distance, 0.0f);
}

TEST(RelaxBands, TheNodesBandMeetsBothLinesOrTakesTheirUnion) {
  const LineBand none{};
  const struct {
    LineBand a, b;
    float low, high;
  } cases[] = {
      {{10, 20, 1}, {15, 30, 2}, 15, 20},  // they meet
      {{10, 20, 1}, {25, 30, 2}, 10, 30},  // they do not: the union
      {{10, 20, 1}, none, 10, 20},         // one pass only
      {none, {25, 30, 2}, 25, 30},
  };
  for (const auto& c : cases) {
    const RelaxNode n = relax_node(17.0f, c.a, c.b, 2.0);
    EXPECT_EQ(n.low, c.low);
    EXPECT_EQ(n.high, c.high);
  }
  // The weight falls with the nearer line's distance: 3 / (V^4 (1 + D^4)).
  EXPECT_FLOAT_EQ(relax_node(17.0f, {10, 20, 1}, {15, 30, 3}, 2.0).weight, 3.0f / (16 * 2));
  // Neither line bounds the node, or it has no value: it keeps its value.
  const RelaxNode kept = relax_node(17.0f, none, none, 2.0);
  EXPECT_EQ(kept.low, 17.0f);
  EXPECT_EQ(kept.high, 17.0f);
  EXPECT_EQ(relax_node(MISSING_DATA_VALUE, {10, 20, 1}, none, 2.0).z0, MISSING_DATA_VALUE);
}

TEST(RelaxBands, MedianSegmentLength) {
  std::vector<double> odd = {5, 1, 3}, even = {4, 1, 3, 2}, none;
  EXPECT_EQ(median_segment_length(odd), 3.0);
  EXPECT_EQ(median_segment_length(even), 2.5);
  EXPECT_EQ(median_segment_length(none), 1.0);
}

// A streaky surface: terraces along the rows and columns, bands around
// them, some nodes without value, and weights that vary.
std::vector<RelaxNode> streaky_grid(int64_t rows, int64_t cols) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> noise(-3.0f, 3.0f);
  std::vector<RelaxNode> nodes(size_t(rows * cols));
  for (int64_t r = 0; r < rows; ++r)
    for (int64_t c = 0; c < cols; ++c) {
      RelaxNode& n = nodes[size_t(r * cols + c)];
      const float base = float(10 * ((r / 7) + (c / 5)));
      n.z0 = base + noise(random);
      n.low = base - 4.0f;
      n.high = base + 6.0f;
      n.weight = (r + c) % 9 == 0 ? 50.0f : 0.01f;
      if ((r * 31 + c * 17) % 97 == 0) n = {MISSING_DATA_VALUE, 0, 0, 0};
    }
  return nodes;
}

double mean_second_difference(const std::vector<float>& z, int64_t rows, int64_t cols) {
  double sum = 0.0;
  int64_t terms = 0;
  for (int64_t r = 0; r < rows; ++r)
    for (int64_t c = 1; c + 1 < cols; ++c) {
      const float* p = &z[size_t(r * cols + c)];
      if (p[-1] == MISSING_DATA_VALUE || p[0] == MISSING_DATA_VALUE || p[1] == MISSING_DATA_VALUE)
        continue;
      sum += std::fabs(p[-1] - 2.0 * p[0] + p[1]);
      ++terms;
    }
  return sum / double(terms);
}

TEST(RelaxSolver, StaysInTheBandsKeepsTheHolesAndSmooths) {
  const int64_t rows = 60, cols = 70;
  const std::vector<RelaxNode> nodes = streaky_grid(rows, cols);
  const std::vector<float> z = relax_rows(nodes.data(), rows, cols, 200, 1);
  std::vector<float> z0(nodes.size());
  for (size_t i = 0; i < nodes.size(); ++i) {
    z0[i] = nodes[i].z0;
    if (nodes[i].z0 == MISSING_DATA_VALUE) {
      EXPECT_EQ(z[i], MISSING_DATA_VALUE);
      continue;
    }
    EXPECT_GE(z[i], nodes[i].low) << i;
    EXPECT_LE(z[i], nodes[i].high) << i;
  }
  EXPECT_LT(mean_second_difference(z, rows, cols), 0.5 * mean_second_difference(z0, rows, cols));
}

TEST(RelaxSolver, APlaneIsLeftAsItIs) {
  const int64_t rows = 9, cols = 11;
  std::vector<RelaxNode> nodes(size_t(rows * cols));
  for (int64_t r = 0; r < rows; ++r)
    for (int64_t c = 0; c < cols; ++c)
      nodes[size_t(r * cols + c)] = {float(3 * r - 2 * c), -100.0f, 100.0f, 0.001f};
  const std::vector<float> z = relax_rows(nodes.data(), rows, cols, 50, 1);
  for (size_t i = 0; i < z.size(); ++i) EXPECT_EQ(z[i], nodes[i].z0);
}

TEST(RelaxSolver, AStopRequestEndsItBetweenSteps) {
  const std::vector<RelaxNode> nodes = streaky_grid(20, 20);
  int asked = 0;
  try {
    relax_rows(nodes.data(), 20, 20, 50, 1, [&] { return ++asked == 3; });
    FAIL() << "not stopped";
  } catch (const Error& e) {
    EXPECT_EQ(e.kind(), ErrorKind::cancelled);
  }
  EXPECT_EQ(asked, 3);
}

bool same_bits(const float* a, const float* b, size_t n) {
  return std::memcmp(a, b, n * sizeof(float)) == 0;
}

TEST(RelaxSolver, TheSameBitsAtEveryThreadCountAndInWindowsWithTheirHalo) {
  const int64_t rows = 150, cols = 130;
  const int iterations = 12;
  const std::vector<RelaxNode> nodes = streaky_grid(rows, cols);
  const std::vector<float> whole = relax_rows(nodes.data(), rows, cols, iterations, 1);
  for (int threads : {2, 8})
    EXPECT_TRUE(same_bits(relax_rows(nodes.data(), rows, cols, iterations, threads).data(),
                          whole.data(), whole.size()))
        << threads << " threads";
  // Blocks of rows, each computed with its halo where the grid has one.
  const int64_t halo = relax_halo_rows(iterations);
  for (int64_t first : {int64_t(0), int64_t(40), int64_t(100)}) {
    const int64_t end = std::min(rows, first + 40);
    const int64_t from = std::max<int64_t>(0, first - halo), to = std::min(rows, end + halo);
    const std::vector<float> window =
        relax_rows(nodes.data() + from * cols, to - from, cols, iterations, 3);
    EXPECT_TRUE(same_bits(window.data() + (first - from) * cols, whole.data() + first * cols,
                          size_t((end - first) * cols)))
        << "rows " << first << " to " << end;
  }
  // Without the halo a block is not the whole grid's.
  const std::vector<float> bare = relax_rows(nodes.data() + 40 * cols, 40, cols, iterations, 1);
  EXPECT_FALSE(same_bits(bare.data(), whole.data() + 40 * cols, size_t(40 * cols)));
}

}  // namespace
}  // namespace kelvane

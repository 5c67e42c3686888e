// Which nodes a fill gives values: holes inside the data whatever their size,
// the area open to the grid's edge within fill_distance cells of a value.
#include "kelvane/node_fill.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace kelvane;

namespace {

constexpr float N = -9999.0f;

TEST(NodeFill, HolesInsideAndTheAreaOpenToTheEdge) {
  // The left column's run reaches the edge, as does the corner node at the
  // bottom right; the 2-node hole and the single one inside do not, and
  // diagonal contact does not join a hole to the edge.
  const std::vector<float> z{
      N, 1, 1, 1, 1, 1,  //
      N, 1, N, N, 1, 1,  //
      1, 1, 1, 1, 1, 1,  //
      1, N, 1, 1, N, 1,  //
      1, 1, 1, 1, 1, N,  //
  };
  const NodeFill plan = plan_node_fill(z.data(), 6, 5, N);
  using K = FillKind;
  const K v = K::valued, i = K::inside, b = K::beyond;
  const std::vector<FillKind> expected{
      b, v, v, v, v, v,  //
      b, v, i, i, v, v,  //
      v, v, v, v, v, v,  //
      v, i, v, v, i, v,  //
      v, v, v, v, v, b,  //
  };
  EXPECT_EQ(plan.kind, expected);
  EXPECT_EQ(plan.inside, 4);
  EXPECT_EQ(plan.beyond, 3);
  EXPECT_EQ(plan.out_of_reach, 0);
  EXPECT_EQ(plan.widest_hole, 2);
  EXPECT_EQ(plan.search_distance, fill_distance + 1.0);
}

// Holes against a flood from the edge, counted out, on random grids where
// about half the nodes have no value: areas of every shape, joined and
// parted across many rows.
TEST(NodeFill, HolesAreWhatNoFloodFromTheEdgeReaches) {
  std::mt19937 random(11);
  for (const auto& [w, h] : {std::pair{40, 30}, {7, 90}, {64, 64}}) {
    std::vector<float> z(size_t(w) * h);
    for (float& v : z) v = random() % 100 < 45 ? N : 1.0f;
    std::vector<bool> open(z.size(), false);
    std::vector<int> stack;
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c)
        if ((r == 0 || c == 0 || r == h - 1 || c == w - 1) && z[size_t(r) * w + c] == N)
          stack.push_back(r * w + c);
    while (!stack.empty()) {
      const int i = stack.back();
      stack.pop_back();
      if (open[size_t(i)]) continue;
      open[size_t(i)] = true;
      const int r = i / w, c = i % w;
      for (const auto& [dr, dc] : {std::pair{0, 1}, {0, -1}, {1, 0}, {-1, 0}}) {
        const int rr = r + dr, cc = c + dc;
        if (rr >= 0 && rr < h && cc >= 0 && cc < w && z[size_t(rr) * w + cc] == N)
          stack.push_back(rr * w + cc);
      }
    }
    const NodeFill plan = plan_node_fill(z.data(), w, h, N);
    int64_t inside = 0;
    for (size_t i = 0; i < z.size(); ++i) {
      const FillKind want = z[i] != N ? FillKind::valued
                            : open[i] ? FillKind::beyond
                                      : FillKind::inside;
      inside += want == FillKind::inside;
      ASSERT_EQ(plan.kind[i], want) << w << " x " << h << ": node " << i;
    }
    EXPECT_EQ(plan.inside, inside);
    EXPECT_GT(inside, 0);
  }
}

// The reach against the distance to every value, counted out, on grids
// wider than the reach with a few values scattered over them.
TEST(NodeFill, ReachIsTheStraightLineDistanceToTheNearestValue) {
  std::mt19937 random(7);
  for (const auto& [w, h, values] : {std::tuple{260, 9, 3}, {31, 240, 2}, {150, 150, 5}}) {
    std::vector<float> z(size_t(w) * h, N);
    std::vector<std::pair<int, int>> at;
    for (int k = 0; k < values; ++k) {
      const int r = int(random() % unsigned(h)), c = int(random() % unsigned(w));
      z[size_t(r) * w + c] = 10.0f;
      at.push_back({r, c});
    }
    const NodeFill plan = plan_node_fill(z.data(), w, h, N);
    int64_t beyond = 0;
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c) {
        if (z[size_t(r) * w + c] != N) continue;
        double nearest = 1e9;
        for (auto [vr, vc] : at) nearest = std::min(nearest, std::hypot(r - vr, c - vc));
        const FillKind want = nearest <= fill_distance ? FillKind::beyond : FillKind::out_of_reach;
        beyond += want == FillKind::beyond;
        ASSERT_EQ(plan.kind[size_t(r) * w + c], want) << w << " x " << h << ": " << r << ", " << c;
      }
    EXPECT_EQ(plan.beyond, beyond);
    EXPECT_EQ(plan.inside, 0);
  }
}

TEST(NodeFill, NothingToFillFrom) {
  const std::vector<float> empty(12, N);
  const NodeFill none = plan_node_fill(empty.data(), 4, 3, N);
  EXPECT_EQ(none.out_of_reach, 12);
  EXPECT_FALSE(none.any());
  EXPECT_EQ(none.search_distance, 0.0);
  const std::vector<float> full(12, 3.0f);
  EXPECT_FALSE(plan_node_fill(full.data(), 4, 3, N).any());
}

TEST(NodeFill, AWideHoleWidensTheSearch) {
  // A ring of values round a hole of 250 x 1 nodes.
  const int w = 252, h = 3;
  std::vector<float> z(size_t(w) * h, 1.0f);
  for (int c = 1; c < w - 1; ++c) z[size_t(w) + c] = N;
  const NodeFill plan = plan_node_fill(z.data(), w, h, N);
  EXPECT_EQ(plan.inside, 250);
  EXPECT_EQ(plan.widest_hole, 250);
  EXPECT_EQ(plan.search_distance, 251.0);
}

TEST(NodeFill, KeepsThePlannedValuesAndCountsThem) {
  // 1 x 104: a value at the left end; GDAL, searching farther, filled all
  // but the last node.
  const int w = 104;
  std::vector<float> z(w, N);
  z[0] = 5.0f;
  const NodeFill plan = plan_node_fill(z.data(), w, 1, N);
  EXPECT_EQ(plan.beyond, fill_distance);
  EXPECT_EQ(plan.out_of_reach, w - 1 - fill_distance);
  std::vector<float> filled(w, 5.0f);
  filled[w - 1] = N;
  const FillCounts counts = keep_planned_fill(plan, filled.data(), N);
  EXPECT_EQ(counts.beyond, fill_distance);
  EXPECT_EQ(counts.inside, 0);
  EXPECT_EQ(counts.without_value, w - 1 - fill_distance);
  EXPECT_EQ(counts.filled(), fill_distance);
  for (int c = 0; c < w; ++c) EXPECT_EQ(filled[c], c <= fill_distance ? 5.0f : N) << c;
}

}  // namespace

// Ordering by position and merging of equal positions.
#include "interp/crossing_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

using namespace kelvane;

namespace {

struct OrderCase {
  const char* name;
  std::vector<float> positions, values;
  std::vector<float> expected_positions, expected_values;
};

TEST(CrossingOrder, SortsAndMerges) {
  const float just_above_2 = std::nextafter(2.0f, 3.0f);
  const std::vector<OrderCase> cases = {
      {"unordered", {3, 1, 2}, {30, 10, 20}, {1, 2, 3}, {10, 20, 30}},
      {"ring met twice", {5, 7, 5}, {100, 200, 100}, {5, 7}, {100, 200}},
      {"three at one place", {4, 4, 4}, {1, 2, 3}, {4}, {3}},
      {"later of a pair survives", {1, 2, 2, 3}, {10, 20, 30, 40}, {1, 2, 3}, {10, 30, 40}},
      {"two runs",
       {0, 2, 2, 3, 4, 4, 4, 5},
       {0, 1, 2, 3, 4, 5, 6, 7},
       {0, 2, 3, 4, 5},
       {0, 2, 3, 6, 7}},
      {"already increasing", {1, 2, 3, 4}, {4, 3, 2, 1}, {1, 2, 3, 4}, {4, 3, 2, 1}},
      {"negative positions", {0, -1, -3.5f}, {1, 2, 3}, {-3.5f, -1, 0}, {3, 2, 1}},
      {"last-bit neighbours kept", {just_above_2, 2}, {1, 2}, {2, just_above_2}, {2, 1}},
      // Equal positions keep their order of discovery, so the last found wins.
      {"ties by discovery", {2, 1, 2, 2}, {50, 10, 60, 70}, {1, 2}, {10, 70}},
  };
  for (const OrderCase& c : cases) {
    CrossingList list;
    const int n = int(c.positions.size());
    std::copy(c.positions.begin(), c.positions.end(), list.positions.begin());
    std::copy(c.values.begin(), c.values.end(), list.values.begin());
    const int count = order_crossings(list, n);
    ASSERT_EQ(count, int(c.expected_positions.size())) << c.name;
    EXPECT_EQ(std::vector<float>(list.positions.begin(), list.positions.begin() + count),
              c.expected_positions)
        << c.name;
    EXPECT_EQ(std::vector<float>(list.values.begin(), list.values.begin() + count),
              c.expected_values)
        << c.name;
  }
}

// The order as a comparison of positions gives it, ties in order of
// discovery, then the merge.
int compared_order(std::vector<float>& positions, std::vector<float>& values, bool stable) {
  std::vector<int> index(positions.size());
  std::iota(index.begin(), index.end(), 0);
  const auto before = [&](int a, int b) {
    if (positions[size_t(a)] < positions[size_t(b)]) return true;
    if (positions[size_t(b)] < positions[size_t(a)]) return false;
    return a < b;
  };
  if (stable)
    std::stable_sort(index.begin(), index.end(),
                     [&](int a, int b) { return positions[size_t(a)] < positions[size_t(b)]; });
  else
    std::sort(index.begin(), index.end(), before);
  std::vector<float> p, v;
  for (int i : index) {
    p.push_back(positions[size_t(i)]);
    v.push_back(values[size_t(i)]);
  }
  positions = p;
  values = v;
  return merge_equal_positions(positions.data(), values.data(), int(positions.size()));
}

std::vector<uint32_t> bits_of(const float* a, int n) {
  std::vector<uint32_t> bits;
  for (int i = 0; i < n; ++i) bits.push_back(std::bit_cast<uint32_t>(a[i]));
  return bits;
}

TEST(CrossingOrder, SameOrderAndSurvivorsAsAComparisonOfPositions) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  std::mt19937 random(18);
  // Few distinct positions, so that ties are common, with both zeros, both
  // infinities, denormals and last-bit neighbours among them.
  const std::vector<float> places = {
      0.0f,  -0.0f, 1e-45f, -1e-45f, 1.0f, std::nextafter(1.0f, 2.0f),
      -1.0f, 49.5f, -inf,   inf,     1e38f};
  // Positions over the whole range of floats, over a grid's few degrees,
  // within a few last bits, and all at one place.
  struct Spread {
    const char* name;
    float (*position)(uint32_t r, const std::vector<float>& places);
  };
  const Spread spreads[] = {
      {"wide",
       [](uint32_t r, const std::vector<float>& p) {
         return r % 4 == 0 ? p[r / 4 % p.size()] : float(int(r / 4 % 2001) - 1000) * 0.01f;
       }},
      {"degrees",
       [](uint32_t r, const std::vector<float>&) { return 49.5f + float(r % 5000) * 1e-4f; }},
      {"last bits",
       [](uint32_t r, const std::vector<float>&) {
         return std::bit_cast<float>(std::bit_cast<uint32_t>(49.5f) + r % 7);
       }},
      {"one place", [](uint32_t, const std::vector<float>&) { return 7.25f; }},
  };
  for (const Spread& spread : spreads) {
    for (int n : {3, 4, 17, 300, crossing_capacity}) {
      for (bool with_nan : {false, true}) {
        CrossingList list;
        std::vector<float> positions(static_cast<size_t>(n)), values(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
          positions[size_t(i)] = spread.position(uint32_t(random()), places);
          values[size_t(i)] = float(i);
        }
        if (with_nan) positions[size_t(n / 2)] = std::numeric_limits<float>::quiet_NaN();
        std::copy(positions.begin(), positions.end(), list.positions.begin());
        std::copy(values.begin(), values.end(), list.values.begin());
        const int count = order_crossings(list, n);
        // Without NaN the comparison is a total order, which a stable sort
        // gives; a NaN leaves the order to the comparison sort itself.
        const int expected = compared_order(positions, values, !with_nan);
        ASSERT_EQ(count, expected) << spread.name << " " << n;
        EXPECT_EQ(bits_of(list.positions.data(), count), bits_of(positions.data(), expected))
            << spread.name << " " << n;
        EXPECT_EQ(bits_of(list.values.data(), count), bits_of(values.data(), expected))
            << spread.name << " " << n;
      }
    }
  }
}

}  // namespace

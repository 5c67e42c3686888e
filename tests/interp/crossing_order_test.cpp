// Ordering by position and merging of equal positions.
#include "interp/crossing_order.h"

#include <gtest/gtest.h>

#include <cmath>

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

}  // namespace

#include "interp/crossing_order.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

namespace kelvane {

namespace {

// The index array and the scratch array of one ordering; sized to the list.
struct OrderScratch {
  std::vector<int16_t> index = std::vector<int16_t>(crossing_capacity);
  std::vector<float> scratch = std::vector<float>(crossing_capacity);
};

// Entry i of a becomes the old entry index[i], through the scratch array.
void reorder_by_index(float* a, const int16_t* index, int n, float* scratch) {
  for (int i = 0; i < n; ++i) scratch[i] = a[index[i]];
  std::copy(scratch, scratch + n, a);
}

}  // namespace

int merge_equal_positions(float* positions, float* values, int n) {
  int dropped = 0;
  for (int j = 1; j < n; ++j) {
    // positions[j - 1] is compared as it stood before this loop moved
    // anything: entries only move down by at least one place per drop, and
    // j - 1 - dropped < j - 1 is written only after it has been read.
    if (positions[j - 1] == positions[j]) ++dropped;
    if (dropped > 0) {
      positions[j - dropped] = positions[j];
      values[j - dropped] = values[j];
    }
  }
  return n - dropped;
}

int order_crossings(CrossingList& list, int n) {
  thread_local OrderScratch work;
  int16_t* index = work.index.data();
  std::iota(index, index + n, int16_t(0));
  const float* positions = list.positions.data();
  std::sort(index, index + n, [positions](int16_t a, int16_t b) {
    if (positions[a] < positions[b]) return true;
    if (positions[b] < positions[a]) return false;
    return a < b;  // equal positions: order of discovery
  });
  reorder_by_index(list.values.data(), index, n, work.scratch.data());
  reorder_by_index(list.positions.data(), index, n, work.scratch.data());
  return merge_equal_positions(list.positions.data(), list.values.data(), n);
}

}  // namespace kelvane

#include "interp/crossing_order.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numeric>

namespace kelvane {

namespace {

// The index array, the sort keys and the scratch array of one ordering;
// sized to the list.
struct OrderScratch {
  std::vector<int16_t> index = std::vector<int16_t>(crossing_capacity);
  std::vector<uint64_t> keys = std::vector<uint64_t>(crossing_capacity);
  std::vector<float> scratch = std::vector<float>(crossing_capacity);
};

// Entry i of a becomes the old entry index[i], through the scratch array.
void reorder_by_index(float* a, const int16_t* index, int n, float* scratch) {
  for (int i = 0; i < n; ++i) scratch[i] = a[index[i]];
  std::copy(scratch, scratch + n, a);
}

// The bits of a position that is not NaN as an unsigned number in the order
// of the positions: -0 and +0 give the same number, as they compare equal.
uint32_t position_order_bits(float position) {
  if (position == 0.0f) position = 0.0f;
  const uint32_t bits = std::bit_cast<uint32_t>(position);
  return (bits & 0x80000000u) ? ~bits : bits | 0x80000000u;
}

// The order of positions, ties in order of discovery, by 64-bit keys: the
// position's order bits above the discovery index. As that order is total
// on positions that are not NaN, the sorted keys are the one permutation the
// comparison below gives. Returns false, leaving index untouched, when a
// position is NaN.
bool order_by_keys(const float* positions, int n, uint64_t* keys, int16_t* index) {
  for (int i = 0; i < n; ++i) {
    if (std::isnan(positions[i])) return false;
    keys[i] = uint64_t(position_order_bits(positions[i])) << 32 | uint32_t(i);
  }
  std::sort(keys, keys + n);
  for (int i = 0; i < n; ++i) index[i] = int16_t(keys[i] & 0xffffffffu);
  return true;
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
  const float* positions = list.positions.data();
  if (!order_by_keys(positions, n, work.keys.data(), index)) {
    // A NaN compares as equal to every position; the comparison sort keeps
    // what it makes of that.
    std::iota(index, index + n, int16_t(0));
    std::sort(index, index + n, [positions](int16_t a, int16_t b) {
      if (positions[a] < positions[b]) return true;
      if (positions[b] < positions[a]) return false;
      return a < b;  // equal positions: order of discovery
    });
  }
  reorder_by_index(list.values.data(), index, n, work.scratch.data());
  reorder_by_index(list.positions.data(), index, n, work.scratch.data());
  return merge_equal_positions(list.positions.data(), list.values.data(), n);
}

}  // namespace kelvane

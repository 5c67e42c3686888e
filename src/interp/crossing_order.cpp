#include "interp/crossing_order.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <utility>
#include <vector>

namespace kelvane {

namespace {

// Lists up to this long are sorted by comparison, longer ones by radix.
constexpr int comparison_sort_limit = 256;

// The index array, the sort keys (two arrays for the radix passes) and the
// scratch array of one ordering, one per thread: grown to the longest list
// the thread has ordered.
struct OrderScratch {
  std::vector<int32_t> index;
  std::vector<uint64_t> keys;
  std::vector<uint64_t> sorted;
  std::vector<float> scratch;
  std::vector<uint32_t> counts;  // of one radix digit

  void reserve(int n) {
    if (index.size() >= size_t(n)) return;
    const size_t room = std::max(size_t(n), 2 * index.size());
    index.resize(room);
    keys.resize(room);
    sorted.resize(room);
    scratch.resize(room);
  }
};

// Entry i of a becomes the old entry index[i], through the scratch array.
void reorder_by_index(float* a, const int32_t* index, int n, float* scratch) {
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

// Sorts keys whose low 32 bits increase with their place by their high 32
// bits. Only the low `bits` of the high half differ between keys (those
// above are the common prefix of the smallest and the largest); they are
// sorted a digit at a time from the lowest, each pass stable, which leaves
// the keys sorted as whole numbers. Returns the array that holds the result
// (keys or other).
uint64_t* radix_sort_keys(uint64_t* keys, uint64_t* other, int n, int bits,
                          std::vector<uint32_t>& count) {
  constexpr int widest_digit = 11;
  const int passes = (bits + widest_digit - 1) / widest_digit;
  const int width = (bits + passes - 1) / passes;
  const uint32_t mask = (uint32_t(1) << width) - 1;
  for (int d = 0; d < passes; ++d) {
    const int shift = 32 + d * width;
    count.assign(size_t(mask) + 1, 0);
    for (int i = 0; i < n; ++i) ++count[(keys[i] >> shift) & mask];
    uint32_t start = 0;
    for (uint32_t& c : count) start += std::exchange(c, start);
    for (int i = 0; i < n; ++i) other[count[(keys[i] >> shift) & mask]++] = keys[i];
    std::swap(keys, other);
  }
  return keys;
}

// The order of positions, ties in order of discovery, by 64-bit keys: the
// position's order bits above the discovery index. As that order is total
// on positions that are not NaN, the sorted keys are the one permutation the
// comparison below gives. Returns false, leaving index untouched, when a
// position is NaN.
bool order_by_keys(const float* positions, int n, OrderScratch& work) {
  uint64_t* keys = work.keys.data();
  uint32_t lowest = UINT32_MAX, highest = 0;
  for (int i = 0; i < n; ++i) {
    if (std::isnan(positions[i])) return false;
    const uint32_t bits = position_order_bits(positions[i]);
    lowest = std::min(lowest, bits);
    highest = std::max(highest, bits);
    keys[i] = uint64_t(bits) << 32 | uint32_t(i);
  }
  if (n <= comparison_sort_limit)
    std::sort(keys, keys + n);
  else if (lowest != highest)
    keys = radix_sort_keys(keys, work.sorted.data(), n, 32 - std::countl_zero(lowest ^ highest),
                           work.counts);
  for (int i = 0; i < n; ++i) work.index[size_t(i)] = int32_t(keys[i] & 0xffffffffu);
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
  if (n < 2) return n;  // nothing to order or merge
  thread_local OrderScratch work;
  work.reserve(n);
  int32_t* index = work.index.data();
  const float* positions = list.positions.data();
  if (!order_by_keys(positions, n, work)) {
    // A NaN compares as equal to every position; the comparison sort keeps
    // what it makes of that.
    std::iota(index, index + n, int32_t(0));
    std::sort(index, index + n, [positions](int32_t a, int32_t b) {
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

// Fuzz target: the crossing search of both kinds of grid line and the
// ordering of its result.
//
// Input: 10 bytes of search choices, then a data set blob (data_set_blob.h).
//   bytes 0..3  float32 little-endian: a latitude line to search
//   bytes 4..7  float32 little-endian: a longitude line to search
//   bytes 8..9  uint16 little-endian w: the limit, 1 + w % 5000 (5000 for 0),
//               or none when the high bit of w is set
// Besides these two, every search is also made at grid values taken from the
// data set: the first header's box ends and middle and the first line's first
// point, so that vertices on the line and box edges are met often.
//
// Every search is compared with an independent model of the walk
// (reference_walk.h): both end the run, or both return the same crossings
// bit for bit. When the data set loads into memory, the in-memory index must
// find exactly what the walk finds, and report too many crossings exactly
// where the walk ends the run with "Too many hits". The ordering must give strictly increasing
// positions and keep, of every run of equal positions, the value of the last one discovered.
// On the ordered crossings, the spline evaluated node after node with its interval carried
// along must give exactly what the search per node gives.
#include "interp/crossing_search.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/error.h"
#include "data_set_blob.h"
#include "fuzz_check.h"
#include "fuzz_process.h"
#include "input/contour_files.h"
#include "interp/crossing_list.h"
#include "interp/crossing_order.h"
#include "interp/spline.h"
#include "reference_walk.h"

#if __has_include("index/contour_index.h")
#include "index/contour_index.h"
#include "input/contour_loader.h"

using namespace kelvane;
#define KELVANE_FUZZ_INDEX 1
#else
struct ContourIndex {};
#endif

namespace {

constexpr size_t choice_bytes = 10;

uint32_t u32_at(std::span<const uint8_t> b, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i)
    if (at + i < b.size()) v |= uint32_t(b[at + i]) << (8 * i);
  return v;
}

float f32_at(std::span<const uint8_t> b, size_t at) {
  const uint32_t bits = u32_at(b, at);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

bool same_bits(float a, float b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// The grid values to search along one axis.
std::vector<float> search_values(const DataSetBlob& d, SearchAxis axis, float chosen) {
  std::vector<float> g{chosen};
  // Header 0: data_offset, lon_min, lon_max, lat_min, lat_max after the count.
  const size_t box = axis == SearchAxis::latitude ? 2 + 12 : 2 + 4;
  if (d.hdr.size() >= box + 8) {
    const float lo = f32_at(d.hdr, box), hi = f32_at(d.hdr, box + 4);
    g.push_back(lo);
    g.push_back(hi);
    g.push_back(float((double(lo) + double(hi)) * 0.5));
  }
  if (d.hdr.size() >= 6) {
    const size_t offset = u32_at(d.hdr, 2);
    const size_t point = offset + 18 + (axis == SearchAxis::latitude ? 0 : 4);
    if (offset < d.bin.size() && point + 4 <= d.bin.size()) g.push_back(f32_at(d.bin, point));
  }
  return g;
}

// Checks order_crossings on the n crossings the search found against the
// model: a stable sort by position, then of every run of equal positions the
// entry discovered last. Returns the count after merging.
int check_order(CrossingList& list, int n) {
  std::vector<int> index(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) index[size_t(i)] = i;
  std::stable_sort(index.begin(), index.end(),
                   [&](int a, int b) { return list.positions[a] < list.positions[b]; });
  std::vector<float> positions, values;
  for (size_t i = 0; i < index.size(); ++i) {
    const bool last_of_run =
        i + 1 == index.size() || list.positions[index[i]] != list.positions[index[i + 1]];
    if (!last_of_run) continue;
    positions.push_back(list.positions[index[i]]);
    values.push_back(list.values[index[i]]);
  }
  const int merged = order_crossings(list, n);
  fuzz_check(size_t(merged) == positions.size(), "the count after merging");
  for (int i = 1; i < merged; ++i)
    fuzz_check(list.positions[i - 1] < list.positions[i], "positions strictly increasing");
  for (int i = 0; i < merged; ++i) {
    fuzz_check(same_bits(list.positions[i], positions[size_t(i)]), "an ordered position");
    fuzz_check(same_bits(list.values[i], values[size_t(i)]), "the value kept by a merge");
  }
  return merged;
}

// splint's result, value and distance bits, or its error text.
struct SplineOutcome {
  int result = 0;
  float value = 0, distance = 0;
  std::string error;
};

template <typename Evaluate>
SplineOutcome spline_outcome(Evaluate&& evaluate) {
  SplineOutcome o;
  try {
    o.result = evaluate(&o.value, &o.distance);
  } catch (const Error& e) {
    o.error = e.text();
  }
  return o;
}

// Checks the spline cursor on the ordered crossings: at every crossing, its
// float neighbours and the middles between crossings, first eastward, then
// back westward, then in an order that jumps, it evaluates exactly as
// splint's search does.
void check_spline_cursor(const CrossingList& list, int n) {
  if (n < 3) return;
  std::vector<float> y2(static_cast<size_t>(n)), u(static_cast<size_t>(n));
  spline_setup(list.positions.data(), list.values.data(), n, natural_end_slope, natural_end_slope,
               y2.data(), u.data(), 0.5f);
  std::vector<float> along;
  for (int i = 0; i < n; ++i) {
    const float x = list.positions[size_t(i)];
    along.push_back(std::nextafter(x, -INFINITY));
    along.push_back(x);
    along.push_back(std::nextafter(x, INFINITY));
    if (i + 1 < n) along.push_back(float((double(x) + list.positions[size_t(i) + 1]) / 2));
  }
  const size_t forward = along.size();
  for (size_t k = forward; k-- > 0;) along.push_back(along[k]);
  for (size_t k = 0; k < forward; ++k) along.push_back(along[(k * 7919) % forward]);
  SplineCursor cursor(list.positions.data(), list.values.data(), y2.data(), n);
  for (float x : along) {
    const SplineOutcome searched = spline_outcome([&](float* v, float* d) {
      return splint(list.positions.data(), list.values.data(), y2.data(), n, x, v, d, 50.0f, 1);
    });
    const SplineOutcome carried =
        spline_outcome([&](float* v, float* d) { return cursor.evaluate(x, v, d, 50.0f, 1); });
    fuzz_check(carried.result == searched.result && carried.error == searched.error &&
                   same_bits(carried.value, searched.value) &&
                   same_bits(carried.distance, searched.distance),
               "the spline cursor evaluates as the search");
  }
}

#ifdef KELVANE_FUZZ_INDEX
// The index's search at g: count, or too_many_crossings.
void compare_index(const ContourIndex& index, SearchAxis axis, float g, int limit, bool walk_ended,
                   const CrossingList& walk, int n) {
  CrossingList list;
  const int m = axis == SearchAxis::latitude ? find_crossings_at_latitude(index, g, list, limit)
                                             : find_crossings_at_longitude(index, g, list, limit);
  if (walk_ended) {
    // A data set that loads is consistent: the walk can only have had too many hits.
    fuzz_check(m == too_many_crossings, "the index returned where the walk had too many hits");
    return;
  }
  fuzz_check(m != too_many_crossings, "the index had too many hits where the walk had not");
  fuzz_check(m == n, "the index's number of crossings");
  for (int i = 0; i < n; ++i) {
    fuzz_check(same_bits(list.positions[i], walk.positions[i]), "the index's crossing position");
    fuzz_check(same_bits(list.values[i], walk.values[i]), "the index's crossing value");
  }
}
#endif

void search_and_compare(ContourFileSet& files, const DataSetBlob& d, const ContourIndex* index,
                        SearchAxis axis, float g, int limit) {
  const ReferenceCrossings expected = reference_crossings(d, axis, g, limit);
  CrossingList list;
  int n = 0;
  bool ended = false;
  try {
    n = axis == SearchAxis::latitude ? find_crossings_at_latitude(files, g, list, limit)
                                     : find_crossings_at_longitude(files, g, list, limit);
    ended = n == too_many_crossings;
  } catch (const Error& e) {
    fuzz_check(e.kind() == ErrorKind::data_set,
               "the search failed for another reason than the data");
    ended = true;
  }
  if (ended) {
    fuzz_check(expected.ends_run, "the search ended the run on a line it can search");
#ifdef KELVANE_FUZZ_INDEX
    if (index) compare_index(*index, axis, g, limit, true, list, 0);
#endif
    return;
  }
  fuzz_check(!expected.ends_run, "the search returned where it must end the run");
  fuzz_check(n >= 0 && (limit == 0 || n < limit), "the search's count");
  fuzz_check(size_t(n) == expected.positions.size(), "the number of crossings");
  for (int i = 0; i < n; ++i) {
    fuzz_check(same_bits(list.positions[i], expected.positions[i]), "a crossing's position");
    fuzz_check(same_bits(list.values[i], expected.values[i]), "a crossing's value");
  }
#ifdef KELVANE_FUZZ_INDEX
  if (index) compare_index(*index, axis, g, limit, false, list, n);
#else
  (void)index;
#endif
  check_spline_cursor(list, check_order(list, n));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  start_fuzz_process(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  clear_work_directory();
  const std::span<const uint8_t> blob(data, size);
  const float phi = f32_at(blob, 0);
  const float lambda = f32_at(blob, 4);
  const uint32_t w = u32_at(blob, 8) & 0xffff;
  const int limit = w == 0 ? crossing_limit : (w & 0x8000) ? 0 : 1 + int(w % crossing_limit);
  const DataSetBlob d =
      split_data_set(size > choice_bytes ? blob.subspan(choice_bytes) : std::span<const uint8_t>());
  write_data_set("in", d);
  ContourFileSet files;
  try {
    open_contour_files("in", files);
  } catch (const Error&) {
    return 0;
  }
  std::optional<ContourIndex> index;
#ifdef KELVANE_FUZZ_INDEX
  ContourData loaded;
  std::string error;
  if (load_contour_data(files, loaded, &error)) index = build_contour_index(loaded);
#endif
  const ContourIndex* in_memory = index ? &*index : nullptr;
  for (float g : search_values(d, SearchAxis::latitude, phi))
    search_and_compare(files, d, in_memory, SearchAxis::latitude, g, limit);
  for (float g : search_values(d, SearchAxis::longitude, lambda))
    search_and_compare(files, d, in_memory, SearchAxis::longitude, g, limit);
  return 0;
}

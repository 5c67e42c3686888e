#include "pipeline/combine.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <stdexcept>
#include <vector>

#include "core/error.h"
#include "pipeline/ordered_lines.h"
#include "pipeline/pass_lines.h"

namespace kelvane {

float combine_node(float z1, float d1, float z2, float d2, int32_t* coincided) {
  if (d1 < 0.0f && d2 < 0.0f) {
    ++*coincided;
    return MISSING_DATA_VALUE;
  }
  if (d1 < 0.0f) return z2;
  if (d2 < 0.0f) return z1;
  if (d1 == 0.0f) return z1;
  if (d2 == 0.0f) return z2;
  const double d1_squared = double(d1) * d1, d2_squared = double(d2) * d2;
  const double d1_fourth = d1_squared * d1_squared, d2_fourth = d2_squared * d2_squared;
  return float((z1 * d2_fourth + z2 * d1_fourth) / (d1_fourth + d2_fourth));
}

uint8_t image_byte(float v, float min_z, float range) {
  if (range == 0.0f) return 0;
  const double scaled = std::trunc((double(v) - min_z) / range * 255.0);
  if (!std::isfinite(scaled)) return 0;
  if (std::fabs(scaled) < 9.0e15) return uint8_t(int64_t(scaled) & 0xff);
  // The low eight bits of the truncated integer, also beyond any integer type.
  double low = std::fmod(scaled, 256.0);
  if (low < 0) low += 256.0;
  return uint8_t(low);
}

namespace {

// Nodes combined per block of rows.
constexpr size_t combination_block_nodes = size_t(1) << 18;

// Rows per block of the combination's progress.
size_t combination_block_rows(const GridSettings& s, LineRange rows) {
  return std::clamp<size_t>(combination_block_nodes / size_t(s.nlon), 1,
                            size_t(std::max<int64_t>(rows.count(), 1)));
}

}  // namespace

namespace {

#ifdef __SSE2__
// combine_node on four nodes at a time, in the same double operations; the
// rules are applied as selections from the last to the first, so the first
// that fits wins, and the weighted value (computed for every node) is only
// kept where rule 6 applies. Returns the coincided nodes among the four,
// or -1, with nothing stored, when a value is not a number.
int combine_four(const NodeSample* a, const float* z2, const float* d2, float* values) {
  const __m128 pair01 = _mm_loadu_ps(&a[0].z), pair23 = _mm_loadu_ps(&a[2].z);
  const __m128 z1 = _mm_shuffle_ps(pair01, pair23, _MM_SHUFFLE(2, 0, 2, 0));
  const __m128 d1 = _mm_shuffle_ps(pair01, pair23, _MM_SHUFFLE(3, 1, 3, 1));
  const __m128 z = _mm_loadu_ps(z2), d = _mm_loadu_ps(d2);
  const auto weighted = [](__m128 z1f, __m128 d1f, __m128 zf, __m128 df) {
    const __m128d z1d = _mm_cvtps_pd(z1f), d1d = _mm_cvtps_pd(d1f);
    const __m128d zd = _mm_cvtps_pd(zf), dd = _mm_cvtps_pd(df);
    const __m128d d1_squared = _mm_mul_pd(d1d, d1d), d2_squared = _mm_mul_pd(dd, dd);
    const __m128d d1_fourth = _mm_mul_pd(d1_squared, d1_squared);
    const __m128d d2_fourth = _mm_mul_pd(d2_squared, d2_squared);
    const __m128d sum = _mm_add_pd(_mm_mul_pd(z1d, d2_fourth), _mm_mul_pd(zd, d1_fourth));
    return _mm_cvtpd_ps(_mm_div_pd(sum, _mm_add_pd(d1_fourth, d2_fourth)));
  };
  const __m128 low = weighted(z1, d1, z, d);
  const __m128 high = weighted(_mm_movehl_ps(z1, z1), _mm_movehl_ps(d1, d1), _mm_movehl_ps(z, z),
                               _mm_movehl_ps(d, d));
  __m128 v = _mm_movelh_ps(low, high);
  const auto select = [](__m128 mask, __m128 yes, __m128 no) {
    return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no));
  };
  const __m128 zero = _mm_setzero_ps();
  const __m128 d1_missing = _mm_cmplt_ps(d1, zero), d2_missing = _mm_cmplt_ps(d, zero);
  v = select(_mm_cmpeq_ps(d, zero), z, v);
  v = select(_mm_cmpeq_ps(d1, zero), z1, v);
  v = select(d2_missing, z1, v);
  v = select(d1_missing, z, v);
  const __m128 neither = _mm_and_ps(d1_missing, d2_missing);
  v = select(neither, _mm_set1_ps(MISSING_DATA_VALUE), v);
  // A value that is not a number keeps the bits that combine_node gives it,
  // which depend on the order of the operands the compiler chose there.
  if (_mm_movemask_ps(_mm_cmpunord_ps(v, v)) != 0) return -1;
  _mm_storeu_ps(values, v);
  return __builtin_popcount(unsigned(_mm_movemask_ps(neither)));
}

// image_byte of two values whose scale positions fit a 32-bit integer
// (converting truncates toward zero, as std::trunc); false, with nothing
// stored, when one does not.
bool two_bytes(const float* v, double min_z, double range, uint8_t* image) {
  const __m128d x =
      _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(v))));
  const __m128d scaled = _mm_mul_pd(
      _mm_div_pd(_mm_sub_pd(x, _mm_set1_pd(min_z)), _mm_set1_pd(range)), _mm_set1_pd(255.0));
  const __m128d magnitude = _mm_andnot_pd(_mm_set1_pd(-0.0), scaled);
  if (_mm_movemask_pd(_mm_cmplt_pd(magnitude, _mm_set1_pd(2147483648.0))) != 3) return false;
  const __m128i n = _mm_cvttpd_epi32(scaled);
  image[0] = uint8_t(_mm_cvtsi128_si32(n) & 0xff);
  image[1] = uint8_t(_mm_cvtsi128_si32(_mm_srli_si128(n, 4)) & 0xff);
  return true;
}
#endif

}  // namespace

void combine_nodes(const NodeSample* a, const float* z2, const float* d2, size_t count, float min_z,
                   float range, float* values, uint8_t* image, CombinedRange* value_range) {
  size_t k = 0;
#ifdef __SSE2__
  for (; k + 4 <= count; k += 4) {
    const int coincided = combine_four(a + k, z2 + k, d2 + k, values + k);
    if (coincided >= 0) {
      value_range->coincided += coincided;
    } else {
      for (size_t m = k; m < k + 4; ++m)
        values[m] = combine_node(a[m].z, a[m].distance, z2[m], d2[m], &value_range->coincided);
    }
    for (size_t m = k; m < k + 4; m += 2)
      if (range == 0.0f || !two_bytes(values + m, min_z, range, image + m)) {
        image[m] = image_byte(values[m], min_z, range);
        image[m + 1] = image_byte(values[m + 1], min_z, range);
      }
  }
#endif
  for (; k < count; ++k) {
    values[k] = combine_node(a[k].z, a[k].distance, z2[k], d2[k], &value_range->coincided);
    image[k] = image_byte(values[k], min_z, range);
  }
  for (k = 0; k < count; ++k) value_range->add(values[k]);
}

CombinedGrid latitude_pass_combined(PipelineState& st, const BorderTable& border, LineRange rows,
                                    PassStore& longitude, GridSink& sink,
                                    const std::function<void()>& between,
                                    int32_t* latitude_violations) {
  const GridSettings& s = st.s;
  const size_t nlon = size_t(s.nlon);
  const NodeSample* const longitude_rows = longitude.records_in_place();
  if (!longitude_rows) throw std::logic_error("the longitude store is not in memory");
  // The sink's first failure and the first row it failed to take: -1 when it
  // failed to open, none_failed when it has not failed.
  constexpr int64_t none_failed = std::numeric_limits<int64_t>::max();
  std::exception_ptr failure;
  int64_t failed_row = none_failed;
  GridSink* out = &sink;
  try {
    sink.start();
  } catch (...) {
    failure = std::current_exception();
    failed_row = -1;
    out = nullptr;
  }
  float* const values_in_place = out ? out->values_in_place() : nullptr;
  uint8_t* const image_in_place = out ? out->image_in_place() : nullptr;
  const bool in_place = values_in_place && image_in_place;
  // Rows of the grid and the image, by ring slot, for a sink that takes
  // them written; each row's range by slot.
  const size_t slots = size_t(pass_ring_slots(st, LineKind::latitude_line));
  std::vector<float> ring_values(in_place ? 0 : slots * nlon);
  std::vector<uint8_t> ring_image(in_place ? 0 : slots * nlon);
  std::vector<CombinedRange> ring_ranges(slots);
  const float range = float(double(s.max_z) - double(s.min_z));
  CombinedRange grid_range;
  CombinedGrid result;

  PassLineWork work;
  work.on_worker = [&](int64_t i, int64_t slot, const LineNodes& line) {
    const size_t r = size_t(i - rows.first);
    float* values = in_place ? values_in_place + r * nlon : &ring_values[size_t(slot) * nlon];
    uint8_t* image = in_place ? image_in_place + r * nlon : &ring_image[size_t(slot) * nlon];
    CombinedRange& row_range = ring_ranges[size_t(slot)];
    row_range = CombinedRange{};
    combine_nodes(longitude_rows + r * nlon, line.z.data(), line.distance.data(), nlon, s.min_z,
                  range, values, image, &row_range);
  };
  work.in_order = [&](int64_t, int64_t slot, const LineNodes&) {
    const CombinedRange& row_range = ring_ranges[size_t(slot)];
    result.coincided += row_range.coincided;
    grid_range.add(row_range.max);
    grid_range.add(row_range.min);
  };
  work.block_done = [&](int64_t first, int64_t end, int64_t first_slot) {
    if (failure) return;
    const size_t count = size_t(end - first) * nlon;
    try {
      if (in_place)
        out->skip(count);
      else
        out->write(&ring_values[size_t(first_slot) * nlon], &ring_image[size_t(first_slot) * nlon],
                   count);
    } catch (...) {
      failure = std::current_exception();
      failed_row = first - rows.first;
    }
  };
  *latitude_violations =
      run_pass_lines(st, LineKind::latitude_line, "latitude lines", rows, border, work);

  between();
  if (failed_row < 0) std::rethrow_exception(failure);
  const int64_t block_rows = int64_t(combination_block_rows(s, rows));
  st.observer->progress_begin("combining rows", rows.count());
  for (int64_t first = 0; first < rows.count(); first += block_rows) {
    const int64_t end = std::min(rows.count(), first + block_rows);
    if (failed_row < end) std::rethrow_exception(failure);
    st.observer->progress(end);
  }
  // Both ends of the range stay the missing value when no node has a value.
  result.max_z = grid_range.max;
  result.min_z = grid_range.min;
  out->end();
  return result;
}

CombinedGrid combine_rows(PipelineState& st, LineRange rows, PassStore& longitude,
                          PassStore& latitude, GridSink& out) {
  const GridSettings& s = st.s;
  const size_t nlon = size_t(s.nlon);
  const size_t block_rows = combination_block_rows(s, rows);
  std::vector<NodeSample> rows1(block_rows * nlon), rows2(block_rows * nlon);
  std::vector<float> grid_rows(block_rows * nlon);
  std::vector<uint8_t> image_rows(block_rows * nlon);
  const float range = float(double(s.max_z) - double(s.min_z));
  std::vector<CombinedRange> partial(size_t(st.threads));
  CombinedRange grid_range;
  CombinedGrid result;
  st.observer->progress_begin("combining rows", rows.count());
  for (int64_t first = 0; first < rows.count(); first += int64_t(block_rows)) {
    const size_t want = std::min<size_t>(block_rows, size_t(rows.count() - first));
    // Rows are read a block at a time; the rows before a short one are still
    // combined and written, as when reading row by row.
    const size_t got1 = longitude.read(rows1.data(), want * nlon);
    const size_t got2 = latitude.read(rows2.data(), want * nlon);
    const size_t complete = std::min({want, got1 / nlon, got2 / nlon});
    std::fill(partial.begin(), partial.end(), CombinedRange{});
    run_in_parallel(int64_t(complete * nlon), st.threads, [&](int64_t begin, int64_t end, int w) {
      CombinedRange& range_of_part = partial[size_t(w)];
      for (int64_t k = begin; k < end; ++k) {
        const NodeSample a = rows1[size_t(k)], b = rows2[size_t(k)];
        const float v = combine_node(a.z, a.distance, b.z, b.distance, &range_of_part.coincided);
        grid_rows[size_t(k)] = v;
        image_rows[size_t(k)] = image_byte(v, s.min_z, range);
        range_of_part.add(v);
      }
    });
    // The parts follow one another in node order, so taking their extremes
    // in that order keeps the first of equal extremes, like a scan would.
    for (const CombinedRange& p : partial) {
      result.coincided += p.coincided;
      grid_range.add(p.max);
      grid_range.add(p.min);
    }
    out.write(grid_rows.data(), image_rows.data(), complete * nlon);
    if (complete < want)
      throw Error::framed(
          ErrorKind::output,
          "Hit EOF on '" + (got1 / nlon == complete ? longitude : latitude).name() + "'\n");
    st.observer->progress(first + int64_t(want));
  }
  // Both ends of the range stay the missing value when no node has a value.
  result.max_z = grid_range.max;
  result.min_z = grid_range.min;
  out.end();
  return result;
}

CombinedGrid write_grid_values(PipelineState& st, const float* values, size_t nodes,
                               GridSink& out) {
  const GridSettings& s = st.s;
  const float range = float(double(s.max_z) - double(s.min_z));
  std::vector<uint8_t> image(std::min(nodes, combination_block_nodes));
  CombinedRange grid_range;
  for (size_t first = 0; first < nodes; first += image.size()) {
    const size_t count = std::min(image.size(), nodes - first);
    for (size_t k = 0; k < count; ++k) {
      const float v = values[first + k];
      image[k] = image_byte(v, s.min_z, range);
      grid_range.add(v);
    }
    out.write(values + first, image.data(), count);
  }
  out.end();
  CombinedGrid result;
  result.max_z = grid_range.max;
  result.min_z = grid_range.min;
  return result;
}

void add_combined_rows(CombinedGrid& total, const CombinedGrid& next) {
  CombinedRange range;
  range.add(total.max_z);
  range.add(total.min_z);
  range.add(next.max_z);
  range.add(next.min_z);
  total.max_z = range.max;
  total.min_z = range.min;
  total.coincided += next.coincided;
}

}  // namespace kelvane

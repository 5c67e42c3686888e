#include "pipeline/combine.h"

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

void combine_nodes(const NodeSample* a, const float* z2, const float* d2, size_t count, float min_z,
                   float range, float* values, uint8_t* image, CombinedRange* value_range) {
  for (size_t k = 0; k < count; ++k) {
    const float v = combine_node(a[k].z, a[k].distance, z2[k], d2[k], &value_range->coincided);
    values[k] = v;
    image[k] = image_byte(v, min_z, range);
    value_range->add(v);
  }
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

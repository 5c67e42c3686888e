#include "pipeline/combine.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/error.h"
#include "pipeline/ordered_lines.h"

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

// The range and the coincided count of a run of nodes, in node order: the
// first of equal extremes is kept, as a scan of the whole grid keeps it.
struct CombinedRange {
  bool has_value = false;
  float max = MISSING_DATA_VALUE;
  float min = MISSING_DATA_VALUE;
  int32_t coincided = 0;
  void add(float v) {
    if (v == MISSING_DATA_VALUE) return;
    if (!has_value) {
      has_value = true;
      max = min = v;
    } else {
      if (v > max) max = v;
      if (v < min) min = v;
    }
  }
};

}  // namespace

CombinedGrid combine_rows(PipelineState& st, LineRange rows, PassStore& longitude,
                          PassStore& latitude, GridSink& out) {
  const GridSettings& s = st.s;
  const size_t nlon = size_t(s.nlon);
  const size_t block_rows = std::clamp<size_t>(combination_block_nodes / nlon, 1,
                                               size_t(std::max<int64_t>(rows.count(), 1)));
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

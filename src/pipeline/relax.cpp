#include "pipeline/relax.h"

#include <algorithm>
#include <cmath>

#include "core/error.h"
#include "core/grid_settings.h"
#include "interp/spline.h"
#include "pipeline/ordered_lines.h"

namespace kelvane {

namespace {

int sign_of(float d) {
  return d > 0.0f ? 1 : d < 0.0f ? -1 : 0;
}

// The side of v on which the terrain lies in every interval between two
// crossings of equal value v: +1 above, -1 below, 0 not known (or the two
// ways out disagree). Other intervals get 0. One scan forward finds where
// each run of equal values starts, one backward where it ends.
std::vector<int8_t> flat_interval_sides(const float* values, int n) {
  std::vector<int> run_start(static_cast<size_t>(n)), run_end(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    run_start[size_t(i)] = i > 0 && values[i] == values[i - 1] ? run_start[size_t(i - 1)] : i;
  for (int i = n - 1; i >= 0; --i)
    run_end[size_t(i)] = i + 1 < n && values[i] == values[i + 1] ? run_end[size_t(i + 1)] : i;
  std::vector<int8_t> sides(size_t(std::max(n - 1, 0)), 0);
  for (int i = 0; i + 1 < n; ++i) {
    const float v = values[i];
    if (values[i + 1] != v) continue;
    int side = 0;
    bool known = false;
    // Each crossing of v between the interval and the first other value w
    // turns the side over; beside w the terrain lies towards w.
    const int left = run_start[size_t(i)] - 1;
    if (left >= 0) {
      const int m = i - left;
      side = sign_of(values[left] - v) * (m % 2 == 0 ? 1 : -1);
      known = true;
    }
    const int right = run_end[size_t(i + 1)] + 1;
    if (right < n) {
      const int m = right - (i + 1);
      const int right_side = sign_of(values[right] - v) * (m % 2 == 0 ? 1 : -1);
      side = known && right_side != side ? 0 : right_side;
    }
    sides[size_t(i)] = int8_t(side);
  }
  return sides;
}

}  // namespace

void line_bands(const float* positions, const float* values, int n, const float* along,
                size_t count, double spacing, float step, LineBand* out) {
  if (n < 3) {
    std::fill(out, out + count, LineBand{});
    return;
  }
  const std::vector<int8_t> sides = flat_interval_sides(values, n);
  for (size_t j = 0; j < count; ++j) {
    const float x = along[j];
    if (!(x >= positions[0] && x <= positions[n - 1])) {
      out[j] = LineBand{};
      continue;
    }
    const int lo = spline_interval_by_search(positions, n, x);
    const float a = values[lo], b = values[lo + 1];
    double d = std::min(double(x) - positions[lo], double(positions[lo + 1]) - x) / spacing;
    LineBand band;
    if (a != b) {
      band.low = std::min(a, b);
      band.high = std::max(a, b);
    } else {
      d *= 3.0;
      const int side = sides[size_t(lo)];
      band.low = side > 0 ? a : float(double(a) - step);
      band.high = side < 0 ? a : float(double(a) + step);
    }
    band.distance = float(d);
    out[j] = band;
  }
}

RelaxNode relax_node(float z0, const LineBand& longitude, const LineBand& latitude,
                     double median_segment) {
  const bool a = longitude.distance >= 0.0f, b = latitude.distance >= 0.0f;
  // A node without value, or one that neither line bounds, keeps its value.
  if (z0 == MISSING_DATA_VALUE || (!a && !b)) return {z0, z0, z0, 0.0f};
  float low, high, distance;
  if (a && b) {
    low = std::max(longitude.low, latitude.low);
    high = std::min(longitude.high, latitude.high);
    if (low > high) {
      low = std::min(longitude.low, latitude.low);
      high = std::max(longitude.high, latitude.high);
    }
    distance = std::min(longitude.distance, latitude.distance);
  } else {
    const LineBand& only = a ? longitude : latitude;
    low = only.low;
    high = only.high;
    distance = only.distance;
  }
  const double v2 = median_segment * median_segment;
  const double d2 = double(distance) * distance;
  const float weight = float(relax_data_weight / (v2 * v2 * (1.0 + d2 * d2)));
  return {z0, low, high, weight};
}

double median_segment_length(std::vector<double>& lengths) {
  if (lengths.empty()) return 1.0;
  const size_t middle = lengths.size() / 2;
  std::nth_element(lengths.begin(), lengths.begin() + std::ptrdiff_t(middle), lengths.end());
  const double upper = lengths[middle];
  if (lengths.size() % 2 == 1) return upper;
  const double lower = *std::max_element(lengths.begin(), lengths.begin() + std::ptrdiff_t(middle));
  return (lower + upper) / 2.0;
}

int64_t relax_halo_rows(int iterations) {
  return 2 * int64_t(std::max(iterations, 0)) + 2;
}

namespace {

// The differences a node takes part in, as bits: the three along its row
// centred at columns c - 1, c, c + 1, the three along its column centred at
// rows r - 1, r, r + 1, and the four mixed ones whose squares have their
// upper-left corner at (r - 1, c - 1), (r - 1, c), (r, c - 1) and (r, c).
constexpr uint16_t row_terms = 0x7, column_terms = 0x38, mixed_terms = 0x3c0;
constexpr uint16_t all_terms = row_terms | column_terms | mixed_terms;

struct RelaxGrid {
  const RelaxNode* nodes;
  int64_t rows, cols;
  std::vector<uint8_t> valid;
  std::vector<uint16_t> terms;
  std::vector<float> step_scale;  // P_i

  bool ok(int64_t r, int64_t c) const {
    return r >= 0 && r < rows && c >= 0 && c < cols && valid[size_t(r * cols + c)];
  }
};

uint16_t terms_at(const RelaxGrid& g, int64_t r, int64_t c) {
  uint16_t bits = 0, bit = 1;
  for (int64_t q = c - 1; q <= c + 1; ++q, bit <<= 1)
    if (g.ok(r, q - 1) && g.ok(r, q) && g.ok(r, q + 1)) bits |= bit;
  for (int64_t q = r - 1; q <= r + 1; ++q, bit <<= 1)
    if (g.ok(q - 1, c) && g.ok(q, c) && g.ok(q + 1, c)) bits |= bit;
  for (int64_t r0 = r - 1; r0 <= r; ++r0)
    for (int64_t c0 = c - 1; c0 <= c; ++c0, bit <<= 1)
      if (g.ok(r0, c0) && g.ok(r0, c0 + 1) && g.ok(r0 + 1, c0) && g.ok(r0 + 1, c0 + 1)) bits |= bit;
  return bits;
}

// P at a node: its weight and, for every difference it takes part in, the
// difference's weight times the size of its coefficient there times the sum
// of its coefficients' sizes: 8 as the centre of a second difference, 4 at
// its end, 8 in a mixed one (weight 2); 64 inside the grid.
float step_scale_of(float weight, uint16_t terms) {
  static constexpr float parts[10] = {4, 8, 4, 4, 8, 4, 8, 8, 8, 8};
  float p = weight;
  for (int k = 0; k < 10; ++k)
    if (terms & (1u << k)) p += parts[k];
  return p;
}

float clip(float v, const RelaxNode& n) {
  return std::min(std::max(v, n.low), n.high);
}

// The half-gradient of the energy at node i, evaluated at y, in a fixed
// order: the data term, the differences along the row, along the column, and
// the mixed ones. Both forms give the same bits for a node that takes part in
// every difference; the second one skips the checks.
float half_gradient(const RelaxNode& n, const float* y, size_t i, int64_t w, uint16_t terms) {
  const float* at = y + i;
  float sum = n.weight * (at[0] - n.z0);
  // Along the row: centred at c - 1 (an end), c (the centre), c + 1.
  if (terms & 0x1) sum += 1.0f * (at[-2] - 2.0f * at[-1] + at[0]);
  if (terms & 0x2) sum += -2.0f * (at[-1] - 2.0f * at[0] + at[1]);
  if (terms & 0x4) sum += 1.0f * (at[0] - 2.0f * at[1] + at[2]);
  // Along the column.
  if (terms & 0x8) sum += 1.0f * (at[-2 * w] - 2.0f * at[-w] + at[0]);
  if (terms & 0x10) sum += -2.0f * (at[-w] - 2.0f * at[0] + at[w]);
  if (terms & 0x20) sum += 1.0f * (at[0] - 2.0f * at[w] + at[2 * w]);
  // The mixed differences y[k] - y[k + 1] - y[k + w] + y[k + w + 1] of the
  // squares at k = i - w - 1, i - w, i - 1, i: the node is their lower-right,
  // lower-left, upper-right and upper-left corner.
  if (terms & 0x40) sum += 2.0f * (at[-w - 1] - at[-w] - at[-1] + at[0]);
  if (terms & 0x80) sum += -2.0f * (at[-w] - at[-w + 1] - at[0] + at[1]);
  if (terms & 0x100) sum += -2.0f * (at[-1] - at[0] - at[w - 1] + at[w]);
  if (terms & 0x200) sum += 2.0f * (at[0] - at[1] - at[w] + at[w + 1]);
  return sum;
}

float half_gradient_inside(const RelaxNode& n, const float* y, size_t i, int64_t w) {
  const float* at = y + i;
  float sum = n.weight * (at[0] - n.z0);
  sum += 1.0f * (at[-2] - 2.0f * at[-1] + at[0]);
  sum += -2.0f * (at[-1] - 2.0f * at[0] + at[1]);
  sum += 1.0f * (at[0] - 2.0f * at[1] + at[2]);
  sum += 1.0f * (at[-2 * w] - 2.0f * at[-w] + at[0]);
  sum += -2.0f * (at[-w] - 2.0f * at[0] + at[w]);
  sum += 1.0f * (at[0] - 2.0f * at[w] + at[2 * w]);
  sum += 2.0f * (at[-w - 1] - at[-w] - at[-1] + at[0]);
  sum += -2.0f * (at[-w] - at[-w + 1] - at[0] + at[1]);
  sum += -2.0f * (at[-1] - at[0] - at[w - 1] + at[w]);
  sum += 2.0f * (at[0] - at[1] - at[w] + at[w + 1]);
  return sum;
}

}  // namespace

std::vector<float> relax_rows(const RelaxNode* nodes, int64_t rows, int64_t cols, int iterations,
                              int threads, const std::function<bool()>& stop) {
  const size_t count = size_t(rows) * size_t(cols);
  RelaxGrid g{nodes,
              rows,
              cols,
              std::vector<uint8_t>(count),
              std::vector<uint16_t>(count),
              std::vector<float>(count)};
  for (size_t i = 0; i < count; ++i) g.valid[i] = nodes[i].z0 != MISSING_DATA_VALUE;
  std::vector<float> z(count), previous(count), y(count);
  // Every node is computed on its own, so the nodes are shared out in runs
  // that may start inside a row.
  const auto each_node = [&](const auto& f) {
    run_in_parallel(int64_t(count), threads, [&](int64_t begin, int64_t end, int) {
      int64_t r = begin / cols, c = begin % cols;
      for (int64_t i = begin; i < end; ++i) {
        f(size_t(i), r, c);
        if (++c == cols) c = 0, ++r;
      }
    });
  };
  each_node([&](size_t i, int64_t r, int64_t c) {
    g.terms[i] = g.valid[i] ? terms_at(g, r, c) : 0;
    g.step_scale[i] = g.valid[i] ? step_scale_of(nodes[i].weight, g.terms[i]) : 0.0f;
    z[i] = g.valid[i] ? clip(nodes[i].z0, nodes[i]) : nodes[i].z0;
    previous[i] = z[i];
  });
  const int64_t w = cols;
  double t = 1.0;
  for (int k = 0; k < iterations; ++k) {
    if (stop && stop()) throw Error(ErrorKind::cancelled, "");
    const double t_next = (1.0 + std::sqrt(1.0 + 4.0 * t * t)) / 2.0;
    const float momentum = float((t - 1.0) / t_next);
    run_in_parallel(int64_t(count), threads, [&](int64_t begin, int64_t end, int) {
      for (size_t i = size_t(begin); i < size_t(end); ++i)
        y[i] = g.valid[i] ? z[i] + momentum * (z[i] - previous[i]) : z[i];
    });
    // previous (z^(k-1)) is not needed once y is known: it takes z^(k+1).
    run_in_parallel(int64_t(count), threads, [&](int64_t begin, int64_t end, int) {
      for (size_t i = size_t(begin); i < size_t(end); ++i) {
        const uint16_t terms = g.terms[i];
        if (!g.valid[i]) {
          previous[i] = z[i];
          continue;
        }
        const float p = g.step_scale[i];
        const float gradient = terms == all_terms ? half_gradient_inside(nodes[i], y.data(), i, w)
                                                  : half_gradient(nodes[i], y.data(), i, w, terms);
        const float v = p > 0.0f ? y[i] - gradient / p : y[i];
        previous[i] = clip(v, nodes[i]);
      }
    });
    z.swap(previous);
    t = t_next;
  }
  return z;
}

}  // namespace kelvane

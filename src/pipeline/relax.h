// The relaxation: an optional last step that removes the streaks the two
// one-dimensional passes leave along rows and columns, while every node stays
// inside the band of elevations its contours allow.
//
// Bands. Along one grid line, a node in the spline's interval between
// crossings lo and lo + 1 (values v_lo, v_hi) lies in [min, max] of the two
// values. Between equal values v the band is one-sided: walking outward from
// the interval on each side to the first crossing of another value w, across
// m crossings of value v, the terrain lies on side sign(w - v) * (-1)^m of v.
// When the sides known agree the band is [v, v + step] or [v - step, v];
// when they disagree, or neither is known, [v - step, v + step] (step: the
// attribute step of the isopleth clamp). A node's band is the intersection of
// its two lines' bands, or their union when they do not meet; a node that one
// pass leaves without value takes the other's band.
//
// Weights. D is the distance from the node to the nearest crossing along
// either of its lines, in node spacings (metric: distances along a latitude
// line times the cosine of its latitude), times 3 in an interval between
// equal values. V is the median length of the contour segments in node
// spacings. The node's data weight is c = 3 / (V^4 (1 + D^4)): a node near a
// crossing leans to the value the passes gave it, one far from every crossing
// is free within its band. (Measured against the truth of real contour sets,
// bench/relax, a weight of 3 beats heavier ones such as 1200 on both the
// error and the error of the slopes: the bands already hold the nodes near
// the crossings.)
//
// Energy. With z0 the combined grid,
//   E(z) = sum c_i (z_i - z0_i)^2 + sum (z[r][c-1] - 2 z[r][c] + z[r][c+1])^2
//        + sum (z[r-1][c] - 2 z[r][c] + z[r+1][c])^2
//        + 2 sum (z[r][c] - z[r][c+1] - z[r+1][c] + z[r+1][c+1])^2,
// each difference only where all its nodes have a value, is minimised subject
// to low_i <= z_i <= high_i by K projected Nesterov steps:
//   z^0 = clip(z0), t_0 = 1, t_{k+1} = (1 + sqrt(1 + 4 t_k^2)) / 2,
//   y = z^k + ((t_k - 1) / t_{k+1}) (z^k - z^{k-1}),
//   z^{k+1} = clip(y - g(y) / P),
// g the half-gradient of E and P_i the absolute row sum of its operator at
// node i (c_i + 64 inside the grid), which keeps every step stable.
//
// Determinism. The arithmetic is float32 in a fixed order per node, and the
// step coefficients depend on k only: there is no reduction over nodes, so
// the result is the same bits at every thread count. A node's value after K
// steps depends only on the nodes within 2K rows and columns of it, so a
// window of rows computed with relax_halo_rows(K) extra rows on each side
// (where the grid has them) gives the whole grid's bits for its own rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace kelvane {

// The scale of the data weight.
constexpr double relax_data_weight = 3.0;

// The band and distance of one node along one grid line. A node outside the
// line's crossings (or on a line of fewer than three) has none: distance < 0.
struct LineBand {
  float low = 0.0f;
  float high = 0.0f;
  float distance = -1.0f;  // to the nearest crossing, in node spacings
};

// The bands of the `count` nodes at positions along[0 .. count - 1] of a line
// whose n crossings lie at the strictly increasing positions[] with values[]
// (as the spline takes them: ordered and merged, border entries included).
// spacing converts a difference of positions into node spacings (its
// reciprocal multiplies it); step is the clamp's attribute step.
void line_bands(const float* positions, const float* values, int n, const float* along,
                size_t count, double spacing, float step, LineBand* out);

// What the solver needs of one node. A node without value (z0 = the missing
// value) takes no part and keeps its value.
struct RelaxNode {
  float z0;   // the combined grid's value
  float low;  // its band
  float high;
  float weight;  // the data weight c
};

// The node's band and weight from its two lines' bands, given the median
// segment length V in node spacings.
RelaxNode relax_node(float z0, const LineBand& longitude, const LineBand& latitude,
                     double median_segment);

// The median of the given segment lengths (node spacings); 1 for none. The
// vector is reordered.
double median_segment_length(std::vector<double>& lengths);

// Rows of halo that a window of rows needs for K steps to give the whole
// grid's values on its own rows.
int64_t relax_halo_rows(int iterations);

// Relaxes the rows x cols nodes (row-major) and returns their values: the
// grid's missing value where z0 holds it, else within [low, high]. The rows
// given are taken as the whole grid: a window of a larger grid is computed as
// if its first and last rows were the grid's edges. threads: workers of the
// run's pool (1: the calling thread only). stop, when given, is asked on the
// calling thread before every step; true ends the relaxation with an Error of
// kind cancelled and no text, as a stopped pass ends.
std::vector<float> relax_rows(const RelaxNode* nodes, int64_t rows, int64_t cols, int iterations,
                              int threads, const std::function<bool()>& stop = {});

}  // namespace kelvane

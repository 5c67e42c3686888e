/*
 * Turns a raster into contour polylines held in memory, and counts their points without building
 * them. Every cell first yields short segments whose ends are edge ids, not coordinates, so two
 * cells that share an edge name the same id. The segments of all levels go into one list, which is
 * sorted by level; each level's run is then linked into lines, and lines that are too long are cut
 * last. Coordinates are computed only during linking, from the edge id and the level.
 */
#include "marching_squares.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace kelvane {

namespace {

// Edge ids: horizontal edge (r, c)-(r, c + 1) is r * (cols - 1) + c; vertical
// edge (r, c)-(r + 1, c) follows them at rows * (cols - 1) + r * cols + c.
struct Edges {
  const Raster& raster;
  int64_t horizontal(int r, int c) const { return int64_t(r) * (raster.cols - 1) + c; }
  int64_t vertical(int r, int c) const {
    return int64_t(raster.rows) * (raster.cols - 1) + int64_t(r) * raster.cols + c;
  }
  // Recovers the two end nodes from the id alone: with 3 rows and 4 columns ids 0 to 8 are
  // horizontal, and 13 gives (13 - 9) / 4 = 1, the vertical edge from (1, 0) to (2, 0). Both cells
  // at an edge therefore get exactly the same point, which lets rings close on their first point.
  // The edge must be crossed at this level; with za equal to zb the division has no meaning.
  ContourPoint crossing(int64_t edge, double level) const {
    const int64_t h = int64_t(raster.rows) * (raster.cols - 1);
    int r0, c0, r1, c1;
    if (edge < h) {
      r0 = r1 = int(edge / (raster.cols - 1));
      c0 = int(edge % (raster.cols - 1));
      c1 = c0 + 1;
    } else {
      r0 = int((edge - h) / raster.cols);
      c0 = c1 = int((edge - h) % raster.cols);
      r1 = r0 + 1;
    }
    const double za = raster.at(r0, c0), zb = raster.at(r1, c1);
    const double t = (level - za) / (zb - za);
    const double r = r0 + t * (r1 - r0), c = c0 + t * (c1 - c0);
    return {float(raster.top - r * raster.dlat), float(raster.left + c * raster.dlon)};
  }
};

struct Segment {
  int32_t level;  // index into the level list
  std::array<int64_t, 2> edge;
};

// The segments of one cell at one level, appended to out.
void cell_segments(const Raster& raster, const Edges& e, int r, int c, double level, int32_t k,
                   std::vector<Segment>& out) {
  const double nw = raster.at(r, c), ne = raster.at(r, c + 1);
  const double se = raster.at(r + 1, c + 1), sw = raster.at(r + 1, c);
  // One bit per corner, nw 8, ne 4, se 2, sw 1. Corners nw 12, ne 8, se 9, sw 7 at level 10 give
  // code 8, a segment from top to left. A code and its complement cut the same edges, hence the
  // paired cases below.
  const int code = (nw >= level) << 3 | (ne >= level) << 2 | (se >= level) << 1 | (sw >= level);
  if (code == 0 || code == 15) return;
  const int64_t top = e.horizontal(r, c), bottom = e.horizontal(r + 1, c);
  const int64_t left = e.vertical(r, c), right = e.vertical(r, c + 1);
  const bool centre_above = (nw + ne + se + sw) / 4.0 >= level;
  auto add = [&](int64_t a, int64_t b) { out.push_back({k, {a, b}}); };
  switch (code) {
    case 1:
    case 14:
      add(left, bottom);
      break;
    case 2:
    case 13:
      add(bottom, right);
      break;
    case 3:
    case 12:
      add(left, right);
      break;
    case 4:
    case 11:
      add(top, right);
      break;
    case 6:
    case 9:
      add(top, bottom);
      break;
    case 7:
    case 8:
      add(top, left);
      break;
    case 5:  // ne and sw above
      // With the centre above, ne and sw are joined through it, so the segments cut off the low
      // corners nw and se; otherwise they cut off ne and sw.
      if (centre_above) {
        add(top, left);
        add(bottom, right);
      } else {
        add(top, right);
        add(left, bottom);
      }
      break;
    case 10:  // nw and se above
      if (centre_above) {
        add(top, right);
        add(left, bottom);
      } else {
        add(top, left);
        add(bottom, right);
      }
      break;
  }
}

// Links the segments of one level (segs[begin, end)) into lines.
void link_level(const Edges& e, const std::vector<Segment>& segs, size_t begin, size_t end,
                double level, int32_t attribute, std::vector<ContourLine>& lines) {
  const size_t n = end - begin;
  // A slot is one end of a segment: slot 7 is end 1 of segment 3. Sorting slots by edge id puts
  // the two ends that meet on an edge side by side.
  std::vector<uint32_t> slots(2 * n);
  for (size_t i = 0; i < slots.size(); ++i) slots[i] = uint32_t(i);
  auto key = [&](uint32_t s) { return segs[begin + s / 2].edge[s % 2]; };
  std::sort(slots.begin(), slots.end(), [&](uint32_t a, uint32_t b) { return key(a) < key(b); });
  // -1 stays where no second segment reaches the edge, which marks the end of an open chain. At
  // one level an edge has at most two slots, one from each cell beside it, so a matched pair can
  // be skipped whole.
  std::vector<int64_t> partner(2 * n, -1);
  for (size_t i = 0; i + 1 < slots.size(); ++i)
    if (key(slots[i]) == key(slots[i + 1])) {
      partner[slots[i]] = slots[i + 1];
      partner[slots[i + 1]] = slots[i];
      ++i;
    }
  std::vector<bool> used(n, false);
  // Walks from end `in` of segment s, leaving each segment by its other end and entering the next
  // through the partner slot. A ring stops when the next segment would be the first; the point
  // just added lies on the starting edge and so closes it.
  auto trace = [&](size_t s, int in) {
    ContourLine line;
    line.attribute = attribute;
    line.points.push_back(e.crossing(segs[begin + s].edge[size_t(in)], level));
    const size_t first = s;
    for (;;) {
      used[s] = true;
      line.points.push_back(e.crossing(segs[begin + s].edge[size_t(1 - in)], level));
      const int64_t next = partner[2 * s + size_t(1 - in)];
      if (next < 0 || size_t(next / 2) == first) break;
      s = size_t(next / 2);
      in = int(next % 2);
      if (used[s]) break;
    }
    lines.push_back(std::move(line));
  };
  // Open chains must go first: the ring pass starts at any unused segment and would lose the part
  // of an open chain behind it.
  for (size_t s = 0; s < n; ++s)  // open chains start at an unshared end
    for (int in = 0; in < 2; ++in)
      if (!used[s] && partner[2 * s + size_t(in)] < 0) trace(s, in);
  for (size_t s = 0; s < n; ++s)  // what is left are rings
    if (!used[s]) trace(s, 0);
}

// Without a valid node lo stays +infinity and hi -infinity, so lo <= hi fails and the caller
// returns before converting them to integers.
void value_range(const Raster& raster, double& lo, double& hi) {
  lo = std::numeric_limits<double>::infinity();
  hi = -lo;
  for (int r = 0; r < raster.rows; ++r)
    for (int c = 0; c < raster.cols; ++c)
      if (raster.valid(r, c)) {
        lo = std::min(lo, double(raster.at(r, c)));
        hi = std::max(hi, double(raster.at(r, c)));
      }
}

std::vector<ContourLine> split_long(std::vector<ContourLine> lines) {
  std::vector<ContourLine> out;
  for (ContourLine& line : lines) {
    if (line.points.size() <= size_t(max_line_points)) {
      out.push_back(std::move(line));
      continue;
    }
    // Steps one short of the limit so that neighbouring pieces share a point. With a limit of 5,
    // ten points give 0-4, 4-8 and 8-9; the loop condition prevents a last piece of a single
    // point.
    for (size_t start = 0; start + 1 < line.points.size(); start += max_line_points - 1) {
      ContourLine piece;
      piece.attribute = line.attribute;
      const size_t stop = std::min(line.points.size(), start + size_t(max_line_points));
      piece.points.assign(line.points.begin() + long(start), line.points.begin() + long(stop));
      out.push_back(std::move(piece));
    }
  }
  return out;
}

}  // namespace

std::vector<ContourLine> contour_raster(const Raster& raster, int interval) {
  double lo, hi;
  value_range(raster, lo, hi);
  if (!(lo <= hi)) return {};
  const int32_t first = int32_t(std::ceil(lo / interval)),
                last = int32_t(std::floor(hi / interval));
  const Edges e{raster};
  std::vector<Segment> segs;
  for (int r = 0; r + 1 < raster.rows; ++r)
    for (int c = 0; c + 1 < raster.cols; ++c) {
      if (!raster.valid(r, c) || !raster.valid(r, c + 1) || !raster.valid(r + 1, c) ||
          !raster.valid(r + 1, c + 1))
        continue;
      const float a = raster.at(r, c), b = raster.at(r, c + 1);
      const float d = raster.at(r + 1, c + 1), f = raster.at(r + 1, c);
      const double cmin = std::min({a, b, d, f}), cmax = std::max({a, b, d, f});
      // Only levels within the cell's own range are tried: corners from 12 to 31 at interval 10
      // give k = 2 and 3. A level equal to the lowest corner is tried too, but yields code 15 and
      // no segment.
      for (int32_t k = std::max(first, int32_t(std::ceil(cmin / interval)));
           k <= std::min(last, int32_t(std::floor(cmax / interval))); ++k)
        cell_segments(raster, e, r, c, double(k) * interval, k - first, segs);
    }
  // link_level needs each level as one contiguous run; the stable sort also keeps the cells' scan
  // order within it.
  std::stable_sort(segs.begin(), segs.end(),
                   [](const Segment& x, const Segment& y) { return x.level < y.level; });
  std::vector<ContourLine> lines;
  for (size_t begin = 0; begin < segs.size();) {
    size_t end = begin;
    while (end < segs.size() && segs[end].level == segs[begin].level) ++end;
    const int32_t k = segs[begin].level + first;
    link_level(e, segs, begin, end, double(k) * interval, k * interval, lines);
    begin = end;
  }
  return split_long(std::move(lines));
}

int64_t count_contour_points(const Raster& raster, int interval) {
  int64_t count = 0;
  auto edge = [&](int r0, int c0, int r1, int c1) {
    if (!raster.valid(r0, c0) || !raster.valid(r1, c1)) return;
    const double a = raster.at(r0, c0), b = raster.at(r1, c1);
    // Counts levels above the lower end and up to the higher one, matching the z >= level test: 10
    // and 20 at interval 10 give 2 - 1 = 1, the level 20.
    count += int64_t(std::floor(std::max(a, b) / interval)) -
             int64_t(std::floor(std::min(a, b) / interval));
  };
  for (int r = 0; r < raster.rows; ++r)
    for (int c = 0; c < raster.cols; ++c) {
      if (c + 1 < raster.cols) edge(r, c, r, c + 1);
      if (r + 1 < raster.rows) edge(r, c, r + 1, c);
    }
  return count;
}

}  // namespace kelvane

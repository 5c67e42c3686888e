// Grids five contour lines along parallels with the installed library and
// prints what came out, then a refused grid's message.
#include <kelvane/kelvane.h>

#include <cstdio>

int main() {
  kelvane::ContourSet contours;
  // Line k runs along parallel k from longitude -1 to 11, past the grid's columns 0 to 10 on both
  // sides, and carries the value 100 * k.
  for (int k = 1; k <= 5; ++k) {
    const kelvane::LatLon points[] = {{float(k), -1.0f}, {float(k), 11.0f}};
    contours.add_line(100 * k, points, 2);
  }
  kelvane::GridSpec spec;
  spec.north = 5.5f;
  spec.west = 0.0f;
  spec.dlat = 0.5f;
  spec.dlon = 1.0f;
  spec.rows = 12;
  spec.cols = 11;
  const kelvane::GridResult g = kelvane::grid(contours, spec);
  std::printf("kelvane %s: %d x %d, z %.1f to %.1f, %lld nodes without value\n",
              kelvane::library_version(), g.rows, g.cols, double(g.min_z), double(g.max_z),
              static_cast<long long>(g.nodes_without_value));
  // Row 3 lies at 5.5 - 3 * 0.5 = 4.0, on the line of value 400, and 11 is the column count.
  std::printf("node (3, 4) = %.1f, node (0, 0) = %.1f\n", double(g.values[3 * 11 + 4]),
              double(g.values[0]));
  spec.rows = 0;
  try {
    // Only the row count has changed since the accepted call, so a return or another error kind
    // exits with 1.
    kelvane::grid(contours, spec);
  } catch (const kelvane::Error& e) {
    std::printf("refused: %s\n", e.what());
    return e.kind() == kelvane::ErrorKind::settings ? 0 : 1;
  }
  return 1;
}

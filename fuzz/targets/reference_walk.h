// An independent, in-memory model of the crossing search over the raw bytes
// of a data set, for comparison with the file walk.
#pragma once

#include <vector>

#include "data_set_blob.h"

namespace kelvane {

enum class SearchAxis { latitude, longitude };

struct ReferenceCrossings {
  bool ends_run = false;  // the search must end the run (bad data or too many hits)
  std::vector<float> positions;
  std::vector<float> values;
};

// The crossings of grid line g, found as the search is defined: the .bin line
// count governs (the .hdr one is passed over), line k is header k, attribute
// k and the record at its offset; only lines whose box holds g (inclusive) are
// read; a vertex on g is a crossing at the vertex, a segment strictly across
// g crosses at the interpolated position; the run ends when count reaches
// limit (0: no limit) after a point, or when a read the walk makes comes up short, an
// offset is negative, or a point it reads is not finite.
ReferenceCrossings reference_crossings(const DataSetBlob& d, SearchAxis axis, float g, int limit);

// The same model's reading of the whole data set, as a loader that checks
// every line must see it.
struct ReferenceLine {
  int32_t attribute = 0;
  float lon_min = 0, lon_max = 0, lat_min = 0, lat_max = 0;
  std::vector<float> lats;
  std::vector<float> lons;
};

// False when some line cannot be read completely or has a point that is not
// finite; lines hold every line of the .bin count otherwise (none for a count
// of 0 or less; a point count of 0 or less gives a line without points).
bool reference_lines(const DataSetBlob& d, std::vector<ReferenceLine>& lines);

}  // namespace kelvane

/*
 * Fills a settings record and derives its far corner from the near one; max_z and min_z keep their
 * zero defaults.
 */
#include "core/grid_settings.h"

namespace kelvane {

GridSettings make_grid_settings(float upper_left_lat, float upper_left_lon, float dlat, float dlon,
                                int32_t nlat, int32_t nlon, float flex) {
  GridSettings s;
  s.upper_left_lat = upper_left_lat;
  s.upper_left_lon = upper_left_lon;
  s.dlat = dlat;
  s.dlon = dlon;
  s.nlat = nlat;
  s.nlon = nlon;
  s.flex = flex;
  // Five rows from 50 at spacing 0.5 end at 50 - 4 * 0.5 = 48.
  s.lower_right_lat =
      float(double(s.upper_left_lat) - double(int64_t(s.nlat) - 1) * double(s.dlat));
  s.lower_right_lon =
      float(double(int64_t(s.nlon) - 1) * double(s.dlon) + double(s.upper_left_lon));
  return s;
}

}  // namespace kelvane

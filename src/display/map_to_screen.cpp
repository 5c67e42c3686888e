// The oblique relief view: the map turned by 45 degrees (north-west up),
// flattened vertically and every point lifted by its value.
#include "display/map_to_screen.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <cmath>
#include <cstdint>

namespace kelvane {

namespace {

// Screen rows that the relief of the whole Z range takes.
constexpr int relief_rows = 128;

// numerator / difference as float32, or nothing when the difference is 0 or
// the quotient is not finite.
bool usable_quotient(double numerator, double difference, float& quotient) {
  if (difference == 0.0) return false;
  quotient = static_cast<float>(numerator / difference);
  return std::isfinite(quotient);
}

}  // namespace

ViewTransform make_view_transform(const GridSettings& grid, int screen_width, int screen_height) {
  ViewTransform s;
  static_cast<GridSettings&>(s) = grid;
  s.screen_width = screen_width;
  s.screen_height = screen_height;
  s.mid_lon = float((double(s.upper_left_lon) + double(s.lower_right_lon)) * 0.5);
  s.mid_lat = float((double(s.lower_right_lat) + double(s.upper_left_lat)) * 0.5);
  s.cos_mid_lat = float(std::cos(double(s.mid_lat) * degree_to_radian));
  s.mid_z = float((double(s.max_z) + double(s.min_z)) * 0.5);
  const double range = double(s.max_z) - double(s.min_z);
  s.z_scale = range != 0.0 ? float(relief_height / range) : 0.0f;
  s.scale = 1.0f;
  setup_screen_scale(s);
  return s;
}

// Fits s.scale so that the grid spans at most the screen width between its
// south-west and north-east corners and at most the screen height less the
// relief rows between its north-west and south-east corners; the corners are
// mapped at mid_z with scale 1.0. A candidate whose corner difference is 0
// (a grid of one line, or spacings of 0) or whose quotient is not finite is
// not used; when neither candidate can be used the scale stays 1.0.
void setup_screen_scale(ViewTransform& s) {
  ViewTransform unit = s;
  unit.scale = 1.0f;
  const ScreenPoint north_west = map_to_screen(unit, s.upper_left_lat, s.upper_left_lon, s.mid_z);
  const ScreenPoint south_east = map_to_screen(unit, s.lower_right_lat, s.lower_right_lon, s.mid_z);
  const ScreenPoint south_west = map_to_screen(unit, s.lower_right_lat, s.upper_left_lon, s.mid_z);
  const ScreenPoint north_east = map_to_screen(unit, s.upper_left_lat, s.lower_right_lon, s.mid_z);

  const auto rows = static_cast<int16_t>(s.screen_height - relief_rows);
  float scale_y = 0.0f;
  float scale_x = 0.0f;
  const bool have_y =
      usable_quotient(rows, static_cast<double>(south_east.y) - north_west.y, scale_y);
  const bool have_x = usable_quotient(static_cast<int16_t>(s.screen_width),
                                      static_cast<double>(north_east.x) - south_west.x, scale_x);
  float scale = 1.0f;
  if (have_x && have_y) {
    scale = scale_x > scale_y ? scale_y : scale_x;
  } else if (have_x) {
    scale = scale_x;
  } else if (have_y) {
    scale = scale_y;
  }
  s.scale = scale;
}

void map_line_to_screen(const ViewTransform& s, bool longitude_line, float g, const float* along,
                        const float* z, size_t count, float* xy) {
  size_t j = 0;
#ifdef __SSE2__
  // map_to_screen on two nodes at a time, in the same double operations.
  const auto half_width = static_cast<int16_t>(s.screen_width) / 2;
  const auto half_height = static_cast<int16_t>(s.screen_height) / 2;
  const __m128d mid_lon = _mm_set1_pd(s.mid_lon), cos_mid_lat = _mm_set1_pd(s.cos_mid_lat);
  const __m128d mid_lat = _mm_set1_pd(s.mid_lat), scale = _mm_set1_pd(s.scale);
  const __m128d flattening = _mm_set1_pd(view_flattening);
  const __m128d half_w = _mm_set1_pd(half_width), half_h = _mm_set1_pd(half_height);
  const __m128d mid_z = _mm_set1_pd(s.mid_z), z_scale = _mm_set1_pd(s.z_scale);
  const __m128d missing = _mm_set1_pd(MISSING_DATA_VALUE);
  // dx as float32, then in double again, as map_to_screen rounds it.
  const auto dx_of = [&](__m128d lon) {
    return _mm_cvtps_pd(_mm_cvtpd_ps(_mm_mul_pd(_mm_sub_pd(lon, mid_lon), cos_mid_lat)));
  };
  const auto two = [](const float* p) {
    return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
  };
  const __m128d fixed = _mm_set1_pd(g);
  const __m128d fixed_dx = dx_of(fixed);
  const __m128d fixed_dy = _mm_sub_pd(mid_lat, fixed);
  for (; j + 2 <= count; j += 2) {
    const __m128d a = two(along + j);
    const __m128d dx = longitude_line ? fixed_dx : dx_of(a);
    const __m128d dy = longitude_line ? _mm_sub_pd(mid_lat, a) : fixed_dy;
    const __m128d x = _mm_add_pd(_mm_mul_pd(_mm_sub_pd(dx, dy), scale), half_w);
    const __m128d d = _mm_mul_pd(_mm_mul_pd(_mm_add_pd(dx, dy), scale), flattening);
    const __m128d zd = two(z + j);
    const __m128d lifted =
        _mm_add_pd(_mm_add_pd(d, _mm_mul_pd(_mm_sub_pd(mid_z, zd), z_scale)), half_h);
    const __m128d flat = _mm_add_pd(d, half_h);
    const __m128d has_value = _mm_cmpneq_pd(zd, missing);
    const __m128d y = _mm_or_pd(_mm_and_pd(has_value, lifted), _mm_andnot_pd(has_value, flat));
    _mm_storeu_ps(xy + 2 * j, _mm_unpacklo_ps(_mm_cvtpd_ps(x), _mm_cvtpd_ps(y)));
  }
#endif
  for (; j < count; ++j) {
    const ScreenPoint p =
        longitude_line ? map_to_screen(s, along[j], g, z[j]) : map_to_screen(s, g, along[j], z[j]);
    xy[2 * j] = p.x;
    xy[2 * j + 1] = p.y;
  }
}

}  // namespace kelvane

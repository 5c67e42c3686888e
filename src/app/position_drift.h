// The drift of running grid positions. Grid line positions are float32
// running values (the spacing added once per line); over many lines the sum
// can wander from corner + index * spacing, the position the label gives the
// line. The run warns when the last line misses it by more than a twentieth
// of a spacing.
#pragma once

#include <string>

#include "core/grid_settings.h"

namespace kelvane {

// Miss of the last line's running position from its labelled position.
struct PositionDrift {
  double degrees;   // running minus labelled, signed
  double spacings;  // |degrees| / |spacing|
};

PositionDrift latitude_drift(const GridSettings& s);
PositionDrift longitude_drift(const GridSettings& s);

// Share of a spacing above which the drift is worth a warning.
constexpr double drift_warning_spacings = 1.0 / 20.0;

// The warning for standard error ("" when neither axis drifts that far, or
// when exact positions are on).
std::string drift_warning(const GridSettings& s, bool exact_positions);

}  // namespace kelvane

// The keyword labels of the run's outputs: "temp.lbl" describes the byte image
// "temp.dat", <out>.lbs the float grid <out>.d32. Lines of a key, an equals
// sign and a value, the signs aligned.
#pragma once

#include <string>

#include "core/grid_settings.h"

namespace kelvane {

// The text of the two labels, as the end of the run writes them.
std::string image_label_text(const GridSettings& s);
std::string grid_label_text(const GridSettings& s, const GridOptions& values, float grid_max_z,
                            float grid_min_z);

}  // namespace kelvane

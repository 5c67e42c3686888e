// The keyword labels of the run's outputs: "temp.lbl" describes the byte image
// "temp.dat", <out>.lbs the float grid <out>.d32. Lines of a key, an equals
// sign and a value, the signs aligned.
#pragma once

#include <string>

#include "core/grid_settings.h"

namespace kelvane {

// Writes "temp.lbl" and then <out>.lbs. A failure to open, write or close a
// label throws an Error (ErrorKind::output).
void write_label_files(const GridSettings& s, const GridOptions& values, float grid_max_z,
                       float grid_min_z);

// The text of the two labels, as written.
std::string image_label_text(const GridSettings& s);
std::string grid_label_text(const GridSettings& s, const GridOptions& values, float grid_max_z,
                            float grid_min_z);

}  // namespace kelvane

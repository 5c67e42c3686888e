// The scale of a data set made from decimal elevations: its contour values
// are the elevations times 10^decimals, and <base>.zscale beside its three
// files records the factor that turns them back ("0.1\n", "0.01\n" or
// "0.001\n"), so that every grid made of it can carry that scale.
#pragma once

#include <string>

namespace kelvane {

// The most decimals a data set records.
constexpr int max_data_set_decimals = 3;

// The text of <base>.zscale for 10^decimals; "" for decimals 0 (no file).
std::string zscale_file_text(int decimals);

// The decimals that a .zscale text records; 0 for any other text.
int decimals_of_zscale(const std::string& text);

// The decimals that <base>.zscale records; 0 when there is no such file or
// it records no factor.
int read_data_set_decimals(const std::string& base);

}  // namespace kelvane

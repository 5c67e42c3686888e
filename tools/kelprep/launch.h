// Starting kelvane in place of kelprep.
#pragma once

#include <string>
#include <vector>

namespace kelvane {

// The kelvane executable beside kelprep's own, or "" when there is none.
std::string kelvane_beside_self();

// Replaces this process by kelvane with the argument list args (args[0] is
// the program name). kelvane is taken from beside kelprep's own executable
// when it is there, otherwise looked for along PATH; no shell is involved.
// Returns only when kelvane cannot be started, with the reason in *error.
void start_kelvane(const std::vector<std::string>& args, std::string* error);

}  // namespace kelvane

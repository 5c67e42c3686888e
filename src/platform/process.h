// Replacing the running program by another one.
#pragma once

#include <string>
#include <vector>

namespace kelvane {

// Looks for an executable file called name in the current directory and then
// in each directory of PATH, in order, and replaces this process with it,
// passing args as its argument vector (args[0] included). Never goes through
// a shell. Returns only when no such program could be started.
void replace_process(const std::string& name, const std::vector<std::string>& args);

}  // namespace kelvane

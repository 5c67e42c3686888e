// The names of the files that kelprep and kelvane write: base names, to
// which each adds its extensions.
#pragma once

#include <string>

namespace kelvane {

// Checks that name, given as 'what' ("the data set name", ...), is a base
// name for files: not empty, not ending in a slash, not "." or ".." nor
// ending in "/." or "/..", and not an existing directory (such as the
// current one, "$PWD"), where the extensions would make hidden files or
// files beside the directory, and kelvane's command line would name the
// directory. Returns false with a message that suggests a name in that
// directory, example_stem in it: the library's base_name_problem.
bool check_base_name(const std::string& name, const std::string& what,
                     const std::string& example_stem, std::string* error);

}  // namespace kelvane

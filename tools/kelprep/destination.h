// The names of the files that kelprep and kelvane write: base names, to
// which each adds its extensions.
#pragma once

#include <string>
#include <vector>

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

// A file that kelprep reads or writes, and what it is, for messages ("the
// contour source", "the output raster").
struct NamedFile {
  std::string path;
  std::string what;
};

// Checks that no output is one of the inputs: that no output's name holds
// the file (the same device and inode) that an input's name leads to. An
// output's name is taken as it is, a symbolic link there not followed (the
// link is replaced, not written through); an input is read through links.
// Names that hold nothing are passed over. Returns false with a message that
// names both.
bool check_outputs_apart(const std::vector<NamedFile>& outputs,
                         const std::vector<NamedFile>& inputs, std::string* error);

}  // namespace kelvane

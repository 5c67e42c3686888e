// Files written whole, for the front ends that write files beside the grid
// (a raster, a scale file): a file takes its name only once it is complete,
// a symbolic link at the name is replaced rather than written through, a
// file that has other names (hard links) is left to them, and the files of
// one unit take their names together, all or none. Until then, and after
// any failure, the files they replace stay as they were.
#pragma once

#include <string>
#include <vector>

namespace kelvane {

// Writes text to name through a temporary file beside it (name + ".part").
// Returns false with a message naming the file when it cannot.
bool replace_file(const std::string& name, const std::string& text, std::string* error);

// A file written elsewhere (by another library, in a private directory on
// the file system of its destination), and the name it is to take.
struct FileMove {
  std::string from;
  std::string to;
};

// Gives every file its name, as one unit: either all of them replace what
// their names held, or none does. The files are removed when they do not
// take their names. Returns false with a message naming the file that
// failed: one not there, a directory at a name, another process writing
// the name, a name that cannot be taken.
bool replace_files(const std::vector<FileMove>& moves, std::string* error);

}  // namespace kelvane

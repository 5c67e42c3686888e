/*
 * Checks output names before anything is written to them: that each is usable as a base name, and
 * that none holds a file that is also an input.
 */
#include "destination.h"

#include <sys/stat.h>

#include "kelvane/kelvane.h"

namespace kelvane {

bool check_base_name(const std::string& name, const std::string& what,
                     const std::string& example_stem, std::string* error) {
  *error = base_name_problem(name, what, example_stem);
  return error->empty();
}

bool check_outputs_apart(const std::vector<NamedFile>& outputs,
                         const std::vector<NamedFile>& inputs, std::string* error) {
  for (const NamedFile& in : inputs) {
    struct stat input {};
    if (in.path.empty() || stat(in.path.c_str(), &input) != 0) continue;
    for (const NamedFile& out : outputs) {
      struct stat output {};
      // lstat sees a link itself, not its target, so an output that is a symbolic link to an input
      // passes, while a hard link to it is caught.
      if (out.path.empty() || lstat(out.path.c_str(), &output) != 0) continue;
      if (output.st_dev != input.st_dev || output.st_ino != input.st_ino) continue;
      *error = out.what + " '" + out.path + "' is " + in.what + " '" + in.path +
               "': choose another output name";
      return false;
    }
  }
  return true;
}

}  // namespace kelvane

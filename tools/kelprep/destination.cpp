#include "destination.h"

#include <sys/stat.h>

#include <filesystem>

#include "core/whole_file.h"

namespace kelvane {

bool check_base_name(const std::string& name, const std::string& what,
                     const std::string& example_stem, std::string* error) {
  if (name.empty()) {
    *error = what + " is empty; give a base name for the files, such as '" + example_stem + "'";
    return false;
  }
  const std::filesystem::path path(name);
  const std::string last = path.filename().string();
  std::error_code ec;
  if (!last.empty() && last != "." && last != ".." && !std::filesystem::is_directory(path, ec))
    return true;
  std::string example;
  if (name == ".")
    example = example_stem;
  else if (name.back() == '/')
    example = name + example_stem;
  else
    example = name + "/" + example_stem;
  *error = what + " '" + name +
           "' names a directory, not files: give a base name for the files in it, such as '" +
           example + "'";
  return false;
}

bool check_outputs_apart(const std::vector<NamedFile>& outputs,
                         const std::vector<NamedFile>& inputs, std::string* error) {
  for (const NamedFile& in : inputs) {
    struct stat input {};
    if (in.path.empty() || stat(in.path.c_str(), &input) != 0) continue;
    const FileIdentity input_file{input.st_dev, input.st_ino};
    for (const NamedFile& out : outputs) {
      struct stat output {};
      if (out.path.empty() || lstat(out.path.c_str(), &output) != 0) continue;
      if (FileIdentity{output.st_dev, output.st_ino} != input_file) continue;
      *error = out.what + " '" + out.path + "' is " + in.what + " '" + in.path +
               "': choose another output name";
      return false;
    }
  }
  return true;
}

}  // namespace kelvane

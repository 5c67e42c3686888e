#include "destination.h"

#include <filesystem>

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

}  // namespace kelvane

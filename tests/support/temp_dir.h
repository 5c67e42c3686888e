// A fresh temporary directory for one test, removed with everything in it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kelvane {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// Whole contents of a file ("" when it does not exist).
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& contents);
std::vector<float> read_floats(const std::string& path);
bool file_exists(const std::string& path);

}  // namespace kelvane

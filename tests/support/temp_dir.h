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

// Makes a file immutable (no rename over it, no removal) for as long as it
// lives, where the file system and the process's privileges allow it.
class ImmutableFile {
 public:
  explicit ImmutableFile(const std::string& path);
  ~ImmutableFile();
  ImmutableFile(const ImmutableFile&) = delete;
  ImmutableFile& operator=(const ImmutableFile&) = delete;
  bool held() const { return held_; }

 private:
  std::string path_;
  bool held_ = false;
};

// Whole contents of a file ("" when it does not exist).
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& contents);
std::vector<float> read_floats(const std::string& path);
bool file_exists(const std::string& path);

}  // namespace kelvane

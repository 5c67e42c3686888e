/*
 * Gives tests scratch directories and files they can lock and read back. An ImmutableFile inside a
 * TempDir must be destroyed first, or remove_all cannot delete the file; declaring it after the
 * TempDir gives that order.
 */
#include "support/temp_dir.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kelvane {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kelvane-test-XXXXXX").string();
  // mkdtemp replaces the X's in pattern in place.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload reports failure in ec rather than throwing out of a destructor.
  std::filesystem::remove_all(path_, ec);
}

namespace {

bool set_immutable(const std::string& path, bool on) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  // The current flags are read first so that the file's other flags are kept.
  bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (ok) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  close(fd);
  return ok;
}

}  // namespace

ImmutableFile::ImmutableFile(const std::string& path) : path_(path) {
  held_ = set_immutable(path, true);
}

ImmutableFile::~ImmutableFile() {
  if (held_) set_immutable(path_, false);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string& path, const std::string& contents) {
  std::ofstream out(path, std::ios::binary);
  out << contents;
}

std::vector<float> read_floats(const std::string& path) {
  const std::string bytes = read_file(path);
  // The division drops an incomplete last value: 10 bytes give 2 floats.
  std::vector<float> v(bytes.size() / 4);
  std::memcpy(v.data(), bytes.data(), v.size() * 4);
  return v;
}

bool file_exists(const std::string& path) {
  return std::filesystem::exists(path);
}

}  // namespace kelvane

#include "core/work_files.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace kelvane {

namespace {
// The signal flag of the work files: set while an owner holds them, so that
// a signal that ends the process removes them too.
volatile std::sig_atomic_t work_files_owned = 0;
}  // namespace

PassWorkFiles::PassWorkFiles() {
  work_files_owned = 1;
}

PassWorkFiles::~PassWorkFiles() {
  remove();
}

void PassWorkFiles::remove() {
  remove_owned_pass_work_files();
  work_files_owned = 0;
}

void remove_owned_pass_work_files() {
  if (!work_files_owned) return;
  unlink(longitude_work_file);
  unlink(latitude_work_file);
}

bool output_name_is_work_file(const std::string& output_name) {
  namespace fs = std::filesystem;
  const fs::path grid = fs::path(output_name + ".d32");
  std::string base = grid.filename().string();
  for (char& c : base)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  if (base != longitude_work_file && base != latitude_work_file) return false;
  // Only a grid file in the working directory collides with the work files.
  std::error_code ec;
  const fs::path dir = grid.has_parent_path() ? grid.parent_path() : fs::path(".");
  // A directory that cannot be compared (one that does not exist) holds no
  // work file; the check of the output directory reports it.
  return fs::equivalent(dir, fs::current_path(), ec) && !ec;
}

}  // namespace kelvane

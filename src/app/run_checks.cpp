#include "app/run_checks.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/run_files.h"

namespace kelvane {

namespace {

bool is_directory(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string directory_of(const std::string& name) {
  const std::filesystem::path p(name);
  return p.has_parent_path() ? p.parent_path().string() : std::string(".");
}

std::string byte_count(uint64_t bytes) {
  char text[64];
  if (bytes >= (uint64_t(1) << 30))
    std::snprintf(text, sizeof text, "%.1f GiB", double(bytes) / double(uint64_t(1) << 30));
  else if (bytes >= (uint64_t(1) << 20))
    std::snprintf(text, sizeof text, "%.1f MiB", double(bytes) / double(uint64_t(1) << 20));
  else if (bytes >= (uint64_t(1) << 10))
    std::snprintf(text, sizeof text, "%.1f KiB", double(bytes) / double(uint64_t(1) << 10));
  else
    std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
  return text;
}

// A name that a label cannot hold between its quotes, or that puts a line
// break into it.
bool label_cannot_hold(const std::string& name) {
  for (const char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7f || c == '\'' || c == '"') return true;
  }
  return false;
}

// The name as a message shows it, control characters escaped.
std::string shown_name(const std::string& name) {
  return shown_word(name, false);
}

// Names that would write hidden files (an empty output name, one that ends
// in a directory) or labels that cannot be read back.
std::string names_problem(const GridOptions& values) {
  const std::string& out = values.output_name;
  if (out.empty()) return "The output name is empty; name the files to write.";
  const std::string last = std::filesystem::path(out).filename().string();
  if (last.empty() || last == "." || last == "..")
    return "The output name '" + shown_name(out) +
           "' names a directory, not the files to write in it.";
  if (label_cannot_hold(out))
    return "The output name '" + shown_name(out) +
           "' holds a quote or a control character, which the labels cannot hold.";
  if (label_cannot_hold(values.input_name))
    return "The input name '" + shown_name(values.input_name) +
           "' holds a quote or a control character, which the labels cannot hold.";
  return "";
}

}  // namespace

std::string settings_problem(const Arguments& args, const GridSettings& s) {
  return settings_problem(s, {{"lat", s.upper_left_lat, args[2]},
                              {"lon", s.upper_left_lon, args[3]},
                              {"dlat", s.dlat, args[4]},
                              {"dlon", s.dlon, args[5]},
                              {"flex", s.flex, args[8]}});
}

std::string output_problem(const GridOptions& values) {
  const std::string& out = values.output_name;
  if (const std::string names = names_problem(values); !names.empty()) return names;
  if (output_name_is_work_file(out))
    return "The output name '" + out +
           "' would make the grid file one of the work files 'temp1.d32' and 'temp2.d32'; "
           "choose another name.";
  for (const char* extension : {".d32", ".lbs"})
    if (is_directory(out + extension))
      return "The output '" + out + extension + "' is a directory.";
  const std::string out_dir = directory_of(out);
  if (access(out_dir.c_str(), W_OK) != 0)
    return "The output directory '" + out_dir + "' cannot be written.";
  if (access(".", W_OK) != 0) return "The working directory cannot be written.";
  return "";
}

uint64_t disk_space_needed(const GridSettings& s, int spline_border, bool pass_work_files) {
  const uint64_t nodes = uint64_t(s.nlat) * uint64_t(s.nlon);
  const uint64_t longest = uint64_t(s.nlat > s.nlon ? s.nlat : s.nlon);
  return (pass_work_files ? 2 * 8 * nodes : 0) + 4 * nodes + nodes +
         (spline_border ? 8 * longest : 0);
}

std::string disk_space_problem(const GridSettings& s, int spline_border, bool pass_work_files) {
  // KELVANE_NO_SPACE_CHECK lets tests run out of space part way.
  struct statvfs fs {};
  if (std::getenv("KELVANE_NO_SPACE_CHECK") || statvfs(".", &fs) != 0) return "";
  const uint64_t free_bytes = uint64_t(fs.f_bavail) * uint64_t(fs.f_frsize);
  const uint64_t needed = disk_space_needed(s, spline_border, pass_work_files);
  if (needed <= free_bytes) return "";
  return "The run needs " + byte_count(needed) + " of disk space for its work and output files; " +
         "the working directory has " + byte_count(free_bytes) + " free.";
}

}  // namespace kelvane

/*
 * Adds up the bytes a run will write and compares them with what the working directory's file
 * system has free, giving a refusal text or "".
 */
#include "app/run_checks.h"

#include <sys/statvfs.h>

#include <cstdio>
#include <cstdlib>

namespace kelvane {

namespace {

// Picks the largest unit that the count reaches: 1023 gives "1023 bytes" and 1536 gives "1.5 KiB".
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

}  // namespace

uint64_t disk_space_needed(const GridSettings& s, int spline_border, bool pass_work_files) {
  // Widened before multiplying, so that a large grid does not overflow int.
  const uint64_t nodes = uint64_t(s.nlat) * uint64_t(s.nlon);
  const uint64_t longest = uint64_t(s.nlat > s.nlon ? s.nlat : s.nlon);
  // For 1000 by 2000 nodes with everything on: 32,000,000 for the passes, 8,000,000 for the grid,
  // 2,000,000 for the image and 16,000 for the border, 42,016,000 in all.
  return (pass_work_files ? 2 * 8 * nodes : 0) + 4 * nodes + nodes +
         (spline_border ? 8 * longest : 0);
}

std::string disk_space_problem(const GridSettings& s, int spline_border, bool pass_work_files) {
  // KELVANE_NO_SPACE_CHECK lets tests run out of space part way.
  struct statvfs fs {};
  // When the free space cannot be read, the run is not refused.
  if (std::getenv("KELVANE_NO_SPACE_CHECK") || statvfs(".", &fs) != 0) return "";
  // f_bavail counts the blocks open to unprivileged processes, in units of f_frsize.
  const uint64_t free_bytes = uint64_t(fs.f_bavail) * uint64_t(fs.f_frsize);
  const uint64_t needed = disk_space_needed(s, spline_border, pass_work_files);
  if (needed <= free_bytes) return "";
  return "The run needs " + byte_count(needed) + " of disk space for its work and output files; " +
         "the working directory has " + byte_count(free_bytes) + " free.";
}

}  // namespace kelvane

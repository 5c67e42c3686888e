/*
 * Opens the three files of a data set, scans the attribute file for the range and step of its
 * values, and words the errors about files that disagree. The set must be open before
 * scan_attributes, which feeds the values to an AttributeScan and takes the result from finish.
 * Opening and scanning report failure by throwing an Error, while the message functions only
 * return text.
 */
#include "input/contour_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/byte_order.h"
#include "core/error.h"
#include "core/grid_settings.h"

namespace kelvane {

namespace {

[[noreturn]] void not_opened(const std::string& name, const std::string& reason) {
  Error error(ErrorKind::input_open, "could not open '" + name + "'\n");
  error.set_note("'" + name + "': " + reason);
  throw error;
}

// Only a regular file holds data: a directory, a FIFO or a device counts as
// a file that cannot be opened. The open does not wait for a FIFO's writer.
FileHandle open_or_fail(const std::string& name) {
  const int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) not_opened(name, std::strerror(errno));
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    not_opened(name, S_ISDIR(st.st_mode) ? "is a directory" : "is not a regular file");
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  FileHandle f(fdopen(fd, "rb"));
  if (!f) {
    // close may overwrite errno, so it is kept first. Until fdopen succeeds, the descriptor has no
    // other owner and must be closed here.
    const int e = errno;
    close(fd);
    not_opened(name, std::strerror(e));
  }
  return f;
}

// One to three bytes left at the end count as no value: a 10-byte file gives two values.
bool read_i32(std::FILE* f, int32_t& v) {
  unsigned char b[4];
  if (std::fread(b, 1, 4, f) != 4) return false;
  v = get_i32_le(b);
  return true;
}

}  // namespace

void open_contour_files(const std::string& base, ContourFileSet& files) {
  files.bin_name = base + ".bin";
  files.hdr_name = base + ".hdr";
  files.atr_name = base + ".atr";
  files.bin = open_or_fail(files.bin_name);
  files.hdr = open_or_fail(files.hdr_name);
  files.atr = open_or_fail(files.atr_name);
}

int32_t scan_attributes(ContourFileSet& files, GridSettings& s) {
  std::FILE* f = files.atr.get();
  std::rewind(f);
  int32_t v = 0;
  if (!read_i32(f, v)) {
    // After the failed read, a file of 3 bytes leaves the position at 3, which tells a short file
    // from an empty one.
    const long bytes = std::ftell(f);
    if (bytes > 0)
      throw Error(ErrorKind::data_set, "No contour value could be read from '" + files.atr_name +
                                           "': the file holds " + std::to_string(bytes) +
                                           (bytes == 1 ? " byte" : " bytes") +
                                           ", less than one 4-byte value.\n");
    throw Error(ErrorKind::data_set, "No contour value could be read from '" + files.atr_name +
                                         "': the file is empty.\n");
  }
  AttributeScan scan;
  do {
    scan.add(v);
  } while (read_i32(f, v));
  return scan.finish(s);
}

// Distances are taken from the first value, not between neighbours: 100, 150, 130 give 50 and 30,
// so the step is 30 although 150 and 130 lie 20 apart.
void AttributeScan::add(int32_t v) {
  // -9999 is the missing-data marker truncated to an integer.
  constexpr int32_t missing_attribute = int32_t(MISSING_DATA_VALUE);
  if (v == missing_attribute)
    throw Error(ErrorKind::data_set,
                "attribute (" + std::to_string(v) + ") = MISSING_DATA_VALUE\n");
  // Starting from the first value keeps the initial zeros out of the range.
  if (!started_) {
    started_ = true;
    first_ = max_ = min_ = v;
  }
  if (v > max_) max_ = v;
  if (v < min_) min_ = v;
  // Two int32 values can lie up to 4294967295 apart, so the difference needs 64 bits.
  const int64_t d = first_ > v ? int64_t(first_) - v : int64_t(v) - first_;
  // Repeats of the first value are passed over. step_ starts at no_attribute_step and only
  // shrinks, so d fits int32 when it is stored.
  if (d > 0 && d < step_) step_ = int32_t(d);
}

int32_t AttributeScan::finish(GridSettings& s) const {
  s.max_z = float(max_);
  s.min_z = float(min_);
  return step_;
}

// A negative line selects the text without a contour line; what carries its own article, as in "a
// point".
std::string short_read_message(const char* what, int line, const std::string& file) {
  char text[512];
  if (line < 0)
    std::snprintf(text, sizeof text, "Could not read %s from '%s': the file ends early.\n", what,
                  file.c_str());
  else
    std::snprintf(text, sizeof text,
                  "Could not read %s of contour line %d from '%s': the file ends early.\n", what,
                  line, file.c_str());
  return text;
}

std::string offset_outside_message(int line, const std::string& hdr, int32_t offset,
                                   const std::string& bin) {
  char text[512];
  std::snprintf(text, sizeof text,
                "The header of contour line %d in '%s' places its points at offset %ld, outside "
                "'%s'.\n",
                line, hdr.c_str(), long(offset), bin.c_str());
  return text;
}

std::string not_finite_message(int line, const std::string& bin) {
  char text[512];
  std::snprintf(text, sizeof text,
                "Contour line %d in '%s' has a point whose coordinates are not finite numbers.\n",
                line, bin.c_str());
  return text;
}

// The names stay set, but the files must be opened again before another scan.
void close_contour_files(ContourFileSet& files) {
  files.bin.reset();
  files.hdr.reset();
  files.atr.reset();
}

}  // namespace kelvane

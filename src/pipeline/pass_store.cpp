#include "pipeline/pass_store.h"

#include <algorithm>
#include <cstring>

#include "core/error.h"

namespace kelvane {

namespace {

[[noreturn]] void not_written(const std::string& name) {
  throw Error::framed(ErrorKind::output, "Could not write to '" + name + "'");
}

}  // namespace

void PassWorkFile::start_writing() {
  file_ = descriptor_ >= 0 ? stream_for_writing(descriptor_)
                           : FileHandle(std::fopen(name_.c_str(), "wb"));
  if (!file_) throw Error::framed(ErrorKind::output, "Could not open '" + name_ + "' to write.");
  position_ = 0;
}

void PassWorkFile::write(int64_t first, const NodeSample* samples, size_t count) {
  if (count == 0) return;
  const std::string full = "Could not write to '" + name_ + "'.  Disk may be full.\n\n";
  const int64_t at = first * int64_t(sizeof(NodeSample));
  if (at != position_ && std::fseek(file_.get(), long(at), SEEK_SET) != 0)
    throw Error::framed(ErrorKind::output, full);
  if (std::fwrite(samples, sizeof(NodeSample), count, file_.get()) < count)
    throw Error::framed(ErrorKind::output, full);
  position_ = at + int64_t(count * sizeof(NodeSample));
}

void PassWorkFile::end_writing() {
  // The last bytes reach the disk here.
  if (std::fclose(file_.release()) != 0)
    throw Error::framed(ErrorKind::output,
                        "Could not write to '" + name_ + "'.  Disk may be full.\n\n");
}

void PassWorkFile::start_reading() {
  file_ = descriptor_ >= 0 ? stream_for_reading(descriptor_)
                           : FileHandle(std::fopen(name_.c_str(), "rb"));
  if (!file_) throw Error::framed(ErrorKind::output, "Could not open '" + name_ + "' to read.");
}

size_t PassWorkFile::read(NodeSample* out, size_t count) {
  return std::fread(out, sizeof(NodeSample), count, file_.get());
}

void PassMemory::write(int64_t first, const NodeSample* samples, size_t count) {
  if (count > 0) std::memcpy(records_ + first, samples, count * sizeof(NodeSample));
}

size_t PassMemory::read(NodeSample* out, size_t count) {
  const size_t n = std::min(count, count_ - next_);
  if (n > 0) std::memcpy(out, records_ + next_, n * sizeof(NodeSample));
  next_ += n;
  return n;
}

void GridFiles::write(const float* values, const uint8_t* image, size_t count) {
  if (std::fwrite(values, sizeof(float), count, grid_) < count) not_written(grid_name_);
  if (std::fwrite(image, 1, count, image_) < count) not_written(image_name_);
}

void GridFiles::end() {
  // The last rows still sit in the streams' buffers: a full disk shows here.
  if (std::fflush(grid_) != 0) not_written(grid_name_);
  if (std::fflush(image_) != 0) not_written(image_name_);
}

void GridMemory::write(const float* values, const uint8_t* image, size_t count) {
  if (count == 0) return;
  std::memcpy(values_, values, count * sizeof(float));
  std::memcpy(image_, image, count);
  values_ += count;
  image_ += count;
}

}  // namespace kelvane

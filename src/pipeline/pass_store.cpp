#include "pipeline/pass_store.h"

#include <fcntl.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "core/error.h"

namespace kelvane {

namespace {

[[noreturn]] void not_written(const std::string& name) {
  throw Error::framed(ErrorKind::output, "Could not write to '" + name + "'");
}

// Starts the writeback of what f has handed to the system since the last
// start, once there are writeback_step bytes of it: all but the stream's own
// buffer, which may still hold the last bytes. It only starts the writes;
// their failures show where the file is closed or stored.
void start_writeback(std::FILE* f, uint64_t written, uint64_t& started) {
#ifdef SYNC_FILE_RANGE_WRITE
  constexpr uint64_t writeback_step = uint64_t(8) << 20;
  constexpr uint64_t stream_buffer = uint64_t(1) << 16;
  if (written < started + writeback_step + stream_buffer) return;
  const uint64_t end = (written - stream_buffer) & ~uint64_t(4095);
  sync_file_range(fileno(f), off64_t(started), off64_t(end - started), SYNC_FILE_RANGE_WRITE);
  started = end;
#else
  (void)f;
  (void)written;
  (void)started;
#endif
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

SampleMemory::SampleMemory(size_t count) : count_(count) {
  if (count == 0) return;
  if (count > SIZE_MAX / sizeof(NodeSample)) throw std::bad_alloc();
  // Anonymous pages are zero when first touched, so nothing is filled here.
  // Huge pages are not asked for: where they must first be gathered, the
  // system spends more time on that than the fewer pages save.
  mapped_bytes_ = count * sizeof(NodeSample);
  void* p =
      mmap(nullptr, mapped_bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  records_ = static_cast<NodeSample*>(p);
}

SampleMemory::~SampleMemory() {
  if (records_) munmap(records_, mapped_bytes_);
}

void GridFiles::write(const float* values, const uint8_t* image, size_t count) {
  if (std::fwrite(values, sizeof(float), count, grid_) < count) not_written(grid_name_);
  if (std::fwrite(image, 1, count, image_) < count) not_written(image_name_);
  grid_bytes_ += count * sizeof(float);
  image_bytes_ += count;
  start_writeback(grid_, grid_bytes_, grid_started_);
  start_writeback(image_, image_bytes_, image_started_);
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

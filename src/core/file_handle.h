// An open C stream that closes itself, and streams of their own on a file
// that is held open by its descriptor.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <memory>

namespace kelvane {

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// A stream for writing on the file of descriptor fd, which is emptied first
// ("wb"); the stream has a descriptor of its own, so closing it leaves fd
// open. Null when no stream can be had.
inline FileHandle stream_for_writing(int fd) {
  if (fd < 0 || ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0) return nullptr;
  const int own = dup(fd);
  if (own < 0) return nullptr;
  FileHandle stream(fdopen(own, "wb"));
  if (!stream) close(own);
  return stream;
}

// A stream for reading the file of descriptor fd from its start ("rb").
inline FileHandle stream_for_reading(int fd) {
  if (fd < 0 || lseek(fd, 0, SEEK_SET) != 0) return nullptr;
  const int own = dup(fd);
  if (own < 0) return nullptr;
  FileHandle stream(fdopen(own, "rb"));
  if (!stream) close(own);
  return stream;
}

}  // namespace kelvane

// Where the passes put their node samples and where the combination reads
// them back and puts the grid and the image: files for the program, memory
// (or files in a private directory) for the library. Both roads carry the
// same samples in the same order, so they end in the same bytes.
//
// A store holds the samples of one part of the grid in row order: record
// r * width + c is the node of the part's row r and column c, width being the
// part's number of columns (the whole grid's nlon for a whole pass).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "core/file_handle.h"
#include "core/work_files.h"

namespace kelvane {

class PassStore {
 public:
  virtual ~PassStore() = default;

  // Makes the store ready to take a pass (a work file is created).
  virtual void start_writing() {}
  // Stores count samples as records first, first + 1, ...
  virtual void write(int64_t first, const NodeSample* samples, size_t count) = 0;
  // The pass is complete and every sample stored (a work file is closed).
  virtual void end_writing() {}
  // Makes the store ready to be read from its first record.
  virtual void start_reading() {}
  // Reads the next count records into out; returns how many there were.
  virtual size_t read(NodeSample* out, size_t count) = 0;
  // The store as a short read names it.
  virtual std::string name() const = 0;
  // The records themselves when the store keeps them in memory: a pass may
  // then write each record in place, from any thread, instead of calling
  // write. Null for a store that must be written through write.
  virtual NodeSample* records_in_place() { return nullptr; }
};

// A pass's work file at path `name`: created with mode "wb", written by
// seeking to each record that does not follow the last one written, closed,
// then reopened with mode "rb" and read in order. Every failure is an Error
// that names the file as given.
class PassWorkFile final : public PassStore {
 public:
  explicit PassWorkFile(std::string name) : name_(std::move(name)) {}
  // A work file that the caller holds open by its descriptor (a claimed
  // file, or one already unlinked): written and read through streams of
  // their own on it, never opened again by name. The descriptor outlives
  // the store.
  PassWorkFile(std::string name, int descriptor)
      : name_(std::move(name)), descriptor_(descriptor) {}

  void start_writing() override;
  void write(int64_t first, const NodeSample* samples, size_t count) override;
  void end_writing() override;
  void start_reading() override;
  size_t read(NodeSample* out, size_t count) override;
  std::string name() const override { return name_; }

 private:
  std::string name_;
  int descriptor_ = -1;  // the open file, or -1: the file is opened by name
  FileHandle file_;
  int64_t position_ = 0;  // byte offset of the next write
};

// Samples in an array of `count` records that the caller owns.
class PassMemory final : public PassStore {
 public:
  PassMemory(NodeSample* records, size_t count) : records_(records), count_(count) {}

  void write(int64_t first, const NodeSample* samples, size_t count) override;
  void start_reading() override { next_ = 0; }
  size_t read(NodeSample* out, size_t count) override;
  std::string name() const override { return "memory"; }
  NodeSample* records_in_place() override { return records_; }

 private:
  NodeSample* records_;
  size_t count_;
  size_t next_ = 0;
};

// Memory for `count` samples that is not filled up front: each page is
// first touched by whoever writes to it, so the workers of a pass, not the
// thread that makes the store, pay for it. Throws std::bad_alloc when there
// is no memory.
class SampleMemory {
 public:
  explicit SampleMemory(size_t count);
  ~SampleMemory();
  SampleMemory(const SampleMemory&) = delete;
  SampleMemory& operator=(const SampleMemory&) = delete;

  NodeSample* data() const { return records_; }
  size_t size() const { return count_; }

 private:
  size_t mapped_bytes_ = 0;
  NodeSample* records_ = nullptr;
  size_t count_ = 0;
};

// Where the combination puts the grid's values and the image's bytes, node
// after node in row order.
class GridSink {
 public:
  virtual ~GridSink() = default;
  // Before the first node (the files are opened).
  virtual void start() {}
  // Takes the next count nodes: their values and their image bytes.
  virtual void write(const float* values, const uint8_t* image, size_t count) = 0;
  // Every node is written (the files' buffers are flushed).
  virtual void end() {}
  // Where the next node's value and image byte go when the sink is memory
  // that the combination may fill in place, from any thread, node k of the
  // rest at values_in_place()[k]; nodes so filled are then taken with
  // skip(count) instead of write. Null for a sink that must be written.
  virtual float* values_in_place() { return nullptr; }
  virtual uint8_t* image_in_place() { return nullptr; }
  virtual void skip(size_t /*count*/) {}
};

// The grid and the image in two open files, named grid_name and image_name
// in the messages of a failure.
class GridFiles final : public GridSink {
 public:
  GridFiles(std::FILE* grid, std::string grid_name, std::FILE* image, std::string image_name)
      : grid_(grid),
        grid_name_(std::move(grid_name)),
        image_(image),
        image_name_(std::move(image_name)) {}

  void write(const float* values, const uint8_t* image, size_t count) override;
  void end() override;

 private:
  std::FILE* grid_;
  std::string grid_name_;
  std::FILE* image_;
  std::string image_name_;
  // Bytes written to each file, and those whose writeback has been started:
  // the files go to the disk while the run works, so that storing them at
  // its end finds little left to do.
  uint64_t grid_bytes_ = 0, image_bytes_ = 0;
  uint64_t grid_started_ = 0, image_started_ = 0;
};

// The grid and the image in arrays that the caller owns, of at least as many
// nodes as are written.
class GridMemory final : public GridSink {
 public:
  GridMemory(float* values, uint8_t* image) : values_(values), image_(image) {}

  void write(const float* values, const uint8_t* image, size_t count) override;
  float* values_in_place() override { return values_; }
  uint8_t* image_in_place() override { return image_; }
  void skip(size_t count) override {
    values_ += count;
    image_ += count;
  }

 private:
  float* values_;
  uint8_t* image_;
};

}  // namespace kelvane

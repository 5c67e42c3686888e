// Drawing on several threads at once with the pixels of drawing everything
// on one screen in one order. Every draw carries a stamp that orders it
// among all draws (a later draw has a larger stamp, or the same stamp when
// it is drawn on the same layer after it); each thread draws on a layer of
// its own, which keeps for every pixel the value of its latest draw there
// with that draw's stamp; merging the layers takes, per pixel, the value with
// the latest stamp of all layers. The merged screen is then the screen that
// drawing every draw in stamp order would have left.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace kelvane {

// Stamps run from 1 to max_layer_stamp; a layer cell holds the stamp in its
// high 24 bits and the pixel value in its low 8, so cells of different
// stamps compare as their stamps do, and 0 is a pixel never drawn.
constexpr uint32_t max_layer_stamp = (uint32_t{1} << 24) - 1;

// A layer of width x height cells, row-major from the top left. The cells are
// read and written as relaxed atomics, so a merge may read a layer while its
// thread draws on it.
class ScreenLayer {
 public:
  ScreenLayer(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  uint32_t* cells() { return cells_.get(); }
  const uint32_t* cells() const { return cells_.get(); }

  // Clears every cell to 0 the first time it is called; the thread that
  // draws on the layer calls it before it draws, so the layer's fresh pages
  // are first touched by that thread's writes (read first, each page would
  // be mapped to the shared zero page, and the write after it would flush
  // the address translations of every core the run uses). Until it is
  // ready a layer holds no draw, and a merge passes it by.
  void make_ready() {
    if (ready_.load(std::memory_order_relaxed)) return;
    std::fill_n(cells_.get(), size_t(width_) * size_t(height_), 0u);
    ready_.store(true, std::memory_order_release);
  }
  bool ready() const { return ready_.load(std::memory_order_acquire); }

  // Held by the thread that draws on the layer, when threads share it.
  std::mutex& mutex() { return mutex_; }

 private:
  int width_;
  int height_;
  std::unique_ptr<uint32_t[]> cells_;  // uninitialised until make_ready
  std::atomic<bool> ready_{false};
  std::mutex mutex_;
};

// A canvas (draw.h) on a layer, at one stamp: a pixel takes the draw's
// value (the colour with the screen's pixel mask) unless the layer holds a
// later stamp there. Draws at one stamp overwrite each other in the order
// they are made.
class LayerCanvas {
 public:
  // Makes the layer ready (ScreenLayer::make_ready) first.
  LayerCanvas(ScreenLayer& layer, uint32_t stamp, uint8_t pixel_mask)
      : cells_((layer.make_ready(), layer.cells())),
        width_(layer.width()),
        height_(layer.height()),
        stamp_(stamp),
        pixel_mask_(pixel_mask) {}

  int width() const { return width_; }
  int height() const { return height_; }
  void plot(int x, int y, int colour) {
    put(cells_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)],
        colour);
  }
  void span(int row, int from, int to, int colour) {
    uint32_t* first = cells_ + static_cast<size_t>(row) * static_cast<size_t>(width_);
    for (int x = from; x <= to; ++x) put(first[x], colour);
  }

 private:
  void put(uint32_t& cell, int colour) {
    std::atomic_ref<uint32_t> c(cell);
    if (c.load(std::memory_order_relaxed) >> 8 <= stamp_)
      c.store(stamp_ << 8 | (static_cast<uint32_t>(colour) & pixel_mask_),
              std::memory_order_relaxed);
  }

  uint32_t* cells_;
  int width_;
  int height_;
  uint32_t stamp_;
  uint32_t pixel_mask_;
};

// Writes into pixels (the layers' width x height, row-major) the value of
// the latest draw of all ready layers at every pixel drawn on any of them; the
// other pixels keep their values. The work is shared by up to `threads`
// threads. With drawing true the layers may be drawn on meanwhile (the
// merge then shows some state of each cell). Returns whether a pixel
// changed.
bool merge_layers(const std::vector<std::unique_ptr<ScreenLayer>>& layers, uint8_t* pixels,
                  int threads, bool drawing);

}  // namespace kelvane

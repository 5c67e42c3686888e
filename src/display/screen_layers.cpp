#include "display/screen_layers.h"

#include <algorithm>
#include <array>
#include <atomic>

#include "pipeline/ordered_lines.h"

namespace kelvane {

namespace {

// Pixels merged at a time: the latest cell of each is gathered layer by
// layer in a small buffer, one layer's run of cells after the other.
constexpr size_t merge_run = 2048;

// The latest cells of pixels [begin, end) of all layers into latest.
void gather_quiet(const std::vector<ScreenLayer*>& layers, size_t begin, size_t end,
                  uint32_t* latest) {
  const size_t n = end - begin;
  std::fill(latest, latest + n, 0u);
  for (const ScreenLayer* layer : layers) {
    const uint32_t* cells = layer->cells() + begin;
    for (size_t k = 0; k < n; ++k) latest[k] = std::max(latest[k], cells[k]);
  }
}

// The same while the layers are drawn on.
void gather_drawing(const std::vector<ScreenLayer*>& layers, size_t begin, size_t end,
                    uint32_t* latest) {
  const size_t n = end - begin;
  std::fill(latest, latest + n, 0u);
  for (ScreenLayer* layer : layers) {
    uint32_t* cells = layer->cells() + begin;
    for (size_t k = 0; k < n; ++k) {
      const uint32_t cell = std::atomic_ref<uint32_t>(cells[k]).load(std::memory_order_relaxed);
      latest[k] = std::max(latest[k], cell);
    }
  }
}

}  // namespace

ScreenLayer::ScreenLayer(int width, int height)
    : width_(width),
      height_(height),
      cells_(new uint32_t[std::max<size_t>(1, size_t(width) * size_t(height))]) {}

bool merge_layers(const std::vector<std::unique_ptr<ScreenLayer>>& all_layers, uint8_t* pixels,
                  int threads, bool drawing) {
  std::vector<ScreenLayer*> layers;
  for (const std::unique_ptr<ScreenLayer>& layer : all_layers)
    if (layer->ready()) layers.push_back(layer.get());
  if (layers.empty()) return false;
  const size_t count = size_t(layers[0]->width()) * size_t(layers[0]->height());
  std::atomic<bool> changed{false};
  run_in_parallel(int64_t(count), threads, [&](int64_t first, int64_t last, int) {
    std::array<uint32_t, merge_run> latest;
    bool part_changed = false;
    for (size_t begin = size_t(first); begin < size_t(last); begin += merge_run) {
      const size_t end = std::min(size_t(last), begin + merge_run);
      if (drawing)
        gather_drawing(layers, begin, end, latest.data());
      else
        gather_quiet(layers, begin, end, latest.data());
      for (size_t k = 0; k < end - begin; ++k) {
        if (latest[k] == 0) continue;
        const auto value = static_cast<uint8_t>(latest[k]);
        part_changed |= pixels[begin + k] != value;
        pixels[begin + k] = value;
      }
    }
    if (part_changed) changed.store(true, std::memory_order_relaxed);
  });
  return changed.load();
}

}  // namespace kelvane

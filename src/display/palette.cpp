#include "display/palette.h"

#include <cmath>

namespace kelvane {

namespace {

// The 16 base colours, 8-bit red, green, blue each.
const std::array<std::array<uint8_t, 3>, 16> base_palette = {{
    {0, 0, 0},        // black
    {46, 46, 46},     // dark grey
    {128, 128, 128},  // grey
    {191, 191, 191},  // light grey
    {255, 255, 255},  // white
    {255, 0, 0},      // red
    {255, 128, 0},    // orange
    {191, 191, 0},    // yellow
    {0, 255, 0},      // green
    {0, 191, 191},    // cyan
    {40, 40, 255},    // blue
    {128, 0, 255},    // violet
    {95, 81, 67},     // greyish brown
    {96, 28, 14},     // dark red-brown
    {0, 20, 60},      // dark navy
    {105, 90, 75},    // tan
}};

}  // namespace

Palette build_palette() {
  Palette palette{};
  for (int i = 0; i < 16; ++i) {
    for (int c = 0; c < 3; ++c) palette[i * 3 + c] = base_palette[i][c];
  }
  for (int i = 16; i < 256; ++i) {
    for (int c = 0; c < 3; ++c) palette[i * 3 + c] = static_cast<uint8_t>(i);
  }
  return palette;
}

Palette loaded_palette(const Palette& palette, int projector_low, int projector_cut) {
  Palette loaded{};
  const bool corrected = projector_low >= 1 && projector_low <= 127;
  // The slope is rounded to single precision once; the products and sums
  // taken from it are exact in double.
  const float slope = static_cast<float>((255 - projector_low - projector_cut) * (1.0 / 255.0));
  for (size_t i = 0; i < palette.size(); ++i) {
    if (!corrected) {
      loaded[i] = palette[i] / 4;
      continue;
    }
    double level = std::trunc((palette[i] * static_cast<double>(slope) + projector_low) * 0.25);
    if (level < 0.0) level = 0.0;
    if (level > 63.0) level = 63.0;
    loaded[i] = static_cast<uint8_t>(level);
  }
  return loaded;
}

}  // namespace kelvane

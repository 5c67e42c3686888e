// The 256-entry palette of the progress display: 16 base colours and a grey
// ramp, and the 6-bit components it is loaded as, with an optional projector
// correction.
#pragma once

#include <array>
#include <cstdint>

namespace kelvane {

// 8-bit red, green and blue of entries 0..255, 768 bytes in entry order.
using Palette = std::array<uint8_t, 768>;

// Entries 0..15 from the base palette, entry i (16..255) the grey (i, i, i).
Palette build_palette();

// The 6-bit components that the display receives for palette. With
// projector_low from 1 to 127 each component c becomes
// trunc((c * S + projector_low) * 0.25), S = (255 - projector_low -
// projector_cut) / 255 in single precision, clamped to 0..63; otherwise c / 4.
Palette loaded_palette(const Palette& palette, int projector_low, int projector_cut);

}  // namespace kelvane

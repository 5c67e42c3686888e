// The bitmap font of the progress screen's labels: 128 glyphs indexed by
// character code, each 25 rows of one 16-bit word, top row first. In a row
// word bits 9 down to 0 are the columns 0 to 9 from left to right; bits 10 to
// 15 are always zero. Glyphs exist for the codes 33 to 126 except 95 (the
// underscore); all other codes are blank. Capitals and digits fill rows 0 to
// 18, descenders reach down to row 24.
#pragma once

#include <array>
#include <cstdint>

namespace kelvane {

constexpr int glyph_rows = 25;
constexpr int glyph_columns = 10;

using Glyph = std::array<uint16_t, glyph_rows>;
using LabelFont = std::array<Glyph, 128>;

extern const LabelFont label_font;

// The bit of a row word that holds glyph column 0..9.
constexpr uint16_t glyph_column_bit(int column) {
  return static_cast<uint16_t>(1u << (glyph_columns - 1 - column));
}

}  // namespace kelvane

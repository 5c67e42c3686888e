/*
 * Checks the label font's 128 glyphs, 25 row words each, for which codes are drawn, how wide they
 * are and which rows they fill.
 */
#include "display/label_font.h"

#include <gtest/gtest.h>

#include <cctype>

using namespace kelvane;

namespace {

bool blank(const Glyph& glyph) {
  for (uint16_t word : glyph)
    if (word != 0) return false;
  return true;
}

TEST(LabelFont, GlyphsForPrintableCodesExceptUnderscore) {
  for (int code = 0; code < 128; ++code) {
    // Space and the control codes are blank, and so is the underscore although it is printable.
    const bool drawn = code >= 33 && code <= 126 && code != '_';
    EXPECT_EQ(!blank(label_font[code]), drawn) << "code " << code;
    // The mask covers bits 10 to 15, so every row fits in ten columns.
    for (uint16_t word : label_font[code]) EXPECT_EQ(word & 0xFC00, 0) << "code " << code;
  }
}

TEST(LabelFont, CapitalAIsExact) {
  const Glyph a = {0x030, 0x078, 0x0CC, 0x186, 0x303, 0x303, 0x303, 0x303, 0x303,
                   0x3FF, 0x3FF, 0x303, 0x303, 0x303, 0x303, 0x303, 0x303, 0x303,
                   0x303, 0x000, 0x000, 0x000, 0x000, 0x000, 0x000};
  EXPECT_EQ(label_font['A'], a);
}

TEST(LabelFont, CapitalsAndDigitsFillRowsZeroToEighteen) {
  for (int code = 0; code < 128; ++code) {
    if (!std::isupper(code) && !std::isdigit(code)) continue;
    const Glyph& g = label_font[code];
    EXPECT_NE(g[0], 0) << static_cast<char>(code);
    EXPECT_NE(g[18], 0) << static_cast<char>(code);
    for (int row = 19; row < glyph_rows; ++row) EXPECT_EQ(g[row], 0) << static_cast<char>(code);
  }
  // Row 24 is the last one, reached by descenders but left empty by capitals, digits and the
  // letter a.
  for (char descender : {'g', 'j', 'p', 'q', 'y'}) {
    EXPECT_NE(label_font[static_cast<unsigned char>(descender)][24], 0) << descender;
  }
  EXPECT_EQ(label_font['a'][24], 0);
}

}  // namespace

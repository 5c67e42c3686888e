// Indexed (palette) PNG pictures: an 8-bit pixel value per pixel and a
// 256-entry palette of 8-bit red, green and blue.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kelvane {

struct IndexedPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;         // width * height palette indices, row-major from the top
  std::array<uint8_t, 768> palette{};  // red, green, blue of entries 0..255
};

// Writes picture to path as an 8-bit palette PNG with all 256 palette entries.
// False when the file cannot be written (nothing is left behind then) or the
// picture is empty or inconsistent.
bool write_indexed_png(const std::string& path, const IndexedPicture& picture);

}  // namespace kelvane

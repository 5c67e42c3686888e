/*
 * Opens the file, decodes it with libpng into an IndexedPicture and closes it. read_indexed_png
 * owns the FILE and read_stream the libpng structures, so each releases its own on failure as well
 * as success. Errors inside libpng come back through on_png_error to the setjmp in read_stream,
 * which turns them into false.
 */
#include "support/png_reader.h"

#include <png.h>

#include <cstdio>

namespace kelvane {

// libpng reports errors by longjmp out of the failing call, so the function
// that calls it holds only plain values that setjmp may skip over.

namespace {

// libpng requires that an error handler does not return; replacing the default one also keeps its
// message off standard error.
[[noreturn]] void on_png_error(png_structp png, png_const_charp /*message*/) {
  png_longjmp(png, 1);
}

void on_png_warning(png_structp /*png*/, png_const_charp /*message*/) {}

bool read_stream(std::FILE* file, IndexedPicture& picture) {
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, on_png_error, on_png_warning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  // Reached a second time, with a nonzero value, on a libpng error in the calls below; picture may
  // then be partly filled.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  // Checked before picture is touched. At 8 bits a palette row decodes to one byte per pixel,
  // which is what the row offsets below rely on.
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE ||
      png_get_bit_depth(png, info) != 8) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  picture.width = static_cast<int>(png_get_image_width(png, info));
  picture.height = static_cast<int>(png_get_image_height(png, info));
  picture.palette.fill(0);
  png_colorp colours = nullptr;
  int count = 0;
  if (png_get_PLTE(png, info, &colours, &count) != 0) {
    for (int i = 0; i < count && i < 256; ++i) {
      picture.palette[i * 3] = colours[i].red;
      picture.palette[i * 3 + 1] = colours[i].green;
      picture.palette[i * 3 + 2] = colours[i].blue;
    }
  }
  picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height);
  for (int y = 0; y < picture.height; ++y) {
    png_read_row(png, &picture.pixels[static_cast<size_t>(y) * picture.width], nullptr);
  }
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

bool read_indexed_png(const std::string& path, IndexedPicture& picture) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  const bool read = read_stream(file, picture);
  std::fclose(file);
  return read;
}

}  // namespace kelvane

/*
 * Writes a palette picture to disk through libpng. write_indexed_png checks the dimensions, owns
 * the stdio file and removes it after a failed write or close. write_stream owns the libpng
 * structures, frees them on each way out and turns a libpng error into false.
 */
#include "platform/png_picture.h"

#include <png.h>

#include <cstdio>

namespace kelvane {

// libpng reports errors by longjmp out of the failing call, so the function
// that calls it holds only plain values that setjmp may skip over.

namespace {

// libpng requires that this callback does not return; the jump lands at the setjmp in
// write_stream.
[[noreturn]] void on_png_error(png_structp png, png_const_charp /*message*/) {
  png_longjmp(png, 1);
}

void on_png_warning(png_structp /*png*/, png_const_charp /*message*/) {}

bool write_stream(std::FILE* file, const IndexedPicture& picture) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, on_png_error, on_png_warning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  png_color colours[256];
  for (int i = 0; i < 256; ++i) {
    colours[i].red = picture.palette[i * 3];
    colours[i].green = picture.palette[i * 3 + 1];
    colours[i].blue = picture.palette[i * 3 + 2];
  }
  // Set once png and info have their final values: locals changed after setjmp would be
  // indeterminate in this branch, which frees both.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
               static_cast<png_uint_32>(picture.height), 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, colours, 256);
  png_write_info(png, info);
  for (int y = 0; y < picture.height; ++y) {
    png_write_row(png, &picture.pixels[static_cast<size_t>(y) * picture.width]);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool write_indexed_png(const std::string& path, const IndexedPicture& picture) {
  if (picture.width <= 0 || picture.height <= 0 ||
      picture.pixels.size() != static_cast<size_t>(picture.width) * picture.height) {
    return false;
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  bool written = write_stream(file, picture);
  // Closing flushes the last buffered bytes, so a full disk may show up here first.
  if (std::fclose(file) != 0) written = false;
  if (!written) std::remove(path.c_str());
  return written;
}

}  // namespace kelvane

// The saved picture of the progress screen.
#include "display/display.h"
#include "platform/png_picture.h"

namespace kelvane {

// The screen's pixel values become the picture's palette indices, and the
// loaded 6-bit palette is widened to 8 bits as v << 2 | v >> 4 (0 stays 0,
// 63 becomes 255), the same widening as the live window's.
bool save_screen_picture(const Screen& screen, const std::string& path) {
  const FrameBuffer& frame = screen.frame();
  IndexedPicture picture;
  picture.width = frame.width;
  picture.height = frame.height;
  picture.pixels = frame.pixels;
  for (size_t i = 0; i < picture.palette.size(); ++i) {
    const uint8_t v = frame.palette[i];
    picture.palette[i] = static_cast<uint8_t>((v << 2) | (v >> 4));
  }
  return write_indexed_png(path, picture);
}

}  // namespace kelvane

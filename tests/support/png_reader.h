// Reads the program's indexed PNG pictures back, for the tests.
#pragma once

#include <string>

#include "platform/png_picture.h"

namespace kelvane {

// Reads an 8-bit palette PNG back (palette entries the file lacks are 0).
// False when the file is missing, unreadable or not an 8-bit palette image.
bool read_indexed_png(const std::string& path, IndexedPicture& picture);

}  // namespace kelvane

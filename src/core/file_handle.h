// An open C stream that closes itself.
#pragma once

#include <cstdio>
#include <memory>

namespace kelvane {

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace kelvane

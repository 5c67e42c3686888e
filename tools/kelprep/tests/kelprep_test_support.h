// Running kelprep in a test directory.
#pragma once

#include <string>
#include <vector>

#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace kelvane {

// Runs the kelprep under test in dir with args.
inline RunResult run_kelprep(const std::vector<std::string>& args, const TempDir& dir) {
  return run_program(KELPREP_BINARY, args, dir.path().string(), "");
}

// True when any of <base>.bin, .hdr, .atr, or a temporary of them, is in dir.
inline bool data_set_left(const TempDir& dir, const std::string& base) {
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(base + ".", 0) == 0) return true;
  }
  return false;
}

}  // namespace kelvane

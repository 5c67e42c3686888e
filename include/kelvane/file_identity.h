// Which file a name holds, to tell whether two names hold one file: for the
// checks that no output replaces one of a run's inputs.
#pragma once

#include <cstdint>

namespace kelvane {

// The device and inode of a file.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

}  // namespace kelvane

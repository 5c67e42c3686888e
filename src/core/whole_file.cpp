#include "core/whole_file.h"

#include <cerrno>
#include <cstdio>

namespace kelvane {

WholeFileWrite write_whole_file(const std::string& name, const std::string& text) {
  WholeFileWrite w{WholeFileResult::written, 0, name + ".part"};
  std::FILE* f = std::fopen(w.temporary.c_str(), "w");
  if (!f) return {WholeFileResult::not_created, errno, w.temporary};
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size() && std::fflush(f) == 0;
  int error_number = ok ? 0 : errno;
  if (std::fclose(f) != 0 && ok) {
    ok = false;
    error_number = errno;
  }
  if (!ok)
    w = {WholeFileResult::not_written, error_number, w.temporary};
  else if (std::rename(w.temporary.c_str(), name.c_str()) != 0)
    w = {WholeFileResult::not_renamed, errno, w.temporary};
  if (w.result != WholeFileResult::written) std::remove(w.temporary.c_str());
  return w;
}

}  // namespace kelvane

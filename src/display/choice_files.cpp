#include "display/choice_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "core/file_handle.h"

namespace kelvane {

namespace {

// A choice file that is not a regular file (a FIFO, a device) is not read:
// the open does not wait for a writer, and the defaults hold.
FileHandle open_choice(const std::string& directory, const char* name) {
  if (directory.empty()) return nullptr;
  const std::string path = directory + name;
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    std::fprintf(stderr, "kelvane: '%s' is not a regular file; it is not read.\n", path.c_str());
    return nullptr;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  FileHandle file(fdopen(fd, "r"));
  if (!file) close(fd);
  return file;
}

// Next character of a file read in text mode: CR LF reads as LF.
int text_getc(std::FILE* file) {
  int c = std::fgetc(file);
  if (c == '\r') {
    const int next = std::fgetc(file);
    if (next == '\n') return '\n';
    if (next != EOF) std::ungetc(next, file);
  }
  return c;
}

bool non_empty(const char* value) {
  return value != nullptr && value[0] != '\0';
}

}  // namespace

std::string choice_directory() {
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); non_empty(config)) {
    return std::string(config) + "/kelvane/";
  }
  if (const char* home = std::getenv("HOME"); non_empty(home)) {
    return std::string(home) + "/.config/kelvane/";
  }
  return "";
}

ProjectorChoice read_projector_choice(const std::string& directory) {
  FileHandle file = open_choice(directory, "projectr.typ");
  if (!file) return {};
  int low = 0;
  int cut = 0;
  if (std::fscanf(file.get(), "%d %d", &low, &cut) != 2) return {};
  return {static_cast<int16_t>(low), static_cast<int16_t>(cut)};
}

VideoChoice read_video_choice(const std::string& directory) {
  FileHandle file = open_choice(directory, "givvideo.typ");
  if (!file) return {};
  VideoChoice choice{0, 0};
  if (const int first = text_getc(file.get()); first != EOF) {
    choice.letter = static_cast<char>(first);
    if (const int second = text_getc(file.get()); second != EOF) {
      choice.force_mark = static_cast<char>(second);
    }
  }
  return choice;
}

}  // namespace kelvane

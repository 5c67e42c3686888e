#include "display/choice_files.h"

#include <cstdio>
#include <cstdlib>

#include "core/file_handle.h"

namespace kelvane {

namespace {

FileHandle open_choice(const std::string& directory, const char* name) {
  if (directory.empty()) return nullptr;
  return FileHandle(std::fopen((directory + name).c_str(), "r"));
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

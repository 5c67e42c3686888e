// Fuzz target: the command line's words, read as the run reads them before
// its first key wait.
//
// Input: the words, each ended by a NUL byte (a last word without one counts
// too). They go through the video letter scan and, with nine or more words,
// the reading of the command line: the switches, the conversion of the
// numbers, the refusals of settings and names and the warnings. Checked: the
// names are never switches; every warning is one line that names an
// argument; a name that passes the refusals can be written into a label and
// names a file; settings that pass make a grid the run can hold.
#include "app/command_line.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz_check.h"
#include "fuzz_process.h"

using namespace kelvane;

namespace {

Arguments split_words(const uint8_t* data, size_t size) {
  Arguments words;
  std::string word;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      words.push_back(word);
      word.clear();
    } else {
      word += char(data[i]);
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

bool label_can_hold(const std::string& name) {
  for (const char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7f || c == '\'' || c == '"') return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  start_fuzz_process(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Arguments args = split_words(data, size);
  if (args.size() > 64) args.resize(64);
  const char letter = scan_video_switches(args);
  if (args.size() >= 2) {
    // The names are never switches: other names change nothing.
    Arguments renamed = args;
    renamed[0] = renamed[1] = "name";
    fuzz_check(scan_video_switches(renamed) == letter, "a name selected a video type");
  }
  if (args.size() < positional_argument_count) return 0;

  const CommandLine c = parse_command_line(args);
  {
    Arguments renamed = args;
    renamed[0] = renamed[1] = "name";
    const GridSpec again = parse_command_line(renamed).spec;
    fuzz_check(again.border == c.spec.border && again.clamp == c.spec.clamp &&
                   again.exact_positions == c.spec.exact_positions &&
                   parse_command_line(renamed).save_picture == c.save_picture,
               "a name acted as a switch");
  }
  for (const std::string& w : c.warnings) {
    fuzz_check(!w.empty() && w.find('\n') == std::string::npos, "a warning of more than a line");
    fuzz_check(w.find("argument '") != std::string::npos ||
                   w.find("switch '") != std::string::npos ||
                   w.find("word '") != std::string::npos ||
                   w.find(" lines fall on one") != std::string::npos,
               "a warning that names no argument");
  }
  const GridSettings s = grid_settings_of(c);
  if (c.problems.empty()) {
    fuzz_check(s.nlat >= 1 && s.nlon >= 1 && s.nlat <= max_grid_lines && s.nlon <= max_grid_lines,
               "settings accepted with a line count the run cannot hold");
    fuzz_check(std::isfinite(s.upper_left_lat) && std::isfinite(s.lower_right_lat) &&
                   std::fabs(s.upper_left_lat) <= 90.0f && std::fabs(s.lower_right_lat) <= 90.0f,
               "settings accepted with a latitude off the globe");
    const std::string& out = c.output_name;
    fuzz_check(label_can_hold(out) && label_can_hold(c.input_name),
               "a name accepted that a label cannot hold");
    const size_t slash = out.find_last_of('/');
    const std::string last = slash == std::string::npos ? out : out.substr(slash + 1);
    fuzz_check(!last.empty() && last != "." && last != "..", "an output name without a file");
  }
  return 0;
}

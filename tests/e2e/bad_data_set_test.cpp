// Data sets whose files disagree or hold no numbers: a message naming the
// file, status 1, and no grid.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>

#include "support/data_set.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

using namespace kelvane;

namespace {

void overwrite(const std::string& path, long offset, const void* bytes, size_t n) {
  std::FILE* f = std::fopen(path.c_str(), "r+b");
  ASSERT_NE(f, nullptr);
  std::fseek(f, offset, SEEK_SET);
  std::fwrite(bytes, 1, n, f);
  std::fclose(f);
}

struct BadCase {
  const char* name;
  std::function<void(const std::string& base)> damage;
  const char* file;  // the file the message names
};

TEST(BadDataSet, EndsTheRunWithAMessageNamingTheFile) {
  const int16_t big_count = 30;
  const int32_t negative_offset = -8, far_offset = 1 << 20;
  const float nan = NAN;
  const BadCase cases[] = {
      {"empty point file",
       [](const std::string& b) { std::filesystem::resize_file(b + ".bin", 0); }, "set.bin"},
      {"count larger than the files",
       [&](const std::string& b) { overwrite(b + ".bin", 0, &big_count, 2); }, "set.hdr"},
      {"attribute file shorter than the count",
       [](const std::string& b) { std::filesystem::resize_file(b + ".atr", 4); }, "set.atr"},
      {"negative offset",
       [&](const std::string& b) { overwrite(b + ".hdr", 2, &negative_offset, 4); }, "set.bin"},
      {"offset past the end",
       [&](const std::string& b) { overwrite(b + ".hdr", 2, &far_offset, 4); }, "set.bin"},
      {"truncated line",
       [](const std::string& b) {
         std::filesystem::resize_file(b + ".bin", std::filesystem::file_size(b + ".bin") - 4);
       },
       "set.bin"},
      {"coordinate not a number",
       [&](const std::string& b) { overwrite(b + ".bin", 2 + 18, &nan, 4); }, "set.bin"},
  };
  for (const BadCase& c : cases) {
    TempDir dir;
    std::vector<ContourLine> lines;
    for (int k = 1; k <= 5; ++k)
      lines.push_back(contour(100 * k, {{float(k), -1}, {float(k) + 0.5f, 5}, {float(k), 11}}));
    write_data_set(dir.path().string(), "set", lines);
    c.damage(dir.file("set"));
    const RunResult r =
        run_kelvane({"set", "out", "5.5", "0", "0.5", "1", "12", "11", "0.5"}, dir.path().string());
    EXPECT_EQ(r.status, 1) << c.name;
    const size_t prompt = r.out.find("<<<");
    ASSERT_NE(prompt, std::string::npos) << c.name << ": " << r.out;
    const std::string message = r.out.substr(prompt + 3);
    EXPECT_NE(message.find(std::string("'") + c.file + "'"), std::string::npos)
        << c.name << ": " << message;
    EXPECT_FALSE(file_exists(dir.file("out.lbs"))) << c.name;
  }
}

}  // namespace

// Data sets whose files disagree or hold no numbers: a message naming the
// file, status 1, and no grid.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>

#include "support/data_set.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

using namespace kelvane;

namespace {

// Replaces n bytes in place: "r+b" keeps the rest of the file and needs the file to exist. An
// offset equal to the file's size appends. The ASSERT leaves only this function, so a failed open
// marks the test as failed but the caller goes on.
void overwrite(const std::string& path, long offset, const void* bytes, size_t n) {
  std::FILE* f = std::fopen(path.c_str(), "r+b");
  ASSERT_NE(f, nullptr);
  std::fseek(f, offset, SEEK_SET);
  std::fwrite(bytes, 1, n, f);
  std::fclose(f);
}

struct BadCase {
  const char* name;
  // Receives the path of the data set without an extension and appends the one of the file to
  // damage.
  std::function<void(const std::string& base)> damage;
  const char* file;  // the file the message names
};

TEST(BadDataSet, EndsTheRunWithAMessageNamingTheFile) {
  // Each value contradicts a data set of five short lines: 30 exceeds the count, -8 lies before
  // the start of the point file, and 1 << 20 = 1048576 lies far beyond its end. The lambdas write
  // the bytes from these variables, so their types fix the field widths of 2 and 4 bytes.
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
         // Four bytes are one coordinate, so the last point keeps only the first of its two.
         std::filesystem::resize_file(b + ".bin", std::filesystem::file_size(b + ".bin") - 4);
       },
       "set.bin"},
      {"coordinate not a number",
       [&](const std::string& b) { overwrite(b + ".bin", 2 + 18, &nan, 4); }, "set.bin"},
  };
  for (const BadCase& c : cases) {
    // A new directory for each case, so that neither damage nor output files carry over to the
    // next.
    TempDir dir;
    std::vector<ContourLine> lines;
    // The undamaged lines are usable: they lie at latitudes 1 to 5.5 and run from longitude -1 to
    // 11, past both sides of a grid that covers latitudes 0 to 5.5 and longitudes 0 to 10. The
    // failure therefore comes from the damage.
    for (int k = 1; k <= 5; ++k)
      lines.push_back(contour(100 * k, {{float(k), -1}, {float(k) + 0.5f, 5}, {float(k), 11}}));
    write_data_set(dir.path().string(), "set", lines);
    c.damage(dir.file("set"));
    const RunResult r =
        run_kelvane({"set", "out", "5.5", "0", "0.5", "1", "12", "11", "0.5"}, dir.path().string());
    EXPECT_EQ(r.status, 1) << c.name;
    const size_t prompt = r.out.find("<<<");
    // Must stop the test here: npos + 3 wraps round to 2, and the name would then be looked for in
    // nearly the whole output instead of the message.
    ASSERT_NE(prompt, std::string::npos) << c.name << ": " << r.out;
    const std::string message = r.out.substr(prompt + 3);
    EXPECT_NE(message.find(std::string("'") + c.file + "'"), std::string::npos)
        << c.name << ": " << message;
    EXPECT_FALSE(file_exists(dir.file("out.lbs"))) << c.name;
    // A failed run must not leave its intermediate files or a partly written grid behind either.
    for (const char* left : {"temp1.d32", "temp2.d32", "out.d32.part", "temp.dat.part"})
      EXPECT_FALSE(file_exists(dir.file(left))) << c.name << ": " << left;
  }
}

TEST(BadDataSet, ReasonsOnStandardError) {
  const float nan = NAN;
  const int16_t ten = 10;
  const struct {
    const char* name;
    std::function<void(const std::string& base)> damage;
    std::map<std::string, std::string> env;
    std::string out;  // a part of standard output
    std::string err;  // a part of standard error
  } cases[] = {
      {"missing header file",
       [](const std::string& b) { std::filesystem::remove(b + ".hdr"); },
       {},
       "could not open 'set.hdr'\n",
       "kelvane: 'set.hdr': No such file or directory\n"},
      {"attribute file a directory",
       [](const std::string& b) {
         // The file has to go first, as a directory cannot be created under a name that a file
         // holds.
         std::filesystem::remove(b + ".atr");
         std::filesystem::create_directory(b + ".atr");
       },
       {},
       "could not open 'set.atr'\n",
       "kelvane: 'set.atr': is a directory\n"},
      {"attribute file of three bytes",
       [](const std::string& b) { std::filesystem::resize_file(b + ".atr", 3); },
       {},
       "No contour value could be read from 'set.atr': the file holds 3 bytes, less than one "
       "4-byte value.\n",
       ""},
      // The last line claims ten points; three are there, then a fourth
      // that is not a number, then the end of the file.
      {"point count past the end",
       [&](const std::string& b) {
         // Steps back over the last line's three points of 8 bytes and the 18 bytes before them,
         // to the 2-byte point count that opens the line.
         const long last = long(std::filesystem::file_size(b + ".bin")) - 3 * 8 - 18;
         overwrite(b + ".bin", last, &ten, 2);
         overwrite(b + ".bin", long(std::filesystem::file_size(b + ".bin")), &nan, 4);
         overwrite(b + ".bin", long(std::filesystem::file_size(b + ".bin")), &nan, 4);
       },
       {},
       "Could not read a point of contour line 4 from 'set.bin': the file ends early.\n",
       ""},
  };
  for (const auto& c : cases) {
    // Both settings of the search must end with the same messages.
    for (const char* search : {"", "walk"}) {
      TempDir dir;
      std::vector<ContourLine> lines;
      for (int k = 1; k <= 5; ++k)
        lines.push_back(contour(100 * k, {{float(k), -1}, {float(k) + 0.5f, 5}, {float(k), 11}}));
      write_data_set(dir.path().string(), "set", lines);
      c.damage(dir.file("set"));
      const RunResult r = run_kelvane({"set", "out", "5.5", "0", "0.5", "1", "12", "11", "0.5"},
                                      dir.path().string(), "\n\nn", {{"KELVANE_SEARCH", search}});
      EXPECT_EQ(r.status, 1) << c.name;
      EXPECT_NE(r.out.find(c.out), std::string::npos) << c.name << " " << search << ": " << r.out;
      // An empty string is found in any text, so cases with "" leave standard error unchecked.
      EXPECT_NE(r.err.find(c.err), std::string::npos) << c.name << " " << search << ": " << r.err;
    }
  }
}

TEST(BadDataSet, TooManyHitsNamesTheLineAndTheLimit) {
  TempDir dir;
  std::vector<ContourLine> zigzag(1);
  zigzag[0].attribute = 5;
  for (int i = 0; i <= 5000; ++i)
    zigzag[0].points.push_back({i % 2 ? 1.0f : -1.0f, float(i) * 1e-3f});
  write_data_set(dir.path().string(), "zig", zigzag);
  const RunResult r =
      run_kelvane({"zig", "out", "1", "0", "1", "0.1", "3", "3", "0.5"}, dir.path().string());
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.out.ends_with("<<<Too many hits\n")) << r.out;
  EXPECT_NE(r.err.find("kelvane: latitude line 1 of the grid (latitude 0) meets 5000 contour line "
                       "crossings, the limit of one grid line; KELVANE_MAX_CROSSINGS=N sets "
                       "another limit, 0 none\n"),
            std::string::npos)
      << r.err;
}

}  // namespace

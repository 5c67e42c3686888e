// The gridding run end to end: values, file sizes and work files, the chunks
// of the longitude pass, violations, refused names and write failures.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>

#include "support/data_set.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

using namespace kelvane;

namespace {

// Each pass of the loops runs the same arguments in two directories that differ only in the memory
// budget, then compares standard output and the bytes of every output. The first result is kept as
// a reference, so the four combinations of threads and buffer must also agree with one another.
TEST(Pipeline, PassesInMemoryAndThroughWorkFilesGiveTheSameBytes) {
  // With the passes in memory the work files are never touched: a directory
  // in their place, which the work-file road refuses, changes nothing.
  const std::vector<std::string> args = {"hills", "out", "8", "-1", "0.25", "0.5",
                                         "20",    "30",  "1", "/b", "/p"};
  // Joins names and contents into one string, so a single comparison covers the whole set and the
  // name in front shows which file differs.
  const auto outputs = [](const TempDir& dir) {
    std::string all;
    for (const char* name :
         {"out.d32", "out.lbs", "out.vrt", "out.png", "temp.dat", "temp.lbl", "border.tmp"})
      all += std::string(name) + ":" + read_file(dir.file(name)) + "\n";
    return all;
  };
  // Stays empty until the first combination is done. The joined string always holds the file
  // names, so empty() can only mean that no reference has been taken yet.
  std::string reference;
  for (const char* threads : {"1", "8"}) {
    // "0" is not passed on: it leaves the variable unset. With 20 rows, 40 nodes hold two columns,
    // so the 30 columns take 15 chunks.
    for (const char* node_buffer : {"0", "40"}) {  // 40 nodes: chunks of two columns
      TempDir in_memory, work_files;
      write_hills(in_memory.path().string());
      write_hills(work_files.path().string());
      std::filesystem::create_directory(in_memory.file("temp1.d32"));
      std::filesystem::create_directory(in_memory.file("temp2.d32"));
      std::map<std::string, std::string> env = {{"KELVANE_THREADS", threads}};
      if (std::string(node_buffer) != "0") env["KELVANE_NODE_BUFFER"] = node_buffer;
      const RunResult memory = run_kelvane(args, in_memory.path().string(), "\n\nn", env);
      ASSERT_EQ(memory.status, 0) << memory.out;
      // Still a directory and still empty: the run succeeded without replacing it or putting
      // anything in it.
      EXPECT_TRUE(std::filesystem::is_directory(in_memory.file("temp1.d32")));
      EXPECT_TRUE(std::filesystem::is_empty(in_memory.file("temp1.d32")));
      // Added to the same map only after the in-memory run, so both runs share the thread count
      // and the buffer, and the budget is the one difference.
      env["KELVANE_MEMORY_BUDGET"] = "0";
      const RunResult files = run_kelvane(args, work_files.path().string(), "\n\nn", env);
      ASSERT_EQ(files.status, 0) << files.out;
      EXPECT_EQ(memory.out, files.out);
      EXPECT_EQ(outputs(in_memory), outputs(work_files)) << threads << " threads";
      if (reference.empty()) reference = outputs(in_memory);
      EXPECT_EQ(outputs(in_memory), reference) << threads << " threads, buffer " << node_buffer;
      EXPECT_FALSE(file_exists(work_files.file("temp1.d32")) ||
                   file_exists(work_files.file("temp2.d32")));
    }
  }
}

// The contours make the surface z = 100 * latitude between 1 and 5, so each node has a known
// value. The rows run from 5.5 down to 0: row 0 lies north of the contours, rows 1 to 9 lie on or
// between them, and rows 10 and 11 lie south and hold the missing marker.
TEST(Pipeline, GridOfParallelContours) {
  TempDir dir;
  write_parallels(dir.path().string());
  const RunResult r =
      run_kelvane({"par", "out", "5.5", "0", "0.5", "1", "12", "11", "0.5"}, dir.path().string());
  ASSERT_EQ(r.status, 0) << r.out;
  const std::vector<float> grid = read_floats(dir.file("out.d32"));
  const std::string image = read_file(dir.file("temp.dat"));
  ASSERT_EQ(grid.size(), 12u * 11u);
  ASSERT_EQ(image.size(), 12u * 11u);
  for (int row = 0; row < 12; ++row) {
    // Multiples of 0.5 are exact in a float, so rows 1 and 9 land precisely on 5 and 1 and count
    // as inside.
    const float lat = 5.5f - 0.5f * row;
    const bool inside = lat >= 1.0f && lat <= 5.0f;
    const float expected = inside ? 100.0f * lat : -9999.0f;
    // The range 100 to 500 is stretched over 0 to 255 and truncated: latitude 3 gives 300, then
    // 127.5, then 127. The marker goes through the same formula and keeps its low eight bits:
    // -6438.11 becomes -6438, and that leaves 218.
    const int byte = inside ? int((expected - 100.0) / 400.0 * 255.0)
                            : int(std::trunc((-9999.0 - 100.0) / 400.0 * 255.0)) & 255;
    for (int col = 0; col < 11; ++col) {
      EXPECT_NEAR(grid[row * 11 + col], expected, 1e-3) << row << "," << col;
      // The cast matters where char is signed: a byte of 218 would otherwise read as -38. The byte
      // must match exactly, while the grid value has a tolerance.
      EXPECT_EQ(uint8_t(image[row * 11 + col]), byte) << row << "," << col;
    }
  }
  EXPECT_FALSE(file_exists(dir.file("temp1.d32")));
  EXPECT_FALSE(file_exists(dir.file("temp2.d32")));
  EXPECT_FALSE(file_exists(dir.file("border.tmp")));
  // The extremes come from nodes with a value; the rows of -9999 must not pull the minimum down.
  const std::string label = read_file(dir.file("out.lbs"));
  EXPECT_NE(label.find("MAXIMUM_Z          = 500.00000 (optional)\n"), std::string::npos) << label;
  EXPECT_NE(label.find("MINIMUM_Z          = 100.00000 (optional)\n"), std::string::npos) << label;
  EXPECT_EQ(read_file(dir.file("temp.lbl")),
            "FILE_TYPE          = IMAGE\nIMAGE_LINES        =     12\n"
            "LINE_SAMPLES       =     11\nIMAGE_POINTER      = 'temp.dat'\n");
}

TEST(Pipeline, TheScaleOfADecimalDataSetTravelsToTheVrt) {
  // <base>.zscale records that the contour values are the elevations times
  // 10^decimals; the .vrt then carries the scale that reads them back. A
  // data set without one, or with one that records no factor, keeps the
  // .vrt without a scale.
  const std::vector<std::string> args = {"par", "out", "5.5", "0", "0.5", "1", "12", "11", "0.5"};
  // Each call works in a fresh directory, so no .zscale or .vrt carries over from another case.
  // The status is checked with EXPECT because ASSERT returns without a value and cannot be used in
  // a function that returns a string.
  const auto vrt_with = [&](const char* zscale) {
    TempDir dir;
    write_parallels(dir.path().string());
    if (zscale) write_file(dir.file("par.zscale"), zscale);
    const RunResult r = run_kelvane(args, dir.path().string());
    EXPECT_EQ(r.status, 0) << r.out;
    return read_file(dir.file("out.vrt"));
  };
  const std::string plain = vrt_with(nullptr);
  const std::string nodata = "    <NoDataValue>-9999</NoDataValue>\n";
  const size_t at = plain.find(nodata);
  ASSERT_NE(at, std::string::npos) << plain;
  EXPECT_EQ(plain.find("<Scale>"), std::string::npos);
  for (const auto& [zscale, scale] : std::vector<std::pair<const char*, const char*>>{
           {"0.1\n", "0.1"}, {"0.01\n", "0.01"}, {"0.001\n", "0.001"}}) {
    // The expected text is the plain .vrt with one line inserted right after the NoDataValue line,
    // so any other difference in the file fails too.
    std::string want = plain;
    want.insert(at + nodata.size(), std::string("    <Scale>") + scale + "</Scale>\n");
    EXPECT_EQ(vrt_with(zscale), want) << zscale;
  }
  // "0.1" without its newline counts as no factor, although "0.1\n" is accepted above.
  for (const char* other : {"", "10\n", "0.1", "0.0001\n"}) EXPECT_EQ(vrt_with(other), plain);
}

// The rows at 50, 49.5 and 49 lie far north of every contour, so all 3 * 4 = 12 nodes stay
// missing. The run still ends with status 0, and the label shows the marker itself as the maximum.
TEST(Pipeline, GridWithoutAnyValue) {
  TempDir dir;
  write_parallels(dir.path().string());
  const RunResult r =
      run_kelvane({"par", "out", "50", "0", "0.5", "1", "3", "4", "0.5"}, dir.path().string());
  ASSERT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("   and 12 extrapolations coincided\n"), std::string::npos);
  for (float v : read_floats(dir.file("out.d32"))) EXPECT_EQ(v, -9999.0f);
  const std::string label = read_file(dir.file("out.lbs"));
  EXPECT_NE(label.find("MAXIMUM_Z          = -9999.00000 (optional)"), std::string::npos);
  EXPECT_NE(r.err.find("kelvane: no node of the grid got a value"), std::string::npos) << r.err;
}

TEST(Pipeline, AFaultOutsideTheGridIsToldAndTheGridStaysTheSame) {
  TempDir dir;
  std::vector<ContourLine> lines;
  for (int k = 1; k <= 5; ++k) lines.push_back(contour(100 * k, {{float(k), -1}, {float(k), 11}}));
  // A sixth line far north of the grid, with a point that is not a number:
  // the data set does not load whole, and no grid line meets the line.
  lines.push_back(contour(600, {{60, 50}, {61, 51}}));
  write_data_set(dir.path().string(), "par", lines);
  const std::vector<std::string> args = {"par", "out", "5.5", "0", "0.5", "1", "12", "11", "0.5"};
  // The undamaged run comes first, and its grid is read at once, because the second run writes to
  // the same name.
  const RunResult clean = run_kelvane(args, dir.path().string());
  const std::string grid = read_file(dir.file("out.d32"));
  const float nan = NAN;
  std::FILE* f = std::fopen(dir.file("par.bin").c_str(), "r+b");
  ASSERT_NE(f, nullptr);
  std::fseek(f, -4, SEEK_END);
  std::fwrite(&nan, sizeof nan, 1, f);
  std::fclose(f);
  const RunResult r = run_kelvane(args, dir.path().string());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, clean.out);
  EXPECT_EQ(read_file(dir.file("out.d32")), grid);
  EXPECT_NE(r.err.find("kelvane: the data set is searched on disk, one grid line at a time, as it "
                       "does not load whole: Contour line 5 in 'par.bin' has a point whose "
                       "coordinates are not finite numbers.\n"),
            std::string::npos)
      << r.err;
}

TEST(Pipeline, ChunkSizesDoNotChangeTheOutputs) {
  // 100 rows: 15000 nodes give chunks of 150 columns (the last of 400 columns
  // saved by the final save, 300 columns ending on a full chunk, 120 never
  // filling one), and 100 nodes one column per chunk.
  for (const char* nlon : {"400", "300", "120"}) {
    // Reset for every column count, since grids of different widths cannot match; the first buffer
    // setting then supplies the reference.
    std::string reference_grid, reference_image;
    for (const char* buffer : {"", "15000", "100"}) {
      TempDir dir;
      write_hills(dir.path().string());
      const RunResult r =
          run_kelvane({"hills", "out", "10", "-1", "0.1", "0.05", "100", nlon, "0.5"},
                      dir.path().string(), "\n\nn", {{"KELVANE_NODE_BUFFER", buffer}});
      ASSERT_EQ(r.status, 0) << r.out;
      const std::string grid = read_file(dir.file("out.d32"));
      const std::string image = read_file(dir.file("temp.dat"));
      // Four bytes per node: 100 rows of 400 columns give 160000 bytes. This also checks the
      // reference run, which has nothing to be compared with.
      EXPECT_EQ(grid.size(), 4u * 100u * std::stoul(nlon));
      if (reference_grid.empty()) {
        reference_grid = grid;
        reference_image = image;
      } else {
        EXPECT_EQ(grid, reference_grid) << nlon << " columns, buffer " << buffer;
        EXPECT_EQ(image, reference_image) << nlon << " columns, buffer " << buffer;
      }
    }
  }
}

TEST(Pipeline, ViolationsAreCountedAndClampedUnlessSwitchedOff) {
  TempDir dir;
  write_hills(dir.path().string());
  const std::vector<std::string> args{"hills", "out", "10", "-1", "0.25", "0.25", "40", "90", "1"};
  const RunResult clamped = run_kelvane(args, dir.path().string());
  ASSERT_EQ(clamped.status, 0);
  // Read before the second run, which overwrites the same out.d32.
  const std::vector<float> held = read_floats(dir.file("out.d32"));
  std::vector<std::string> off = args;
  off.insert(off.end(), {"/v", "OFF"});
  const RunResult free = run_kelvane(off, dir.path().string());
  ASSERT_EQ(free.status, 0);
  const std::vector<float> loose = read_floats(dir.file("out.d32"));

  // Cuts the warning out of the output, up to the first run of three newlines. Without a warning
  // it returns an empty string, and two of those would compare equal, so the first expectation
  // below makes sure that there is a warning.
  const auto report = [](const std::string& out) {
    const size_t at = out.find("WARNING!");
    return at == std::string::npos ? std::string() : out.substr(at, out.find("\n\n\n", at) - at);
  };
  EXPECT_NE(report(clamped.out).find("isopleth violations (YELLOW)"), std::string::npos);
  EXPECT_EQ(report(clamped.out), report(free.out));  // counted either way
  float held_max = -1e30f, loose_max = -1e30f;
  for (float v : held) held_max = std::max(held_max, v);
  for (float v : loose) loose_max = std::max(loose_max, v);
  EXPECT_LE(held_max, 500.0f + 100.0f);  // within the top contour plus the attribute step
  // Shows that clamping really changed something here; the upper bound alone would also hold for
  // data without a violation.
  EXPECT_GT(loose_max, held_max);
}

// The grid file is the output name plus ".d32", and the names show that neither letter case nor a
// leading "./" gets past the check. The same base name in a subdirectory is another file and is
// accepted.
TEST(Pipeline, RefusesOutputNamesThatAreWorkFiles) {
  for (const char* name : {"temp1", "TEMP2", "./Temp1"}) {
    TempDir dir;
    write_parallels(dir.path().string());
    const RunResult r =
        run_kelvane({"par", name, "5.5", "0", "0.5", "1", "12", "11", "0.5"}, dir.path().string());
    EXPECT_EQ(r.status, 1) << name;
    EXPECT_NE(r.out.find("would make the grid file one of the work files"), std::string::npos);
    EXPECT_FALSE(file_exists(dir.file("temp1.d32"))) << name;
  }
  TempDir dir;
  write_parallels(dir.path().string());
  std::filesystem::create_directory(dir.file("sub"));
  EXPECT_EQ(run_kelvane({"par", "sub/temp1", "5.5", "0", "0.5", "1", "12", "11", "0.5"},
                        dir.path().string())
                .status,
            0);
}

// The ignored XFSZ signal stays ignored across exec, so a write past the limit fails with an error
// instead of killing the program, and exec makes the status the program's own. At 8 bytes a node,
// the first chunk of 150 columns by 100 rows takes 120000 bytes, already more than the 102400
// allowed.
TEST(Pipeline, FullDiskIsReportedAndNoLabelWritten) {
  const WorkFileRoad road;  // these are tests of the work files
  TempDir dir;
  write_hills(dir.path().string());
  // A file-size limit of 100 KiB stops "temp1.d32" (320 KB) part way.
  const RunResult r =
      run_program("/bin/bash",
                  {"-c", "trap '' XFSZ; ulimit -f 100; exec " + std::string(KELVANE_BINARY) +
                             " hills out 10 -1 0.1 0.05 100 400 0.5"},
                  dir.path().string(), "\n\nn", {{"KELVANE_NODE_BUFFER", "15000"}});
  EXPECT_EQ(r.status, 1);
  const std::string message = "\nCould not write to 'temp1.d32'.  Disk may be full.\n\n\n\n";
  // Has to stop the test on failure: with a shorter output the subtraction below would wrap around
  // and substr would throw.
  ASSERT_GE(r.out.size(), message.size());
  EXPECT_EQ(r.out.substr(r.out.size() - message.size()), message);
  EXPECT_FALSE(file_exists(dir.file("out.lbs")));
}

}  // namespace

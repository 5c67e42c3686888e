// The program's gridding run on the engine, as a function: a small data set,
// a recording observer, and the run's phases, lines, stop request and
// failures.
#include "app/grid_job.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/error.h"
#include "support/data_set.h"
#include "support/temp_dir.h"
#include "support/thrown_error.h"

using namespace kelvane;

namespace {

// Works in a fresh directory, where the run's fixed file names land.
class InDirectory {
 public:
  // old_ is read in the initialiser list, before the body changes directory.
  InDirectory() : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir_.path());
  }
  // The body runs before the members are destroyed, so the process has left the temporary
  // directory by the time dir_ goes.
  ~InDirectory() { std::filesystem::current_path(old_); }
  const TempDir& dir() const { return dir_; }

 private:
  TempDir dir_;
  std::filesystem::path old_;
};

// Everything the run tells its observer, as text: one entry per event, the
// lines with their nodes' bits so that runs can be compared exactly.
class Recorder : public PipelineObserver {
 public:
  std::vector<std::string> events;
  // A negative value means the recorder does not ask to stop.
  int stop_after_lines = -1;  // asks to stop once this many lines were seen

  void start() override { events.push_back("start"); }
  void phase(Phase p) override { events.push_back("phase " + std::to_string(int(p))); }
  void progress_begin(const char* stage, int64_t total) override {
    events.push_back(std::string("begin ") + stage + " " + std::to_string(total));
  }
  // Floats are written as their bit patterns, so that a difference in the last bit, or between 0
  // and -0, changes the text; 1.0f appears as 1065353216. Each node reads value/result@position.
  void line(LineKind kind, float g, const std::vector<float>& along,
            const LineNodes& nodes) override {
    std::string e = std::string(kind == LineKind::longitude_line ? "lon " : "lat ") +
                    std::to_string(std::bit_cast<uint32_t>(g)) + ":";
    for (size_t j = 0; j < nodes.z.size(); ++j)
      e += " " + std::to_string(std::bit_cast<uint32_t>(nodes.z[j])) + "/" +
           std::to_string(nodes.result[j]) + "@" +
           std::to_string(std::bit_cast<uint32_t>(along[j]));
    events.push_back(e);
    ++lines;
  }
  // lines counts both passes together, so a limit above the number of longitude lines stops the
  // run among the latitude lines.
  bool stop_requested() override { return stop_after_lines >= 0 && lines >= stop_after_lines; }

  int lines = 0;
};

// The plan of a run through the work files.
RunPlan plan(int threads, bool walk, size_t node_buffer) {
  RunPlan p;
  p.threads = threads;
  p.walk = walk;
  p.node_buffer_nodes = node_buffer;
  return p;
}

GridSettings grid(float lat, float lon, float dlat, float dlon, int32_t nlat, int32_t nlon) {
  return make_grid_settings(lat, lon, dlat, dlon, nlat, nlon, 0.5f);
}

struct Outcome {
  std::vector<std::string> events;
  GridCounts counts;
  std::string grid_bytes;
};

// One whole run over <dir>/base.* with the given threads and node buffer.
Outcome run(const std::string& base, GridSettings s, GridOptions o, int threads,
            size_t node_buffer = 0) {
  // The calls depend on this order: the scan needs the opened files, its step must be in the
  // options before compute_grid, and the grid file is read only after finish_grid. s is taken by
  // value, so the caller's settings stay unchanged.
  ContourFileSet files;
  open_contour_files(base, files);
  o.attribute_step = scan_attributes(files, s);
  o.output_name = "out";
  Recorder r;
  GridRun run;
  compute_grid(s, o, plan(threads, false, node_buffer), files, r, run);
  finish_grid(s, o, run);
  return {r.events, run.counts, read_file("out.d32")};
}

TEST(Pipeline, PhasesAndLinesInOrderAtAnyThreadCount) {
  InDirectory here;
  write_hills(here.dir().path().string());
  const GridSettings s = grid(9.0f, 1.0f, 0.2f, 0.2f, 40, 70);
  GridOptions o;
  o.spline_border = 1;
  const Outcome one = run("hills", s, o, 1);
  // A buffer of 7 columns makes the longitude pass save in chunks.
  const Outcome eight = run("hills", s, o, 8, 7 * 40);
  // Same buffer as the single-threaded run, so even the event lists can be compared. The chunked
  // run is compared by its bytes and counts only; its 7 * 40 nodes split the 70 columns into 10
  // chunks.
  const Outcome eight_whole = run("hills", s, o, 8);

  std::vector<std::string> outline;
  int lon_lines = 0, lat_lines = 0;
  for (const std::string& e : one.events) {
    if (e.rfind("lon ", 0) == 0) {
      ++lon_lines;
      // Holds only if every longitude line was reported before the first latitude line.
      EXPECT_EQ(lat_lines, 0) << "a longitude line after the latitude lines";
    } else if (e.rfind("lat ", 0) == 0) {
      ++lat_lines;
    } else {
      outline.push_back(e);
    }
  }
  EXPECT_EQ(lon_lines, 70);
  EXPECT_EQ(lat_lines, 40);
  // The whole grid fits one chunk: it is saved after the last line, and the
  // final save of the last chunk shows its banner again.
  const std::vector<std::string> expected = {"start",   "phase 0",
                                             "phase 1", "begin longitude lines 70",
                                             "phase 2", "phase 1",
                                             "phase 2", "phase 0",
                                             "phase 3", "begin latitude lines 40",
                                             "phase 4", "begin combining rows 40"};
  EXPECT_EQ(outline, expected);
  EXPECT_EQ(one.events, eight_whole.events);
  EXPECT_EQ(one.grid_bytes, eight.grid_bytes);
  EXPECT_EQ(one.grid_bytes, eight_whole.grid_bytes);
  // Four bytes for each of the 40 * 70 nodes, 11200 in all.
  EXPECT_EQ(one.grid_bytes.size(), 4u * 40 * 70);
  EXPECT_EQ(one.counts.longitude_violations, eight.counts.longitude_violations);
  EXPECT_EQ(one.counts.latitude_violations, eight.counts.latitude_violations);
  // The work files of the two passes are gone after a finished run, while border.tmp, written
  // because spline_border is 1, remains.
  EXPECT_FALSE(file_exists("temp1.d32") || file_exists("temp2.d32"));
  EXPECT_TRUE(file_exists("border.tmp"));
}

TEST(Pipeline, AStopRequestEndsTheRunWithoutItsWorkFiles) {
  for (int threads : {1, 8}) {
    InDirectory here;
    write_hills(here.dir().path().string());
    const GridSettings s = grid(9.0f, 1.0f, 0.2f, 0.2f, 40, 70);
    ContourFileSet files;
    open_contour_files("hills", files);
    GridSettings scanned = s;
    GridOptions o;
    o.attribute_step = scan_attributes(files, scanned);
    o.output_name = "out";
    Recorder r;
    // The 70 longitude lines come first, so the stop falls after 5 of the 40 latitude lines.
    r.stop_after_lines = 75;  // in the latitude pass
    const std::string text = thrown_text(
        [&] {
          GridRun run;
          compute_grid(scanned, o, plan(threads, false, 0), files, r, run);
        },
        ErrorKind::cancelled);
    EXPECT_EQ(text, "");
    // An exact count even with 8 threads: no further line may reach the observer once it has asked
    // to stop.
    EXPECT_EQ(r.lines, 75) << threads;
    EXPECT_FALSE(file_exists("temp1.d32") || file_exists("temp2.d32")) << threads;
    EXPECT_FALSE(file_exists("out.lbs")) << threads;
  }
}

// Each case runs a data set that must fail, and checks the error's kind and its exact text. The
// zigzag goes through both walk settings, which must fail alike.
TEST(Pipeline, FailuresComeBackWithTheirText) {
  struct Case {
    const char* name;
    std::vector<ContourLine> lines;
    GridSettings s;
    int border;
    bool walk;
    ErrorKind kind;
    std::string text;
  };
  // 5001 points alternate between latitudes -1 and 1, giving 5000 segments that each cross
  // latitude 0. The grid's rows lie at 1, 0 and -1, so its middle row takes all those crossings.
  std::vector<ContourLine> zigzag(1);
  zigzag[0].attribute = 5;
  for (int i = 0; i <= 5000; ++i)
    zigzag[0].points.push_back({i % 2 ? 1.0f : -1.0f, float(i) * 1e-3f});
  // Each line crosses the grid's first latitude, 5, once, at longitudes 5 and 6. Two crossings are
  // too few for the border spline.
  const std::vector<ContourLine> one_line = {contour(100, {{0, 0}, {10, 10}}),
                                             contour(200, {{0, 1}, {10, 11}})};
  const Case cases[] = {
      {"too many hits", zigzag, grid(1.0f, 0.0f, 1.0f, 0.1f, 3, 3), 0, false,
       ErrorKind::too_many_crossings, "Too many hits\n"},
      {"too many hits, walk", zigzag, grid(1.0f, 0.0f, 1.0f, 0.1f, 3, 3), 0, true,
       ErrorKind::too_many_crossings, "Too many hits\n"},
      {"border without data at lat0", one_line, grid(5.0f, 2.0f, 1.0f, 1.0f, 3, 3), 1, false,
       ErrorKind::border, "\nNot enough points at lat0\n\n"},
  };
  // A fresh directory for each case, so files left by one failure cannot affect the next.
  for (const Case& c : cases) {
    InDirectory here;
    write_data_set(here.dir().path().string(), "set", c.lines);
    ContourFileSet files;
    open_contour_files("set", files);
    GridSettings s = c.s;
    GridOptions o;
    o.attribute_step = scan_attributes(files, s);
    o.output_name = "out";
    o.spline_border = c.border;
    Recorder r;
    EXPECT_EQ(thrown_text(
                  [&] {
                    GridRun run;
                    compute_grid(s, o, plan(2, c.walk, 0), files, r, run);
                  },
                  c.kind),
              c.text)
        << c.name;
    // A failed run must also remove its work files, whichever step it failed in.
    EXPECT_FALSE(file_exists("temp1.d32") || file_exists("temp2.d32")) << c.name;
  }
}

}  // namespace

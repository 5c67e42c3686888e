// The library against the program: the same grid, image and counts on both
// roads (memory, and work files in chunks of columns), the same failure
// texts, and a private work directory that is gone however the run ends.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "kelvane/kelvane.h"
#include "pipeline/run_report.h"
#include "support/data_set.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

using namespace kelvane;

namespace {

struct Case {
  const char* name;
  std::vector<std::string> numbers;  // lat lon dlat dlon nlat nlon flex
  std::vector<std::string> switches;
};

// The hills fixture: 17 rows from latitude 9 to 1, 21 columns from longitude
// -2 (west of every contour) to 18.
const Case cases[] = {
    {"plain", {"9", "-2", "0.5", "1", "17", "21", "0.5"}, {}},
    {"border", {"9", "-2", "0.5", "1", "17", "21", "0.5"}, {"/b"}},
    {"full flex, no clamp, exact positions",
     {"8.3", "-1.7", "0.3", "0.7", "23", "29", "1"},
     {"/v", "OFF", "/g"}},
    {"relaxed, with border", {"8.3", "-1.7", "0.3", "0.7", "23", "29", "1"}, {"/b", "/r", "30"}},
};

GridSpec spec_of(const Case& c) {
  GridSpec spec;
  spec.north = std::stof(c.numbers[0]);
  spec.west = std::stof(c.numbers[1]);
  spec.dlat = std::stof(c.numbers[2]);
  spec.dlon = std::stof(c.numbers[3]);
  spec.rows = std::stoi(c.numbers[4]);
  spec.cols = std::stoi(c.numbers[5]);
  spec.flex = std::stof(c.numbers[6]);
  spec.exact_positions = false;  // the program's stepping, unless "/g"
  for (size_t k = 0; k < c.switches.size(); ++k) {
    const std::string& s = c.switches[k];
    if (s == "/b") spec.border = true;
    if (s == "OFF") spec.clamp = false;
    if (s == "/g") spec.exact_positions = true;
    if (s == "/r") spec.relax_iterations = std::stoi(c.switches.at(k + 1));
  }
  return spec;
}

std::string bytes_of(const void* data, size_t size) {
  return std::string(static_cast<const char*>(data), size);
}

bool holds_nothing(const std::filesystem::path& dir) {
  return std::filesystem::is_empty(dir);
}

TEST(Library, GridIsTheProgramGridOnBothRoads) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    write_hills(dir.path().string());
    // A box that cuts a line short changes which crossings are found: the
    // set read from the files keeps the box as the program does.
    patch_box(dir.file("hills"), 7, 12.0f, 14.5f, -1.0f, 7.0f);
    std::vector<std::string> args = {"hills", "out"};
    args.insert(args.end(), c.numbers.begin(), c.numbers.end());
    args.insert(args.end(), c.switches.begin(), c.switches.end());
    const RunResult r = run_kelvane(args, dir.path().string());
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string program_grid = read_file(dir.file("out.d32"));
    const std::string image = read_file(dir.file("temp.dat"));
    const std::string label = read_file(dir.file("out.lbs"));

    const ContourSet contours = read_contour_set(dir.file("hills"));
    GridSpec spec = spec_of(c);
    const uint64_t column = 8 * uint64_t(spec.rows);
    // memory; one column per chunk; chunks of 4 columns, the last narrower.
    for (const uint64_t budget : {uint64_t(0), uint64_t(1), 4 * column}) {
      SCOPED_TRACE(budget);
      TempDir work;
      spec.memory_budget = budget;
      spec.work_directory = work.path().string();
      const GridResult g = grid(contours, spec);
      EXPECT_EQ(g.used_work_files, budget > 0);
      EXPECT_TRUE(bytes_of(g.values.data(), 4 * g.values.size()) == program_grid);
      EXPECT_TRUE(bytes_of(g.image.data(), g.image.size()) == image);
      EXPECT_NE(r.out.find(run_report_text(g.longitude_violations, g.latitude_violations,
                                           g.nodes_without_value)),
                std::string::npos)
          << r.out;
      char range[128];
      std::snprintf(range, sizeof range,
                    "MAXIMUM_Z          = %0.5f (optional)\nMINIMUM_Z   "
                    "       = %0.5f (optional)\n",
                    double(g.max_z), double(g.min_z));
      EXPECT_NE(label.find(range), std::string::npos) << label;
      EXPECT_TRUE(holds_nothing(work.path()));
    }
    // The texts for a grid written in parts are those the program writes.
    spec.memory_budget = 0;
    spec.work_directory.clear();
    const GridResult g = grid(contours, spec);
    EXPECT_EQ(grid_label(spec, "hills", "out", g.max_z, g.min_z), label);
    EXPECT_EQ(image_label(spec), read_file(dir.file("temp.lbl")));
    EXPECT_EQ(vrt_sidecar(spec, "out"), read_file(dir.file("out.vrt")));
    EXPECT_EQ(vrt_sidecar(spec, "grids/out"), read_file(dir.file("out.vrt")));
  }
}

TEST(Library, FailuresCarryTheProgramsText) {
  TempDir dir;
  write_hills(dir.path().string());
  // The upper edge at latitude 12 crosses no contour line.
  const RunResult r = run_kelvane({"hills", "out", "12", "-2", "0.5", "1", "17", "21", "0.5", "/b"},
                                  dir.path().string());
  ASSERT_EQ(r.status, 1);
  GridSpec spec = spec_of(cases[1]);
  spec.north = 12.0f;
  try {
    grid(read_contour_set(dir.file("hills")), spec);
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.kind(), ErrorKind::border);
    EXPECT_EQ(e.text(), "\nNot enough points at lat0\n\n");
    EXPECT_TRUE(r.out.ends_with(e.text())) << r.out;
  }
}

TEST(Library, AFlexibilityOutsideZeroToOneIsRefused) {
  TempDir dir;
  write_hills(dir.path().string());
  const ContourSet contours = read_contour_set(dir.file("hills"));
  const struct {
    float flex;
    const char* refusal;  // "" when the grid is made
  } flexes[] = {{0.0f, ""},
                {1.0f, ""},
                {2.0f, "The flex argument '2' lies outside 0 to 1."},
                {-0.25f, "The flex argument '-0.25' lies outside 0 to 1."},
                {1.0000001f, "The flex argument '1.0000001' lies outside 0 to 1."}};
  for (const auto& f : flexes) {
    GridSpec spec = spec_of(cases[0]);
    spec.flex = f.flex;
    std::string refusal;
    try {
      grid(contours, spec);
      image_label(spec);
    } catch (const Error& e) {
      EXPECT_EQ(e.kind(), ErrorKind::settings);
      refusal = e.what();
    }
    EXPECT_EQ(refusal, f.refusal) << f.flex;
    // The program's reading, which warned of the flexibility, grids with it.
    spec.flexibility_warned = true;
    EXPECT_NO_THROW(grid(contours, spec)) << f.flex;
    EXPECT_NO_THROW(image_label(spec)) << f.flex;
  }
}

TEST(Library, DataSetNamesThatNameADirectoryAreRefused) {
  TempDir dir;
  const std::string d = dir.path().string();
  std::filesystem::create_directory(dir.file("sub"));
  ContourSet contours;
  const LatLon points[] = {{1.0f, 0.0f}, {1.0f, 2.0f}};
  contours.add_line(100, points, 2);
  const struct {
    std::string name, text;
  } cases[] = {
      {"", "The data set name is empty; give a base name for the files, such as 'contours'."},
      {d + "/", "The data set name '" + d + "/' names a directory, not files: give a base name " +
                    "for the files in it, such as '" + d + "/contours'."},
      {d + "/sub", "The data set name '" + d + "/sub' names a directory, not files: give a base " +
                       "name for the files in it, such as '" + d + "/sub/contours'."},
      {d + "/sub/..", "The data set name '" + d + "/sub/..' names a directory, not files: give " +
                          "a base name for the files in it, such as '" + d + "/sub/../contours'."},
  };
  for (const auto& c : cases) {
    try {
      write_contour_set(c.name, contours);
      ADD_FAILURE() << "no error for '" << c.name << "'";
    } catch (const Error& e) {
      EXPECT_EQ(e.kind(), ErrorKind::settings);
      EXPECT_EQ(e.what(), c.text);
    }
  }
  // Nothing was written: no hidden ".bin" and no files beside the directory.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(d), {}), 1);
  EXPECT_TRUE(std::filesystem::is_empty(dir.file("sub")));
  write_contour_set(dir.file("sub/hills"), contours);
  EXPECT_EQ(read_contour_set(dir.file("sub/hills")).line_count(), 1u);
}

TEST(Library, PositionsAreExactByDefault) {
  GridSpec spec;
  spec.north = 4.9f;
  spec.west = 0.0f;
  spec.dlat = spec.dlon = 0.0003f;
  spec.rows = 20001;
  spec.cols = 11;
  EXPECT_TRUE(spec.exact_positions);
  EXPECT_TRUE(drift_warnings(spec).empty());
  spec.exact_positions = false;
  EXPECT_EQ(drift_warnings(spec).size(), 2u);
  EXPECT_EQ(no_value_warning(nodata, nodata).rfind("no node of the grid got a value", 0), 0u);
  EXPECT_EQ(no_value_warning(100.0f, nodata), "");
}

TEST(Library, WorkDirectoryGoesWithAFailureOrACancellation) {
  TempDir dir, work;
  write_hills(dir.path().string());
  ContourSet contours = read_contour_set(dir.file("hills"));
  GridSpec spec = spec_of(cases[0]);
  spec.memory_budget = 1;
  spec.work_directory = work.path().string();

  // The work files are unlinked as soon as they are open: the directory
  // holds nothing while the run goes on either.
  bool had_files = false;
  const Progress stop_at_latitudes = [&](double, Stage stage) {
    had_files = had_files || !holds_nothing(work.path());
    return stage != Stage::latitude_lines;
  };
  try {
    grid(contours, spec, stop_at_latitudes);
    ADD_FAILURE() << "not cancelled";
  } catch (const Error& e) {
    EXPECT_EQ(e.kind(), ErrorKind::cancelled);
    EXPECT_EQ(e.text(), "\nThe run was stopped by its progress function.\n\n");
  }
  EXPECT_FALSE(had_files);
  EXPECT_TRUE(holds_nothing(work.path()));

  // A line that crosses latitude 5 5000 times: too many for the latitude pass
  // under the program's limit.
  spec.max_crossings = 5000;
  std::vector<LatLon> zigzag;
  for (int k = 0; k <= 5000; ++k) zigzag.push_back({k % 2 ? 6.0f : 4.0f, 0.001f * float(k)});
  contours.add_line(300, zigzag.data(), zigzag.size());
  try {
    grid(contours, spec);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.text(), "Too many hits\n");
  }
  EXPECT_TRUE(holds_nothing(work.path()));
}

TEST(Library, PartsOutsideTheGridAreRefused) {
  TempDir dir;
  write_hills(dir.path().string());
  const Gridding g(read_contour_set(dir.file("hills")), spec_of(cases[1]));
  std::vector<PassSample> out(17 * 21);
  const std::vector<LineEnds> ends = g.longitude_border();
  ASSERT_EQ(ends.size(), 21u);
  const auto refusal = [](auto&& call) {
    try {
      call();
    } catch (const Error& e) {
      EXPECT_EQ(e.kind(), ErrorKind::settings);
      return std::string(e.what());
    }
    return std::string("(no error)");
  };
  EXPECT_EQ(refusal([&] { g.longitude_lines(3, 22, ends, out.data()); }),
            "The longitude lines 3 to 22 are not a range of the grid's 21 longitude lines.");
  EXPECT_EQ(refusal([&] { g.latitude_lines(5, 4, g.latitude_border(), out.data()); }),
            "The latitude lines 5 to 4 are not a range of the grid's 17 latitude lines.");
  EXPECT_EQ(refusal([&] { g.latitude_lines(0, 1, ends, out.data()); }),
            "The border holds 21 entries for the grid's 17 latitude lines.");
}

// A run in parts relaxes each block of rows in a window reaching the halo
// beyond it: the blocks put together are the whole run's grid, image and
// range.
TEST(Library, RelaxedRowsInPartsAreTheWholeRun) {
  TempDir dir;
  write_hills(dir.path().string());
  GridSpec spec = spec_of(cases[3]);
  spec.relax_iterations = 2;
  const Gridding g(read_contour_set(dir.file("hills")), spec);
  const GridResult whole = g.run();
  const int64_t rows = spec.rows, cols = spec.cols;
  const std::vector<LineEnds> lon_ends = g.longitude_border(), lat_ends = g.latitude_border();
  // Both passes row-major: the longitude lines' samples of all columns are.
  std::vector<PassSample> lon(size_t(rows * cols)), lat(size_t(rows * cols));
  g.longitude_lines(0, cols, lon_ends, lon.data());
  g.latitude_lines(0, rows, lat_ends, lat.data());
  std::vector<float> combined(size_t(rows * cols));
  std::vector<uint8_t> bytes(combined.size());
  g.combine_rows(0, rows, lon.data(), lat.data(), combined.data(), bytes.data());
  const int64_t halo = g.relax_halo();
  ASSERT_EQ(halo, 6);
  std::vector<float> values(combined.size());
  std::vector<uint8_t> image(combined.size());
  CombinedRows range;
  for (int64_t first = 0; first < rows; first += 5) {
    const int64_t end = std::min(rows, first + 5);
    const int64_t from = std::max<int64_t>(0, first - halo), to = std::min(rows, end + halo);
    add_rows(range,
             g.relax_rows(from, to, combined.data() + from * cols, first, end, lon_ends, lat_ends,
                          values.data() + first * cols, image.data() + first * cols));
  }
  EXPECT_TRUE(bytes_of(values.data(), 4 * values.size()) ==
              bytes_of(whole.values.data(), 4 * whole.values.size()));
  EXPECT_TRUE(image == whole.image);
  EXPECT_EQ(range.max_z, whole.max_z);
  EXPECT_EQ(range.min_z, whole.min_z);
  // The relaxation changed the grid.
  EXPECT_FALSE(bytes_of(combined.data(), 4 * combined.size()) ==
               bytes_of(whole.values.data(), 4 * whole.values.size()));
}

}  // namespace

// The same contours and grid scaled by powers of two, which float32 scales
// exactly: within a hundredth of a degree of the equator, where the cosine
// that weighs latitude lines rounds to 1, a geographic grid is node for node
// the planar grid of the same lines in metres, tens of kilometres from the
// origin, far beyond any pole.
TEST(Library, PlanarGridIsTheGeographicGridWithoutTheCosine) {
  TempDir dir;
  write_hills(dir.path().string());
  const ContourSet hills = read_contour_set(dir.file("hills"));
  const auto scaled = [&](float factor) {
    ContourSet out;
    for (size_t k = 0; k < hills.line_count(); ++k) {
      std::vector<LatLon> points(hills.points(k), hills.points(k) + hills.point_count(k));
      for (LatLon& p : points) p = {p.lat * factor, p.lon * factor};
      out.add_line(hills.value(k), points.data(), points.size());
    }
    return out;
  };
  const auto scaled_spec = [](GridSpec spec, float factor, Coordinates coordinates) {
    spec.north *= factor, spec.west *= factor, spec.dlat *= factor, spec.dlon *= factor;
    spec.coordinates = coordinates;
    return spec;
  };
  const float degrees = 1.0f / 1024.0f, metres = 8192.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const GridResult geographic =
        grid(scaled(degrees), scaled_spec(spec_of(c), degrees, Coordinates::geographic));
    const GridResult planar =
        grid(scaled(metres), scaled_spec(spec_of(c), metres, Coordinates::planar));
    if (spec_of(c).relax_iterations > 0) {
      // The relaxation weighs its steps by the cosine in double, which is 1
      // only to within a few parts in 10^9 here: the grids agree to a float32
      // step or two.
      ASSERT_EQ(planar.values.size(), geographic.values.size());
      for (size_t i = 0; i < planar.values.size(); ++i)
        ASSERT_NEAR(planar.values[i], geographic.values[i], 1e-5 * std::fabs(geographic.values[i]))
            << "node " << i;
    } else {
      EXPECT_EQ(bytes_of(planar.values.data(), planar.values.size() * 4),
                bytes_of(geographic.values.data(), geographic.values.size() * 4));
      EXPECT_EQ(planar.image, geographic.image);
    }
    EXPECT_EQ(planar.nodes_without_value, geographic.nodes_without_value);
    EXPECT_EQ(planar.latitude_violations, geographic.latitude_violations);
    EXPECT_LT(planar.nodes_without_value, 17 * 21);
  }
}

// Opening the data set and scanning its contour values.
#include "input/contour_files.h"

#include <gtest/gtest.h>

#include "support/data_set.h"
#include "support/temp_dir.h"
#include "support/thrown_error.h"

using namespace kelvane;

namespace {

// Gives each value a two-point line of its own, so the list stands for the attribute file's
// contents in order, and an empty list yields a data set without lines.
std::vector<ContourLine> lines_with(const std::vector<int32_t>& attributes) {
  std::vector<ContourLine> lines;
  for (int32_t a : attributes) lines.push_back(contour(a, {{1, 1}, {2, 2}}));
  return lines;
}

// The expected step is the smallest non-zero distance from the first value: 500, 400, 450 gives
// distances 100 and 50, so 50. Equal values leave no step, and neither does a distance beyond
// int32_t, as between the two extreme integers. The range is float, so 16777217 becomes 16777216
// there while the step stays exact.
TEST(ContourFiles, ScanGivesRangeAndStepFromTheFirstValue) {
  const struct {
    std::vector<int32_t> attributes;
    float min_z, max_z;
    int32_t step;
  } cases[] = {
      {{100, 300, 200}, 100, 300, 100},
      {{500, 400, 450}, 400, 500, 50},
      {{7}, 7, 7, no_attribute_step},
      {{5, 5, 5}, 5, 5, no_attribute_step},
      {{200, 200, 300}, 200, 300, 100},
      {{16777217, 0}, 0, 16777216.0f, 16777217},
      {{-2147483647 - 1, 2147483647}, -2147483648.0f, 2147483648.0f, no_attribute_step},
  };
  for (const auto& c : cases) {
    TempDir dir;
    write_data_set(dir.path().string(), "set", lines_with(c.attributes));
    ContourFileSet files;
    open_contour_files(dir.file("set"), files);
    GridSettings s;
    // The scan must run before the range checks, because it fills min_z and max_z as it finds the
    // step.
    EXPECT_EQ(scan_attributes(files, s), c.step);
    EXPECT_EQ(s.min_z, c.min_z);
    EXPECT_EQ(s.max_z, c.max_z);
  }
}

// Opening stays outside the checked call, so only an error from the scan itself can supply the
// text.
std::string scan_failure(const std::vector<int32_t>& attributes) {
  TempDir dir;
  write_data_set(dir.path().string(), "set", lines_with(attributes));
  ContourFileSet files;
  open_contour_files(dir.file("set"), files);
  GridSettings s;
  return thrown_text([&] { scan_attributes(files, s); }, ErrorKind::data_set);
}

TEST(ContourFiles, MissingDataMarkerAnywhereEndsTheRun) {
  // The marker is tried as the first value, which the steps are measured from, and as the last.
  // Naming the vector type once lets the loop deduce the type of the second list.
  for (const auto& attributes : {std::vector<int32_t>{-9999, 1}, {1, 2, -9999}})
    EXPECT_EQ(scan_failure(attributes), "attribute (-9999) = MISSING_DATA_VALUE\n");
}

TEST(ContourFiles, EmptyAttributeFileIsNamed) {
  const std::string out = scan_failure({});
  EXPECT_NE(out.find("set.atr'"), std::string::npos) << out;
  EXPECT_NE(out.find("empty"), std::string::npos) << out;
}

TEST(ContourFiles, OpensInOrderAndStopsAtTheFirstMissingFile) {
  for (const char* missing : {".bin", ".hdr", ".atr"}) {
    TempDir dir;
    write_data_set(dir.path().string(), "set", lines_with({1}));
    std::filesystem::remove(dir.file(std::string("set") + missing));
    // With both .bin and .atr gone, the message must still name .bin, which shows that it is
    // opened first.
    if (std::string(missing) == ".bin") std::filesystem::remove(dir.file("set.atr"));
    ContourFileSet files;
    EXPECT_EQ(
        thrown_text([&] { open_contour_files(dir.file("set"), files); }, ErrorKind::input_open),
        "could not open '" + dir.file(std::string("set") + missing) + "'\n");
  }
}

TEST(ContourFiles, DirectoryCannotBeOpenedAsAFile) {
  TempDir dir;
  write_data_set(dir.path().string(), "set", lines_with({1}));
  std::filesystem::remove(dir.file("set.hdr"));
  // On Linux, fopen can open a directory for reading and only later reads fail, so a successful
  // open alone would not reveal this case.
  std::filesystem::create_directory(dir.file("set.hdr"));
  ContourFileSet files;
  EXPECT_EQ(thrown_text([&] { open_contour_files(dir.file("set"), files); }, ErrorKind::input_open),
            "could not open '" + dir.file("set.hdr") + "'\n");
}

}  // namespace

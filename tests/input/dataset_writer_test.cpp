// The data set writer: its three files replace an earlier data set as one
// unit.
#include "input/dataset_writer.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

using namespace kelvane;

namespace {

TEST(DataSetWriter, TheThreeFilesReplaceTheEarlierSetAsAUnit) {
  TempDir dir;
  const std::string base = dir.file("set");
  std::string error;
  const std::vector<ContourLine> earlier = {{100, {{1, 1}, {2, 2}}}};
  const std::vector<ContourLine> later = {{200, {{3, 3}, {4, 4}, {5, 5}}}, {300, {{1, 0}}}};
  ASSERT_TRUE(write_contour_data_set(base, earlier, &error)) << error;
  // The bytes are kept before the failing write, so that the comparison below can detect a change
  // in any of the three files.
  const std::string bin = read_file(base + ".bin"), hdr = read_file(base + ".hdr"),
                    atr = read_file(base + ".atr");
  {
    // The last of the three cannot take its name.
    const ImmutableFile last(base + ".atr");
    // Skipping returns from the whole test, so the successful replacement at the end is not
    // checked there either.
    if (!last.held()) GTEST_SKIP() << "no immutable files here";
    EXPECT_FALSE(write_contour_data_set(base, later, &error));
    EXPECT_NE(error.find("could not rename '" + base + ".atr.part'"), std::string::npos) << error;
  }
  // The failure comes at the last rename, yet .bin and .hdr must also hold their earlier bytes, or
  // the set would mix two versions.
  EXPECT_EQ(read_file(base + ".bin"), bin);
  EXPECT_EQ(read_file(base + ".hdr"), hdr);
  EXPECT_EQ(read_file(base + ".atr"), atr);
  for (const char* e : {".bin.part", ".hdr.part", ".atr.part"})
    EXPECT_FALSE(file_exists(base + e)) << e;
  // The block above has ended the guard's lifetime, so the same write can now succeed.
  ASSERT_TRUE(write_contour_data_set(base, later, &error)) << error;
  EXPECT_NE(read_file(base + ".bin"), bin);
  // Two lines with one four-byte value each make 8 bytes; the earlier set had one line.
  EXPECT_EQ(read_file(base + ".atr").size(), 8u);
}

}  // namespace

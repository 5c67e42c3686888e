// Writing the grid's .vrt: whole under its name, or a message and nothing.
// (GDAL's tools read it in tools/kelprep/tests/vrt_sidecar_test.cpp.)
#include "pipeline/vrt_sidecar.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

using namespace kelvane;

namespace {

GridSettings small_run() {
  GridSettings s;
  s.upper_left_lat = 50.2f;
  s.upper_left_lon = 5.7f;
  s.dlat = 0.1f;
  s.dlon = 0.3f;
  s.nlat = 3;
  s.nlon = 4;
  return s;
}

TEST(VrtSidecar, IsWrittenWholeUnderItsName) {
  TempDir dir;
  std::string error;
  ASSERT_TRUE(write_vrt_sidecar(small_run(), dir.file("out"), &error)) << error;
  EXPECT_EQ(read_file(dir.file("out.vrt")), vrt_sidecar_text(small_run(), "out.d32"));
  EXPECT_FALSE(file_exists(dir.file("out.vrt.part")));
}

TEST(VrtSidecar, UnwritableDirectoryFailsWithMessage) {
  TempDir dir;
  std::string error;
  EXPECT_FALSE(write_vrt_sidecar(small_run(), dir.file("absent/out"), &error));
  EXPECT_NE(error.find("could not create '" + dir.file("absent/out.vrt.part") + "'"),
            std::string::npos)
      << error;
}

}  // namespace

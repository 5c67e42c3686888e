// The label texts.
#include "pipeline/labels.h"

#include <gtest/gtest.h>

using namespace kelvane;

namespace {

// Pins the image and grid label texts to the character, since column widths, decimals and line
// order are all part of the expected strings. Both labels are built from these settings; the grid
// label also takes the names and the range of values.
GridSettings example_settings() {
  GridSettings s;
  s.upper_left_lat = 50;
  s.upper_left_lon = -120;
  s.lower_right_lat = 45;
  s.lower_right_lon = -118;
  s.dlat = 0.3f;
  s.dlon = 0.25f;
  s.nlat = 11;
  s.nlon = 9;
  s.flex = 0.5f;
  return s;
}

// Counts are padded to six columns, and the data file name is the same whatever the settings.
TEST(Labels, ImageLabel) {
  EXPECT_EQ(image_label_text(example_settings()),
            "FILE_TYPE          = IMAGE\n"
            "IMAGE_LINES        =     11\n"
            "LINE_SAMPLES       =      9\n"
            "IMAGE_POINTER      = 'temp.dat'\n");
}

TEST(Labels, GridLabel) {
  GridOptions v;
  v.input_name = "hills";
  v.output_name = "out";
  // The step shows eight decimals, enough to reveal that 0.3f is really 0.30000001, while the
  // range is rounded to five: 201.0089569 becomes 201.00896. The data file's name is the output
  // name with .d32 added.
  EXPECT_EQ(grid_label_text(example_settings(), v, 483.89215087890625f, 201.0089569091797f),
            "FILE_TYPE          = ELEVATION_ARRAY\n"
            "IMAGE_LINES        =     11\n"
            "LINE_SAMPLES       =      9\n"
            "UPPER_LEFT_LAT     =   50.00000\n"
            "UPPER_LEFT_LON     = -120.00000\n"
            "LOWER_RIGHT_LAT    =   45.00000 (optional)\n"
            "LOWER_RIGHT_LON    = -118.00000 (optional)\n"
            "DELTA_LAT          = 0.30000001\n"
            "DELTA_LON          = 0.25000000\n"
            "NUMBER_OF_LAT      =     11\n"
            "NUMBER_OF_LON      =      9\n"
            "MAXIMUM_Z          = 483.89215 (optional)\n"
            "MINIMUM_Z          = 201.00896 (optional)\n"
            "MISSING_DATA_VALUE = -9999.0 (optional)\n"
            "SPLINE_FLEXIBILITY = 0.50000 (information only)\n"
            "   INPUT_DATA_NAME = 'hills' (information only)\n"
            "DATA_TYPE          = float\n"
            "DATA_SIZE          = 4 bytes\n"
            "DATA_FILE_POINTER  = 'out.d32'\n");
}

// With the marker passed as both maximum and minimum, the label prints it like any other
// elevation, with five decimals, not in the -9999.0 form of the MISSING_DATA_VALUE line. Each
// searched text ends in a newline, so nothing may follow on its line.
TEST(Labels, AllMissingGridKeepsTheMarkerAsItsRange) {
  GridOptions v;
  v.output_name = "out";
  const std::string t =
      grid_label_text(example_settings(), v, MISSING_DATA_VALUE, MISSING_DATA_VALUE);
  EXPECT_NE(t.find("MAXIMUM_Z          = -9999.00000 (optional)\n"), std::string::npos);
  EXPECT_NE(t.find("MINIMUM_Z          = -9999.00000 (optional)\n"), std::string::npos);
}

}  // namespace

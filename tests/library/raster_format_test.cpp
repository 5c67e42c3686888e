// Which GDAL raster formats can hold the grid, from what the drivers say of
// themselves.
#include <gtest/gtest.h>

#include <string>

#include "kelvane/kelvane.h"

using namespace kelvane;

namespace {

struct FormatCase {
  const char* name;
  RasterFormat format;
  std::string refusal;  // "" when the format holds the grid; else its start
};

const std::string all_types = "Byte UInt16 Int16 UInt32 Int32 Float32 Float64";

const FormatCase format_cases[] = {
    {"Float32Listed", {"GTiff", "YES", "YES", all_types}, ""},
    {"CopyOnly", {"AAIGrid", "", "YES", "Byte UInt16 Int16 Int32 Float32"}, ""},
    // No list: the driver checks the data type for itself.
    {"NoTypesListed", {"XYZ", "", "YES", ""}, ""},
    {"OnlyIntegers",
     {"PNG", "", "YES", "Byte UInt16"},
     "the format 'PNG' cannot hold the grid's float32 elevations (its bands are Byte, UInt16): "
     "write a format that holds them, such as GTiff (.tif), COG, netCDF (.nc), HFA (.img) or "
     "AAIGrid (.asc)"},
    {"Float64IsNotFloat32", {"RMF", "YES", "", "Byte Int16 Int32 Float64"}, "the format 'RMF'"},
    {"CreatesNoFiles",
     {"SomeReader", "NO", "", all_types},
     "the format 'SomeReader' cannot hold the grid's float32 elevations (it does not create "
     "files)"},
    // GDAL's names are read without regard to case.
    {"VrtInAnyCase", {"vrt", "yes", "yes", all_types}, "the format 'vrt' cannot hold"},
    {"ImageTiles", {"KMLSUPEROVERLAY", "", "YES", all_types}, "the format 'KMLSUPEROVERLAY'"},
    {"OneBit", {"CALS", "", "YES", ""}, "the format 'CALS'"},
};

TEST(RasterFormatRefusal, ByTheDriversMetadata) {
  for (const FormatCase& c : format_cases) {
    const std::string got = raster_format_refusal(c.format);
    if (c.refusal.empty())
      EXPECT_EQ(got, "") << c.name;
    else
      EXPECT_EQ(got.rfind(c.refusal, 0), 0u) << c.name << ": " << got;
  }
}

}  // namespace

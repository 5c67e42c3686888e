// Files written whole through the library: files written elsewhere take
// their names all together or not at all, and a file written whole replaces
// a link instead of writing through it.
#include "kelvane/file_unit.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"

using namespace kelvane;
namespace fs = std::filesystem;

namespace {

TEST(FileUnit, AllNamesOrNoneAndNothingLeftAside) {
  TempDir dir;
  fs::create_directory(dir.file("aside"));
  write_file(dir.file("dem.tif"), "earlier raster");
  const auto adopt_both = [&](FileUnit& unit) {
    write_file(dir.file("aside/dem.tif"), "new raster");
    write_file(dir.file("aside/dem.tif.aux.xml"), "new side file");
    return unit.adopt(dir.file("dem.tif"), dir.file("aside/dem.tif")) +
           unit.adopt(dir.file("dem.tif.aux.xml"), dir.file("aside/dem.tif.aux.xml"));
  };

  // A directory where the side file would go: it cannot be adopted, and the
  // unit that is not committed takes no name and leaves nothing aside.
  fs::create_directory(dir.file("dem.tif.aux.xml"));
  {
    FileUnit unit;
    EXPECT_EQ(adopt_both(unit), "'" + dir.file("dem.tif.aux.xml") + "' is a directory");
  }
  EXPECT_EQ(read_file(dir.file("dem.tif")), "earlier raster");
  EXPECT_FALSE(file_exists(dir.file("aside/dem.tif")));

  fs::remove(dir.file("dem.tif.aux.xml"));
  FileUnit unit;
  EXPECT_EQ(adopt_both(unit), "");
  EXPECT_EQ(unit.commit(), "");
  EXPECT_EQ(read_file(dir.file("dem.tif")), "new raster");
  EXPECT_EQ(read_file(dir.file("dem.tif.aux.xml")), "new side file");
  EXPECT_TRUE(fs::is_empty(dir.file("aside")));
}

TEST(WriteFileWhole, ReplacesALinkAndSaysWhyItCannot) {
  TempDir dir;
  write_file(dir.file("target"), "not mine");
  fs::create_symlink(dir.file("target"), dir.file("ds.zscale"));
  EXPECT_EQ(write_file_whole(dir.file("ds.zscale"), "0.1\n"), "");
  EXPECT_EQ(read_file(dir.file("ds.zscale")), "0.1\n");
  EXPECT_EQ(read_file(dir.file("target")), "not mine");
  EXPECT_EQ(write_file_whole(dir.file("missing/ds.zscale"), "0.1\n"),
            "could not write '" + dir.file("missing/ds.zscale") + "': No such file or directory");
}

}  // namespace

// Files written whole through the library: a unit of files written
// elsewhere takes its names all together or not at all.
#include "kelvane/files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"

using namespace kelvane;
namespace fs = std::filesystem;

namespace {

TEST(ReplaceFiles, AllNamesOrNoneAndNothingLeftAside) {
  TempDir dir;
  fs::create_directory(dir.file("aside"));
  write_file(dir.file("dem.tif"), "earlier raster");
  write_file(dir.file("dem.tif.aux.xml"), "earlier side file");
  // Writes both new files afresh at each call, since a failed replacement also empties the aside
  // directory and the second attempt needs them again.
  const auto written = [&] {
    write_file(dir.file("aside/dem.tif"), "new raster");
    write_file(dir.file("aside/dem.tif.aux.xml"), "new side file");
    return std::vector<FileMove>{{dir.file("aside/dem.tif"), dir.file("dem.tif")},
                                 {dir.file("aside/dem.tif.aux.xml"), dir.file("dem.tif.aux.xml")}};
  };

  // A directory where the side file would go: neither file takes its name.
  fs::remove(dir.file("dem.tif.aux.xml"));
  fs::create_directory(dir.file("dem.tif.aux.xml"));
  std::string error;
  // The raster is first in the list, so moving the files one by one without undoing it would
  // already have replaced the earlier raster when the directory is met.
  EXPECT_FALSE(replace_files(written(), &error));
  EXPECT_EQ(error, "'" + dir.file("dem.tif.aux.xml") + "' is a directory");
  EXPECT_EQ(read_file(dir.file("dem.tif")), "earlier raster");
  EXPECT_TRUE(fs::is_empty(dir.file("aside")));

  // The directory is empty, so a plain remove is enough to free the name for the second attempt.
  fs::remove(dir.file("dem.tif.aux.xml"));
  ASSERT_TRUE(replace_files(written(), &error)) << error;
  EXPECT_EQ(read_file(dir.file("dem.tif")), "new raster");
  EXPECT_EQ(read_file(dir.file("dem.tif.aux.xml")), "new side file");
  EXPECT_TRUE(fs::is_empty(dir.file("aside")));
}

TEST(ReplaceFile, ReplacesALinkAndSaysWhyItCannot) {
  TempDir dir;
  write_file(dir.file("target"), "not mine");
  fs::create_symlink(dir.file("target"), dir.file("ds.zscale"));
  std::string error;
  // The new text must take the link's own name; writing through the link would change the target,
  // which is read back below.
  ASSERT_TRUE(replace_file(dir.file("ds.zscale"), "0.1\n", &error)) << error;
  EXPECT_EQ(read_file(dir.file("ds.zscale")), "0.1\n");
  EXPECT_EQ(read_file(dir.file("target")), "not mine");
  // The missing parent directory is not created, and the message ends with the system's reason.
  EXPECT_FALSE(replace_file(dir.file("missing/ds.zscale"), "0.1\n", &error));
  EXPECT_EQ(error,
            "could not write '" + dir.file("missing/ds.zscale") + "': No such file or directory");
}

}  // namespace

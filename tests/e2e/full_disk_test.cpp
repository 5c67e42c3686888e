// Running out of disk space at each file the run writes: the file's message,
// status 1, and no label that describes an incomplete grid. Uses a small
// tmpfs, which needs root; skipped elsewhere.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include "support/data_set.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

using namespace kelvane;

namespace {

// A tmpfs of the given size mounted at a new directory, unmounted at the end.
class SmallDisk {
 public:
  SmallDisk(const std::string& path, const std::string& size) : path_(path) {
    std::filesystem::create_directory(path);
    mounted_ = mount("tmpfs", path.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) umount(path_.c_str());
  }
  bool mounted() const { return mounted_; }

 private:
  std::string path_;
  bool mounted_ = false;
};

// 64 by 64 nodes: the grid takes 16 KiB, each pass work file 32 KiB and the
// image 4 KiB, whole pages of the tmpfs.
const std::vector<std::string> grid_args(const std::string& out) {
  return {"../set", out, "5.5", "0", "0.0625", "0.125", "64", "64", "0.5"};
}

void write_set(const std::string& dir) {
  std::vector<ContourLine> lines;
  for (int k = 1; k <= 5; ++k)
    lines.push_back(contour(100 * k, {{float(k), -1}, {float(k) + 0.5f, 5}, {float(k), 11}}));
  write_data_set(dir, "set", lines);
}

struct DiskCase {
  const char* name;
  const char* size;     // of the tmpfs
  bool outputs_inside;  // the output name points into the tmpfs
  bool work_inside;     // the run's working directory is the tmpfs
  const char* message;  // the end of standard output
};

TEST(FullDisk, EachFileReportsItsOwnFailure) {
  const WorkFileRoad road;  // these are tests of the work files
  const DiskCase cases[] = {
      {"longitude work file", "16k", false, true,
       "\nCould not write to 'temp1.d32'.  Disk may be full.\n\n\n\n"},
      {"latitude work file", "48k", false, true,
       "\nCould not write to 'temp2.d32'.  Disk may be full.\n\n\n\n"},
      {"image", "64k", false, true, "\nCould not write to 'temp.dat'\n\n"},
      {"grid", "8k", true, false, "/out.d32'\n\n"},
      {"grid label", "16k", true, false, "/out.lbs'.\n\n"},
      {"raster sidecar", "20k", true, false, "out.vrt"},
  };
  for (const DiskCase& c : cases) {
    TempDir dir;
    write_set(dir.path().string());
    const std::string disk = dir.file("disk");
    SmallDisk small(disk, c.size);
    if (!small.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
    const std::string work = c.work_inside ? disk : dir.file("work");
    std::filesystem::create_directories(work);
    const std::string out = c.outputs_inside ? disk + "/out" : dir.file("out");
    const RunResult r =
        run_kelvane(grid_args(out), work, "\n\nn", {{"KELVANE_NO_SPACE_CHECK", "1"}});
    EXPECT_EQ(r.status, 1) << c.name << ": " << r.out;
    const std::string tail = r.out.substr(r.out.size() > 200 ? r.out.size() - 200 : 0);
    EXPECT_NE(tail.find(c.message), std::string::npos) << c.name << ": " << tail;
    // No label, nor a piece of any file, is left behind.
    EXPECT_FALSE(file_exists(out + ".lbs")) << c.name;
    for (const std::string& dir_of_run : {work, disk})
      for (const auto& e : std::filesystem::directory_iterator(dir_of_run)) {
        const std::string name = e.path().filename().string();
        EXPECT_FALSE(name == "temp1.d32" || name == "temp2.d32" || name.ends_with(".part"))
            << c.name << ": " << name;
      }
  }
}

TEST(FullDisk, SpaceIsCheckedBeforeThePasses) {
  const WorkFileRoad road;  // these are tests of the work files
  TempDir dir;
  write_set(dir.path().string());
  const std::string disk = dir.file("disk");
  SmallDisk small(disk, "64k");
  if (!small.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
  const RunResult r = run_kelvane(grid_args("out"), disk);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("The run needs 84.0 KiB"), std::string::npos) << r.out;
  EXPECT_FALSE(file_exists(disk + "/temp1.d32"));
}

}  // namespace

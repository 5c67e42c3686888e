// kelprep -run: kelvane started with the composed command line, found beside
// kelprep first and then along PATH.
#include <gtest/gtest.h>

#include <filesystem>

#include "kelprep_test_support.h"
#include "ogr_fixtures.h"

using namespace kelvane;

namespace {

namespace fs = std::filesystem;

// A stand-in kelvane that prints who it is and its arguments.
void write_fake_kelvane(const fs::path& dir, const std::string& tag) {
  fs::create_directories(dir);
  const std::string path = (dir / "kelvane").string();
  write_file(path, "#!/bin/sh\necho \"" + tag + ":\" \"$@\"\n");
  fs::permissions(path, fs::perms::owner_all);
}

// A copy of kelprep in its own directory, so that what lies beside it is
// under the test's control.
std::string copy_kelprep(const fs::path& dir) {
  fs::create_directories(dir);
  const fs::path copy = dir / "kelprep";
  fs::copy_file(KELPREP_BINARY, copy);
  return copy.string();
}

class KelprepRun : public testing::Test {
 protected:
  void SetUp() override {
    FixtureLayer layer;
    layer.features = {{"LINESTRING (6 49,6.5 49.5)", "10"}, {"LINESTRING (6 49.5,6.5 50)", "20"}};
    write_fixture(dir.file("in.geojson"), "GeoJSON", {layer});
  }
  RunResult run(const std::string& kelprep, const std::string& path) {
    return run_program(kelprep,
                       {"-a", "elev", "-ts", "11", "21", "-picture", "-run", "in.geojson", "ds"},
                       dir.path().string(), "", {{"PATH", path}});
  }
  TempDir dir;
};

constexpr const char* expected_args =
    "ds ds 49.97619 6.0227275 0.04761905 0.045454547 21 11 0.5 /p /g";

TEST_F(KelprepRun, PrefersKelvaneBesideItself) {
  const std::string kelprep = copy_kelprep(dir.path() / "bin");
  write_fake_kelvane(dir.path() / "bin", "beside");
  write_fake_kelvane(dir.path() / "path", "on path");
  const RunResult r = run(kelprep, (dir.path() / "path").string());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(std::string("\nbeside: ") + expected_args + "\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Wrote data set 'ds'"), std::string::npos);
}

TEST_F(KelprepRun, FallsBackToPath) {
  const std::string kelprep = copy_kelprep(dir.path() / "bin");
  write_fake_kelvane(dir.path() / "path", "on path");
  const RunResult r =
      run(kelprep, (dir.path() / "empty").string() + ":" + (dir.path() / "path").string());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(std::string("\non path: ") + expected_args + "\n"), std::string::npos)
      << r.out;
}

// kelvane runs without its limit of crossings per grid line, unless the
// caller set one.
TEST_F(KelprepRun, KelvaneRunsWithoutTheCrossingLimit) {
  const std::string kelprep = copy_kelprep(dir.path() / "bin");
  const fs::path bin = dir.path() / "bin";
  write_file((bin / "kelvane").string(),
             "#!/bin/sh\necho \"limit: ${KELVANE_MAX_CROSSINGS-unset}\"\n");
  fs::permissions(bin / "kelvane", fs::perms::owner_all);
  const std::vector<std::string> args{"-a", "elev", "-ts", "11", "21", "-run", "in.geojson", "ds"};
  for (const auto& [given, seen] :
       {std::pair<std::string, std::string>{"", "0"}, {"7000", "7000"}}) {
    const RunResult r =
        run_program(kelprep, args, dir.path().string(), "", {{"KELVANE_MAX_CROSSINGS", given}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\nlimit: " + seen + "\n"), std::string::npos) << given << r.out;
  }
}

TEST_F(KelprepRun, NoKelvaneAnywhere) {
  const std::string kelprep = copy_kelprep(dir.path() / "bin");
  const RunResult r = run(kelprep, (dir.path() / "empty").string());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("kelprep: could not start kelvane from PATH"), std::string::npos) << r.err;
  // The data set is complete before kelvane is sought.
  EXPECT_TRUE(file_exists(dir.file("ds.atr")));
}

// With -batch kelvane's standard input is at its end whatever kelprep's is:
// keys that would start kelmesh never reach it.
TEST(KelprepBatch, KelvaneNeverStartsKelmesh) {
  TempDir dir;
  FixtureLayer layer;
  layer.features = hill_contours(6.25, 49.5, 0.2, 4, 100, 10);
  write_fixture(dir.file("in.gpkg"), "GPKG", {layer});
  write_file(dir.file("kelmesh"), "#!/bin/sh\necho started > kelmesh.ran\n");
  fs::permissions(dir.file("kelmesh"), fs::perms::owner_all);
  const std::vector<std::string> args{"-a", "elev", "-run", "in.gpkg", "ds"};

  // The keys as a person would type them: go on, go on, yes.
  const RunResult keyed = run_program(KELPREP_BINARY, args, dir.path().string(), "\n\ny");
  EXPECT_EQ(keyed.status, 0) << keyed.err;
  ASSERT_TRUE(file_exists(dir.file("kelmesh.ran")));
  fs::remove(dir.file("kelmesh.ran"));

  std::vector<std::string> batch = args;
  batch.insert(batch.begin(), "-batch");
  const RunResult r = run_program(KELPREP_BINARY, batch, dir.path().string(), "\n\ny");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Do you want to run program 'kelmesh' now"), std::string::npos) << r.out;
  EXPECT_FALSE(file_exists(dir.file("kelmesh.ran")));
  EXPECT_TRUE(file_exists(dir.file("ds.d32")));
}

}  // namespace

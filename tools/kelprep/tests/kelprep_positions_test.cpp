// kelprep's composed command lines run through the real kelvane: the grid
// positions never drift, snapped or with "/g".
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "kelprep_test_support.h"
#include "ogr_fixtures.h"

using namespace kelvane;

namespace {

struct PositionsCase {
  std::string name;
  std::vector<std::string> grid;  // kelprep's extent and spacing options
  bool exact_switch;              // "/g" expected on the command line
};

void PrintTo(const PositionsCase& c, std::ostream* os) {
  *os << c.name;
}

// The words of the command line that kelprep printed, program name dropped.
std::vector<std::string> composed_arguments(const std::string& out) {
  const std::string head = "kelvane command line:\n  kelvane ";
  const size_t at = out.find(head);
  if (at == std::string::npos) return {};
  std::istringstream line(out.substr(at + head.size(), out.find('\n', at + head.size())));
  std::vector<std::string> words;
  for (std::string w; line >> w;) words.push_back(w);
  return words;
}

class KelprepPositions : public testing::TestWithParam<PositionsCase> {};

TEST_P(KelprepPositions, KelvaneFindsNoDrift) {
  const PositionsCase& c = GetParam();
  TempDir dir;
  FixtureLayer layer;
  layer.features = {{"LINESTRING (-85 39,6 51)", "10"}, {"LINESTRING (-85 40,6 52)", "20"}};
  write_fixture(dir.file("in.geojson"), "GeoJSON", {layer});
  std::vector<std::string> args{"-a", "elev"};
  args.insert(args.end(), c.grid.begin(), c.grid.end());
  args.insert(args.end(), {"in.geojson", "ds"});
  const RunResult prep = run_kelprep(args, dir);
  ASSERT_EQ(prep.status, 0) << prep.err;
  std::vector<std::string> kelvane = composed_arguments(prep.out);
  ASSERT_GE(kelvane.size(), 9u) << prep.out;
  const auto g = std::find(kelvane.begin(), kelvane.end(), "/g");
  EXPECT_EQ(g != kelvane.end(), c.exact_switch) << prep.out;

  const RunResult run = run_kelvane(kelvane, dir.path().string());
  ASSERT_EQ(run.status, 0) << run.err;
  // No drift warning (the grid lies off the two lines: that note may come).
  EXPECT_EQ(run.err.find("kelvane: warning:"), std::string::npos) << run.err;
  if (g != kelvane.end()) {
    // Without the switch the same grid drifts.
    kelvane.erase(std::find(kelvane.begin(), kelvane.end(), "/g"));
    const RunResult drifting = run_kelvane(kelvane, dir.path().string());
    EXPECT_NE(drifting.err.find("kelvane: warning:"), std::string::npos) << drifting.err;
  }
}

const PositionsCase positions_cases[] = {
    {"Default", {"-te", "5", "49.47", "5.5", "50.17", "-tr", "0.25", "0.0007"}, true},
    {"SnappedLatitudes",
     {"-te", "5", "49.47", "5.5", "50.17", "-tr", "0.25", "0.0007", "-snap"},
     false},
    {"SnappedNodeCounts",
     {"-te", "5", "49.47", "5.5", "50.17", "-ts", "2", "1000", "-snap"},
     false},
    {"ExactSwitchForLongitudes",
     {"-te", "-84.41", "40", "-84.11", "40.5", "-tr", "0.0003", "0.125", "-snap"},
     true},
    {"NoSnap", {"-te", "5", "49.47", "5.5", "50.17", "-tr", "0.25", "0.0007", "-no_snap"}, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, KelprepPositions, testing::ValuesIn(positions_cases),
                         [](const testing::TestParamInfo<PositionsCase>& i) {
                           return i.param.name;
                         });

}  // namespace

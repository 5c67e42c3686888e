// The command line: video letters, switch words, positional numbers and the
// derived corner and centre.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include "display/map_to_screen.h"

using namespace kelvane;

namespace {

Arguments with_positionals(std::initializer_list<std::string> switches) {
  Arguments a{"in", "out", "50", "-120", "0.5", "0.25", "11", "9", "0.5"};
  a.insert(a.end(), switches);
  return a;
}

TEST(CommandLine, VideoLetterFromTheLastMatchingSwitch) {
  const struct {
    Arguments args;
    char letter;
  } cases[] = {
      {with_positionals({}), 0},
      {with_positionals({"/b"}), 'B'},
      {with_positionals({"/B"}), 'B'},
      {with_positionals({"/Xtra"}), 'X'},
      {with_positionals({"/a", "/y"}), 'Y'},
      {with_positionals({"/q", "/e"}), 0},
      {with_positionals({"x", "/"}), 0},
      // The names are names, never switches.
      {{"/bin/in", "/a/out", "50", "-120", "0.5", "0.25", "11", "9", "0.5"}, 0},
      {{"/x", "/y", "50", "-120", "0.5", "0.25", "11", "9", "/a"}, 'A'},
  };
  for (const auto& c : cases) EXPECT_EQ(scan_video_switches(c.args), c.letter);
}

struct SwitchCase {
  const char* name;
  Arguments args;
  const char* printed;
  int spline_border, iso_v;
};

TEST(CommandLine, SwitchWordsAreAcknowledged) {
  const char* ext_on = "Extrapolate=ON   Exrapolated values will be used.\n";
  const char* no_use = "     UseExt=OFF    Extrapolated values will not be used\n";
  const std::string on_then_no = std::string(ext_on) + no_use;
  const std::string no_then_on = std::string(no_use) + ext_on;
  const std::string no_twice = std::string(no_use) + no_use;
  const SwitchCase cases[] = {
      {"none", with_positionals({}), "", 0, 1},
      {"border", with_positionals({"/B"}), "Spline Border = ON\n", 1, 1},
      {"border twice", with_positionals({"/b", "/b"}), "Spline Border = ON\nSpline Border = ON\n",
       1, 1},
      {"e on no_use", with_positionals({"/e", "on", "no_use"}), on_then_no.c_str(), 0, 1},
      {"e NO_USE ON", with_positionals({"/E", "NO_USE", "ON"}), no_then_on.c_str(), 0, 1},
      {"e NO_USE NO_USE", with_positionals({"/e", "NO_USE", "NO_USE"}), no_twice.c_str(), 0, 1},
      {"v off", with_positionals({"/v", "off"}),
       "       IsoV=OFF    Values may now exceed isopleth limits.\n", 0, 0},
      {"v ON", with_positionals({"/v", "ON"}), "", 0, 1},
      {"final v", with_positionals({"/v"}), "", 0, 1},
      {"unknown", with_positionals({"/q", "ON"}), "", 0, 1},
      {"picture", with_positionals({"/P"}), "Progress Picture = 'out.png'\n", 0, 1},
      {"names that read as switches",
       {"/b", "/v", "50", "-120", "0.5", "0.25", "11", "9", "0.5", "OFF"},
       "",
       0,
       1},
  };
  for (const SwitchCase& c : cases) {
    RunOptions v;
    testing::internal::CaptureStdout();
    scan_switches(c.args, v);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed) << c.name;
    EXPECT_EQ(v.spline_border, c.spline_border) << c.name;
    EXPECT_EQ(v.IsoV, c.iso_v) << c.name;
  }
}

TEST(CommandLine, SwitchReadAsAPositionalStillActs) {
  // Eight positionals and "/b": the switch is the flexibility and turns the
  // border on.
  const Arguments args{"in", "out", "50", "-120", "0.5", "0.25", "11", "9", "/b"};
  RunOptions v;
  GridSettings s;
  testing::internal::CaptureStdout();
  scan_switches(args, v);
  testing::internal::GetCapturedStdout();
  read_grid_arguments(args, s, v);
  EXPECT_EQ(v.spline_border, 1);
  EXPECT_EQ(s.flex, 0.0f);
}

TEST(CommandLine, WordsThatTheConversionsPassOverAreWarnedOf) {
  const struct {
    Arguments args;
    std::vector<std::string> warnings;
  } cases[] = {
      {with_positionals({}), {}},
      {with_positionals({"/b", "/e", "on", "no_use", "/v", "off", "/g", "/p", "/Xtra"}), {}},
      {{"in", "out", "abc", "7.5xyz", "0.5", "0.25", "12.7", "9", "/b"},
       {"the lat argument 'abc' is not a number; it reads as 0",
        "the lon argument '7.5xyz' has characters after its number ('xyz'); they are passed over",
        "the nlat argument '12.7' has characters after its number ('.7'); they are passed over",
        "the flex argument '/b' is not a number; it reads as 0"}},
      {{"in", "out", "50", "-120", "0.5", "0.25", "11", "9", "1.5"},
       {"the flex argument '1.5' lies outside 0 to 1"}},
      {{"in", "out", "50", "1e7", "0.5", "1e-4", "11", "9", "0.5"},
       {"all 9 longitude lines fall on one position, 10000000: the longitude spacing is too "
        "small for the corner"}},
      {with_positionals({"/q", "ON", "/v", "/e"}),
       {"the switch '/q' is unknown; it is passed over",
        "the word 'ON' is neither a switch nor the value of one; it is passed over",
        "the switch '/v' has no value OFF; it changes nothing",
        "the switch '/e' has no value (ON or NO_USE)"}},
  };
  for (const auto& c : cases) {
    GridSettings s;
    RunOptions v;
    read_grid_arguments(c.args, s, v);
    EXPECT_EQ(argument_warnings(c.args, s, false), c.warnings) << c.args[8];
  }
}

TEST(CommandLine, NumbersConvertLikeScanfAndGiveTheCorners) {
  GridSettings s;
  GridOptions v;
  read_grid_arguments(with_positionals({}), s, v);
  EXPECT_EQ(v.output_name, "out");
  EXPECT_EQ(s.lower_right_lat, 45.0f);
  EXPECT_EQ(s.lower_right_lon, -118.0f);
  EXPECT_EQ(s.dlat, 0.5f);
  EXPECT_EQ(s.flex, 0.5f);

  const Arguments odd{"in", "out", "abc", "7.5xyz", "0.3", "1e-2", "12.7", "99999999999", "x"};
  read_grid_arguments(odd, s, v);
  EXPECT_EQ(s.upper_left_lat, 0.0f);
  EXPECT_EQ(s.upper_left_lon, 7.5f);
  EXPECT_EQ(s.dlat, 0.3f);
  EXPECT_EQ(s.dlon, 0.01f);
  EXPECT_EQ(s.nlat, 12);
  EXPECT_EQ(s.nlon, INT32_MAX);
  EXPECT_EQ(s.flex, 0.0f);
}

TEST(CommandLine, SummaryFormats) {
  GridSettings s;
  GridOptions v;
  v.input_name = "hills";
  read_grid_arguments({"in", "out", "60", "-150", "0.05", "0.05", "100", "400", "0.5"}, s, v);
  testing::internal::CaptureStdout();
  print_settings_summary(s, v);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\n    Input File Name = 'hills'\n"
            "   Output File Name = 'out'\n"
            "     Upper Left Lat =  60.0000\n"
            "     Upper Left Lon = -150.0000\n"
            "    Lower Right Lat =  55.0500\n"
            "    Lower Right Lon = -130.0500\n"
            "       Lat Spaacing = 0.050000001\n"
            "        Lon Spacing = 0.050000001\n"
            "Number of Lat Lines = 100\n"
            "Number of Lon Lines = 400\n"
            "        Flexibility = 0.5\n");
}

TEST(CommandLine, ZRangeLineAndTheViewsDerivedFields) {
  GridSettings s;
  GridOptions v;
  read_grid_arguments(with_positionals({}), s, v);
  s.min_z = 100;
  s.max_z = 1200;
  testing::internal::CaptureStdout();
  print_z_range(s);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "     Bin File Min Z = 100   Max Z = 1200\n");
  const ViewTransform t = make_view_transform(s, 640, 480);
  EXPECT_EQ(t.mid_lat, 47.5f);
  EXPECT_EQ(t.mid_lon, -119.0f);
  EXPECT_EQ(t.cos_mid_lat, 0.6755902171134949f);
  EXPECT_EQ(t.mid_z, 650.0f);
  EXPECT_EQ(t.z_scale, 0.11636363714933395f);
  s.max_z = s.min_z;  // one contour value only: no relief, no division by zero
  EXPECT_EQ(make_view_transform(s, 640, 480).z_scale, 0.0f);
}

TEST(CommandLine, RefusesGridsWithoutLines) {
  GridSettings s;
  s.nlat = 11;
  s.nlon = 9;
  EXPECT_EQ(grid_settings_problem(s), "");
  s.nlat = 0;
  EXPECT_NE(grid_settings_problem(s), "");
  s.nlat = 5;
  s.nlon = -3;
  EXPECT_NE(grid_settings_problem(s), "");
}

}  // namespace

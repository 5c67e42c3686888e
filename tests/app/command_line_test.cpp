// The program's side of the command line: video letters, the run's options
// and settings, the derived corner and centre.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include "display/map_to_screen.h"

using namespace kelvane;

namespace {

// Nine positional arguments shared by the tests, with the switches appended after them so that
// they cannot shift a position.
Arguments with_positionals(std::initializer_list<std::string> switches) {
  Arguments a{"in", "out", "50", "-120", "0.5", "0.25", "11", "9", "0.5"};
  a.insert(a.end(), switches);
  return a;
}

// The letter comes from the first character after the slash, in upper case, and 0 means no match.
// In the last case only the two names are skipped: /a in the ninth place still counts.
TEST(ProgramCommandLine, VideoLetterFromTheLastMatchingSwitch) {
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

TEST(ProgramCommandLine, RunOptionsFromTheSwitches) {
  const RunOptions o =
      run_options_of(parse_command_line(with_positionals({"/b", "/v", "off", "/p"})));
  EXPECT_EQ(o.input_name, "in");
  EXPECT_EQ(o.output_name, "out");
  EXPECT_EQ(o.spline_border, 1);
  EXPECT_EQ(o.IsoV, 0);
  EXPECT_FALSE(o.exact_positions);
  EXPECT_TRUE(o.save_picture);
  EXPECT_TRUE(run_options_of(parse_command_line(with_positionals({"/g"}))).exact_positions);
}

TEST(ProgramCommandLine, ZRangeLineAndTheViewsDerivedFields) {
  GridSettings s = grid_settings_of(parse_command_line(with_positionals({})));
  // 50 - (11 - 1) * 0.5 = 45 and -120 + (9 - 1) * 0.25 = -118: the corner is the last node, so the
  // steps number one less than the nodes.
  EXPECT_EQ(s.lower_right_lat, 45.0f);
  EXPECT_EQ(s.lower_right_lon, -118.0f);
  s.min_z = 100;
  s.max_z = 1200;
  testing::internal::CaptureStdout();
  print_z_range(s);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "     Bin File Min Z = 100   Max Z = 1200\n");
  const ViewTransform t = make_view_transform(s, 640, 480);
  // The middles are (50 + 45) / 2, (-120 - 118) / 2 and (100 + 1200) / 2. The comparisons are
  // exact, so a change in the precision of the arithmetic can fail them.
  EXPECT_EQ(t.mid_lat, 47.5f);
  EXPECT_EQ(t.mid_lon, -119.0f);
  EXPECT_EQ(t.cos_mid_lat, 0.6755902171134949f);
  EXPECT_EQ(t.mid_z, 650.0f);
  EXPECT_EQ(t.z_scale, 0.11636363714933395f);
  s.max_z = s.min_z;  // one contour value only: no relief, no division by zero
  EXPECT_EQ(make_view_transform(s, 640, 480).z_scale, 0.0f);
}

}  // namespace

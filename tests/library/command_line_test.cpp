// The program's command line read by the library: switch words, positional
// numbers, the summary, the warnings and the refusals, all as values.
#include "kelvane/command_line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/thrown_error.h"

using namespace kelvane;

namespace {

using Words = std::vector<std::string>;

// Nine valid positionals in their order: input, output, lat, lon, dlat, dlon, nlat, nlon and flex.
// The given words follow from the tenth place on, so an empty list gives the shortest command line
// that parses.
Words with_positionals(std::initializer_list<std::string> switches) {
  Words a{"in", "out", "50", "-120", "0.5", "0.25", "11", "9", "0.5"};
  a.insert(a.end(), switches);
  return a;
}

TEST(CommandLine, SwitchWordsAreAcknowledged) {
  // These texts are compared byte for byte, leading spaces included.
  const char* ext_on = "Extrapolate=ON   Exrapolated values will be used.\n";
  const char* no_use = "     UseExt=OFF    Extrapolated values will not be used\n";
  const std::string on_then_no = std::string(ext_on) + no_use;
  const std::string no_then_on = std::string(no_use) + ext_on;
  const std::string no_twice = std::string(no_use) + no_use;
  // Acknowledgements follow the order of the words and repeat with them: "/e NO_USE ON" prints the
  // reverse of "/e on no_use", and "/b /b" prints its line twice. Letter case does not matter.
  // Switches are looked for from the ninth word on, so "/b" and "/v" as file names do nothing,
  // while "/b" in the flexibility's place acts as both.
  const struct {
    const char* name;
    Words args;
    std::string printed;
    // The clamp is the one setting that starts on; only "/v" followed by OFF clears it.
    bool border, clamp, exact, picture;
  } cases[] = {
      {"none", with_positionals({}), "", false, true, false, false},
      {"border", with_positionals({"/B"}), "Spline Border = ON\n", true, true, false, false},
      {"border twice", with_positionals({"/b", "/b"}), "Spline Border = ON\nSpline Border = ON\n",
       true, true, false, false},
      {"e on no_use", with_positionals({"/e", "on", "no_use"}), on_then_no, false, true, false,
       false},
      {"e NO_USE ON", with_positionals({"/E", "NO_USE", "ON"}), no_then_on, false, true, false,
       false},
      {"e NO_USE NO_USE", with_positionals({"/e", "NO_USE", "NO_USE"}), no_twice, false, true,
       false, false},
      {"v off", with_positionals({"/v", "off"}),
       "       IsoV=OFF    Values may now exceed isopleth limits.\n", false, false, false, false},
      {"v ON", with_positionals({"/v", "ON"}), "", false, true, false, false},
      {"final v", with_positionals({"/v"}), "", false, true, false, false},
      {"unknown", with_positionals({"/q", "ON"}), "", false, true, false, false},
      {"exact", with_positionals({"/G"}), "Exact Grid Positions = ON\n", false, true, true, false},
      {"picture", with_positionals({"/P"}), "Progress Picture = 'out.png'\n", false, true, false,
       true},
      {"names that read as switches",
       {"/b", "/v", "50", "-120", "0.5", "0.25", "11", "9", "0.5", "OFF"},
       "",
       false,
       true,
       false,
       false},
      // Eight positionals and "/b": the switch is the flexibility (0) and
      // turns the border on.
      {"switch as a positional",
       {"in", "out", "50", "-120", "0.5", "0.25", "11", "9", "/b"},
       "Spline Border = ON\n",
       true,
       true,
       false,
       false},
  };
  for (const auto& c : cases) {
    const CommandLine line = parse_command_line(c.args);
    EXPECT_EQ(line.acknowledgements, c.printed) << c.name;
    EXPECT_EQ(line.spec.border, c.border) << c.name;
    EXPECT_EQ(line.spec.clamp, c.clamp) << c.name;
    EXPECT_EQ(line.spec.exact_positions, c.exact) << c.name;
    EXPECT_EQ(line.save_picture, c.picture) << c.name;
  }
}

// A warning leaves the command line usable; it tells the user how a word was read. The nlat word
// '12.7' is converted as an integer, which takes 12 and leaves '.7'. Near 1e7 neighbouring float32
// values are 1 apart, so steps of 1e-4 round away and all nine longitudes coincide. An unknown
// switch takes no value, so "/q ON" gives two warnings, and "/v" does not swallow the "/e" after
// it. Control characters are escaped to keep each warning on one line.
TEST(CommandLine, WordsThatTheConversionsPassOverAreWarnedOf) {
  const struct {
    Words args;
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
      {with_positionals({"a\nb\x01"}),
       {"the word 'a\\nb\\x01' is neither a switch nor the value of one; it is passed over"}},
  };
  // The flexibility word labels a failure. Index 8 exists in each row, as parsing refuses fewer
  // than nine words.
  for (const auto& c : cases)
    EXPECT_EQ(parse_command_line(c.args).warnings, c.warnings) << c.args[8];
}

TEST(CommandLine, NumbersConvertLikeScanf) {
  const CommandLine plain = parse_command_line(with_positionals({}));
  EXPECT_EQ(plain.input_name, "in");
  EXPECT_EQ(plain.output_name, "out");
  EXPECT_EQ(plain.spec.north, 50.0f);
  EXPECT_EQ(plain.spec.west, -120.0f);
  EXPECT_EQ(plain.spec.dlat, 0.5f);
  EXPECT_EQ(plain.spec.flex, 0.5f);
  EXPECT_FALSE(plain.spec.flexibility_warned);
  EXPECT_TRUE(plain.problems.empty());
  // A flexibility outside 0 to 1 is warned of, and the spec says so: the
  // library grids with it as the program does.
  const CommandLine stiff =
      parse_command_line({"in", "out", "50", "-120", "0.5", "0.25", "11", "9", "2.0"});
  // The value is kept as given, not brought back to 1.
  EXPECT_EQ(stiff.spec.flex, 2.0f);
  EXPECT_TRUE(stiff.spec.flexibility_warned);

  // Each word shows one rule: no number reads as 0, a number stops at the first character that
  // does not fit, and exponents are accepted. An integer beyond 32 bits goes to the nearest end of
  // the range instead of wrapping, so 99999999999 becomes INT32_MAX.
  const GridSpec odd =
      parse_command_line({"in", "out", "abc", "7.5xyz", "0.3", "1e-2", "12.7", "99999999999", "x"})
          .spec;
  EXPECT_EQ(odd.north, 0.0f);
  EXPECT_EQ(odd.west, 7.5f);
  EXPECT_EQ(odd.dlat, 0.3f);
  EXPECT_EQ(odd.dlon, 0.01f);
  EXPECT_EQ(odd.rows, 12);
  EXPECT_EQ(odd.cols, INT32_MAX);
  EXPECT_EQ(odd.flex, 0.0f);
  // The lower end saturates likewise. The parse returns a spec even for a row count no grid can
  // have.
  EXPECT_EQ(
      parse_command_line({"in", "out", "1", "1", "1", "1", "-99999999999", " +7", "0"}).spec.rows,
      INT32_MIN);
}

// The lower right corner lies one spacing fewer than the line count from the upper left: 60 - 99 *
// 0.05 = 55.05 and -150 + 399 * 0.05 = -130.05. The spacings are printed to nine decimals, which
// shows the float32 value nearest 0.05 as 0.050000001.
TEST(CommandLine, Summary) {
  EXPECT_EQ(parse_command_line({"hills", "out", "60", "-150", "0.05", "0.05", "100", "400", "0.5"})
                .summary,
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

// Unlike too few words, these faults do not throw: they are collected, so one call can report
// several, as the row with nlat 0 and output "d/" does. 'nan' is refused, whereas 'abc' only draws
// a warning and reads as 0. From 95, eleven rows of 0.5 end at 95 - 10 * 0.5 = 90, so a first line
// beyond the pole is enough to refuse. The last row relies on there being no such directory on the
// machine.
TEST(CommandLine, RefusalsComeAsProblems) {
  const struct {
    Words args;
    std::vector<std::string> problems;
  } cases[] = {
      {{"in", "out", "50", "-120", "0.5", "0.25", "0", "9", "0.5"},
       {"The grid needs at least one latitude line and one longitude line (nlat = 0, nlon = 9)."}},
      {{"in", "out", "50", "-120", "0.5", "0.25", "5", "-3", "0.5"},
       {"The grid needs at least one latitude line and one longitude line (nlat = 5, nlon = -3)."}},
      {{"in", "out", "nan", "-120", "0.5", "0.25", "11", "9", "0.5"},
       {"The lat argument 'nan' is not a finite number."}},
      {{"in", "out", "95", "-120", "0.5", "0.25", "11", "9", "0.5"},
       {"The grid's latitude lines run from 95.000000 to 90.000000, beyond a pole."}},
      {{"in", "o'ut", "50", "-120", "0.5", "0.25", "11", "9", "0.5"},
       {"The output name 'o'ut' holds a quote or a control character, which the labels cannot "
        "hold."}},
      {{"i\tn", "out", "50", "-120", "0.5", "0.25", "11", "9", "0.5"},
       {"The input name 'i\\x09n' holds a quote or a control character, which the labels cannot "
        "hold."}},
      {{"in", "d/", "50", "-120", "0.5", "0.25", "0", "9", "0.5"},
       {"The grid needs at least one latitude line and one longitude line (nlat = 0, nlon = 9).",
        "The output name 'd/' names a directory, not the files to write in it."}},
      {{"in", "", "50", "-120", "0.5", "0.25", "11", "9", "0.5"},
       {"The output name is empty; name the files to write."}},
      {{"in", "temp1", "50", "-120", "0.5", "0.25", "11", "9", "0.5"},
       {"The output name 'temp1' would make the grid file one of the work files 'temp1.d32' and "
        "'temp2.d32'; choose another name."}},
      {{"in", "/nonexistent-kelvane/out", "50", "-120", "0.5", "0.25", "11", "9", "0.5"},
       {"The output directory '/nonexistent-kelvane' cannot be written."}},
  };
  for (const auto& c : cases) {
    const CommandLine line = parse_command_line(c.args);
    EXPECT_EQ(line.problems, c.problems) << c.args[0] << " " << c.args[1];
    // Refused grids bring no drift warnings, including those without any lines to measure.
    EXPECT_TRUE(line.drift_warnings.empty());
  }
}

// With eight words there is no complete set of positionals to fill a spec from, so the parser
// throws a settings error whose text is the usage itself.
TEST(CommandLine, FewerThanNineWordsAreTheUsage) {
  const std::string text = thrown_text(
      [] {
        parse_command_line({"in", "out", "50", "-120", "0.5", "0.25", "11", "9"});
      },
      ErrorKind::settings);
  EXPECT_EQ(text, command_line_usage());
  EXPECT_NE(text.find("kelvane [in] [out] [lat] [lon]"), std::string::npos);
}

TEST(CommandLine, SteppedPositionsThatDriftAreWarnedOf) {
  // 20001 rows of 0.0003 degrees from 4.9: the float32 sum drifts.
  const Words drifting{"par", "out", "4.9", "0", "0.0003", "0.0003", "20001", "11", "0.5"};
  const CommandLine stepped = parse_command_line(drifting);
  ASSERT_EQ(stepped.drift_warnings.size(), 2u);
  // Searching backwards from position 0 can match only at the start, so this tests the prefix and
  // leaves the computed numbers free.
  EXPECT_EQ(stepped.drift_warnings[0].rfind("warning: the last latitude line is computed at ", 0),
            0u);
  // The parser's warnings must equal those the library derives from the spec alone, so a caller
  // who builds a spec without a command line gets the same ones.
  EXPECT_EQ(stepped.drift_warnings, drift_warnings(stepped.spec));
  // Drift is measured in grid spacings, not degrees, which lets one threshold serve coarse and
  // fine grids.
  EXPECT_GT(latitude_drift(stepped.spec).spacings, drift_warning_spacings);

  Words exact = drifting;
  // The same grid with exact positions switched on no longer draws the warnings, so they depend on
  // how positions are computed and not on the grid's size.
  exact.push_back("/g");
  EXPECT_TRUE(parse_command_line(exact).drift_warnings.empty());
}

}  // namespace

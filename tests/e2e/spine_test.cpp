// The run sequence end to end: usage, open failures, the exact text of a
// whole run, the key waits and the hand-off to kelmesh.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/data_set.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

using namespace kelvane;

namespace {

// Compares the program's standard output as whole strings, so a changed space or line break fails
// a test. The expected text is built in layers: closing_text ends whole_run_text, and the kelmesh
// tests append what follows the answer. Input is fed as a string of keys, where the first answers
// the prompt, the second is taken before the closing question and the third answers it. Small
// shell scripts stand in for kelmesh and report how they were called.
const char* const usage_text =
    "\n\n\n\n\n"
    "kelvane [in] [out] [lat] [lon] [dlat] [dlon] [nlat] [nlon] [flex] <optns>\n\n"
    "where:\n"
    "    in -- input file name (without extention)\n"
    "   out -- output file name (without extention)\n"
    "   lat -- upper left corner latitude\n"
    "   lon -- upper left corner longitude\n"
    "  dlat -- latitude spacing of lines in degrees\n"
    "  dlon -- longitude spacing of lines in degrees\n"
    "  nlat -- number of latitude lines\n"
    "  nlon -- number of longitude lines\n"
    "  flex -- spline flexibility (0.0 for no curve to 1.0 for max curve)\n"
    "options:\n"
    "                          To Use        Default\n\n"
    "  Extrapolation -------- /e ON NO_USE   OFF USE\n"
    "  Isopleth Violations -- /v OFF         ON\n\n"
    "or use program 'kelprep' to set up data and call this program automatically.\n\n";

std::vector<std::string> parallel_grid_args() {
  return {"par", "out", "5.5", "0", "0.5", "1", "12", "11", "0.5"};
}

const char* const closing_text =
    "\nThe gridded data files 'out.d32' and 'out.lbs' have been created.\n"
    "\n"
    "Do you want to run program 'kelmesh' now to create a 'KVX' file for\n"
    "viewing by program 'kelview'?  (y or n)\n"
    "\n"
    "note:  If you answer no at this time you can run program 'kelmesh' at\n"
    "       any time and create the 'KVX' file later.\n"
    "\n";

// The lower right corner follows from parallel_grid_args: 5.5 - 11 * 0.5 = 0 for the latitude and
// 0 + 10 * 1 = 10 for the longitude, since 12 lines have 11 gaps and 11 lines have 10. A change to
// those arguments has to be carried into this text by hand. The keys typed do not appear in it.
std::string whole_run_text() {
  return std::string("\n\n\n\n\n") +
         "\n    Input File Name = 'par'\n"
         "   Output File Name = 'out'\n"
         "     Upper Left Lat =   5.5000\n"
         "     Upper Left Lon =    0.0000\n"
         "    Lower Right Lat =   0.0000\n"
         "    Lower Right Lon =   10.0000\n"
         "       Lat Spaacing = 0.5\n"
         "        Lon Spacing = 1\n"
         "Number of Lat Lines = 12\n"
         "Number of Lon Lines = 11\n"
         "        Flexibility = 0.5\n"
         "     Bin File Min Z = 100   Max Z = 500\n"
         "\n                   >>> HIT ANY KEY TO CONTINUE <<<"
         "\n\nWARNING!\n\n   and 33 extrapolations coincided\n\n\n" +
         closing_text;
}

// The file needs its execute permission, or the program could not start it as kelmesh.
void write_script(const std::string& path, const std::string& body) {
  write_file(path, "#!/bin/sh\n" + body);
  chmod(path.c_str(), 0755);
}

// Eight arguments are one short of the nine required. Status 2 sets a wrong call apart from a run
// that failed, which gives 1.
TEST(Spine, UsageTextWithTooFewArguments) {
  TempDir dir;
  const RunResult r = run_kelvane({"a", "b", "c", "d", "e", "f", "g", "h"}, dir.path().string());
  EXPECT_EQ(r.out, usage_text);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(run_kelvane({}, dir.path().string()).out, usage_text);
}

// The text for /b appears although no input exists, and no summary follows it, so options are
// handled before the point file is opened and the summary comes after.
TEST(Spine, MissingPointFileAfterTheSwitchMessages) {
  TempDir dir;
  const RunResult r = run_kelvane(
      {"nobin", "out", "50", "-120", "0.5", "0.25", "11", "9", "0.5", "/b"}, dir.path().string());
  EXPECT_EQ(r.out, "\n\n\n\n\nSpline Border = ON\ncould not open 'nobin.bin'\n");
  EXPECT_EQ(r.status, 1);
}

TEST(Spine, WholeRunPrintsExactlyItsText) {
  TempDir dir;
  write_parallels(dir.path().string());
  const RunResult r = run_kelvane(parallel_grid_args(), dir.path().string(), "\n\nn");
  EXPECT_EQ(r.out, whole_run_text());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");  // no terminal: no progress line
}

// With no input at all, the key waits and the question all meet the end of input. The same text
// and status 0 show that a run without a keyboard finishes and does not start kelmesh.
TEST(Spine, EndOfInputAnswersNo) {
  TempDir dir;
  write_parallels(dir.path().string());
  const RunResult r = run_kelvane(parallel_grid_args(), dir.path().string(), "");
  EXPECT_EQ(r.out, whole_run_text());
  EXPECT_EQ(r.status, 0);
}

TEST(Spine, AnyKeyButLowerCaseNStartsKelmesh) {
  TempDir dir;
  write_parallels(dir.path().string());
  const std::string bin = dir.file("bin");
  std::filesystem::create_directory(bin);
  // The script prints its argument count and first argument, which pins that kelmesh gets the
  // output name and nothing else. Exit status 7 is one that kelvane does not give in these tests,
  // so seeing it later shows that it was passed on.
  write_script(bin + "/kelmesh", "echo \"path kelmesh $# $1\"; exit 7\n");
  const std::map<std::string, std::string> env{{"PATH", bin + ":/usr/bin:/bin"}};

  // The capital N counts as a yes, because only the lower case letter declines.
  RunResult r = run_kelvane(parallel_grid_args(), dir.path().string(), "\n\nN", env);
  EXPECT_EQ(r.out, whole_run_text() + "\n\nkelmesh out\n\npath kelmesh 1 out\n");
  EXPECT_EQ(r.status, 7);

  // The current directory comes before PATH.
  write_script(dir.file("kelmesh"), "echo \"local kelmesh $# $1\"; exit 0\n");
  r = run_kelvane(parallel_grid_args(), dir.path().string(), "\n\ny", env);
  EXPECT_EQ(r.out, whole_run_text() + "\n\nkelmesh out\n\nlocal kelmesh 1 out\n");
  EXPECT_EQ(r.status, 0);
}

// PATH holds only a directory that does not exist, so a kelmesh installed on the machine cannot be
// picked up. The grid was finished before the question was asked, so its files stay even though
// the status is 1.
TEST(Spine, KelmeshThatCannotBeFound) {
  TempDir dir;
  write_parallels(dir.path().string());
  const RunResult r = run_kelvane(parallel_grid_args(), dir.path().string(), "\n\ny",
                                  {{"PATH", dir.file("nowhere")}});
  EXPECT_EQ(r.out,
            whole_run_text() + "\n\nkelmesh out\n\n\n\nCOULD NOT FIND PROGRAM 'KELMESH'\n\n\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(file_exists(dir.file("out.d32")));
  EXPECT_TRUE(file_exists(dir.file("out.lbs")));
}

// Esc is the second key, so it arrives after the prompt has been answered and the work files are
// in use. That is why their removal is checked as well as the missing output.
TEST(Spine, EscapeDuringThePassesAbandonsTheRun) {
  TempDir dir;
  write_parallels(dir.path().string());
  const RunResult r = run_kelvane(parallel_grid_args(), dir.path().string(), "\n\x1b");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.substr(r.out.size() - 3), "<<<");  // nothing printed after the prompt
  EXPECT_FALSE(file_exists(dir.file("temp1.d32")));
  EXPECT_FALSE(file_exists(dir.file("temp2.d32")));
  EXPECT_FALSE(file_exists(dir.file("out.lbs")));
}

TEST(Spine, RefusesGridsWithoutLines) {
  TempDir dir;
  write_parallels(dir.path().string());
  for (const char* nlat : {"0", "-4"}) {
    const RunResult r =
        run_kelvane({"par", "out", "5.5", "0", "0.5", "1", nlat, "11", "0.5"}, dir.path().string());
    EXPECT_EQ(r.status, 1);
    // The expected text joins the flexibility line directly to the refusal, so the line with the
    // smallest and largest Z that a normal summary prints next must not appear.
    EXPECT_NE(r.out.find("Number of Lon Lines = 11\n        Flexibility = 0.5\n\nThe grid needs"),
              std::string::npos)
        << r.out;
    EXPECT_FALSE(file_exists(dir.file("temp1.d32")));
  }
}

}  // namespace

/*
 * Starts the display under controlled conditions and checks which video type it ends up with. The
 * requested letter comes from the command line, else from the choice file, else it is X; from that
 * row the search goes down the table until a type passes the availability test. The tests replace
 * that test through offer, which has to run before start, and write choice files before it too.
 * Failed starts are caught and reported as in the program, so their text can be compared. Once a
 * start has succeeded, a later one keeps its mode and settings.
 */
#include <set>

#include "app/exit_policy.h"
#include "display/choice_files.h"
#include "display_fixture.h"

using namespace kelvane;

namespace {

class VideoTest : public DisplayTest {
 protected:
  // Only the listed types pass the availability test.
  void offer(const std::string& letters) {
    // The letters are captured by value because the function is called after offer has returned.
    // With an empty string no type passes.
    display().set_video_availability([letters](const VideoType& type) {
      return letters.find(type.letter) != std::string::npos;
    });
  }

  // Runs the first start, which must fail, and reports its error as the
  // program does; returns what was printed.
  std::string failed_start(char letter) {
    testing::internal::CaptureStdout();
    // Stays -1 if start does not throw, so an unexpected success fails the status check below.
    int status = -1;
    try {
      start(letter);
    } catch (const Error& error) {
      EXPECT_EQ(error.kind(), ErrorKind::display);
      status = report_failure(error, display());
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, exit_failure);
    EXPECT_FALSE(frame_buffer().graphics);  // back in text before the message
    return out;
  }
};

TEST_F(VideoTest, TableRowsInFallbackOrder) {
  std::string letters;
  for (const VideoType& type : VideoTypeTable) letters += type.letter;
  EXPECT_EQ(letters, "BAXYVES");
  // Counting from 0 in BAXYVES, row 4 is V and row 5 is E.
  EXPECT_EQ(VideoTypeTable[4].colours, 16);
  EXPECT_EQ(VideoTypeTable[5].height, 350);
}

// The search begins at the requested row and skips what is not offered: X with "VES" passes over X
// and Y and takes V. E with "BAXYVS" takes S, although five types above it are available.
TEST_F(VideoTest, UnavailableTypeFallsBackToTheRowsBelow) {
  struct Case {
    char requested;
    const char* offered;
    char chosen;
    int width, height;
  };
  const Case cases[] = {
      {'B', "AXYVES", 'A', 800, 600},  {'X', "VES", 'V', 640, 480},  {'E', "BAXYVS", 'S', 320, 200},
      {'Y', "BAXYVES", 'Y', 640, 400}, {0, "BAYVES", 'Y', 640, 400},  // no file: X requested
      {0, "BAXYVES", 'X', 640, 480},
  };
  for (const Case& c : cases) {
    // A display that has started keeps its type, so each case needs a new one.
    fresh_display();
    offer(c.offered);
    start(c.requested);
    EXPECT_EQ(display().current_video_letter(), c.chosen) << c.requested << " of " << c.offered;
    EXPECT_EQ(display().screen_width(), c.width);
    EXPECT_EQ(display().screen_height(), c.height);
    EXPECT_TRUE(frame_buffer().graphics);
    EXPECT_EQ(frame_buffer().width, c.width);
    EXPECT_EQ(frame_buffer().height, c.height);
  }
}

TEST_F(VideoTest, TypeNeverMovesUp) {
  // The five types offered all stand above E, and S below it is not offered.
  offer("BAXYV");
  EXPECT_EQ(failed_start('E'), "Could not Boot for Video Type 'E'.\n\n");
}

TEST_F(VideoTest, ForceMarkTakesTheTypeUntested) {
  write_choice("givvideo.typ", "BF\n");
  // Nothing is available, so only the F after the letter can let this start succeed.
  offer("");
  start(0);
  EXPECT_EQ(display().current_video_letter(), 'B');
  EXPECT_EQ(display().screen_width(), 1024);
  EXPECT_EQ(display().screen_height(), 768);
}

// A line end is recorded as the mark but does not act as F: B is still tested, fails, and the
// search moves on to A.
TEST_F(VideoTest, LetterAndLineEndDoNotForce) {
  write_choice("givvideo.typ", "B\r\n");
  offer("AX");
  start(0);
  EXPECT_EQ(display().video_state().force_mark, '\n');
  EXPECT_EQ(display().current_video_letter(), 'A');
}

// Had the file been read, its F would have forced A. The letter X is tested as usual and falls to
// Y.
TEST_F(VideoTest, CommandLineLetterSkipsTheChoiceFile) {
  write_choice("givvideo.typ", "AF");
  offer("Y");
  start('X');
  EXPECT_EQ(display().current_video_letter(), 'Y');
  EXPECT_EQ(display().video_state().force_mark, 0);
}

TEST_F(VideoTest, LettersAreComparedExactly) {
  // The F does not help a letter that matches no row: the type must be identified first.
  write_choice("givvideo.typ", "bF");
  EXPECT_EQ(failed_start(0), "Could not identify Video Type 'b'.\n\n");
}

TEST_F(VideoTest, EmptyChoiceFileNamesNoType) {
  write_choice("givvideo.typ", "");
  // No letter: nothing between the quotes, not a NUL byte.
  EXPECT_EQ(failed_start(0), "Could not identify Video Type ''.\n\n");
  fresh_display();
  write_choice("givvideo.typ", std::string(1, '\0') + "F");
  EXPECT_EQ(failed_start(0), "Could not identify Video Type ''.\n\n");
}

TEST_F(VideoTest, NoAvailableTypeEndsTheStart) {
  offer("");
  EXPECT_EQ(failed_start('X'), "Could not Boot for Video Type 'X'.\n\n");
}

TEST_F(VideoTest, SecondStartSetsTheSameModeAndReadsNoFile) {
  write_choice("givvideo.typ", "A");
  write_choice("projectr.typ", "20 10");
  offer("BAXYVES");
  start(0);
  screen().set_colour(9);
  // Leaves something on the screen, so that the check for an empty one at the end proves the
  // clearing.
  screen().plot_point(3, 3);
  display().restore_text_screen();
  EXPECT_FALSE(frame_buffer().graphics);
  const uint8_t black[3] = {0, 0, 0};
  // Overwrites the corrected black with 0; finding 5 there later shows that the second start
  // loaded the palette again.
  screen().load_palette(0, 1, black);

  // If the second start read these files, it would be forced to S at 320 x 200 and take 40 and 0
  // for the projector.
  write_choice("givvideo.typ", "SF");
  write_choice("projectr.typ", "40 0");
  offer("");  // a test now would fail
  display().graphics_start();
  EXPECT_TRUE(frame_buffer().graphics);
  EXPECT_EQ(display().current_video_letter(), 'A');
  EXPECT_EQ(display().screen_width(), 800);
  EXPECT_EQ(display().screen_height(), 600);
  EXPECT_EQ(display().video_state().projector_low, 20);
  EXPECT_EQ(display().video_state().projector_cut, 10);
  EXPECT_EQ(frame_buffer().palette[0], 5);  // the palette is loaded again, corrected
  EXPECT_TRUE(pixels_not(0).empty());       // and the screen cleared
}

TEST_F(VideoTest, ChoiceFilesComeFromTheConfigurationDirectory) {
  EXPECT_EQ(choice_directory(), config_.path().string() + "/kelvane/");
  TempDir home;
  environment_.set("XDG_CONFIG_HOME", std::nullopt);
  environment_.set("HOME", home.path().string());
  EXPECT_EQ(choice_directory(), home.path().string() + "/.config/kelvane/");
  std::filesystem::create_directories(home.path() / ".config" / "kelvane");
  write_file((home.path() / ".config" / "kelvane" / "givvideo.typ").string(), "Y\n");
  // Without a file the type would be X, so Y shows that the file under HOME was found.
  start(0);
  EXPECT_EQ(display().current_video_letter(), 'Y');
}

TEST_F(VideoTest, RestoringTextTwiceIsHarmless) {
  start('X');
  display().restore_text_screen();
  display().restore_text_screen();
  EXPECT_FALSE(frame_buffer().graphics);
  EXPECT_EQ(display().screen_width(), 640);  // the size stays fixed for the run
}

TEST_F(VideoTest, OffScreenEveryTypeIsAvailable) {
  start('B');
  EXPECT_EQ(display().current_video_letter(), 'B');
  EXPECT_FALSE(display().video_state().windowed);
}

class UnreachableDisplayTest : public VideoTest {
 protected:
  void SetUp() override {
    // Set before the base class's SetUp, so that the flag already holds while that runs.
    ignore_window_system_leaks_ = true;
    VideoTest::SetUp();
  }
};

TEST_F(UnreachableDisplayTest, DrawsOffScreenWithANote) {
  // An X server on display 987 would listen on this socket and might answer, which would defeat
  // the test.
  if (std::filesystem::exists("/tmp/.X11-unix/X987")) GTEST_SKIP() << "display :987 exists";
  environment_.set("DISPLAY", ":987");
  // A driver named here would be used by SDL whatever DISPLAY says.
  environment_.set("SDL_VIDEODRIVER", std::nullopt);
  testing::internal::CaptureStderr();
  start('X');
  EXPECT_NE(testing::internal::GetCapturedStderr().find("does not answer"), std::string::npos);
  EXPECT_FALSE(display().video_state().windowed);
  EXPECT_EQ(display().current_video_letter(), 'X');
}

}  // namespace

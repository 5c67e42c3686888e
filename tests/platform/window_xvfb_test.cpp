// The live window on a virtual X server: the window shows the in-memory
// screen pixel for pixel, types are available when they fit the desktop, and
// key presses and the close request reach the console's pump.
#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "display/display_fixture.h"
#include "display/draw.h"
#include "display/progress_screen.h"
#include "platform/console.h"
#include "platform/window.h"
#include "support/run_binary.h"

using namespace kelvane;

namespace {

std::string find_program(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const std::string candidate = dir + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

// An Xvfb server of its own, on the first free display number. It must not
// reset when its last client leaves (-noreset): the tests stop and start the
// window system, and a server in the middle of a reset refuses connections.
class VirtualDisplay {
 public:
  VirtualDisplay(const std::string& xvfb, const char* screen) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlive the test
      close(fds[0]);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      const std::string fd = std::to_string(fds[1]);
      execl(xvfb.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-noreset",
            "-nolisten", "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    pollfd ready{fds[0], POLLIN, 0};
    char c = 0;
    while (poll(&ready, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty() && c == '\n') name_ = ":" + number;
  }
  ~VirtualDisplay() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

struct Rgb {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bytes;  // red, green, blue per pixel
};

// Reads a binary PPM (P6, maxval 255).
bool read_ppm(const std::string& path, Rgb& image) {
  const std::string data = read_file(path);
  std::istringstream in(data);
  // Header fields, each possibly preceded by "#" comment lines.
  auto field = [&in]() {
    std::string token;
    while (in >> token && token[0] == '#') std::getline(in, token);
    return token;
  };
  const std::string magic = field();
  image.width = std::atoi(field().c_str());
  image.height = std::atoi(field().c_str());
  const std::string maxval = field();
  if (magic != "P6" || maxval != "255") return false;
  in.get();
  const size_t start = static_cast<size_t>(in.tellg());
  const size_t size = static_cast<size_t>(image.width) * image.height * 3;
  if (data.size() < start + size) return false;
  image.bytes.assign(data.begin() + static_cast<long>(start),
                     data.begin() + static_cast<long>(start + size));
  return true;
}

class WindowTest : public DisplayTest {
 protected:
  void SetUp() override {
    ignore_window_system_leaks_ = true;
    DisplayTest::SetUp();
    xvfb_ = find_program("Xvfb");
    xwd_ = find_program("xwd");
    convert_ = find_program("convert");
    if (xvfb_.empty() || xwd_.empty() || convert_.empty()) {
      GTEST_SKIP() << "Xvfb, xwd or convert is not installed";
    }
  }

  // Starts a virtual display of the given geometry and points DISPLAY at it.
  bool open_display(const char* screen) {
    server_ = std::make_unique<VirtualDisplay>(xvfb_, screen);
    if (server_->name().empty()) return false;
    environment_.set("DISPLAY", server_->name());
    environment_.set("SDL_VIDEODRIVER", std::nullopt);
    return true;
  }

  // Lets the pump run as a key wait would, so the window is mapped and drawn.
  void show_for_a_moment() {
    for (int i = 0; i < 10; ++i) {
      display().window().poll_key(true);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  // Screenshot of the window named "kelvane".
  Rgb screenshot() {
    Rgb image;
    const std::map<std::string, std::string> env{{"DISPLAY", server_->name()}};
    const RunResult shot = run_program(
        xwd_, {"-display", server_->name(), "-name", "kelvane", "-silent", "-out", "shot.xwd"},
        dir_.path().string(), "", env);
    if (shot.status != 0) return image;
    const RunResult converted =
        run_program(convert_, {"xwd:shot.xwd", "ppm:shot.ppm"}, dir_.path().string(), "", env);
    if (converted.status != 0 || !read_ppm(dir_.file("shot.ppm"), image)) image = Rgb{};
    return image;
  }

  // Screenshot once the window has the given size: the X server maps and
  // resizes the window in its own time, so the pump runs in between tries.
  Rgb screenshot_of_size(int width, int height) {
    Rgb image;
    for (int attempt = 0; attempt < 30; ++attempt) {
      show_for_a_moment();
      image = screenshot();
      if (image.width == width && image.height == height) break;
    }
    return image;
  }

  // Mismatching colour components between the window and the screen.
  int mismatches(const Rgb& image) const {
    const FrameBuffer& screen = frame_buffer();
    int count = 0;
    for (size_t i = 0; i < screen.pixels.size(); ++i) {
      for (size_t c = 0; c < 3; ++c) {
        const int v = screen.palette[screen.pixels[i] * 3 + c];
        if (image.bytes[i * 3 + c] != ((v << 2) | (v >> 4))) ++count;
      }
    }
    return count;
  }

  std::string xvfb_, xwd_, convert_;
  std::unique_ptr<VirtualDisplay> server_;
  TempDir dir_;
};

TEST_F(WindowTest, WindowShowsTheScreen) {
  ASSERT_TRUE(open_display("1280x1024x24"));
  start('X');
  ASSERT_TRUE(display().video_state().windowed);
  EXPECT_EQ(display().current_video_letter(), 'X');

  ViewTransform s;
  s.screen_width = 640;
  s.screen_height = 480;
  s.upper_left_lat = 50.0f;
  s.upper_left_lon = -120.0f;
  s.lower_right_lat = 45.0f;
  s.lower_right_lon = -118.0f;
  s.mid_lat = 47.5f;
  s.mid_lon = -119.0f;
  s.cos_mid_lat = 0.67559f;
  s.min_z = 200.0f;
  s.max_z = 1000.0f;
  s.mid_z = 600.0f;
  s.z_scale = 0.16f;
  s.scale = 1.0f;
  setup_screen_scale(s);
  draw_initial_screen(screen(), s, 0);
  show_banner(screen(), Banner::processing_longitude);
  for (int i = 0; i < 240; ++i) draw_box(screen(), 16 + i, 200 + i, 300, 1, 100);  // the grey ramp
  plot_node(screen(), 1, 300.0f, 200.0f, 700.0f, 0, 320.0f, 240.0f, 650.0f);
  Rgb image = screenshot_of_size(640, 480);
  ASSERT_EQ(image.width, 640);
  ASSERT_EQ(image.height, 480);
  for (int attempt = 0; attempt < 10 && mismatches(image) != 0; ++attempt) {
    show_for_a_moment();
    image = screenshot();
  }
  EXPECT_EQ(mismatches(image), 0);

  // Text mode hides the window; the next start shows it again.
  display().restore_text_screen();
  display().graphics_start();
  EXPECT_TRUE(frame_buffer().graphics);
}

TEST_F(WindowTest, TypesMustFitTheDesktopUnlessForced) {
  ASSERT_TRUE(open_display("800x600x24"));
  start('B');
  EXPECT_EQ(display().current_video_letter(), 'A');  // 1024 x 768 does not fit, 800 x 600 does
  EXPECT_EQ(display().window().desktop_size().width, 800);

  fresh_display();
  write_choice("givvideo.typ", "BF");
  start(0);
  EXPECT_EQ(display().current_video_letter(), 'B');
  draw_box(screen(), 5, 0, 0, 1024, 768);
  const Rgb image = screenshot_of_size(800, 600);  // scaled down to fit
  ASSERT_EQ(image.width, 800);
  ASSERT_EQ(image.height, 600);
  EXPECT_EQ(image.bytes[0], 255);
  EXPECT_EQ(image.bytes[1], 0);
}

TEST_F(WindowTest, KeysAndTheCloseRequestReachThePump) {
  ASSERT_TRUE(open_display("1024x768x24"));
  start('X');
  show_for_a_moment();
  const std::string xdotool = find_program("xdotool");
  if (!xdotool.empty()) {
    const std::map<std::string, std::string> env{{"DISPLAY", server_->name()}};
    const RunResult typed = run_program(xdotool,
                                        {"search", "--sync", "--name", "kelvane", "windowfocus",
                                         "--sync", "key", "n", "shift+n", "Escape", "Return"},
                                        dir_.path().string(), "", env);
    ASSERT_EQ(typed.status, 0) << typed.err;
    std::vector<int> keys;
    for (int i = 0; i < 200 && keys.size() < 4; ++i) {
      const int key = display().window().poll_key(false);
      if (key != key_none) keys.push_back(key);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(keys, (std::vector<int>{'n', 'N', key_escape, 13}));
  }

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  EXPECT_EQ(display().window().poll_key(false), key_window_closed);
  EXPECT_EQ(display().window().poll_key(true), key_none);  // reported once, the window stays closed
}

}  // namespace

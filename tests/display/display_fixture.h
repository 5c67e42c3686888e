// Test set-up for the display: an off-screen display with its own, empty
// configuration directory, and helpers to look at the in-memory screen.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "display/display.h"
#include "support/temp_dir.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace kelvane {

// Sets environment variables for the lifetime of the object and restores the
// old values afterwards. An empty optional removes the variable.
class ScopedEnvironment {
 public:
  void set(const std::string& name, const std::optional<std::string>& value) {
    if (saved_.find(name) == saved_.end()) {
      const char* old = std::getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
  ~ScopedEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

using Pixel = std::pair<int, int>;

// Every test starts with a display of its own, as at program start, off
// screen, with XDG_CONFIG_HOME pointing at an empty temporary directory.
//
// A test that starts the window system sets ignore_window_system_leaks_
// before DisplayTest::SetUp: the window system's libraries keep allocations
// for the life of the process (the session bus library never frees its
// globals), so under the leak checker what the test's thread allocates during
// such a test is not counted as leaked. Memory errors are still caught.
class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
    if (ignore_window_system_leaks_) __lsan_disable();
#endif
    environment_.set("DISPLAY", std::nullopt);
    environment_.set("WAYLAND_DISPLAY", std::nullopt);
    environment_.set("XDG_CONFIG_HOME", config_.path().string());
    fresh_display();
  }
  void TearDown() override {
    display_.reset();
#if defined(__SANITIZE_ADDRESS__)
    if (ignore_window_system_leaks_) __lsan_enable();
#endif
  }

  // Replaces the display by a new one, as at program start.
  void fresh_display() {
    display_.reset();
    display_ = std::make_unique<Display>();
  }

  Display& display() {
    return *display_;
  }
  Screen& screen() {
    return display_->screen();
  }
  const FrameBuffer& frame_buffer() const {
    return display_->screen().frame();
  }
  uint8_t screen_pixel(int x, int y) const {
    return display_->screen().pixel(x, y);
  }

  // Writes a choice file into the configuration directory.
  void write_choice(const std::string& name, const std::string& contents) {
    std::filesystem::create_directories(config_.path() / "kelvane");
    write_file((config_.path() / "kelvane" / name).string(), contents);
  }

  // First start of a given type, off screen (every type is available).
  void start(char letter) {
    display_->set_requested_video_letter(letter);
    display_->graphics_start();
  }

  // Every pixel whose value differs from background, in row-major order.
  std::vector<Pixel> pixels_not(int background) const {
    std::vector<Pixel> set;
    const FrameBuffer& screen = frame_buffer();
    for (int y = 0; y < screen.height; ++y) {
      for (int x = 0; x < screen.width; ++x) {
        if (screen_pixel(x, y) != background) set.emplace_back(x, y);
      }
    }
    return set;
  }

  // Every pixel of the given value, in row-major order.
  std::vector<Pixel> pixels_of(int value) const {
    std::vector<Pixel> set;
    const FrameBuffer& screen = frame_buffer();
    for (int y = 0; y < screen.height; ++y) {
      for (int x = 0; x < screen.width; ++x) {
        if (screen_pixel(x, y) == value) set.emplace_back(x, y);
      }
    }
    return set;
  }

  bool ignore_window_system_leaks_ = false;
  ScopedEnvironment environment_;
  TempDir config_;
  std::unique_ptr<Display> display_;
};

}  // namespace kelvane

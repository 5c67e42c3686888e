// The live window that shows the in-memory screen (screen.h) on a desktop,
// and the pump that turns its keyboard and close events into key codes for
// the console. Everything here runs on the program's one thread.
//
// The window system's library is opened when the window system starts, not
// when the program does: a run without a display never loads it.
#pragma once

#include <memory>

#include "platform/screen.h"

namespace kelvane {

// True when DISPLAY or WAYLAND_DISPLAY is set and not empty.
bool window_display_named();

// True when the display server that DISPLAY or WAYLAND_DISPLAY names answers
// (its socket, or for a remote X display its port, takes a connection).
// Without one the program draws off screen only.
bool window_display_reachable();

// Size of the desktop in pixels.
struct DesktopSize {
  int width = 0;
  int height = 0;
};

// One window showing one screen. Until start it, and everything it does,
// is nothing; so it is again after stop and at its end.
class Window {
 public:
  explicit Window(const Screen& screen);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Loads and starts the window system and creates the (hidden) window.
  // False when the window system cannot be loaded or initialised (the
  // reason goes to standard error); nothing is left running then. Calling
  // it while it runs does nothing and returns true.
  bool start();

  // Closes the window and stops the window system. Safe to call at any time.
  void stop();

  // Size of the desktop, valid while the window system runs.
  DesktopSize desktop_size() const;

  // Gives the window the size of a width x height screen, scaled down by one
  // factor for both axes when the screen is larger than the desktop.
  void fit_to_screen(int width, int height);

  // Graphics mode shows the window at its next present; text mode hides it
  // at once. A window that the user has closed stays closed.
  void set_graphics(bool graphics);

  // The console's event pump. Collects the window's events and returns the
  // next key: its ASCII code for a key press in the window (27 for Esc, 13
  // for Enter), key_window_closed when the user closed the window, or
  // key_none. With at_key_wait the screen is shown at once; otherwise at
  // most about 30 times a second, and only when it has changed.
  int poll_key(bool at_key_wait);

 private:
  struct State;
  // Draws the screen with its palette into the window now (when it is in
  // graphics mode and open).
  void present();
  void collect_events();
  void close_for_good();

  const Screen& screen_;
  std::unique_ptr<State> state_;  // the running window system; none while stopped
};

}  // namespace kelvane

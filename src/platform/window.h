// The live window that shows the in-memory screen (screen.h) on a desktop,
// and the pump that turns its keyboard and close events into key codes for
// the console. Everything here runs on the program's one thread.
#pragma once

namespace kelvane {

// True when DISPLAY or WAYLAND_DISPLAY is set and not empty.
bool window_display_named();

// True when the display server that DISPLAY or WAYLAND_DISPLAY names answers
// (its socket, or for a remote X display its port, takes a connection).
// Without one the program draws off screen only.
bool window_display_reachable();

// Starts the window system and creates the (hidden) window. False when the
// window system cannot be initialised; nothing is left running then. Calling
// it while it runs does nothing and returns true.
bool window_system_start();
bool window_system_running();

// Closes the window and stops the window system. Safe to call at any time.
void window_system_stop();

// Size of the desktop in pixels, valid while the window system runs.
struct DesktopSize {
  int width = 0;
  int height = 0;
};
DesktopSize window_desktop_size();

// Gives the window the size of a width x height screen, scaled down by one
// factor for both axes when the screen is larger than the desktop.
void window_fit_to_screen(int width, int height);

// Graphics mode shows the window at its next present; text mode hides it at
// once. A window that the user has closed stays closed.
void window_set_graphics(bool graphics);

// Draws the in-memory screen with its palette into the window now (when it is
// in graphics mode and open).
void window_present();

// The console's event pump. Collects the window's events and returns the next
// key: its ASCII code for a key press in the window (27 for Esc, 13 for Enter),
// key_window_closed when the user closed the window, or key_none. With
// at_key_wait the screen is shown at once; otherwise at most about 30 times a
// second, and only when it has changed.
int window_poll_key(bool at_key_wait);

}  // namespace kelvane

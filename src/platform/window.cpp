#include "platform/window.h"

#include <SDL.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/screen.h"

namespace kelvane {

namespace {

constexpr const char* window_title = "kelvane";
constexpr Uint64 present_interval_ms = 33;  // about 30 frames a second

struct WindowState {
  bool running = false;
  SDL_Window* window = nullptr;
  DesktopSize desktop;
  bool graphics = false;        // the screen is in a graphics mode: show the window
  bool shown = false;           // the window is mapped
  bool closed_by_user = false;  // the user closed it: never shown again
  bool needs_paint = false;     // exposed or resized since the last present
  uint64_t presented_changes = ~uint64_t{0};
  Uint64 last_present_ms = 0;
  std::deque<int> keys;     // keys collected but not yet returned
  std::vector<Uint32> rgb;  // the screen converted to 32-bit pixels
};

WindowState state;

bool variable_set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0';
}

// 6-bit palette component to 8 bits: v << 2 | v >> 4 maps 0 to 0 and 63 to 255.
Uint32 widen(uint8_t v) {
  return static_cast<Uint32>((v << 2) | (v >> 4));
}

void close_window_for_good() {
  state.closed_by_user = true;
  if (state.window != nullptr && state.shown) SDL_HideWindow(state.window);
  state.shown = false;
}

// Key code of a key press that gives no text (the text of printable keys
// arrives as SDL_TEXTINPUT); 0 when the key means nothing to the program.
int non_text_key(const SDL_KeyboardEvent& key) {
  const SDL_Keycode sym = key.keysym.sym;
  switch (sym) {
    case SDLK_ESCAPE:
      return 27;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return 13;
    case SDLK_BACKSPACE:
      return 8;
    case SDLK_TAB:
      return 9;
    case SDLK_DELETE:
      return 127;
    default:
      break;
  }
  if ((key.keysym.mod & KMOD_CTRL) != 0 && sym >= SDLK_a && sym <= SDLK_z) {
    return static_cast<int>(sym - SDLK_a + 1);
  }
  return 0;
}

void collect_events() {
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    switch (event.type) {
      case SDL_QUIT:
        if (!state.closed_by_user) state.keys.push_back(key_window_closed);
        close_window_for_good();
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
          if (!state.closed_by_user) state.keys.push_back(key_window_closed);
          close_window_for_good();
        } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                   event.window.event == SDL_WINDOWEVENT_SHOWN ||
                   event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          state.needs_paint = true;
        }
        break;
      case SDL_KEYDOWN:
        if (const int key = non_text_key(event.key); key != 0) state.keys.push_back(key);
        break;
      case SDL_TEXTINPUT:
        for (const char* p = event.text.text; *p != '\0'; ++p) {
          const auto byte = static_cast<unsigned char>(*p);
          if (byte < 128) state.keys.push_back(byte);
        }
        break;
      default:
        break;
    }
  }
}

// Whether something accepts a connection on the unix socket at path (an
// abstract one when path starts with a NUL byte).
bool unix_socket_answers(const std::string& path) {
  sockaddr_un address{};
  if (path.size() >= sizeof address.sun_path) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.data(), path.size());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const socklen_t length =
      socklen_t(offsetof(sockaddr_un, sun_path) + path.size() + (path[0] == '\0' ? 0 : 1));
  const bool answers = connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
  close(fd);
  return answers;
}

// Whether something accepts a TCP connection at host:port within a few
// seconds.
bool tcp_port_answers(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return false;
  bool answers = false;
  for (addrinfo* a = found; a != nullptr && !answers; a = a->ai_next) {
    const int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) continue;
    if (connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
      answers = true;
    } else if (errno == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      int error = 0;
      socklen_t size = sizeof error;
      answers = poll(&p, 1, 3000) == 1 &&
                getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
    close(fd);
  }
  freeaddrinfo(found);
  return answers;
}

// Whether the X server that DISPLAY ("[host]:number[.screen]") names answers.
bool x11_server_answers(const std::string& display) {
  const size_t colon = display.rfind(':');
  if (colon == std::string::npos) return false;
  const std::string host = display.substr(0, colon);
  const std::string rest = display.substr(colon + 1);
  const int number = std::atoi(rest.c_str());
  if (rest.empty() || rest[0] < '0' || rest[0] > '9') return false;
  // A socket path of its own (as some systems hand out) is left to SDL.
  if (!host.empty() && host[0] == '/') return true;
  if (host.empty() || host == "unix") {
    const std::string socket_path = "/tmp/.X11-unix/X" + std::to_string(number);
    return unix_socket_answers(socket_path) || unix_socket_answers('\0' + socket_path);
  }
  return tcp_port_answers(host, 6000 + number);
}

bool wayland_server_answers(const std::string& display) {
  if (!display.empty() && display[0] == '/') return unix_socket_answers(display);
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || runtime[0] == '\0') return false;
  return unix_socket_answers(std::string(runtime) + "/" + display);
}

}  // namespace

bool window_display_named() {
  return variable_set("DISPLAY") || variable_set("WAYLAND_DISPLAY");
}

bool window_display_reachable() {
  return (variable_set("DISPLAY") && x11_server_answers(std::getenv("DISPLAY"))) ||
         (variable_set("WAYLAND_DISPLAY") &&
          wayland_server_answers(std::getenv("WAYLAND_DISPLAY")));
}

bool window_system_start() {
  if (state.running) return true;
  // The console owns SIGINT and SIGTERM (it restores the terminal on them).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Only a desktop display server will do (SDL_VIDEODRIVER still overrides).
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "kelvane: %s\n", SDL_GetError());
    return false;
  }
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  SDL_Window* window = SDL_CreateWindow(window_title, SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, 640, 480, SDL_WINDOW_HIDDEN);
  if (window == nullptr) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  state = WindowState{};
  state.running = true;
  state.window = window;
  state.desktop = {mode.w, mode.h};
  SDL_StartTextInput();
  return true;
}

bool window_system_running() {
  return state.running;
}

void window_system_stop() {
  if (!state.running) return;
  SDL_StopTextInput();
  SDL_DestroyWindow(state.window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  // The program uses no other part of SDL: a full quit also closes the
  // connections SDL opened besides the display (the session bus).
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
  state = WindowState{};
}

DesktopSize window_desktop_size() {
  return state.desktop;
}

void window_fit_to_screen(int width, int height) {
  if (!state.running || width <= 0 || height <= 0) return;
  double factor = 1.0;
  if (width > state.desktop.width) factor = static_cast<double>(state.desktop.width) / width;
  if (height * factor > state.desktop.height) {
    factor = static_cast<double>(state.desktop.height) / height;
  }
  const int w = factor < 1.0 ? static_cast<int>(width * factor) : width;
  const int h = factor < 1.0 ? static_cast<int>(height * factor) : height;
  int current_w = 0;
  int current_h = 0;
  SDL_GetWindowSize(state.window, &current_w, &current_h);
  if (current_w != w || current_h != h) {
    SDL_SetWindowSize(state.window, w < 1 ? 1 : w, h < 1 ? 1 : h);
    SDL_SetWindowPosition(state.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  }
  state.needs_paint = true;
}

void window_set_graphics(bool graphics) {
  if (!state.running) return;
  state.graphics = graphics;
  if (!graphics && state.shown) {
    SDL_HideWindow(state.window);
    state.shown = false;
  }
}

void window_present() {
  if (!state.running || !state.graphics || state.closed_by_user) return;
  const FrameBuffer& screen = frame_buffer();
  if (screen.width <= 0 || screen.height <= 0) return;
  if (!state.shown) {
    SDL_ShowWindow(state.window);
    state.shown = true;
  }
  SDL_Surface* target = SDL_GetWindowSurface(state.window);
  if (target == nullptr) return;

  state.rgb.resize(screen.pixels.size());
  for (size_t i = 0; i < screen.pixels.size(); ++i) {
    const uint8_t* entry = &screen.palette[static_cast<size_t>(screen.pixels[i]) * 3];
    state.rgb[i] = 0xFF000000u | widen(entry[0]) << 16 | widen(entry[1]) << 8 | widen(entry[2]);
  }
  SDL_Surface* frame =
      SDL_CreateRGBSurfaceWithFormatFrom(state.rgb.data(), screen.width, screen.height, 32,
                                         screen.width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (frame == nullptr) return;
  if (target->w == screen.width && target->h == screen.height) {
    SDL_BlitSurface(frame, nullptr, target, nullptr);
  } else {
    SDL_Rect whole{0, 0, target->w, target->h};
    SDL_BlitScaled(frame, nullptr, target, &whole);
  }
  SDL_FreeSurface(frame);
  SDL_UpdateWindowSurface(state.window);
  state.presented_changes = screen.changes;
  state.last_present_ms = SDL_GetTicks64();
  state.needs_paint = false;
}

int window_poll_key(bool at_key_wait) {
  if (!state.running) return key_none;
  collect_events();
  const bool changed = frame_buffer().changes != state.presented_changes;
  if (state.graphics && !state.closed_by_user) {
    const bool unshown = !state.shown;
    if (at_key_wait) {
      if (changed || unshown || state.needs_paint) window_present();
    } else if ((changed || unshown || state.needs_paint) &&
               SDL_GetTicks64() - state.last_present_ms >= present_interval_ms) {
      window_present();
    }
  }
  if (state.keys.empty()) return key_none;
  const int key = state.keys.front();
  state.keys.pop_front();
  return key;
}

}  // namespace kelvane

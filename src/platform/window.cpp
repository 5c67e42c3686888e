#include "platform/window.h"

#include <SDL.h>
#include <dlfcn.h>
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

namespace kelvane {

namespace {

constexpr const char* window_title = "kelvane";
constexpr Uint64 present_interval_ms = 33;  // about 30 frames a second

// The window system's library, by the name its ABI is installed under.
constexpr const char* sdl_library = "libSDL2-2.0.so.0";

// Every function of the window system that the window calls. (The blits are
// the functions behind the SDL_BlitSurface and SDL_BlitScaled macros.)
#define KELVANE_SDL_FUNCTIONS(F)        \
  F(SDL_SetHint)                        \
  F(SDL_GetError)                       \
  F(SDL_InitSubSystem)                  \
  F(SDL_QuitSubSystem)                  \
  F(SDL_WasInit)                        \
  F(SDL_Quit)                           \
  F(SDL_GetDesktopDisplayMode)          \
  F(SDL_CreateWindow)                   \
  F(SDL_DestroyWindow)                  \
  F(SDL_ShowWindow)                     \
  F(SDL_HideWindow)                     \
  F(SDL_GetWindowSize)                  \
  F(SDL_SetWindowSize)                  \
  F(SDL_SetWindowPosition)              \
  F(SDL_GetWindowSurface)               \
  F(SDL_UpdateWindowSurface)            \
  F(SDL_CreateRGBSurfaceWithFormatFrom) \
  F(SDL_FreeSurface)                    \
  F(SDL_UpperBlit)                      \
  F(SDL_UpperBlitScaled)                \
  F(SDL_StartTextInput)                 \
  F(SDL_StopTextInput)                  \
  F(SDL_PollEvent)                      \
  F(SDL_GetTicks64)

// The window system's functions, looked up in its library.
struct Sdl {
#define KELVANE_SDL_POINTER(name) decltype(&::name) name = nullptr;
  KELVANE_SDL_FUNCTIONS(KELVANE_SDL_POINTER)
#undef KELVANE_SDL_POINTER
};

// Opens the window system's library and looks up its functions; false, with
// the reason on standard error, when the library or a function is missing.
// The library is never closed again: a window system keeps threads and
// handlers of its own that it does not promise to take back before it is
// unloaded, and a later start finds it loaded.
bool load_sdl(Sdl& sdl) {
  void* library = dlopen(sdl_library, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::fprintf(stderr, "kelvane: %s\n", dlerror());
    return false;
  }
  const char* missing = nullptr;
#define KELVANE_SDL_LOOKUP(name)                                         \
  sdl.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name)); \
  if (sdl.name == nullptr && missing == nullptr) missing = #name;
  KELVANE_SDL_FUNCTIONS(KELVANE_SDL_LOOKUP)
#undef KELVANE_SDL_LOOKUP
  if (missing != nullptr) {
    std::fprintf(stderr, "kelvane: %s has no %s\n", sdl_library, missing);
    return false;
  }
  return true;
}

bool variable_set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0';
}

// 6-bit palette component to 8 bits: v << 2 | v >> 4 maps 0 to 0 and 63 to 255.
Uint32 widen(uint8_t v) {
  return static_cast<Uint32>((v << 2) | (v >> 4));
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

struct Window::State {
  Sdl sdl;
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

bool window_display_named() {
  return variable_set("DISPLAY") || variable_set("WAYLAND_DISPLAY");
}

bool window_display_reachable() {
  return (variable_set("DISPLAY") && x11_server_answers(std::getenv("DISPLAY"))) ||
         (variable_set("WAYLAND_DISPLAY") &&
          wayland_server_answers(std::getenv("WAYLAND_DISPLAY")));
}

Window::Window(const Screen& screen) : screen_(screen) {}

Window::~Window() {
  stop();
}

bool Window::start() {
  if (state_) return true;
  auto state = std::make_unique<State>();
  if (!load_sdl(state->sdl)) return false;
  const Sdl& sdl = state->sdl;
  // The console owns SIGINT and SIGTERM (it restores the terminal on them).
  sdl.SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Only a desktop display server will do (SDL_VIDEODRIVER still overrides).
  sdl.SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");
  if (sdl.SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "kelvane: %s\n", sdl.SDL_GetError());
    return false;
  }
  SDL_DisplayMode mode;
  if (sdl.SDL_GetDesktopDisplayMode(0, &mode) != 0) {
    sdl.SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  SDL_Window* window = sdl.SDL_CreateWindow(window_title, SDL_WINDOWPOS_CENTERED,
                                            SDL_WINDOWPOS_CENTERED, 640, 480, SDL_WINDOW_HIDDEN);
  if (window == nullptr) {
    sdl.SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  state->window = window;
  state->desktop = {mode.w, mode.h};
  sdl.SDL_StartTextInput();
  state_ = std::move(state);
  return true;
}

void Window::stop() {
  if (!state_) return;
  const Sdl& sdl = state_->sdl;
  sdl.SDL_StopTextInput();
  sdl.SDL_DestroyWindow(state_->window);
  sdl.SDL_QuitSubSystem(SDL_INIT_VIDEO);
  // The program uses no other part of SDL: a full quit also closes the
  // connections SDL opened besides the display (the session bus).
  if (sdl.SDL_WasInit(SDL_INIT_EVERYTHING) == 0) sdl.SDL_Quit();
  state_.reset();
}

DesktopSize Window::desktop_size() const {
  return state_ ? state_->desktop : DesktopSize{};
}

void Window::close_for_good() {
  State& state = *state_;
  state.closed_by_user = true;
  if (state.window != nullptr && state.shown) state.sdl.SDL_HideWindow(state.window);
  state.shown = false;
}

void Window::collect_events() {
  State& state = *state_;
  SDL_Event event;
  while (state.sdl.SDL_PollEvent(&event) != 0) {
    switch (event.type) {
      case SDL_QUIT:
        if (!state.closed_by_user) state.keys.push_back(key_window_closed);
        close_for_good();
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
          if (!state.closed_by_user) state.keys.push_back(key_window_closed);
          close_for_good();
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

void Window::fit_to_screen(int width, int height) {
  if (!state_ || width <= 0 || height <= 0) return;
  State& state = *state_;
  double factor = 1.0;
  if (width > state.desktop.width) factor = static_cast<double>(state.desktop.width) / width;
  if (height * factor > state.desktop.height) {
    factor = static_cast<double>(state.desktop.height) / height;
  }
  const int w = factor < 1.0 ? static_cast<int>(width * factor) : width;
  const int h = factor < 1.0 ? static_cast<int>(height * factor) : height;
  int current_w = 0;
  int current_h = 0;
  state.sdl.SDL_GetWindowSize(state.window, &current_w, &current_h);
  if (current_w != w || current_h != h) {
    state.sdl.SDL_SetWindowSize(state.window, w < 1 ? 1 : w, h < 1 ? 1 : h);
    state.sdl.SDL_SetWindowPosition(state.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  }
  state.needs_paint = true;
}

void Window::set_graphics(bool graphics) {
  if (!state_) return;
  State& state = *state_;
  state.graphics = graphics;
  if (!graphics && state.shown) {
    state.sdl.SDL_HideWindow(state.window);
    state.shown = false;
  }
}

void Window::present() {
  if (!state_ || !state_->graphics || state_->closed_by_user) return;
  State& state = *state_;
  const Sdl& sdl = state.sdl;
  const FrameBuffer& screen = screen_.frame();
  if (screen.width <= 0 || screen.height <= 0) return;
  if (!state.shown) {
    sdl.SDL_ShowWindow(state.window);
    state.shown = true;
  }
  SDL_Surface* target = sdl.SDL_GetWindowSurface(state.window);
  if (target == nullptr) return;

  state.rgb.resize(screen.pixels.size());
  for (size_t i = 0; i < screen.pixels.size(); ++i) {
    const uint8_t* entry = &screen.palette[static_cast<size_t>(screen.pixels[i]) * 3];
    state.rgb[i] = 0xFF000000u | widen(entry[0]) << 16 | widen(entry[1]) << 8 | widen(entry[2]);
  }
  SDL_Surface* frame =
      sdl.SDL_CreateRGBSurfaceWithFormatFrom(state.rgb.data(), screen.width, screen.height, 32,
                                             screen.width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (frame == nullptr) return;
  if (target->w == screen.width && target->h == screen.height) {
    sdl.SDL_UpperBlit(frame, nullptr, target, nullptr);
  } else {
    SDL_Rect whole{0, 0, target->w, target->h};
    sdl.SDL_UpperBlitScaled(frame, nullptr, target, &whole);
  }
  sdl.SDL_FreeSurface(frame);
  sdl.SDL_UpdateWindowSurface(state.window);
  state.presented_changes = screen.changes;
  state.last_present_ms = sdl.SDL_GetTicks64();
  state.needs_paint = false;
}

int Window::poll_key(bool at_key_wait) {
  if (!state_) return key_none;
  State& state = *state_;
  collect_events();
  const bool changed = screen_.frame().changes != state.presented_changes;
  if (state.graphics && !state.closed_by_user) {
    const bool unshown = !state.shown;
    if (at_key_wait) {
      if (changed || unshown || state.needs_paint) present();
    } else if ((changed || unshown || state.needs_paint) &&
               state.sdl.SDL_GetTicks64() - state.last_present_ms >= present_interval_ms) {
      present();
    }
  }
  if (state.keys.empty()) return key_none;
  const int key = state.keys.front();
  state.keys.pop_front();
  return key;
}

}  // namespace kelvane

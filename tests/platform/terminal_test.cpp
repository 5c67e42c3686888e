// kelvane at a terminal without a display, as a person meets it over SSH: a
// pseudo-terminal in tmux shows each key wait's prompt, the progress line's
// last state, and the word that a run was stopped. And the window system's
// library is loaded only when a display is reachable.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "support/closing_server.h"
#include "support/data_set.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

using namespace kelvane;

namespace {

const char* const stopped_notice = "kelvane: run stopped (Esc, or the window was closed)\n";

std::string find_program(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const std::string candidate = dir + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

// A tmux server of its own (its socket in the test's directory) with one
// 100 x 30 pane that runs kelvane in dir, without a display, and then
// prints its exit status.
class TerminalSession {
 public:
  TerminalSession(const std::string& tmux, const std::string& dir,
                  const std::vector<std::string>& args)
      : tmux_(tmux), dir_(dir), socket_(dir + "/tmux.socket") {
    std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY " + std::string(KELVANE_BINARY);
    for (const std::string& a : args) command += " '" + a + "'";
    command += "; echo \"exit status $?\"; sleep 600";
    started_ = tmux_command({"new-session", "-d", "-x", "100", "-y", "30", command}).status == 0;
  }
  ~TerminalSession() { tmux_command({"kill-server"}); }

  bool started() const { return started_; }

  // What the pane shows now, one line per row.
  std::string screen() const { return tmux_command({"capture-pane", "-p"}).out; }

  // Waits until the pane shows text (at most 30 s) and returns the screen.
  std::string wait_for(const std::string& text) const {
    std::string shown;
    for (int i = 0; i < 600; ++i) {
      shown = screen();
      if (shown.find(text) != std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return shown;
  }

  // Types keys (tmux key names) into the pane.
  void type(const std::vector<std::string>& keys) const {
    std::vector<std::string> args{"send-keys"};
    args.insert(args.end(), keys.begin(), keys.end());
    tmux_command(args);
  }

 private:
  RunResult tmux_command(std::vector<std::string> args) const {
    args.insert(args.begin(), {"-S", socket_, "-f", "/dev/null"});
    return run_program(tmux_, args, dir_, "", {{"TERM", "xterm"}, {"TMUX", ""}});
  }

  std::string tmux_, dir_, socket_;
  bool started_ = false;
};

std::vector<std::string> parallel_grid_args() {
  return {"par", "out", "5.5", "0", "0.5", "1", "12", "11", "0.5"};
}

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tmux_ = find_program("tmux");
    if (tmux_.empty()) GTEST_SKIP() << "tmux is not installed";
    write_parallels(dir_.path().string());
  }
  std::string tmux_;
  TempDir dir_;
};

bool shows(const std::string& screen, const std::string& text) {
  return screen.find(text) != std::string::npos;
}

TEST_F(TerminalTest, EveryWaitShowsItsPrompt) {
  const TerminalSession session(tmux_, dir_.path().string(), parallel_grid_args());
  ASSERT_TRUE(session.started());

  std::string screen = session.wait_for(">>> HIT ANY KEY TO CONTINUE <<<");
  ASSERT_TRUE(shows(screen, ">>> HIT ANY KEY TO CONTINUE <<<")) << screen;
  EXPECT_TRUE(shows(screen, "Flexibility = 0.5")) << screen;
  session.type({"Enter"});

  // The end of the passes: no window shows the exit banner, so its words
  // wait on the terminal, below the progress line's last state.
  screen = session.wait_for("< HIT ANY KEY TO EXIT >");
  ASSERT_TRUE(shows(screen, "< HIT ANY KEY TO EXIT >")) << screen;
  EXPECT_TRUE(shows(screen, "combining rows  12/12 [")) << screen;
  EXPECT_TRUE(shows(screen, "] done; the run took ")) << screen;
  EXPECT_FALSE(shows(screen, "left")) << screen;
  session.type({"x"});

  screen = session.wait_for("(y or n)");
  ASSERT_TRUE(shows(screen, "viewing by program 'kelview'?  (y or n)")) << screen;
  EXPECT_TRUE(shows(screen, "The gridded data files 'out.d32' and 'out.lbs' have been created."))
      << screen;
  EXPECT_FALSE(shows(screen, "< HIT ANY KEY TO EXIT >")) << screen;
  session.type({"n"});

  screen = session.wait_for("exit status");
  EXPECT_TRUE(shows(screen, "exit status 0")) << screen;
  EXPECT_TRUE(file_exists(dir_.file("out.d32")));
}

TEST_F(TerminalTest, EscapeSaysTheRunStopped) {
  const TerminalSession session(tmux_, dir_.path().string(), parallel_grid_args());
  ASSERT_TRUE(session.started());
  std::string screen = session.wait_for(">>> HIT ANY KEY TO CONTINUE <<<");
  ASSERT_TRUE(shows(screen, ">>> HIT ANY KEY TO CONTINUE <<<")) << screen;
  // The first key continues; Esc, already waiting, stops the first pass.
  session.type({"x", "Escape"});
  screen = session.wait_for("exit status");
  EXPECT_TRUE(shows(screen, "kelvane: run stopped (Esc, or the window was closed)")) << screen;
  EXPECT_TRUE(shows(screen, "exit status 1")) << screen;
  EXPECT_FALSE(file_exists(dir_.file("temp1.d32")));
}

TEST(StoppedRun, StandardErrorSaysSoAndStandardOutputDoesNot) {
  TempDir dir;
  write_parallels(dir.path().string());
  const RunResult r = run_kelvane(parallel_grid_args(), dir.path().string(), "\n\x1b");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.substr(r.out.size() - 3), "<<<");
  EXPECT_EQ(r.err, stopped_notice);
}

// The dynamic loader's own account of the files it loads (LD_DEBUG=files)
// names the window system's library only when there is a display to reach:
// not without one, nor when the one named does not answer (the run then
// draws off screen and says so on standard error); a display that answers
// but does not start is the boot failure.
TEST(WindowLibrary, LoadedOnlyWhenADisplayIsReachable) {
  TempDir dir;
  const RunResult off = run_kelvane({}, dir.path().string(), "", {{"LD_DEBUG", "files"}});
  EXPECT_EQ(off.status, 2);  // the usage text, after the first start of the display
  EXPECT_NE(off.err.find("file=libc.so"), std::string::npos) << off.err;
  EXPECT_EQ(off.err.find("libSDL2"), std::string::npos) << off.err;

  if (file_exists("/tmp/.X11-unix/X987")) GTEST_SKIP() << "display :987 exists";
  const RunResult silent =
      run_kelvane({}, dir.path().string(), "",
                  {{"LD_DEBUG", "files"}, {"DISPLAY", ":987"}, {"SDL_VIDEODRIVER", ""}});
  EXPECT_EQ(silent.status, 2);
  EXPECT_EQ(silent.out, off.out);
  EXPECT_EQ(silent.err.find("libSDL2"), std::string::npos) << silent.err;
  EXPECT_NE(silent.err.find("kelvane: the display that DISPLAY or WAYLAND_DISPLAY names does "
                            "not answer; the progress is drawn off screen.\n"),
            std::string::npos)
      << silent.err;

  const ClosingServer server;
  if (server.display().empty()) GTEST_SKIP() << "no loopback port for a display";
  const RunResult on =
      run_kelvane({}, dir.path().string(), "",
                  {{"LD_DEBUG", "files"}, {"DISPLAY", server.display()}, {"SDL_VIDEODRIVER", ""}});
  EXPECT_NE(on.err.find("file=libSDL2-2.0.so.0"), std::string::npos) << on.err;
  EXPECT_EQ(on.out, "Could not Boot Video Board.\n\n");
}

}  // namespace

// A TCP port on the loopback address that takes every connection and closes
// it at once: a display server that can be reached but never starts (an X
// client connects, then meets the end of the stream).
#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace kelvane {

class ClosingServer {
 public:
  // Listens on the first free port from 6000 + first_display on; display()
  // is then the DISPLAY value that names it ("" when no port was free).
  explicit ClosingServer(int first_display = 150);
  ~ClosingServer();
  ClosingServer(const ClosingServer&) = delete;
  ClosingServer& operator=(const ClosingServer&) = delete;

  const std::string& display() const { return display_; }

 private:
  int fd_ = -1;
  std::string display_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace kelvane

/*
 * The constructor claims a loopback port and starts a thread that accepts and closes connections
 * until the destructor sets stop_; when no port is bound, no thread runs and display_ stays empty.
 */
#include "support/closing_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kelvane {

ClosingServer::ClosingServer(int first_display) {
  for (int display = first_display; display < first_display + 100 && fd_ < 0; ++display) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Display 150 maps to port 6150.
    address.sin_port = htons(uint16_t(6000 + display));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        listen(fd, 16) == 0) {
      fd_ = fd;
      display_ = "127.0.0.1:" + std::to_string(display);
    } else {
      close(fd);
    }
  }
  if (fd_ < 0) return;
  thread_ = std::thread([this] {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 50) == 1) {
        const int client = accept(fd_, nullptr, nullptr);
        if (client >= 0) close(client);
      }
    }
  });
}

ClosingServer::~ClosingServer() {
  stop_ = true;
  // The join comes before the close, as the thread uses fd_ until it ends; its 50 ms poll timeout
  // bounds the wait.
  if (thread_.joinable()) thread_.join();
  if (fd_ >= 0) close(fd_);
}

}  // namespace kelvane

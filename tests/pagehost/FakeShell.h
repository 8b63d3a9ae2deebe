// A stand-in for the shell's end of the link: a listener on 127.0.0.1 and its one connection,
// polled without blocking between loop turns, with the frames that arrived.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "link/uIPCFrame.h"
#include "link/uSkiffIPC.h"

// The shell's listener and its one connection, read without blocking between loop turns.
class TFakeShell {
 public:
  TFakeShell() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listener_, 1);
    socklen_t len = sizeof a;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~TFakeShell() {
    CloseLink();
    ::close(listener_);
  }
  int Port() const { return port_; }
  bool Connected() const { return conn_ >= 0; }

  // One step: accept, or read what has arrived into frames.
  void Poll() {
    if (conn_ < 0) {
      pollfd p{listener_, POLLIN, 0};
      if (::poll(&p, 1, 0) == 1) conn_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      return;
    }
    pollfd p{conn_, POLLIN, 0};
    while (::poll(&p, 1, 0) == 1) {
      char buf[4096];
      ssize_t n = ::recv(conn_, buf, sizeof buf, 0);
      if (n <= 0) {
        peerClosed_ = true;
        return;
      }
      reader_.Feed(buf, size_t(n), [this](const TOutPacketed& h, std::string_view payload) {
        frames_.push_back({h, std::string(payload)});
      });
    }
  }
  void Send(const TIPCPacket& packet) {
    std::string bytes = packet.Frame();
    ::send(conn_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  }
  void CloseLink() {
    if (conn_ >= 0) ::close(conn_);
    conn_ = -1;
  }
  // The first frame with that number not yet taken; false when none has come.
  bool Take(uint16_t mainMsg, TIPCPacket& out) {
    for (auto it = frames_.begin(); it != frames_.end(); ++it)
      if (it->Header.MainMsg == mainMsg) {
        out = *it;
        frames_.erase(it);
        return true;
      }
    return false;
  }
  std::vector<TIPCPacket> frames_;

 private:
  int listener_ = -1, conn_ = -1, port_ = 0;
  bool peerClosed_ = false;
  TIPCFrameReader reader_;
};


#pragma once
// A raw TCP client for what an HTTP library will not send: slow, partial,
// oversized or malformed requests, from a chosen loopback address (every
// 127.x.y.z is this machine's). Every wait is bounded.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

class tcRawClient {
 public:
  // Connects from the address to to:port.
  explicit tcRawClient(int port, const char* from = "127.0.0.1", const char* toAddress = "127.0.0.1") {
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0) return;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from, &local.sin_addr);
    if (bind(m_fd, (sockaddr*)&local, sizeof local) != 0) {
      Drop();
      return;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons((uint16_t)port);
    inet_pton(AF_INET, toAddress, &to.sin_addr);
    if (connect(m_fd, (sockaddr*)&to, sizeof to) != 0) Drop();
  }
  ~tcRawClient() { Drop(); }
  tcRawClient(const tcRawClient&) = delete;
  tcRawClient& operator=(const tcRawClient&) = delete;

  bool Connected() const { return m_fd >= 0; }

  // Ends the sending side alone (the client still reads).
  void EndSending() {
    if (m_fd >= 0) shutdown(m_fd, SHUT_WR);
  }

  bool Send(const std::string& bytes) {
    size_t pos = 0;
    while (m_fd >= 0 && pos < bytes.size()) {
      ssize_t n = send(m_fd, bytes.data() + pos, bytes.size() - pos, MSG_NOSIGNAL);
      if (n <= 0) return false;
      pos += (size_t)n;
    }
    return m_fd >= 0;
  }

  // One response: its head and a body of its Content-Length ("" when none
  // came within the wait, or the connection closed first).
  std::string ReadResponse(std::chrono::milliseconds wait = std::chrono::seconds(10)) {
    const auto until = std::chrono::steady_clock::now() + wait;
    for (;;) {
      size_t end = m_in.find("\r\n\r\n");
      if (end != std::string::npos) {
        size_t length = 0;
        size_t at = Lower(m_in.substr(0, end)).find("content-length:");
        if (at != std::string::npos) length = std::stoul(m_in.substr(at + 15));
        if (m_in.size() >= end + 4 + length) {
          std::string response = m_in.substr(0, end + 4 + length);
          m_in.erase(0, end + 4 + length);
          return response;
        }
      }
      if (!ReadSome(until)) return std::string();
    }
  }

  // Waits until the server closes the connection; false when it did not
  // within the wait. What arrives meanwhile is kept for ReadResponse.
  bool WaitClosed(std::chrono::milliseconds wait = std::chrono::seconds(10)) {
    const auto until = std::chrono::steady_clock::now() + wait;
    while (!m_closed)
      if (!ReadSome(until) && !m_closed) return false;
    return true;
  }

  const std::string& Pending() const { return m_in; }

  // The status of a response ("HTTP/1.1 200 OK..." gives 200; 0 for none).
  static int Status(const std::string& response) {
    return response.size() > 12 && response.compare(0, 7, "HTTP/1.") == 0 ? std::stoi(response.substr(9, 3)) : 0;
  }
  static std::string Body(const std::string& response) {
    size_t end = response.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : response.substr(end + 4);
  }

 private:
  static std::string Lower(std::string s) {
    for (char& c : s) c = (char)tolower((unsigned char)c);
    return s;
  }
  // Reads what comes before the deadline; false at the deadline or the end.
  bool ReadSome(std::chrono::steady_clock::time_point until) {
    if (m_fd < 0 || m_closed) return false;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{m_fd, POLLIN, 0};
    if (poll(&p, 1, (int)left.count()) <= 0) return false;
    char buf[65536];
    ssize_t n = recv(m_fd, buf, sizeof buf, 0);
    if (n <= 0) {
      m_closed = true;
      return false;
    }
    m_in.append(buf, (size_t)n);
    return true;
  }
  void Drop() {
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
  }

  int m_fd = -1;
  bool m_closed = false;
  std::string m_in;
};

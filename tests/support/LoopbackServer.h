#pragma once
// A tiny HTTP/1.0-style server on 127.0.0.1 with an ephemeral port, for the
// tests of this folder. Each connection carries one request; the handler
// returns the raw answer. A handler that sets hang keeps the connection open
// without answering until the server stops.
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct tsHttpRequest {
  std::string method;
  std::string target;   // as sent: a path, or an absolute URL through a proxy
  std::string headers;  // the header block, lines with CR LF
  std::string body;
};

struct tsHttpAnswer {
  std::string raw;
  bool hang = false;
};

class tcLoopbackServer {
 public:
  typedef std::function<tsHttpAnswer(const tsHttpRequest&)> Handler;
  explicit tcLoopbackServer(Handler handler);
  ~tcLoopbackServer();
  int Port() const { return m_nPort; }
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(m_nPort); }
  std::wstring BaseW() const;
  std::vector<tsHttpRequest> Requests();

  // "HTTP/1.0 <status>" with a content type and the body.
  static tsHttpAnswer Answer(int status, const std::string& body,
                             const std::string& contentType = "text/html",
                             const std::string& extraHeaders = std::string());
  // A port on which nothing listens.
  static int DeadPort();

 private:
  void Loop();
  void Serve(int fd);
  Handler m_handler;
  int m_listen = -1;
  int m_nPort = 0;
  std::atomic<bool> m_bStop{false};
  std::thread m_thread;
  std::vector<std::thread> m_workers;
  std::mutex m_mutex;
  std::vector<tsHttpRequest> m_requests;
};

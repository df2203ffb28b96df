// A small HTTP/1.1 server on 127.0.0.1 with a free port, answering by path:
// /generate_204, /ok (200), /missing (404), /broken (500), /hop (302 to /ok), /loop (302 to
// itself), /silent (accepts, reads the request and never answers), /late/<ms> (204 after that
// many milliseconds) and /head-only (a 200 head, then the body never comes).
#pragma once

#include <boost/asio.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velto::testing {

class HttpServer {
 public:
  HttpServer() : acceptor_(io_, {boost::asio::ip::make_address("127.0.0.1"), 0}) {
    port_ = acceptor_.local_endpoint().port();
    thread_ = std::thread([this] { accept_loop(); });
  }

  ~HttpServer() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    stop_.notify_all();
    boost::system::error_code ec;
    // Wake the accept loop with one last connection, then close everything.
    boost::asio::ip::tcp::socket poke(io_);
    poke.connect({boost::asio::ip::make_address("127.0.0.1"), port_}, ec);
    thread_.join();
    for (auto& t : handlers_) t.join();
  }

  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  using Socket = boost::asio::ip::tcp::socket;

  void accept_loop() {
    while (true) {
      auto socket = std::make_shared<Socket>(io_);
      boost::system::error_code ec;
      acceptor_.accept(*socket, ec);
      if (ec || stopping_) return;
      handlers_.emplace_back([this, socket] { serve(*socket); });
    }
  }

  void serve(Socket& socket) {
    std::string request;
    char buffer[1024];
    boost::system::error_code ec;
    while (request.find("\r\n\r\n") == std::string::npos) {
      std::size_t n = socket.read_some(boost::asio::buffer(buffer), ec);
      if (ec) return;
      request.append(buffer, n);
    }
    std::string path = request.substr(4, request.find(' ', 4) - 4);
    std::string head;
    if (path == "/generate_204") {
      head = "HTTP/1.1 204 No Content\r\n";
    } else if (path == "/ok") {
      head = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n";
    } else if (path == "/missing") {
      head = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n";
    } else if (path == "/broken") {
      head = "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n";
    } else if (path == "/hop") {
      head = "HTTP/1.1 302 Found\r\nLocation: /ok\r\nContent-Length: 5\r\n";
    } else if (path == "/loop") {
      head = "HTTP/1.1 302 Found\r\nLocation: /loop\r\nContent-Length: 5\r\n";
    } else if (path.rfind("/late/", 0) == 0) {
      std::unique_lock lock(mutex_);
      stop_.wait_for(lock, std::chrono::milliseconds(std::stoi(path.substr(6))),
                     [this] { return stopping_.load(); });
      head = "HTTP/1.1 204 No Content\r\n";
    } else if (path == "/head-only") {
      boost::asio::write(
          socket, boost::asio::buffer(std::string("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n")),
          ec);
      std::unique_lock lock(mutex_);
      stop_.wait(lock, [this] { return stopping_.load(); });
      socket.close(ec);
      return;
    } else if (path == "/silent") {
      // Hold the connection open until the server stops; the handler closes it itself, as a
      // close from another thread does not wake a blocked read everywhere (Wine).
      std::unique_lock lock(mutex_);
      stop_.wait(lock, [this] { return stopping_.load(); });
      socket.close(ec);
      return;
    } else {
      head = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n";
    }
    std::string body = path == "/ok" ? "ok" : (path == "/hop" || path == "/loop") ? "moved" : "";
    std::string response = head + "Connection: close\r\n\r\n" + body;
    boost::asio::write(socket, boost::asio::buffer(response), ec);
    socket.shutdown(Socket::shutdown_both, ec);
  }

  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor acceptor_;
  unsigned short port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable stop_;
  std::vector<std::thread> handlers_;
};

}  // namespace velto::testing

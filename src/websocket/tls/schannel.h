// TLS for the WebSocket layer on Windows: Schannel works on byte buffers (the engine, in
// schannel.cpp) under a small Asio stream that moves those bytes over TCP. Included only by the
// Beast file.
#pragma once

#include "runtime/runtime.h"
#include "websocket/root_store.h"
#include "websocket/tcp_stream.h"

#include <boost/asio/buffer.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/bind_handler.hpp>
#include <boost/beast/core/role.hpp>

#include <array>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velto::websocket::tls {

using error_code = boost::system::error_code;

// Schannel's status codes and the certificate check's codes, with readable messages.
const boost::system::error_category& schannel_category();

// The trusted roots as a certificate store of their own.
class Settings {
 public:
  explicit Settings(const RootCertificates& roots);
  // Set when the store could not be made; the detail of a "TLS error: {}".
  const std::optional<std::string>& failure() const { return failure_; }
  const Settings& stream_argument() const { return *this; }
  const std::shared_ptr<void>& store() const { return store_; }

 private:
  std::shared_ptr<void> store_;  // HCERTSTORE
  std::optional<std::string> failure_;
};

// One client context of Schannel, fed and drained as bytes.
class Engine {
 public:
  explicit Engine(std::shared_ptr<void> roots);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The name sent as SNI (none for an address) and checked against the certificate.
  void expect_host(const std::string& host, bool is_address);

  enum class Progress { done, again, want_input, failed };
  // One handshake step over the bytes received so far (consumed bytes are removed); output
  // gets what must be sent before the next step. The first call starts the handshake.
  Progress handshake_step(std::string& input, std::string& output, error_code& ec);
  // The server's certificate against the roots and the host name.
  error_code verify_server();

  std::size_t max_record_payload() const;
  error_code encrypt(std::string_view plain, std::string& record);

  enum class Read { data, need_more, closed, failed };
  // Decrypts the first whole record of input (removing it) and appends its text to plain.
  Read decrypt(std::string& input, std::string& plain, error_code& ec);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// A TCP stream with Schannel on top, meeting Asio's async stream requirements for Beast.
class Stream {
 public:
  using next_layer_type = TcpStream;
  using executor_type = next_layer_type::executor_type;

  template <class Executor>
  Stream(Executor executor, const Settings& settings)
      : next_(std::move(executor)), engine_(settings.store()) {}

  executor_type get_executor() noexcept { return next_.get_executor(); }
  next_layer_type& next_layer() noexcept { return next_; }
  Engine& engine() noexcept { return engine_; }

  runtime::Task<error_code> handshake() {
    std::string output;
    error_code ec;
    Engine::Progress progress = engine_.handshake_step(incoming_, output, ec);
    for (;;) {
      if (!output.empty()) {
        error_code write_ec;
        co_await boost::asio::async_write(
            next_, boost::asio::buffer(output),
            boost::asio::redirect_error(boost::asio::use_awaitable, write_ec));
        if (write_ec) co_return write_ec;
        output.clear();
      }
      if (progress == Engine::Progress::done) break;
      if (progress == Engine::Progress::failed) co_return ec;
      if (progress == Engine::Progress::want_input) {
        error_code read_ec;
        if (co_await receive(read_ec); read_ec) co_return read_ec;
      }
      progress = engine_.handshake_step(incoming_, output, ec);
    }
    co_return engine_.verify_server();  // what is left in incoming_ is the first data
  }

  template <class MutableBuffers, class Token>
  auto async_read_some(const MutableBuffers& buffers, Token&& token) {
    return initiate<boost::asio::mutable_buffer>(&Stream::read_some, buffers,
                                                 std::forward<Token>(token));
  }

  template <class ConstBuffers, class Token>
  auto async_write_some(const ConstBuffers& buffers, Token&& token) {
    return initiate<boost::asio::const_buffer>(&Stream::write_some, buffers,
                                               std::forward<Token>(token));
  }

 private:
  using Result = std::pair<error_code, std::size_t>;

  // Starts one read or write over a copy of the caller's buffer list.
  template <class Buffer, class Buffers, class Token>
  auto initiate(runtime::Task<Result> (Stream::*operation)(std::vector<Buffer>),
                const Buffers& buffers, Token&& token) {
    std::vector<Buffer> list(boost::asio::buffer_sequence_begin(buffers),
                             boost::asio::buffer_sequence_end(buffers));
    return boost::asio::async_initiate<Token, void(error_code, std::size_t)>(
        [this, operation](auto handler, std::vector<Buffer> list) {
          complete((this->*operation)(std::move(list)), std::move(handler));
        },
        token, std::move(list));
  }

  // Runs the operation on the stream's executor, then hands its result to the caller's handler
  // on the handler's own executor.
  template <class Handler>
  void complete(runtime::Task<Result> operation, Handler handler) {
    auto handler_executor = boost::asio::get_associated_executor(handler, get_executor());
    boost::asio::co_spawn(
        get_executor(), std::move(operation),
        [handler = std::move(handler), handler_executor](std::exception_ptr failure,
                                                         Result result) mutable {
          if (failure) result = {boost::asio::error::fault, 0};
          boost::asio::dispatch(
              handler_executor,
              boost::beast::bind_front_handler(std::move(handler), result.first, result.second));
        });
  }

  runtime::Task<void> receive(error_code& ec) {
    const std::size_t n = co_await next_.async_read_some(
        boost::asio::buffer(chunk_), boost::asio::redirect_error(boost::asio::use_awaitable, ec));
    incoming_.append(chunk_.data(), n);
  }

  runtime::Task<Result> read_some(std::vector<boost::asio::mutable_buffer> targets) {
    if (boost::asio::buffer_size(targets) == 0) co_return Result{};
    while (plain_.empty()) {
      error_code ec;
      const Engine::Read read = engine_.decrypt(incoming_, plain_, ec);
      if (read == Engine::Read::closed) co_return Result{boost::asio::error::eof, 0};
      if (read == Engine::Read::failed) co_return Result{ec, 0};
      if (read == Engine::Read::need_more) {
        co_await receive(ec);
        if (ec) co_return Result{ec, 0};
      }
    }
    const std::size_t n = boost::asio::buffer_copy(targets, boost::asio::buffer(plain_));
    plain_.erase(0, n);
    co_return Result{error_code{}, n};
  }

  runtime::Task<Result> write_some(std::vector<boost::asio::const_buffer> sources) {
    std::string plain(std::min(boost::asio::buffer_size(sources), engine_.max_record_payload()),
                      '\0');
    if (plain.empty()) co_return Result{};
    boost::asio::buffer_copy(boost::asio::buffer(plain), sources);
    std::string record;
    if (error_code ec = engine_.encrypt(plain, record)) co_return Result{ec, 0};
    error_code ec;
    co_await boost::asio::async_write(next_, boost::asio::buffer(record),
                                      boost::asio::redirect_error(boost::asio::use_awaitable, ec));
    if (ec) co_return Result{ec, 0};
    co_return Result{error_code{}, plain.size()};
  }

  next_layer_type next_;
  Engine engine_;
  std::string incoming_;  // received, not yet decrypted
  std::string plain_;     // decrypted, not yet handed out
  std::array<char, 16 * 1024> chunk_{};
};

// What the WebSocket layer calls when it closes the connection: TCP is simply shut; the
// server has already had the close frame.
inline void teardown(boost::beast::role_type, Stream& stream, error_code& ec) {
  end_tcp(stream.next_layer().socket());
  ec = {};
}

template <class Handler>
void async_teardown(boost::beast::role_type, Stream& stream, Handler&& handler) {
  end_tcp_then(stream.next_layer().socket(), std::forward<Handler>(handler));
}

// Schannel takes any name or address for the check, so nothing can fail here.
inline std::optional<std::string> expect_host(Stream& stream, const std::string& host) {
  error_code addr_ec;
  boost::asio::ip::make_address(host, addr_ec);
  stream.engine().expect_host(host, !addr_ec);
  return std::nullopt;
}

inline runtime::Task<error_code> handshake(Stream& stream) {
  error_code ec = co_await stream.handshake();
  co_return ec;
}

inline bool is_tls_error(const error_code& ec) { return ec.category() == schannel_category(); }

// Schannel reports TCP ending without TLS's closing message as a plain end of stream.
inline bool is_truncation(const error_code&) { return false; }

inline std::string describe(const error_code& ec, Stream&) { return ec.message(); }

}  // namespace velto::websocket::tls

// The WebSocket layer on Boost.Beast (over OpenSSL for wss on Linux, Schannel on Windows). The
// only file that includes Beast: it costs a minute and over a gigabyte to compile.
#include "websocket/connection.h"

#include "log/log.h"
#include "websocket/root_store.h"
#include "websocket/tcp_stream.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#ifdef _WIN32
#include "websocket/tls/schannel.h"
#else
#include "websocket/tls/openssl.h"
#endif

namespace velto::websocket {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ws = beast::websocket;
using tcp = asio::ip::tcp;
using Strand = asio::strand<asio::any_io_executor>;

constexpr const char* kTarget = "velto_diagnostic_lib::websocket";
// The text for any use of a connection that has closed.
constexpr const char* kClosedConnection = "Trying to work with closed connection";

struct ParsedUrl {
  bool tls = false;
  std::string host;         // without brackets
  std::string port;         // explicit or the scheme's default
  std::string host_header;  // host and port part as written, without user information
  std::string target;       // path and query
};

// Each char goes through unsigned char before tolower, as tolower requires for bytes above 0x7F.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::variant<ParsedUrl, std::string> parse_url(std::string_view url) {
  const std::size_t scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return std::string("URL error: invalid URL");
  const std::string scheme = lower(url.substr(0, scheme_end));
  ParsedUrl parsed;
  if (scheme == "wss") {
    parsed.tls = true;
  } else if (scheme != "ws") {
    return std::string("URL error: URL scheme not supported");
  }
  std::string_view rest = url.substr(scheme_end + 3);
  // The authority ends at the first '/', '?' or '#'; with none, all the rest is authority and the
  // tail is empty.
  const std::size_t authority_end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, authority_end);
  std::string_view tail = authority_end == std::string_view::npos ? "" : rest.substr(authority_end);
  // The last '@' counts, so user information may itself hold '@'.
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    authority = authority.substr(at + 1);
  }
  // The Host header keeps brackets and any port as written, without the user information.
  parsed.host_header = std::string(authority);
  std::string_view host = authority;
  std::string_view port;
  if (!host.empty() && host.front() == '[') {
    const std::size_t close = host.find(']');
    if (close == std::string_view::npos) return std::string("URL error: invalid IPv6 address");
    // "[::1]" with nothing after it has no port; any character but ':' after the bracket is
    // refused.
    if (close + 1 < host.size()) {
      if (host[close + 1] != ':') return std::string("URL error: invalid port");
      port = host.substr(close + 2);
    }
    host = host.substr(1, close - 1);
  } else if (const std::size_t colon = host.rfind(':'); colon != std::string_view::npos) {
    port = host.substr(colon + 1);
    host = host.substr(0, colon);
  }
  if (host.empty()) return std::string("URL error: No host name in the URL");
  // Only digits pass; an empty port, as in "h:", passes and takes the scheme's default below.
  for (char c : port) {
    if (c < '0' || c > '9') return std::string("URL error: invalid port number");
  }
  parsed.host = std::string(host);
  // 443 for wss and 80 for ws when the URL gives no port.
  parsed.port = port.empty() ? (parsed.tls ? "443" : "80") : std::string(port);
  if (const std::size_t hash = tail.find('#'); hash != std::string_view::npos) {
    tail = tail.substr(0, hash);
  }
  // The target always starts with '/': an empty tail gives "/", and "?q" gives "/?q".
  parsed.target = tail.empty() || tail.front() != '/' ? "/" + std::string(tail) : std::string(tail);
  return parsed;
}

// End of file, the HTTP end of stream and a TLS truncation all mean the peer stopped without the
// closing handshake.
bool is_reset_without_close(const beast::error_code& ec) {
  return ec == asio::error::eof || ec == http::error::end_of_stream || tls::is_truncation(ec);
}

// The program's failure forms for an error of the layer; stream gives TLS errors their detail.
std::string failure_text(const beast::error_code& ec, tls::Stream* stream = nullptr) {
  // Order matters: the specific codes are tested first, whole categories after them, and "IO
  // error" takes the rest.
  if (ec == ws::error::closed) return kClosedConnection;
  if (is_reset_without_close(ec)) {
    return "WebSocket protocol error: Connection reset without closing handshake";
  }
  if (tls::is_tls_error(ec)) {
    // With a stream, the TLS layer describes the error in its own detail; without one, the code's
    // message is used.
    return "TLS error: " + (stream ? tls::describe(ec, *stream) : ec.message());
  }
  if (ec == ws::error::message_too_big || ec == ws::error::buffer_overflow ||
      ec == http::error::header_limit || ec == http::error::body_limit ||
      ec == http::error::buffer_overflow) {
    return "Space limit exceeded: " + ec.message();
  }
  if (ec == ws::error::bad_frame_payload) return "UTF-8 encoding error: " + ec.message();
  // Catches any remaining WebSocket error after the specific ones above, by category.
  if (ec.category() == ws::make_error_code(ws::error::closed).category()) {
    return "WebSocket protocol error: " + ec.message();
  }
  if (ec.category() == http::make_error_code(http::error::end_of_stream).category()) {
    return "HTTP format error: " + ec.message();
  }
  return "IO error: " + ec.message();
}

// Owns the stream and the strand it runs on; close_received_ is set from the control callback when
// a close frame arrives.
template <class Stream>
class Connection : public std::enable_shared_from_this<Connection<Stream>> {
 public:
  template <class... Args>
  explicit Connection(Strand strand, Args&&... args)
      : strand_(strand), stream_(std::forward<Args>(args)...) {}

  Stream& stream() { return stream_; }
  Strand& strand() { return strand_; }
  void close_frame_received() { close_received_ = true; }

  runtime::Task<std::optional<std::string>> write(std::string text) {
    beast::error_code ec;
    // Marks the next message as text before each write.
    stream_.text(true);
    co_await stream_.async_write(asio::buffer(text), asio::redirect_error(asio::use_awaitable, ec));
    // After a close frame, or on a stream the layer has shut, the write reports the
    // closed-connection text rather than the layer's error.
    if (ec) co_return already_closed(ec) ? kClosedConnection : failure_text(ec, tls_layer());
    co_return std::nullopt;
  }

  runtime::Task<ReadItem> read() {
    // A fresh buffer per call, so each read yields one whole message.
    beast::flat_buffer buffer;
    beast::error_code ec;
    co_await stream_.async_read(buffer, asio::redirect_error(asio::use_awaitable, ec));
    ReadItem item;
    // Once the close frame is in, the read ends as a close, however the layer's answer to it and
    // the end of TCP went.
    if (close_received_) {
      item.kind = ReadItem::Kind::close;
      const ws::close_reason& reason = stream_.reason();
      // A close frame without a code leaves close_code empty, which render_close logs as "None".
      if (reason.code != ws::close_code::none) {
        item.close_code = static_cast<std::uint16_t>(reason.code);
        item.close_reason = std::string(reason.reason.data(), reason.reason.size());
      }
      co_return item;
    }
    if (ec) {
      item.kind = ReadItem::Kind::failure;
      item.text = failure_text(ec, tls_layer());
      co_return item;
    }
    // A binary message's payload is not copied into the item.
    item.kind = stream_.got_text() ? ReadItem::Kind::text : ReadItem::Kind::binary;
    if (item.kind == ReadItem::Kind::text) item.text = beast::buffers_to_string(buffer.data());
    co_return item;
  }

 private:
  // After the close frame the connection is done with, however the layer failed the write. The
  // layer also refuses any use of a stream it has closed or given up, with operation_aborted.
  bool already_closed(const beast::error_code& ec) const {
    // Without a received close frame, a write counts as on a closed connection only when the
    // stream is no longer open and the error is operation_aborted or bad_descriptor.
    return close_received_ || (!stream_.is_open() && (ec == asio::error::operation_aborted ||
                                                      ec == asio::error::bad_descriptor));
  }

  // Null for a plain TCP stream, so failure_text falls back to the code's message.
  tls::Stream* tls_layer() {
    if constexpr (std::is_same_v<Stream, ws::stream<tls::Stream>>) {
      return &stream_.next_layer();
    } else {
      return nullptr;
    }
  }

  Strand strand_;
  Stream stream_;
  bool close_received_ = false;
};

// Both halves share the connection; every operation runs on its strand, so the read loop and a
// send may be in flight at once without touching the stream from two threads.
template <class Stream>
class BeastWriteHalf : public WriteHalf {
 public:
  explicit BeastWriteHalf(std::shared_ptr<Connection<Stream>> c) : c_(std::move(c)) {}
  runtime::Task<std::optional<std::string>> send_text(std::string text) override {
    // The write is spawned onto the connection's strand and awaited, so its result returns to the
    // caller while the stream is touched only on the strand.
    co_return co_await asio::co_spawn(c_->strand(), c_->write(std::move(text)),
                                      asio::use_awaitable);
  }

 private:
  std::shared_ptr<Connection<Stream>> c_;
};

template <class Stream>
class BeastReadHalf : public ReadHalf {
 public:
  explicit BeastReadHalf(std::shared_ptr<Connection<Stream>> c) : c_(std::move(c)) {}
  runtime::Task<ReadItem> next() override {
    // Each read also runs on the strand, alongside any send in flight.
    co_return co_await asio::co_spawn(c_->strand(), c_->read(), asio::use_awaitable);
  }

 private:
  std::shared_ptr<Connection<Stream>> c_;
};

template <class Stream>
runtime::Task<std::variant<OpenedConnection, std::string>> handshake(
    std::shared_ptr<Connection<Stream>> c, const ParsedUrl& url) {
  auto& stream = c->stream();
  // The layer adds a User-Agent of its own; the server sees only the five handshake headers.
  stream.set_option(ws::stream_base::decorator(
      [](ws::request_type& request) { request.erase(http::field::user_agent); }));
  // Captures the raw pointer: a shared pointer stored in the stream's own callback would form a
  // cycle keeping the connection alive.
  stream.control_callback([connection = c.get()](ws::frame_type kind, beast::string_view) {
    if (kind == ws::frame_type::ping) log::get(kTarget).debug("ws: ping received");
    if (kind == ws::frame_type::close) connection->close_frame_received();
  });
  ws::response_type response;
  beast::error_code ec;
  co_await stream.async_handshake(response, url.host_header, url.target,
                                  asio::redirect_error(asio::use_awaitable, ec));
  // A refused upgrade becomes e.g. "HTTP error: 404 Not Found" from the answer's status.
  if (ec == ws::error::upgrade_declined) {
    co_return "HTTP error: " + std::to_string(response.result_int()) + " " +
        reason_phrase(static_cast<int>(response.result_int()));
  }
  // No stream is passed, so a TLS error here gets only the code's message.
  if (ec) co_return failure_text(ec);
  OpenedConnection opened;
  // The status of the handshake's answer, with its phrase from reason_phrase.
  opened.status = static_cast<int>(response.result_int());
  opened.reason = reason_phrase(opened.status);
  // Both halves share the same connection, which lives as long as either half.
  opened.write_half = std::make_unique<BeastWriteHalf<Stream>>(c);
  opened.read_half = std::make_unique<BeastReadHalf<Stream>>(c);
  co_return opened;
}

runtime::Task<std::variant<tcp::resolver::results_type, std::string>> resolve(
    Strand strand, const ParsedUrl& url) {
  // The resolver runs on the connection's strand.
  tcp::resolver resolver(strand);
  beast::error_code ec;
  auto results = co_await resolver.async_resolve(url.host, url.port,
                                                 asio::redirect_error(asio::use_awaitable, ec));
  // The not-found cases and an empty result all map to one text.
  if (ec == asio::error::host_not_found || ec == asio::error::host_not_found_try_again ||
      ec == asio::error::no_data || (!ec && results.empty())) {
    co_return std::string("IO error: could not resolve to any address");
  }
  if (ec) co_return failure_text(ec);
  co_return results;
}

runtime::Task<std::variant<OpenedConnection, std::string>> open_on_strand(Strand strand,
                                                                          ParsedUrl url) {
  auto resolved = co_await resolve(strand, url);
  if (auto* failure = std::get_if<std::string>(&resolved)) co_return *failure;
  const auto& endpoints = std::get<tcp::resolver::results_type>(resolved);

  if (!url.tls) {
    using Stream = ws::stream<TcpStream>;
    // The strand goes in twice: once as the connection's strand, once forwarded to build the
    // stream over it.
    auto c = std::make_shared<Connection<Stream>>(strand, strand);
    beast::error_code ec;
    co_await beast::get_lowest_layer(c->stream())
        .async_connect(endpoints, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return failure_text(ec);
    co_return co_await handshake(c, url);
  }

  using Stream = ws::stream<tls::Stream>;
  // Roots are loaded for each connection; each load error is logged as a warning, and the connect
  // fails only when no certificate at all was found.
  RootCertificates roots = load_root_certificates();
  for (const auto& error : roots.errors) log::get(kTarget).warn("{}", error);
  if (roots.certificates.empty()) co_return "IO error: " + no_roots_detail(roots.errors);
  tls::Settings settings(roots);
  if (settings.failure()) co_return "TLS error: " + *settings.failure();
  std::shared_ptr<Connection<Stream>> c;
  std::string stream_failure;
  // OpenSSL's stream throws from its constructor when SSL_new fails.
  try {
    // The settings give the stream its TLS argument built from the loaded roots.
    c = std::make_shared<Connection<Stream>>(strand, strand, settings.stream_argument());
  } catch (const boost::system::system_error& e) {
    stream_failure = e.code().message();
  }
  // c stays null only when the constructor threw, whose message is then carried in the text.
  if (!c) co_return "TLS error: cannot create the TLS stream: " + stream_failure;
  // The expected host is set on the TLS stream before anything is sent, ahead of the TCP connect
  // and the TLS handshake.
  if (auto failure = tls::expect_host(c->stream().next_layer(), url.host)) {
    co_return "TLS error: " + *failure;
  }

  beast::error_code ec;
  co_await beast::get_lowest_layer(c->stream())
      .async_connect(endpoints, asio::redirect_error(asio::use_awaitable, ec));
  if (ec) co_return failure_text(ec);
  // TLS is negotiated after the TCP connect and before the WebSocket handshake, with the stream's
  // own description of any failure.
  ec = co_await tls::handshake(c->stream().next_layer());
  if (ec) co_return "TLS error: " + tls::describe(ec, c->stream().next_layer());
  co_return co_await handshake(c, url);
}

}  // namespace

runtime::Task<std::variant<OpenedConnection, std::string>> open_connection(std::string url) {
  // The URL is parsed before any strand or I/O exists, so a bad URL fails at once.
  auto parsed = parse_url(url);
  if (auto* failure = std::get_if<std::string>(&parsed)) co_return *failure;
  // A new strand per connection; resolving, connecting and later both halves' operations all run
  // on it.
  Strand strand = asio::make_strand(co_await asio::this_coro::executor);
  co_return co_await asio::co_spawn(strand, open_on_strand(strand, std::get<ParsedUrl>(parsed)),
                                    asio::use_awaitable);
}

}  // namespace velto::websocket

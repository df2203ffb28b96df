// The TCP stream under every connection, and how it ends after the server's close frame.
// Beast answers a close frame and by default then waits for the server to end TCP (over TLS,
// first for its TLS close) before the read reports the close, so a server that keeps the
// connection open would hold the read loop for as long as it likes. Our teardown ends TCP at
// once instead: the server has had the answer, and nothing more is read. Included only by the
// Beast file and its TLS layers.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/basic_stream.hpp>
#include <boost/beast/core/bind_handler.hpp>
#include <boost/beast/core/rate_policy.hpp>
#include <boost/beast/core/role.hpp>

#include <utility>

namespace velto::websocket {

// Limits nothing. As the stream's rate policy it brings this namespace into argument-dependent
// lookup, so that the WebSocket layer picks the teardown below (and openssl.h's one over TLS).
struct TeardownAtOnce : boost::beast::unlimited_rate_policy {};

using TcpStream =
    boost::beast::basic_stream<boost::asio::ip::tcp, boost::asio::any_io_executor, TeardownAtOnce>;

inline void end_tcp(boost::asio::ip::tcp::socket& socket) {
  boost::system::error_code ignored;
  socket.shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
  socket.close(ignored);
}

// Ends TCP now; the handler runs later, as an asynchronous operation's must.
template <class Handler>
void end_tcp_then(boost::asio::ip::tcp::socket& socket, Handler&& handler) {
  end_tcp(socket);
  boost::asio::post(socket.get_executor(),
                    boost::beast::bind_front_handler(std::forward<Handler>(handler),
                                                     boost::system::error_code{}));
}

template <class Handler>
void async_teardown(boost::beast::role_type, TcpStream& stream, Handler&& handler) {
  end_tcp_then(stream.socket(), std::forward<Handler>(handler));
}

}  // namespace velto::websocket

// TLS for the WebSocket layer on Linux: Asio's OpenSSL stream. Included only by the Beast file.
#pragma once

#include "runtime/runtime.h"
#include "websocket/root_store.h"
#include "websocket/tcp_stream.h"

#include <boost/asio/ip/address.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <string>

namespace velto::websocket {

// Over TLS too the answer to the close frame is the last thing sent: no TLS close of ours, and
// no wait for the server's.
template <class Handler>
void async_teardown(boost::beast::role_type, boost::asio::ssl::stream<TcpStream>& stream,
                    Handler&& handler) {
  end_tcp_then(stream.next_layer().socket(), std::forward<Handler>(handler));
}

}  // namespace velto::websocket

namespace velto::websocket::tls {

using Stream = boost::asio::ssl::stream<TcpStream>;

// The client context: peer verification against exactly the given roots.
class Settings {
 public:
  explicit Settings(const RootCertificates& roots)
      : context_(boost::asio::ssl::context::tls_client) {
    context_.set_verify_mode(boost::asio::ssl::verify_peer);
    X509_STORE* store = SSL_CTX_get_cert_store(context_.native_handle());
    for (const auto& der : roots.certificates) {
      const auto* bytes = reinterpret_cast<const unsigned char*>(der.data());
      X509* cert = d2i_X509(nullptr, &bytes, static_cast<long>(der.size()));
      if (!cert) continue;
      X509_STORE_add_cert(store, cert);
      X509_free(cert);
    }
    ERR_clear_error();  // a duplicate root is not an error for us
  }

  // What the stream is built from; its SSL object keeps its own reference.
  boost::asio::ssl::context& stream_argument() { return context_; }

 private:
  boost::asio::ssl::context context_;
};

// SNI and the host-name check. An address names no server for SNI; it is checked against the
// certificate's IP entries instead.
inline void expect_host(Stream& stream, const std::string& host) {
  SSL* handle = stream.native_handle();
  boost::system::error_code addr_ec;
  boost::asio::ip::make_address(host, addr_ec);
  if (addr_ec) {
    SSL_set_tlsext_host_name(handle, host.c_str());
    SSL_set1_host(handle, host.c_str());
  } else {
    X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(handle), host.c_str());
  }
}

inline runtime::Task<boost::system::error_code> handshake(Stream& stream) {
  boost::system::error_code ec;
  co_await stream.async_handshake(boost::asio::ssl::stream_base::client,
                                  boost::asio::redirect_error(boost::asio::use_awaitable, ec));
  co_return ec;
}

inline bool is_tls_error(const boost::system::error_code& ec) {
  return ec.category() == boost::asio::error::get_ssl_category() ||
         ec.category() == boost::asio::ssl::error::get_stream_category();
}

// The peer ended TCP without TLS's own closing message.
inline bool is_truncation(const boost::system::error_code& ec) {
  return ec == boost::asio::ssl::error::stream_truncated;
}

// The error's text, with the certificate check's reason when that is what failed.
inline std::string describe(const boost::system::error_code& ec, Stream& stream) {
  std::string detail = ec.message();
  const long verify = SSL_get_verify_result(stream.native_handle());
  if (verify != X509_V_OK) {
    detail += " (";
    detail += X509_verify_cert_error_string(verify);
    detail += ")";
  }
  return detail;
}

}  // namespace velto::websocket::tls

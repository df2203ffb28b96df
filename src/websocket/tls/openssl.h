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

#include <optional>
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

// What failed, with OpenSSL's own reason when it left one.
inline std::string setup_failure(std::string what) {
  if (const unsigned long code = ERR_peek_last_error()) {
    char reason[256];
    ERR_error_string_n(code, reason, sizeof reason);
    what += " (";
    what += reason;
    what += ")";
  }
  ERR_clear_error();
  return what;
}

// The client context: peer verification against exactly the given roots. A failed set-up
// fails the connect rather than let it go on with less checking.
class Settings {
 public:
  explicit Settings(const RootCertificates& roots) {
    // Asio throws when SSL_CTX_new fails (a library with no ciphers, say).
    try {
      context_.emplace(boost::asio::ssl::context::tls_client);
    } catch (const boost::system::system_error& e) {
      ERR_clear_error();
      failure_ = "cannot create the TLS context: " + e.code().message();
      return;
    }
    boost::system::error_code ec;
    context_->set_verify_mode(boost::asio::ssl::verify_peer, ec);
    if (ec) {
      failure_ = "cannot ask for the server's certificate: " + ec.message();
      return;
    }
    X509_STORE* store = SSL_CTX_get_cert_store(context_->native_handle());
    for (const auto& der : roots.certificates) {
      const auto* bytes = reinterpret_cast<const unsigned char*>(der.data());
      X509* cert = d2i_X509(nullptr, &bytes, static_cast<long>(der.size()));
      if (!cert) continue;  // not a certificate OpenSSL can read: no root of ours either
      const int added = X509_STORE_add_cert(store, cert);  // a duplicate counts as added
      X509_free(cert);
      if (added != 1) {
        failure_ = setup_failure("cannot add a root certificate");
        return;
      }
    }
    ERR_clear_error();  // what unreadable roots left is no concern of the handshake
  }

  // Set when the context could not be set up; the detail of a "TLS error: {}".
  const std::optional<std::string>& failure() const { return failure_; }

  // What the stream is built from; its SSL object keeps its own reference. Only without failure.
  boost::asio::ssl::context& stream_argument() { return *context_; }

 private:
  std::optional<boost::asio::ssl::context> context_;
  std::optional<std::string> failure_;
};

// SNI and the host-name check. An address names no server for SNI; it is checked against the
// certificate's IP entries instead. Either the check is in place or the failure's detail: an
// address OpenSSL cannot read (one with a zone, say) would otherwise match any certificate.
inline std::optional<std::string> expect_host(Stream& stream, const std::string& host) {
  SSL* handle = stream.native_handle();
  boost::system::error_code addr_ec;
  boost::asio::ip::make_address(host, addr_ec);
  if (!addr_ec) {
    if (X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(handle), host.c_str()) != 1) {
      return setup_failure("cannot check the certificate against address " + host);
    }
    return std::nullopt;
  }
  if (SSL_set_tlsext_host_name(handle, host.c_str()) != 1) {
    return setup_failure("cannot send the server name " + host);
  }
  if (SSL_set1_host(handle, host.c_str()) != 1) {
    return setup_failure("cannot check the certificate against host name " + host);
  }
  return std::nullopt;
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

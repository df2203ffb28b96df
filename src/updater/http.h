// A plain HTTP GET with libcurl: no time-outs, no added headers, the whole body in memory.
#pragma once

#include <string>

namespace velto::updater {

struct HttpResult {
  enum class Outcome {
    ok,              // status and whole body received
    request_failed,  // no response: bad URL, connect, TLS, ...
    body_failed,     // a response came, its body broke off
  };
  Outcome outcome = Outcome::request_failed;
  long status = 0;
  std::string body;
  std::string error;  // the client's description when not ok

  bool is_error_status() const { return status >= 400 && status <= 599; }
};

// ca_file: a CA bundle to trust instead of the system store; empty for the system store.
// Redirects are not followed; only http and https are spoken.
HttpResult http_get(const std::string& url, const std::string& ca_file);

// The client's description of an error status, for the log.
std::string status_text(long status);

}  // namespace velto::updater

// libcurl behind http_get.
#include "updater/http.h"

#include <curl/curl.h>

#include <climits>
#include <memory>
#include <mutex>

namespace velto::updater {
namespace {

// Appends each received chunk to the body string; returning the full size tells curl all of it was
// taken, as any other count aborts the transfer.
std::size_t append_body(char* data, std::size_t size, std::size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

}  // namespace

std::string status_text(long status) { return "HTTP status " + std::to_string(status); }

HttpResult http_get(const std::string& url, const std::string& ca_file) {
  static std::once_flag global_init;
  // curl_global_init runs once per process; call_once keeps concurrent first calls from racing on
  // it.
  std::call_once(global_init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

  HttpResult result;
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) {
    result.error = "could not set up the HTTP client";
    return result;
  }
  // curl writes a message here on failure; zero-filled so an untouched buffer reads as empty where
  // the error text is chosen.
  char error_buffer[CURL_ERROR_SIZE] = {};
  CURL* handle = curl.get();
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_buffer);
  // Keeps curl from installing signal handlers or raising signals, for instance during name
  // lookups.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  // curl's own default gives up connecting after 300 seconds; the updater sets no limit.
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(INT_MAX));
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, append_body);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &result.body);
  if (!ca_file.empty()) curl_easy_setopt(handle, CURLOPT_CAINFO, ca_file.c_str());

  const CURLcode code = curl_easy_perform(handle);
  // Stays 0 when no response line arrived, which is what separates the two failure outcomes below.
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &result.status);
  if (code == CURLE_OK) {
    result.outcome = HttpResult::Outcome::ok;
    return result;
  }
  result.error = error_buffer[0] != '\0' ? error_buffer : curl_easy_strerror(code);
  // A status line means the request went through and the body is what broke.
  result.outcome =
      result.status != 0 ? HttpResult::Outcome::body_failed : HttpResult::Outcome::request_failed;
  // Partial bytes from a failed transfer are dropped so callers never see a truncated body.
  result.body.clear();
  return result;
}

}  // namespace velto::updater

// Windows probes of the connectivity test: IcmpSendEcho / Icmp6SendEcho2, getaddrinfo and a
// WinHTTP request with the proxy of the environment or of the user's Internet Settings.
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>
#include <icmpapi.h>
#include <winhttp.h>
// clang-format on

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "collectors/network/connectivity/connectivity.h"
#include "platform/search/search.h"
#include "platform/thread_start.h"
#include "platform/wide.h"

namespace velto::collectors::network {
namespace {

constexpr DWORD kEchoTimeoutMs = 3000;

// The head of an ICMPv6 echo reply as Icmp6SendEcho2 writes it (MinGW's headers lack it).
struct Icmp6EchoReply {
  IPV6_ADDRESS_EX Address;
  ULONG Status;
  unsigned int RoundTripTime;
};
static_assert(offsetof(Icmp6EchoReply, Status) == 28, "ICMPv6 reply status follows the address");

bool winsock_ready() {
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] {
    WSADATA data;
    ready = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  });
  return ready;
}

bool echo_v4(const IpAddress& address) {
  HANDLE handle = IcmpCreateFile();
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return false;
  std::vector<unsigned char> reply(56, 0);
  unsigned char request[8] = {};
  IPAddr dest = 0;
  std::memcpy(&dest, address.bytes.data(), 4);
  DWORD count = IcmpSendEcho(handle, dest, request, sizeof request, nullptr, reply.data(),
                             static_cast<DWORD>(reply.size()), kEchoTimeoutMs);
  bool ok = count != 0 && reinterpret_cast<ICMP_ECHO_REPLY*>(reply.data())->Status == IP_SUCCESS;
  IcmpCloseHandle(handle);
  return ok;
}

bool echo_v6(const IpAddress& address) {
  HANDLE handle = Icmp6CreateFile();
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return false;
  sockaddr_in6 source{};
  source.sin6_family = AF_INET6;
  sockaddr_in6 dest{};
  dest.sin6_family = AF_INET6;
  std::memcpy(&dest.sin6_addr, address.bytes.data(), 16);
  std::vector<unsigned char> reply(80, 0);
  unsigned char request[8] = {};
  DWORD count =
      Icmp6SendEcho2(handle, nullptr, nullptr, nullptr, &source, &dest, request, sizeof request,
                     nullptr, reply.data(), static_cast<DWORD>(reply.size()), kEchoTimeoutMs);
  bool ok = count != 0 && reinterpret_cast<Icmp6EchoReply*>(reply.data())->Status == IP_SUCCESS;
  IcmpCloseHandle(handle);
  return ok;
}

// The proxy of the conventional variables ("http://host:port" becomes "host:port").
std::optional<std::string> env_proxy() {
  for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) {
    auto value = platform::env_var(name);
    if (!value || value->empty()) continue;
    std::string proxy = *value;
    if (auto scheme = proxy.find("://"); scheme != std::string::npos)
      proxy = proxy.substr(scheme + 3);
    while (!proxy.empty() && proxy.back() == '/') proxy.pop_back();
    if (!proxy.empty()) return proxy;
  }
  return std::nullopt;
}

std::string env_bypass() {
  for (const char* name : {"no_proxy", "NO_PROXY"}) {
    if (auto value = platform::env_var(name)) {
      std::string list = *value;
      for (char& c : list)
        if (c == ',') c = ';';
      return list;
    }
  }
  return std::string();
}

struct InternetSettings {
  bool enabled = false;
  std::wstring server;
  std::wstring bypass;
};

InternetSettings internet_settings() {
  InternetSettings settings;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER,
                    L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", 0, KEY_READ,
                    &key) != ERROR_SUCCESS)
    return settings;
  DWORD enable = 0, size = sizeof enable, type = 0;
  if (RegQueryValueExW(key, L"ProxyEnable", nullptr, &type, reinterpret_cast<BYTE*>(&enable),
                       &size) == ERROR_SUCCESS &&
      type == REG_DWORD)
    settings.enabled = enable != 0;
  auto text = [&](const wchar_t* name) {
    DWORD bytes = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS ||
        type != REG_SZ)
      return std::wstring();
    std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value.data()),
                         &bytes) != ERROR_SUCCESS)
      return std::wstring();
    value.resize(wcsnlen(value.c_str(), value.size()));
    return value;
  };
  settings.server = text(L"ProxyServer");
  settings.bypass = text(L"ProxyOverride");
  RegCloseKey(key);
  return settings;
}

struct Handle {
  HINTERNET h = nullptr;
  ~Handle() {
    if (h) WinHttpCloseHandle(h);
  }
};

// One request as the thread that runs it sees it, shared with the caller who waits for it.
struct Request {
  std::wstring host, object, proxy, bypass;
  INTERNET_PORT port = 0;
  bool secure = false;
  HttpBudgets budgets;

  std::mutex lock;
  std::condition_variable changed;
  std::optional<std::chrono::steady_clock::time_point> sent;  // the first request goes out
  std::optional<bool> reachable;                              // the final head was read

  void note_sending() {
    const std::lock_guard guard(lock);
    if (!sent) sent = std::chrono::steady_clock::now();
    changed.notify_all();
  }
  void finish(bool result) {
    const std::lock_guard guard(lock);
    reachable = result;
    changed.notify_all();
  }
};

void CALLBACK on_status(HINTERNET, DWORD_PTR context, DWORD status, LPVOID, DWORD) {
  if (status == WINHTTP_CALLBACK_STATUS_SENDING_REQUEST) {
    reinterpret_cast<Request*>(context)->note_sending();
  }
}

// One GET through WinHTTP; true for a final status of 200 or 204.
bool send_get(Request& job) {
  Handle session;
  session.h = WinHttpOpen(
      L"velto-diagnostic",
      job.proxy.empty() ? WINHTTP_ACCESS_TYPE_NO_PROXY : WINHTTP_ACCESS_TYPE_NAMED_PROXY,
      job.proxy.empty() ? WINHTTP_NO_PROXY_NAME : job.proxy.c_str(),
      job.bypass.empty() ? WINHTTP_NO_PROXY_BYPASS : job.bypass.c_str(), 0);
  if (!session.h) return false;
  // WinHTTP gives the lookup and the connect a limit each and knows no shared one; the waiting
  // caller keeps the real budgets, these only end the thread some time after it gave up.
  const int connect_ms = static_cast<int>(job.budgets.connect.count());
  const int head_ms = static_cast<int>(job.budgets.response_head.count());
  WinHttpSetTimeouts(session.h, connect_ms, connect_ms, head_ms, head_ms);
  Handle connection;
  connection.h = WinHttpConnect(session.h, job.host.c_str(), job.port, 0);
  if (!connection.h) return false;
  Handle request;
  request.h =
      WinHttpOpenRequest(connection.h, L"GET", job.object.c_str(), nullptr, WINHTTP_NO_REFERER,
                         WINHTTP_DEFAULT_ACCEPT_TYPES, job.secure ? WINHTTP_FLAG_SECURE : 0);
  if (!request.h) return false;
  DWORD redirects = 10;
  WinHttpSetOption(request.h, WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS, &redirects,
                   sizeof redirects);
  WinHttpSetStatusCallback(request.h, on_status, WINHTTP_CALLBACK_FLAG_SEND_REQUEST, 0);
  if (!WinHttpSendRequest(request.h, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0,
                          0, reinterpret_cast<DWORD_PTR>(&job)) ||
      !WinHttpReceiveResponse(request.h, nullptr))
    return false;
  DWORD status = 0, size = sizeof status;
  if (!WinHttpQueryHeaders(request.h, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
    return false;
  return status == 200 || status == 204;
}

// Waits for the request within the budgets: until the request goes out for the connect
// budget, then from that moment for the response budget.
bool wait_for(Request& job, std::chrono::steady_clock::time_point started) {
  std::unique_lock guard(job.lock);
  const auto sending_or_done = [&] { return job.sent || job.reachable; };
  if (!job.changed.wait_until(guard, started + job.budgets.connect, sending_or_done)) return false;
  if (job.reachable) return *job.reachable;
  const auto done = [&] { return job.reachable.has_value(); };
  if (!job.changed.wait_until(guard, *job.sent + job.budgets.response_head, done)) return false;
  return *job.reachable;
}

}  // namespace

bool icmp_echo(const IpAddress& address) {
  return address.v6 ? echo_v6(address) : echo_v4(address);
}

bool resolve_host(const std::string& host) {
  if (!winsock_ready()) return false;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* result = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0) return false;
  bool any = result != nullptr;
  freeaddrinfo(result);
  return any;
}

bool http_get_reachable(const std::string& url, const HttpBudgets& budgets) {
  std::wstring wide_url = platform::to_wide(url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  wchar_t host[256] = {}, path[2048] = {};
  parts.lpszHostName = host;
  parts.dwHostNameLength = 256;
  parts.lpszUrlPath = path;
  parts.dwUrlPathLength = 2048;
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(wide_url.c_str(), 0, 0, &parts)) return false;
  std::wstring object = std::wstring(path, parts.dwUrlPathLength);
  if (parts.lpszExtraInfo && parts.dwExtraInfoLength)
    object.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (object.empty()) object = L"/";

  std::wstring proxy, bypass;
  if (auto from_env = env_proxy()) {
    proxy = platform::to_wide(*from_env);
    bypass = platform::to_wide(env_bypass());
  } else {
    InternetSettings settings = internet_settings();
    if (settings.enabled && !settings.server.empty()) {
      proxy = settings.server;
      bypass = settings.bypass;
    }
  }
  // WinHTTP's own time-outs are not kept everywhere (Wine ignores the receive time-out, and
  // closing the handle does not wake the waiting call), so the request runs on a thread of its
  // own that owns every handle; the caller stops waiting when a budget runs out and the thread
  // ends whenever WinHTTP gives up.
  auto job = std::make_shared<Request>();
  job->host = std::wstring(host, parts.dwHostNameLength);
  job->object = std::move(object);
  job->proxy = std::move(proxy);
  job->bypass = std::move(bypass);
  job->port = parts.nPort;
  job->secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  job->budgets = budgets;
  const auto started = std::chrono::steady_clock::now();
  try {
    platform::start_thread([job] { job->finish(send_get(*job)); }).detach();
  } catch (const std::system_error&) {
    return false;
  }
  return wait_for(*job, started);
}

}  // namespace velto::collectors::network

// Linux probes of the connectivity test: ICMP echo sockets, the system resolver, libcurl.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>

#include <curl/curl.h>

#include "collectors/network/connectivity/connectivity.h"

namespace velto::collectors::network {
namespace {

constexpr int kEchoTimeoutMs = 3000;

std::uint16_t checksum(const std::uint8_t* data, std::size_t size) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i + 1 < size; i += 2)
    sum += static_cast<std::uint32_t>(data[i] << 8 | data[i + 1]);
  if (size % 2) sum += static_cast<std::uint32_t>(data[size - 1] << 8);
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<std::uint16_t>(~sum);
}

class Socket {
 public:
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

bool icmp_echo(const IpAddress& address) {
  const int family = address.v6 ? AF_INET6 : AF_INET;
  const int protocol =
      address.v6 ? static_cast<int>(IPPROTO_ICMPV6) : static_cast<int>(IPPROTO_ICMP);
  // Unprivileged echo sockets when ping_group_range allows them, raw sockets otherwise (root).
  bool raw = false;
  int fd = ::socket(family, SOCK_DGRAM | SOCK_CLOEXEC, protocol);
  if (fd < 0) {
    fd = ::socket(family, SOCK_RAW | SOCK_CLOEXEC, protocol);
    raw = true;
  }
  if (fd < 0) return false;
  Socket socket(fd);

  sockaddr_storage dest{};
  socklen_t dest_len = 0;
  if (address.v6) {
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&dest);
    in6->sin6_family = AF_INET6;
    std::memcpy(&in6->sin6_addr, address.bytes.data(), 16);
    dest_len = sizeof(sockaddr_in6);
  } else {
    auto* in4 = reinterpret_cast<sockaddr_in*>(&dest);
    in4->sin_family = AF_INET;
    std::memcpy(&in4->sin_addr, address.bytes.data(), 4);
    dest_len = sizeof(sockaddr_in);
  }
  // Connecting filters what a raw socket receives to the peer's packets.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&dest), dest_len) != 0) return false;

  const std::uint8_t request_type = address.v6 ? 128 : 8;
  const std::uint8_t reply_type = address.v6 ? 129 : 0;
  const std::uint16_t id =
      static_cast<std::uint16_t>(::getpid() ^ reinterpret_cast<std::uintptr_t>(&socket));
  const std::uint16_t sequence = 1;
  std::uint8_t packet[16] = {request_type,
                             0,
                             0,
                             0,
                             static_cast<std::uint8_t>(id >> 8),
                             static_cast<std::uint8_t>(id & 0xFF),
                             0,
                             sequence};
  // Eight zero bytes of data follow the header. The kernel fills in the ICMPv6 checksum.
  if (!address.v6) {
    std::uint16_t sum = checksum(packet, sizeof packet);
    packet[2] = static_cast<std::uint8_t>(sum >> 8);
    packet[3] = static_cast<std::uint8_t>(sum & 0xFF);
  }
  if (::send(fd, packet, sizeof packet, 0) != static_cast<ssize_t>(sizeof packet)) return false;

  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kEchoTimeoutMs);
  std::uint8_t buffer[1500];
  while (true) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    int ready = ::poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got < 0) return false;  // an ICMP error reported on the socket
    const std::uint8_t* icmp = buffer;
    std::size_t size = static_cast<std::size_t>(got);
    if (raw && !address.v6) {
      // Raw IPv4 sockets hand over the IP header too.
      if (size < 20) continue;
      std::size_t header = static_cast<std::size_t>(buffer[0] & 0x0F) * 4;
      if (size < header) continue;
      icmp += header;
      size -= header;
    }
    if (size < 8) continue;
    const bool ours_seq = icmp[6] == 0 && icmp[7] == sequence;
    // Echo sockets rewrite the identifier; raw ones keep ours.
    const bool ours_id = !raw || (icmp[4] == (id >> 8) && icmp[5] == (id & 0xFF));
    if (icmp[0] == reply_type) {
      if (ours_seq && ours_id) return icmp[1] == 0;
      continue;
    }
    if (icmp[0] == request_type) continue;  // our own request, seen on loopback
    // An error message (unreachable, time exceeded ...) quoting our request.
    const bool is_error =
        address.v6 ? icmp[0] < 128 : (icmp[0] == 3 || icmp[0] == 11 || icmp[0] == 12);
    if (is_error) return false;
  }
}

bool resolve_host(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* result = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0) return false;
  bool any = result != nullptr;
  ::freeaddrinfo(result);
  return any;
}

namespace {

using Clock = std::chrono::steady_clock;

// What the callbacks learn while the transfer runs.
struct Progress {
  CURL* curl = nullptr;
  std::optional<Clock::time_point> sent;  // the first request is about to go out
  bool final_head = false;                // the head of a response that is not followed
};

int note_sending(void* progress, char*, char*, int, int) {
  auto& p = *static_cast<Progress*>(progress);
  if (!p.sent) p.sent = Clock::now();
  return CURL_PREREQFUNC_OK;
}

std::size_t read_head(char* line, std::size_t size, std::size_t count, void* progress) {
  const std::size_t length = size * count;
  const std::string_view text(line, length);
  if (text != "\r\n" && text != "\n") return length;
  // The blank line ends a head. Interim (1xx) and redirect (3xx) heads are followed by
  // another; any other is the final one, and the transfer stops there: the body is not read.
  auto& p = *static_cast<Progress*>(progress);
  long status = 0;
  curl_easy_getinfo(p.curl, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200 || (status >= 300 && status < 400)) return length;
  p.final_head = true;
  return 0;
}

std::size_t discard_body(char*, std::size_t, std::size_t, void*) { return 0; }

}  // namespace

bool http_get_reachable(const std::string& url, const HttpBudgets& budgets) {
  static std::once_flag init;
  static bool initialised = false;
  std::call_once(init, [] { initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
  if (!initialised) return false;
  CURL* curl = curl_easy_init();
  if (curl == nullptr) return false;
  CURLM* multi = curl_multi_init();
  if (multi == nullptr) {
    curl_easy_cleanup(curl);
    return false;
  }
  Progress progress;
  progress.curl = curl;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // libcurl's connect time-out covers the name lookup; its total time-out would also cover the
  // connect, so the response budget is kept below instead.
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(budgets.connect.count()));
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, note_sending);
  curl_easy_setopt(curl, CURLOPT_PREREQDATA, &progress);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, read_head);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &progress);
  curl_easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard_body);
  // Proxies come from the conventional environment variables, which libcurl reads itself.
  curl_multi_add_handle(multi, curl);

  bool timed_out = false;
  int running = 1;
  while (running > 0) {
    if (curl_multi_perform(multi, &running) != CURLM_OK) break;
    if (running == 0) break;
    if (progress.sent && Clock::now() - *progress.sent >= budgets.response_head) {
      timed_out = true;
      break;
    }
    // Short waits, so the budget is kept to a tenth of a second.
    if (curl_multi_poll(multi, nullptr, 0, 100, nullptr) != CURLM_OK) break;
  }
  CURLcode code = CURLE_FAILED_INIT;
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
    if (message->msg == CURLMSG_DONE) code = message->data.result;
  }
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_multi_remove_handle(multi, curl);
  curl_multi_cleanup(multi);
  curl_easy_cleanup(curl);
  const bool head_arrived =
      !timed_out && (code == CURLE_OK || (code == CURLE_WRITE_ERROR && progress.final_head));
  return head_arrived && (status == 200 || status == 204);
}

}  // namespace velto::collectors::network

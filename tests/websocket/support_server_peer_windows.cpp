// Starting the Node peer from a Windows test. Under Wine a Windows program can start the host's
// node but cannot hand it pipes, so node connects back to a loopback socket of ours and the
// JSON lines travel on that connection instead.
#include "websocket/support_server_peer.h"

#include "platform/wide.h"

#include <gtest/gtest.h>

// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
// clang-format on

#include <string>
#include <utility>

#ifndef VELTO_TEST_NODE
#error "VELTO_TEST_NODE must name the node program, e.g. \"Z:/usr/bin/node\""
#endif

namespace velto::testing {

namespace {

// Often enough that a peer that has already exited is noticed well before the guard time.
constexpr auto kAcceptSlice = std::chrono::milliseconds(200);

// One argument quoted so that the usual command-line parsing gives it back unchanged.
std::string quoted(const std::string& arg) {
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (const char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are literal except right before a quote, where each must be doubled.
    out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  out.append(2 * backslashes, '\\');
  return out + "\"";
}

bool process_ended(HANDLE process) {
  return process != nullptr && WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
}

}  // namespace

struct SupportServerPeer::Process {
  bool winsock = false;
  SOCKET listener = INVALID_SOCKET;
  SOCKET channel = INVALID_SOCKET;
  // Wine starts a host program without a process handle, so this is often null and the end
  // of the channel is the only sign that the peer is gone.
  HANDLE handle = nullptr;

  ~Process() {
    if (handle != nullptr) {
      // A peer that never connected cannot be told to end.
      if (channel == INVALID_SOCKET) TerminateProcess(handle, 1);
      const auto wait = static_cast<DWORD>(std::chrono::milliseconds(kGuard).count());
      if (WaitForSingleObject(handle, wait) != WAIT_OBJECT_0) {
        ADD_FAILURE() << "the peer did not exit";
        TerminateProcess(handle, 1);
      }
      CloseHandle(handle);
    }
    if (channel != INVALID_SOCKET) closesocket(channel);
    if (listener != INVALID_SOCKET) closesocket(listener);
    if (winsock) WSACleanup();
  }
};

void SupportServerPeer::ProcessDeleter::operator()(Process* process) const { delete process; }

void SupportServerPeer::start_process(const std::vector<std::string>& args) {
  std::unique_ptr<Process, ProcessDeleter> process(new Process);
  WSADATA wsa;
  if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) {
    ADD_FAILURE() << "WSAStartup failed";
    return;
  }
  process->winsock = true;

  process->listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  int address_size = sizeof address;
  if (process->listener == INVALID_SOCKET ||
      bind(process->listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(process->listener, 1) != 0 ||
      getsockname(process->listener, reinterpret_cast<sockaddr*>(&address), &address_size) != 0) {
    ADD_FAILURE() << "cannot listen for the peer: " << WSAGetLastError();
    return;
  }

  std::string command_line = quoted(VELTO_TEST_NODE);
  for (const auto& arg : args) {
    command_line += ' ';
    command_line += quoted(arg);
  }
  command_line += " --control " + std::to_string(ntohs(address.sin_port));
  std::wstring wide_command_line = platform::to_wide(command_line);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(nullptr, wide_command_line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                      nullptr, nullptr, &startup, &info)) {
    ADD_FAILURE() << "cannot start " << command_line << ": error " << GetLastError();
    return;
  }
  if (info.hProcess != nullptr) {
    process->handle = info.hProcess;
    CloseHandle(info.hThread);
  }

  const auto deadline = std::chrono::steady_clock::now() + kGuard;
  for (;;) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(process->listener, &readable);
    timeval slice{0, static_cast<long>(std::chrono::microseconds(kAcceptSlice).count())};
    const int ready = select(0, &readable, nullptr, nullptr, &slice);
    if (ready > 0) break;
    if (ready < 0) {
      ADD_FAILURE() << "waiting for the peer failed: " << WSAGetLastError();
      return;
    }
    if (process_ended(process->handle)) {
      ADD_FAILURE() << "the peer exited before connecting: " << command_line;
      return;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      ADD_FAILURE() << "the peer never connected: " << command_line;
      return;
    }
  }
  process->channel = accept(process->listener, nullptr, nullptr);
  closesocket(std::exchange(process->listener, INVALID_SOCKET));
  if (process->channel == INVALID_SOCKET) {
    ADD_FAILURE() << "accepting the peer failed: " << WSAGetLastError();
    return;
  }
  // Each command waits for its answer, so small lines must not wait for an acknowledgement.
  const BOOL no_delay = TRUE;
  setsockopt(process->channel, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&no_delay),
             sizeof no_delay);
  process_ = std::move(process);
}

std::size_t SupportServerPeer::read_some(char* buf, std::size_t size) {
  const int n = recv(process_->channel, buf, static_cast<int>(size), 0);
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}

void SupportServerPeer::write_all(const std::string& bytes) {
  std::size_t off = 0;
  while (off < bytes.size()) {
    const int n =
        send(process_->channel, bytes.data() + off, static_cast<int>(bytes.size() - off), 0);
    if (n <= 0) break;
    off += static_cast<std::size_t>(n);
  }
}

void SupportServerPeer::end_input() { shutdown(process_->channel, SD_SEND); }

}  // namespace velto::testing

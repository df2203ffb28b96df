// Test helpers: real minisign, real openssl, a real Node HTTPS server.
#include "support.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <thread>

// The process environment, handed on to children started with posix_spawnp.
extern char** environ;

namespace velto::updater::test_support {
namespace {

// The process id plus a random number, so names made by parallel test processes or by repeated
// calls do not clash.
std::string unique_suffix() {
  std::random_device device;
  return std::to_string(::getpid()) + "-" + std::to_string(device());
}

// The helpers throw on failure, carrying what went wrong, instead of returning codes.
void check(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error(what);
}

}  // namespace

std::string encode_base64(const std::string& bytes) {
  // Standard base64: each 3 bytes become 4 characters of 6 bits each, high bits first.
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  // Runs while a full group of 3 bytes remains; i + 2 < size keeps the reads inside the string.
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                       (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    for (int s = 18; s >= 0; s -= 6) out += alphabet[(v >> s) & 63];
  }
  // One or two leftover bytes are zero-filled and padded with =: one byte 'M' (0x4D) gives v =
  // 0x4D0000, the characters T and Q, then ==.
  if (i < bytes.size()) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += alphabet[(v >> 18) & 63];
    out += alphabet[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? alphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

TempDir::TempDir() {
  // The name holds spaces, so code under test has to cope with them in paths.
  path_ = fs::temp_directory_path() / ("velto updater test " + unique_suffix());
  fs::create_directories(path_);
}

TempDir::~TempDir() {
  // The error_code form keeps the destructor from throwing when removal fails.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string read_bytes(const fs::path& path) {
  // A missing or unreadable file yields an empty string rather than an error.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const fs::path& path, std::string_view bytes) {
  // Truncates first, so a shorter write leaves no tail of the old content; a failed write throws.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  check(static_cast<bool>(out), "cannot write " + path.string());
}

void make_executable(const fs::path& path) {
  // Sets mode 0750 exactly, replacing whatever was there.
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec,
                  fs::perm_options::replace);
}

int run_shell(const std::string& command) {
  // system returns a wait status; the exit code is taken from it, and -1 is returned when the
  // shell did not exit normally.
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string sh_quote(const std::string& text) {
  // Wraps the text in single quotes and writes each quote inside as '\'': it's becomes 'it'\''s'.
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

bool wait_until(const std::function<bool()>& condition, std::chrono::seconds limit) {
  // The condition is tested first, so one that already holds returns at once; after that it is
  // polled every 50 ms, and false comes back once it still fails past the deadline.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

MinisignKey make_minisign_key(const fs::path& dir, const std::string& name) {
  // -G makes the pair, -f overwrites existing files and -W leaves the secret key without a
  // password, so signing never prompts.
  MinisignKey key{dir / (name + ".pub"), dir / (name + ".key"), {}};
  check(run_shell("minisign -G -f -W -p " + sh_quote(key.public_file.string()) + " -s " +
                  sh_quote(key.secret_file.string()) + " >/dev/null") == 0,
        "minisign -G failed");
  // public_base64 holds the whole public-key file, comment line included, in base64.
  key.public_base64 = encode_base64(read_bytes(key.public_file));
  return key;
}

void minisign_sign(const MinisignKey& key, const fs::path& file, const fs::path& sig_file,
                   bool legacy, const std::string& trusted_comment) {
  // -l asks for a legacy signature, -x names the output file and -t sets the trusted comment,
  // quoted so spaces survive the shell.
  check(run_shell(std::string("minisign -S ") + (legacy ? "-l " : "") + "-s " +
                  sh_quote(key.secret_file.string()) + " -m " + sh_quote(file.string()) + " -x " +
                  sh_quote(sig_file.string()) + " -t " + sh_quote(trusted_comment) +
                  " >/dev/null") == 0,
        "minisign -S failed");
}

const TestPki& test_pki() {
  // The static runs the lambda once per process; across processes, an existing key file marks a
  // finished folder.
  static const TestPki pki = [] {
    // Made once per build folder; parallel test processes race to rename their copy in.
    const fs::path dir = fs::path(VELTO_TEST_BINARY_DIR) / "test-pki";
    TestPki out{dir / "ca.pem", dir / "server.pem", dir / "server.key"};
    if (fs::exists(out.key_file)) return out;
    // Each process builds in its own work folder, so half-made files never appear under the shared
    // name.
    const fs::path work = fs::path(VELTO_TEST_BINARY_DIR) / ("test-pki." + unique_suffix());
    fs::create_directories(work);
    const std::string w = sh_quote(work.string());
    write_bytes(work / "server.ext",
                "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                "extendedKeyUsage=serverAuth\n");
    const std::string ec = "-newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes";
    check(run_shell("cd " + w + " && openssl req -x509 " + ec +
                    " -keyout ca.key -out ca.pem -days 3650 -subj '/CN=Velto Test CA'"
                    " 2>/dev/null && openssl req " +
                    ec +
                    " -keyout server.key -out server.csr -subj /CN=127.0.0.1 2>/dev/null &&"
                    " openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key"
                    " -CAcreateserial -out server.pem -days 3650 -extfile server.ext"
                    " 2>/dev/null") == 0,
          "openssl failed to make the test CA");
    std::error_code rename_error;
    // The rename moves the finished folder in as a whole; if another process got there first, the
    // rename fails, this copy is deleted, and out still names the files already in place.
    fs::rename(work, dir, rename_error);
    if (rename_error) fs::remove_all(work);
    return out;
  }();
  return pki;
}

UpdateServer::UpdateServer(const fs::path& dir)
    : routes_(dir / "routes.json"), log_(dir / "requests.log") {
  // The routes file exists before the server is started.
  set_routes("{}");
  const auto& pki = test_pki();
  int out_pipe[2];
  int in_pipe[2];
  // in_pipe feeds the child's stdin and out_pipe carries its stdout back.
  check(::pipe(out_pipe) == 0 && ::pipe(in_pipe) == 0, "pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // In the child, stdin and stdout become the pipe ends, and the parent's ends are closed there.
  posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_addclose(&actions, in_pipe[1]);
  posix_spawn_file_actions_addclose(&actions, out_pipe[0]);
  const std::string script = VELTO_UPDATE_SERVER;
  const std::string cert = pki.cert_file.string();
  const std::string key = pki.key_file.string();
  const std::string routes = routes_.string();
  const std::string log = log_.string();
  const char* argv[] = {"node",     script.c_str(), "--cert", cert.c_str(), "--key", key.c_str(),
                        "--routes", routes.c_str(), "--log",  log.c_str(),  nullptr};
  // posix_spawnp looks node up on PATH and fills pid_ on success.
  const int spawned =
      posix_spawnp(&pid_, "node", &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  // The parent keeps only the write end of the child's stdin, marked close-on-exec so programs
  // this process starts later do not inherit it.
  stdin_fd_ = in_pipe[1];
  ::fcntl(stdin_fd_, F_SETFD, FD_CLOEXEC);
  check(spawned == 0, "cannot start node");
  // Reads byte by byte up to the first newline; that line must be PORT and a number, so PORT 8443
  // gives port_ 8443.
  std::string line;
  char c = 0;
  while (::read(out_pipe[0], &c, 1) == 1 && c != '\n') line += c;
  ::close(out_pipe[0]);
  check(line.rfind("PORT ", 0) == 0, "update server did not start: " + line);
  port_ = std::stoi(line.substr(5));
}

UpdateServer::~UpdateServer() {
  // Closes the child's stdin, sends SIGTERM, then waits so the child is reaped; pid_ stays -1 when
  // no child was started.
  if (stdin_fd_ >= 0) ::close(stdin_fd_);
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
}

std::string UpdateServer::url(const std::string& path) const {
  // Always the loopback address, the one the test certificate names.
  return "https://127.0.0.1:" + std::to_string(port_) + path;
}

void UpdateServer::set_routes(const std::string& routes_json) const {
  // Written beside and renamed, so the server never reads half a file.
  const fs::path next = routes_.string() + ".next";
  write_bytes(next, routes_json);
  fs::rename(next, routes_);
}

// Whatever the server has written to its log so far.
std::string UpdateServer::requests() const { return read_bytes(log_); }

}  // namespace velto::updater::test_support

// Helpers for the host's updater tests: scratch folders, minisign keys and signatures made
// by the real minisign, a test CA, and the local HTTPS update server.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace velto::updater::test_support {

namespace fs = std::filesystem;

// A fresh folder (its name holds spaces), removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::string read_bytes(const fs::path& path);
void write_bytes(const fs::path& path, std::string_view bytes);
void make_executable(const fs::path& path);

std::string encode_base64(const std::string& bytes);

// Runs a shell command line; returns its exit status.
int run_shell(const std::string& command);
std::string sh_quote(const std::string& text);

// Polls until the condition holds or the time is up.
bool wait_until(const std::function<bool()>& condition,
                std::chrono::seconds limit = std::chrono::seconds(60));

struct MinisignKey {
  fs::path public_file;
  fs::path secret_file;
  std::string public_base64;  // Base64 of the public-key file, as the build setting holds it
};

// A new key pair with an unencrypted secret key.
MinisignKey make_minisign_key(const fs::path& dir, const std::string& name);

// Signs a file into sig_file (prehashed by default, legacy on request).
void minisign_sign(const MinisignKey& key, const fs::path& file, const fs::path& sig_file,
                   bool legacy = false, const std::string& trusted_comment = "release");

// A test CA and a server certificate for 127.0.0.1, made once per build folder.
struct TestPki {
  fs::path ca_file;
  fs::path cert_file;
  fs::path key_file;
};
const TestPki& test_pki();

// The Node HTTPS update server, answering from a routes file it rereads per request.
class UpdateServer {
 public:
  explicit UpdateServer(const fs::path& dir);
  ~UpdateServer();
  UpdateServer(const UpdateServer&) = delete;
  UpdateServer& operator=(const UpdateServer&) = delete;

  std::string url(const std::string& path) const;
  // Replaces the whole route table (a JSON object text).
  void set_routes(const std::string& routes_json) const;
  // The requests seen so far, "<method> <path>" per line.
  std::string requests() const;

 private:
  fs::path routes_;
  fs::path log_;
  pid_t pid_ = -1;
  int stdin_fd_ = -1;
  int port_ = 0;
};

}  // namespace velto::updater::test_support

// check_for_updates step by step: lock, stale download, manifest, version, whether the
// download can be written and swapped in, download, signature, swap, exit.
#include "updater/check.h"

#include <optional>
#include <system_error>

#include "log/log.h"
#include "updater/files.h"
#include "updater/http.h"
#include "updater/manifest.h"
#include "updater/minisign.h"
#include "updater/platform.h"
#include "updater/semver.h"
#include "updater/swap.h"

namespace velto::updater {
namespace {

spdlog::logger& logger() { return velto::log::get("velto_diagnostic_lib"); }

// True when a fresh lock says another update is under way; a stale or unreadable lock is
// removed.
bool update_in_progress(const std::filesystem::path& lock, Ticks now) {
  std::error_code ec;
  if (!std::filesystem::exists(std::filesystem::symlink_status(lock, ec))) return false;
  const auto last_write = last_write_ticks(lock);
  if (last_write && lock_is_fresh(now, *last_write)) return true;
  std::filesystem::remove(lock, ec);
  return false;
}

// The download's signature sits beside it, at the same address with ".sig" appended.
Status check_signature(const std::string& url, const std::string& bytes,
                       const UpdaterSettings& settings) {
  const auto key = parse_public_key(settings.public_key);
  if (!key) return fail("invalid updater public key: " + key.error());
  const auto signature = http_get(url + ".sig", settings.ca_file);
  if (signature.outcome == HttpResult::Outcome::request_failed) {
    return fail("signature request failed: " + signature.error);
  }
  if (signature.is_error_status()) {
    return fail("no signature: " + status_text(signature.status));
  }
  if (signature.outcome != HttpResult::Outcome::ok) {
    return fail("signature bytes failed: " + signature.error);
  }
  return verify_signature(key.value(), signature.body, bytes);
}

}  // namespace

void check_for_updates(app::AppHandle& app, const UpdaterSettings& settings) {
  auto& log = logger();
  log.info("updater: checking for updates on startup (windows portable mode)");

  // Without a folder of our own there is no lock to trust or write; no swap can happen then.
  std::optional<std::filesystem::path> lock;
  if (settings.temp_dir) lock = lock_path(settings.temp_dir.value());
  if (lock && update_in_progress(*lock, settings.now())) {
    log.info("updater: update already in progress, skipping");
    return;
  }

  if (const auto exe = settings.current_exe()) {
    const auto stale = new_exe_path(exe.value());
    std::error_code ec;
    if (std::filesystem::exists(stale, ec)) {
      log.info("updater: cleaning up stale update file");
      std::filesystem::remove(stale, ec);
    }
  }

  if (!settings.platform_key) {
    log.warn("updater: unsupported windows architecture");
    return;
  }
  const std::string& key = *settings.platform_key;

  const auto manifest_response = http_get(settings.manifest_url, settings.ca_file);
  if (manifest_response.outcome == HttpResult::Outcome::request_failed) {
    log.warn("updater: request failed ({})", manifest_response.error);
    return;
  }
  if (manifest_response.is_error_status()) {
    log.warn("updater: endpoint returned error ({})", status_text(manifest_response.status));
    return;
  }
  if (manifest_response.outcome != HttpResult::Outcome::ok) {
    log.warn("updater: invalid manifest ({})", manifest_response.error);
    return;
  }
  const auto manifest = parse_manifest(manifest_response.body);
  if (!manifest) {
    log.warn("updater: invalid manifest ({})", manifest.error());
    return;
  }

  const auto entry = manifest->platforms.find(key);
  if (entry == manifest->platforms.end()) {
    log.info("updater: no windows asset in manifest for {}", key);
    return;
  }
  const auto own = parse_version(settings.own_version);
  if (!own) {
    log.warn("updater: current version is invalid semver");
    return;
  }
  const auto offered = parse_version(manifest->version);
  if (!offered) {
    log.warn("updater: manifest version is invalid semver");
    return;
  }
  if (*offered <= *own) {
    log.info("updater: no update available");
    return;
  }
  const std::string& url = entry->second.url;
  log.info("updater: update {} available, downloading {}", offered->to_string(), url);

  const auto exe = settings.current_exe();
  if (!exe) {
    if (lock) (void)write_file(*lock, std::to_string(process_id()));
    log.warn("updater: could not get current exe path ({})", exe.error());
    return;
  }
  const auto download_path = new_exe_path(exe.value());

  // Whatever would stop the download from being written or swapped in is found before it is
  // fetched: nothing is downloaded or left beside the program, and the program never exits
  // for a swap that cannot happen. This takes the lock; from here on a failure leaves it in
  // place, so restarts keep off for a minute.
  if (const auto blocked = prepare_update(download_path, exe.value(), settings)) {
    if (blocked->step == UpdateBlocked::Step::write_new_exe) {
      log.warn("updater: failed to write new exe ({})", blocked->error);
    } else {
      log.warn("updater: failed to swap executable ({})", blocked->error);
    }
    return;
  }

  const auto download = http_get(url, settings.ca_file);
  if (download.outcome == HttpResult::Outcome::request_failed) {
    log.warn("updater: download request failed ({})", download.error);
    return;
  }
  if (download.is_error_status()) {
    log.warn("updater: download returned error ({})", status_text(download.status));
    return;
  }
  if (download.outcome != HttpResult::Outcome::ok) {
    log.warn("updater: download bytes failed ({})", download.error);
    return;
  }

  // Downloaded code runs only when the updater key signed exactly these bytes.
  if (const auto verified = check_signature(url, download.body, settings); !verified) {
    log.warn("updater: signature check failed ({})", verified.error());
    return;
  }

  if (const auto written = write_file(download_path, download.body); !written) {
    log.warn("updater: failed to write new exe ({})", written.error());
    return;
  }
  if (const auto swapped = swap_executable(download_path, settings); !swapped) {
    log.warn("updater: failed to swap executable ({})", swapped.error());
    return;
  }
  app.request_exit(0);
}

void check_for_updates(app::AppHandle& app) { check_for_updates(app, UpdaterSettings::defaults()); }

}  // namespace velto::updater

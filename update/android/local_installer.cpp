/*
 * Plays the part of the package installer with a preset decision and a small record file. Submit
 * reads the manifest at the head of a package, compares it with the running package, the
 * configured signer and the requested version, and writes a session number with a status code to
 * the record. Status and Finish work from that file rather than from memory, so an outcome
 * outlives the object. The public methods lock one mutex.
 */
#include "update/android/local_installer.h"

#include <fstream>
#include <sstream>

#include "update/support/files.h"

namespace tmb::upd::android {

namespace {
constexpr const char* kMagic = "TMBPKG1";
constexpr int32_t kWaiting = -1000;
constexpr int32_t kNoSession = -1001;
constexpr int32_t kWrongPackage = -1002;
constexpr int32_t kWrongSigner = -1003;
}  // namespace

// Reads only the text head: the magic line, key=value lines, then a blank line that ends it; the
// payload is not looked at. The blank line must come within 16 lines after the magic, and package,
// version and signer must all have appeared. Unknown keys are skipped.
std::optional<PackageManifest> ReadPackageManifest(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string line;
  if (!std::getline(in, line) || line != kMagic) return std::nullopt;
  PackageManifest m;
  bool have_package = false, have_version = false, have_signer = false;
  for (int i = 0; i < 16 && std::getline(in, line); ++i) {
    if (line.empty()) {
      if (!have_package || !have_version || !have_signer) return std::nullopt;
      return m;
    }
    auto eq = line.find('=');
    if (eq == std::string::npos) return std::nullopt;
    std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "package") {
      m.package = value;
      have_package = true;
    } else if (key == "version") {
      try {
        m.version = std::stoll(value);
      } catch (...) {
        return std::nullopt;
      }
      have_version = true;
    } else if (key == "signer") {
      m.signer = value;
      have_signer = true;
    }
  }
  return std::nullopt;
}

// The values must hold no line breaks, or ReadPackageManifest would split them into other lines.
std::string MakePackage(const PackageManifest& manifest, const std::string& payload) {
  std::ostringstream s;
  s << kMagic << "\npackage=" << manifest.package << "\nversion=" << manifest.version
    << "\nsigner=" << manifest.signer << "\n\n"
    << payload;
  return s.str();
}

LocalInstaller::LocalInstaller(std::filesystem::path record, std::string installed_signer)
    : record_(std::move(record)), signer_(std::move(installed_signer)) {}

bool LocalInstaller::Allowed() {
  std::lock_guard lock(mutex_);
  return allowed_;
}

void LocalInstaller::OpenSettings() {
  std::lock_guard lock(mutex_);
  ++settings_opened_;
  if (allow_after_settings_) allowed_ = true;
}

int32_t LocalInstaller::CodeOf(Decision d) const {
  switch (d) {
    case Decision::Accept:
      return 0;
    case Decision::Decline:
      return 3;
    case Decision::Wait:
      return kWaiting;
    case Decision::Block:
      return 2;
    case Decision::NoStorage:
      return 6;
  }
  return 1;
}

// Holds a single session, so each write replaces the one before. Takes no lock itself; its callers
// already hold the mutex.
void LocalInstaller::WriteRecord(int32_t session, int32_t code) {
  std::string text = std::to_string(session) + " " + std::to_string(code) + "\n";
  files::AtomicWrite(record_, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// A foreign package or signer returns a negative code and leaves the earlier record standing, so
// there is no session to poll. An unreadable manifest or another version does open a session,
// whose status is then 4.
int32_t LocalInstaller::Submit(const std::string& path, int32_t version_code) {
  std::lock_guard lock(mutex_);
  ++submits_;
  auto manifest = ReadPackageManifest(path);
  RunningPackage running = CurrentPackage();
  if (!manifest) {
    int32_t session = next_session_++;
    WriteRecord(session, 4);  // the system's "invalid package"
    return session;
  }
  if (manifest->package != running.id) return kWrongPackage;
  if (manifest->signer != signer_) return kWrongSigner;
  if (manifest->version != version_code) {
    int32_t session = next_session_++;
    WriteRecord(session, 4);
    return session;
  }
  int32_t session = next_session_++;
  int32_t code = CodeOf(decision_);
  WriteRecord(session, code);
  if (code == 0) installed_ = manifest;
  return session;
}

// With "7 -1000" on record, sessions 7 and -1 both give -1000, and session 8 gives -1001. A
// missing or unreadable record also counts as no session.
int32_t LocalInstaller::Status(int32_t session) {
  std::lock_guard lock(mutex_);
  auto bytes = files::ReadAll(record_, 256);
  if (!bytes) return kNoSession;
  std::istringstream in(std::string(bytes->begin(), bytes->end()));
  int32_t s = 0, code = kNoSession;
  if (!(in >> s >> code)) return kNoSession;
  if (session != -1 && session != s) return kNoSession;
  return code;
}

void LocalInstaller::SetAllowed(bool allowed) {
  std::lock_guard lock(mutex_);
  allowed_ = allowed;
}

void LocalInstaller::SetAllowAfterSettings(bool allow) {
  std::lock_guard lock(mutex_);
  allow_after_settings_ = allow;
}

void LocalInstaller::SetDecision(Decision decision) {
  std::lock_guard lock(mutex_);
  decision_ = decision;
}

// Settles the recorded session later, for instance one left waiting, and keeps its number so that
// a poller sees the change. Without a record it does nothing.
void LocalInstaller::Finish(Decision decision) {
  std::lock_guard lock(mutex_);
  auto bytes = files::ReadAll(record_, 256);
  if (!bytes) return;
  std::istringstream in(std::string(bytes->begin(), bytes->end()));
  int32_t s = 0, code = 0;
  if (!(in >> s >> code)) return;
  WriteRecord(s, CodeOf(decision));
}

int LocalInstaller::SettingsOpened() const {
  std::lock_guard lock(mutex_);
  return settings_opened_;
}

int LocalInstaller::Submits() const {
  std::lock_guard lock(mutex_);
  return submits_;
}

std::optional<PackageManifest> LocalInstaller::LastInstalled() const {
  std::lock_guard lock(mutex_);
  return installed_;
}

}  // namespace tmb::upd::android

/*
 * Holds the process-wide update settings and the resume path, both behind one mutex. Readers get
 * copies, so a later Set does not change what they already hold. Content and UpdatesTrust derive
 * their values from such a copy on each call.
 */
#include "update/config/cbt_config.h"

#include <mutex>

namespace tmb::upd {

namespace {
// The publisher's verification key of release builds.
constexpr const char* kModulus =
    "pWCLY9gSYYfljHIJws8bKLv072+DRCcglCidQENUm880mw0p7ih8RNL4u1SuATQdxa6dVylLpKdHzZh0gUA5g3hY40mDV8Y5xT5J"
    "2d7pKEIIjHeWVLnjiVLOmk6R0VXefa5nrNf2LVvq8kxwrZLj6xK64jvhfnqWfiEz3kytlVShlWHiOjCNsIEMUNg2qR7itQ1u3Dhd"
    "CgPE2h+6d5EyzzvCFSZU48Mrf+JtfNbvP6qjwcgSTpdAew2APNnBOUsbcRS2zG/nFRKRa+/9g0BgCvklkTy05DtZbYvtzKtBtzmi"
    "3JIQLVgvLL3Lb9dnD7hMS2u4MCdF4wUHM8ibor3Z6cl2oAz8/DCCHsx1mfGGD191YWJ9fILhGyfHy+mq6mh4pP1NEvAppyWWvCrA"
    "9oyeFlCTsFesrqXaTDWxjkyT8RUsHzkR6+6jXjp4HBNqPxA5oztJZdQ+I+/6eor5fnUsmJkjAfuF0lvM3D/OKt9jNF8OaKtA+QyE"
    "F2fH8aIOVuF7";

std::mutex g_cbtConfigMutex;
// Callers must hold g_cbtConfigMutex while they use the returned reference.
CbtSettings& Current() {
  static CbtSettings settings = [] {
    CbtSettings s;
    s.modulus = kModulus;
    return s;
  }();
  return settings;
}
std::optional<std::string> g_resume;
}  // namespace

CbtSettings CbtConfig::Get() {
  std::lock_guard lock(g_cbtConfigMutex);
  return Current();
}

void CbtConfig::Set(CbtSettings settings) {
  std::lock_guard lock(g_cbtConfigMutex);
  // Replaces every field, so a caller changing one value should start from Get.
  Current() = std::move(settings);
}

void CbtConfig::Reset() {
  CbtSettings s;
  s.modulus = kModulus;
  // Set takes the lock itself, so it must not be held here.
  Set(std::move(s));
}

std::string CbtConfig::Content() {
  const auto& s = Get();
  // An explicit content address wins; otherwise the path is appended to the updates address
  // exactly as stored.
  if (!s.content.empty()) return s.content;
  return s.updates + "/content/tamblet-zurove/";
}

base::HttpTrust CbtConfig::UpdatesTrust() {
  const CbtSettings s = Get();
  base::HttpTrust trust = base::HttpTrust::Roots(s.caPem);
  trust.pin_sha256 = s.pin;
  return trust;
}

std::optional<std::string> ZuroveCbtGate::ResumePath() {
  std::lock_guard lock(g_cbtConfigMutex);
  return g_resume;
}

void ZuroveCbtGate::SetResumePath(std::optional<std::string> path) {
  std::lock_guard lock(g_cbtConfigMutex);
  g_resume = std::move(path);
}

}  // namespace tmb::upd

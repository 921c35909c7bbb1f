#pragma once
// The game's terms: the documents it ships (id, version, title, body, required), the one record of
// the player's answers on this device, and the terms window a new device meets at start.
//
// The record lives in the device's private storage, written whole through a temporary file. It keeps
// an entry per account and one for the device (answers given before there was an account: the
// terms window, a guest's or a sign-up's terms); an account without an entry of its own is judged by
// the device's. A record that cannot be read counts as nothing agreed.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "account/screen/account_agreements.h"
#include "engine/tasks.h"

namespace engine {
class SceneObject;
}

namespace tmb {

class CbtAgreements : public vyx::IAccountAgreements {
 public:
  static constexpr const char* kDocumentsPath = "VYXAccountUI/Terms/Documents";
  // The two documents of the terms window.
  static constexpr const char* kServiceTerms = "service";
  static constexpr const char* kPrivacyPolicy = "privacy";

  // The shipped documents, in display order; nullopt when the resource is missing or malformed.
  static std::optional<std::vector<vyx::AccountDocument>> Documents();
  static std::filesystem::path RecordPath();

  // The documents whose agreed version the entry lacks (all of them without an entry).
  engine::Task<std::optional<std::vector<vyx::AccountDocument>>> RequiredAsync(
      const std::string& action, vyx::ProfilePtr profile, engine::CancellationToken token) override;
  // Into the entry of the account RequiredAsync was last asked for, or the device's.
  engine::Task<void> RecordAsync(const std::string& action, const std::string& receipt,
                                 std::vector<vyx::AccountDocument> documents, std::vector<bool> choices,
                                 engine::CancellationToken token) override;

  // The device agreed to the current versions of both window documents.
  static bool DeviceAgreed();
  // Both window documents agreed at their current versions, on the device's entry.
  static void RecordDeviceAgreement(const std::string& receipt);
  // The agreed version of a document in an entry ("" for the device's), if any.
  static std::optional<std::string> AgreedVersion(const std::string& account, const std::string& document);

 private:
  std::string key_;
};

// The boot's terms stage: on a device that has not agreed it hides the boot's dialog, reveals the
// intro and shows the terms window until both switches are on; then it records the agreement.
class CbtTerms {
 public:
  // True: go on. Called from the boot's flow thread (it waits there); from the main thread it runs on a
  // worker. `hide` hides the boot's dialog before the window shows.
  static engine::Task<bool> StartAsync(std::function<void()> hide, engine::CancellationToken token);
  // The window on screen now, for the headless road's player; null when none.
  static engine::SceneObject* Window();
  // Told on the main thread once the window is gone with both consents given (the game's log-in
  // screen unloads what it held); unset, nobody is told.
  static inline std::function<void()> windowGone;
};

}  // namespace tmb

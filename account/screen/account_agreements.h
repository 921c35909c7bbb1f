#pragma once
// The terms documents of the account screen and where the player's answers go. The host says which
// documents an action needs and keeps the answers; the screen only shows them and hands them over.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/client/account_client.h"
#include "engine/tasks.h"

namespace tmb::vyx {

// One terms document. The body is plain text, lines separated by line feeds.
struct AccountDocument {
  // Fails with ArgumentError "Missing agreement field." when a text is absent or blank.
  AccountDocument(std::string id, std::string version, std::string title, std::string body, bool required);
  std::string Id, Version, Title, Body;
  bool Required = false;
};

class IAccountAgreements {
 public:
  virtual ~IAccountAgreements() = default;
  // The documents to show for `action` ("guest", "signup" or "renew"), in display order: empty
  // when none, nullopt when the answer is not available.
  virtual engine::Task<std::optional<std::vector<AccountDocument>>> RequiredAsync(
      const std::string& action, ProfilePtr profile, engine::CancellationToken token) = 0;
  // Keeps the choices (one per document) of one presentation, named by its receipt.
  virtual engine::Task<void> RecordAsync(const std::string& action, const std::string& receipt,
                                         std::vector<AccountDocument> documents, std::vector<bool> choices,
                                         engine::CancellationToken token) = 0;
};

}  // namespace tmb::vyx

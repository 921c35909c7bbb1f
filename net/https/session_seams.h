#pragma once
// What the HTTPS session asks of the account bootstrap and the boot driver,
// which live above this layer and plug themselves in at start.

#include <functional>
#include <mutex>
#include <string>

namespace tmb {

struct SessionAccount {
  // True while a signed-in member's ticket is held.
  std::function<bool()> member;
  // Hands over the member ticket for `path`: fills identity and credential, answers whether the
  // credential changed; throws on a refused account switch.
  std::function<bool(const std::string& path, std::string& identity, std::string& credential)> read;
  // The boot driver's resume path ("" until the boot has set it).
  std::function<std::string()> resumePath;

  // A copy taken under the lock: the bootstrap replaces the hooks from its own thread while the
  // session's frame step calls them.
  static SessionAccount Current();
  static void Set(SessionAccount account);
  static void Reset() { Set({}); }

  bool Member() const { return member && member(); }
  bool Read(const std::string& path, std::string& identity, std::string& credential) const {
    return read && read(path, identity, credential);
  }
  std::string ResumePath() const { return resumePath ? resumePath() : std::string(); }
};

}  // namespace tmb

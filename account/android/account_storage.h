#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/base/errors.h"

namespace tmb::android {

// Stand-in of a Java exception thrown across the runtime bridge.
class AndroidException : public base::Error {
 public:
  using base::Error::Error;
};

// Stand-in of the app's Android context: its private files folder, and the folder that plays the
// part of the system key store (kept apart from the data so a copied data folder is unreadable).
struct AndroidContext {
  std::filesystem::path files_dir;
  std::filesystem::path key_dir;

  // The process's current context; by default under the engine's persistent data folder.
  static AndroidContext Current();
  static void SetCurrent(std::optional<AndroidContext> context);
};

// Stand-in of "com.wirk.vyx.account.AccountStorage". The text of each scope is kept AES-256-GCM
// enciphered (the scope is the associated data), in a file of mode 0600 written whole and renamed
// into place; the key lives in the key folder, also 0600.
class AccountStorage {
 public:
  AccountStorage(const AndroidContext& context, std::string scope);
  std::optional<std::string> read();
  void write(const std::string& record);
  void erase();

  std::filesystem::path DataPathForTest() const { return data_path_; }
  std::filesystem::path KeyPathForTest() const { return key_path_; }

 private:
  std::vector<unsigned char> LoadKey(bool create);

  std::string scope_;
  std::filesystem::path data_path_;
  std::filesystem::path key_path_;
};

// Writes bytes to path through path + ".tmp" with the given mode, flushed, then renamed over path.
// Throws the system error kinds of the account package.
void WritePrivateFileAtomic(const std::filesystem::path& path, const std::string& bytes,
                            unsigned mode = 0600);

}  // namespace tmb::android

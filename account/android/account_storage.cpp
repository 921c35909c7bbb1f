/*
 * Seals one text record per scope into a file and opens it again, reporting failures as
 * AndroidException with Java class names in the text. The constructor fixes the two paths from the
 * context and the scope. After that read, write and erase work on the data file, and the first two
 * fetch the key through LoadKey. The key file is shared by all scopes under one key folder, so
 * erasing a record leaves the key in place. Files are replaced through WritePrivateFileAtomic, so
 * a reader finds the old content or the new.
 */
#include "account/android/account_storage.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

#include "account/client/errors.h"
#include "account/client/secret.h"
#include "engine/application.h"
#include "engine/base/files.h"

namespace tmb::android {

namespace {
std::mutex g_context_mutex;
std::optional<AndroidContext> g_context;

constexpr size_t kKeySize = 32;
constexpr size_t kNonceSize = 12;
// Sealed layout is magic (4), nonce (12), cipher text (same length as the record), tag (16): a
// 100-byte record makes a 132-byte file, an empty one 32.
constexpr size_t kTagSize = 16;
constexpr char kMagic[] = "VYX1";

using base::ReadFile;

struct CtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
}  // namespace

AndroidContext AndroidContext::Current() {
  std::lock_guard lock(g_context_mutex);
  // Returned by value, so a later SetCurrent does not change a context already handed out.
  if (g_context) return *g_context;
  auto root = engine::Application::PersistentDataPath() / "android";
  return {root / "files", root / "keystore"};
}

void AndroidContext::SetCurrent(std::optional<AndroidContext> context) {
  std::lock_guard lock(g_context_mutex);
  g_context = std::move(context);
}

void WritePrivateFileAtomic(const std::filesystem::path& path, const std::string& bytes, unsigned mode) {
  const std::string tmp = path.string() + ".tmp";
  const base::AtomicWriteResult r =
      base::WriteFileAtomically(path, tmp, bytes, {.mode = mode, .exclusive = false, .syncDirectory = false});
  // A failed rename is reported against the target path, any earlier failure against the temporary
  // file, so the message names the file concerned.
  if (r.failed == base::AtomicWriteResult::Step::Replace)
    vyx::ThrowSystemError(r.error, "Cannot replace " + path.string());
  if (!r) vyx::ThrowSystemError(r.error, "Cannot write " + tmp);
}

AccountStorage::AccountStorage(const AndroidContext& context, std::string scope) : scope_(std::move(scope)) {
  // The scope becomes a file name, so an empty one, or one with a separator or dot that could lead
  // out of the folder, is refused.
  if (scope_.empty() || scope_.find_first_of("/\\.") != std::string::npos)
    throw AndroidException("java.lang.IllegalArgumentException: scope");
  std::error_code ec;
  std::filesystem::create_directories(context.files_dir / "vyx_account", ec);
  if (ec) throw AndroidException("java.io.IOException: " + ec.message());
  std::filesystem::create_directories(context.key_dir, ec);
  if (ec) throw AndroidException("java.io.IOException: " + ec.message());
  ::chmod(context.key_dir.c_str(), 0700);
  data_path_ = context.files_dir / "vyx_account" / (scope_ + ".bin");
  key_path_ = context.key_dir / "vyx_account.key";
}

std::vector<unsigned char> AccountStorage::LoadKey(bool create) {
  if (auto bytes = ReadFile(key_path_)) {
    // A key of the wrong length is an error and is not replaced: a new key would make the records
    // sealed under the old one unreadable for good.
    if (bytes->size() != kKeySize) {
      vyx::Wipe(*bytes);
      throw AndroidException("java.security.KeyStoreException: damaged key");
    }
    std::vector<unsigned char> key(bytes->begin(), bytes->end());
    vyx::Wipe(*bytes);
    return key;
  }
  // An empty vector means there is no key; read relies on this to tell a missing key from a
  // damaged one.
  if (!create) return {};
  auto key = vyx::secret::RandomBytes(kKeySize);
  std::string text(key.begin(), key.end());
  try {
    // O_EXCL-free path: a concurrent creator loses the rename race harmlessly only if both keys match,
    // so creation is serialised process-wide.
    static std::mutex create_mutex;
    std::lock_guard lock(create_mutex);
    // Second look, now under the lock: another thread may have stored a key since the first read.
    // Its key wins and ours is dropped, otherwise a record it has already sealed could not be
    // opened.
    if (auto existing = ReadFile(key_path_)) {
      vyx::Wipe(text);
      vyx::Wipe(key);
      key.assign(existing->begin(), existing->end());
      vyx::Wipe(*existing);
      return key;
    }
    WritePrivateFileAtomic(key_path_, text);
  } catch (const std::exception& e) {
    vyx::Wipe(text);
    vyx::Wipe(key);
    throw AndroidException(std::string("java.security.KeyStoreException: ") + e.what());
  }
  vyx::Wipe(text);
  return key;
}

std::optional<std::string> AccountStorage::read() {
  auto blob = ReadFile(data_path_);
  if (!blob) return std::nullopt;
  auto key = LoadKey(false);
  // Keys stay on the device they were made on, while the files can come back from a backup on
  // another: a record without its key can never be read, so nothing is stored. Failing instead would
  // fail every start; the next write stores the record afresh under a new key.
  if (key.empty()) return std::nullopt;
  // Checked before any pointer arithmetic, so cipher_len below cannot wrap round; exactly 32 bytes
  // gives a cipher_len of 0.
  if (blob->size() < 4 + kNonceSize + kTagSize || blob->compare(0, 4, kMagic) != 0)
    throw AndroidException("javax.crypto.AEADBadTagException: unreadable record");
  const auto* nonce = reinterpret_cast<const unsigned char*>(blob->data() + 4);
  const auto* cipher = nonce + kNonceSize;
  size_t cipher_len = blob->size() - 4 - kNonceSize - kTagSize;
  auto* tag = const_cast<unsigned char*>(cipher + cipher_len);
  std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
  std::string plain(cipher_len, '\0');
  int len = 0, fin = 0;
  // The order is fixed by GCM: key and nonce, then the scope with a null output as associated
  // data, then the cipher text, then the expected tag. The final call checks the tag, so a record
  // moved to another scope's file fails there.
  bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce) == 1 &&
            EVP_DecryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(scope_.data()),
                              static_cast<int>(scope_.size())) == 1 &&
            EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &len, cipher,
                              static_cast<int>(cipher_len)) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag) == 1 &&
            EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + len, &fin) == 1;
  vyx::Wipe(key);
  if (!ok) {
    // Decryption fills the buffer before the tag is checked, so the unverified text is wiped on
    // failure.
    vyx::Wipe(plain);
    throw AndroidException("javax.crypto.AEADBadTagException: unreadable record");
  }
  return plain;
}

void AccountStorage::write(const std::string& record) {
  auto key = LoadKey(true);
  // Drawn afresh for each write, because GCM must not see the same nonce twice under one key.
  auto nonce = vyx::secret::RandomBytes(kNonceSize);
  // The length is given because the array also holds a terminating zero.
  std::string blob(kMagic, 4);
  blob.append(nonce.begin(), nonce.end());
  std::string cipher(record.size(), '\0');
  unsigned char tag[kTagSize];
  int len = 0, fin = 0;
  std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
  // Must mirror the sequence in read, scope first. The tag exists only after the final call, so it
  // is fetched last.
  bool ok =
      ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce.data()) == 1 &&
      EVP_EncryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(scope_.data()),
                        static_cast<int>(scope_.size())) == 1 &&
      EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(cipher.data()), &len,
                        reinterpret_cast<const unsigned char*>(record.data()),
                        static_cast<int>(record.size())) == 1 &&
      EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(cipher.data()) + len, &fin) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag) == 1;
  vyx::Wipe(key);
  if (!ok) throw AndroidException("javax.crypto.IllegalBlockSizeException");
  blob += cipher;
  blob.append(reinterpret_cast<char*>(tag), kTagSize);
  try {
    WritePrivateFileAtomic(data_path_, blob);
  } catch (const std::exception& e) {
    throw AndroidException(std::string("java.io.IOException: ") + e.what());
  }
}

void AccountStorage::erase() {
  std::error_code ec;
  // Removing a file that does not exist sets no error, so erasing twice succeeds.
  std::filesystem::remove(data_path_, ec);
  if (ec) throw AndroidException("java.io.IOException: " + ec.message());
}

}  // namespace tmb::android

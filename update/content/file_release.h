#pragma once
// A content release: the signed envelope ("<payload>.<signature>", both Base64) and its manifest.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "update/support/crypto.h"

namespace tmb::upd {

struct ContentFile {
  std::string id;
  std::string path;
  std::string sha256;
  int64_t bytes = 0;
  std::optional<std::vector<std::string>> dependencies;
};

struct FileRelease {
  int32_t schema = 0;
  int32_t revision = 0;
  int32_t minVersion = 0;
  int32_t maxVersion = 0;
  std::string pack;
  std::string release;
  std::string platform;
  std::string catalog;
  bool required = false;
  std::optional<std::vector<std::string>> keys;
  std::optional<std::vector<std::shared_ptr<const ContentFile>>> files;

  // Structural rules; throws InvalidDataError at the first broken one.
  void Validate() const;

  using Deserialize = std::function<std::shared_ptr<FileRelease>(const std::string&)>;
  static std::shared_ptr<const FileRelease> Verify(const Bytes& envelope, const RsaPublicKey& key,
                                                   const Deserialize& deserialize,
                                                   const std::string& expected_pack, bool required,
                                                   const std::string& platform, int32_t installed,
                                                   int32_t floor);

  // The game's reader: fields by name, absent ones left empty.
  static std::shared_ptr<FileRelease> FromJson(const std::string& text);
  static constexpr size_t kMaxEnvelope = 1'048'576;
};
using ReleasePtr = std::shared_ptr<const FileRelease>;

}  // namespace tmb::upd

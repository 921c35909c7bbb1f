#pragma once

// File operations on the device's storage. Every operation takes a full path and reports failure by
// its result; none lets an error escape.
//
// Names that come from the server (the data-file sync's list) are bare file names: check them with
// IsBareFileName, or build the path with PathInFolder, before they reach these operations. Writes never
// leave a torn file behind: each goes to a temporary file beside the target that then replaces it in
// one step.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tmb {

using TMBBytes = std::vector<uint8_t>;

class TMBExternalData {
 public:
  TMBExternalData() = delete;

  static bool ExistFile(const std::filesystem::path& filePath);
  // True when the file is gone afterwards (also when there was none).
  static bool DeleteFile(const std::filesystem::path& filePath);
  // The whole file as UTF-8 text, a leading byte-order mark skipped; the empty text on failure.
  static bool LoadFile(const std::filesystem::path& filePath, std::string& buffer);
  // The whole file; none on failure.
  static bool LoadFile(const std::filesystem::path& filePath, std::optional<TMBBytes>& buffer);
  // Appends `data` to the file (created when missing); never truncates. The file is replaced in one
  // step by a copy that carries the old bytes and the new ones.
  static bool SaveFile(const std::filesystem::path& filePath, const TMBBytes& data);
  // Replaces the whole file in one step.
  static bool WriteFileAtomic(const std::filesystem::path& filePath, const TMBBytes& data);
  // Puts a finished file in the target's place in one step, its bytes on the disk first; on failure
  // the target is as it was.
  static bool MoveFileAtomic(const std::filesystem::path& from, const std::filesystem::path& target);
  // CRC-32 (IEEE 802.3, as zlib) of the whole file; 0 when it cannot be read.
  static uint32_t GetHash(const std::filesystem::path& filePath);
  // UTF-16 code units, low byte first.
  static TMBBytes GetBytes(std::string_view text);
  // UTF-8 without byte-order mark.
  static TMBBytes StrToByteArray(std::string_view text);

  // A name with no folder part: not empty, no "/" or "\", not "." or "..", no ":" (drive or stream),
  // no NUL or other control character.
  static bool IsBareFileName(std::string_view name);
  // folder / name when the name is bare; none otherwise.
  static std::optional<std::filesystem::path> PathInFolder(const std::filesystem::path& folder,
                                                           std::string_view name);
};

// A data file's name (without folder) and its CRC-32 as the sync found it.
class TMBMetaData {
 public:
  TMBMetaData(std::string fileName, uint32_t hash) : _fileName(std::move(fileName)), _hash(hash) {}
  const std::string& FileName() const { return _fileName; }
  uint32_t Hash() const { return _hash; }
  bool HasBareFileName() const { return TMBExternalData::IsBareFileName(_fileName); }

 private:
  std::string _fileName;
  uint32_t _hash;
};

}  // namespace tmb

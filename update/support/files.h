#pragma once
// File helpers that report failures with the system's error numbers (see errors.h).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace tmb::upd::files {

namespace fs = std::filesystem;

std::optional<int64_t> Length(const fs::path& path);  // none when absent
bool Exists(const fs::path& path);
// Seconds since 1970 (UTC) of the last write; none when absent.
std::optional<double> LastWriteUtc(const fs::path& path);
// The whole file when it exists and is at most `limit` bytes; none otherwise.
std::optional<std::vector<uint8_t>> ReadAll(const fs::path& path, int64_t limit);
void Remove(const fs::path& path);  // no error when absent
void Truncate(const fs::path& path, int64_t length);
void CreateDirectories(const fs::path& path);
// Moves `from` onto `to` in one rename, replacing it.
void Rename(const fs::path& from, const fs::path& to);
// Writes through a temporary beside the target ("<path>.<32 hex>.tmp"), flushed to the device, then one
// rename; the temporary never outlives the call.
void AtomicWrite(const fs::path& path, std::span<const uint8_t> bytes);
// Copies `source` over `target` at `offset` (no growth beyond what it writes) and flushes.
void Overwrite(const fs::path& target, int64_t offset, const fs::path& source);
// Writes the file afresh (tests and tools).
void WriteAll(const fs::path& path, std::span<const uint8_t> bytes);

}  // namespace tmb::upd::files

#pragma once
// Whole-file reading for the small files every layer loads (catalogues, settings, records, certificates),
// and their replacement whole or not at all: the new bytes go to a temporary file beside the old one,
// reach the disk and are moved over it in one step, so that an end at any moment (a crash, a full disk,
// the battery) leaves either the old file or the new one, never a part of either.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace base {

// The file's bytes; none when it cannot be opened or a read fails part way.
std::optional<std::string> ReadFile(const std::filesystem::path& path);

struct AtomicWriteOptions {
  unsigned mode = 0600;       // the file's rights, also over a temporary file left with others
  bool exclusive = false;     // the temporary file must not exist yet (its name is the writer's own)
  bool syncDirectory = true;  // the folder's entry flushed too, so that the move survives a crash
};

struct AtomicWriteResult {
  enum class Step { None, Create, Write, Flush, Close, Replace };
  Step failed = Step::None;
  int error = 0;  // errno of the step that failed
  explicit operator bool() const { return failed == Step::None; }
};

// Writes `bytes` to `temp` and moves it over `path`. On a failure the temporary file is removed and
// `path` is left as it was; the result names the step and its errno.
AtomicWriteResult WriteFileAtomically(const std::filesystem::path& path, const std::filesystem::path& temp,
                                      std::string_view bytes, const AtomicWriteOptions& options = {});

}  // namespace base

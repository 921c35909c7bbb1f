#pragma once
// Whole-file reading for the small files every layer loads (catalogues, settings, records, certificates).

#include <filesystem>
#include <optional>
#include <string>

namespace base {

// The file's bytes; none when it cannot be opened or a read fails part way.
std::optional<std::string> ReadFile(const std::filesystem::path& path);

}  // namespace base

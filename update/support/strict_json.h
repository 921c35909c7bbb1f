#pragma once
// A strict JSON reader for service replies: one object, nesting at most `max_depth`, no member twice in
// one object, nothing but white space after it. Integers stay apart from floats (nlohmann's kinds).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tmb::upd {

// Throws JsonReadError on any breach.
nlohmann::json ReadStrictObject(std::string_view text, int max_depth = 32);

}  // namespace tmb::upd
#include "update/support/json_error.h"
namespace tmb::upd {

// Member helpers with the readers' rules: absent or of another type gives the empty value.
std::string JsonString(const nlohmann::json& object, const char* key);
// A non-negative JSON integer that fits 64 bits; none otherwise.
std::optional<uint64_t> JsonUnsigned(const nlohmann::json& object, const char* key);
// Any JSON integer (signed) that fits 64 bits; none otherwise.
std::optional<int64_t> JsonInteger(const nlohmann::json& object, const char* key);

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view text);

}  // namespace tmb::upd

#pragma once

#include <climits>
#include <cstddef>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/math.h"

namespace engine {

// Readers of plain values in JSON assets. Assets may come from downloaded bundles, so every value is
// read as outside input: a value of the wrong kind, a number that is not finite or does not fit, an
// array of the wrong length and a missing key all read as absent. A float must be finite and within
// float range (converting a larger double to float is undefined).

// Each returns false and leaves *out as it was when the value is absent.
bool ReadFloat(const nlohmann::json& value, float* out);
bool ReadBool(const nlohmann::json& value, bool* out);
// Any number within [lo, hi], its fraction dropped.
bool ReadInt(const nlohmann::json& value, int* out, int lo = INT_MIN, int hi = INT_MAX);
// An array of exactly `count` floats; on failure nothing of out is written.
bool ReadFloats(const nlohmann::json& value, float* out, size_t count);

// The value under `key` of an object, or the fallback when the key is missing, the value is absent by
// the rules above, or `object` is not an object.
float FloatAt(const nlohmann::json& object, const char* key, float fallback);
int IntAt(const nlohmann::json& object, const char* key, int fallback, int lo = INT_MIN, int hi = INT_MAX);
bool BoolAt(const nlohmann::json& object, const char* key, bool fallback);
std::string StringAt(const nlohmann::json& object, const char* key, std::string fallback = {});
Vector2 Vector2At(const nlohmann::json& object, const char* key, Vector2 fallback);
Vector4 Vector4At(const nlohmann::json& object, const char* key, Vector4 fallback);

}  // namespace engine

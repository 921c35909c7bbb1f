/*
 * Converts parsed JSON values to plain C++ types and reports failure by return value. The Read
 * functions check kind and range before writing; the At functions look up a key through Find, then
 * use a Read function or, for strings, a direct kind test, and fall back when either step fails.
 */
#include "engine/json_values.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

namespace engine {
namespace {

// The result points into `object`, so it is valid only while that value lives unchanged.
const nlohmann::json* Find(const nlohmann::json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

}  // namespace

bool ReadFloat(const nlohmann::json& value, float* out) {
  if (!value.is_number()) return false;
  const double d = value.get<double>();
  // Tested while still a double: 1e39 is finite here but above float's maximum of about 3.4e38, so
  // it is refused.
  if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) return false;
  *out = static_cast<float>(d);
  return true;
}

bool ReadBool(const nlohmann::json& value, bool* out) {
  if (!value.is_boolean()) return false;
  *out = value.get<bool>();
  return true;
}

bool ReadInt(const nlohmann::json& value, int* out, int lo, int hi) {
  if (!value.is_number()) return false;
  const double d = value.get<double>();
  // Bounds apply before the fraction is dropped: with hi = 3, 3.7 is refused, while 2.9 gives 2.
  if (!(d >= lo && d <= hi)) return false;  // NaN fails both
  *out = static_cast<int>(d);
  return true;
}

bool ReadFloats(const nlohmann::json& value, float* out, size_t count) {
  if (!value.is_array() || value.size() != count) return false;
  float f = 0;
  // This pass reads into a scratch float, so [1, "x"] fails before out[0] is touched.
  for (const auto& v : value) {
    if (!ReadFloat(v, &f)) return false;
  }
  for (size_t i = 0; i < count; ++i) ReadFloat(value[i], &out[i]);
  return true;
}

float FloatAt(const nlohmann::json& object, const char* key, float fallback) {
  const nlohmann::json* v = Find(object, key);
  float f = fallback;
  return v && ReadFloat(*v, &f) ? f : fallback;
}

int IntAt(const nlohmann::json& object, const char* key, int fallback, int lo, int hi) {
  const nlohmann::json* v = Find(object, key);
  int i = fallback;
  return v && ReadInt(*v, &i, lo, hi) ? i : fallback;
}

bool BoolAt(const nlohmann::json& object, const char* key, bool fallback) {
  const nlohmann::json* v = Find(object, key);
  bool b = fallback;
  return v && ReadBool(*v, &b) ? b : fallback;
}

std::string StringAt(const nlohmann::json& object, const char* key, std::string fallback) {
  const nlohmann::json* v = Find(object, key);
  return v && v->is_string() ? v->get<std::string>() : fallback;
}

Vector2 Vector2At(const nlohmann::json& object, const char* key, Vector2 fallback) {
  const nlohmann::json* v = Find(object, key);
  // Left unset because it is read only after ReadFloats has filled both elements.
  float f[2];
  return v && ReadFloats(*v, f, 2) ? Vector2(f[0], f[1]) : fallback;
}

Vector4 Vector4At(const nlohmann::json& object, const char* key, Vector4 fallback) {
  const nlohmann::json* v = Find(object, key);
  float f[4];
  return v && ReadFloats(*v, f, 4) ? Vector4(f[0], f[1], f[2], f[3]) : fallback;
}

}  // namespace engine

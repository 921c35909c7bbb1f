/*
 * Holds typed key-value settings in memory and persists them as a JSON file. The constructor loads
 * the file; after that the setters change only the map and raise dirty_, and nothing reaches the
 * disk until Save is called, since the destructor does not save. mutex_ guards the map and dirty_
 * of one instance, while a separate mutex guards the slot of the shared instance that Game,
 * InstallGame and HasGame work on.
 */
#include "engine/settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/application.h"
#include "engine/base/files.h"
#include "engine/json_values.h"
#include "engine/log.h"

namespace engine {
namespace fs = std::filesystem;

namespace {

// Appends to the full name, so "settings.json" becomes "settings.json.tmp" in the same directory.
// Save and Load must agree on this name, or leftovers of a broken save would not be found.
std::filesystem::path TempPathFor(const fs::path& file) {
  fs::path temp = file;
  temp += ".tmp";
  return temp;
}

std::mutex& GameMutex() {
  static std::mutex m;
  return m;
}
std::unique_ptr<Settings>& GameSlot() {
  static std::unique_ptr<Settings> slot;
  return slot;
}

}  // namespace

Settings::Settings(fs::path file) : file_(std::move(file)) {
  Load();
}

Settings::~Settings() = default;

// Takes no lock because the constructor calls it before another thread can reach the object. It
// does not raise dirty_, so entries dropped here stay in the file until a later change is saved.
void Settings::Load() {
  std::error_code ec;
  fs::path temp = TempPathFor(file_);
  if (fs::exists(temp, ec)) {
    // A save that never reached its rename: the main file still holds the last complete save.
    Log::Warning("settings: removing unfinished save " + temp.string());
    fs::remove(temp, ec);
  }
  // A missing file is a normal first start: the map stays empty and nothing is logged.
  if (!fs::exists(file_, ec)) return;

  std::ifstream in(file_, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  nlohmann::json doc = nlohmann::json::parse(buffer.str(), nullptr, /*allow_exceptions=*/false);
  // The order of the tests matters: "values" may be indexed only once doc is known to be an object
  // that contains it. The damaged file itself is left in place until a later Save replaces it.
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("values") || !doc["values"].is_object()) {
    Log::Error("settings: " + file_.string() + " is damaged; starting with no settings");
    return;
  }
  for (const auto& [key, value] : doc["values"].items()) {
    // The JSON number's form picks the type: 2 loads as an int and 2.0 as a float. An entry of
    // 3000000000 is above 2147483647 and is dropped, while -5 takes the signed comparison and is
    // kept.
    if (value.is_number_integer()) {
      // Out-of-range integers come from a foreign writer; keep what fits. An unsigned value is
      // compared as unsigned: above INT64_MAX it would wrap to a negative number in a signed cast.
      const bool fits = value.is_number_unsigned()
                            ? value.get<unsigned long long>() <= static_cast<unsigned long long>(INT32_MAX)
                            : value.get<long long>() >= INT32_MIN && value.get<long long>() <= INT32_MAX;
      if (!fits) {
        Log::Warning("settings: dropping out-of-range int \"" + key + "\"");
        continue;
      }
      values_.emplace(key, static_cast<int>(value.get<long long>()));
    } else if (value.is_number_float()) {
      float f = 0;
      if (!ReadFloat(value, &f)) {
        Log::Warning("settings: dropping out-of-range float \"" + key + "\"");
        continue;
      }
      values_.emplace(key, f);
    } else if (value.is_string()) {
      values_.emplace(key, value.get<std::string>());
    } else {
      Log::Warning("settings: dropping \"" + key + "\" of unknown type");
    }
  }
}

// The stored type must match: a key written with SetFloat reads here as default_value, with no
// conversion. The other getters follow the same rule.
int Settings::GetInt(std::string_view key, int default_value) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it == values_.end()) return default_value;
  if (const int* v = std::get_if<int>(&it->second)) return *v;
  return default_value;
}

float Settings::GetFloat(std::string_view key, float default_value) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it == values_.end()) return default_value;
  if (const float* v = std::get_if<float>(&it->second)) return *v;
  return default_value;
}

std::string Settings::GetString(std::string_view key, std::string_view default_value) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it == values_.end()) return std::string(default_value);
  if (const std::string* v = std::get_if<std::string>(&it->second)) return *v;
  return std::string(default_value);
}

void Settings::SetInt(std::string_view key, int value) {
  std::lock_guard lock(mutex_);
  // Replaces an earlier value of whatever type, so the key's type is that of its last write.
  // dirty_ is raised even when the value is the same.
  values_.insert_or_assign(std::string(key), value);
  dirty_ = true;
}

void Settings::SetFloat(std::string_view key, float value) {
  std::lock_guard lock(mutex_);
  values_.insert_or_assign(std::string(key), value);
  dirty_ = true;
}

void Settings::SetString(std::string_view key, std::string_view value) {
  std::lock_guard lock(mutex_);
  values_.insert_or_assign(std::string(key), std::string(value));
  dirty_ = true;
}

bool Settings::HasKey(std::string_view key) const {
  std::lock_guard lock(mutex_);
  return values_.find(key) != values_.end();
}

void Settings::DeleteKey(std::string_view key) {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  // Deleting an absent key leaves dirty_ alone and so causes no needless write.
  if (it == values_.end()) return;
  values_.erase(it);
  dirty_ = true;
}

void Settings::DeleteAll() {
  std::lock_guard lock(mutex_);
  // Must come before clear(), which would hide whether there was anything to remove.
  if (!values_.empty()) dirty_ = true;
  values_.clear();
}

bool Settings::dirty() const {
  std::lock_guard lock(mutex_);
  return dirty_;
}

std::vector<std::string> Settings::Keys() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> keys;
  keys.reserve(values_.size());
  for (const auto& [k, v] : values_) keys.push_back(k);
  return keys;
}

// The lock is held through the file write, so other threads' reads and changes wait for the disk.
// In return no change can slip in between the copy of the map and the clearing of dirty_.
bool Settings::Save() {
  std::lock_guard lock(mutex_);
  if (!dirty_) return true;

  nlohmann::json values = nlohmann::json::object();
  for (const auto& [key, value] : values_) {
    if (const int* i = std::get_if<int>(&value)) {
      values[key] = *i;
    } else if (const float* f = std::get_if<float>(&value)) {
      // Widening to double is exact, and a whole number is still written with a fraction, as in
      // 2.0, so Load gives it back as a float.
      values[key] = static_cast<double>(*f);
    } else {
      values[key] = std::get<std::string>(value);
    }
  }
  nlohmann::json doc = {{"format", 1}, {"values", std::move(values)}};
  // Replace invalid UTF-8 rather than throw: a setting written with stray bytes must not stop the save.
  std::string text = doc.dump(1, ' ', false, nlohmann::json::error_handler_t::replace);
  text.push_back('\n');

  std::error_code ec;
  if (file_.has_parent_path()) fs::create_directories(file_.parent_path(), ec);
  fs::path temp = TempPathFor(file_);
  const base::AtomicWriteResult written = base::WriteFileAtomically(file_, temp, text);
  if (!written) {
    const bool replacing = written.failed == base::AtomicWriteResult::Step::Replace;
    Log::Error("settings: cannot " + (replacing ? "replace " + file_.string() : "write " + temp.string()) +
               ": " + std::strerror(written.error));
    // dirty_ stays set, so the next Save tries again.
    return false;
  }
  dirty_ = false;
  return true;
}

Settings& Settings::Game() {
  std::lock_guard lock(GameMutex());
  auto& slot = GameSlot();
  // Created on first use, which reads the file while the slot is locked. Installing an instance
  // beforehand keeps the default file from being opened.
  if (!slot) slot = std::make_unique<Settings>(Application::PersistentDataPath() / "settings.json");
  return *slot;
}

// Destroys the previous instance without saving it, so references obtained from Game() earlier
// must no longer be used. After installing null, the next Game() creates the default one.
void Settings::InstallGame(std::unique_ptr<Settings> settings) {
  std::lock_guard lock(GameMutex());
  GameSlot() = std::move(settings);
}

bool Settings::HasGame() {
  std::lock_guard lock(GameMutex());
  return GameSlot() != nullptr;
}

}  // namespace engine

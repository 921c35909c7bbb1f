#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

// Stored settings by key, kept in one JSON file:
//   {"format": 1, "values": {"KEY": 3, "RATE": 0.5, "NAME": "text"}}
// A JSON integer is an int setting, a JSON number with a fraction or exponent a float, a JSON string a
// string. Typed getters return the default when the key holds another type, like a missing key.
// Save() writes "<file>.tmp", flushes it to disk and renames it over the file, so the file on disk is
// always a complete earlier save. A leftover temp file (a crash mid-save) is ignored and removed on open;
// a torn or garbled file counts as empty and is logged as an error.
class Settings {
 public:
  using Value = std::variant<int, float, std::string>;

  explicit Settings(std::filesystem::path file);
  ~Settings();
  Settings(const Settings&) = delete;
  Settings& operator=(const Settings&) = delete;

  int GetInt(std::string_view key, int default_value = 0) const;
  float GetFloat(std::string_view key, float default_value = 0.0f) const;
  std::string GetString(std::string_view key, std::string_view default_value = {}) const;

  void SetInt(std::string_view key, int value);
  void SetFloat(std::string_view key, float value);
  void SetString(std::string_view key, std::string_view value);

  bool HasKey(std::string_view key) const;
  void DeleteKey(std::string_view key);
  void DeleteAll();

  // Writes the settings when they changed since the last save or load. False (and logged) on failure;
  // the file then still holds the previous save.
  bool Save();
  bool dirty() const;

  std::vector<std::string> Keys() const;
  const std::filesystem::path& file() const { return file_; }

  // The game's own settings. The runtime or the executable installs it; until then a first use opens
  // "settings.json" under the application's persistent-data folder.
  static Settings& Game();
  static void InstallGame(std::unique_ptr<Settings> settings);  // nullptr drops the current one
  static bool HasGame();

 private:
  void Load();

  std::filesystem::path file_;
  mutable std::mutex mutex_;
  std::map<std::string, Value, std::less<>> values_;
  bool dirty_ = false;
};

}  // namespace engine

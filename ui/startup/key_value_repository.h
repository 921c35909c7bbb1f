#pragma once

// A tree of string-keyed folders addressed by slash-separated path keys ("Product/Version/Compact"):
// a key whose value is a folder ends in "/", the empty key is the root. Values are JSON values; a
// number written without a decimal point is an integer, any other a double.
//
// ApplicationConfig holds the one repository loaded from the packaged "ApplicationConfig.json".

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace tmb {

class KeyValueRepository {
 public:
  using Value = nlohmann::ordered_json;

  // The values stay behind a pointer so that this header needs only the JSON declarations.
  KeyValueRepository();
  KeyValueRepository(const KeyValueRepository& other);
  KeyValueRepository& operator=(const KeyValueRepository& other);
  ~KeyValueRepository();

  // The value, the folder itself for an empty leaf, or nullptr when absent.
  const Value* Get(std::string_view pathKey) const;
  bool GetBool(std::string_view pathKey) const;
  int64_t GetLong(std::string_view pathKey) const;
  double GetDouble(std::string_view pathKey) const;
  // nullptr when absent or not a string.
  const std::string* GetString(std::string_view pathKey) const;
  const Value* GetList(std::string_view pathKey) const;
  const Value* GetDictionary(std::string_view pathKey) const;
  const Value& GetRoot() const { return *root_; }

  // False when refused (the key exists and overwrite is off). Throws std::invalid_argument for a root
  // value that is not a folder, and std::runtime_error for a path through a value that is not one.
  bool Set(std::string_view pathKey, Value val, bool overwrite);
  bool SetRoot(Value val);
  void Clear();

 private:
  const Value* FindPath(std::string_view path) const;
  Value* FindOrCreatePath(std::string_view path);
  std::unique_ptr<Value> root_;
};

struct ApplicationConfig {
  static constexpr const char* FileName = "ApplicationConfig.json";
  static std::string GetFileName() { return FileName; }
  static KeyValueRepository& Repos();
  // Where the packaged-data folder is (the application's resources by default).
  static std::filesystem::path& PackagedDataFolder();
  // Reads the file into Repos; a missing, empty or non-object file leaves an empty repository. Calls
  // `done` when the content is in place (at once for a direct read; a "://" folder is fetched).
  static void LoadFile(std::function<void()> done = {});
  // Parses settings text; anything but a JSON object gives an empty folder.
  static KeyValueRepository::Value Parse(std::string_view text);
};

}  // namespace tmb

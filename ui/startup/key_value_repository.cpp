/*
 * Keeps settings in one ordered JSON tree and finds values by walking a slash-separated path
 * through it. FindPath walks for the readers; FindOrCreatePath walks for Set and builds the
 * folders that are missing. Folders are stored under names that keep their slash, so a folder "a/"
 * and a plain value "a" are told apart. LoadFile reads the packaged settings from disk or over the
 * web, passes the text through Parse and replaces the root of the shared repository.
 */
#include "ui/startup/key_value_repository.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/log.h"
#include "engine/web_request.h"

namespace tmb {

namespace {
// Splits "a/b/leaf" into ("a/b/", "leaf").
std::pair<std::string_view, std::string_view> SplitLeaf(std::string_view key) {
  const size_t slash = key.rfind('/');
  if (slash == std::string_view::npos) return {std::string_view(), key};
  return {key.substr(0, slash + 1), key.substr(slash + 1)};
}
}  // namespace

KeyValueRepository::KeyValueRepository() : root_(std::make_unique<Value>(Value::object())) {}
KeyValueRepository::KeyValueRepository(const KeyValueRepository& other)
    : root_(std::make_unique<Value>(*other.root_)) {}
// Copies the whole tree into the existing root, so the two repositories share nothing afterwards.
KeyValueRepository& KeyValueRepository::operator=(const KeyValueRepository& other) {
  if (this != &other) *root_ = *other.root_;
  return *this;
}
// Defined here because unique_ptr needs the complete Value type to delete it, and the header only
// declares it.
KeyValueRepository::~KeyValueRepository() = default;

bool KeyValueRepository::SetRoot(Value val) {
  return Set("", std::move(val), true);
}
void KeyValueRepository::Clear() {
  *root_ = Value::object();
}

// For "Product/Version/" it looks up "Product/" and then "Version/" inside it. Text after the last
// slash is not looked at, and an empty path gives the root.
const KeyValueRepository::Value* KeyValueRepository::FindPath(std::string_view path) const {
  const Value* folder = root_.get();
  size_t start = 0;
  while (start < path.size()) {
    const size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) break;
    const std::string segment(path.substr(start, slash - start + 1));
    auto it = folder->find(segment);
    if (it == folder->end() || !it->is_object()) return nullptr;
    folder = &*it;
    start = slash + 1;
  }
  return folder;
}

// A folder made here starts empty, so once one is created the rest of the path is created too; the
// throw can come only before anything was added.
KeyValueRepository::Value* KeyValueRepository::FindOrCreatePath(std::string_view path) {
  Value* folder = root_.get();
  size_t start = 0;
  while (start < path.size()) {
    const size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) break;
    const std::string segment(path.substr(start, slash - start + 1));
    auto it = folder->find(segment);
    if (it == folder->end()) {
      (*folder)[segment] = Value::object();
      folder = &(*folder)[segment];
    } else if (!it->is_object()) {
      throw std::runtime_error("Path runs through a value that is not a folder: " + segment);
    } else {
      folder = &*it;
    }
    start = slash + 1;
  }
  return folder;
}

// The pointer leads into the tree itself: a later Set, SetRoot or Clear can move or replace what
// it points to. A folder is found with its slash, as "a/"; "a" finds only a plain value.
const KeyValueRepository::Value* KeyValueRepository::Get(std::string_view pathKey) const {
  auto [folderPath, leaf] = SplitLeaf(pathKey);
  const Value* folder = FindPath(folderPath);
  if (!folder) return nullptr;
  if (leaf.empty()) return folder;
  auto it = folder->find(std::string(leaf));
  return it == folder->end() ? nullptr : &*it;
}

bool KeyValueRepository::GetBool(std::string_view k) const {
  const Value* v = Get(k);
  return v && v->is_boolean() && v->get<bool>();
}
// The parser stores a number without a minus sign as unsigned, so both kinds are accepted.
// 9223372036854775808, one above INT64_MAX, gives 0, as do doubles and absent keys.
int64_t KeyValueRepository::GetLong(std::string_view k) const {
  const Value* v = Get(k);
  if (!v) return 0;
  if (v->is_number_integer() && !v->is_number_unsigned()) return v->get<int64_t>();
  if (v->is_number_unsigned() && v->get<uint64_t>() <= static_cast<uint64_t>(INT64_MAX))
    return v->get<int64_t>();
  return 0;
}
// An integer does not count: 5 gives 0.0, while 5.0 gives 5.
double KeyValueRepository::GetDouble(std::string_view k) const {
  const Value* v = Get(k);
  return v && v->is_number_float() ? v->get<double>() : 0.0;
}
const std::string* KeyValueRepository::GetString(std::string_view k) const {
  const Value* v = Get(k);
  return v && v->is_string() ? v->get_ptr<const std::string*>() : nullptr;
}
const KeyValueRepository::Value* KeyValueRepository::GetList(std::string_view k) const {
  const Value* v = Get(k);
  return v && v->is_array() ? v : nullptr;
}
const KeyValueRepository::Value* KeyValueRepository::GetDictionary(std::string_view k) const {
  const Value* v = Get(k);
  return v && v->is_object() ? v : nullptr;
}

// One trailing slash of the key is dropped and the value decides the stored name: an object set at
// "a/b" lands in folder "a/" as "b/", a number set at "a/b/" as "b".
bool KeyValueRepository::Set(std::string_view pathKey, Value val, bool overwrite) {
  if (pathKey.empty()) {
    if (!val.is_object())
      throw std::invalid_argument("Empty pathKey indicates Root, whose value must be an IDictionary<> type.");
    // The root always exists, so without overwrite it is refused each time.
    if (!overwrite) return false;
    *root_ = std::move(val);
    return true;
  }
  std::string_view key = pathKey;
  if (key.back() == '/') key.remove_suffix(1);
  auto [folderPath, leafView] = SplitLeaf(key);
  std::string leaf(leafView);
  if (val.is_object()) leaf += "/";
  Value* folder = FindOrCreatePath(folderPath);
  // Only the exact stored name counts as existing: "b" and "b/" are separate entries.
  if (folder->contains(leaf) && !overwrite) return false;
  (*folder)[leaf] = std::move(val);
  return true;
}

KeyValueRepository& ApplicationConfig::Repos() {
  static KeyValueRepository repos;
  return repos;
}

std::filesystem::path& ApplicationConfig::PackagedDataFolder() {
  static std::filesystem::path folder = "resources";
  return folder;
}

KeyValueRepository::Value ApplicationConfig::Parse(std::string_view text) {
  // The last argument turns exceptions off, so bad text comes back as a discarded value.
  auto v = KeyValueRepository::Value::parse(text.begin(), text.end(), nullptr, false);
  if (v.is_discarded() || !v.is_object()) return KeyValueRepository::Value::object();
  return v;
}

void ApplicationConfig::LoadFile(std::function<void()> done) {
  const std::string folder = PackagedDataFolder().string();
  if (folder.find("://") != std::string::npos) {
    auto request = engine::WebRequest::Create(folder + "/" + FileName, "GET");
    request->SetTimeoutSeconds(15);
    request->SetMaxResponseBytes(1u << 20);
    request->OnCompleted([done](engine::WebRequest& r) {
      // A failed request is parsed as empty text, so the root becomes an empty folder and done
      // still runs.
      Repos().SetRoot(Parse(r.succeeded() ? r.text() : std::string()));
      if (done) done();
    });
    request->Send();
    return;
  }
  std::ifstream in(PackagedDataFolder() / FileName, std::ios::binary);
  if (!in) {
    engine::Log::Error(std::string("Cannot read ") + FileName);
    Repos().SetRoot(KeyValueRepository::Value::object());
  } else {
    std::ostringstream s;
    s << in.rdbuf();
    Repos().SetRoot(Parse(s.str()));
  }
  if (done) done();
}

}  // namespace tmb

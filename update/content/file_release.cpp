/*
 * Turns a signed envelope into a release the rest of the content code can rely on. Verify splits
 * the text into payload and signature, checks the signature, and only then parses the payload,
 * compares it with what the caller expects and runs Validate on its structure. FromJson is lenient
 * on purpose of order: absent or mistyped fields become empty or zero values, which the later
 * checks refuse, so its result means nothing until Verify has returned it.
 */
#include "update/content/file_release.h"

#include <set>
#include <unordered_map>
#include <unordered_set>

#include "engine/base/pattern.h"
#include "update/support/errors.h"
#include "update/support/strict_json.h"

namespace tmb::upd {

namespace {

const base::Pattern& Atom() {
  static const base::Pattern r("[a-zA-Z0-9][a-zA-Z0-9_.-]{0,159}");
  return r;
}
const base::Pattern& Digest() {
  static const base::Pattern r("[0-9a-f]{64}");
  return r;
}
using base::EndsWith;
// True for the empty string as well.
bool Blank(const std::string& s) {
  return s.find_first_not_of(" \t\r\n\v\f") == std::string::npos;
}

}  // namespace

void FileRelease::Validate() const {
  const char* identity = "Missing content identity.";
  if (!Atom().Matches(pack) || !Atom().Matches(release) || !files || files->empty() || files->size() > 4096 ||
      !keys || keys->empty())
    throw InvalidDataError(identity);
  std::set<std::string> seen_keys;
  for (const auto& k : *keys)
    if (Blank(k) || !seen_keys.insert(k).second) throw InvalidDataError(identity);
  std::unordered_map<std::string, const ContentFile*> table;
  const bool catalog_ok = catalog == "catalog.bin" || catalog == "catalog.json";
  for (const auto& f : *files) {
    // The null test comes first because FromJson stores null for an entry that isn't an object.
    // The path must be exactly release and id: release "r12" with id "a.bundle" allows only
    // "r12/a.bundle". Sizes run from 1 byte to 2^34 (17179869184), and the dependency list must be
    // present even if it is empty.
    bool ok = f && Atom().Matches(f->id) && !table.count(f->id) && f->path == release + "/" + f->id &&
              Digest().Matches(f->sha256) && f->bytes >= 1 && f->bytes <= (int64_t{1} << 34) &&
              f->dependencies && (EndsWith(f->id, ".bundle") || (f->id == catalog && catalog_ok));
    if (!ok) throw InvalidDataError("Invalid content file.");
    table[f->id] = f.get();
  }
  if (!catalog_ok) throw InvalidDataError("Invalid catalog.");
  std::unordered_set<std::string> finished;
  std::vector<std::string> path;
  std::unordered_set<std::string> on_path;
  // Depth-first walk over the dependencies. An id already on the current path is a cycle: catalog,
  // a, b, then a again throws. Finished ids return at once, so a shared bundle is walked only
  // once, and the path limit bounds the recursion.
  std::function<void(const std::string&)> visit = [&](const std::string& id) {
    if (finished.count(id)) return;
    if (path.size() > 128 || on_path.count(id) || !table.count(id))
      throw InvalidDataError("Broken content dependency.");
    path.push_back(id);
    on_path.insert(id);
    for (const auto& d : *table[id]->dependencies) visit(d);
    path.pop_back();
    on_path.erase(id);
    finished.insert(id);
  };
  // Starting here also proves that the catalog is among the files, which AddressableFiles::Load
  // relies on.
  visit(catalog);
  // Ids are unique by now, so a smaller count means that some file can't be reached from the
  // catalog.
  if (finished.size() != files->size()) throw InvalidDataError("Orphaned content file.");
}

ReleasePtr FileRelease::Verify(const Bytes& envelope, const RsaPublicKey& key, const Deserialize& deserialize,
                               const std::string& expected_pack, bool required, const std::string& platform,
                               int32_t installed, int32_t floor) {
  if (envelope.empty() || envelope.size() > kMaxEnvelope)
    throw InvalidDataError("Invalid content envelope length.");
  std::string text;
  text.reserve(envelope.size());
  // Bytes outside ASCII become '?', which isn't in the Base64 alphabet.
  for (uint8_t b : envelope) text += b > 127 ? '?' : static_cast<char>(b);
  size_t a = text.find_first_not_of(" \t\r\n\v\f");
  size_t z = text.find_last_not_of(" \t\r\n\v\f");
  text = a == std::string::npos ? std::string() : text.substr(a, z - a + 1);
  size_t dot = text.find('.');
  // Exactly one dot must separate the two parts, and the key must have at least 256 bytes, which
  // is 2048 bits.
  if (dot == std::string::npos || text.find('.', dot + 1) != std::string::npos || key.ModulusLength() < 256)
    throw InvalidDataError("Invalid content envelope.");
  Bytes payload = Base64Decode(text.substr(0, dot));
  Bytes signature = Base64Decode(text.substr(dot + 1));
  // Covers the decoded payload bytes and comes before parsing, so no field of an unsigned release
  // is ever read.
  if (!RsaVerifySha256(key, payload, signature)) throw InvalidDataError("Untrusted content release.");
  std::string json(payload.begin(), payload.end());
  if (!IsValidUtf8(json)) throw ArgumentError("Invalid UTF-8 in the content release.", "bytes");
  std::shared_ptr<FileRelease> r = deserialize ? deserialize(json) : nullptr;
  // The installed version must lie within the release's range, both ends included: 30 to 45
  // accepts 40 and 45 but not 46. A revision equal to the floor passes. A missing deserializer
  // ends here too, as a null release.
  if (!r || r->schema != 1 || r->pack != expected_pack || r->required != required ||
      r->platform != platform || r->minVersion < 1 || r->minVersion > installed ||
      r->maxVersion < installed || r->revision < 1 || r->revision < floor)
    throw InvalidDataError("Incompatible content release.");
  r->Validate();
  return r;
}

std::shared_ptr<FileRelease> FileRelease::FromJson(const std::string& text) {
  nlohmann::json o = ReadStrictObject(text, 32);
  auto r = std::make_shared<FileRelease>();
  auto i32 = [&](const char* k) {
    auto v = JsonInteger(o, k);
    if (!v) return 0;
    // Refused before the cast, which would turn 4294967297 into 1 and let it pass as a valid
    // schema.
    if (*v < INT32_MIN || *v > INT32_MAX) throw FormatError(std::string("Out of range: ") + k);
    return static_cast<int32_t>(*v);
  };
  r->schema = i32("schema");
  r->revision = i32("revision");
  r->minVersion = i32("minVersion");
  r->maxVersion = i32("maxVersion");
  r->pack = JsonString(o, "pack");
  r->release = JsonString(o, "release");
  r->platform = JsonString(o, "platform");
  r->catalog = JsonString(o, "catalog");
  r->required = o.contains("required") && o["required"].is_boolean() && o["required"].get<bool>();
  // Keeps a place for an entry that isn't a string, as an empty one. Validate then refuses it, as
  // a blank key or as a dependency no file matches.
  auto strings = [](const nlohmann::json& a) {
    std::vector<std::string> v;
    for (const auto& x : a) v.push_back(x.is_string() ? x.get<std::string>() : std::string());
    return v;
  };
  if (o.contains("keys") && o["keys"].is_array()) r->keys = strings(o["keys"]);
  if (o.contains("files") && o["files"].is_array()) {
    std::vector<std::shared_ptr<const ContentFile>> files;
    for (const auto& f : o["files"]) {
      if (!f.is_object()) {
        // Kept as null instead of skipped, so that Validate refuses the whole release.
        files.push_back(nullptr);
        continue;
      }
      auto c = std::make_shared<ContentFile>();
      c->id = JsonString(f, "id");
      c->path = JsonString(f, "path");
      c->sha256 = JsonString(f, "sha256");
      // An absent size becomes 0, which is below the minimum Validate accepts.
      c->bytes = JsonInteger(f, "bytes").value_or(0);
      if (f.contains("dependencies") && f["dependencies"].is_array())
        c->dependencies = strings(f["dependencies"]);
      files.push_back(c);
    }
    r->files = std::move(files);
  }
  return r;
}

}  // namespace tmb::upd

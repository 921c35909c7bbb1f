#pragma once
// Signed content releases for the loopback update server: bundles whose bytes name their key, a
// catalog mapping every key to its bundle, and the manifest that lists them. Tests and the run
// command publish the same form.

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/update_server/update_server.h"

namespace tmb::updserver {

struct SampleRelease {
  std::string pack;
  std::string json;                          // the manifest, to be signed into an envelope
  std::map<std::string, std::string> files;  // path below the content origin -> bytes
};

inline SampleRelease MakeRelease(const std::string& pack, bool required, const std::vector<std::string>& keys,
                                 const std::string& type, int revision, const std::string& tag,
                                 size_t unit = 3000) {
  SampleRelease r;
  r.pack = pack;
  std::string rel = pack + "-r" + std::to_string(revision);
  nlohmann::json locations = nlohmann::json::array();
  nlohmann::json files = nlohmann::json::array();
  std::vector<std::string> bundles;
  for (size_t i = 0; i < keys.size(); ++i) {
    std::string id = "b" + std::to_string(i + 1) + ".bundle";
    std::string bytes = "asset " + keys[i] + " " + tag + std::string(unit * (i + 1), 'm');
    r.files[rel + "/" + id] = bytes;
    files.push_back({{"id", id},
                     {"path", rel + "/" + id},
                     {"sha256", Sha256Hex(bytes)},
                     {"bytes", bytes.size()},
                     {"dependencies", nlohmann::json::array()}});
    locations.push_back({{"key", keys[i]}, {"type", type}, {"id", "{Root}/" + id}, {"bundle", true}});
    bundles.push_back(id);
  }
  std::string catalog = nlohmann::json{{"locations", locations}}.dump();
  r.files[rel + "/catalog.json"] = catalog;
  files.push_back({{"id", "catalog.json"},
                   {"path", rel + "/catalog.json"},
                   {"sha256", Sha256Hex(catalog)},
                   {"bytes", catalog.size()},
                   {"dependencies", bundles}});
  r.json = nlohmann::json{{"schema", 1},           {"revision", revision},
                          {"minVersion", 1},       {"maxVersion", 100},
                          {"pack", pack},          {"release", rel},
                          {"platform", "Android"}, {"catalog", "catalog.json"},
                          {"required", required},  {"keys", keys},
                          {"files", files}}
               .dump();
  return r;
}

// Publishes a release under `base` ("/content/<app>/"): the signed manifest and its files.
inline void Publish(UpdateServer& server, const TestSigner& signer, const std::string& base,
                    const SampleRelease& r) {
  server.Put(base + r.pack + ".manifest", signer.Envelope(r.json));
  for (const auto& [path, bytes] : r.files) server.Put(base + path, bytes);
}

}  // namespace tmb::updserver

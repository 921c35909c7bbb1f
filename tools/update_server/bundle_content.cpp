/*
 * Turns the packer's output folder into files that an UpdateServer can serve, then alters them on
 * demand. Load must succeed before the rest is of use: it fills the base address, the catalogue
 * and an in-memory copy of each listed bundle. Publishing and the drills then work from that
 * memory, never from disk, and PathOf derives a bundle's address from the catalogue's current
 * revision.
 */
#include "tools/update_server/bundle_content.h"

#include "engine/base/files.h"

namespace tmb::updserver {

using Json = nlohmann::ordered_json;

bool BundleContent::Load(const std::filesystem::path& content) {
  auto settingsText = base::ReadFile(content / "packaged" / "ApplicationConfig.json");
  if (!settingsText) return false;
  // With exceptions turned off, broken JSON parses to a discarded value, which is_object() then
  // rejects, so bad text ends in false rather than a throw.
  const Json settings = Json::parse(*settingsText, nullptr, false);
  if (!settings.is_object() || !settings.contains("Product/")) return false;
  const Json& product = settings["Product/"];
  const std::string version = product.value("Version/", Json::object()).value("Compact", "");
  ending_ = product.value("BundleFileExt", "");
  catalogueFile_ = product.value("CatalogueFile", "");
  if (version.empty() || catalogueFile_.empty()) return false;
  base_ = "/bundles/Android/" + version + "/";
  auto catalogueText = base::ReadFile(content / "bundles" / catalogueFile_);
  if (!catalogueText) return false;
  catalogue_ = Json::parse(*catalogueText, nullptr, false);
  if (!catalogue_.is_object()) return false;
  // One listed bundle without its file fails the whole load, so after success bytes_ has an entry
  // for each catalogue name.
  for (const auto& [name, entry] : catalogue_.items()) {
    auto bytes = base::ReadFile(content / "bundles" / (name + ending_));
    if (!bytes) return false;
    bytes_[name] = std::move(*bytes);
  }
  return true;
}

std::string BundleContent::PathOf(const std::string& name) const {
  if (!catalogue_.contains(name)) return {};
  // With base "/bundles/Android/1.2/", revision 7 and ending ".bin", the name "cats" gives
  // "/bundles/Android/1.2/7/cats.bin".
  return base_ + std::to_string(catalogue_[name]["rev#"].get<int64_t>()) + "/" + name + ending_;
}

int64_t BundleContent::SizeOf(const std::string& name) const {
  auto it = bytes_.find(name);
  return it == bytes_.end() ? 0 : static_cast<int64_t>(it->second.size());
}

void BundleContent::Publish(UpdateServer& server) {
  for (const auto& [name, bytes] : bytes_) server.Put(PathOf(name), bytes);
  server.Put(base_ + catalogueFile_, catalogue_.dump(2), "application/json");
}

bool BundleContent::Cut(UpdateServer& server, const std::string& name) {
  if (!Has(name)) return false;
  // Integer division rounds down: a bundle of 1001 bytes is cut after 500.
  server.AddFault(PathOf(name), Fault{.cut_after = SizeOf(name) / 2});
  return true;
}

bool BundleContent::Flip(UpdateServer& server, const std::string& name) {
  if (!Has(name)) return false;
  server.AddFault(PathOf(name), Fault{.flip_byte = true});
  return true;
}

bool BundleContent::Remove(UpdateServer& server, const std::string& name) {
  if (!Has(name)) return false;
  server.Remove(PathOf(name));
  return true;
}

bool BundleContent::SetRevision(UpdateServer& server, const std::string& name, int64_t revision) {
  if (!Has(name) || revision < 0) return false;
  // PathOf reads the revision from the catalogue, so the old path has to go before the next line
  // changes it; afterwards the same call yields the new path.
  server.Remove(PathOf(name));
  catalogue_[name]["rev#"] = revision;
  // bytes_ outlives a Remove drill, so this also brings back a bundle that was removed earlier.
  server.Put(PathOf(name), bytes_[name]);
  server.Put(base_ + catalogueFile_, catalogue_.dump(2), "application/json");
  return true;
}

}  // namespace tmb::updserver

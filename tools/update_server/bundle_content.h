#pragma once
// The client's asset bundles on the loopback content server, as the build packed them
// (tools/bundle_packer): the catalogue and each bundle at the settings' base address, the bundle
// under its revision's folder ("<base><rev#>/<name><ending>"). A name or revision the server does not
// hold answers 404, a range past the end 416 (the server's own rules). The drills change what it
// holds: a bundle published again at another revision, a bundle removed, its next reply cut or
// damaged. The version and service-state files are served beside them.

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/update_server/update_server.h"

namespace tmb::updserver {

class BundleContent {
 public:
  // `content` is the packer's output folder (its "bundles" and "packaged"); the settings give the
  // version, catalogue file and ending, the base is "/bundles/Android/<version>/". False when it holds
  // no packed content.
  bool Load(const std::filesystem::path& content);
  void Publish(UpdateServer& server);

  std::string Base() const { return base_; }
  std::string PathOf(const std::string& name) const;
  int64_t SizeOf(const std::string& name) const;
  bool Has(const std::string& name) const { return catalogue_.contains(name); }

  // The drills; each answers false for a bundle the catalogue lacks.
  bool Cut(UpdateServer& server, const std::string& name);     // the next reply ends at half its bytes
  bool Flip(UpdateServer& server, const std::string& name);    // the next reply has a byte flipped
  bool Remove(UpdateServer& server, const std::string& name);  // the file goes; the catalogue keeps it
  bool SetRevision(UpdateServer& server, const std::string& name, int64_t revision);

 private:
  std::string base_, ending_, catalogueFile_;
  nlohmann::ordered_json catalogue_;
  std::map<std::string, std::string> bytes_;
};

}  // namespace tmb::updserver

#pragma once
// The client with its assets from the content server's bundles (the main job's --asset-bundles): a
// resources folder without what the bundles carry, so that what the client shows on this road comes
// from the bundles it fetched.

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/application.h"
#include "engine/bundles/asset_bundle.h"
#include "engine/runtime.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/tamblet_run.h"
#include "ui/windows/standard_dialogs.h"

namespace tmb::app::testing::bundle_road {

namespace fs = std::filesystem;

// The build's packed content, beside the client's executable.
inline fs::path Content() {
  return fs::path(TMB_TAMBLET).parent_path() / "content";
}

inline std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The catalogue's bundles, in its order.
inline std::vector<std::string> BundleNames() {
  std::vector<std::string> names;
  const auto catalogue = nlohmann::ordered_json::parse(ReadAll(Content() / "bundles" / "catalogue.json"));
  for (const auto& [name, entry] : catalogue.items()) names.push_back(name);
  return names;
}

// Bundles the loaders read from the resources on the bundle road as well: the cats' templates and
// textures (their synchronous loaders find no loaded bundle of theirs), the accessories (always from
// the resources) and the seed, made by the one-source loader.
inline bool ReadFromResourcesToo(const std::string& bundle) {
  return bundle == "Prefabs_Cat" || bundle == "Cat" || bundle == "Prefabs_Cat_Acc";
}

class BundleRoad : public RunningClient {
 protected:
  void SetUp() override {
    RunningClient::SetUp();
    ASSERT_FALSE(peers_->Content().empty()) << "the build packed no content";
    // The resources without what the bundles carry.
    resources_ = dir_ / "resources";
    fs::create_directories(dir_);
    fs::copy(TMB_SOURCE_DIR "/app/resources", resources_, fs::copy_options::recursive);
    int hidden = 0;
    for (const std::string& name : BundleNames()) {
      if (ReadFromResourcesToo(name)) continue;
      std::map<std::string, std::string> entries;
      std::string error;
      ASSERT_TRUE(
          engine::BundleArchive::Read(ReadAll(Content() / "bundles" / (name + ".bnd")), &entries, &error))
          << name << ": " << error;
      for (const auto& [file, bytes] : entries)
        if (file != "catalogue.json" && fs::remove(resources_ / file)) ++hidden;
    }
    fs::remove(resources_ / "Prefabs/Tree/TMB_BG_Seed.template.json");
    fs::copy(TMB_SOURCE_DIR "/app/resources/Prefabs/Tree/TMB_BG_Seed.template.json",
             resources_ / "Prefabs/Tree/TMB_BG_Seed.template.json");
    ASSERT_GT(hidden, 100) << "the bundles carry few of the resources";
  }
  void TearDown() override {
    engine::Application::SetInternetReachability(engine::Reachability::kViaLocalArea);
    RunningClient::TearDown();
  }

  RoadOptions BundleOptions(bool https = true) {
    RoadOptions o = Options(https);
    o.assetBundles = true;
    o.resources = resources_;
    return o;
  }

  // An earlier start on this device, by the executable with the bundle option: it leaves every bundle
  // of the catalogue in the device's cache.
  void EarlierStart() {
    const RunOutput run =
        Tamblet(ServersArgs(peers_->Addresses(), dir_ / "certs") + " --asset-bundles --data " +
                dir_.string() + " --resources " + resources_.string() + " --frames 5");
    ASSERT_EQ(run.status, 0) << run.All();
    ASSERT_TRUE(run.Has("house built:")) << run.All();
    seenBefore_ = peers_->BundleRequests().size();
  }

  // The content server's requests since the earlier start, of one bundle's file ("" for every
  // bundle's).
  std::vector<LocalPeers::BundleRequest> Requests(const std::string& bundle = "") {
    std::vector<LocalPeers::BundleRequest> out;
    const auto all = peers_->BundleRequests();
    for (size_t i = seenBefore_; i < all.size(); ++i) {
      const std::string& path = all[i].path;
      const bool isBundle = path.size() > 4 && path.compare(path.size() - 4, 4, ".bnd") == 0;
      if (bundle.empty() ? isBundle : path.ends_with("/" + bundle + ".bnd")) out.push_back(all[i]);
    }
    return out;
  }

  static std::vector<std::string> Notes(const RoadReport& r, const std::string& prefix) {
    std::vector<std::string> out;
    for (const RoadStep& s : r.steps)
      if (s.name.rfind(prefix, 0) == 0) out.push_back(s.name);
    return out;
  }
  static int Index(const RoadReport& r, const std::string& prefix) {
    for (size_t i = 0; i < r.steps.size(); ++i)
      if (r.steps[i].name.rfind(prefix, 0) == 0) return static_cast<int>(i);
    return -1;
  }

  // The ask-patch window while it waits for the player.
  static TMBUIWindowAskPatch* AskPatch() {
    engine::Runtime* rt = engine::Runtime::Current();
    auto* w = rt ? rt->FindObjectOfType<TMBUIWindowAskPatch>() : nullptr;
    return w && w->object().active_in_hierarchy() && !w->Closing() ? w : nullptr;
  }

  fs::path resources_;
  size_t seenBefore_ = 0;
};

}  // namespace tmb::app::testing::bundle_road

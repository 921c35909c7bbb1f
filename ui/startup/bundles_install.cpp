#include "ui/startup/bundles_install.h"

#include <functional>
#include <memory>
#include <string>

#include "core/asset_sources.h"
#include "core/atlas_container.h"
#include "core/version.h"
#include "engine/base/host.h"
#include "net/https/senders.h"
#include "ui/startup/asset_bundle_manager.h"
#include "ui/startup/key_value_repository.h"
#include "ui/startup/patch_controller.h"
#include "ui/windows/framework/native_atlas.h"

namespace tmb {

void InstallAssetBundles(const TMBContentSettings& settings) {
  // Set once, before anything loads; every loader reads it from here on.
  TMBAssetSources::isUseAssetBundleForEditor = settings.fromBundles;

  TMBAssetSources::loadedBundle.Fill(
      [](std::string_view name) { return AssetBundleManager::Instance().Get(name); });
  TMBAssetSources::loadBundle.Fill([](const std::string& name, std::function<void()> done) {
    AssetBundleManager::Instance().LoadBundle(name, std::move(done));
  });
  TMBAssetSources::unloadBundle.Fill(
      [](const std::string& name, bool all) { AssetBundleManager::Instance().Unload(name, all); });

  TMBGlobalAtlasContainer::readResourceIcons.Fill(
      [](const std::string& name) { return TMBNativeAtlas::ReadResourceIcons(name); });
  TMBGlobalAtlasContainer::readBundleIcons.Fill(
      [](const std::shared_ptr<engine::AssetBundle>& bundle, const std::string& name) {
        return TMBNativeAtlas::ReadBundleIcons(bundle, name);
      });

  if (!settings.packagedData.empty()) ApplicationConfig::PackagedDataFolder() = settings.packagedData;
  // A loopback content server is trusted by its certificate's pin; any other by the system's chain.
  std::shared_ptr<engine::CertificateHandler> trust;
  if (!settings.pin.empty() && base::IsLoopbackHost(base::UrlHost(settings.origin)))
    trust = std::make_shared<LoopbackCertificate>(settings.pin);
  AssetBundleManager::Instance().SetCertificateHandler(trust);
  TMBControllerVersionCheck::fileTrust() = trust;
  // One content server serves both hosts' files here.
  TMBVersion::fileOrigin1 = TMBVersion::fileOrigin2 = settings.origin;
}

}  // namespace tmb

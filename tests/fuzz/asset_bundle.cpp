// Asset bundles as downloaded: the archive, then every asset in it loaded by name.
#include "engine/bundles/asset_bundle.h"

#include <stdexcept>

#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  auto bundle = engine::AssetBundle::LoadFromMemory(tmb::fuzz::Text(data, size), &error);
  if (!bundle) return 0;
  // A broken asset loads as nullptr; nothing escapes LoadAsset.
  try {
    for (const auto& name : bundle->GetAllAssetNames()) bundle->LoadAsset(name);
  } catch (const std::exception&) {
    tmb::fuzz::Broken("an exception escaped LoadAsset");
  }
  bundle->Unload(true);
  return 0;
}

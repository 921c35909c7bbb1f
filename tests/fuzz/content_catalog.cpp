// The engine's content catalogue file, loaded as the game loads it (the load ends in a frame step).
#include "engine/bundles/content_catalog.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "engine/main_thread.h"
#include "tests/fuzz/fuzz.h"

// Writes the input to a file, loads it as a catalogue, asks for each key it yields as text, then
// removes the locators so that they do not pile up from one input to the next.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Made once per process, with the thread bound before the first load; the process id keeps
  // parallel runs apart.
  static const std::filesystem::path dir = [] {
    engine::MainThread::Bind();
    auto d = std::filesystem::temp_directory_path() / ("tmb-fuzz-catalog-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  const auto file = dir / "catalog.json";
  {
    // The inner scope closes the stream, so the bytes are written out before the load reads them.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  try {
    auto handle = engine::CatalogAssetLoader::LoadContentCatalogAsync(file);
    for (int i = 0; i < 100 && handle && !handle->IsDone(); ++i) engine::MainThread::RunPending();
    // Every load ends, in success or in a reported failure.
    if (!handle || !handle->IsDone()) tmb::fuzz::Broken("the catalogue load never finished");
    for (const auto& locator : engine::CatalogAssetLoader::Locators())
      for (const auto& key : locator->Keys())
        engine::CatalogAssetLoader::LoadAssetAsync(key, engine::AssetType::kText);
    engine::MainThread::RunPending();
    if (handle) engine::CatalogAssetLoader::Release(handle);
  } catch (const std::exception&) {
  }
  // Walks a copy, because RemoveLocator changes the list; placed after the try, it also runs when
  // something threw.
  for (auto locator : std::vector(engine::CatalogAssetLoader::Locators()))
    engine::CatalogAssetLoader::RemoveLocator(locator);
  return 0;
}

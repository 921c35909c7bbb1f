// The build step that packs the client's resources into its asset bundles and writes the settings
// file the client ships with:
//
//   tamblet-bundle-packer --resources DIR --out DIR
//
// OUT/bundles holds the bundles ("<name>.bnd") and their catalogue ("catalogue.json"), as the content
// server serves them; OUT/packaged/ApplicationConfig.json names the content version (the client's
// version), the catalogue file and the bundle ending. The content server's address is not the
// build's to know: whoever runs the client writes it into the copy the client reads.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include "core/version.h"
#include "tools/bundle_packer/packing.h"

namespace {

constexpr const char* kEnding = ".bnd";
constexpr const char* kCatalogueFile = "catalogue.json";

// Leaves a file whose bytes are already these alone, so that an unchanged bundle keeps its time.
bool Write(const std::filesystem::path& file, const std::string& bytes) {
  {
    std::ifstream in(file, std::ios::binary);
    if (in) {
      std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (old == bytes) return true;
    }
  }
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path resources, out;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--resources") resources = argv[i + 1];
    if (arg == "--out") out = argv[i + 1];
  }
  if (resources.empty() || out.empty()) {
    std::cerr << "usage: tamblet-bundle-packer --resources DIR --out DIR\n";
    return 2;
  }
  try {
    const tmb::packer::Packed packed = tmb::packer::PackResources(resources);
    const std::filesystem::path bundles = out / "bundles", packaged = out / "packaged";
    std::filesystem::create_directories(bundles);
    std::filesystem::create_directories(packaged);
    // Bundles of an earlier pack that this one no longer makes go.
    for (const auto& entry : std::filesystem::directory_iterator(bundles)) {
      const std::string file = entry.path().filename().string();
      bool kept = file == kCatalogueFile;
      for (const auto& b : packed.bundles) kept = kept || file == b.name + kEnding;
      if (!kept) std::filesystem::remove(entry.path());
    }
    bool ok = true;
    for (const auto& b : packed.bundles) ok = Write(bundles / (b.name + kEnding), b.bytes) && ok;
    ok = Write(bundles / kCatalogueFile, packed.catalogue) && ok;
    const nlohmann::ordered_json settings = {{"Product/",
                                              {{"Version/", {{"Compact", tmb::TMBVersion::APP_VERSION()}}},
                                               {"CatalogueFile", kCatalogueFile},
                                               {"BundleFileExt", kEnding}}}};
    ok = Write(packaged / "ApplicationConfig.json", settings.dump(2) + "\n") && ok;
    if (!ok) {
      std::cerr << "tamblet-bundle-packer: cannot write into " << out << "\n";
      return 1;
    }
  } catch (const std::exception& e) {
    std::cerr << "tamblet-bundle-packer: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

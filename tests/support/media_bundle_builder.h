/*
 * A draft describes a bundle in memory and turns itself into a map from file names to bytes,
 * catalogue included. The scratch directory writes that map to disk, either as one file per entry
 * in a folder or packed into a single archive file. Both forms start from the same entries, so a
 * test can expect the same content from each.
 */
#pragma once
// Builds asset bundles for tests, as folders or archives, under a scratch directory that goes with
// the builder.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/bundles/asset_bundle.h"

namespace tmb::testing {

struct MediaBundleDraft {
  std::string name;
  std::vector<std::string> dependencies;
  std::map<std::string, std::string> assets;  // asset name -> file
  std::map<std::string, std::string> scenes;  // scene name -> file
  std::map<std::string, std::string> files;   // file -> bytes

  // An asset "logo" kept in "logo.png" is listed in the catalogue as "assets": {"logo":
  // "logo.png"}; its bytes must be added to `files` separately, and nothing here checks that they
  // were.
  std::map<std::string, std::string> Entries() const {
    nlohmann::json cat = {{"format", 1}, {"name", name}, {"dependencies", dependencies}};
    // Set explicitly so that a draft without assets still writes an empty object.
    cat["assets"] = nlohmann::json::object();
    for (auto& [k, v] : assets) cat["assets"][k] = v;
    cat["scenes"] = nlohmann::json::object();
    for (auto& [k, v] : scenes) cat["scenes"][k] = v;
    auto out = files;
    // Written last, so it replaces a "catalogue.json" given in `files`.
    out["catalogue.json"] = cat.dump();
    return out;
  }
  std::string Archive() const { return engine::BundleArchive::Write(Entries()); }
};

class MediaScratchDir {
 public:
  explicit MediaScratchDir(const std::string& tag) {
    static int serial = 0;
    // The process id keeps parallel test processes apart, and the serial separates directories
    // with the same tag within one process.
    path_ = std::filesystem::temp_directory_path() /
            ("media_" + tag + "_" + std::to_string(::getpid()) + "_" + std::to_string(++serial));
    // Process ids are reused, so an earlier run may have left a directory of this name.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~MediaScratchDir() {
    // With an error code the removal reports failure without throwing, which a destructor must not
    // do.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

  void WriteFile(const std::filesystem::path& rel, const std::string& bytes) const {
    WriteFileAt(path_ / rel, bytes);
  }
  static void WriteFileAt(const std::filesystem::path& p, const std::string& bytes) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  // "<dir>/<name>" as a folder bundle.
  void WriteFolderBundle(const MediaBundleDraft& draft, const std::string& file_name) const {
    for (auto& [file, bytes] : draft.Entries()) WriteFile(std::filesystem::path(file_name) / file, bytes);
  }
  void WriteArchiveBundle(const MediaBundleDraft& draft, const std::string& file_name) const {
    WriteFile(file_name, draft.Archive());
  }

 private:
  std::filesystem::path path_;
};

}  // namespace tmb::testing

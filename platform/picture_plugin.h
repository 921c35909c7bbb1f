#pragma once

// The phone's picture plugin: takes a photo with the camera or picks one from the gallery, makes of
// it a large picture and a thumbnail as files of the app's own picture folder, and answers the scene
// object it was told with "SuccessCallBack" (the thumbnail's path, a line feed, the large picture's
// path) or "ErrorCallBack" (an error text; one holding "cancelled" when the player gave up).
//
// The stand-in plays the plugin: each request is answered one frame later, on the main thread as
// the plugin does, with the pictures a test set (or, by default, a 512 x 512 PNG of 20,000 bytes
// and a 128 x 128 thumbnail), or with the error a test set.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/plugin_singleton.h"

namespace platform {

class PicturePlugin : public PluginSingleton<PicturePlugin> {
 public:
  static constexpr size_t DefaultLargeBytes = 20000;
  static constexpr size_t DefaultThumbnailBytes = 3000;
  // The answer's receiver: the callbacks' text, on the main thread.
  using Callback = std::function<void(const std::string&)>;

  // The folder the pictures are written to, inside the app's cache.
  static std::filesystem::path PictureFolder();
  // A PNG of the given side, padded with a private ancillary chunk to exactly `bytes` (when it is
  // larger than the bare image) so that decoders still read it.
  static std::string MakePicture(int side, size_t bytes, uint8_t shade);

  void RegisterSuccessCallBack(const std::string& objectName, Callback callback);
  void RegisterErrorCallBack(const std::string& objectName, Callback callback);
  void Initialize();
  void TakePicture();
  void PickFromGallery();

  // ---- the stand-in's settings and record ----
  // The next answers' pictures (file bytes), or the error text they give.
  void SetPictures(std::string large, std::string thumbnail);
  void SetError(std::optional<std::string> error) { error_ = std::move(error); }
  // "camera" or "gallery", per request, in order.
  const std::vector<std::string>& Requests() const { return requests_; }
  bool Initialized() const { return initialized_; }

  void Update() override;

 private:
  void Request(const std::string& source);
  void Answer();

  Callback success_, error_callback_;
  bool initialized_ = false;
  std::optional<std::string> large_, thumbnail_;
  std::optional<std::string> error_;
  std::vector<std::string> requests_;
  int pendingFrame_ = -1;
  int taken_ = 0;
};

}  // namespace platform

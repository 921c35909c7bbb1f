#pragma once

// Profile pictures on the player's side: the picture bridge that asks the phone's picture plugin for
// a new picture and turns its answer into router events, and the controller that reacts to the
// picture buttons of the profile screens. The controller uploads a new picture in pieces through the
// game protocol (the large picture, then its thumbnail under the name the server derived), deletes a
// picture, makes one the main picture, opens and closes the picture viewer, and keeps the strip of
// picture slots and the viewer in step with the player's stored profile.
//
// One upload at a time: a picture that arrives while one is under way is refused and its files are
// removed. Only regular files inside the plugin's own picture folder are ever deleted, and a file
// larger than the pictures the server takes is not sent. An upload that cannot finish (an answer lost
// past its time limit, a reconnect, a request that could not go out) ends with a word to the player,
// and a change of picture given up (the window closed, the pick cancelled) names nothing to replace.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/subscriptions.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/routine.h"

namespace tmb {

class M_RpyDeleteProfile;
class M_RpyUploadProfileBegin;
class M_RpyUploadProfileEnd;
class TMBGlobalEventRouter;
class TMBNetwork;
class TMBUIProfilePictureViewer;
class TMBUIProfilePictures;

// What the bridge asks of the platform, by platform.
class ITMBUserPictureImpl {
 public:
  virtual ~ITMBUserPictureImpl() = default;
  virtual void Initialize() = 0;
  virtual void TakePicture() = 0;
  virtual void PickFromGallery() = 0;
  virtual void SuccessCallBack(const std::string& text) = 0;
  virtual void ErrorCallBack(const std::string& text) = 0;
};

// The phone's picture plugin: answers come back as evt_GetUserPictureSucceeded / Failed.
class TMBUserPicturePlugin : public ITMBUserPictureImpl {
 public:
  void Initialize() override;
  void TakePicture() override;
  void PickFromGallery() override;
  void SuccessCallBack(const std::string& text) override;
  void ErrorCallBack(const std::string& text) override;
};

// A platform without the plugin: asking for a picture says it takes a phone.
class TMBUserPictureNull : public ITMBUserPictureImpl {
 public:
  void Initialize() override {}
  void TakePicture() override;
  void PickFromGallery() override;
  void SuccessCallBack(const std::string&) override {}
  void ErrorCallBack(const std::string&) override {}
};

struct TMBUserPictureImplFactory {
  static std::unique_ptr<ITMBUserPictureImpl> Create();
};

// The bridge: one for the run, made on first use.
class TMBUserPicture {
 public:
  static TMBUserPicture& Instance();
  void Initialize();
  void RequestTakePicture();
  void RequestPickFromGallery();
  void SuccessCallBack(const std::string& text);
  void ErrorCallBack(const std::string& text);

 private:
  ITMBUserPictureImpl& Impl();
  std::unique_ptr<ITMBUserPictureImpl> impl_;
};

class TMBControllerPicture : public engine::ComponentOf<TMBControllerPicture> {
 public:
  static constexpr int32_t UPLOAD_CHUNK_SIZE = 8192;
  // The largest picture file sent: what the picture loader takes back from the server.
  static constexpr size_t MaxUploadBytes = 2u << 20;
  static constexpr float UploadDelaySeconds = 0.5f;
  // How long a begin or end request waits for its answer before the upload is given up.
  static constexpr float ReplyLimitSeconds = 30.0f;

  TMBControllerPicture() = default;
  TMBControllerPicture(const TMBControllerPicture& o);
  static TMBControllerPicture* instance() { return instance_.get(); }

  void Awake() override;
  void OnDestroy() override;

  // Set by the scene: the own house's picture strip and the picture viewer.
  engine::ObjectRef<TMBUIProfilePictures> uiTop;
  engine::ObjectRef<TMBUIProfilePictureViewer> uiViewer;
  // The plugin's picture settings; read by no code here.
  int32_t thumbnailWidth = 128, thumbnailHeight = 128;
  int32_t originalWidth = 512, originalHeight = 512;
  int32_t jpegQuality = 80;

  void OnClickGetUserPictureButton();
  void OpenProfilePictureViewer(const std::string& kakaoId, int32_t page, bool bringToTop);
  // The strip (in the own house) and the viewer (when shown) drawn again from the stored profile.
  void UpdateUI();
  void DeleteImages();
  // The take-or-pick window went without a choice: a change asked for is given up.
  void OnPictureWindowClosedUnchosen();

  // ---- what the player and the tests can tell ----
  bool Uploading() const { return !originalFile_.empty() || !thumbnailFile_.empty(); }
  bool UploadThumbnailFlag() const { return !uploadFile_.empty() && uploadFile_ == thumbnailFile_; }
  const std::string& willBeRemoved() const { return willBeRemoved_; }
  const std::string& targetFileName() const { return targetFileName_; }
  // The answer the upload waits for (582 or 586), 0 while none.
  int32_t awaiting() const { return awaiting_; }
  // A path the controller may delete: a regular file inside the picture folder.
  static bool IsOwnPictureFile(const std::filesystem::path& path);
  // The thumbnail pass's name from the large pass's stored address.
  static std::string ThumbnailName(const std::string& uploadUrl);
  // The file's name without folder and extension.
  static std::string FileStem(const std::string& path);

 private:
  void Subscribe();
  TMBNetwork* Network() const;
  void Notice(const std::string& text) const;
  bool InOwnHouse() const;

  // Router handlers.
  void OnSceneLoadingAnimationFinished();
  void OnChangeUserPictureButtonClicked(const std::string& url);
  void OnDeleteUserPictureButtonClicked(const std::string& url);
  void OnMarkAsMainPictureButtonClicked(const std::string& url);
  void OnTakePictureSelected();
  void OnPickPictureSelected();
  void OnGetUserPictureSucceeded(const std::string& text);
  void OnGetUserPictureFailed(const std::string& text);
  void OnShowPictureViewer(const std::string& kakaoId, int32_t page, bool bringToTop);
  void OnClosePictureViewer();
  void OnUploadProfileBegin(const M_RpyUploadProfileBegin* reply);
  void OnUploadProfileEnd(const M_RpyUploadProfileEnd* reply);
  void OnDeleteProfile(const M_RpyDeleteProfile* reply);
  void OnMyProfileUpdated() { UpdateUI(); }
  void OnReconnectStarted();

  // The upload's steps.
  engine::Routine DelayUploadPictureProc();
  engine::Routine UploadProfile(std::string path);
  void OpenPictureWindow();
  void SendBegin();
  // After a begin or end request: waits for `replyId`, or ends the upload when the request did not go
  // out; the wait is bounded by ReplyLimitSeconds.
  void AwaitReply(TMBNetwork* network, int32_t replyId);
  engine::Routine ReplyLimit(int32_t replyId);
  // An upload that cannot finish: every step stops, the player is told, and the state is cleared.
  void FailUpload(int32_t replyId);
  void EndUpload();

  TMBGlobalEventRouter* router_ = nullptr;
  std::string uploadFile_, thumbnailFile_, originalFile_, willBeRemoved_, targetFileName_;
  int32_t awaiting_ = 0;
  TMBSubscriptions subscriptions_;
  static inline engine::ObjectRef<TMBControllerPicture> instance_;
};

}  // namespace tmb

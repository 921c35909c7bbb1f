#pragma once

// The two screens of profile pictures. The strip of picture slots on the own house's status panel
// shows the player's pictures (the main one first, in its own frame), a take-a-picture button in a
// free slot and a spinner while a picture loads or uploads; a tap on a picture opens the viewer on
// its page. The viewer shows one player's pictures full screen, one a page on a strip that springs
// to rest after a swipe, with the owner's buttons to delete a picture, make it the main one or
// replace it. Neither acts itself: each fires its router event and the picture controller acts.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/subscriptions.h"
#include "data/state/friend_property.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/routine.h"
#include "engine/ui/font.h"
#include "engine/ui/forward.h"

namespace engine {
class SceneObject;
class Texture;
}  // namespace engine

namespace tmb {

class TMBGlobalEventRouter;
class TMBKilnUIHudGraphic;

class TMBUIProfilePictures : public engine::ComponentOf<TMBUIProfilePictures> {
 public:
  struct TMBUIProfilePictureBinder {
    explicit TMBUIProfilePictureBinder(engine::SceneObject* root);
    engine::ObjectRef<engine::SceneObject> GetPictureButton, DisplayPicture, Loading;
    engine::ObjectRef<TMBKilnUIHudGraphic> Frame, Picture, LoadingSprite;
  };

  void Awake() override;

  // Set by the screen: the slot roots, in slot order.
  std::vector<engine::ObjectRef<engine::SceneObject>> profilePicture;

  void UpdateProfiles();
  void FillPictureData();
  void BeginUploading(const std::string& targetUrl);
  void EndUploading() { StopLoadingAnimation(); }
  void StopLoadingAnimation() { quitUploadingAnimation = true; }
  void PlayLoadingAnimation(engine::SceneObject* loadingSprite);
  void OnLoadingFinished(bool) { quitUploadingAnimation = true; }
  int FindPictureSlotIdx(const std::string& pictureUrl) const;
  int FindEmptyPictureSlotIdx() const;
  void OnClickGetPictureButton();
  void HandleOnClickViewProfilePicture(int32_t pageNum);

  // ---- what the player sees ----
  const std::vector<TMBUIProfilePictureBinder>& Slots() const { return binder; }
  const std::vector<TMBProfilePictureProperty>& Pictures() const { return profilePictures; }
  bool Spinning() const { return !quitUploadingAnimation; }

  bool quitUploadingAnimation = true;

 private:
  void BindProfilePictures();
  void SetState(size_t slot, bool free, bool picture, bool uploading);
  engine::Routine Spin(engine::ObjectRef<engine::SceneObject> sprite);
  // The name of the routine loading a slot's picture.
  static std::string SlotLoad(size_t slot);

  std::vector<TMBUIProfilePictureBinder> binder;
  std::vector<TMBProfilePictureProperty> profilePictures;
  int spinners_ = 0;
};

class TMBUIProfilePictureViewer : public engine::ComponentOf<TMBUIProfilePictureViewer> {
 public:
  static constexpr float SettleRate = 10;  // per second
  static constexpr float SettleEpsilon = 0.25f;
  static constexpr float SwipeShare = 0.25f;  // of a page, to turn it
  // The pictures a profile holds at most (the main one and five more), as its card shows them.
  static constexpr size_t MaxPictures = 6;

  TMBUIProfilePictureViewer() = default;
  TMBUIProfilePictureViewer(const TMBUIProfilePictureViewer& o);
  void OnDisable() override;
  void OnDestroy() override;

  // Set by the scene.
  std::shared_ptr<engine::ui::Font> pictureFont;

  void Open(const std::string& userId, int32_t page, bool bringToTop);
  void UpdateList();
  void Close();
  void MovePage(int32_t page, bool immediate);
  void SettleSwipe();
  void StopPageSpring();
  void RebuildPages(int32_t page);
  void ConfirmDelete();
  static void ShowPhoto(engine::ui::RawImage* photo, std::shared_ptr<engine::Texture> image);

  bool IsOwnProfile() const;
  std::string CurrentUrl() const;
  float PageWidth() const;
  float PageX() const;

  // ---- what the player sees ----
  int32_t currentPage() const { return currentPage_; }
  const std::vector<TMBProfilePictureProperty>& Pictures() const { return pictures; }
  const std::string& kakaoId() const { return kakaoId_; }
  bool Built() const { return canvas_.get() != nullptr; }
  bool Shown() const;
  engine::ui::ScrollRect* Strip() const { return scroll_.get(); }
  engine::ui::Text* PageCount() const { return pageCount_.get(); }
  engine::ui::Button* PreviousButton() const { return previousButton_.get(); }
  engine::ui::Button* NextButton() const { return nextButton_.get(); }
  engine::ui::Button* DeleteButton() const { return deleteButton_.get(); }
  engine::ui::Button* MarkAsMainButton() const { return markAsMainButton_.get(); }
  engine::ui::Button* ChangeButton() const { return changeButton_.get(); }
  engine::ui::RectTransform* CloseButton() const { return closeButton_.get(); }
  engine::ui::RawImage* PagePicture(size_t page) const;

 private:
  void BuildView();
  void FillPictures();
  engine::Routine Settle(float x);

  std::vector<TMBProfilePictureProperty> pictures;
  TMBGlobalEventRouter* router_ = nullptr;
  engine::ObjectRef<engine::ui::RectTransform> canvas_, pageTemplate_, closeButton_;
  engine::ObjectRef<engine::ui::Canvas> modalCanvas_;
  engine::ObjectRef<engine::ui::ScrollRect> scroll_;
  std::vector<engine::ObjectRef<engine::ui::RectTransform>> pages_;
  engine::ObjectRef<engine::ui::Text> pageCount_;
  engine::ObjectRef<engine::ui::Button> previousButton_, nextButton_, deleteButton_, markAsMainButton_,
      changeButton_;
  std::string kakaoId_;
  int32_t currentPage_ = 0;
  bool springing_ = false;
};

}  // namespace tmb

#pragma once

// The profile windows. The take-or-pick window (26) asks whether the new picture comes from the
// camera or the gallery. The edit window (14) takes a new player's nickname, gender, date of birth
// (or a hidden age) and memo before the game starts, and later edits all but the nickname. The
// profile card (`TMBKilnUIUserProfileWindow`) shows a player's nickname, platform name, level, age,
// gender, greeting and up to six pictures with three actions (follow or gift, mail, visit); it is the
// view window (5, gifts allowed) and the search window (41). A card whose profile is not cached asks
// the server for it, again when the packet filter held the first request back.
//
// Player texts (nicknames, greetings) go into labels with markup off: they show as written.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "core/subscriptions.h"
#include "engine/ui/forward.h"
#include "ui/windows/framework/message_window.h"

namespace tmb {

class M_RpyCheckNickname;
class TMBUserProfile;

class TMBUIWindowGetUserPicture
    : public engine::ComponentOf<TMBUIWindowGetUserPicture, TMBKilnUIMessageWindow> {
 public:
  static constexpr const char* ContentName = "GetUserPictureContent";
  TMBControllerModalWindow::Types WindowType() const override {
    return TMBControllerModalWindow::Types::GetUserPicture;
  }
  bool ShowMessageBody() const override { return false; }
  bool ReuseAfterClose() const override { return false; }
  void Awake() override;
  // Gone without a choice (closed, or its confirm pressed): the controller gives up a change asked for.
  void OnDestroy() override;
  void Confirm() override;
  void TakePicture();
  void PickPicture();
  engine::ui::Button* TakePictureButton() const { return take_.get(); }
  engine::ui::Button* PickPictureButton() const { return pick_.get(); }

 private:
  engine::ObjectRef<engine::ui::Button> take_, pick_;
  bool chosen_ = false;
};

class TMBUIWindowUserProfileEdit
    : public engine::ComponentOf<TMBUIWindowUserProfileEdit, TMBKilnUIMessageWindow> {
 public:
  static constexpr const char* ContentName = "UserProfileEditContent";
  static constexpr int32_t MinYear = 1950, MaxYear = 2014;
  static constexpr float DateStep = 26;
  static constexpr int32_t MemoLimit = 20;
  enum Column { Year = 0, Month = 1, Day = 2 };

  TMBControllerModalWindow::Types WindowType() const override {
    return TMBControllerModalWindow::Types::UserProfileEdit;
  }
  bool ShowMessageBody() const override { return false; }
  bool ReuseAfterClose() const override { return isInitialProfileEdit; }
  bool CanConfirm() const override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  // Window data: one boolean, the first-time profile.
  void Set(const TMBWindowData& datas, engine::SceneObject* caller) override;
  void Confirm() override;

  void onSubmitNickName(const std::string& nickname);
  // The wheels: a value set (clamped) or read from a wheel's position, snapping to the nearest row.
  void SetWheel(Column column, int32_t value);
  void SnapWheel(Column column);
  void SetDayRange(int32_t last, int32_t day);
  void EnableWheels(bool hidden);
  int32_t WheelValue(Column column) const { return dateValues[column]; }
  // The birth number the form makes now.
  int32_t Birth() const;
  static int32_t DaysIn(int32_t year, int32_t month);

  // ---- the form, for the player and the tests ----
  engine::ui::InputField* NicknameInput() const { return nickNameInput.get(); }
  engine::ui::InputField* MemoInput() const { return memoInput.get(); }
  engine::ui::Text* ReadOnlyName() const { return readOnlyName.get(); }
  engine::ui::Toggle* GenderToggle(int index) const { return genders[static_cast<size_t>(index)].get(); }
  engine::ui::Toggle* HideAgeToggle() const { return hideAge.get(); }
  engine::ui::ScrollRect* Wheel(Column column) const { return date[column].get(); }
  int32_t DayCount() const { return dayCount; }
  bool isInitialProfileEdit = false;

 private:
  void Build();
  void FillWheel(Column column, int32_t last);
  int32_t ChosenGender() const;  // TMBGenderType; 0 for none
  void OnCheckNickname(const M_RpyCheckNickname* reply);
  void OnMyProfileUpdated();
  void OnPacketArriving(int32_t id);
  void OnPacketReceived(int32_t id);
  void LoadPortrait();

  engine::ObjectRef<engine::ui::InputField> nickNameInput, memoInput;
  engine::ObjectRef<engine::SceneObject> nicknameBackground, dateLock, dateRow;
  engine::ObjectRef<engine::ui::Text> readOnlyName;
  std::array<engine::ObjectRef<engine::ui::Toggle>, 3> genders;
  engine::ObjectRef<engine::ui::ToggleGroup> genderGroup;
  engine::ObjectRef<engine::ui::Toggle> hideAge;
  std::array<engine::ObjectRef<engine::ui::ScrollRect>, 3> date;
  std::array<int32_t, 3> dateValues{1990, 1, 1};
  int32_t dayCount = 0;
  int pendingWheelSnap = -1;
  engine::ObjectRef<engine::ui::RawImage> portrait;
  bool portraitPending = false;
  // This form's own save is on its way, and its answer is being read: only that answer closes the form.
  bool saving_ = false, answering_ = false;
  TMBSubscriptions subscriptions_;
};

class TMBKilnUIUserProfileWindow : public TMBKilnUIMessageWindow {
 public:
  static constexpr const char* ContentName = "UserProfileContent";
  static constexpr int Slots = 6;
  static constexpr float SlotSpacing = 90;
  static constexpr const char* LoadingText = "프로필을 불러오는 중입니다.";
  static constexpr const char* FailureText = "프로필을 불러올 수 없습니다.";

  bool ShowMessageBody() const override { return false; }
  virtual bool AllowGift() const { return false; }
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;
  // Window data: the Kakao id of the player to show. Anything else closes the window.
  void Set(const TMBWindowData& datas, engine::SceneObject* caller) override;
  void Confirm() override { OnClickClose(); }

  void Render();
  void UpdateActions();
  void SetPhotos();
  void ClearControls();
  void Receive(TMBUserProfile* received);
  void FriendAdded(const std::string& id);
  void FriendAction();
  void WriteMail();
  void Visit();
  void OpenPhoto(int slot);
  void SuspendOverlay(engine::SceneObject* window);
  void RestoreOverlay();

  // ---- what the player sees ----
  const std::string& userId() const { return userId_; }
  bool HasProfile() const { return profile_ != nullptr; }
  bool Suspended() const { return suspended; }
  engine::ui::Text* NicknameLabel() const { return nickname.get(); }
  engine::ui::Text* KakaoNameLabel() const { return kakaoName.get(); }
  engine::ui::Text* LevelLabel() const { return level.get(); }
  engine::ui::Text* AgeLabel() const { return age.get(); }
  engine::ui::Text* GreetingLabel() const { return greeting.get(); }
  engine::ui::Text* FriendActionLabel() const { return friendActionLabel.get(); }
  engine::ui::Image* GenderImage() const { return gender.get(); }
  engine::ui::Button* FriendActionButton() const { return friendAction.get(); }
  engine::ui::Button* MailButton() const { return mail.get(); }
  engine::ui::Button* VisitButton() const { return visit.get(); }
  engine::ui::Button* PhotoButton(int slot) const { return photoButtons[static_cast<size_t>(slot)].get(); }
  engine::ui::RawImage* Photo(int slot) const { return photos[static_cast<size_t>(slot)].get(); }

 private:
  void BindProfileContent();
  void AskServer();
  void OnPacketArriving(int32_t id);
  void OnPacketReceived(int32_t id);
  void RestoreLookup();
  std::string ShownHouse() const;

  std::array<engine::ObjectRef<engine::ui::Button>, Slots> photoButtons;
  std::array<engine::ObjectRef<engine::ui::RawImage>, Slots> photos;
  std::array<std::string, Slots> photoUrls;
  engine::ObjectRef<engine::ui::Text> nickname, kakaoName, level, age, greeting, friendActionLabel;
  engine::ObjectRef<engine::ui::Image> gender, friendIcon;
  std::shared_ptr<engine::Sprite> female, male, unspecified, addArt, giftArt;
  engine::ObjectRef<engine::ui::Button> friendAction, mail, visit;
  // The profile shown: a copy, since the cache may replace its entry at any time.
  std::shared_ptr<TMBUserProfile> profile_;
  std::string userId_;
  int32_t photoVersion = 0;
  engine::ObjectRef<engine::SceneObject> foreground;
  bool suspended = false;
  // The lookup the packet filter held back behind another; sent again when that one is answered.
  bool lookupHeld_ = false;
  TMBSubscriptions subscriptions_;
};

class TMBUIWindowUserProfileView
    : public engine::ComponentOf<TMBUIWindowUserProfileView, TMBKilnUIUserProfileWindow> {
 public:
  TMBControllerModalWindow::Types WindowType() const override {
    return TMBControllerModalWindow::Types::UserProfileView;
  }
  bool AllowGift() const override { return true; }
  bool ReuseAfterClose() const override { return false; }
};

class TMBUIWindowUserProfileSearch
    : public engine::ComponentOf<TMBUIWindowUserProfileSearch, TMBKilnUIUserProfileWindow> {
 public:
  TMBControllerModalWindow::Types WindowType() const override {
    return TMBControllerModalWindow::Types::UserProfileSearch;
  }
};

}  // namespace tmb

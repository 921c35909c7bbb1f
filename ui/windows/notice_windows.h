#pragma once

// The operators' notices: the start-up notice (a scrolling page of text, or a picture fetched from
// the web, that the player may hide for the rest of the day) and the in-game notice (a title and a
// text the server pushes while playing, with an optional action on confirm).

#include <cstdint>
#include <memory>
#include <string>

#include "engine/resources.h"
#include "engine/routine.h"
#include "engine/ui/forward.h"
#include "ui/windows/framework/message_window.h"

namespace engine {
class WebRequest;
}  // namespace engine

namespace tmb {

class TMBUIWindowNotice : public engine::ComponentOf<TMBUIWindowNotice, TMBKilnUIMessageWindow> {
 public:
  static constexpr const char* TemplatePath = "UI/Windows/StartUpNotice";
  static constexpr const char* ImageFailedText = "공지 이미지를 불러올 수 없습니다.";
  // A notice picture is a small page: fetched over https only, within these bounds.
  static constexpr double ImageTimeoutSeconds = 15;
  static constexpr size_t MaxImageBytes = 4 * 1024 * 1024;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Set(const TMBWindowData& datas, engine::SceneObject* caller) override;
  bool ShowMessageBody() const override { return false; }
  bool FollowTutorial() const override { return false; }
  TMBControllerModalWindow::Types WindowType() const override {
    return TMBControllerModalWindow::Types::StartUpNotice;
  }
  void Confirm() override { OnClickClose(); }

  void SuppressForToday();
  void ShowText(const std::string& message);
  void ResetPage(float height);
  void ResetImage();
  void LoadPendingImage();
  engine::Routine LoadNoticeImage(std::string address);

  engine::ObjectRef<engine::ui::ScrollRect> scroll;
  engine::ObjectRef<engine::ui::Text> noticeBody;
  engine::ObjectRef<engine::ui::RawImage> noticeImage;
  int32_t sequenceId = 0;
  std::string imageUrl;
  std::shared_ptr<engine::WebRequest> imageRequest;
  std::shared_ptr<engine::Texture> loadedTexture;

 private:
  bool loading_ = false;
};

class TMBUIWindowInGameNotice : public engine::ComponentOf<TMBUIWindowInGameNotice, TMBKilnUIMessageWindow> {
 public:
  static constexpr const char* TemplatePath = "UI/Windows/InGameNotice";

  TMBUIWindowInGameNotice() { _identifier = "Notify"; }
  void Awake() override;
  void Set(const TMBWindowData& datas, engine::SceneObject* caller) override;
  bool ShowMessageBody() const override { return false; }
  bool FollowTutorial() const override { return false; }
  TMBControllerModalWindow::Types WindowType() const override {
    return TMBControllerModalWindow::Types::InGameNotice;
  }
  void Confirm() override;

  engine::ObjectRef<engine::ui::Text> noticeBody;
  std::shared_ptr<TMBUIOKProcedure> procedure;
};

}  // namespace tmb

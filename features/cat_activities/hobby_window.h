#pragma once

// The hobby window of one cat (full-screen kind 15): a row per order of the cat's kind, with the work
// time and the money and experience it brings after the player's passive skills and the cat's buffs,
// a locked row showing the level it opens at, and a last row for the cat's concert, counting down the
// concert's cool time. A tap on an order sends it (or, short of hearts, asks whether to go to the
// exchange booth); the window closes when the cat starts the order or a concert is taken. And the
// present a levelling cat brings from its hobby (modal kind 4).

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/seam.h"
#include "core/subscriptions.h"
#include "engine/handle.h"
#include "engine/ui/forward.h"
#include "ui/windows/framework/kiln_full_screen_window.h"
#include "ui/windows/framework/message_window.h"

namespace engine {
class Sprite;
}  // namespace engine

namespace tmb {

class M_RpyConcertCat;
class TMBCatalogSpotlight;
class TMBCatAI;
class TMBCatProperty;
class TMBGlobalEventRouter;
struct TMBCatOrderMetaData;

class TMBUIFSWindowCatHobby : public engine::ComponentOf<TMBUIFSWindowCatHobby, TMBKilnUIFullScreenWindow> {
 public:
  static inline const std::vector<PassiveType> HeaderSkills{PASSIVE_ORDER_CAT_COOLTIME};
  static constexpr float RowHeight = 150;
  static constexpr float rowSpacing = 10;

  // What the window asks of the tutorial; unfilled, no tutorial step runs.
  struct TutorialSeams {
    static inline TMBSeam<bool()> isHobbySelectionStep{"TMBUIFSWindowCatHobby.tutorial.isHobbySelectionStep"};
    static inline TMBSeam<void(engine::SceneObject* control, const std::string& key)> onUIButtonClick{
        "TMBUIFSWindowCatHobby.tutorial.onUIButtonClick"};
    static inline TMBSeam<bool()> tutorialExists{"TMBUIFSWindowCatHobby.tutorial.tutorialExists"};
    // The control the tutorial's pointer and talk box follow this frame; none outside the step.
    static inline TMBSeam<void(engine::SceneObject* control)> presentCatHobbyOrder{
        "TMBUIFSWindowCatHobby.tutorial.presentCatHobbyOrder"};
  };

  std::vector<engine::ObjectRef<engine::ui::Button>> orderButtons;
  engine::ObjectRef<engine::ui::Text> concertText;
  engine::ObjectRef<engine::ui::Button> concert;
  engine::ObjectRef<engine::ui::Image> catIcon, applianceIcon;
  engine::ObjectRef<engine::ui::Text> lines;
  engine::ObjectRef<engine::ui::ScrollRect> list;
  engine::ObjectRef<engine::SceneObject> HobbyOrderControl;
  // The tutorial's shade around the order control on the hobby step; made with the frame's overlay.
  std::unique_ptr<TMBCatalogSpotlight> shade;
  double nextTick = 0;

  TMBUIFSWindowCatHobby() { _identifier = "CatHobby"; }
  TMBUIFSWindowCatHobby(const TMBUIFSWindowCatHobby& o);
  ~TMBUIFSWindowCatHobby() override;
  std::string TitleAtlas() const override { return "TMB_PopUp2"; }
  std::string FullScreenFrameResource() const override { return "Prefabs/UI/KilnUI/ClassicListFrame"; }
  bool DestroyOnClose() const override { return false; }

  void Awake() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;
  void LateUpdate() override;

  void SetCatCuid(int64_t cuid);
  int64_t CatCuid() const { return _cuid; }

  // The shown rows, for the player's eyes and the tests: by name ("Hobby" + order id, "Concert").
  engine::SceneObject* Row(const std::string& name) const;
  std::vector<std::string> RowNames() const;
  // A row's text of that part ("Title", "Time", "Money", "Experience", "CatExperience", "RequiredLevel",
  // "HeartCount", "ConcertCaption"), "" when it is hidden or missing.
  std::string RowText(const std::string& row, const std::string& part) const;
  float ContentHeight() const;

 private:
  void Refresh();
  void RefreshConcertCaption();
  void ApplyTutorialInput();
  engine::SceneObject* AddRow(const std::string& name, int index);
  void LockRow(engine::SceneObject* row, int32_t level);
  void AddOrderRow(const TMBCatOrderMetaData& order, int index, const TMBCatProperty& cat);
  void AddConcertRow(int index, const TMBCatProperty& cat);
  void OnOrder(int32_t orderId, engine::ui::Button* button);
  void OnConcert();
  void ShowIcon(engine::ui::Image* image, int32_t itemId);
  void OnCatOrderStarted(TMBCatAI* cat);
  void OnHeartCntChanged(int32_t) {
    if (object().active_in_hierarchy()) Refresh();
  }
  void OnConcertReply(const M_RpyConcertCat* reply);

  std::map<std::pair<std::string, std::string>, std::shared_ptr<engine::Sprite>> sprites;
  engine::ObjectRef<engine::ui::RectTransform> content_;
  TMBGlobalEventRouter* router = nullptr;
  int64_t _cuid = 0;
  TMBSubscriptions subscriptions_;
};

class TMBUIWindowCatHobbyReward
    : public engine::ComponentOf<TMBUIWindowCatHobbyReward, TMBKilnUIMessageWindow> {
 public:
  TMBUIWindowCatHobbyReward() { _identifier = "CatHobbyReward"; }
  TMBControllerModalWindow::Types WindowType() const override {
    return TMBControllerModalWindow::Types::CatHobbyReward;
  }
  bool ShowMessageBody() const override { return false; }
  bool ReuseAfterClose() const override { return false; }
  void Awake() override;
  // data[0]: the cat's id (int64_t); data[1]: the present's item id.
  void Set(const TMBWindowData& datas, engine::SceneObject* caller) override;
  void Confirm() override { OnClickClose(); }

  engine::ObjectRef<engine::ui::Image> catIcon, rewardIcon;
  engine::ObjectRef<engine::ui::Text> comment, description;
};

}  // namespace tmb

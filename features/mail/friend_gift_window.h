#pragma once

// The two windows of a gift to a friend: the full-screen list of the gem packages a player may buy for
// a friend, each with its icon, name, gems, the bonus while one runs and its store price; and the
// window in which the chosen package is confirmed with a short message. Picking a row hands the
// recipient and the package to the second window; confirming it asks the server again for that
// package, and the gift controller takes it on from the reply.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/state/reckonings.h"
#include "engine/handle.h"
#include "engine/ui/forward.h"
#include "ui/windows/framework/compose_templates.h"
#include "ui/windows/framework/kiln_full_screen_window.h"
#include "ui/windows/framework/modal_window_controller.h"

namespace engine {
class Sprite;
}  // namespace engine

namespace tmb {

class TMBCashShopData;
struct TMBTableDateTime;

// The gems a package gives at `now`: its amount, with its bonus while the bonus runs (between its
// start and end, or on the days of the month it names). Whole gems, computed exactly.
struct TMBU2UGiftAmount {
  bool promoted = false;
  int64_t amount = 0;
  static TMBU2UGiftAmount At(const TMBCashShopData& row, TMBTableDateTime now, bool monthly);
};

class TMBUIFSWindowU2UGift : public engine::ComponentOf<TMBUIFSWindowU2UGift, TMBKilnUIFullScreenWindow> {
 public:
  static constexpr const char* ListControls = "FlowerGift";
  static constexpr const char* RowTemplate = "FlowerGift";
  static constexpr float RowHeight = 130;

  struct Row {
    const TMBCashShopData* data = nullptr;
    engine::ObjectRef<engine::SceneObject> object;
    engine::ObjectRef<engine::ui::Text> amount, original, bonus, eventLabel;
    engine::ObjectRef<engine::SceneObject> promotion;
  };

  TMBUIFSWindowU2UGift();
  TMBUIFSWindowU2UGift(const TMBUIFSWindowU2UGift& o);
  std::string TitleAtlas() const override { return "TMB_Shop"; }
  std::string FullScreenFrameResource() const override { return "Prefabs/UI/KilnUI/ClassicListFrame"; }

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  const std::string& RecipientNickname() const { return recipientNickname_; }
  void SetRecipientNickname(const std::string& nickname);
  void SetRecipient();
  void OnOpen();
  void AddGift(const TMBCashShopData* row);
  void RefreshPromotion();

  std::string RecipientKakaoId;
  std::shared_ptr<engine::ui::Font> itemFont;

  const std::vector<Row>& Rows() const { return rows_; }
  engine::ui::Text* RecipientLabel() const { return recipient_.get(); }

 private:
  void Build();

  std::string recipientNickname_;
  engine::ObjectRef<engine::ui::Text> recipient_;
  engine::ObjectRef<engine::ui::RectTransform> entries_;
  std::vector<Row> rows_;
  std::vector<std::shared_ptr<engine::Sprite>> iconSprites_;
  double nextRefresh_ = 0;
  bool built_ = false;
};

// The chosen package with its picture, name, gems and price over a message of up to 32 letters to
// the friend; an empty message may go. Confirming asks the server for that package.
class TMBUIWindowU2UGift : public engine::ComponentOf<TMBUIWindowU2UGift, TMBKilnUIComposeWindow> {
 public:
  // The server refuses a longer message.
  static constexpr int32_t Limit = reckon::kGiftMessageLetters;

  TMBControllerModalWindow::Types WindowType() const override {
    return TMBControllerModalWindow::Types::U2UGiftAlert;
  }
  int32_t CharacterLimit() const override { return Limit; }
  float HeaderHeight() const override { return 212; }
  bool CanConfirm() const override { return shopData != nullptr && !recipient.empty(); }

  void Awake() override;
  void Update() override;
  // [recipient Kakao id, package].
  void Set(const TMBWindowData& datas, engine::SceneObject* caller) override;
  void Confirm() override;
  void RefreshAmount();

  std::string recipient;
  const TMBCashShopData* shopData = nullptr;
  float updateInterval = 1;
  engine::ObjectRef<engine::ui::Image> giftIcon;
  engine::ObjectRef<engine::ui::Text> giftName, count, price;

 private:
  double nextRefresh_ = 0;
};

}  // namespace tmb

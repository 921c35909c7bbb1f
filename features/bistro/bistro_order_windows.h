#pragma once

// The order windows: the orders of one menu of a bistro. The own window lists the orders placed in the
// player's bistro, where the player accepts or refuses each waiting one (an acceptance plays a short
// effect, the dish flying as a reward); the visiting window lists a friend's orders of the menu, where
// the player writes a short message and orders it. Both keep their rows across rebuilds, so a row
// whose order is still listed keeps its loaded picture.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/subscriptions.h"
#include "engine/handle.h"
#include "engine/routine.h"
#include "engine/ui/forward.h"
#include "features/bistro/bistro_windows.h"

namespace tmb {

class TMBKilnUIBistroOrderFullScreenWindow : public TMBKilnUIBistroFullScreenWindow {
 public:
  // One shown order.
  struct OrderRow {
    engine::ObjectRef<engine::SceneObject> Root;
    TMBBistroOrderPtr Order;
    engine::ObjectRef<engine::ui::RawImage> Avatar;
    engine::RoutineHandle Portrait;
    std::string Url;
    bool Loaded = false;
    engine::ObjectRef<engine::ui::Button> Accept, Refuse;
  };
  using RowKey = std::pair<int64_t, int>;  // the order's boguid, and its occurrence in the list

  TMBKilnUIBistroOrderFullScreenWindow() = default;
  TMBKilnUIBistroOrderFullScreenWindow(const TMBKilnUIBistroOrderFullScreenWindow& o)
      : TMBKilnUIBistroFullScreenWindow(o) {}

  virtual bool IsVisiting() const = 0;
  virtual TMBBistroMenuPtr FindMenu() const = 0;
  virtual std::vector<TMBBistroOrderPtr> Orders() const = 0;
  virtual float OrderSpacing() const = 0;

  void Awake() override;
  void OnDestroy() override;

  void SetMenuId(int32_t id);
  int32_t MenuId() const { return menuId; }
  void Refresh();
  void OnClickCloseAll();
  // "({0}/{1})": the text's length in UTF-16 units and the message limit.
  static std::string CountText(const std::string& text);

  // ---- what the player sees ----
  // The rows in list order.
  std::vector<const OrderRow*> ShownRows() const;
  engine::SceneObject* Details() const { return details ? details->object_ptr() : nullptr; }
  int Rebuilds() const { return rebuilds_; }

 protected:
  virtual void FillDetails(engine::SceneObject* detail, const TMBBistroMenuEntry& menu) = 0;
  // The row was just made: the own window binds its buttons.
  virtual void OnRowCreated(OrderRow&) {}
  // Whether a reused row must be made anew (the own window's played accept effect).
  virtual bool Discards(const OrderRow&) const { return false; }
  virtual void BindRow(OrderRow& row, int index);
  // Every row of the build is bound: the own window sets its answer buttons once for all of them.
  virtual void OnRowsBuilt() {}
  void Build(const char* listName, const char* controlsName, const char* rowName);
  void DiscardRow(OrderRow& row);
  // The row, of this build or the last, that `root` is the object of.
  const OrderRow* RowOf(const engine::SceneObject* root) const;
  TMBGlobalEventRouter* router = nullptr;
  TMBSubscriptions subscriptions_;
  int32_t menuId = 0;
  const TMBProductMetaData* Product = nullptr;
  engine::ObjectRef<engine::ui::Image> ProductImage;
  engine::ObjectRef<engine::SceneObject> Controls;
  std::map<int64_t, engine::ObjectRef<engine::ui::RawImage>> Avatars;
  // The rows of the last build, and of the build under way.
  std::map<RowKey, OrderRow> displayed, pending;

 private:
  void AddOrder(const TMBBistroOrderPtr& order, int index);
  void FinishRows();
  void LoadPicture(OrderRow& row);

  engine::ObjectRef<engine::ui::RectTransform> details, detailTemplate, rows, orderTemplate;
  engine::ObjectRef<engine::ui::ScrollRect> list;
  int rebuilds_ = 0;
};

// The orders placed in the player's own bistro.
class TMBUIFSWindowBistroOrder
    : public engine::ComponentOf<TMBUIFSWindowBistroOrder, TMBKilnUIBistroOrderFullScreenWindow> {
 public:
  static constexpr float AcceptEffectSeconds = 1.2f;

  TMBUIFSWindowBistroOrder();
  TMBUIFSWindowBistroOrder(const TMBUIFSWindowBistroOrder& o);

  bool IsVisiting() const override { return false; }
  TMBBistroMenuPtr FindMenu() const override;
  std::vector<TMBBistroOrderPtr> Orders() const override;
  float OrderSpacing() const override { return 108; }

  void Awake() override;
  void OnClickBack() { OnClickClose(); }
  void OnOrderAccepted(int64_t boguid, int32_t menuId, int32_t productId);
  // Accept and refuse wait while an earlier answer of theirs is still out.
  static bool AnswerPending();
  int RewardEffectsPlayed() const { return rewardEffects_; }

 protected:
  void FillDetails(engine::SceneObject* detail, const TMBBistroMenuEntry& menu) override;
  void OnRowCreated(OrderRow& row) override;
  bool Discards(const OrderRow& row) const override;
  void BindRow(OrderRow& row, int index) override;
  void OnRowsBuilt() override { RefreshAnswerButtons(); }

 private:
  void Accept(const engine::ObjectRef<engine::SceneObject>& rowRoot);
  void Refuse(const engine::ObjectRef<engine::SceneObject>& rowRoot);
  void OnPacket(int32_t) { RefreshAnswerButtons(); }
  void RefreshAnswerButtons();
  engine::Routine PlayAcceptedEffect(engine::ObjectRef<engine::SceneObject> control,
                                     engine::ObjectRef<engine::SceneObject> accepted);
  void PlayRewardEffect(engine::SceneObject* target, int index, int32_t productId);

  engine::ObjectRef<engine::SceneObject> rewardBistroTarget;
  int rewardEffects_ = 0;
};

// A visited friend's orders of one menu, where the player orders it.
class TMBUIFSWindowVisitBistroOrder
    : public engine::ComponentOf<TMBUIFSWindowVisitBistroOrder, TMBKilnUIBistroOrderFullScreenWindow> {
 public:
  static constexpr int messageTextCountMax = 32;

  TMBUIFSWindowVisitBistroOrder();
  TMBUIFSWindowVisitBistroOrder(const TMBUIFSWindowVisitBistroOrder& o);

  bool IsVisiting() const override { return true; }
  TMBBistroMenuPtr FindMenu() const override;
  std::vector<TMBBistroOrderPtr> Orders() const override;
  float OrderSpacing() const override { return 110; }
  static std::string FriendId();

  void Awake() override;
  void OrderMenu();
  void OnItemCountChanged(int32_t itemId, int32_t count, int32_t delta, int32_t itemEvent);
  void OnPacketReceived(int32_t replyId);

  engine::ui::InputField* MessageInput() const { return messageInput.get(); }
  engine::ui::Button* OrderButton() const { return orderButton.get(); }
  engine::ui::Text* MessageCount() const { return messageCount.get(); }
  engine::ui::Image* OrderStateIcon() const;
  int ScissorEffects() const { return scissorEffects_; }

 protected:
  void FillDetails(engine::SceneObject* detail, const TMBBistroMenuEntry& menu) override;

 private:
  engine::ObjectRef<engine::ui::InputField> messageInput;
  engine::ObjectRef<engine::ui::Button> orderButton;
  engine::ObjectRef<engine::ui::Text> messageCount;
  int scissorEffects_ = 0;
};

}  // namespace tmb

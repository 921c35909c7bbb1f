#pragma once

// The lucky cat's boxes: the controller that buys a box from the server and turns its answer into the
// player's new state and into the description of the reveal, the record that carries that description
// to the reveal window, and the pairing of a box's possible rewards into rows of two.
//
// The price is the server's business: at the reply the player's bells, gems and money become the
// reply's totals less what the prize itself brought, and the prize's part follows when the reveal
// ends, so the purse never shows a figure the server did not hold.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/forward.h"
#include "core/subscriptions.h"
#include "engine/component.h"
#include "engine/handle.h"

namespace tmb {

class TMBGlobalEventRouter;
class TMBLuckyBoxItemTableData;
class TMBLuckyBoxTableData;
class TMBNetwork;
class M_RpyGiveLuckyBox;

enum class TMBControllerLuckyBox_AssetType : int32_t { Bell = 0, Cash = 1, Scissor = 2 };

// The kinds of reward; `None` and `Max` are never produced.
enum class TMBLuckyBoxReward : int32_t {
  None = 0,
  Cat = 1,
  Decoration = 2,
  Money = 3,
  Item = 4,
  Cash = 5,
  Bell = 6,
  Max = 7
};

class TMBLuckyBoxEffectParam {
 public:
  using OnLuckyBoxFinish = std::function<void()>;

  std::string title;
  int32_t boxid = 0;
  int32_t itemId = 0;
  std::string boxSprite;
  std::string rewardName;
  std::string description;
  std::string itemIcon;
  std::string boxAtlas;
  TMBLuckyBoxReward reward = TMBLuckyBoxReward::None;
  int32_t rewardCount = 0;
  TMBControllerLuckyBox_AssetType aType = TMBControllerLuckyBox_AssetType::Bell;
  int32_t cashCount = 0;
  int32_t bellCount = 0;
  int32_t scissorCount = 0;
  // Run by the reveal window when the reveal ends: the purse takes the reply's totals, once. A record
  // let go unrevealed (its window gone, or never opened) takes them as it goes.
  OnLuckyBoxFinish finishCB;
};

// One row of two possible rewards; `dataR` is none in an odd last row.
struct TMBLuckyBoxItemTableDataDual {
  const TMBLuckyBoxItemTableData* dataL = nullptr;
  const TMBLuckyBoxItemTableData* dataR = nullptr;
};

class TMBLuckyBoxItemGenerator {
 public:
  static std::vector<TMBLuckyBoxItemTableDataDual> CreateLuckyBoxRewardItems(int32_t boxId);
  static std::vector<TMBLuckyBoxItemTableDataDual> ConvertSingleToDual(
      const std::vector<const TMBLuckyBoxItemTableData*>& rows);
};

// Boxes by shop order, ascending.
struct LuckyBoxComparer {
  bool operator()(const TMBLuckyBoxTableData* a, const TMBLuckyBoxTableData* b) const;
};

// The scissors held: the count of the inventory's first stack of the scissor item.
int32_t TMBLuckyBoxScissorsHeld();

class TMBControllerLuckyBox : public engine::ComponentOf<TMBControllerLuckyBox> {
 public:
  using AssetType = TMBControllerLuckyBox_AssetType;
  static constexpr int32_t ScissorItemId = 11000100;
  static constexpr int32_t ReplyId = 1192;

  TMBControllerLuckyBox() = default;
  TMBControllerLuckyBox(const TMBControllerLuckyBox& o) : engine::ComponentOf<TMBControllerLuckyBox>(o) {}

  void Awake() override;
  void OnDestroy() override;

  void Evt_LuckyBoxOpenRequested(TMBLuckyBoxTableData* box, AssetType currency);
  void Evt_LuckyBoxOpenRetryRequested();
  void Evt_LuckyBoxTransactionEnded(const M_RpyGiveLuckyBox* reply);
  void Evt_ReconnectStarted();

  const TMBLuckyBoxTableData* currentBox() const { return currentBox_; }
  bool Retry() const { return retry_; }
  AssetType AType() const { return aType_; }
  // Whether a request is on its way: a retry waits for its answer.
  bool Waiting() const { return waiting_; }

 private:
  void Send();
  TMBNetwork* Network() const;

  TMBGlobalEventRouter* router_ = nullptr;
  const TMBLuckyBoxTableData* currentBox_ = nullptr;
  bool retry_ = false;
  bool waiting_ = false;
  AssetType aType_ = AssetType::Bell;
  TMBSubscriptions subscriptions_;
};

}  // namespace tmb

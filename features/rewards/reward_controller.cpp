/*
 * Turns rewards into icons that fly from a source object to a target such as an interface counter
 * or the inventory. The Create methods only record positions, count, totals and a balance stamp in
 * an Option; DelayedCreate hands it to the factory at least a frame later, once the caller has
 * chained its settings. For a cat's reward, ShowCatReward first lets the passive-skill checks take
 * their shares out of the deltas and fly them on separate icons, then creates the main icons from
 * what is left. Start fills the target table, so icons aimed through it need Start to have run.
 */
#include "features/rewards/reward_controller.h"

#include <algorithm>
#include <cfenv>
#include <cmath>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/packet_filter.h"
#include "core/ui_binder.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/mini_game_context.h"
#include "data/state/reckonings.h"
#include "data/state/records.h"
#include "data/state/user_info.h"
#include "data/tables/cat_tables.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/item_rows.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/small_tables.h"
#include "engine/camera.h"
#include "engine/media/particles.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "ui/hud/reward_effect.h"
#include "ui/startup/sound_controller.h"
#include "world/base/utility_objects.h"
#include "world/house/cats.h"

namespace tmb {

namespace {

using RewardEffect = TMBRewardEffectType;
using Kind = TMBPassiveSkillBonusRewardType;
using Clip = TMBControllerSound::ClipTypes;

constexpr int32_t kFarmWorkRequest = 741;  // never held back by the one-pending-request rule
// Seconds by which a cat reward's money, gem, bell and item icons trail its two experience icons.
constexpr float kFollowDelay = 0.1f;
// One icon a unit, up to this many a reward: the count is the server's to trust for the inventory, not
// for how many icons fly.
constexpr int32_t kMostItemIcons = 20;

TMBGlobalUserInfo* UserInfo() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  return b ? b->UserInfo() : nullptr;
}

bool IsMyScene() {
  TMBGlobalUserInfo* u = UserInfo();
  // With no user info yet, the scene counts as the player's own, so icons go to the usual targets.
  return !u || u->IsMyScene();
}

engine::Camera* UICamera() {
  TMBUIBinder* b = TMBUIBinder::Existing();
  return b ? b->camera() : nullptr;
}

// Whether the interface camera draws the object's layer.
bool OnUILayer(engine::SceneObject* o) {
  // A missing object or camera answers false, and the position is then treated as one in the
  // world.
  engine::Camera* ui = UICamera();
  return o && ui && engine::LayerMask::Contains(ui->culling_mask(), o->layer());
}

void Play(Clip clip) {
  if (TMBControllerSound* s = TMBControllerSound::instance()) s->Play(clip);
}

TMBGlobalCatSkillContainer* Skills() {
  TMBGameContextBinder* c = TMBGameContextBinder::Existing();
  return c ? c->catSkillContainer() : nullptr;
}

TMBGlobalCatContainer* Cats() {
  TMBGameContextBinder* c = TMBGameContextBinder::Existing();
  return c ? c->catContainer() : nullptr;
}

// Ties to the even neighbour, whatever rounding mode the process was left in.
float Nearest(float v) {
  // nearbyint follows the mode in force, so the mode is set around the call and put back for the
  // rest of the process. 2.5 gives 2 and 3.5 gives 4.
  const int mode = std::fegetround();
  std::fesetround(FE_TONEAREST);
  const float r = std::nearbyint(v);
  std::fesetround(mode);
  return r;
}

}  // namespace

TMBControllerReward::Option& TMBControllerReward::Option::CatExp(const std::shared_ptr<TMBCatProperty>& cat,
                                                                 int32_t catLevel, int32_t catExp) {
  Set("catProperty", cat);
  Set("catLevel", catLevel);
  return Set("catExp", catExp);
}

void TMBControllerReward::Awake() {
  _instance = this;
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  router_ = b ? b->router() : nullptr;
  if (router_) {
    subscriptions_.On(router_->evt_CatRewarded, this, &TMBControllerReward::Evt_CatRewarded);
    subscriptions_.On(router_->evt_CatTouched, this, &TMBControllerReward::Evt_CatTouched);
    subscriptions_.On(router_->evt_SoldRewarded, this, &TMBControllerReward::Evt_SoldRewarded);
    SubscribeFarmFlows(true);
    SubscribeGiftFlows();
  }
  // Registered outside the router check, since the exception does not depend on the subscriptions.
  if (b && b->PacketFilter()) b->PacketFilter()->AddExceptList(kFarmWorkRequest);
}

void TMBControllerReward::Start() {
  // By now every object of the scene exists.
  TMBUIBinder* ui = TMBUIBinder::Existing();
  if (!ui) ui = TMBUIBinder::instance();
  // Items and scissors share the inventory object as their target. Without it both entries stay
  // null and Create aims at the zero position.
  TMBStaticObject* inventory = TMBStaticObject::Get(TMBStaticObject::Types::Inventory);
  auto set = [this](RewardEffect t, engine::SceneObject* o) { myRewardTarget[static_cast<size_t>(t)] = o; };
  set(RewardEffect::Item, inventory ? inventory->object_ptr() : nullptr);
  set(RewardEffect::Scissor, inventory ? inventory->object_ptr() : nullptr);
  if (ui) {
    set(RewardEffect::Money, ui->rewardMoneyTarget.get());
    set(RewardEffect::Exp, ui->rewardEnvPointTarget.get());
    set(RewardEffect::Gem, ui->rewardGemTarget.get());
    set(RewardEffect::Bell, ui->rewardBellTarget.get());
    set(RewardEffect::Heart, ui->rewardHeartTarget.get());
  }
}

void TMBControllerReward::OnDestroy() {
  // The router was obtained from the global binder, so the subscriptions are only undone through
  // it while that binder still exists.
  if (router_ && TMBGlobalBinder::Existing()) {
    subscriptions_.Clear();
    SubscribeFarmFlows(false);
    giftFlows_.Clear();
  }
  router_ = nullptr;
  // A routine still waiting holds its own pointer to its option, so clearing the set leaves it
  // nothing dangling; its later erase simply finds no entry.
  pending_.clear();
  giftRewardCats.clear();
}

// ---- effect makers ----

engine::SceneObject* TMBControllerReward::Target(RewardEffect type, engine::SceneObject* from) {
  // In another player's scene every type, cat experience included, goes to the help counter, so
  // this test has to come before the one for CatExp.
  if (!IsMyScene()) {
    TMBUIBinder* ui = TMBUIBinder::Existing();
    return ui ? ui->rewardHelpTarget.get() : nullptr;
  }
  // Cat experience belongs to the cat itself, so its icon ends where it began and the table has no
  // entry set for it.
  if (type == RewardEffect::CatExp) return from;
  return myRewardTarget[static_cast<size_t>(type)].get();
}

TMBControllerReward::Option& TMBControllerReward::Create(RewardEffect type, engine::SceneObject* from,
                                                         int32_t count) {
  return Create(type, from, Target(type, from), count);
}

TMBControllerReward::Option& TMBControllerReward::Create(RewardEffect type, engine::SceneObject* from,
                                                         engine::SceneObject* to, int32_t count) {
  // With neither a source nor an interface binder, the icon starts at the zero position.
  if (!from)
    if (TMBUIBinder* ui = TMBUIBinder::Existing()) from = ui->rewardHeartTarget.get();
  // Positions are read now and stored as values, so the source may move or be destroyed during the
  // delay without affecting the icon.
  const engine::Vector3 fromPos = from ? from->transform().position() : engine::Vector3{};
  const engine::Vector3 toPos = to ? to->transform().position() : engine::Vector3{};
  auto option = std::make_shared<Option>(type, count, fromPos, toPos, OnUILayer(from), OnUILayer(to));
  // Its totals are the reply's as taken now; landing later, they give way to a later reply's.
  option->options[TMBGlobalFactory::kBalanceStampKey] = TakeBalanceStamp();
  // The set and the routine share ownership of the option. The returned reference is meant for
  // chaining in the same frame; it must not be kept, because both owners let go once the effect is
  // made.
  pending_.insert(option);
  StartRoutine(DelayedCreate(option));
  return *option;
}

// While ShowCatReward runs with a stamp given, every option it creates gets that same stamp, so
// all its totals rank as one reply. Otherwise a new stamp is taken from the user's info, or 0 when
// there is none.
uint64_t TMBControllerReward::TakeBalanceStamp() const {
  if (takenAt_) return *takenAt_;
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  TMBGlobalUserInfo* user = b ? b->UserInfo() : nullptr;
  return user ? user->MyInfo.TakeBalanceStamp() : 0;
}

engine::Routine TMBControllerReward::DelayedCreate(OptionPtr option) {
  // One frame, so that the caller's chained settings are in place.
  co_await engine::WaitNextFrame{};
  // The delay is added to the frame already waited. A missing, zero or negative value adds
  // nothing.
  if (const float* delay = option->Get<float>("delay"); delay && *delay > 0)
    co_await engine::WaitSeconds{*delay};
  // The routine's own pointer keeps the option alive for the next line after the set has dropped
  // it.
  pending_.erase(option);
  // Totals normally travel with the icon. When the factory makes none, only an option flagged for
  // it writes its totals here; the others are dropped together with their icon.
  if (!CreateRewardEffect(*option) && option->Has("landsWithoutIcon")) ApplyLanding(*option);
}

TMBControllerReward::Option& TMBControllerReward::CreateItem(engine::SceneObject* from, int32_t itemId,
                                                             int32_t index) {
  // The count is 0 because each icon stands for one unit; what it shows comes from the item id,
  // and the index tells apart the icons of one reward.
  return Create(RewardEffect::Item, from, 0).ItemId(itemId).Index(index);
}
TMBControllerReward::Option& TMBControllerReward::CreateCatExp(engine::SceneObject* from, int32_t delta,
                                                               const std::shared_ptr<TMBCatProperty>& cat,
                                                               int32_t catLevel, int32_t catExp) {
  return Create(RewardEffect::CatExp, from, delta).CatExp(cat, catLevel, catExp);
}
TMBControllerReward::Option& TMBControllerReward::CreateExp(engine::SceneObject* from, int32_t delta,
                                                            std::optional<int32_t> exp) {
  return Create(RewardEffect::Exp, from, delta).Exp(exp);
}
TMBControllerReward::Option& TMBControllerReward::CreateMoney(engine::SceneObject* from, int32_t delta,
                                                              std::optional<int32_t> money) {
  return Create(RewardEffect::Money, from, delta).Money(money);
}
TMBControllerReward::Option& TMBControllerReward::CreateGem(engine::SceneObject* from, int32_t delta,
                                                            std::optional<int32_t> cash) {
  // The gem total is stored under the option's cash setting, matching the reward records, which
  // call the same balance cash.
  return Create(RewardEffect::Gem, from, delta).Cash(cash);
}
TMBControllerReward::Option& TMBControllerReward::CreateBell(engine::SceneObject* from, int32_t delta,
                                                             std::optional<int32_t> bell) {
  return Create(RewardEffect::Bell, from, delta).Bell(bell);
}
TMBControllerReward::Option& TMBControllerReward::CreateHeart(engine::SceneObject* from, int32_t delta,
                                                              std::optional<int32_t> heart) {
  return Create(RewardEffect::Heart, from, delta).Heart(heart);
}
// For replies that also bring a new heart limit and cooldown, so that all three travel on the same
// option.
TMBControllerReward::Option& TMBControllerReward::CreateHeart(engine::SceneObject* from, int32_t delta,
                                                              std::optional<int32_t> heart,
                                                              std::optional<int32_t> maxHeart,
                                                              std::optional<double> heartCoolTime) {
  return Create(RewardEffect::Heart, from, delta)
      .Heart(heart)
      .MaxHeart(maxHeart)
      .HeartCoolTime(heartCoolTime);
}
TMBControllerReward::Option& TMBControllerReward::CreateScissor(engine::SceneObject* from, int32_t delta) {
  // Carries no total: Evt_NetworkRpySendGift has already written the new count to the inventory
  // before the icon is created.
  return Create(RewardEffect::Scissor, from, delta);
}

void TMBControllerReward::CreateRewardCoin(engine::SceneObject* target) {
  if (!target) return;
  // Taken by value here, since the target may be gone by the time the factory calls back with the
  // effect.
  const engine::Vector3 at = target->transform().position() + engine::Vector3(0, 1, 2);
  TMBGlobalFactory::CreateFXPrefab2("Prefabs/FX/Pf_FX_Coin02", [at](engine::SceneObject* fx) {
    if (!fx) return;
    fx->set_name("CoinEffect");
    fx->transform().set_position(at);
    // One shower, not a fountain: the template loops.
    if (auto* ps = fx->GetComponent<engine::ParticleSystem>()) {
      ps->set_loop(false);
      ps->Play();
    }
    fx->runtime().Destroy(fx, 2.0f);
  });
}

void TMBControllerReward::PlayRewardCoinEffect(float depth) {
  TMBUIBinder* ui = TMBUIBinder::Existing();
  // A weak reference, checked again in the callback; if the camera has gone, the effect stays
  // without a parent.
  engine::ObjectRef<engine::Camera> camera(ui ? ui->camera() : nullptr);
  TMBGlobalFactory::CreateFXPrefab2("Prefabs/FX/Pf_FX_Coin01_re", [camera, depth](engine::SceneObject* fx) {
    if (!fx) return;
    if (engine::Camera* c = camera.get()) fx->transform().SetParent(&c->transform(), false);
    // Set after the parent, so that the depth is measured from the camera and not from the scene's
    // origin.
    fx->transform().set_local_position({0, 0, depth});
    fx->runtime().Destroy(fx, 3.0f);
  });
}

engine::Routine TMBControllerReward::CreateMinusHeart(engine::Vector3 source, bool sourceIsUI, int32_t heart,
                                                      int32_t delta, int32_t maxHeart, double heartCoolTime,
                                                      float delayTime) {
  // No change means no effect, and nothing is passed on for the totals either. The arguments are
  // all values, so they outlive the wait that may follow.
  if (delta == 0) co_return;
  if (delayTime > 0) co_await engine::WaitSeconds{delayTime};
  TMBGlobalFactory::CreateMinusHeart(source, sourceIsUI, heart, delta, maxHeart, heartCoolTime);
}

bool TMBControllerReward::CreateRewardEffect(const Option& option) {
  return TMBGlobalFactory::CreateRewardEffect(option.Type(), option.FromPosition(), option.FromUI(),
                                              option.ToPosition(), option.ToUI(), option.Count(),
                                              &option.options) != nullptr;
}

// Uses the same options as an icon would, the balance stamp among them, so an older reply's totals
// still give way to a later one's.
void TMBControllerReward::ApplyLanding(const Option& option) {
  TMBGlobalFactory::ApplyRewardState(option.options);
}

// ---- cat rewards ----

void TMBControllerReward::ShowCatReward(TMBCatAI* cat, TMBCatRewardInfo& info,
                                        std::optional<uint64_t> takenAt) {
  // Read by TakeBalanceStamp for each option created below. The guard clears it on every way out,
  // so a later, unrelated reward does not inherit the stamp.
  takenAt_ = takenAt;
  struct Forget {
    std::optional<uint64_t>& held;
    ~Forget() { held.reset(); }
  } forget{takenAt_};
  engine::SceneObject* from = cat->object_ptr();
  bonuses_.clear();  // a reward without a check shows none
  // The server's gains before the skills' shares are taken off: the shares fly on icons of their own
  // that carry no total, so a gain they took whole still writes the reply's totals.
  const bool catExpGained = info.deltaCatExp != 0, expGained = info.deltaExp != 0,
             moneyGained = info.deltaMoney != 0;
  // The checks lower the deltas in info in place, so they have to run before the icons below read
  // them. Of a gain of 30 with 6 from skills, 24 fly on the main icon and 6 on bonus icons.
  switch (info.type) {
    case TMBCatRewardInfo::RewardType::Hobby:
      OnCheckCatPassiveSkillForHobby(from, info);
      break;
    case TMBCatRewardInfo::RewardType::Interaction:
      OnCheckCatPassiveSkillForInteraction(from, info);
      break;
    case TMBCatRewardInfo::RewardType::MiniGame:
      OnCheckCatPassiveSkillForMiniGame(from, info);
      break;
    default:
      break;
  }
  Option& catExp = CreateCatExp(from, info.deltaCatExp, cat->property, info.catLevel, info.catExp);
  if (catExpGained) catExp.LandsWithoutIcon();
  Option& exp = CreateExp(from, info.deltaExp, info.exp);
  if (expGained) exp.LandsWithoutIcon();
  Option& money = CreateMoney(from, info.deltaMoney, info.money).Delay(kFollowDelay);
  if (moneyGained) money.LandsWithoutIcon();
  // Gems and bells need no landing flag, because no skill check takes a share of them.
  CreateGem(from, info.deltaCash, info.cash).Delay(kFollowDelay);
  CreateBell(from, info.deltaBell, info.bell).Delay(kFollowDelay);

  TMBGameContextBinder* context = TMBGameContextBinder::Existing();
  if (TMBGlobalInventory* inventory = context ? context->inventory() : nullptr) {
    int32_t index = 0;
    for (const TMBItemRecord& item : info.items) {
      // The old count has to be read before UpdateItem overwrites it, or the gain could not be
      // told. With 3 held and a record of 5, two icons fly.
      const TMBInventoryItem* held = inventory->GetItem(item.iguid);
      const int32_t shown = TMBBalanceChange(item.cnt, held ? held->cnt : 0);
      inventory->UpdateItem(item.iguid, item.itemid, item.cnt, ItemEvent::DailyGift);
      // The cap covers the whole reward, not each item: with 15 icons used, a gain of 12 shows 5
      // and later items show none. The inventory has the full count either way. A drop in count
      // gives 0, and index never passes the cap, so the upper bound stays valid for clamp.
      const int32_t icons = std::clamp(shown, 0, kMostItemIcons - index);
      for (int32_t i = 0; i < icons; ++i) CreateItem(from, item.itemid, index + i).Delay(kFollowDelay);
      index += icons;
    }
  }
  if (info.deco) cat->rewardItemId = info.deco->furnitureid;
  FileCatRewardGoods(info);
  Play(Clip::RewardCelebration01);
}

void TMBControllerReward::FileCatRewardGoods(const TMBCatRewardInfo& info) {
  TMBGameContextBinder* context = TMBGameContextBinder::Existing();
  // A decoration the reward gave joins the player's furniture, in the inventory.
  if (info.deco && context) {
    const TMBMap map(info.deco->map);
    TMBGlobalFurnitureContainer* furniture = context->furnitureContainer();
    // The piece is built before the check because its own fguid and type are the key for looking
    // up one already held.
    if (TMBFurniturePropertyPtr piece =
            TMBGlobalFactory::CreateFurnitureProperty(info.deco->dguid, info.deco->furnitureid, &map);
        piece && !(furniture && furniture->GetFurnitureProperty(piece->fguid, piece->type))) {
      // One held already, the same reward told again, is not filed a second time.
      if (furniture) furniture->AddFurnitureProperty(piece);
      // The same piece goes into both the furniture container and the inventory, and the duplicate
      // test above guards the two together.
      if (TMBGlobalInventory* inventory = context->inventory()) inventory->AddFurniture(*piece);
    }
  }
  if (info.menuId != 0 && context && context->bistroContainer())
    if (auto menu = context->bistroContainer()->GetMenuEntry(info.menuId)) {
      // Opened before the event fires, so that listeners reading the menu already see the new
      // state. A menu id of 0 means the reward opened none.
      menu->SetOpened(true);
      if (router_) router_->evt_BistroMenuChanged.Fire();
    }
}

void TMBControllerReward::Evt_SoldRewarded(const std::shared_ptr<TMBSoldRewardInfo>& info) {
  if (!info) return;
  engine::Camera* ui = UICamera();
  // A sale has no object in the scene, so its icons start from the interface camera. Without a
  // camera this is null and Create falls back to the heart counter.
  engine::SceneObject* from = ui ? ui->object_ptr() : nullptr;
  CreateMoney(from, info->deltaMoney, info->money).TopMost();
  CreateGem(from, info->deltaCash, info->cash).TopMost();
  CreateBell(from, info->deltaBell, info->bell).TopMost();
  CreateExp(from, info->deltaExp, info->exp).TopMost();
  if (TMBControllerSound* s = TMBControllerSound::instance()) s->Play("Sounds/sfx/SFX_Storage_Sell");
}

// ---- passive-skill bonuses ----

void TMBControllerReward::CreateCatPassiveSkillReward(engine::Vector3 from, engine::Vector3 to, bool toUI,
                                                      const std::string& catIcon, Kind kind, int32_t amount) {
  // The start is passed as a world position, not an interface one; only the end can lie on the
  // interface.
  TMBGlobalFactory::CreateCatPassiveSkillReward(from, false, to, toUI, catIcon, static_cast<int32_t>(kind),
                                                amount, static_cast<int32_t>(Clip::RewardCelebration02));
}

// Flies one skill owner's share and records it in bonuses_. An explicit target wins; otherwise cat
// experience goes to the cat, experience to its counter and any other kind to the money counter.
void TMBControllerReward::MakeBonus(engine::SceneObject* cat, Kind kind, int32_t amount, int64_t owner,
                                    engine::SceneObject* to) {
  TMBGlobalCatContainer* cats = Cats();
  TMBCatPropertyPtr property = cats ? cats->GetCatProperty(owner) : nullptr;
  if (!property || amount < 0) return;  // an owner no longer here, or a share past the total: no icon
  const bool toCat = kind == Kind::CatExp;
  TMBUIBinder* ui = TMBUIBinder::Existing();
  engine::SceneObject* dest =
      to      ? to
      : toCat ? cat
              : (ui ? (kind == Kind::Exp ? ui->rewardEnvPointTarget.get() : ui->rewardMoneyTarget.get())
                    : nullptr);
  const TMBCatMetaData* row = TMBMetaDataBinder::instance().itemMetaData().GetCatData(property->catId);
  bonuses_.push_back({kind, amount, toCat});
  const engine::Vector3 fromPos = cat ? cat->transform().position() : engine::Vector3{};
  // Without a destination the icon ends where it starts instead of flying off to the zero
  // position.
  const engine::Vector3 toPos = dest ? dest->transform().position() : fromPos;
  CreateCatPassiveSkillReward(fromPos, toPos, !toCat, row ? row->icon : std::string(), kind, amount);
}

namespace {

// One flat or percent type against a delta: lowers the delta by the container's total and gives each
// entry its share as an icon. Answers the total, or nothing when the type is not held.
struct SkillRun {
  // A plain reference, good only for the duration of the check that builds the run.
  TMBGlobalCatSkillContainer& skills;
  std::function<void(Kind, int32_t, int64_t)> icon;

  void Run(PassiveType type, bool flat, int32_t& delta, float origin, Kind kind, std::optional<float> total,
           std::optional<float> leastShare) const {
    if (!total) return;
    // Held to 32 bits: the total grows with the server's cat levels.
    delta = TMBWhole32(std::trunc(static_cast<float>(delta) - *total));
    // Entries draw from the total in list order, so the icons cannot show more than it holds: with
    // a total of 5, shares of 3 and 4 appear as 3 and 2.
    float remaining = *total;
    if (const auto* list = skills.GetPassiveSkill(type)) {
      for (const TMBCatSkillInfo& e : *list) {
        // A flat value of 2 at level 3 gives 6; 5 percent at level 2 on an origin of 200 gives 20.
        float share = flat ? e.value * static_cast<float>(e.level)
                           : origin * (e.value / 100.0f * static_cast<float>(e.level));
        // Raises a small share, say 0.5 to 1, so that its icon does not truncate to 0. What
        // remains of the total still caps it.
        if (leastShare) share = std::max(share, *leastShare);
        icon(kind, TMBWhole32(std::trunc(std::min(remaining, share))), e.ownerUid);
        remaining = std::max(remaining - share, 0.0f);
      }
    }
  }
  // The flat type, then the percent type on the origin raised by the flat total.
  void Section(PassiveType flatType, PassiveType percentType, int32_t& delta, float origin, Kind kind,
               std::optional<float> leastPercentShare) const {
    // A gain of zero or less has no bonus in it to separate, so the delta stays as it is.
    if (delta < 1) return;
    // Both totals are worked out from the origin before either run, so the first run's change to
    // delta does not affect the second. With a flat total of 10 and a percent total of 11, a delta
    // of 121 falls to 111 and then to 100.
    const reckon::SkillTotals t = reckon::SectionTotals(skills, flatType, percentType, origin);
    Run(flatType, true, delta, origin, kind, t.flat, std::nullopt);
    Run(percentType, false, delta, t.percentOrigin, kind, t.percent, leastPercentShare);
  }
};

}  // namespace

void TMBControllerReward::OnCheckCatPassiveSkillForHobby(engine::SceneObject* cat, TMBCatRewardInfo& info) {
  bonuses_.clear();
  TMBGlobalCatSkillContainer* skills = Skills();
  const TMBCatOrderMetaData* row =
      TMBMetaDataBinder::instance().catHobbyMetaData().GetOrderData(info.orderId);
  // Without the order's row there is no base amount to reckon the percentages on, so the whole
  // gain stays on the main icons.
  if (!skills || !row) return;
  SkillRun run{*skills,
               [this, cat](Kind k, int32_t amount, int64_t owner) { MakeBonus(cat, k, amount, owner); }};
  run.Section(PASSIVE_ORDER_CAT_EXP, PASSIVE_ORDER_CAT_EXP_PER, info.deltaCatExp,
              static_cast<float>(row->catExp), Kind::CatExp, 1.0f);
  // The same two skill types raise both the cat's and the player's experience, each reckoned on
  // its own base from the row, so one skill can send two icons.
  run.Section(PASSIVE_ORDER_CAT_EXP, PASSIVE_ORDER_CAT_EXP_PER, info.deltaExp, static_cast<float>(row->exp),
              Kind::Exp, 1.0f);
  // Money has no least share, so a small percentage may show as 0.
  run.Section(PASSIVE_ORDER_CAT_MONEY, PASSIVE_ORDER_CAT_MONEY_PER, info.deltaMoney,
              static_cast<float>(row->money), Kind::Money, std::nullopt);
}

void TMBControllerReward::OnCheckCatPassiveSkillForInteraction(engine::SceneObject* cat,
                                                               TMBCatRewardInfo& info) {
  bonuses_.clear();
  TMBGlobalCatSkillContainer* skills = Skills();
  if (!skills) return;
  const float origin =
      TMBMetaDataBinder::instance().constTableMetaData().GetConstantFloat("REWARD_INTERACT_CAT_EXP");
  SkillRun run{*skills,
               [this, cat](Kind k, int32_t amount, int64_t owner) { MakeBonus(cat, k, amount, owner); }};
  // Only the player's experience is split here; the cat's own gain from an interaction keeps its
  // full delta.
  run.Section(PASSIVE_INTERACT_CAT_EXP, PASSIVE_INTERACT_CAT_EXP_PER, info.deltaExp, origin, Kind::Exp,
              std::nullopt);
}

void TMBControllerReward::OnCheckCatPassiveSkillForHelp(engine::SceneObject* farm, int32_t& moneyDelta) {
  bonuses_.clear();
  TMBGlobalCatSkillContainer* skills = Skills();
  if (!skills || !farm) return;
  const float origin =
      TMBMetaDataBinder::instance().constTableMetaData().GetConstantFloat("REWARD_HELP_FARM_MONEY");
  TMBUIBinder* ui = TMBUIBinder::Existing();
  // If the help counter is missing or gone by then, MakeBonus gets null and sends the icon to the
  // money counter.
  engine::ObjectRef<engine::SceneObject> counter(ui ? ui->rewardHelpTarget.get() : nullptr);
  // The bonus flies from the farm to the help counter, apart from the help's own money.
  const int32_t bonus =
      reckon::HelpSkillBonus(*skills, origin, [this, farm, counter](int32_t amount, int64_t owner) {
        MakeBonus(farm, Kind::Money, amount, owner, counter.get());
      });
  // The bonus has its own icons, so it is taken off the help's money to avoid showing it twice: 50
  // with a bonus of 8 leaves 42.
  moneyDelta = TMBBalanceChange(moneyDelta, bonus);
}

void TMBControllerReward::OnCheckCatPassiveSkillForMiniGame(engine::SceneObject* cat,
                                                            TMBCatRewardInfo& info) {
  bonuses_.clear();
  TMBGlobalCatSkillContainer* skills = Skills();
  if (!skills || !skills->IsContainPassiveSkill(PASSIVE_GAME_CAT_ALL_PER)) return;
  const auto* list = skills->GetPassiveSkill(PASSIVE_GAME_CAT_ALL_PER);
  if (!list) return;
  float sum = 0;
  // The levels' percentages add up to one factor: 5 percent at level 2 and 10 percent at level 1
  // make 0.2.
  for (const TMBCatSkillInfo& e : *list) sum += e.value / 100.0f * static_cast<float>(e.level);
  // Works backwards from the final gain, as there is no table row for the base. With a sum of 0.2,
  // a delta of 120 gives a base of 100 and a bonus of 20.
  auto split = [&](int32_t& delta, Kind kind) {
    // The sum comes of the server's cat levels: with none to divide by, or a quotient past 32 bits, the
    // figures are held to them.
    const int32_t base = TMBWhole32(Nearest(static_cast<float>(delta) / (sum + 1)));
    const int32_t bonus = TMBBalanceChange(delta, base);
    // Also keeps a zero sum away from the division below: a delta of 120 then has a base of 120
    // and a bonus of 0.
    if (bonus < 1) return;
    for (const TMBCatSkillInfo& e : *list) {
      // Each entry gets its part of the bonus in proportion: 0.1 of a sum of 0.2 takes 10 out of
      // 20.
      const float share =
          Nearest(e.value / 100.0f * static_cast<float>(e.level) / sum * static_cast<float>(bonus));
      MakeBonus(cat, kind, TMBWhole32(share), e.ownerUid);
    }
    // Lowered by the whole bonus and not by the rounded shares, so the main icon shows exactly the
    // base.
    delta -= bonus;
  };
  split(info.deltaExp, Kind::Exp);
  split(info.deltaMoney, Kind::Money);
}

}  // namespace tmb

/*
 * Makes the house's furniture, rooms, themes, seeds, reward effects and touchable icons from item
 * rows, records and templates. Furniture kinds and the seed maker are registered at run time as
 * functions, so this code calls them without knowing the concrete classes. Reward icons can carry
 * new totals: these are bound to the icon's end and written when it is destroyed, or at once when
 * no icon could be launched, with a balance stamp telling how old they are. Many creators return
 * null when a row, a template or the runtime is lacking, so their results need a check.
 */
#include "world/house/factory.h"

#include <algorithm>
#include <memory>

#include "core/global_binder.h"
#include "core/scene_components.h"
#include "core/state_machine.h"
#include "core/ui_binder.h"
#include "data/state/cat_containers.h"
#include "data/state/user_info.h"
#include "engine/bundles/media_components.h"
#include "engine/camera.h"
#include "engine/log.h"
#include "engine/media/particles.h"
#include "engine/object_template.h"
#include "engine/physics.h"
#include "engine/random.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "protocol/front/seed_port.h"
#include "protocol/house.tmb.h"
#include "world/base/profile_tooltip.h"
#include "world/base/tables.h"
#include "world/base/touch.h"
#include "world/house/delay_progress.h"
#include "world/house/furniture_base.h"
#include "world/house/furniture_creator.h"
#include "world/house/house_state.h"
#include "world/house/tree.h"

namespace tmb {

using engine::SceneObject;

namespace {

// The map is built on the first call, so a registration that runs during static initialisation
// finds it ready whatever the order of the source files.
std::map<FurnitureType, TMBGlobalFactory::FurnitureKind>& FurnitureKinds() {
  static std::map<FurnitureType, TMBGlobalFactory::FurnitureKind> kinds;
  return kinds;
}

std::function<TMBSeed*(const TMBSeedPropertyPtr&)>& SeedMaker() {
  static std::function<TMBSeed*(const TMBSeedPropertyPtr&)> maker;
  return maker;
}

}  // namespace

// Registering a type again replaces its earlier functions.
void TMBGlobalFactory::RegisterFurnitureKind(FurnitureType type, FurnitureKind kind) {
  FurnitureKinds()[type] = std::move(kind);
}

// Gives null for a type nobody registered, and for a kind registered without an add function; the
// object is then left as it was.
TMBFurnitureBase* TMBGlobalFactory::AddFurnitureComponent(SceneObject* o, FurnitureType type) {
  if (!o) return nullptr;
  auto kind = FurnitureKinds().find(type);
  if (kind == FurnitureKinds().end() || !kind->second.addComponent) return nullptr;
  return kind->second.addComponent(o);
}

void TMBGlobalFactory::FurnitureInitialized(TMBFurnitureBase* furniture,
                                            const TMBFurnitureProperty& property) {
  // The kind is looked up by the record's type, not by the component's class, so the record passed
  // here must be the one the piece was made from. A kind without this hook is simply skipped.
  auto kind = FurnitureKinds().find(property.type);
  if (furniture && kind != FurnitureKinds().end() && kind->second.initialized)
    kind->second.initialized(furniture, property);
}

void TMBGlobalFactory::RegisterSeedMaker(std::function<TMBSeed*(const TMBSeedPropertyPtr&)> maker) {
  SeedMaker() = std::move(maker);
}

TMBSeed* TMBGlobalFactory::CreateSeed(const TMBSeedPropertyPtr& record) {
  // The maker is empty until one is registered, and calling an empty std::function throws, hence
  // the test before the call.
  if (!record || !engine::Runtime::Current() || !SeedMaker()) return nullptr;
  return SeedMaker()(record);
}

TMBSeedPropertyPtr TMBGlobalFactory::CreateSeedProperty(const Seed& seed) {
  return SeedRecordOf(seed);
}

std::shared_ptr<TMBThemeDragInfo> TMBGlobalFactory::CreateThemeDragInfo(int32_t type, int64_t guid,
                                                                        int32_t itemId, int32_t mode) {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  // While a theme is being bought, the caller's item and mode are overridden and only type and
  // guid are kept: a call with item 100 and mode 0 yields the theme being bought and mode 2.
  if (b && b->State() && b->State()->IsThemePurchaseMode) {
    itemId = themeBeingBought();
    mode = 2;
  }
  auto info = std::make_shared<TMBThemeDragInfo>();
  info->type = type;
  info->guid = guid;
  info->itemId = itemId;
  info->mode = mode;
  return info;
}

TMBFurniturePropertyPtr TMBGlobalFactory::CreateFurnitureProperty(int64_t fguid, int32_t itemId,
                                                                  const TMBMap* map) {
  // The cast gives null both for an unknown id and for an item that is not furniture, so one test
  // turns away the two cases.
  const auto* base = dynamic_cast<const TMBFurnitureMetaDataBase*>(world::Items().GetData(itemId));
  if (!base) return nullptr;
  auto p = std::make_shared<TMBFurnitureProperty>();
  p->fguid = fguid;
  p->id = itemId;
  p->furnitureName = base->name;
  p->description = base->description;
  if (map) p->map = *map;
  p->size.x = static_cast<float>(base->size);
  switch (TMBGlobalItemMetaData::GetItemType(itemId)) {
    case ITEM_TYPE_APPLIANCE:
      p->type = FURNITURE_TYPE_APPLIANCE;
      break;
    case ITEM_TYPE_FARM:
      p->type = FURNITURE_TYPE_FARM;
      break;
    case ITEM_TYPE_DESIRE:
      p->type = FURNITURE_TYPE_DESIRE;
      break;
    case ITEM_TYPE_UTILITY:
      p->type = FURNITURE_TYPE_UTILITY;
      break;
    // Any other item type that has a furniture row is treated as a decoration.
    default:
      p->type = FURNITURE_TYPE_DECORATION;
      break;
  }
  // The type has to be settled before this call, since it decides which derived record is made;
  // the decoration step below then works on that record.
  p->derivedProperty = TMBFurnitureProperty::CreateDerivedProperty(p->type);
  if (auto* kind = p->Derived<TMBFurnitureDecorationProperty>()) {
    const auto* deco = dynamic_cast<const TMBDecorationMetaData*>(base);
    // A piece typed as decoration whose row is not a decoration row goes on the floor and gets no
    // eco points.
    p->deployType = deco ? deco->roomPart : ROOM_PARTTYPE_FLOOR;
    // A row naming a surface no room has gives no piece, as an unknown item: every placement query
    // on such a surface throws.
    if (p->deployType < ROOM_PARTTYPE_FLOOR || p->deployType >= ROOM_PARTTYPE_MAX) {
      engine::Log::Warning("Decoration " + std::to_string(itemId) + " names room part " +
                           std::to_string(static_cast<int>(p->deployType)) + "; skipped");
      return nullptr;
    }
    kind->ecoPoint = deco ? deco->decoPoint : 0;
  }
  return p;
}

namespace {

std::string FurniturePath(const TMBFurniturePropertyPtr& p) {
  const auto* base = dynamic_cast<const TMBFurnitureMetaDataBase*>(world::Items().GetData(p->id));
  // The furniture rows name their templates from the templates' folder ("Furniture/Appliance/...").
  return base && !base->prefab.empty() ? "Prefabs/" + base->prefab : std::string();
}

}  // namespace

TMBFurnitureBase* TMBGlobalFactory::CreateFurniture(const TMBFurniturePropertyPtr& p) {
  if (!p || !engine::Runtime::Current()) return nullptr;
  const std::string path = FurniturePath(p);
  // An empty path does not stop the build: the creator is handed a null template together with the
  // record.
  return TMBFurnitureCreator::Build(path.empty() ? nullptr : CreateFurniturePrefab(path), p);
}

void TMBGlobalFactory::CreateFurniture2(const TMBFurniturePropertyPtr& p,
                                        const std::function<void(TMBFurnitureBase*)>& cb) {
  // The creator is held here only by a temporary that ends with this statement, so anything that
  // finishes later must keep its own shared reference to it.
  std::make_shared<TMBFurnitureCreator>()->Create(p, cb);
}

void TMBGlobalFactory::CreateFurnitureForHouse(const TMBFurniturePropertyPtr& record,
                                               std::function<void(TMBFurnitureBase*)> made,
                                               std::function<void(const TMBFurniturePropertyPtr&)> late) {
  // Remembers the tree shown at the time of the request, because the piece may arrive after the
  // player has moved to another house. The callbacks and the record are held by the lambda itself,
  // so they outlive this call.
  engine::ObjectRef<TMBTree> askedIn(house::CurrentTree());
  CreateFurniture2(record,
                   [askedIn, record, made = std::move(made), late = std::move(late)](TMBFurnitureBase* f) {
                     // Both tests are needed: the reference is empty once that tree has gone, and
                     // a tree that still exists may no longer be the current one. A request made
                     // with no tree at all also counts as late. The piece is handed to the caller
                     // unchecked.
                     if (askedIn && askedIn.get() == house::CurrentTree()) {
                       if (made) made(f);
                       return;
                     }
                     // A piece that came too late is taken out of the container before it is
                     // destroyed, so the container does not keep an entry for it.
                     if (TMBFurnitureBase::IsLive(f)) {
                       if (TMBGlobalFurnitureContainer* fc = house::Furnitures())
                         fc->RemoveFurnitureComponent(f);
                       f->object().Destroy();
                     }
                     // Runs whether or not a piece was made, and passes the record because the
                     // piece itself is gone by now.
                     if (late) late(record);
                   });
}

void TMBGlobalFactory::CreateRoomTheme(int32_t itemId, const ObjectCallback& onCreated) {
  const TMBRoomThemeMetaData* row = world::Items().GetRoomThemeData(itemId);
  // With no row or no template name the callback gets null before this method returns, so callers
  // must be ready for an answer inside the call.
  if (!row || row->prefab.empty()) {
    if (onCreated) onCreated(nullptr);
    return;
  }
  CreateTreePrefab2(themePrefabPath + row->prefab, onCreated);
}

// The three 64-bit ids come first and the three item ids after them, each group in the order roof,
// wall, floor. Neighbouring arguments share a type, so a swapped pair would compile without
// complaint.
TMBTreeRoomPropertyPtr TMBGlobalFactory::CreateRoomProperty(int64_t rguid, int32_t roomNumber, int64_t roofId,
                                                            int64_t wallId, int64_t floorId,
                                                            int32_t roofItemId, int32_t wallItemId,
                                                            int32_t floorItemId) {
  auto r = std::make_shared<TMBTreeRoomProperty>();
  r->rguid = rguid;
  r->floorNum = roomNumber;
  r->roofId = roofId;
  r->wallId = wallId;
  r->floorId = floorId;
  r->roofItemId = roofItemId;
  r->wallItemId = wallItemId;
  r->floorItemId = floorItemId;
  return r;
}

}  // namespace tmb

// The reward effects and the touchable icons over the house's objects, as the factory makes them.

namespace tmb {

namespace {

using engine::SceneObject;
using engine::Vector3;
using Setup = TMBRewardEffectSetup;
using Options = TMBGlobalFactory::RewardOptions;

// The sound kinds of the sound controller that rewards use.
constexpr int32_t kClipNone = 0;
constexpr int32_t kClipRewardCelebration01 = 3;
constexpr int32_t kClipRewardCelebration02 = 4;
constexpr int32_t kClipConcertGift = 11;

constexpr const char* kProductAtlas = "TMB_ProductIcon";
constexpr const char* kSpecialtyAtlas = "TMB_Specialty";
constexpr const char* kPhotoStar = "Prefabs/FX/UI_photo_star";

// Looks an option up by key and exact type. The pointer form of any_cast yields null on a mismatch
// instead of throwing, so an int64_t stored under "money", or a string literal stored as const
// char* under "mode", reads as absent. The pointer returned aims into the map and is good only
// while that entry lives.
template <class T>
const T* Option(const Options* options, const char* key) {
  if (!options) return nullptr;
  auto it = options->find(key);
  return it == options->end() ? nullptr : std::any_cast<T>(&it->second);
}

// True only for a stored bool that is true; a missing key or an int of 1 counts as false.
bool Flag(const Options* options, const char* key) {
  const bool* v = Option<bool>(options, key);
  return v && *v;
}

struct RewardLook {
  const char* sprite;
  engine::Color color;
  const char* reach;
  engine::Vector2 pop;
};

// The offsets send money and experience 50 to opposite sides, so two icons started from one place
// part at once. Types without a case of their own get the cat experience look.
RewardLook LookOf(RewardEffectType type) {
  const engine::Color yellow{1, 1, 0, 1}, white{1, 1, 1, 1}, pink{1, 0.75f, 0.8f, 1};
  switch (type) {
    case RewardEffectType::Money:
      return {"Money", yellow, "Prefabs/FX/UI_coin_star", {50, 50}};
    case RewardEffectType::Exp:
      return {"Exp", pink, kPhotoStar, {-50, 50}};
    case RewardEffectType::Gem:
      return {"Gem", yellow, "Prefabs/FX/UI_gem_star", {50, 50}};
    case RewardEffectType::Bell:
      return {"Bell", white, kPhotoStar, {-50, 50}};
    case RewardEffectType::Heart:
      return {"Heart", yellow, kPhotoStar, {50, 50}};
    case RewardEffectType::Scissor:
      return {"Scissors_small", white, kPhotoStar, {0, 50}};
    default:
      return {"ExpCat", pink, kPhotoStar, {0, 50}};
  }
}

TMBGlobalUserInfo* UserInfo() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  return b ? b->UserInfo() : nullptr;
}

// With no effect to carry them the totals are written at once: the player's copy must not go stale
// because the pool ran dry.
TMBUIRewardEffect* Launch(const Setup& setup) {
  TMBUIRewardEffect* effect = TMBGlobalFactory::launchRewardEffect(setup);
  // The reward creators return this result, so a null from them can mean that the totals have
  // already been written.
  if (!effect && setup.onDestroyed) setup.onDestroyed();
  return effect;
}

// Reuses the billboard a template brings along and adds one only when it lacks it, so an object
// never gets a second from here. Callers may therefore rely on finding one afterwards.
void PointBillboard(SceneObject* o, SceneObject* target) {
  if (!o) return;
  auto* billboard = o->GetComponent<TMBBillboard>();
  if (!billboard) billboard = o->AddComponent<TMBBillboard>();
  billboard->SetTarget(target ? &target->transform() : nullptr);
}

}  // namespace

// Items pass whatever the count, and experience passes with a loss: Exp with -5 shows, Money with
// -5 or 0 gives null. A refused call ends before the totals are bound, so it does not write the
// ones in its options.
TMBUIRewardEffect* TMBGlobalFactory::CreateRewardEffect(RewardEffectType type, Vector3 from, bool fromUI,
                                                        Vector3 to, bool toUI, int32_t count,
                                                        const RewardOptions* options) {
  // A lost amount of experience still shows; nothing else of nothing does.
  if (type != RewardEffectType::Item && count <= 0 && !(type == RewardEffectType::Exp && count < 0))
    return nullptr;
  const bool topMost = Flag(options, "topMost");
  const std::string* modeText = Option<std::string>(options, "mode");
  const bool concert = modeText && *modeText == "Concert";
  Setup s;
  if (type == RewardEffectType::Item) {
    const int32_t* itemId = Option<int32_t>(options, "itemId");
    // Without a known item id the icon fields keep their defaults, but the effect is still
    // launched and its totals are still written.
    if (itemId && world::Items().GetData(*itemId)) {
      s.itemIcon = *itemId;
      s.score = 0;
      s.reachEffectPath = kPhotoStar;
      s.popPositionOffset = engine::Vector2{engine::Random::Range(-50.0f, 150.0f), 25};
      const int32_t* index = Option<int32_t>(options, "index");
      // Items of one batch start one after another: index 0 leaves at once, index 3 after 0.6.
      s.pauseTime = static_cast<float>(index ? *index : 0) * 0.2f;
    }
  } else {
    const RewardLook look = LookOf(type);
    s.iconAtlas = kProductAtlas;
    s.iconSprite = look.sprite;
    s.score = count;
    s.scoreColor = look.color;
    s.reachEffectPath = look.reach;
    s.popPositionOffset = look.pop;
    s.pauseTime = 0;
  }
  // The totals are bound to a copy of the options: the caller's may be gone when the icon lands.
  auto landing = std::make_shared<Options>(options ? *options : Options{});
  // Totals taken with no stamp of their own were taken as the icon starts.
  if (!landing->count(kBalanceStampKey))
    if (TMBGlobalUserInfo* u = UserInfo()) (*landing)[kBalanceStampKey] = u->MyInfo.TakeBalanceStamp();
  // The map is held by a shared pointer, so copies of this callback share one set of totals and
  // keep it alive until the last copy goes.
  s.onDestroyed = [landing] { ApplyRewardState(*landing); };
  // Within the same base, effects are ordered by the numeric value of their type, so renumbering
  // the enum would change which icon covers which.
  s.depth = static_cast<int32_t>(type) + (topMost ? REWARD_EFFECT_TOPMOST_DEPTH : 50);
  // With noSound neither clip is assigned and the setup's own defaults stand. Otherwise
  // noFinishSound wins over the concert's gift sound.
  if (!Flag(options, "noSound")) {
    s.clipTypeOnStart = Flag(options, "noStartSound") ? kClipNone : kClipRewardCelebration01;
    s.clipTypeOnFinish = Flag(options, "noFinishSound") ? kClipNone
                         : concert                      ? kClipConcertGift
                                                        : kClipRewardCelebration02;
  }
  s.from = from;
  s.fromUI = fromUI;
  s.to = to;
  s.toUI = toUI;
  s.topMost = topMost;
  if (concert) s.layerName = "Concert";
  return Launch(s);
}

void TMBGlobalFactory::ApplyRewardState(const RewardOptions& options) {
  const Options* o = &options;
  if (TMBGlobalUserInfo* u = UserInfo()) {
    // Only the totals the icon carries, bounded as every reply's: one it lacks leaves the one held.
    using B = TMBBalanceRecord;
    // Pairs each option key with the record field it fills, so a new int32_t total needs only a
    // row here. The heart cool time is a double and is read separately below.
    static constexpr std::pair<const char*, std::optional<int32_t> B::*> kTotals[] = {
        {"bell", &B::bell}, {"money", &B::money}, {"exp", &B::exp},
        {"cash", &B::cash}, {"heart", &B::heart}, {"maxHeart", &B::maxHeart}};
    TMBBalanceRecord t;
    for (const auto& [key, field] : kTotals)
      if (const int32_t* v = Option<int32_t>(o, key)) t.*field = *v;
    if (const double* v = Option<double>(o, "heartCoolTime")) t.heartCoolTime = *v;
    // Landing late, the totals give way to any a later reply wrote meanwhile.
    if (const uint64_t* stamp = Option<uint64_t>(o, kBalanceStampKey))
      u->MyInfo.ApplyBalancesTakenAt(t, *stamp);
    else
      u->MyInfo.ApplyBalances(t);
  }
  // The cat's level and experience are applied even when there is no user info. The shared pointer
  // in the options keeps the cat's record alive while the icon is flying.
  if (const auto* cat = Option<std::shared_ptr<TMBCatProperty>>(o, "catProperty"); cat && *cat) {
    if (const int32_t* v = Option<int32_t>(o, "catLevel")) (*cat)->SetLevel(*v);
    if (const int32_t* v = Option<int32_t>(o, "catExp")) (*cat)->SetExp(*v);
  }
}

TMBUIRewardEffect* TMBGlobalFactory::CreateRewardGem(Vector3 source, bool isSourceUI, Vector3 target,
                                                     bool isTargetUI, std::optional<int32_t> cash,
                                                     int32_t delta, int32_t clipType,
                                                     std::optional<uint64_t> takenAt) {
  if (delta == 0) return nullptr;
  // A caller that read the cash earlier passes the stamp of that moment; otherwise the amount
  // counts as taken now, at the launch and not at the landing.
  if (!takenAt)
    if (TMBGlobalUserInfo* u = UserInfo()) takenAt = u->MyInfo.TakeBalanceStamp();
  Setup s;
  s.iconAtlas = kProductAtlas;
  s.iconSprite = "Gem";
  s.score = delta;
  s.scoreColor = {1, 1, 0, 1};
  s.pauseTime = 0;
  s.reachEffectPath = "Prefabs/FX/UI_gem_star";
  s.popPositionOffset = engine::Vector2{50, 50};
  // An icon that starts in the UI is drawn far above one that starts in the world, and the same
  // condition sets topMost below.
  s.depth = isSourceUI ? 5004 : 54;
  s.clipTypeOnStart = kClipRewardCelebration01;
  s.clipTypeOnFinish = clipType;
  s.onDestroyed = [cash, takenAt] {
    TMBBalanceRecord t;
    t.cash = cash;
    // The stamp is still empty here if no user info existed at the launch, and 0 is passed then.
    // An empty cash leaves the record without any total.
    if (TMBGlobalUserInfo* u = UserInfo()) u->MyInfo.ApplyBalancesTakenAt(t, takenAt.value_or(0));
  };
  s.from = source;
  s.fromUI = isSourceUI;
  s.to = target;
  s.toUI = isTargetUI;
  s.topMost = isSourceUI;
  return Launch(s);
}

TMBUIRewardEffect* TMBGlobalFactory::CreateCatPassiveSkillReward(Vector3 source, bool isSourceUI,
                                                                 Vector3 target, bool isTargetUI,
                                                                 const std::string& catIconName, int32_t type,
                                                                 int32_t delta, int32_t clipType) {
  // Only a loss is refused; a delta of 0 still shows, unlike in the gem effect.
  if (delta < 0) return nullptr;
  static constexpr const char* kSigns[] = {"Spe_Icon_Money", "Spe_Icon_UserExp", "Spe_Icon_CatExp",
                                           "Spe_Icon_Bell", "Spe_Icon_Heart"};
  Setup s;
  s.iconAtlas = kSpecialtyAtlas;
  s.iconSprite = catIconName;
  // The type indexes the table of signs, so 3 adds the bell sign. The bounds must follow the
  // table's length; a type outside them flies without a sign.
  if (type >= 0 && type <= 4) {
    s.subIconAtlas = kSpecialtyAtlas;
    s.subIconSprite = kSigns[type];
  }
  s.score = delta;
  s.scoreColor = {1, 0.75f, 0.8f, 1};
  // The random pop, up to 100 sideways and 100 to 250 upwards, spreads several icons that leave
  // one source together.
  s.popPositionOffset = engine::Vector2{static_cast<float>(engine::Random::Range(-100, 100)),
                                        static_cast<float>(engine::Random::Range(100, 250))};
  s.pauseTime = 0;
  s.reachEffectPath = kPhotoStar;
  s.depth = 50;
  s.clipTypeOnStart = kClipNone;
  s.clipTypeOnFinish = clipType;
  s.from = source;
  s.fromUI = isSourceUI;
  s.to = target;
  s.toUI = isTargetUI;
  // This setup has no landing callback, so the effect is display only: nothing is written when it
  // ends or when it cannot be launched.
  return Launch(s);
}

// Fills in only the three heart fields and applies them without a stamp, so the values given
// should be the current ones.
void TMBGlobalFactory::UpdateHeart(int32_t Heart, int32_t MaxHeart, double HeartCoolTime) {
  TMBBalanceRecord t;
  t.heart = Heart;
  t.maxHeart = MaxHeart;
  t.heartCoolTime = HeartCoolTime;
  if (TMBGlobalUserInfo* u = UserInfo()) u->MyInfo.ApplyBalances(t);
}

void TMBGlobalFactory::CreateMinusHeart(Vector3 source, bool /*isUI*/, int32_t Heart, int32_t delta,
                                        int32_t MaxHeart, double HeartCoolTime) {
  if (delta == 0) return;
  // Everything is captured by value, since the effect's template may arrive after this method has
  // returned.
  CreateFXPrefab2("Prefabs/FX/UI_coin_star", [=](SceneObject* fx) {
    // The hearts change with the effect, and also when there is none to show.
    if (fx) {
      // The scale is read before the change of parent and put back after it, so the effect keeps
      // its template's size under the UI camera. The position is set after the change too, so that
      // the new parent cannot shift it.
      const Vector3 scale = fx->transform().local_scale();
      TMBUIBinder* binder = TMBUIBinder::Existing();
      engine::Camera* ui = binder ? binder->camera() : nullptr;
      fx->transform().SetParent(ui ? &ui->transform() : nullptr, true);
      fx->transform().set_local_scale(scale);
      fx->transform().set_position(source);
      auto* ps = fx->GetComponent<engine::ParticleSystem>();
      // The object lives as long as its particles; without a particle system there is nothing to
      // wait for and the delay is 0.
      fx->Destroy(ps ? ps->start_lifetime_multiplier() : 0.0f);
    }
    UpdateHeart(Heart, MaxHeart, HeartCoolTime);
  });
}

void TMBGlobalFactory::CreateRewardEcoEffect(Vector3 source, int32_t ecoPoint) {
  CreateFXPrefab2("Prefabs/FX/Pf_FX_relex", [source](SceneObject* fx) {
    if (!fx) return;
    fx->transform().set_position({source.x, source.y, source.z + 5});
    fx->transform().set_local_scale({0.8f, 0.8f, 0.8f});
    fx->Destroy(2.0f);
  });
  // Does not wait for the effect above, so the points show even when that template is missing. A
  // source at (1, 2, 0) puts the effect at (1, 2, 5) and the points at (0.6, 2, 0).
  TMBGlobalFactory::createEcoPlusEffect({source.x - 0.4f, source.y, source.z}, ecoPoint);
}

SceneObject* TMBGlobalFactory::CreateDelayProgress(SceneObject* target) {
  SceneObject* o = CreateUIPrefab("Prefabs/UI/Common/TMBUIDelayProgress");
  // Without the template a bare object takes its place: it shows no bar, but its progress
  // component still counts the delay and runs the finish action, so callers waiting on it are not
  // left hanging.
  if (!o) {
    engine::Runtime* rt = engine::Runtime::Current();
    if (!rt) return nullptr;
    o = rt->CreateObject("DelayProgress");
  }
  o->set_name("DelayProgress");
  PointBillboard(o, target);
  if (!o->GetComponent<TMBUIDelayProgress>()) o->AddComponent<TMBUIDelayProgress>();
  return o;
}

SceneObject* TMBGlobalFactory::CreateFurnitureIcon(SceneObject* existing, SceneObject* target,
                                                   SceneObject* listener, const std::string& spriteName,
                                                   const std::string& message) {
  // An icon passed in is taken over and set up again instead of being doubled; a new one is made
  // only when there is none.
  SceneObject* icon = existing ? existing : CreateUIPrefab("Prefabs/UI/Common/TMBUIRewardIcon");
  if (!icon) {
    engine::Log::Warning("the reward icon template is missing");
    return nullptr;
  }
  icon->set_name("Icon");
  if (TMBUIBinder* binder = TMBUIBinder::instance())
    icon->transform().SetParent(&binder->icons()->transform(), true);
  PointBillboard(icon, target);
  auto* billboard = icon->GetComponent<TMBBillboard>();
  // The picture and the touch belong to the first child, so an icon without children is returned
  // with neither. Callers that reach for that child must check for it again.
  if (icon->transform().child_count() == 0) return icon;
  engine::Transform* anchor = icon->transform().GetChild(0);
  TMBGlobalFactory::attachFarmRewardIcon(anchor, billboard, spriteName);
  auto* touch = anchor->object().GetComponent<TMBTouch>();
  // A reused icon keeps its touch component and only gets the new listener and message, so one tap
  // does not call two handlers.
  if (!touch) touch = anchor->object().AddComponent<TMBTouch>();
  touch->listener = listener;
  touch->touchMeHandler = message;
  return icon;
}

SceneObject* TMBGlobalFactory::CreateRewardIcon(ITMBIconProvider* provider, const std::string& message) {
  if (!provider) return nullptr;
  SceneObject* target = provider->GetTargetGameObject();
  // The provider's object both carries the icon and receives its touches. The icon is returned,
  // not stored in the provider here; the next call reuses it only if the provider's icon field
  // holds it.
  return CreateFurnitureIcon(provider->icon.get(), target, target, provider->GetIconSpriteName(), message);
}

SceneObject* TMBGlobalFactory::CreateHelpIconFarm(SceneObject* target, SceneObject* listner, int32_t itemId,
                                                  const std::string& spriteName, const std::string& OnTouch,
                                                  Vector3 scale) {
  SceneObject* icon = CreateFurnitureIcon(nullptr, target, listner, spriteName, OnTouch);
  if (!icon) return nullptr;
  icon->transform().set_local_scale(scale);
  if (icon->transform().child_count() > 0) {
    SceneObject& anchor = icon->transform().GetChild(0)->object();
    // The item id travels as the name of the touched child. The touch sits on that child, so its
    // root is pointed at the whole icon.
    anchor.set_name(std::to_string(itemId));
    if (auto* touch = anchor.GetComponent<TMBTouch>()) touch->root = icon;
  }
  return icon;
}

SceneObject* TMBGlobalFactory::CreateHelpIconCat(SceneObject* target, SceneObject* listner, int32_t itemId,
                                                 const std::string& spriteName, const std::string& countText,
                                                 const std::string& OnTouch, Vector3) {
  SceneObject* icon = CreateUIPrefab("Prefabs/UI/Cat/TMBUICatEmotionIcon");
  if (!icon) return nullptr;
  // The item id is carried as the icon's own name, because here the touch sits on the icon itself
  // and not on a child.
  icon->set_name(std::to_string(itemId));
  if (SceneObject* description = icon->FindChild("Description")) description->SetActive(false);
  SceneObject* picture = icon->FindChild("Icon");
  if (picture) TMBGlobalFactory::setIconSprite(picture, spriteName);
  PointBillboard(icon, target);
  if (auto* billboard = icon->GetComponent<TMBBillboard>()) {
    // Set after the billboard has been given its target, as that step may be the one that adds the
    // component.
    billboard->relativePosition = catIconOffset;
    billboard->set_enabled(true);
  }
  if (SceneObject* count = icon->FindChild("CountLabel")) {
    // An empty text hides the label and leaves the picture at full size; any text, even "0", shows
    // the label and shrinks the picture to 0.8.
    const bool counted = !countText.empty();
    if (counted) {
      if (picture) picture->transform().set_local_scale({0.8f, 0.8f, 0.8f});
      TMBGlobalFactory::setIconText(count, countText);
    }
    count->SetActive(counted);
  }
  auto* touch = icon->GetComponent<TMBTouch>();
  if (!touch) touch = icon->AddComponent<TMBTouch>();
  touch->listener = listner;
  touch->touchMeHandler = OnTouch;
  touch->root = icon;
  // Comes last, so that an icon whose template is inactive first appears with its picture, count
  // and touch in place.
  icon->SetActive(true);
  return icon;
}

SceneObject* TMBGlobalFactory::CreateHelpProfileToolTip(SceneObject* target, SceneObject* listener,
                                                        const std::string& OnTouch,
                                                        const std::string& kakaoid,
                                                        const std::string& profileUrl, int64_t uid,
                                                        Vector3 offset) {
  SceneObject* tip = CreateUIPrefab("Prefabs/UI/Common/TMBUIProfileTooltip");
  if (!tip) return nullptr;
  tip->set_name("HelpProfile");
  PointBillboard(tip, target);
  if (auto* billboard = tip->GetComponent<TMBBillboard>()) billboard->relativePosition = offset;
  auto* touch = tip->GetComponent<TMBTouch>();
  if (!touch) touch = tip->AddComponent<TMBTouch>();
  touch->listener = listener;
  touch->touchMeHandler = OnTouch;
  touch->root = tip;
  auto* loader = tip->GetComponent<TMBProfileTooltipLoader>();
  if (!loader) loader = tip->AddComponent<TMBProfileTooltipLoader>();
  // The loader must be filled before the refresh, which works from those values. The uid goes in
  // before the URL here, the reverse of this method's own parameter order.
  loader->fill(kakaoid, uid, profileUrl);
  loader->Refresh();
  return tip;
}

TMBUISpecialItemIndicator* TMBGlobalFactory::CreateSpecailItemIndicator() {
  SceneObject* o = CreateUIPrefab(specialItemIndicatorPrefabPath);
  return o ? specialItemIndicatorOf(o) : nullptr;
}

TMBUICatPassiveSkillIndicator* TMBGlobalFactory::CreatePassiveSkillIndicator() {
  SceneObject* o = CreateUIPrefab(skillIndicatorPrefabPath);
  TMBUICatPassiveSkillIndicator* made = o ? passiveSkillIndicatorOf(o) : nullptr;
  // An object without the indicator would stay in the scene with nobody holding it, so it is
  // destroyed before null is returned.
  if (o && !made) o->Destroy();
  return made;
}

}  // namespace tmb

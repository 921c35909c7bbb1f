#pragma once

// The game's object factory: where its objects and assets come from (the asset sources below it),
// the client's records from the item tables, and the house's objects from the project's templates.

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/asset_sources.h"
#include "core/seam.h"
#include "data/state/house_records.h"
#include "engine/math.h"

namespace engine {
class SceneObject;
class Transform;
}  // namespace engine

namespace tmb {

class Cat;
class Seed;
class TMBSeed;
class TMBBillboard;
class TMBFurnitureBase;
class TMBCatProperty;
class ITMBIconProvider;
class TMBUIRewardEffect;
class TMBCatFur;
class TMBUICatPassiveSkillIndicator;
class TMBUISpecialItemIndicator;

enum class RewardEffectType : int32_t {
  Item = 0,
  Money = 1,
  Exp = 2,
  Gem = 3,
  Bell = 4,
  Heart = 5,
  Scissor = 6,
  CatExp = 7,
  Max = 8,
};

// What the factory sets on a flying reward icon before it starts; the interface's effect carries it
// out. Unset clips leave the effect's own.
struct TMBRewardEffectSetup {
  std::string iconAtlas, iconSprite;
  std::optional<int32_t> itemIcon;  // the item row's icon instead of the atlas sprite
  std::string subIconAtlas, subIconSprite;
  std::optional<int32_t> score;
  engine::Color scoreColor = engine::Color::white();
  std::optional<float> pauseTime;
  std::optional<std::string> reachEffectPath;
  std::optional<engine::Vector2> popPositionOffset;
  std::optional<int32_t> clipTypeOnStart, clipTypeOnFinish;
  std::function<void()> onDestroyed;
  int32_t depth = 0;
  std::string layerName;  // empty: the flight's own layer
  engine::Vector3 from, to;
  bool fromUI = true, toUI = true, topMost = false;
};

class TMBGlobalFactory : public TMBAssetSources {
 public:
  // nullptr when the item tables have no furniture data for the item.
  static TMBFurniturePropertyPtr CreateFurnitureProperty(int64_t fguid, int32_t itemId, const TMBMap* map);
  // The object joins the furniture container under its kind; nullptr without a record or a runtime.
  static TMBFurnitureBase* CreateFurniture(const TMBFurniturePropertyPtr& p);
  static void CreateFurniture2(const TMBFurniturePropertyPtr& p,
                               const std::function<void(TMBFurnitureBase*)>& cb);
  // Makes the piece of `record` for the house standing now. Its model may come from a bundle after
  // that house went (a scene switch, a visit, the way home): then the object is removed before it is
  // seen, `late` hears of the record and `made` is not called, so the piece lands in no other house.
  static void CreateFurnitureForHouse(const TMBFurniturePropertyPtr& record,
                                      std::function<void(TMBFurnitureBase*)> made,
                                      std::function<void(const TMBFurniturePropertyPtr&)> late);
  static TMBTreeRoomPropertyPtr CreateRoomProperty(int64_t rguid, int32_t roomNumber, int64_t roofId,
                                                   int64_t wallId, int64_t floorId, int32_t roofItemId,
                                                   int32_t wallItemId, int32_t floorItemId);
  // The behaviour component of the kind; none for a kind without one.
  static TMBFurnitureBase* AddFurnitureComponent(engine::SceneObject* object, FurnitureType type);
  // Each kind of furniture tells the factory how its objects are made, so that the factory needs to
  // know none of them: the component of the kind, and what the kind sets up once the object is
  // initialised (a farm's slots). The kinds register with the world's components.
  struct FurnitureKind {
    std::function<TMBFurnitureBase*(engine::SceneObject*)> addComponent;
    std::function<void(TMBFurnitureBase*, const TMBFurnitureProperty&)> initialized;
  };
  static void RegisterFurnitureKind(FurnitureType type, FurnitureKind kind);
  // The kind's set-up after the object of `property` is initialised; nothing for a kind without one.
  static void FurnitureInitialized(TMBFurnitureBase* furniture, const TMBFurnitureProperty& property);
  // The slot on the tree top is the generation point's remainder by 5 (negative for a negative point).
  static TMBSeedPropertyPtr CreateSeedProperty(const Seed& seed);
  // A seed object showing the record's stage; none without a record, a runtime or the template.
  static TMBSeed* CreateSeed(const TMBSeedPropertyPtr& record);
  // The seeds register how their objects are made, as the furniture kinds do.
  static void RegisterSeedMaker(std::function<TMBSeed*(const TMBSeedPropertyPtr&)> maker);
  // While a theme is being bought the drag carries that theme, in the buying mode 2. The theme editor
  // answers which theme it is buying.
  static inline TMBSeam<int32_t()> themeBeingBought{"TMBGlobalFactory.themeBeingBought"};
  static std::shared_ptr<TMBThemeDragInfo> CreateThemeDragInfo(int32_t type, int64_t guid, int32_t itemId,
                                                               int32_t mode);
  // The room-theme object of a theme item; called back with nothing when the item has no theme row.
  static void CreateRoomTheme(int32_t itemId, const ObjectCallback& onCreated);
  // A cat figure for the own house (its hobby and private clips) and for a friend's (hobby clips only
  // while it works); reported through the cat creator's callbacks.
  static void CreateCat(const std::shared_ptr<TMBCatProperty>& property,
                        std::function<void()> OnCreateComplete, std::function<void()> OnAnimLoaded);
  static void CreateFriendCat(const std::shared_ptr<TMBCatProperty>& property,
                              std::function<void()> OnCreateComplete);
  // A new record of a cat as the server sends it, for the own house and a friend's alike: the
  // network front's one mapping.
  static std::shared_ptr<TMBCatProperty> CreateCatProperty(const Cat& cat);
  // A record of the kind and nothing else: what a candidate stands for before it is won.
  static std::shared_ptr<TMBCatProperty> CreateCatPropertyByCatId(int32_t catId);
  // Takes a pooled candidate out of the object pool and gives it the record; nothing without a pool or
  // a candidate in it.
  static void CreateCandidate(const std::shared_ptr<TMBCatProperty>& property);
  // A fur tuft (big or small, even odds) numbered by the factory's counter and kept by the cat
  // container; none when the template does not load or carries no tuft.
  static TMBCatFur* CreateCatFur();

  // ---- reward effects and world icons ----
  using RewardOptions = std::map<std::string, std::any>;
  // The options' key of the stamp (uint64_t) their totals were taken at from their reply
  // (`TakeBalanceStamp` of the player's info); without one they count as taken when the icon starts.
  static constexpr const char* kBalanceStampKey = "balanceStamp";
  // The interface stands above the house and fills these when the program starts.
  // Takes a free effect from the interface pool and starts it as set up; none when the pool has none.
  static inline TMBSeam<TMBUIRewardEffect*(const TMBRewardEffectSetup&)> launchRewardEffect{
      "TMBGlobalFactory.launchRewardEffect"};
  // Draws a world icon's anchor on the shared icon canvas.
  static inline TMBSeam<void(engine::Transform* anchor, TMBBillboard* billboard, const std::string& sprite)>
      attachFarmRewardIcon{"TMBGlobalFactory.attachFarmRewardIcon"};
  // Starts the eco-point effect over a world point with the points it shows.
  static inline TMBSeam<void(engine::Vector3 source, int32_t ecoPoint)> createEcoPlusEffect{
      "TMBGlobalFactory.createEcoPlusEffect"};
  // The overlay graphic of an icon's part: its sprite name, or its text.
  static inline TMBSeam<void(engine::SceneObject* part, const std::string& spriteName)> setIconSprite{
      "TMBGlobalFactory.setIconSprite"};
  static inline TMBSeam<void(engine::SceneObject* part, const std::string& text)> setIconText{
      "TMBGlobalFactory.setIconText"};
  // The special-item indicator of a made indicator layout.
  static inline TMBSeam<TMBUISpecialItemIndicator*(engine::SceneObject* made)> specialItemIndicatorOf{
      "TMBGlobalFactory.specialItemIndicatorOf"};
  // The passive-skill indicator of a made indicator layout.
  static inline TMBSeam<TMBUICatPassiveSkillIndicator*(engine::SceneObject* made)> passiveSkillIndicatorOf{
      "TMBGlobalFactory.passiveSkillIndicatorOf"};

  // None for a count of 0 or less (experience: exactly 0), but an item flies whatever its count.
  static TMBUIRewardEffect* CreateRewardEffect(RewardEffectType type, engine::Vector3 from, bool fromUI,
                                               engine::Vector3 to, bool toUI, int32_t count,
                                               const RewardOptions* options);
  // The gem total lands with the icon; absent, the one held stays. `takenAt` is the stamp the total
  // was taken at from its reply; none: as the icon starts.
  static TMBUIRewardEffect* CreateRewardGem(engine::Vector3 source, bool isSourceUI, engine::Vector3 target,
                                            bool isTargetUI, std::optional<int32_t> cash, int32_t delta,
                                            int32_t clipType, std::optional<uint64_t> takenAt = std::nullopt);
  // type 0 to 4 adds the sign of money, experience, cat experience, bells or hearts.
  static TMBUIRewardEffect* CreateCatPassiveSkillReward(engine::Vector3 source, bool isSourceUI,
                                                        engine::Vector3 target, bool isTargetUI,
                                                        const std::string& catIconName, int32_t type,
                                                        int32_t delta, int32_t clipType);
  static void CreateMinusHeart(engine::Vector3 source, bool isUI, int32_t Heart, int32_t delta,
                               int32_t MaxHeart, double HeartCoolTime);
  static void UpdateHeart(int32_t Heart, int32_t MaxHeart, double HeartCoolTime);
  // The totals an effect's options carry, written into the player's state: what it does on landing.
  static void ApplyRewardState(const RewardOptions& options);

  static engine::SceneObject* CreateDelayProgress(engine::SceneObject* target);
  // The eco points a change earned, rising over the world point, with a burst of particles.
  static void CreateRewardEcoEffect(engine::Vector3 source, int32_t ecoPoint);
  static engine::SceneObject* CreateFurnitureIcon(engine::SceneObject* existing, engine::SceneObject* target,
                                                  engine::SceneObject* listener,
                                                  const std::string& spriteName, const std::string& message);
  static engine::SceneObject* CreateRewardIcon(ITMBIconProvider* provider, const std::string& message);
  static engine::SceneObject* CreateHelpIconFarm(engine::SceneObject* target, engine::SceneObject* listner,
                                                 int32_t itemId, const std::string& spriteName,
                                                 const std::string& OnTouch, engine::Vector3 scale);
  // A friend's help over a cat: the cat emotion icon named after the item, floating where emotions
  // float, with the count shown (and the icon shrunk) only for a count text; the scale is not used.
  static engine::SceneObject* CreateHelpIconCat(engine::SceneObject* target, engine::SceneObject* listner,
                                                int32_t itemId, const std::string& spriteName,
                                                const std::string& countText, const std::string& OnTouch,
                                                engine::Vector3 scale);
  // The helping friend's portrait bubble following the target at the offset, filled with the help.
  static engine::SceneObject* CreateHelpProfileToolTip(engine::SceneObject* target,
                                                       engine::SceneObject* listener,
                                                       const std::string& OnTouch, const std::string& kakaoid,
                                                       const std::string& profileUrl, int64_t uid,
                                                       engine::Vector3 offset);
  static inline const engine::Vector3 catIconOffset{0, 1.75f, 6};
  // A new special-item indicator; none when its layout cannot be made.
  static TMBUISpecialItemIndicator* CreateSpecailItemIndicator();
  static TMBUICatPassiveSkillIndicator* CreatePassiveSkillIndicator();
};

}  // namespace tmb

#pragma once

// A friend's house as the server hands it over: the visit reply and the pushes of rooms, cats and
// furniture become the friend container's records, and the friend's loading steps turn them into the
// house on screen (furniture a slice of real time a frame, then the tree, then the cats). The
// furniture templates of the last visit are kept for the next until memory runs short.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/subscriptions.h"
#include "data/state/house_records.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/routine.h"
#include "protocol/front/visit_port.h"

namespace engine {
class ObjectTemplate;
}

namespace tmb {

class TMBGlobalEventRouter;
class TMBGlobalFriendGamePropertyContainer;
class TMBNetwork;
class TMBSimpleCounter;
class TMBFurnitureBase;
class TMBCatProperty;
class Appliance;
class Farm;
class Decoration;
class Utility;

class TMBControllerVisitFriend : public engine::ComponentOf<TMBControllerVisitFriend>,
                                 public TMBFriendHouseStore {
 public:
  static constexpr int TemplateLimit = 128;
  static constexpr double EntryBudgetSeconds = 0.046;

  void Awake() override;
  void OnDestroy() override;
  void OnLowMemory() override { ClearRecentTemplates(); }

  void RequestVisitFriend(const std::string& kakaoid);
  void StoreFriendProperties(const M_RpyVisitFriend& msg) override;
  void StoreFriendPigCat(const M_RpyVisitFriend& msg);
  void StoreFriendBistro(const M_RpyVisitFriend& msg);
  void StoreFriendRooms(const M_NtfFriendRoom& msg) override;
  void StoreFriendCats(const M_NtfFriendCat& msg) override;
  // No message of the visit carries the visited house's seeds.
  void StoreFriendSeeds(const M_NtfFriendCat&) override {}
  void StoreFriendFurnitures(const M_NtfFriendFurniture& msg) override;
  void CreateFriendFurniture();
  void CreateFriendRooms();
  void CreateFriendCats();
  void CreateFriendSeeds();
  void ClearRecentTemplates();
  static bool NeededAtEntry(const TMBFurnitureProperty& p, bool canDefer);

  static TMBFurniturePropertyPtr CreateApplianceProperty(const Appliance& a);
  static TMBFurniturePropertyPtr CreateFarmProperty(const Farm& f);
  static TMBFurniturePropertyPtr CreateDecorationProperty(const Decoration& d);
  static TMBFurniturePropertyPtr CreateUtilityProperty(const Utility& u);

  size_t recentTemplateCount() const { return recentTemplates.size(); }
  int lastReused() const { return lastReused_; }

 private:
  using TemplateMap = std::map<std::string, std::weak_ptr<engine::ObjectTemplate>>;
  engine::Routine CreateEntryFurniture(std::vector<TMBFurniturePropertyPtr> placements, bool local,
                                       bool canDefer);
  engine::Routine CreateVisitCats();
  void OnCreateCompleteCat();
  void _onFriendFurnitureLoaded(TMBFurnitureBase* f);
  void createFriendRoomsImpl();
  void createFriendSeedsImpl();
  void OnGoBackHome();
  void OnSceneLoadingStarted() { ++scene_; }

  TMBGlobalEventRouter* router = nullptr;
  TMBGlobalFriendGamePropertyContainer* friendContainer = nullptr;
  TMBNetwork* network = nullptr;
  TemplateMap recentTemplates, nextTemplates;
  std::shared_ptr<TMBSimpleCounter> _furnitureCounter, _catCounter;
  int lastReused_ = 0;
  // Counts the scene loads: a piece made for one scene and coming in another is dropped.
  int scene_ = 0;
  TMBSubscriptions subscriptions_;
};

}  // namespace tmb

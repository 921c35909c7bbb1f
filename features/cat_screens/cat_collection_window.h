#pragma once

// The cat collection book: every collectable kind of the cat table in seven tabs (the paid and event
// cats, then six brackets of ten levels), six cards a page, how many cats live in the house against
// its limit, and on each level tab a card that claims the tab's collection quest. One window serves
// every opening; while the player pages, the next page's and the next tab's textures and decorations
// load ahead so that the cards draw without waiting.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/forward.h"
#include "core/subscriptions.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/routine.h"
#include "engine/ui/forward.h"
#include "ui/windows/framework/kiln_full_screen_window.h"

namespace engine {
class SceneObject;
}  // namespace engine

namespace tmb {

class TMBCatMetaData;
class TMBCatProperty;
class TMBControllerFullScreenWindow;
class TMBUICatCollectionItem;
class Quest;

class TMBUIFSWindowCatCollection
    : public engine::ComponentOf<TMBUIFSWindowCatCollection, TMBKilnUIFullScreenWindow> {
 public:
  static constexpr int MaxCatCntPerPage = 6;
  static constexpr int TabCount = 7;
  static constexpr std::array<int32_t, TabCount> questIds{0,       2900000, 2900001, 2900002,
                                                          2900003, 2900004, 2900005};
  static constexpr const char* NavigationPath = "Prefabs/UI/KilnUI/CatCollectionNavigation";
  static constexpr const char* CardPath = "Prefabs/UI/KilnUI/CatCollectionCard";
  static constexpr const char* TabArtAtlas = "UI/Atlas/TMB_CatCollectionNavigationArt";
  static constexpr std::array<const char*, 6> FaceSuffixes{"_Base",  "_CloseEye", "_Surprise",
                                                           "_Angry", "_Happy",    "_Sad"};
  // Kept for the whole run, across openings.
  static int lastTab;
  static float lastTabScroll;
  static bool firstPagePrepared;

  // The kinds of a tab, in table order (unsorted); `badges`, when given, learns which tabs hold a
  // kind whose "new" mark is on.
  static void CollectCats(int selectedTab, std::vector<const TMBCatMetaData*>& out,
                          std::array<bool, TabCount>* badges);
  static std::vector<const TMBCatMetaData*> GetCatDatasByTabIndex(int tabIndex);
  static void SortCats(std::vector<const TMBCatMetaData*>& cats);
  // The tab a kind is listed in (a paid kind's only while owned or on sale); none for no tab.
  static std::optional<int> TabOf(const TMBCatMetaData& kind);
  // Whether a shop entry or an available lucky box sells the item now.
  static bool OnSale(int32_t itemId);
  static std::shared_ptr<TMBCatProperty> FindOwned(int32_t catId);
  static std::string AccessoryPath(int32_t part);
  // Starts loading the first page the player will see once the house shows; none when it is not the
  // time (already done, no window table, a friend's house).
  static bool PrepareFirstPage(TMBControllerFullScreenWindow* windows);
  static void StopFirstPage();

  TMBUIFSWindowCatCollection();
  TMBUIFSWindowCatCollection(const TMBUIFSWindowCatCollection& o);
  std::string TitleAtlas() const override { return "TMB_Collection"; }
  std::string FullScreenFrameResource() const override { return "Prefabs/UI/KilnUI/ClassicListFrame"; }
  bool DestroyOnClose() const override { return false; }

  void Awake() override;
  void OnDestroy() override;
  void OnOpen();
  void OnClickClose() override;

  void SelectTab(int index);
  void SelectPage(int index);
  // Shows the page of one kind (the shortcut's way in).
  void ShowCat(int32_t catId);
  int TotalPages() const;
  void Refresh();
  void RefreshPage();

  // ---- what the player sees ----
  int SelectedTabIndex() const { return selectedTab_; }
  int PageIndex() const { return pageIndex_; }
  const std::vector<const TMBCatMetaData*>& Cats() const { return cats_; }
  engine::ui::Button* Tab(int i) const;
  engine::ui::ScrollRect* TabStrip() const { return tabScroll_.get(); }
  // The art a tab shows: 1 open, 2 reached, 3 locked; and its new and ready marks.
  int TabStyle(int i) const;
  bool TabHasNew(int i) const;
  bool TabReady(int i) const;
  TMBUICatCollectionItem* Card(int slot) const;
  engine::ui::Button* PreviousPage() const { return previous_.get(); }
  engine::ui::Button* NextPage() const { return next_.get(); }
  std::string PopulationText() const;
  std::string PageText() const;
  bool PageNumberShown() const;
  // The pages whose neighbours were loaded ahead last.
  int PreparedFromTab() const { return preparedFromTab_; }
  int PreparedFromPage() const { return preparedFromPage_; }

 private:
  void Build();
  void SetTabArt(engine::SceneObject* state, bool visible, int style, bool hasNew, bool ready);
  engine::Routine PrepareAdjacentPreviews();

  void OnCatStored(int64_t) { Refresh(); }
  void OnCatNameChanged(TMBCatProperty*) { Refresh(); }
  void OnQuestComplete(const Quest*) { Refresh(); }
  void OnModalWindowClosed(TMBControllerModalWindow_Types type);
  void OnGetCatSucceeded(TMBCatProperty*);
  void OnCatShortcut(int64_t);
  void OnLuckyBoxTransactionEnded(const M_RpyGiveLuckyBox* reply);

  engine::ObjectRef<engine::ui::ScrollRect> tabScroll_;
  std::array<engine::ObjectRef<engine::ui::Button>, TabCount> tabs_;
  std::array<engine::ObjectRef<engine::SceneObject>, TabCount> tabNormal_, tabSelected_;
  std::array<int, TabCount> tabStyles_{};
  std::array<bool, TabCount> tabReady_{};
  std::array<bool, TabCount> newByTab_{};
  std::array<engine::ObjectRef<TMBUICatCollectionItem>, MaxCatCntPerPage> cards_;
  std::vector<const TMBCatMetaData*> cats_;
  engine::ObjectRef<engine::ui::Button> previous_, next_;
  engine::ObjectRef<engine::ui::Text> population_, pageLabel_;
  int pageIndex_ = 0;
  int selectedTab_ = 0;
  engine::RoutineHandle upcomingPreviews_;
  int preparedFromTab_ = -1, preparedFromPage_ = -1;
  bool built_ = false;
  TMBSubscriptions subscriptions_;
};

}  // namespace tmb

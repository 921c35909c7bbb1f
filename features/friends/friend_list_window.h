#pragma once

// The full-screen friend list: the player's friends (with an edit mode that unfollows), the friends of
// the player whose house is visited, recommended players, followers, and the platform's friends with
// the invitation rewards (a tab kept hidden). From a row the player opens a profile, visits the
// friend's house, follows or unfollows; every action goes to the friends controller, the network front
// or the router, and the window redraws on the lists' events.
//
// The friends' rows are pooled: a refresh binds the rows it needs and hides the rest, so a list that
// does not grow creates nothing.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/seam.h"
#include "core/subscriptions.h"
#include "data/state/user_info.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/routine.h"
#include "engine/ui/forward.h"
#include "enums/common.tmb.h"
#include "features/friends/friend_types.h"
#include "ui/windows/framework/kiln_full_screen_window.h"

namespace engine {
class Sprite;
}  // namespace engine

namespace tmb {

class TMBGlobalEventRouter;

class TMBUIFSWindowFriendList
    : public engine::ComponentOf<TMBUIFSWindowFriendList, TMBKilnUIFullScreenWindow> {
 public:
  static constexpr int kTabCount = 5;
  static constexpr float RowHeight = 122;
  static constexpr int RecommendationLimit = 20;
  static constexpr const char* ListControls = "FriendList";
  static constexpr const char* FriendsList = "Friends";
  static constexpr const char* RecommendViewport = "Prefabs/UI/KilnUI/FriendRecommendViewport";
  static constexpr const char* FriendRowTemplate = "FriendList";
  static constexpr const char* RecommendRowTemplate = "FriendRecommend";
  static constexpr const char* KakaoRowTemplate = "FriendKakao";
  static constexpr const char* Atlas = "UI/Atlas/TMB_Friend";

  static const std::array<TMBFriendType, kTabCount>& Types();
  static const std::array<const char*, kTabCount>& Titles();
  static const std::vector<TMBFriendType>& HomeShortcutTabs();
  static const std::vector<TMBFriendType>& VisitShortcutTabs();
  static const std::array<int32_t, 6>& InviteMilestones();
  static const std::vector<PassiveType>& HeaderSkills();
  // Kept for the whole run, across windows.
  static std::array<float, kTabCount>& Positions();
  static int& lastHomeTab();
  static int& lastVisitTab();

  // One pooled row of the friends' list.
  struct FriendRow {
    engine::ObjectRef<engine::ui::RectTransform> Root;
    engine::ObjectRef<engine::ui::Button> Profile, Action, Unfollow;
    engine::ObjectRef<engine::ui::RawImage> Avatar;
    std::string AvatarUrl;
    bool AvatarReady = false;
    engine::RoutineHandle AvatarLoad;
    // What the row shows now; its buttons act on it.
    TMBFriendPtr entry;
  };

  // The entries a friends' tab lists, in row order: the own id left out; NPCs first, then more
  // bistro points, then mutual follows, then higher levels, equal ones in the order held.
  static std::vector<TMBFriendPtr> FriendRowsOf(TMBFriendType kind);
  // The recommended players shown: the own id left out, at most RecommendationLimit.
  static std::vector<TMBFriendPtr> RecommendationRows();

  // What fills the recommendation tab's search bar ("FriendSearch"): the nickname search.
  static inline TMBSeam<void(engine::SceneObject*)> mountSearch{"TMBUIFSWindowFriendList.mountSearch"};

  TMBUIFSWindowFriendList();
  TMBUIFSWindowFriendList(const TMBUIFSWindowFriendList& o);
  std::string TitleAtlas() const override { return "TMB_Friend"; }
  std::string FullScreenFrameResource() const override { return "Prefabs/UI/KilnUI/ClassicListFrame"; }
  bool UsesAuthoredFooter() const override { return true; }

  void Awake() override;
  void OnDisable() override;
  void OnDestroy() override;

  void OnOpen();
  void SelectTab(int tab);
  void SelectShortcutTab(int index);
  void Refresh();
  void ToggleEdit();
  void ScrollToTop();

  // Authored: the follower tab's hint.
  std::string followerHint;

  // ---- what the player sees ----
  int Selected() const { return selected_; }
  bool Editing() const { return editing_; }
  bool TabShown(int tab) const;
  engine::ui::Button* TabButton(int tab) const;
  engine::ui::ScrollRect* ShownList() const { return list_.get(); }
  // The friends' rows made so far (shown or not), and how many show.
  const std::vector<FriendRow>& FriendRows() const { return friendRows_; }
  int ShownFriendRows() const { return shownFriendRows_; }
  // The rows of the recommendation and platform views, in order.
  std::vector<engine::SceneObject*> RecommendationObjects() const;
  std::vector<engine::SceneObject*> KakaoObjects() const;
  engine::ui::Text* SummaryCounts() const { return summary_.get(); }
  engine::ui::Text* FriendCountValue() const { return friendCount_.get(); }
  engine::ui::Text* InviteCountLabel() const { return kakaoInviteCount_.get(); }
  engine::SceneObject* CompletedMarker(size_t milestone) const;
  engine::SceneObject* SearchBar() const { return searchBar_.get(); }
  engine::SceneObject* FooterMode(const std::string& name) const;

 private:
  void Build();
  void Subscribe();
  void BindFooter(engine::SceneObject* modes);
  void RefreshSummary();
  void RefreshFooter();
  void SavePosition();
  FriendRow& TakeFriendRow(int i);
  void BindFriendRow(FriendRow& row, const TMBFriendPtr& f, int i);
  void LoadAvatar(FriendRow& row, const std::string& url);
  void StopAvatar(FriendRow& row);
  void BuildRecommendationRow(const TMBFriendPtr& f, int i);
  void BuildKakaoRow(const TMBKakaoFriend& f, int i);
  void ClearRows(engine::ui::RectTransform* content);
  void Visit(const TMBFriendPtr& f);
  void RowAction(const FriendRow& row);
  float ContentHeight(int rows) const;
  engine::Routine ScrollToTopRoutine();
  void DestroyOwnSprites();

  // Router handlers.
  void OnFriendListUpdated(const std::string&) { Refresh(); }
  void OnFriendUpdated(TMBFriendProperty*) { Refresh(); }
  void OnFollowersUpdated();
  void OnListChanged() { Refresh(); }
  void OnFriendAdded(const std::string& kakaoId);
  void OnSessionRestored();
  void OnBistroOrderSucceed(const std::string&, int32_t) { Refresh(); }
  void OnHelpVisitCountChanged(int32_t) { Refresh(); }

  std::array<engine::ObjectRef<engine::ui::Button>, kTabCount> tabs_;
  std::array<engine::ObjectRef<engine::ui::Text>, kTabCount> normalTabLabels_, selectedTabLabels_;
  engine::ObjectRef<engine::ui::ScrollRect> friendsList_, recommendationsList_, kakaoList_, list_;
  engine::ObjectRef<engine::ui::RectTransform> rows_;
  std::vector<FriendRow> friendRows_;
  int shownFriendRows_ = 0;
  engine::ObjectRef<engine::SceneObject> kakaoRewards_;
  engine::ObjectRef<engine::ui::Text> kakaoInviteCount_;
  std::vector<engine::ObjectRef<engine::SceneObject>> kakaoCompleted_;
  engine::ObjectRef<engine::SceneObject> searchBar_, summaryBar_, footerModes_, tabsRoot_;
  engine::ObjectRef<engine::ui::Text> summary_, friendCount_, dailyVisits_, bistroOrders_;
  std::array<engine::ObjectRef<engine::SceneObject>, 3> cards_;
  engine::ObjectRef<engine::ui::Image> summaryArt_;
  std::shared_ptr<engine::Sprite> friendSummarySprite_, editSummarySprite_, followerSummarySprite_;
  int selected_ = -1;
  bool editing_ = false;
  bool rememberSelectedTab_ = true;
  engine::RoutineHandle scrollToTopAnimation_;
  TMBGlobalEventRouter* router_ = nullptr;
  TMBSubscriptions subscriptions_;
  bool built_ = false;
};

}  // namespace tmb

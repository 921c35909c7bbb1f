/*
 * Runs the friends window: five tabs drawn into three scroll lists, with a summary bar, a footer
 * and invite rewards around them. Build binds the authored layout once; OnOpen then decides which
 * tabs show and selects one. SelectTab makes that tab's list current, refreshes it from local data
 * and only then fires the request for fresh data, whose answers come back as router events that
 * call Refresh again. Friend, visited-friend and follower rows share one reused pool, while
 * recommendation and Kakao rows are rebuilt on each refresh. Remembered tabs and scroll positions
 * are function statics, so they outlive a window instance.
 */
#include "features/friends/friend_list_window.h"

#include <algorithm>
#include <cmath>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/text.h"
#include "data/state/game_context_binder.h"
#include "data/state/social_containers.h"
#include "data/state/user_names.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/small_tables.h"
#include "engine/object_template.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/friends/friend_rows.h"
#include "features/friends/friends_controller.h"
#include "protocol/front/network.h"
#include "ui/windows/framework/full_screen_frame.h"
#include "ui/windows/framework/full_screen_window.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/framework/native_atlas.h"

namespace tmb {

using engine::SceneObject;
using engine::Vector2;
namespace ui = engine::ui;

namespace friend_list_detail {

TMBGlobalUserInfo* Info() {
  return GlobalUserInfo();
}

// With no user info this answers false, so the window behaves as it does at home.
bool Visiting() {
  const TMBGlobalUserInfo* i = Info();
  return i && !i->IsMyScene();
}

// An empty path means the root itself. A null root or an unknown path is ignored, so callers may
// name parts that a layout lacks.
void Show(SceneObject* root, std::string_view path, bool on) {
  if (SceneObject* o = root ? (path.empty() ? root : root->FindChild(std::string(path))) : nullptr)
    o->SetActive(on);
}

// Exactly one child of the group shows: the one at `index`.
void ShowOne(SceneObject* row, std::string_view group, int index) {
  // An index outside the group, such as -1, matches no child and hides them all; the helpers that
  // choose an icon can use that to show none.
  SceneObject* g = row ? row->FindChild(std::string(group)) : nullptr;
  if (!g) return;
  const auto children = g->children();
  for (size_t i = 0; i < children.size(); ++i) children[i]->SetActive(static_cast<int>(i) == index);
}

// The label a player's own text goes into: shown as written.
void PlayerText(ui::Text* label, const std::string& text) {
  // Rich text goes off before the text is set, so markup characters in a nickname appear as typed
  // and are not interpreted as formatting.
  if (!label) return;
  label->set_rich_text(false);
  label->set_text(text);
}

// The child is looked up first, so a missing path gives null here and frame_parts is asked only
// about children that exist. The callers rely on that null to skip optional labels.
ui::Text* Label(SceneObject* root, std::string_view path) {
  return root && root->FindChild(std::string(path)) ? frame_parts::LabelOf(root, path) : nullptr;
}

ui::Button* ButtonAt(SceneObject* root, std::string_view path) {
  return root && root->FindChild(std::string(path)) ? frame_parts::ButtonOf(root, path) : nullptr;
}

void SetLabel(SceneObject* root, std::string_view path, const std::string& text) {
  if (ui::Text* t = Label(root, path)) t->set_text(text);
}

// A button of the authored layout with its caption: its "Label" child carries the text.
void PrepareAction(SceneObject* root, std::string_view path) {
  if (SceneObject* b = root ? root->FindChild(std::string(path)) : nullptr) Label(b, "Label");
}

}  // namespace friend_list_detail

namespace fld = friend_list_detail;

// ---- tables ----

const std::array<TMBFriendType, TMBUIFSWindowFriendList::kTabCount>& TMBUIFSWindowFriendList::Types() {
  // The position in this array is the tab number, and it ties Types, Titles, Positions and the
  // "Tab0" to "Tab4" objects together. RefreshFooter and RefreshSummary also compare against bare
  // numbers (1 visited friends, 2 recommended, 3 followers, 4 Kakao), so reordering the entries
  // means changing those too.
  static const std::array<TMBFriendType, kTabCount> types{TMBFriendType::MyFriend, TMBFriendType::Friend,
                                                          TMBFriendType::Recommended, TMBFriendType::Follower,
                                                          TMBFriendType::KaKaoFriend};
  return types;
}

const std::array<const char*, TMBUIFSWindowFriendList::kTabCount>& TMBUIFSWindowFriendList::Titles() {
  // Indexed by tab number like Types; each title goes to both the normal and the selected caption
  // of its tab.
  static const std::array<const char*, kTabCount> titles{"내친구", "친구", "친구추천", "팔로워", ""};
  return titles;
}

const std::vector<TMBFriendType>& TMBUIFSWindowFriendList::HomeShortcutTabs() {
  // Shortcut numbers at home are not tab numbers: shortcut 1 means Recommended, which is tab 2.
  // SelectShortcutTab does the translation by looking the type up in Types.
  static const std::vector<TMBFriendType> tabs{TMBFriendType::MyFriend, TMBFriendType::Recommended,
                                               TMBFriendType::KaKaoFriend, TMBFriendType::Follower};
  return tabs;
}

const std::vector<TMBFriendType>& TMBUIFSWindowFriendList::VisitShortcutTabs() {
  // Away from home the same shortcut numbers read this shorter table, so index 2 or above does
  // nothing there.
  static const std::vector<TMBFriendType> tabs{TMBFriendType::MyFriend, TMBFriendType::Friend};
  return tabs;
}

const std::array<int32_t, 6>& TMBUIFSWindowFriendList::InviteMilestones() {
  // The numbers serve twice: as the invite counts to reach, and as parts of the "Reward<n>" object
  // names and "REWARD_INVITE_FRIEND_<n>" constant keys. A changed step needs a matching object and
  // constant. Completion marks are stored in this same order.
  static const std::array<int32_t, 6> steps{3, 5, 10, 20, 30, 40};
  return steps;
}

const std::vector<PassiveType>& TMBUIFSWindowFriendList::HeaderSkills() {
  static const std::vector<PassiveType> skills{PASSIVE_MAX_BISTRO_ORDER_COUNT, PASSIVE_MAX_VISIT_COUNT};
  return skills;
}

std::array<float, TMBUIFSWindowFriendList::kTabCount>& TMBUIFSWindowFriendList::Positions() {
  // One normalized scroll position per tab, where 1 is the top of the list, so a tab not yet
  // visited opens at its top.
  static std::array<float, kTabCount> positions{1, 1, 1, 1, 1};
  return positions;
}

int& TMBUIFSWindowFriendList::lastHomeTab() {
  // Home and visits remember their tabs separately, because the tabs on offer differ between the
  // two.
  static int tab = 0;
  return tab;
}

int& TMBUIFSWindowFriendList::lastVisitTab() {
  static int tab = 0;
  return tab;
}

// ---- the rows' entries ----

std::vector<TMBFriendPtr> TMBUIFSWindowFriendList::FriendRowsOf(TMBFriendType kind) {
  // Picks the source by kind: the visited player's friends for Friend, the player's followers for
  // Follower, and the player's own friends for any other kind. Null entries and the player's own
  // entry are dropped before sorting, so the result can be shorter than the source. Without user
  // info it is empty.
  std::vector<TMBFriendPtr> out;
  const TMBGlobalUserInfo* info = fld::Info();
  if (!info) return out;
  const TMBFriendList& list = kind == TMBFriendType::Friend     ? info->SceneInfo.Friends()
                              : kind == TMBFriendType::Follower ? info->MyInfo.Followers()
                                                                : info->MyInfo.Friends();
  out.reserve(list.size());
  const std::string& me = info->MyInfo.KakaoId();
  for (const TMBFriendPtr& f : list)
    if (f && f->kakaoid != me) out.push_back(f);
  friend_rows::SortForList(out);
  return out;
}

std::vector<TMBFriendPtr> TMBUIFSWindowFriendList::RecommendationRows() {
  std::vector<TMBFriendPtr> out;
  const TMBGlobalUserInfo* info = fld::Info();
  if (!info) return out;
  const std::string& me = info->MyInfo.KakaoId();
  for (const TMBFriendPtr& f : info->MyInfo.RecommendFriends()) {
    // The limit counts accepted rows, not entries looked at, so a skipped null or own entry does
    // not cost a place. The source order is kept; nothing is sorted here.
    if (static_cast<int>(out.size()) == RecommendationLimit) break;
    if (f && f->kakaoid != me) out.push_back(f);
  }
  return out;
}

// ---- the window ----

TMBUIFSWindowFriendList::TMBUIFSWindowFriendList() {
  _identifier = "FriendList";
  AnswerMessage("OnOpen", &TMBUIFSWindowFriendList::OnOpen);
}

// Of this class's own members only followerHint is carried over. The others start from their
// defaults, so a copy finds its own lists, rows and buttons when it builds instead of pointing at
// those of the source.
TMBUIFSWindowFriendList::TMBUIFSWindowFriendList(const TMBUIFSWindowFriendList& o)
    : engine::ComponentOf<TMBUIFSWindowFriendList, TMBKilnUIFullScreenWindow>(o),
      followerHint(o.followerHint) {
  _identifier = "FriendList";
  AnswerMessage("OnOpen", &TMBUIFSWindowFriendList::OnOpen);
}

void TMBUIFSWindowFriendList::Awake() {
  TMBKilnUIFullScreenWindow::Awake();
  Build();
}

void TMBUIFSWindowFriendList::Build() {
  // Lists, listeners and event subscriptions are all made below, so a second run would double
  // them; the flag makes later calls do nothing.
  if (built_) return;
  built_ = true;
  // The friends' list, and the recommendation and platform pages beside it.
  auto [friends, friendRows] = VerticalList(FriendsList);
  // The friends list is current until SelectTab chooses another, and rows_ follows it as the
  // content that new rows are placed under.
  friendsList_ = friends;
  list_ = friends;
  rows_ = friendRows;
  if (ui::RectTransform* page = Page()) {
    // These two lists come from one template instance under the page. If the page or the template
    // is missing, their references stay null and SelectTab simply has no list to show for those
    // tabs.
    if (SceneObject* grid = engine::ObjectTemplate::Instantiate(RecommendViewport, &page->object(), false)) {
      recommendationsList_ =
          TMBKilnUI::VerticalList(frame_parts::RectOf(grid, "FriendGridPages/Recommendations"));
      kakaoList_ = TMBKilnUI::VerticalList(frame_parts::RectOf(grid, "FriendGridPages/Kakao"));
    }
  }
  ui::RectTransform* controls = LoadListControls(ListControls);
  SceneObject* root = controls ? &controls->object() : nullptr;
  const auto& constants = TMBMetaDataBinder::instance().constTableMetaData();
  if (SceneObject* rewards = root ? root->FindChild("KakaoRewards") : nullptr) {
    kakaoRewards_ = rewards;
    kakaoInviteCount_ = BindListCaption(fld::Label(rewards, "Invited"), "");
    BindListCaption(fld::Label(rewards, "Bell"), constants.GetConstantString("REWARD_INVITE_FRIEND_BELL"));
    for (int32_t step : InviteMilestones()) {
      SceneObject* reward = rewards->FindChild("Reward" + std::to_string(step));
      // A null is stored for a missing reward too, so that entry m keeps matching
      // InviteMilestones()[m] when RefreshSummary sets the marks.
      kakaoCompleted_.push_back(reward ? reward->FindChild("Completed") : nullptr);
      if (!reward) continue;
      ApplyListFont(fld::Label(reward, "Members"));
      const std::string key = "REWARD_INVITE_FRIEND_" + std::to_string(step);
      std::string value;
      // The reward's kind follows from the step: 3, 5 and 10 read a "_GAMEMONEY" constant, 20 and
      // 30 a "_CASH" one, and 40 a "_CAT" id that is shown by the item's name. Step 20, for
      // instance, reads "REWARD_INVITE_FRIEND_20_CASH".
      if (step < 20) {
        value =
            TMBLocalizedFormat("@ExchangeMoneyCountFormat", constants.GetConstantString(key + "_GAMEMONEY"));
      } else if (step < 40) {
        value = TMBLocalizedFormat("@ExchangeGemCountFormat", constants.GetConstantString(key + "_CASH"));
      } else {
        const TMBItemMetaDataBase* cat = friend_rows::ItemData(constants.GetConstantInt(key + "_CAT"));
        value = cat ? cat->name : "";
      }
      BindListCaption(fld::Label(reward, "Value"), value);
    }
  }
  tabsRoot_ = root ? root->FindChild("FriendTabs") : nullptr;
  for (int i = 0; i < kTabCount; ++i) {
    SceneObject* tab = root ? root->FindChild("FriendTabs/Tab" + std::to_string(i)) : nullptr;
    // A tab absent from the layout leaves a null button, which TabShown treats as hidden.
    if (!tab) continue;
    const size_t at = static_cast<size_t>(i);
    tabs_[at] = frame_parts::ButtonOf(tab, "");
    normalTabLabels_[at] = BindListCaption(fld::Label(tab, "Caption"), Titles()[at]);
    selectedTabLabels_[at] = BindListCaption(fld::Label(tab, "SelectedCaption"), Titles()[at]);
    // The listener holds an object reference and checks it on each press, so a press after the
    // window is gone does nothing. The other listeners here follow the same pattern.
    engine::ObjectRef<TMBUIFSWindowFriendList> self(this);
    tabs_[at]->on_click().AddListener([self, i] {
      if (self) self->SelectTab(i);
    });
  }
  if (SceneObject* summary = root ? root->FindChild("Summary") : nullptr) {
    summaryBar_ = summary;
    if (SceneObject* art = summary->FindChild("SummaryArt")) {
      summaryArt_ = frame_parts::ImageOf(art, "");
      // The layout's own sprite is kept because RefreshSummary swaps the image for the edit and
      // follower art and must be able to put this one back.
      friendSummarySprite_ = summaryArt_->sprite();
      if (!friendSummarySprite_) frame_parts::NoArtYet(art);
    }
    editSummarySprite_ = TMBNativeAtlas::CreateSprite(Atlas, "Friend_ListEdit_Top", false);
    followerSummarySprite_ = TMBNativeAtlas::CreateSprite(Atlas, "Friend_Top", true);
    summary_ = BindListCaption(fld::Label(summary, "Counts"), "");
    const std::array<std::pair<const char*, const char*>, 3> cards{
        {{"FriendCount", "@FriendCountTitle"},
         {"DailyVisit", "@PassiveSkill_MaxVisitCount"},
         {"BistroOrders", "@PassiveSkill_MaxBistroOrderCount"}}};
    std::array<ui::Text*, 3> values{};
    // A missing card leaves nulls in both cards_ and values at its index, so the three text fields
    // below still match their cards.
    for (size_t c = 0; c < cards.size(); ++c) {
      SceneObject* card = summary->FindChild(cards[c].first);
      cards_[c] = card;
      if (!card) continue;
      // The cards' own titles and backgrounds are for translations: the Korean art says it all.
      const bool titled = !friend_rows::KoreanTexts();
      if (ui::Text* title = BindListCaption(fld::Label(card, "Title"), TMBLocalization::Get(cards[c].second)))
        title->object().SetActive(titled);
      if (auto* background = card->GetComponent<ui::Image>()) background->set_enabled(titled);
      values[c] = BindListCaption(fld::Label(card, "Value"), "");
    }
    friendCount_ = values[0];
    dailyVisits_ = values[1];
    bistroOrders_ = values[2];
  }
  BindFooter(root ? root->FindChild("FooterModes") : nullptr);
  // The recommendation tab's search bar has its place here; the friend search fills it.
  searchBar_ = root ? root->FindChild("FriendSearch") : nullptr;
  if (SceneObject* search = searchBar_.get()) mountSearch(search);
  // Subscribing comes last, once the parts that the event handlers touch have been bound.
  router_ = GlobalRouter();
  Subscribe();
}

void TMBUIFSWindowFriendList::BindFooter(SceneObject* modes) {
  if (!modes) return;
  // The reference is taken because the modes move under the frame's footer just below and can then
  // no longer be found under the list controls.
  footerModes_ = modes;
  if (TMBFullScreenFrame* frame = Frame(); frame && frame->footer)
    modes->SetParent(&frame->footer->object(), false);
  engine::ObjectRef<TMBUIFSWindowFriendList> self(this);
  // The mode's name decides its buttons. Home has close, edit and scroll to top; Edit has close
  // and complete; Visit has close and scroll to top; another name, such as Single, has close
  // alone. RefreshFooter shows one of them by the same names.
  for (SceneObject* mode : modes->children()) {
    for (const char* b : {"OnClickClose", "ToggleEdit", "ScrollToTop"}) fld::PrepareAction(mode, b);
    BindListAction(mode, "OnClickClose", TMBLocalization::Get("@BtnText_Close"), [self] {
      if (self) self->OnClickClose();
    });
    const std::string name = mode->name();
    if (name == "Home" || name == "Edit")
      BindListAction(mode, "ToggleEdit",
                     TMBLocalization::Get(name == "Home" ? "@BtnText_Edit" : "@BtnText_Complete"), [self] {
                       if (self) self->ToggleEdit();
                     });
    if (name == "Home" || name == "Visit")
      BindListAction(mode, "ScrollToTop", TMBLocalization::Get("@BtnText_ScrollToTop"), [self] {
        if (self) self->ScrollToTop();
      });
  }
}

// Subscriptions last from Build until OnDestroy, not just while the window is open, so events can
// arrive while it is disabled. That is why Refresh, RefreshSummary and OnSessionRestored first
// check that the window is active.
void TMBUIFSWindowFriendList::Subscribe() {
  if (!router_) return;
  TMBGlobalEventRouter& r = *router_;
  using W = TMBUIFSWindowFriendList;
  subscriptions_.On(r.evt_FriendListUpdated, this, &W::OnFriendListUpdated)
      .On(r.evt_FriendUpdated, this, &W::OnFriendUpdated)
      .On(r.evt_FollowerListUpdated, this, &W::OnFollowersUpdated)
      .On(r.evt_RecommendFriendListUpdated, this, &W::OnListChanged)
      .On(r.evt_InviteFriendListUpdated, this, &W::OnListChanged)
      .On(r.evt_KakaoFriendListUpdated, this, &W::OnListChanged)
      .On(r.evt_FriendAdded, this, &W::OnFriendAdded)
      .On(r.evt_SessionRestored, this, &W::OnSessionRestored)
      .On(r.evt_BistroOrderSucceed, this, &W::OnBistroOrderSucceed)
      .On(r.evt_HelpVisitCountChanged, this, &W::OnHelpVisitCountChanged);
}

// Undoes what an open window holds: the running scroll, and the camera lock set by OnOpen. The
// position is saved here as well as on a tab change, so closing the window keeps the current tab's
// place.
void TMBUIFSWindowFriendList::OnDisable() {
  if (scrollToTopAnimation_.IsRunning()) StopRoutine(scrollToTopAnimation_);
  scrollToTopAnimation_ = {};
  SavePosition();
  TMBGlobalUtil::SetCameraControl(true);
  TMBKilnUIFullScreenWindow::OnDisable();
}

void TMBUIFSWindowFriendList::OnDestroy() {
  // The handlers are detached before the router pointer is dropped, so no event reaches a window
  // that is being torn down.
  subscriptions_.Clear();
  router_ = nullptr;
  editSummarySprite_.reset();
  followerSummarySprite_.reset();
  TMBKilnUIFullScreenWindow::OnDestroy();
}

bool TMBUIFSWindowFriendList::TabShown(int tab) const {
  ui::Button* b = TabButton(tab);
  return b && b->object().active_self();
}

ui::Button* TMBUIFSWindowFriendList::TabButton(int tab) const {
  // Any number outside 0 to 4 gives null, including the -1 of no selection, so TabShown can be
  // called with an unchecked index.
  return tab >= 0 && tab < kTabCount ? tabs_[static_cast<size_t>(tab)].get() : nullptr;
}

SceneObject* TMBUIFSWindowFriendList::FooterMode(const std::string& name) const {
  SceneObject* modes = footerModes_.get();
  return modes ? modes->FindChild(name) : nullptr;
}

SceneObject* TMBUIFSWindowFriendList::CompletedMarker(size_t milestone) const {
  return milestone < kakaoCompleted_.size() ? kakaoCompleted_[milestone].get() : nullptr;
}

void TMBUIFSWindowFriendList::OnOpen() {
  const bool visiting = fld::Visiting();
  // What an NPC's house leaves out (its owner's friends) is the tabs' own controller's to hide; the
  // house's kind decides the rest.
  if (SceneObject* tabs = tabsRoot_.get()) tabs->SendMessage("ApplyNpcExclusions");
  // At home this leaves MyFriend, Recommended and Follower showing; on a visit, MyFriend and
  // possibly Friend. The Friend tab's state is read after the message above, so a tab switched off
  // there stays off. KaKaoFriend comes out hidden in both cases.
  for (int i = 0; i < kTabCount; ++i) {
    const TMBFriendType kind = Types()[static_cast<size_t>(i)];
    ui::Button* b = TabButton(i);
    bool shown = true;
    if (kind == TMBFriendType::Friend)
      shown = visiting && b && b->object().active_self();
    else if (kind != TMBFriendType::MyFriend)
      shown = !visiting && kind != TMBFriendType::KaKaoFriend;
    if (b) b->object().SetActive(shown);
  }
  TMBGlobalUtil::SetCameraControl(false);
  // Set before SelectTab, which reads it: a shortcut used during the last opening may have turned
  // remembering off.
  rememberSelectedTab_ = true;
  const int remembered = visiting ? lastVisitTab() : lastHomeTab();
  // Falls back to tab 0 when the remembered tab is hidden now, as when tab 1 was used at one house
  // and is left out at the next.
  SelectTab(TabShown(remembered) ? remembered : 0);
  if (router_) router_->evt_FriendListOpened.Fire();
  ShowHeaderSkills(HeaderSkills());
}

void TMBUIFSWindowFriendList::SavePosition() {
  // Nothing is selected before the first SelectTab, and a negative index must not reach the array.
  if (selected_ < 0) return;
  if (ui::ScrollRect* l = list_.get())
    Positions()[static_cast<size_t>(selected_)] = l->vertical_normalized_position();
}

void TMBUIFSWindowFriendList::SelectTab(int tab) {
  // A hidden or unknown tab is refused before anything changes, so the current tab stays fully
  // intact.
  if (!TabShown(tab)) return;
  if (scrollToTopAnimation_.IsRunning()) StopRoutine(scrollToTopAnimation_);
  scrollToTopAnimation_ = {};
  // The old position has to be saved while selected_ and list_ still describe the tab being left;
  // after the lines below it would be stored under the new tab.
  SavePosition();
  selected_ = tab;
  if (rememberSelectedTab_) (fld::Visiting() ? lastVisitTab() : lastHomeTab()) = tab;
  // Edit mode does not carry over to another tab, so it ends here before the footer and the rows
  // are redrawn.
  editing_ = false;
  const TMBFriendType kind = Types()[static_cast<size_t>(tab)];
  const bool friendsView =
      kind == TMBFriendType::MyFriend || kind == TMBFriendType::Friend || kind == TMBFriendType::Follower;
  ui::ScrollRect* shown = friendsView                          ? friendsList_.get()
                          : kind == TMBFriendType::Recommended ? recommendationsList_.get()
                                                               : kakaoList_.get();
  // Three tabs share the friends list, so going from tab 0 to tab 3 keeps the same list active and
  // only rebinds its rows.
  for (ui::ScrollRect* l : {friendsList_.get(), recommendationsList_.get(), kakaoList_.get()})
    if (l) l->object().SetActive(l == shown);
  list_ = shown;
  rows_ = shown ? shown->content() : nullptr;
  if (SceneObject* rewards = kakaoRewards_.get()) rewards->SetActive(kind == TMBFriendType::KaKaoFriend);
  if (SceneObject* search = searchBar_.get()) search->SetActive(kind == TMBFriendType::Recommended);
  if (SceneObject* summary = summaryBar_.get()) summary->SetActive(friendsView);
  for (int i = 0; i < kTabCount; ++i) {
    ui::Button* b = TabButton(i);
    if (!b) continue;
    const bool on = i == tab;
    // The selected tab's button cannot be pressed again, which keeps a repeated press from
    // reloading the list and asking for its data once more.
    b->set_interactable(!on);
    fld::Show(&b->object(), "Selected", on);
    fld::Show(&b->object(), "Normal", !on);
    if (ui::Text* t = selectedTabLabels_[static_cast<size_t>(i)].get()) t->object().SetActive(on);
    if (ui::Text* t = normalTabLabels_[static_cast<size_t>(i)].get()) t->object().SetActive(!on);
  }
  RefreshFooter();
  Refresh();
  // Must follow Refresh: that call sizes the content for the new rows and puts back the position
  // it found, which in the shared friends list is still that of the tab just left.
  if (ui::ScrollRect* l = list_.get())
    l->set_vertical_normalized_position(Positions()[static_cast<size_t>(tab)]);
  // Fired last, so the player already sees the local data while fresh data is requested.
  if (router_) router_->evt_RequestFriendList.Fire(kind);
}

void TMBUIFSWindowFriendList::SelectShortcutTab(int index) {
  const auto& table = fld::Visiting() ? VisitShortcutTabs() : HomeShortcutTabs();
  if (index < 0 || index >= static_cast<int>(table.size())) return;
  const TMBFriendType wanted = table[static_cast<size_t>(index)];
  for (int i = 0; i < kTabCount; ++i) {
    if (Types()[static_cast<size_t>(i)] != wanted) continue;
    // Checked before remembering is turned off, so a shortcut to a hidden tab has no effect at
    // all.
    if (!TabShown(i)) return;
    // A shortcut's tab is not the player's choice: it is not remembered until the next opening.
    rememberSelectedTab_ = false;
    SelectTab(i);
    return;
  }
}

void TMBUIFSWindowFriendList::ToggleEdit() {
  // Both refreshes are needed: the footer swaps its edit and complete buttons, and BindFriendRow
  // chooses between the unfollow button and the action button by this flag.
  editing_ = !editing_;
  RefreshFooter();
  Refresh();
}

void TMBUIFSWindowFriendList::RefreshFooter() {
  SceneObject* modes = footerModes_.get();
  if (!modes || selected_ < 0) return;
  // Tabs 2 to 4 use Single wherever the player is. For tabs 0 and 1 a visit wins over editing, so
  // Visit shows there even if editing_ is set.
  const char* mode = selected_ >= 2 ? "Single" : fld::Visiting() ? "Visit" : editing_ ? "Edit" : "Home";
  for (SceneObject* m : modes->children()) m->SetActive(m->name() == mode);
}

float TMBUIFSWindowFriendList::ContentHeight(int rows) const {
  // Agrees with the row placement: row i is centred at (i + 0.5) row heights below the top, so
  // three rows have centres at 0.5, 1.5 and 2.5 and fill exactly 3 row heights.
  return static_cast<float>(rows) * RowHeight;
}

void TMBUIFSWindowFriendList::ClearRows(ui::RectTransform* content) {
  if (!content) return;
  // Gone at the end of the frame; out of sight at once.
  for (SceneObject* c : content->object().children()) {
    c->SetActive(false);
    c->Destroy();
  }
}

void TMBUIFSWindowFriendList::Refresh() {
  // A disabled window is skipped, since OnOpen selects a tab and so refreshes anyway.
  if (!is_active_and_enabled() || selected_ < 0) return;
  ui::ScrollRect* list = list_.get();
  ui::RectTransform* content = rows_.get();
  // Read before rows and height change, because resizing the content can shift the normalized
  // position; it is put back after the sizing, so a refresh from an event does not make the list
  // jump.
  const float position = list ? list->vertical_normalized_position() : 1.0f;
  const TMBFriendType kind = Types()[static_cast<size_t>(selected_)];
  int count = 0;
  if (kind == TMBFriendType::KaKaoFriend) {
    ClearRows(content);
    if (const TMBGlobalUserInfo* info = fld::Info())
      for (const TMBKakaoFriend& f : info->MyInfo.KakaoFriends()) BuildKakaoRow(f, count++);
  } else if (kind == TMBFriendType::Recommended) {
    ClearRows(content);
    for (const TMBFriendPtr& f : RecommendationRows()) BuildRecommendationRow(f, count++);
  } else {
    for (const TMBFriendPtr& f : FriendRowsOf(kind)) {
      // The reference holds only until the next TakeFriendRow call, which may grow the vector and
      // move its elements. Each row is therefore bound before the next one is taken.
      FriendRow& row = TakeFriendRow(count);
      BindFriendRow(row, f, count);
      ++count;
    }
    // Rows left over from a longer list are hidden, not destroyed. With 10 pooled rows and 7
    // entries, rows 7, 8 and 9 lose their entry and their running portrait load, so they keep no
    // friend alive and their listeners do nothing.
    for (size_t i = static_cast<size_t>(count); i < friendRows_.size(); ++i) {
      FriendRow& spare = friendRows_[i];
      StopAvatar(spare);
      spare.entry = nullptr;
      if (ui::RectTransform* r = spare.Root.get()) r->object().SetActive(false);
    }
    shownFriendRows_ = count;
  }
  // Sizing the content lays out every row below it again: only when the height changes.
  if (content && content->size_delta().y != ContentHeight(count))
    content->set_size_delta({content->size_delta().x, ContentHeight(count)});
  if (list) list->set_vertical_normalized_position(position);
  RefreshSummary();
}

// ---- friends' rows ----

TMBUIFSWindowFriendList::FriendRow& TMBUIFSWindowFriendList::TakeFriendRow(int i) {
  // Reuses a pooled row or appends one. Callers ask for indexes in rising order from 0, so a new
  // row lands at index i. It is created under rows_, which SelectTab has set to the friends list's
  // content for the tabs that use this pool.
  if (static_cast<size_t>(i) < friendRows_.size()) return friendRows_[static_cast<size_t>(i)];
  FriendRow row;
  ui::RectTransform* root = rows_ ? ListRow(&rows_->object(), FriendRowTemplate, "Friend" + std::to_string(i),
                                            {0, -(static_cast<float>(i) + 0.5f) * RowHeight})
                                  : nullptr;
  row.Root = root;
  // The listeners keep this index instead of a pointer to the row, since the vector moves its rows
  // when it grows.
  const size_t at = friendRows_.size();
  if (SceneObject* o = root ? &root->object() : nullptr) {
    row.Profile = fld::ButtonAt(o, "ProfileButton");
    row.Action = fld::ButtonAt(o, "FriendAction");
    row.Unfollow = fld::ButtonAt(o, "UnfollowAction");
    if (SceneObject* image = o->FindChild("ProfileImage")) {
      row.Avatar = image->GetComponent<ui::RawImage>();
      if (!row.Avatar) row.Avatar = image->AddComponent<ui::RawImage>();
    }
    for (const char* caption : {"Name", "Details", "LevelStar/Level", "Age", "LastLogin"})
      ApplyListFont(fld::Label(o, caption));
    for (const char* b : {"FriendAction", "UnfollowAction"})
      ApplyListFont(fld::Label(o, std::string(b) + "/Label"));
    // Bound once: each press acts on what the row shows then.
    engine::ObjectRef<TMBUIFSWindowFriendList> self(this);
    if (ui::Button* b = row.Profile.get())
      b->on_click().AddListener([self, at] {
        if (!self || at >= self->friendRows_.size() || !self->friendRows_[at].entry) return;
        if (self->router_) self->router_->evt_ShowUserProfile.Fire(self->friendRows_[at].entry->kakaoid);
      });
    if (ui::Button* b = row.Action.get())
      b->on_click().AddListener([self, at] {
        if (self && at < self->friendRows_.size()) self->RowAction(self->friendRows_[at]);
      });
    if (ui::Button* b = row.Unfollow.get())
      b->on_click().AddListener([self, at] {
        if (!self || at >= self->friendRows_.size() || !self->friendRows_[at].entry) return;
        const TMBFriendPtr f = self->friendRows_[at].entry;
        if (TMBControllerFriend* friends = TMBControllerFriend::instance())
          friends->PopUpRemove(f->kakaoid, f->kakaoNickName);
      });
  }
  // The row is added even when its template gave no root, so pool indexes still match list
  // positions; BindFriendRow then passes over it.
  friendRows_.push_back(std::move(row));
  return friendRows_.back();
}

void TMBUIFSWindowFriendList::RowAction(const FriendRow& row) {
  const TMBFriendPtr f = row.entry;
  const TMBGlobalUserInfo* info = fld::Info();
  if (!f || !info) return;
  // Followed or not is decided at the moment of the press, from the current friends list. A row
  // drawn as "add" whose player has been followed since therefore leads to a visit, not a second
  // request.
  if (info->MyInfo.FindFriend(f->kakaoid)) {
    Visit(f);
  } else if (TMBControllerFriend* friends = TMBControllerFriend::instance()) {
    friends->AddFriend(f->kakaoid);
  }
}

void TMBUIFSWindowFriendList::Visit(const TMBFriendPtr& f) {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  if (!b || !f) return;
  // A refresh of this friend is requested first, then the visit is announced, and the window
  // closes last.
  if (TMBNetwork* network = b->Network()) network->ReqRefreshFriendList({f->kakaoid});
  // Copied: closing the window can let the entry go.
  const int64_t aguid = f->aguid;
  const std::string id = f->kakaoid;
  if (router_) router_->evt_VisitFriendStarted.Fire(aguid, id);
  if (TMBControllerFullScreenWindow* windows = TMBControllerFullScreenWindow::instance())
    windows->Close(TMBControllerFullScreenWindow::Types::FriendList);
}

void TMBUIFSWindowFriendList::StopAvatar(FriendRow& row) {
  if (row.AvatarLoad.IsRunning()) StopRoutine(row.AvatarLoad);
  row.AvatarLoad = {};
}

void TMBUIFSWindowFriendList::LoadAvatar(FriendRow& row, const std::string& url) {
  ui::RawImage* avatar = row.Avatar.get();
  // A refresh binds the same rows again and again, so a portrait already loaded from this address
  // is kept. A load that failed or is still running does not pass the test and is started anew.
  if (row.AvatarUrl == url && row.AvatarReady && avatar && avatar->texture()) return;
  StopAvatar(row);
  row.AvatarUrl = url;
  row.AvatarReady = false;
  if (!avatar) return;
  // Works out the row's index from its address, so the argument must be an element of friendRows_
  // and not a copy.
  const size_t at = static_cast<size_t>(&row - friendRows_.data());
  engine::ObjectRef<ui::RawImage> target(avatar);
  engine::ObjectRef<TMBUIFSWindowFriendList> self(this);
  row.AvatarLoad = StartRoutine(TMBGlobalUtil::LoadProfileImage(
      url,
      [target](std::shared_ptr<engine::Texture> texture) {
        if (ui::RawImage* image = target.get()) {
          image->set_texture(std::move(texture));
          image->object().SetActive(true);
        }
      },
      [self, at, url](bool ok) {
        // The row may show another player by the time the load ends; comparing the address keeps
        // an old result from marking the new portrait as ready.
        if (self && at < self->friendRows_.size() && self->friendRows_[at].AvatarUrl == url)
          self->friendRows_[at].AvatarReady = ok;
      },
      {}, true));
}

void TMBUIFSWindowFriendList::BindFriendRow(FriendRow& row, const TMBFriendPtr& f, int i) {
  SceneObject* o = row.Root ? &row.Root->object() : nullptr;
  if (!o) return;
  // The button listeners read this entry when pressed, so setting it redirects the existing
  // buttons to the new player without binding them again.
  row.entry = f;
  o->SetActive(true);
  // Both buttons start hidden, because a reused row may still show the one from its last use; the
  // code below then turns on the one that fits.
  if (ui::Button* b = row.Action.get()) b->object().SetActive(false);
  if (ui::Button* b = row.Unfollow.get()) b->object().SetActive(false);
  LoadAvatar(row, f->kakaoProfilePictureUrl);
  fld::PlayerText(fld::Label(o, "Name"), GetDisplayNickName(f->kakaoid, f->kakaoNickName));
  fld::SetLabel(o, "Details", std::to_string(f->catCount) + TMBLocalization::Get("@CatUnitPostfix"));
  fld::SetLabel(o, "LevelStar/Level", std::to_string(f->level));
  fld::SetLabel(o, "Age", friend_rows::AgeText(f->birth));
  // Either the entry's own flag or the id is enough to count as an NPC. Such a row shows no last
  // login and cannot be unfollowed.
  const bool npc = f->isNpc || TMBFriendProperty::IsNPC(f->kakaoid);
  fld::SetLabel(o, "LastLogin", npc ? "" : friend_rows::LastLoginText(f->lastLoginTime));
  fld::Show(o, "LastLogin", !npc);
  fld::Show(o, "TimeIcon", !npc);
  fld::Show(o, "Both", f->isBoth);
  fld::ShowOne(o, "Gender", friend_rows::GenderIndex(f->gender));
  fld::ShowOne(o, "Help", friend_rows::HelpIconIndex(*f));
  fld::ShowOne(o, "Bistro", friend_rows::BistroIconIndex(*f));
  // The group's first child stands for enabled and its second for not enabled, so the order of the
  // children in the layout matters.
  fld::ShowOne(o, "Pig", f->isPigCatEnabled ? 0 : 1);
  const TMBGlobalUserInfo* info = fld::Info();
  const bool followed = info && info->MyInfo.FindFriend(f->kakaoid);
  if (editing_) {
    if (ui::Button* b = row.Unfollow.get()) {
      // The object's name follows its current role, just as the action button below is renamed to
      // "VisitFriend" or "AddFriend" as its row changes.
      b->object().set_name("RemoveFriend");
      fld::SetLabel(&b->object(), "Label", "친구해제");
      b->set_interactable(!npc);
      b->object().SetActive(true);
    }
    return;
  }
  ui::Button* action = row.Action.get();
  if (!action) return;
  if (followed) {
    action->object().set_name("VisitFriend");
    fld::SetLabel(&action->object(), "Label", "방문하기");
    // The visit button is disabled for the player whose scene is already open.
    action->set_interactable(!info || info->SceneInfo.KakaoId() != f->kakaoid);
  } else {
    action->object().set_name("AddFriend");
    fld::SetLabel(&action->object(), "Label", "친구 추가");
    action->set_interactable(true);
  }
  action->object().SetActive(true);
  (void)i;
}

// ---- rebuilt rows ----

void TMBUIFSWindowFriendList::BuildRecommendationRow(const TMBFriendPtr& f, int i) {
  ui::RectTransform* content = rows_.get();
  ui::RectTransform* r =
      content ? ListRow(&content->object(), RecommendRowTemplate, "Recommendation" + std::to_string(i),
                        {0, -(static_cast<float>(i) + 0.5f) * RowHeight})
              : nullptr;
  // With no content or no row template there is nothing to fill, and the remaining rows are still
  // tried.
  if (!r) return;
  SceneObject* o = &r->object();
  fld::PlayerText(fld::Label(o, "Name"), GetDisplayNickName(f->kakaoid, f->kakaoNickName));
  fld::SetLabel(o, "LevelStar/Level", std::to_string(f->level));
  fld::Show(o, "Gender/Male", f->gender == "M");
  fld::Show(o, "Gender/Female", f->gender == "W");
  // Anything other than "M" or "W", an empty value included, shows the hidden mark, so one of the
  // three is on whatever the data says.
  fld::Show(o, "Gender/Hidden", f->gender != "M" && f->gender != "W");
  // The id is copied into the listeners, so a press does not depend on the recommendation entry
  // still being in the list.
  const std::string id = f->kakaoid;
  if (ui::Button* b = fld::ButtonAt(o, "ProfileButton")) {
    engine::ObjectRef<TMBUIFSWindowFriendList> self(this);
    b->on_click().AddListener([self, id] {
      if (self && self->router_) self->router_->evt_ShowUserProfile.Fire(id);
    });
  }
  if (SceneObject* image = o->FindChild("ProfileImage")) {
    auto* raw = image->GetComponent<ui::RawImage>();
    if (!raw) raw = image->AddComponent<ui::RawImage>();
    engine::ObjectRef<ui::RawImage> target(raw);
    // The load runs on the row: it ends when the row is rebuilt.
    r->StartRoutine(TMBGlobalUtil::LoadProfileImage(
        f->kakaoProfilePictureUrl,
        [target](std::shared_ptr<engine::Texture> t) {
          if (ui::RawImage* im = target.get()) im->set_texture(std::move(t));
        },
        {}, {}, true));
  }
  fld::PrepareAction(o, "FriendAction");
  BindListAction(o, "FriendAction", TMBLocalization::Get("@UserProfileBtnAddFriend"), [id] {
    if (TMBControllerFriend* friends = TMBControllerFriend::instance()) friends->AddFriend(id);
  });
}

void TMBUIFSWindowFriendList::BuildKakaoRow(const TMBKakaoFriend& f, int i) {
  ui::RectTransform* content = rows_.get();
  ui::RectTransform* r =
      content ? ListRow(&content->object(), KakaoRowTemplate, "KakaoFriend" + std::to_string(i),
                        {0, -(static_cast<float>(i) + 0.5f) * RowHeight})
              : nullptr;
  if (!r) return;
  SceneObject* o = &r->object();
  const TMBGlobalUserInfo* info = fld::Info();
  fld::PlayerText(fld::Label(o, "Name"), GetDisplayNickName(f.userId, f.nickname));
  if (SceneObject* image = o->FindChild("ProfileImage")) {
    auto* raw = image->GetComponent<ui::RawImage>();
    if (!raw) raw = image->AddComponent<ui::RawImage>();
    engine::ObjectRef<ui::RawImage> target(raw);
    r->StartRoutine(TMBGlobalUtil::LoadProfileImage(
        f.profileImageUrl,
        [target](std::shared_ptr<engine::Texture> t) {
          if (ui::RawImage* im = target.get()) im->set_texture(std::move(t));
        },
        {}, {}, true));
  }
  // Three outcomes follow from these two flags. An invited player gets the mark and neither
  // button; an uninvited one gets Add if already an app friend and Invite if not.
  const bool invited = info && info->MyInfo.FindInviteFriend(f.userId);
  const bool appUser = friend_rows::IsAppFriend(f.userId);
  fld::Show(o, "Invited", invited);
  // Copied because f is a reference into the player's list, while the listeners below live on with
  // the row.
  const std::string id = f.userId, nickname = f.nickname;
  fld::PrepareAction(o, "Add");
  fld::PrepareAction(o, "Invite");
  if (ui::Button* add = BindListAction(o, "Add", "친구 추가", [id] {
        if (TMBControllerFriend* friends = TMBControllerFriend::instance()) friends->AddFriend(id);
      }))
    add->object().SetActive(appUser && !invited);
  if (ui::Button* invite = BindListAction(o, "Invite", "초대", [id, nickname] {
        if (TMBControllerFriend* friends = TMBControllerFriend::instance()) friends->Invite(id, nickname);
      })) {
    invite->object().SetActive(!appUser && !invited);
    // An invite that the friend's device does not support stays visible but cannot be pressed.
    invite->set_interactable(f.supportedDevice);
  }
}

// ---- summary ----

void TMBUIFSWindowFriendList::RefreshSummary() {
  // Also reached from events, possibly before a tab has been selected or while the window is
  // disabled; in both cases there is nothing to redraw.
  if (!is_active_and_enabled() || selected_ < 0) return;
  const TMBGlobalUserInfo* info = fld::Info();
  if (ui::Image* art = summaryArt_.get()) {
    // Followers use a sliced background with a text over it, while the other tabs use plain art.
    // Sprite and type are set together, since the same image serves both and would otherwise keep
    // the last tab's drawing mode.
    if (selected_ == 3) {
      art->set_sprite(followerSummarySprite_);
      art->set_type(ui::ImageType::kSliced);
    } else {
      art->set_sprite(editing_ ? editSummarySprite_ : friendSummarySprite_);
      art->set_type(ui::ImageType::kSimple);
    }
    // The plain art shows only with Korean texts. In other languages tabs 0 to 2 leave it off and
    // rely on the cards' own titles and backgrounds.
    art->object().SetActive(selected_ == 3 || (selected_ <= 2 && friend_rows::KoreanTexts()));
  }
  const bool friendTabs = selected_ <= 2;
  if (ui::Text* counts = summary_.get()) counts->object().SetActive(selected_ == 3);
  if (SceneObject* card = cards_[0].get()) card->SetActive(friendTabs);
  // While editing, the friend count stays and the two cards for remaining visits and orders are
  // hidden.
  for (size_t c : {size_t{1}, size_t{2}})
    if (SceneObject* card = cards_[c].get()) card->SetActive(friendTabs && !editing_);
  if (selected_ == 3) {
    if (ui::Text* counts = summary_.get()) counts->set_text(TMBLocalization::Get(followerHint));
  } else if (selected_ == 4) {
    const int32_t invites = info ? info->MyInfo.InviteCount : 0;
    if (ui::Text* t = kakaoInviteCount_.get())
      t->set_text(TMBLocalizedFormat("@FriendInviteAccumCountDesc", invites));
    // A mark shows once the count reaches its step: 12 invites turn on 3, 5 and 10 and leave 20,
    // 30 and 40 off. Missing user info counts as 0 invites, which clears them all.
    for (size_t m = 0; m < kakaoCompleted_.size(); ++m)
      if (SceneObject* mark = kakaoCompleted_[m].get()) mark->SetActive(invites >= InviteMilestones()[m]);
  } else if (info) {
    const TMBFriendList& listed = selected_ == 1 ? info->SceneInfo.Friends() : info->MyInfo.Friends();
    // NPC entries appear as rows but are left out of this number, so it can be smaller than the
    // number of rows.
    const auto people = std::count_if(listed.begin(), listed.end(), [](const TMBFriendPtr& f) {
      return f && !f->isNpc && !TMBFriendProperty::IsNPC(f->kakaoid);
    });
    if (ui::Text* t = friendCount_.get())
      t->set_text(TMBKilnUI::ConvertColorMarkup(
          TMBLocalizedFormat("@FriendCountDesc", static_cast<int64_t>(people))));
    if (ui::Text* t = dailyVisits_.get())
      t->set_text(TMBKilnUI::ConvertColorMarkup(
          TMBLocalizedFormat("@FriendBistroOrderCountDesc", friend_rows::VisitsLeft())));
    if (ui::Text* t = bistroOrders_.get())
      t->set_text(TMBKilnUI::ConvertColorMarkup(
          TMBLocalizedFormat("@FriendBistroOrderCountDesc", friend_rows::BistroOrdersLeft())));
  }
}

// ---- events ----

void TMBUIFSWindowFriendList::OnFollowersUpdated() {
  // Only the follower tab draws this list, so other tabs keep their rows. The test for a negative
  // selection comes first because it protects the array access.
  if (selected_ >= 0 && Types()[static_cast<size_t>(selected_)] == TMBFriendType::Follower) Refresh();
}

void TMBUIFSWindowFriendList::OnFriendAdded(const std::string&) {
  // Redrawn on whichever tab is open, since following someone changes the row buttons and the
  // friend count as well as the recommendations.
  Refresh();
  if (selected_ < 0 || Types()[static_cast<size_t>(selected_)] != TMBFriendType::Recommended) return;
  const TMBGlobalUserInfo* info = fld::Info();
  // Running short of players to propose: ask for more at once, past the controller's mark.
  if (info && info->MyInfo.RecommendFriends().size() <= static_cast<size_t>(RecommendationLimit - 1))
    if (TMBGlobalBinder* b = TMBGlobalBinder::Existing(); b && b->Network())
      b->Network()->ReqRecommendFriendList();
}

void TMBUIFSWindowFriendList::OnSessionRestored() {
  if (!is_active_and_enabled() || selected_ < 0 || !router_) return;
  const TMBFriendType kind = Types()[static_cast<size_t>(selected_)];
  // Of the tabs, just these two ask for their lists again after a restored session; the others are
  // left as they are.
  if (kind == TMBFriendType::Recommended || kind == TMBFriendType::Follower)
    router_->evt_RequestFriendList.Fire(kind);
}

// ---- scroll to top ----

void TMBUIFSWindowFriendList::ScrollToTop() {
  // A second press replaces the running animation, so two routines do not move the same list at
  // once. Stopping the list's own movement keeps a leftover swing from working against the
  // animation.
  if (scrollToTopAnimation_.IsRunning()) StopRoutine(scrollToTopAnimation_);
  if (ui::ScrollRect* l = list_.get()) l->StopMovement();
  scrollToTopAnimation_ = StartRoutine(ScrollToTopRoutine());
}

engine::Routine TMBUIFSWindowFriendList::ScrollToTopRoutine() {
  constexpr double kSeconds = 0.6;
  // The list is fixed when the routine starts, so a later change of list_ does not redirect it. It
  // is held as a reference and looked up again each frame, because the list can disappear between
  // frames; the routine then ends quietly.
  engine::ObjectRef<ui::ScrollRect> list = list_;
  const float start = list ? list->vertical_normalized_position() : 1.0f;
  // Unscaled time keeps the scroll at 0.6 seconds even if the game's time is slowed or paused.
  const double began = engine::Time::Current().unscaled_time_double();
  for (;;) {
    const double t = engine::Time::Current().unscaled_time_double() - began;
    ui::ScrollRect* l = list.get();
    if (!l) co_return;
    // The last step writes exactly 1, so neither frame timing nor rounding can leave the list just
    // short of the top.
    if (t >= kSeconds) {
      l->set_vertical_normalized_position(1.0f);
      co_return;
    }
    // A quarter sine wave starts fast and slows towards the top. From 0.2, halfway at 0.3 seconds
    // the sine is about 0.707, so the position is 0.2 + 0.8 * 0.707, or about 0.77.
    const double eased = std::clamp(std::sin(t / kSeconds * std::numbers::pi / 2), 0.0, 1.0);
    l->set_vertical_normalized_position(start + (1.0f - start) * static_cast<float>(eased));
    co_await engine::WaitNextFrame{};
  }
}

std::vector<SceneObject*> TMBUIFSWindowFriendList::RecommendationObjects() const {
  // Only active rows are returned, because rows cleared by a refresh stay among the children until
  // the frame ends and are merely switched off by then.
  std::vector<SceneObject*> out;
  if (ui::ScrollRect* l = recommendationsList_.get(); l && l->content())
    for (SceneObject* c : l->content()->object().children())
      if (c->active_self()) out.push_back(c);
  return out;
}

std::vector<SceneObject*> TMBUIFSWindowFriendList::KakaoObjects() const {
  // The same filter as for recommendations, since this list is cleared through ClearRows too; a
  // missing list gives an empty result.
  std::vector<SceneObject*> out;
  if (ui::ScrollRect* l = kakaoList_.get(); l && l->content())
    for (SceneObject* c : l->content()->object().children())
      if (c->active_self()) out.push_back(c);
  return out;
}

}  // namespace tmb

/*
 * Resolves a typed nickname to a profile, cheapest source first: the friend, recommended and
 * follower lists, then the held profiles, and last the server. A local hit fires the event that
 * shows the search profile. A server request can be held back by the packet filter, and the search
 * then reports false up to the bar. The bar keeps that nickname and sends it again when the reply
 * to the earlier search arrives. The tab controller at the end is separate and toggles objects by
 * whose house is shown.
 */
#include "features/profile/friend_search.h"

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/text.h"
#include "data/state/friend_property.h"
#include "data/state/user_names.h"
#include "engine/scene_object.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "protocol/front/network.h"
#include "ui/windows/framework/full_screen_frame.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/framework/picture_marks.h"

namespace tmb {

namespace ui = engine::ui;

namespace {

// Null while no binder exists, so each caller tests the result before firing.
TMBGlobalEventRouter* SearchRouter() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  return b ? b->router() : nullptr;
}

void SearchNotice(const char* key) {
  if (TMBGlobalEventRouter* r = SearchRouter())
    r->evt_NotifyPopupShow.Fire(TMBLocalization::Get("@GlobalPopupTitle"), TMBLocalization::Get(key), nullptr,
                                false);
}

// Sends the server's search; false when the packet filter held it back behind an earlier one.
bool AskServerByNickname(const std::string& nickname) {
  // Without a network the answer is true, meaning "not held back": the caller then drops the
  // nickname instead of keeping it for a reply that no request will bring.
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  TMBNetwork* network = b ? b->Network() : nullptr;
  if (!network) return true;
  network->ReqSearchNickname(nickname);
  return network->LastSendWentOut();
}

}  // namespace

// The match is exact, case included, and the first entry with the name wins. Null entries are
// skipped.
TMBFriendPtr TMBUIFriendPages_Recommend::Find(const std::string& nickname, const TMBFriendList& list) {
  for (const TMBFriendPtr& f : list)
    if (f && f->kakaoNickName == nickname) return f;
  return nullptr;
}

// The pointer leads into the held profile map, so use it at once and don't keep it across changes
// to that map.
const TMBUserProfile* TMBUIFriendPages_Recommend::FindInProfiles(const std::string& nickname) {
  const TMBGlobalUserInfo* info = GlobalUserInfo();
  if (!info) return nullptr;
  for (const auto& [id, profile] : info->MyInfo.userProfiles)
    if (profile.nickname == nickname) return &profile;
  return nullptr;
}

namespace {

// The search itself; false when its request to the server was held back.
bool RunNicknameSearch(const std::string& nickname) {
  if (TMBGlobalUtil::IsBlank(nickname)) {
    // Blank input counts as done, since there is nothing to send again later.
    SearchNotice("@FriendAddEmptyNickName");
    return true;
  }
  TMBGlobalUserInfo* info = GlobalUserInfo();
  if (!info) return true;
  TMBFriendPtr found = TMBUIFriendPages_Recommend::Find(nickname, info->MyInfo.Friends());
  // An NPC among the friends ends the search as not found. Without this early return the name
  // would go on to the other lists, the profiles and the server.
  if (found && found->isNpc) {
    SearchNotice("@FriendAddCantFind");
    return true;
  }
  if (!found) found = TMBUIFriendPages_Recommend::Find(nickname, info->MyInfo.RecommendFriends());
  if (!found) found = TMBUIFriendPages_Recommend::Find(nickname, info->MyInfo.Followers());
  if (found) {
    // The list's thin copy only stands in for a profile not held yet: a fuller one (the player's
    // own among them) is kept.
    if (!info->MyInfo.userProfiles.contains(found->kakaoid)) AddToUserProfile(*found);
    if (TMBGlobalEventRouter* r = SearchRouter()) r->evt_ShowUserProfileSearch.Fire(found->kakaoid);
    return true;
  }
  // Profiles come after the lists because they are a wider store: they can hold players who are on
  // none of the three lists.
  if (const TMBUserProfile* held = TMBUIFriendPages_Recommend::FindInProfiles(nickname)) {
    if (TMBGlobalEventRouter* r = SearchRouter()) r->evt_ShowUserProfileSearch.Fire(held->kakaoId);
    return true;
  }
  return AskServerByNickname(nickname);
}

}  // namespace

void TMBUIFriendPages_Recommend::SearchNickname(const std::string& nickname) {
  // The result is dropped here, so a request held back on this path is not sent again. The bar
  // calls the search itself to keep it.
  RunNicknameSearch(nickname);
}

// ---- the bar ----

void TMBUIFriendSearchBar::Mount(engine::SceneObject* bar) {
  // Mounting twice is harmless: a bar that already has the component is left alone, so its
  // listeners are not doubled.
  if (!bar || bar->GetComponent<TMBUIFriendSearchBar>()) return;
  bar->AddComponent<TMBUIFriendSearchBar>();
}

void TMBUIFriendSearchBar::Awake() {
  engine::SceneObject* field = object().FindChild("Nickname/Input");
  engine::SceneObject* search = object().FindChild("Search");
  // Without both children nothing is built or subscribed, and Input() and SearchButton() stay
  // null.
  if (!field || !search) return;
  auto* fieldRect = field->GetComponent<ui::RectTransform>();
  ui::Image* touch = TMBKilnUI::Image(fieldRect, nullptr, {1, 1, 1, 0.9f}, true);
  TMBPictureMark::ColorFill(field);
  ui::Text* shown = TMBKilnUI::Text(TMBKilnUI::Rect(field, "Text", {0, 0}, fieldRect->size_delta()), nullptr,
                                    "", 22, {0.306f, 0.047f, 0.047f, 1}, ui::TextAnchor::kMiddleLeft);
  // Typed markup is to appear as plain characters, not be read as formatting.
  shown->set_rich_text(false);
  auto* input = field->AddComponent<ui::InputField>();
  input->set_text_component(shown);
  input->set_target_graphic(touch);
  input->set_line_type(ui::LineType::kSingleLine);
  input->set_navigation(ui::NavigationMode::kNone);
  if (engine::SceneObject* p = object().FindChild("Nickname/Placeholder")) {
    auto* pr = p->GetComponent<ui::RectTransform>();
    ui::Text* hint =
        TMBKilnUI::Text(pr, nullptr, Placeholder, 22, {0.5f, 0.4f, 0.4f, 1}, ui::TextAnchor::kMiddleLeft);
    input->set_placeholder(hint);
  }
  // The callbacks hold a handle instead of a raw pointer, and do nothing once the bar is gone.
  engine::ObjectRef<TMBUIFriendSearchBar> self(this);
  input->on_submit().AddListener([self](const std::string&) {
    if (auto* s = self.get()) s->Search();
  });
  input_ = input;
  auto* searchRect = search->GetComponent<ui::RectTransform>();
  frame_parts::NoArtYet(search);
  button_ = TMBKilnUI::Button(
      TMBKilnUI::Image(searchRect, nullptr, {1, 1, 1, 1}, true),
      [self] {
        if (auto* s = self.get()) s->Search();
      },
      nullptr, nullptr);
  if (TMBGlobalEventRouter* r = SearchRouter())
    subscriptions_.On(r->evt_NetworkPacketReceived, this, &TMBUIFriendSearchBar::OnPacketReceived);
}

void TMBUIFriendSearchBar::Search() {
  const std::string nickname = input_ ? input_->text() : std::string();
  // One nickname is held at most, and each new search replaces or clears it. Say "A" is on its
  // way, then "B" and "C" are both held back: "C" overwrites "B", and A's reply sends "C".
  held_ = RunNicknameSearch(nickname) ? std::string() : nickname;
}

void TMBUIFriendSearchBar::OnPacketReceived(int32_t id) {
  // The search this one waited behind is answered: the held one goes now.
  if (id != msgid::M_RpySearchNickname || held_.empty()) return;
  const std::string nickname = held_;
  // If the filter holds it back again, the nickname stays for the next search reply.
  held_ = AskServerByNickname(nickname) ? std::string() : nickname;
}

// ---- the tabs ----

void TMBUIFriendsTabController::Awake() {
  // Paths that lead to no object are skipped. Finds are added to any references already in the
  // list.
  for (const std::string& path : excludePaths)
    if (engine::SceneObject* o = object().FindChild(path)) excludeObjectsForNpc.emplace_back(o);
  AnswerMessage("ApplyNpcExclusions", &TMBUIFriendsTabController::ApplyNpcExclusions);
}

// Sets both directions, so objects hidden in an NPC's house return in a player's. With no user
// info the house counts as a player's and the objects are shown.
void TMBUIFriendsTabController::ApplyNpcExclusions() {
  const TMBGlobalUserInfo* info = GlobalUserInfo();
  const bool npc = info && TMBFriendProperty::IsNPC(info->SceneInfo.KakaoId());
  for (auto& o : excludeObjectsForNpc)
    if (engine::SceneObject* s = o.get()) s->SetActive(!npc);
}

}  // namespace tmb

/*
 * Finds and removes the helps held for the day, works out the help and visit limits from the
 * constant table, and keeps two visitor books. The pointers `current` and `currentAnnounce` choose
 * between the player's own book and the visited friend's: they start on the own one and are set
 * again when a scene has finished loading. Add, Get, Remove and the guid searches go through them,
 * so their result depends on the scene shown. AddToMe, AddMyPage, MarkMineRead and RemoveMine look
 * into the own book whichever one is on screen.
 */
#include "data/state/social_containers.h"

#include <algorithm>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/state_common.h"
#include "data/state/user_info.h"
#include "data/tables/meta_data_binder.h"

namespace tmb {

std::shared_ptr<TMBHelpFrom> TMBGlobalSocialActivityContainer::FindHelpFromGuid(int64_t hGuid) const {
  for (const auto& h : helpFromList)
    if (h->Hguid == hGuid) return h;
  return nullptr;
}

// Several friends may have given the same item; the one held longest is returned, as AddHelpFrom
// appends.
std::shared_ptr<TMBHelpFrom> TMBGlobalSocialActivityContainer::FindHelpFromItemId(int32_t itemId) const {
  for (const auto& h : helpFromList)
    if (h->Itemid == itemId) return h;
  return nullptr;
}

std::shared_ptr<TMBMyHelp> TMBGlobalSocialActivityContainer::FindMyHelp(const std::string& kakaoid) const {
  for (const auto& h : myHelpList)
    if (h->kakaoid == kakaoid) return h;
  return nullptr;
}

// Matches by address, not by id: pass a pointer got from this container, as a copy of the help
// removes nothing.
void TMBGlobalSocialActivityContainer::RemoveHelpFrom(const TMBHelpFrom* help) {
  auto it = std::find_if(helpFromList.begin(), helpFromList.end(),
                         [help](const auto& h) { return h.get() == help; });
  if (it != helpFromList.end()) helpFromList.erase(it);
}

int32_t TMBGlobalSocialActivityContainer::RemainHelpCountTo(const std::string& kakaoid) {
  auto mine = FindMyHelp(kakaoid);
  // With a limit of 5 and two items held for this friend, 3 are left; with no entry, all 5. More
  // items than the limit give a figure below 0.
  return MaxHelpCount() - (mine ? static_cast<int32_t>(mine->itemIdList.size()) : 0);
}

int32_t TMBGlobalSocialActivityContainer::MaxHelpCount() {
  // -1 marks the limit as not read yet. Once read it is kept, also across Clear.
  if (_MaxHelpCount == -1)
    _MaxHelpCount = state::Tables().constTableMetaData().GetConstantInt("DEFAULT_MAX_HELP_COUNT");
  return _MaxHelpCount;
}

// Worked out anew on each call, so a change in the cats' skill shows at once. Without a context or
// a skill container the bonus is 0 and the table's constant stands alone.
int32_t TMBGlobalSocialActivityContainer::MaxVisitCount() const {
  const float base =
      static_cast<float>(state::Tables().constTableMetaData().GetConstantInt("DEFAULT_MAX_VISIT_COUNT"));
  TMBGameContextBinder* context = TMBGameContextBinder::instance();
  float bonus = 0;
  if (context && context->catSkillContainer())
    bonus = context->catSkillContainer()->GetSkillValue(PASSIVE_MAX_VISIT_COUNT, base);
  return state::LimitOf(base, bonus);
}

void TMBGlobalSocialActivityContainer::Clear() {
  ExpireTime = 0;
  helpFromList.clear();
  myHelpList.clear();
}

TMBVisitorBookComment::TMBVisitorBookComment(const TMBVisitorBookRecord& r)
    : guid(r.vguid),
      profileUrl(r.from_url),
      kakaoid(r.from_kakaoid),
      nickName(r.from_nickname),
      message(r.message),
      regTime(r.reg_time) {
  // Any other text, an empty one included, leaves the comment New.
  if (r.state == "D")
    state = CommentState::Deleted;
  else if (r.state == "R")
    state = CommentState::Read;
}

void TMBGlobalVisitorBookContainer::Awake() {
  router = GlobalRouter();
  if (router)
    subscriptions_.On(router->evt_SceneLoadingEnded, this,
                      &TMBGlobalVisitorBookContainer::OnSceneLoadingEnded);
}

void TMBGlobalVisitorBookContainer::OnDestroy() {
  if (router) subscriptions_.Clear();
}

void TMBGlobalVisitorBookContainer::SortList(std::vector<TMBVisitorBookComment>& list) {
  // Highest guid first; comments of equal guid keep the order they had.
  std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.guid > b.guid; });
}

void TMBGlobalVisitorBookContainer::Sort() {
  SortList(*current);
}

void TMBGlobalVisitorBookContainer::Add(const TMBVisitorBookComment& c) {
  if (Get(c.guid)) return;
  current->push_back(c);
  Sort();
}

bool TMBGlobalVisitorBookContainer::AddToMe(const TMBVisitorBookRecord& r) {
  // Searches the own book directly, because Get would look into the friend's book during a visit.
  if (std::any_of(myComments.begin(), myComments.end(), [&](const auto& c) { return c.guid == r.vguid; }))
    return false;
  myComments.emplace_back(r);
  SortList(myComments);
  return true;
}

int32_t TMBGlobalVisitorBookContainer::AddMyPage(const std::vector<TMBVisitorBookRecord>& page,
                                                 bool startsBook, const std::string& announcement,
                                                 double announcementTime) {
  // The size is taken before deleted comments are left out: a page of 10 with 4 deleted adds at
  // most 6 but does not end the book.
  if (page.size() <= 9) myCommentNoMoreData = true;
  if (startsBook) {
    myAnnounce.message = announcement;
    myAnnounce.regTime = announcementTime;
  }
  int32_t added = 0;
  for (const TMBVisitorBookRecord& r : page) {
    if (r.state == "D") continue;
    if (AddToMe(r)) ++added;
  }
  return added;
}

// The pointer leads into the book's vector, so do not keep it past a call that adds, removes,
// sorts or clears.
const TMBVisitorBookComment* TMBGlobalVisitorBookContainer::Get(int64_t guid) const {
  for (const auto& c : *current)
    if (c.guid == guid) return &c;
  return nullptr;
}

void TMBGlobalVisitorBookContainer::Remove(int64_t guid) {
  auto it = std::find_if(current->begin(), current->end(), [guid](const auto& c) { return c.guid == guid; });
  if (it == current->end()) return;
  current->erase(it);
  Sort();
}

bool TMBGlobalVisitorBookContainer::MarkMineRead(int64_t guid) {
  // Only a New comment changes; a Deleted one gives false just as a read one does.
  for (auto& c : myComments)
    if (c.guid == guid && c.state == CommentState::New) {
      c.state = CommentState::Read;
      return true;
    }
  return false;
}

void TMBGlobalVisitorBookContainer::RemoveMine(int64_t guid) {
  auto it =
      std::find_if(myComments.begin(), myComments.end(), [guid](const auto& c) { return c.guid == guid; });
  if (it == myComments.end()) return;
  myComments.erase(it);
  Sort();
}

int64_t TMBGlobalVisitorBookContainer::GetHighestGuid() const {
  // An empty book gives 0 here, but -1 from GetLowestGuid, so the two need different tests for
  // "nothing held".
  int64_t high = 0;
  for (const auto& c : *current) high = std::max(high, c.guid);
  return high;
}

int64_t TMBGlobalVisitorBookContainer::GetLowestGuid() const {
  if (current->empty()) return -1;
  int64_t low = current->front().guid;
  for (const auto& c : *current) low = std::min(low, c.guid);
  return low;
}

void TMBGlobalVisitorBookContainer::RegisterAnnounce(const std::string& message, double regTime) {
  currentAnnounce->message = message;
  currentAnnounce->regTime = regTime;
}

void TMBGlobalVisitorBookContainer::SetUnReadNewCommentCount(int32_t count) {
  // An equal count returns early, so listeners hear of real changes only.
  if (count == unReadnewCommnetCount) return;
  unReadnewCommnetCount = count;
  if (router) router->evt_UnReadCommentCountUpdated.Fire();
}

void TMBGlobalVisitorBookContainer::Clear() {
  current->clear();
  myCommentNoMoreData = friendCommentNoMoreData = false;
}

void TMBGlobalVisitorBookContainer::ClearBook(bool mine) {
  (mine ? myComments : friendComments).clear();
  (mine ? myCommentNoMoreData : friendCommentNoMoreData) = false;
}

void TMBGlobalVisitorBookContainer::OnSceneLoadingEnded() {
  friendComments.clear();
  friendCommentNoMoreData = false;
  TMBGlobalBinder* binder = TMBGlobalBinder::instance();
  TMBGlobalUserInfo* info = binder ? binder->UserInfo() : nullptr;
  // Before there is user info the own book is shown, the same choice as the pointers' starting
  // values.
  const bool mine = !info || info->IsMyScene();
  current = mine ? &myComments : &friendComments;
  currentAnnounce = mine ? &myAnnounce : &friendAnnounce;
}

}  // namespace tmb

/*
 * Carries what the network layer receives into the player info, the game context's containers and
 * the gem-fruit container, and answers that layer's questions from them and from the data tables.
 * The owners are looked up anew on each call and none is kept, so a call may come while they don't
 * exist: a write is then dropped, in some cases with a log line, and a query gives a neutral value
 * such as 0, an empty text or null. Furniture and cats already held are overwritten in place,
 * because other objects point at their records.
 */
#include "protocol/front/state_binding.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "core/global_binder.h"
#include "data/state/bistro_container.h"
#include "data/state/game_context_binder.h"
#include "data/state/mail_container.h"
#include "data/state/state_common.h"
#include "data/state/user_info.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/item_rows.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/shop_tables.h"
#include "data/tables/small_tables.h"
#include "engine/log.h"

namespace tmb {

namespace {

// May be null, and so may the containers it hands out, which is why both are tested at each use.
TMBGameContextBinder* Context() {
  return TMBGameContextBinder::instance();
}

// Runs f on the player info, or logs an error naming what was lost. f is finished before this
// returns, so the lambdas below may capture their arguments by reference.
template <class F>
void WithInfo(const char* what, F&& f) {
  if (TMBGlobalUserInfo* i = GlobalUserInfo()) {
    f(*i);
    return;
  }
  engine::Log::Error(std::string("No player info for ") + what);
}

}  // namespace

// The order matters: the scene's record is copied from the player's own data, which Fill has to
// bring in first.
void TMBStateBinding::FillLogin(const TMBLoginRecord& r) {
  WithInfo("the log-in reply", [&](TMBGlobalUserInfo& i) {
    i.Fill(r);
    i.FillMyDataToSceneInfo();
  });
}

// Unlike FillLogin this doesn't copy the player's data to the scene, since the player may be in a
// friend's house when the connection comes back.
void TMBStateBinding::RestoreLogin(const TMBLoginRecord& r) {
  WithInfo("the log-in restore", [&](TMBGlobalUserInfo& i) { i.Restore(r); });
}

// The id is the server event's bit position plus one, as FirstLogin works it out.
void TMBStateBinding::SetAttendanceEventId(int32_t id) {
  WithInfo("the attendance event", [&](TMBGlobalUserInfo& i) { i.MyInfo.AttendanceEventId = id; });
}

// Without player info the level is 0, so a notice line limited to levels from 1 up doesn't fit.
int32_t TMBStateBinding::DisplayLevel() const {
  const TMBGlobalUserInfo* i = GlobalUserInfo();
  return i ? i->MyInfo.Level() : 0;
}

std::string TMBStateBinding::MyKakaoId() const {
  const TMBGlobalUserInfo* i = GlobalUserInfo();
  return i ? i->MyInfo.KakaoId() : std::string();
}

// 0 stands for no player info; the reconnect compares this id with the reply's to see whether the
// account is the same.
int64_t TMBStateBinding::MyAguid() const {
  const TMBGlobalUserInfo* i = GlobalUserInfo();
  return i ? i->MyInfo.AGuid() : 0;
}

// Without player info the scene counts as the player's own, so callers take the own-house road.
bool TMBStateBinding::IsMyScene() const {
  const TMBGlobalUserInfo* i = GlobalUserInfo();
  return i ? i->IsMyScene() : true;
}

// This is the id that ReqEchoMsg sends out and that comes back to InitializeScene.
int64_t TMBStateBinding::SceneAguid() const {
  const TMBGlobalUserInfo* i = GlobalUserInfo();
  return i ? i->SceneInfo.AGuid() : 0;
}

// The reconnect takes an empty id to mean that there is no friend's house to keep.
std::string TMBStateBinding::SceneKakaoId() const {
  const TMBGlobalUserInfo* i = GlobalUserInfo();
  return i ? i->SceneInfo.KakaoId() : std::string();
}

// The echo brings nothing but the id, so the second argument stays empty.
void TMBStateBinding::InitializeScene(int64_t aguid) {
  WithInfo("the scene", [&](TMBGlobalUserInfo& i) { i.SceneInfo.Initialize(aguid, std::nullopt); });
}

void TMBStateBinding::FillVisitedPlayer(const TMBFriendDataRecord& r) {
  WithInfo("the visited player", [&](TMBGlobalUserInfo& i) { i.Fill(r); });
}

// Also takes the totals of shop and user-info replies; those of a log-in travel inside its
// TMBLoginRecord instead.
void TMBStateBinding::ApplyBalances(const TMBBalanceRecord& b) {
  WithInfo("the balances", [&](TMBGlobalUserInfo& i) { i.MyInfo.ApplyBalances(b); });
}

int32_t TMBStateBinding::Birth() const {
  const TMBGlobalUserInfo* i = GlobalUserInfo();
  return i ? i->MyInfo.Birth() : 0;
}

std::string TMBStateBinding::Memo() const {
  const TMBGlobalUserInfo* i = GlobalUserInfo();
  return i ? i->MyInfo.Memo() : std::string();
}

// Gives the enum's number, and that of Unspecified without player info, so callers need not know
// TMBGenderType.
int32_t TMBStateBinding::Gender() const {
  const TMBGlobalUserInfo* i = GlobalUserInfo();
  return static_cast<int32_t>(i ? i->MyInfo.Gender() : TMBGenderType::Unspecified);
}

// Applies only the fields that the update carries, so a change of nickname leaves the birth and
// the message alone. The picture list has no such mark: it is handed on each time, even when it is
// empty.
void TMBStateBinding::ApplyProfileUpdate(const TMBProfileUpdateRecord& u,
                                         const std::optional<std::string>& url,
                                         const std::vector<std::string>& pictures) {
  WithInfo("the profile update", [&](TMBGlobalUserInfo& i) {
    // The player's own values first (the front compares against them next time), then the profile
    // record the profile window shows.
    if (u.birth) i.MyInfo.SetBirth(*u.birth);
    if (u.message) i.MyInfo.SetMemo(*u.message);
    if (u.nickname) i.MyInfo.SetNickName(*u.nickname);
    if (u.gender) i.MyInfo.SetGender(TranslateGender(*u.gender));
    i.MyInfo.UpdateMyProfile(u);
    if (url) i.MyInfo.SetMyMainProfileImage(*url);
    i.MyInfo.UpdateProfilePicture(pictures);
    // The own house's record follows; a friend's house on screen keeps its owner's.
    if (i.IsMyScene()) i.FillMyDataToSceneInfo();
  });
}

void TMBStateBinding::StoreSearchedProfile(const Profile& p) {
  StoreLookedUpProfile(p);
}

// Builds a profile and files it under its Kakao id. The pointer returned leads into userProfiles
// itself, so the caller only borrows it and must not delete it or use it once the entry is gone.
// It is null without player info.
TMBUserProfile* TMBStateBinding::StoreLookedUpProfile(const Profile& p) {
  TMBUserProfile* held = nullptr;
  WithInfo("the looked-up profile", [&](TMBGlobalUserInfo& i) {
    TMBUserProfile profile;
    profile.AGuid = p.aguid;
    profile.kakaoId = p.kakaoId;
    profile.level = p.level;
    profile.nickname = p.nickname;
    profile.url = p.url;
    profile.gender = TranslateGender(p.gender);
    profile.birth = p.birth;
    profile.message = p.message;
    for (const std::string& pic : p.pictures) profile.pictures.emplace_back(pic, false);
    // A later answer for the same user replaces the earlier one.
    held = &i.MyInfo.userProfiles.insert_or_assign(p.kakaoId, std::move(profile)).first->second;
  });
  return held;
}

// An expiry or bell count that is left out is replaced by the one the container holds, so a reply
// with only a state and a bell count of 30 changes those two and leaves the time as it was.
void TMBStateBinding::SetPigCatState(const std::string& state, std::optional<double> expireTime,
                                     std::optional<int32_t> bell) {
  if (TMBGameContextBinder* c = Context())
    if (TMBGlobalPigCatContainer* p = c->pigcatContainer())
      p->SetPigCatState(state, expireTime.value_or(p->LocalExpireTime()), bell.value_or(p->RewardBellMax));
}

void TMBStateBinding::SetUnreadMailCount(int32_t count) {
  if (TMBGameContextBinder* c = Context())
    if (TMBGlobalMailContainer* m = c->mailContainer()) m->SetUnreadMailCount(count);
}

void TMBStateBinding::ClearMail() {
  if (TMBGameContextBinder* c = Context())
    if (TMBGlobalMailContainer* m = c->mailContainer()) m->Clear();
}

void TMBStateBinding::SetUnreadVisitorBookCount(int32_t count) {
  // A count below none reads as none: the next comment pushed must light the badge.
  if (TMBGameContextBinder* c = Context())
    if (TMBGlobalVisitorBookContainer* v = c->visitorBookContainer())
      v->SetUnReadNewCommentCount(std::max(count, 0));
}

void TMBStateBinding::ClearVisitorBook() {
  if (TMBGameContextBinder* c = Context())
    if (TMBGlobalVisitorBookContainer* v = c->visitorBookContainer()) v->Clear();
}

// An id missing from the tables and an item that isn't furniture both end as nullopt, because a
// dynamic_cast of a null pointer gives null.
std::optional<int32_t> TMBStateBinding::FurnitureType(int32_t furnitureId) const {
  // Only an item with furniture data is furniture; its row knows its kind.
  const auto* furniture =
      dynamic_cast<const TMBFurnitureMetaDataBase*>(state::Tables().itemMetaData().GetData(furnitureId));
  if (!furniture) return std::nullopt;
  return furniture->GetFurnitureType();
}

bool TMBStateBinding::IsDesireEntry(int32_t furnitureId) const {
  return state::Tables().itemMetaData().GetDesireData(furnitureId) != nullptr;
}

// Makes a new record with the guid and the theme; its other fields keep the defaults of
// TMBTreeProperty.
void TMBStateBinding::AddTree(const Tree& t) {
  TMBGameContextBinder* c = Context();
  TMBGlobalTreeContainer* trees = c ? c->treeContainer() : nullptr;
  if (!trees) return;
  auto record = std::make_shared<TMBTreeProperty>();
  record->guid = t.guid;
  record->themeId = t.themeId;
  trees->AddTreeProperty(record);
}

int32_t TMBStateBinding::RoomCount() const {
  TMBGameContextBinder* c = Context();
  TMBGlobalTreeContainer* trees = c ? c->treeContainer() : nullptr;
  return trees ? trees->GetTreeRoomPropertyCount() : 0;
}

// Returns the record that is held afterwards, which need not be r. Callers must go on with the
// returned one, as changes to their own copy would not reach the container. Without a container,
// or with a null r, nothing is stored and r comes back as it was.
TMBFurniturePropertyPtr TMBStateBinding::AddFurniture(const TMBFurniturePropertyPtr& r) {
  TMBGameContextBinder* c = Context();
  TMBGlobalFurnitureContainer* fc = c ? c->furnitureContainer() : nullptr;
  if (!fc || !r) return r;
  // Furniture held under the same server id is overwritten in place, so its object keeps pointing at
  // the one record; only a new id is appended.
  if (TMBFurniturePropertyPtr held = fc->GetFurnitureProperty(r->fguid, r->type)) {
    // The test spares a copy of the record onto itself when the caller passes the held one.
    if (held != r) *held = *r;
    return held;
  }
  fc->AddFurnitureProperty(r);
  return r;
}

// The type arrives as a plain number, so it is checked to lie from 0 to FURNITURE_TYPE_MAX - 1
// before it is cast to the enum.
TMBFurniturePropertyPtr TMBStateBinding::GetFurnitureProperty(int64_t guid, int32_t type) const {
  TMBGameContextBinder* c = Context();
  TMBGlobalFurnitureContainer* fc = c ? c->furnitureContainer() : nullptr;
  if (!fc || type < 0 || type >= FURNITURE_TYPE_MAX) return nullptr;
  return fc->GetFurnitureProperty(guid, static_cast<::tmb::FurnitureType>(type));
}

void TMBStateBinding::AddFurnitureToInventory(TMBFurnitureProperty& r) {
  if (TMBGameContextBinder* c = Context())
    if (TMBGlobalInventory* inv = c->inventory()) inv->AddFurniture(r);
}

// Takes a sold decoration out of both places that list it, the inventory and the furniture
// container. False means that it wasn't held; the sale reply then logs a warning and goes on with
// the next one.
bool TMBStateBinding::RemoveSoldDecoration(int64_t dguid) {
  TMBGameContextBinder* c = Context();
  TMBGlobalFurnitureContainer* fc = c ? c->furnitureContainer() : nullptr;
  TMBFurniturePropertyPtr record = fc ? fc->GetFurnitureProperty(dguid, FURNITURE_TYPE_DECORATION) : nullptr;
  if (!record) return false;
  // c needs no test here: a record was found, so the context exists. The inventory goes first,
  // while the container still lists the record.
  if (TMBGlobalInventory* inv = c->inventory()) inv->RemoveFurniture(*record);
  fc->RemoveFurnitureProperty(record.get());
  return true;
}

// The sale reply asks this first and skips an item whose id the tables don't know.
bool TMBStateBinding::KnowsItem(int32_t itemId) const {
  return state::Tables().itemMetaData().GetData(itemId) != nullptr;
}

bool TMBStateBinding::IsCashCatDeco(int32_t itemId) const {
  // The shop's gem price is its buy type 2.
  constexpr int32_t kBoughtWithGems = 2;
  // Both tests are needed: the shop row tells how the item is paid for, the item's type whether it
  // is a cat decoration. An item with no shop row gives false.
  const TMBShopData* row = state::Tables().shopItemContainer().GetUsingItemId(itemId);
  return row && row->buy_type == kBoughtWithGems &&
         TMBGlobalItemMetaData::GetItemType(itemId) == ITEM_TYPE_CAT_DECO;
}

// Without player info this reads 0, the same as a player with no money; Cash, Exp and Bell below
// do likewise.
int32_t TMBStateBinding::Money() const {
  const TMBGlobalUserInfo* i = GlobalUserInfo();
  return i ? i->MyInfo.Money() : 0;
}

int32_t TMBStateBinding::Cash() const {
  const TMBGlobalUserInfo* i = GlobalUserInfo();
  return i ? i->MyInfo.Cash() : 0;
}

int32_t TMBStateBinding::Exp() const {
  const TMBGlobalUserInfo* i = GlobalUserInfo();
  return i ? i->MyInfo.Exp() : 0;
}

int32_t TMBStateBinding::Bell() const {
  const TMBGlobalUserInfo* i = GlobalUserInfo();
  return i ? i->MyInfo.Bell() : 0;
}

// nullopt means that the item isn't held, which differs from an item held with a count of 0.
std::optional<int32_t> TMBStateBinding::ItemCount(int64_t iguid) const {
  TMBGameContextBinder* c = Context();
  const TMBGlobalInventory* inv = c ? c->inventory() : nullptr;
  const TMBInventoryItem* item = inv ? inv->GetItem(iguid) : nullptr;
  if (!item) return std::nullopt;
  return item->cnt;
}

// The event crosses the interface as a plain number, for example from ItemEvent::SellItem after a
// sale, and is turned back here; the caller must pass a value of that enum.
void TMBStateBinding::UpdateItems(const std::vector<TMBItemRecord>& items, int32_t itemEvent) {
  if (TMBGameContextBinder* c = Context())
    if (TMBGlobalInventory* inv = c->inventory()) inv->UpdateItems(items, static_cast<ItemEvent>(itemEvent));
}

void TMBStateBinding::RestoreItems(const std::vector<TMBItemRecord>& items) {
  if (TMBGameContextBinder* c = Context())
    if (TMBGlobalInventory* inv = c->inventory()) inv->RestoreItems(items);
}

void TMBStateBinding::AddCat(const Cat& c) {
  TMBGameContextBinder* ctx = Context();
  TMBGlobalCatContainer* cats = ctx ? ctx->catContainer() : nullptr;
  if (!cats) return;
  // A cat already held keeps its one record (the scene's cat points at it); a new id is appended.
  if (TMBCatPropertyPtr held = cats->GetCatProperty(c.cguid)) {
    TMBCopyCatRecord(c, *held);
    return;
  }
  cats->AddCatProperty(TMBNewCatRecord(c));
}

// Refreshes a cat already held and never adds one. False tells the caller that the cat is unknown
// or that there is no container; AddCat is the method that appends.
bool TMBStateBinding::RestoreCat(const Cat& c) {
  TMBGameContextBinder* ctx = Context();
  TMBGlobalCatContainer* cats = ctx ? ctx->catContainer() : nullptr;
  TMBCatPropertyPtr held = cats ? cats->GetCatProperty(c.cguid) : nullptr;
  if (!held) return false;
  TMBCopyCatRecord(c, *held);
  return true;
}

// Hands out the held record itself, not a copy, so a change made through it is seen by all who
// hold it.
std::shared_ptr<TMBCatProperty> TMBStateBinding::CatRecord(int64_t cguid) const {
  TMBGameContextBinder* ctx = Context();
  TMBGlobalCatContainer* cats = ctx ? ctx->catContainer() : nullptr;
  return cats ? cats->GetCatProperty(cguid) : nullptr;
}

// own picks the player's own list; otherwise the list of the house on the scene is cleared.
void TMBStateBinding::ClearFriends(bool own) {
  WithInfo("the friend list", [&](TMBGlobalUserInfo& i) {
    if (own)
      i.MyInfo.ClearFriends();
    else
      i.SceneInfo.ClearFriends();
  });
}

// Adds to what is there and clears nothing, so pages can follow one another; a fresh list needs
// ClearFriends first. The same own flag must go to both calls, or one list is cleared and the
// other filled.
void TMBStateBinding::AddFriendPage(bool own, const std::vector<TMBFriendRecord>& npcs,
                                    const std::vector<TMBFriendRecord>& friends) {
  WithInfo("the friend list", [&](TMBGlobalUserInfo& i) {
    for (const TMBFriendRecord& r : npcs) {
      if (own)
        i.MyInfo.AddNpc(r);
      else
        i.SceneInfo.AddNpc(r);
    }
    for (const TMBFriendRecord& r : friends) {
      if (own)
        i.MyInfo.AddFriend(r);
      else
        i.SceneInfo.AddFriend(r);
    }
  });
}

// Works on the player's own friends only. The pointer is borrowed, usable only while the friend
// entry lives, and null without player info.
TMBFriendProperty* TMBStateBinding::RefreshFriend(const TMBFriendRecord& r) {
  TMBGlobalUserInfo* i = GlobalUserInfo();
  return i ? i->MyInfo.UpdateFriend(r).get() : nullptr;
}

void TMBStateBinding::SetRecommendFriends(const std::vector<TMBFriendRecord>& records) {
  WithInfo("the recommended players", [&](TMBGlobalUserInfo& i) { i.MyInfo.SetRecommendFriends(records); });
}

void TMBStateBinding::SetFollowers(const std::vector<TMBFriendRecord>& records) {
  WithInfo("the followers", [&](TMBGlobalUserInfo& i) { i.MyInfo.SetFollowers(records); });
}

// A player now followed becomes a friend and leaves the recommended, Kakao and follower lists in
// the same step, so nobody is offered for following a second time.
void TMBStateBinding::FollowAccepted(const TMBFriendRecord& r) {
  WithInfo("the follow", [&](TMBGlobalUserInfo& i) {
    i.MyInfo.AddOrUpdateFriend(r);
    i.MyInfo.RemoveRecommendFriend(r.kakaoid);
    i.MyInfo.RemoveKakaoFriend(r.kakaoid);
    i.MyInfo.RemoveFollwer(r.kakaoid);
  });
}

void TMBStateBinding::RemoveKakaoFriend(const std::string& kakaoId) {
  WithInfo("the Kakao friends", [&](TMBGlobalUserInfo& i) { i.MyInfo.RemoveKakaoFriend(kakaoId); });
}

// Handles a mutual friendship that has ended on the other side's part of the list: the mark is
// taken off and the entry joins the followers. False means that the id names no friend or one who
// wasn't mutual, and nothing is changed.
bool TMBStateBinding::MoveMutualFriendToFollowers(const std::string& kakaoId) {
  TMBGlobalUserInfo* i = GlobalUserInfo();
  TMBFriendPtr entry = i ? i->MyInfo.FindFriend(kakaoId) : nullptr;
  if (!entry || !entry->isBoth) return false;
  // The same entry moves over: whoever holds it sees it as a follower now.
  i->MyInfo.MarkMutual(kakaoId, false);
  // The test keeps someone already among the followers from being listed twice.
  if (!i->MyInfo.FindFollwer(kakaoId)) i->MyInfo.AddFollower(entry);
  return true;
}

bool TMBStateBinding::RemoveFriend(const std::string& kakaoId) {
  TMBGlobalUserInfo* i = GlobalUserInfo();
  // Looked up before the removal, so the result tells whether there was anything to remove.
  // RemoveFollower below works the same way.
  if (!i || !i->MyInfo.FindFriend(kakaoId)) return false;
  i->MyInfo.RemoveFriend(kakaoId);
  return true;
}

bool TMBStateBinding::SetFriendMutual(const std::string& kakaoId, bool both) {
  TMBGlobalUserInfo* i = GlobalUserInfo();
  return i && i->MyInfo.MarkMutual(kakaoId, both);
}

void TMBStateBinding::AddFollower(const TMBFriendRecord& r) {
  WithInfo("the followers", [&](TMBGlobalUserInfo& i) { i.MyInfo.AddOrUpdateFollower(r); });
}

bool TMBStateBinding::RemoveFollower(const std::string& kakaoId) {
  TMBGlobalUserInfo* i = GlobalUserInfo();
  if (!i || !i->MyInfo.FindFollwer(kakaoId)) return false;
  i->MyInfo.RemoveFollwer(kakaoId);
  return true;
}

void TMBStateBinding::SetInviteFriends(const std::vector<TMBInviteFriendRecord>& records) {
  WithInfo("the invitations", [&](TMBGlobalUserInfo& i) { i.MyInfo.SetInviteFriends(records); });
}

// An invitation already listed stays as it is, so a repeated one adds no second entry and doesn't
// overwrite the first.
void TMBStateBinding::AddInviteFriend(const TMBInviteFriendRecord& r) {
  WithInfo("the invitations", [&](TMBGlobalUserInfo& i) {
    if (!i.MyInfo.FindInviteFriend(r.kakaoid)) i.MyInfo.AddInviteFriend(r);
  });
}

void TMBStateBinding::ApplyInviteCounters(const TMBInviteCounters& c) {
  WithInfo("the invitation counters", [&](TMBGlobalUserInfo& i) { i.MyInfo.ApplyInviteCounters(c); });
}

void TMBStateBinding::AddGift(const TMBGiftRecord& g) {
  if (TMBGameContextBinder* c = Context())
    if (TMBGlobalMailContainer* m = c->mailContainer()) m->AddGift(g);
}

// Replaces both help lists with the given ones; an empty list therefore empties its side.
void TMBStateBinding::SetHelpLists(const std::vector<TMBHelpRecord>& helps,
                                   const std::vector<TMBMyHelpRecord>& myHelps,
                                   std::optional<double> expireTime) {
  TMBGameContextBinder* c = Context();
  TMBGlobalSocialActivityContainer* social = c ? c->socialActivityContainer() : nullptr;
  if (!social) return;
  // Read before Clear, so the old time outlasts whatever Clear does to it and can be put back when
  // the reply brings none.
  const double held = social->ExpireTime;
  social->Clear();
  for (const TMBHelpRecord& h : helps) social->AddHelpFrom(h);
  for (const TMBMyHelpRecord& h : myHelps) social->AddMyHelp(h);
  social->ExpireTime = expireTime.value_or(held);
}

void TMBStateBinding::AddMyVisitorBookPage(const std::vector<TMBVisitorBookRecord>& page, bool startsBook,
                                           const std::string& announcement, double announcementTime) {
  if (TMBGameContextBinder* c = Context())
    if (TMBGlobalVisitorBookContainer* v = c->visitorBookContainer())
      v->AddMyPage(page, startsBook, announcement, announcementTime);
}

namespace {
TMBGlobalVisitorBookContainer* VisitorBookContainer() {
  TMBGameContextBinder* c = Context();
  return c ? c->visitorBookContainer() : nullptr;
}
}  // namespace

// The announcement is registered only with the page that starts the book. The no-more-data mark is
// only ever set here and never taken back, so a page that isn't the last leaves it as it was.
void TMBStateBinding::AddFriendVisitorBookPage(const std::vector<TMBVisitorBookRecord>& page, bool startsBook,
                                               const std::string& announcement, double announcementTime,
                                               bool ends) {
  TMBGlobalVisitorBookContainer* v = VisitorBookContainer();
  if (!v) return;
  for (const TMBVisitorBookRecord& r : page) v->Add(r);
  if (startsBook) v->RegisterAnnounce(announcement, announcementTime);
  if (ends) v->friendCommentNoMoreData = true;
}

void TMBStateBinding::AddWrittenVisitorBookComment(const TMBVisitorBookRecord& record) {
  TMBGlobalVisitorBookContainer* v = VisitorBookContainer();
  if (!v) return;
  // A comment just written belongs to the book of the house on screen: the player's own at home,
  // the friend's elsewhere.
  if (IsMyScene()) {
    v->AddToMe(record);
  } else {
    v->Add(record);
  }
}

// The unread count rises only when AddToMe took the comment. False, also given without a
// container, tells the caller that nothing was added.
bool TMBStateBinding::AddReceivedVisitorBookComment(const TMBVisitorBookRecord& record) {
  TMBGlobalVisitorBookContainer* v = VisitorBookContainer();
  if (!v || !v->AddToMe(record)) return false;
  v->SetUnReadNewCommentCount(TMBBalanceSum(v->UnReadNewCommentCount(), 1));
  return true;
}

void TMBStateBinding::RemoveMyVisitorBookComment(int64_t vguid) {
  if (TMBGlobalVisitorBookContainer* v = VisitorBookContainer()) v->RemoveMine(vguid);
}

// Applies one reply that may mark a comment read, pin, unpin, delete one comment or delete the
// whole book; a guid of 0 means that the step isn't asked for. The result is false only when the
// comment to pin isn't among those held in the chosen book, so its text couldn't be copied.
// Without a container it is true, as there is nothing to put right.
bool TMBStateBinding::ApplyVisitorBookUpdate(const TMBVisitorBookUpdate& u) {
  TMBGlobalVisitorBookContainer* v = VisitorBookContainer();
  if (!v) return true;
  // The read mark concerns the player's own book, whichever book the reply names. The badge drops
  // only when MarkMineRead says so, and not below 0.
  if (u.readVguid != 0 && v->MarkMineRead(u.readVguid))
    v->SetUnReadNewCommentCount(std::max(0, v->UnReadNewCommentCount() - 1));
  // The book the reply names, which need not be the one on screen: the player may have gone to
  // another house before it came. One that names none is of the book shown; one of a book no
  // longer held changes nothing.
  std::optional<bool> mine;
  if (u.book.empty())
    mine = v->ShowsMine();
  else if (u.book == MyKakaoId())
    mine = true;
  else if (!IsMyScene() && u.book == SceneKakaoId())
    mine = false;
  // Stays true when no pin was asked for or when the book isn't held.
  bool pinHeld = true;
  if (mine) {
    std::vector<TMBVisitorBookComment>& comments = *mine ? v->myComments : v->friendComments;
    TMBVisitorBookComment& notice = *mine ? v->myAnnounce : v->friendAnnounce;
    if (u.pinnedVguid != 0) {
      // The pin comes before the deletion below, so a comment that the same reply pins and deletes
      // is still found and its text kept as the notice. The notice takes the reply's time, not the
      // comment's.
      auto pinned = std::find_if(comments.begin(), comments.end(),
                                 [&u](const TMBVisitorBookComment& c) { return c.guid == u.pinnedVguid; });
      if (pinned != comments.end()) {
        notice.message = pinned->message;
        notice.regTime = u.time;
      } else {
        pinHeld = false;
      }
    }
    // Comes after the pin, so a reply that asks for both ends with no notice.
    if (u.unpinned) {
      notice.message.clear();
      notice.regTime = 0;
    }
    if (u.deletedVguid != 0)
      std::erase_if(comments, [&u](const TMBVisitorBookComment& c) { return c.guid == u.deletedVguid; });
  }
  // Tests the book by itself instead of using mine: a reply that names no book clears the player's
  // own here, even while a friend's is shown.
  if (u.deletedAll) {
    if (u.book.empty() || u.book == MyKakaoId())
      v->ClearBook(true);
    else if (!IsMyScene() && u.book == SceneKakaoId())
      v->ClearBook(false);
  }
  return pinHeld;
}

void TMBStateBinding::AddGiftPage(const std::vector<TMBGiftRecord>& gifts) {
  if (TMBGameContextBinder* c = Context())
    if (TMBGlobalMailContainer* m = c->mailContainer()) m->AddGifts(gifts);
}

void TMBStateBinding::DeleteGifts(const std::vector<int64_t>& gguids) {
  if (TMBGameContextBinder* c = Context())
    if (TMBGlobalMailContainer* m = c->mailContainer())
      for (int64_t gguid : gguids) m->DeleteGift(gguid);
}

namespace {
// Like WithInfo for the mail container, but silent: without a context or a container the call is
// dropped and nothing is logged.
template <class F>
void WithMail(F f) {
  if (TMBGameContextBinder* c = TMBGameContextBinder::instance())
    if (TMBGlobalMailContainer* m = c->mailContainer()) f(*m);
}
}  // namespace

void TMBStateBinding::AddMailPage(const std::vector<TMBMailRecord>& page) {
  WithMail([&](TMBGlobalMailContainer& m) { m.AddMails(page); });
}
void TMBStateBinding::AddMail(const TMBMailRecord& mail) {
  WithMail([&](TMBGlobalMailContainer& m) { m.AddMail(mail); });
}
void TMBStateBinding::UpdateMails(const std::vector<TMBMailRecord>& mails) {
  WithMail([&](TMBGlobalMailContainer& m) { m.UpdateMail(mails); });
}
void TMBStateBinding::AddNoticePage(const std::vector<TMBMailRecord>& page, bool pushed) {
  WithMail([&](TMBGlobalMailContainer& m) { m.AddNotices(page, pushed); });
}
void TMBStateBinding::UpdateNotices(const std::vector<TMBMailRecord>& notices) {
  WithMail([&](TMBGlobalMailContainer& m) { m.UpdateNotice(notices); });
}

// This container hangs on TMBGlobalBinder and not on the game context, so it is looked up
// separately, and its absence is logged as an error.
void TMBStateBinding::AddFruits(const std::vector<TMBFruitRecord>& fruits) {
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  TMBGlobalGemFruitContainer* g = b ? b->GemFruit() : nullptr;
  if (!g) {
    engine::Log::Error("No gem-fruit container for the fruit list");
    return;
  }
  for (const TMBFruitRecord& f : fruits) g->Add(f);
}

// Goes through all the cats held, whichever quest they are on, and passes over empty entries.
void TMBStateBinding::ReleaseCatsFromQuests() {
  TMBGameContextBinder* context = TMBGameContextBinder::instance();
  if (TMBGlobalCatContainer* cats = context ? context->catContainer() : nullptr)
    for (const TMBCatPropertyPtr& cat : cats->CatProperties())
      if (cat) cat->ReleaseFromQuest();
}

void TMBStateBinding::AddFlags(const std::string& flags) {
  // The string goes to SetFlags as received; how it combines with the flags already there is
  // decided in that method.
  WithInfo("the flags", [&](TMBGlobalUserInfo& i) { i.MyInfo.SetFlags(flags); });
}

void TMBStateBinding::SetWeeklyQuestRewardExpireTime(double t) {
  WithInfo("the weekly reward expiry",
           [&](TMBGlobalUserInfo& i) { i.MyInfo.SetWeeklyQuestRewardExpireTime(t); });
}

namespace {

TMBGlobalBistroContainer* Bistro() {
  TMBGameContextBinder* c = Context();
  return c ? c->bistroContainer() : nullptr;
}

}  // namespace

// Asks the data tables and not the container: a menu can be known here without having an entry
// that OpenBistroMenu could find.
bool TMBStateBinding::KnowsBistroMenu(int32_t menuId) const {
  return state::Tables().bistroMenuMetaData().GetBistroMenuData(menuId) != nullptr;
}

void TMBStateBinding::SetBistroExpireTime(double t) {
  if (TMBGlobalBistroContainer* b = Bistro()) b->ExpireTime = t;
}

// With add set, a menu without an entry gets a new one and is opened; without it such a menu gives
// false and nothing changes. False also stands for no bistro container.
bool TMBStateBinding::OpenBistroMenu(int32_t menuId, std::optional<double> expireTime, bool add) {
  TMBGlobalBistroContainer* b = Bistro();
  if (!b) return false;
  TMBBistroMenuPtr entry = b->GetMenuEntry(menuId);
  if (!entry) {
    if (!add) return false;
    entry = std::make_shared<TMBBistroMenuEntry>(menuId);
    b->AddMenuEntry(entry);
  }
  entry->Open(expireTime);
  return true;
}

// Only sets the opened mark on an entry that exists; unlike OpenBistroMenu it passes no expiry
// time and never adds an entry.
bool TMBStateBinding::MarkBistroMenuOpened(int32_t menuId) {
  TMBGlobalBistroContainer* b = Bistro();
  TMBBistroMenuPtr entry = b ? b->GetMenuEntry(menuId) : nullptr;
  if (!entry) return false;
  entry->SetOpened(true);
  return true;
}

void TMBStateBinding::InitBistroOrders(const std::vector<TMBBistroOrderRecord>& orders) {
  if (TMBGlobalBistroContainer* b = Bistro()) b->InitOrderEntries(orders);
}

void TMBStateBinding::SetMyBistroOrders(const std::vector<TMBBistroMyOrderRecord>& orders) {
  TMBGlobalBistroContainer* b = Bistro();
  if (!b) return;
  // Cleared first, so the given list replaces the old orders instead of joining them.
  b->ClearMyOrder();
  for (const TMBBistroMyOrderRecord& o : orders) b->AddMyOrder(o.kakaoid, o.menuid);
}

bool TMBStateBinding::ReplaceBistroMenuOrders(const std::string& friendId, int32_t menuId,
                                              const std::vector<TMBBistroOrderRecord>& orders) {
  TMBGlobalBistroContainer* b = Bistro();
  if (!b) return false;
  // An empty friend id means the player's own bistro. For a friend the orders go into that
  // friend's menu info, and false says that it isn't held.
  if (friendId.empty()) {
    b->ReplaceMenuOrders(menuId, orders);
    return true;
  }
  auto info = b->GetFriendMenuInfo(friendId);
  if (!info) return false;
  info->ReplaceMenuOrders(menuId, orders);
  return true;
}

void TMBStateBinding::PutBistroOrder(const TMBBistroOrderRecord& order) {
  TMBGlobalBistroContainer* b = Bistro();
  if (!b) return;
  // A new order's notice delivered again once the order is accepted takes no acceptance back: the
  // order would wait again, out of the stock count, for a second acceptance of its dish.
  TMBBistroOrderRecord put = order;
  // The held order is found by its boguid. If it stands at "A", a notice with any other state is
  // stored with "A" again, while its other fields are taken as they came.
  if (TMBBistroOrderPtr held =
          b->GetOrderEntry([&](const TMBBistroOrderEntry& e) { return e.boguid == order.boguid; });
      held && held->state == "A")
    put.state = "A";
  b->PutOrderEntry(put);
}

// The order is always noted in the player's own list. The entry in the friend's menu info is
// written only when the reply carried the order and that info is held.
void TMBStateBinding::AddMyBistroOrder(const std::string& friendId, int32_t menuId,
                                       const std::optional<TMBBistroOrderRecord>& order) {
  TMBGlobalBistroContainer* b = Bistro();
  if (!b) return;
  b->AddMyOrder(friendId, menuId);
  if (!order) return;
  if (auto info = b->GetFriendMenuInfo(friendId)) info->PutOrderEntry(*order);
}

void TMBStateBinding::AddMailNotice(const TMBMailRecord& mail) {
  TMBGameContextBinder* c = Context();
  if (TMBGlobalMailContainer* m = c ? c->mailContainer() : nullptr) m->AddNotice(mail);
}

bool TMBStateBinding::KnowsPigCatDish(int32_t itemId) const {
  return state::Tables().pigCatMetaData().Find(itemId) != nullptr;
}

namespace {

TMBGlobalPigCatContainer* PigCats() {
  TMBGameContextBinder* c = Context();
  return c ? c->pigcatContainer() : nullptr;
}

// Everything but the pcguid, which names the entry.
void FillPigCatEntry(TMBPigCatComponentEntry& e, const TMBPigCatComponentRecord& r) {
  // Used for building a new entry and for refreshing a held one, so a field added to the record
  // needs copying only here.
  e.itemid = r.itemid;
  e.count = r.cnt;
  e.complete = r.complete;
  e.help = r.help;
  e.fromKakaoId = r.from_kakaoid;
  e.fromNickName = r.from_nickname;
  e.fromUrl = r.from_url;
}

// Gives one entry for each record, in the same order.
std::vector<TMBPigCatComponentEntry> PigCatEntries(const std::vector<TMBPigCatComponentRecord>& components) {
  std::vector<TMBPigCatComponentEntry> entries;
  entries.reserve(components.size());
  for (const TMBPigCatComponentRecord& r : components) {
    TMBPigCatComponentEntry e;
    e.pcguid = r.pcguid;
    FillPigCatEntry(e, r);
    entries.push_back(std::move(e));
  }
  return entries;
}

// Changes the first entry with the same pcguid and never adds one. False means that the list has
// no such component.
bool RefreshPigCatEntry(std::vector<TMBPigCatComponentEntry>& entries, const TMBPigCatComponentRecord& r) {
  for (TMBPigCatComponentEntry& e : entries)
    if (e.pcguid == r.pcguid) {
      FillPigCatEntry(e, r);
      return true;
    }
  return false;
}

TMBFriendPigCatInfo* FriendPigCat(const std::string& kakaoId) {
  TMBGlobalPigCatContainer* p = PigCats();
  if (!p) return nullptr;
  // Looked up with find and not with [], which would create an empty entry for each friend asked
  // about. The pointer returned is borrowed from the map.
  auto it = p->FriendPigCatInfos.find(kakaoId);
  return it == p->FriendPigCatInfos.end() ? nullptr : it->second.get();
}

}  // namespace

void TMBStateBinding::SetPigCatComponents(const std::vector<TMBPigCatComponentRecord>& components) {
  // A new list object: holders of the old one keep what they had.
  if (TMBGlobalPigCatContainer* p = PigCats()) p->CurrentQuest.ComponentEntries = PigCatEntries(components);
}

// False when there is no container or the current quest has no such component; SetPigCatComponents
// has to bring the list first.
bool TMBStateBinding::RefreshPigCatComponent(const TMBPigCatComponentRecord& r) {
  TMBGlobalPigCatContainer* p = PigCats();
  return p && RefreshPigCatEntry(p->CurrentQuest.ComponentEntries, r);
}

// The friend's info must already be held: this sets its components but doesn't create it, and
// gives false without it.
bool TMBStateBinding::SetFriendPigCatComponents(const std::string& kakaoId,
                                                const std::vector<TMBPigCatComponentRecord>& components) {
  TMBFriendPigCatInfo* info = FriendPigCat(kakaoId);
  if (!info) return false;
  info->ComponentEntries = PigCatEntries(components);
  return true;
}

bool TMBStateBinding::RefreshFriendPigCatComponent(const std::string& kakaoId,
                                                   const TMBPigCatComponentRecord& r) {
  TMBFriendPigCatInfo* info = FriendPigCat(kakaoId);
  // A friend's info can exist before its components have come, so the list is tested before it is
  // used.
  return info && info->ComponentEntries && RefreshPigCatEntry(*info->ComponentEntries, r);
}

// Handed out as the TMBNetworkState interface, so the network side depends on none of the
// containers used here.
std::shared_ptr<TMBNetworkState> MakeStateBinding() {
  return std::make_shared<TMBStateBinding>();
}

}  // namespace tmb

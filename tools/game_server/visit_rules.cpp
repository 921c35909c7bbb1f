/*
 * Keeps the friends' houses and the visitor books in memory, and answers visits and the reading,
 * writing and editing of books. A visit becomes a run of frames: the friend's data, then rooms,
 * cats and furniture, with the stored house filling in where no live bistro or pig cat is kept.
 * Books and pinned notices are keyed by their owner's id, the player's own under `player_`.
 * `IsFriend` and `BookPageAnswer` take no lock themselves, as their callers already hold `mutex_`;
 * the friend check, bistro and pig cat calls therefore run under it too.
 */
#include "tools/game_server/visit_rules.h"

#include <algorithm>

#include "protocol/bistro.tmb.h"
#include "protocol/friends.tmb.h"
#include "protocol/house.tmb.h"
#include "protocol/mail.tmb.h"

namespace tmb::loopback {

namespace {
using VisitResult = M_RpyVisitFriend::Types::Result;
}  // namespace

VisitRules::VisitRules(std::set<std::string> friends, double serverTime)
    : friends_(std::move(friends)), serverTime_(serverTime) {}

// Once set, the check decides alone and the constructor's fixed set is no longer asked; an empty
// function brings the set back.
void VisitRules::SetFriendCheck(std::function<bool(const std::string&)> isFriend) {
  std::lock_guard lock(mutex_);
  isFriend_ = std::move(isFriend);
}

bool VisitRules::IsFriend(const std::string& kakaoid) const {
  return isFriend_ ? isFriend_(kakaoid) : friends_.count(kakaoid) > 0;
}

bool VisitRules::HasHouse(const std::string& kakaoid) const {
  std::lock_guard lock(mutex_);
  return houses_.count(kakaoid) > 0;
}

// Gives a copy, so the caller can go on reading it after the lock is released. Friendship is not
// asked here; `Visit` does that.
std::optional<VisitRules::House> VisitRules::HouseOf(const std::string& kakaoid) const {
  std::lock_guard lock(mutex_);
  auto it = houses_.find(kakaoid);
  if (it == houses_.end()) return std::nullopt;
  return it->second;
}

void VisitRules::AddHouse(House house) {
  std::lock_guard lock(mutex_);
  const std::string id = house.kakaoid;
  // A house already kept under this id is replaced whole.
  houses_[id] = std::move(house);
}

namespace {

// A sample friend's profile and tree; the house itself is filled in by the caller.
VisitRules::House SampleFriend(std::string kakaoid, std::string nickname, std::string gender,
                               std::string message, std::string flags, int64_t aguid, int32_t lev,
                               int32_t decoPoint, int64_t tguid, int32_t theme) {
  VisitRules::House h;
  h.kakaoid = std::move(kakaoid);
  h.nickname = std::move(nickname);
  h.gender = std::move(gender);
  h.message = std::move(message);
  h.flags = std::move(flags);
  h.aguid = aguid;
  h.lev = lev;
  h.decoPoint = decoPoint;
  h.tguid = tguid;
  // Each sample house stands on the same tree; what varies is the theme, such as 6000004 for 보리맘.
  h.treeId = 6000001;
  h.theme = theme;
  return h;
}

}  // namespace

std::vector<VisitRules::House> VisitRules::SampleHouses() {
  using P = Piece;
  // 초롱's and 두부's greetings are the sample world's (`SampleWorld::greetings`), as their profiles give.
  House chorong = SampleFriend("friend-chorong", "초롱", "W", "", "TSRB", 2001, 12, 180, 3501, 6000001);
  // Five rooms, as RoomTable.xml dresses them; the fifth holds two decorations of the upper floors.
  chorong.rooms = {{3201, 7000001, 7010017, 7020001},
                   {3202, 7000001, 7010001, 7020001},
                   {3203, 7000002, 7010002, 7020002},
                   {3204, 7000002, 7010018, 7020002},
                   {3205, 7000003, 7010017, 7020003}};
  // Eleven pieces, an odd count, which `Visit` splits into pushes of five and six.
  chorong.furniture = {{3301, 4000001, P::Farm, 100, 2},       {3302, 8000001, P::Appliance, 108, 1},
                       {3303, 5000001, P::Decoration, 111, 1}, {3304, 3000001, P::Appliance, 201, 1},
                       {3305, 5000007, P::Decoration, 203, 1}, {3306, 10000001, P::Utility, 206, 1},
                       {3307, 3000002, P::Appliance, 300, 1},  {3308, 5000008, P::Decoration, 406, 1},
                       {3309, 5000004, P::Decoration, 500, 1}, {3310, 5000001, P::Decoration, 502, 1},
                       {3311, 5000002, P::Decoration, 0, 1}};
  chorong.cats = {{3101, 4, "보리", 2}, {3102, 5, "콩이", 1}};
  // The pig cat, menu and order given here are what a visitor sees when no `PigCatRules` or
  // `BistroRules` entry exists for this friend; a live entry takes their place.
  chorong.pigCatState = "W";
  chorong.bistroMenus = {1};
  // A visitor's order waits for 초롱's answer.
  chorong.bistroOrders = {{3401, 1, "O", "friend-borimom"}};

  House dubu = SampleFriend("friend-dubu", "두부", "M", "", "TS", 2002, 8, 90, 3502, 6000001);
  dubu.rooms = {{3221, 7000001, 7010017, 7020001}, {3222, 7000001, 7010001, 7020001}};
  dubu.furniture = {{3321, 5000001, P::Decoration, 111, 1}, {3322, 3000001, P::Appliance, 201, 1}};
  dubu.pigCatState = "S";
  // An offset, not a moment: `Visit` adds it to `serverTime_`, so the state ends half an hour
  // after the server's time.
  dubu.pigCatExpiresInSeconds = 1800;
  // 두부's cat plays the cat tower for its hobby for an hour yet; its gift and concert wait a day.
  dubu.cats = {{3121, 5, "초코", 2, 101, 3600, 86400, 86400}};

  House borimom =
      SampleFriend("friend-borimom", "보리맘", "W", "보리네 나무집", "TSR", 2003, 15, 260, 3503, 6000004);
  borimom.rooms = {{3241, 7000001, 7010017, 7020001},
                   {3242, 7000001, 7010001, 7020001},
                   {3243, 7000002, 7010002, 7020002}};
  // Two farms to help and, beside 두리, a cat whose name is written in colour markup as its owner typed it.
  borimom.furniture = {{3341, 3000002, P::Appliance, 300, 1},
                       {3342, 5000007, P::Decoration, 203, 1},
                       {3343, 4000001, P::Farm, 100, 1},
                       {3344, 4000002, P::Farm, 104, 1}};
  borimom.cats = {{3141, 6, "두리", 3}, {3142, 3, "[FF0000]x[-]", 4}};
  borimom.pigCatState = "C";
  return {chorong, dubu, borimom};
}

// Uses five consecutive ids from `guid`: the tree, two rooms and two pieces of furniture. With
// guid 5000 it takes 5000 to 5004, so the next small house must start at 5005 or later to keep ids
// apart.
VisitRules::House VisitRules::SmallHouse(const std::string& kakaoid, const std::string& nickname,
                                         const std::string& gender, int64_t aguid, int32_t lev,
                                         int64_t guid) {
  House h = SampleFriend(kakaoid, nickname, gender, "", "TS", aguid, lev, 40, guid, 6000001);
  h.rooms = {{guid + 1, 7000001, 7010017, 7020001}, {guid + 2, 7000001, 7010001, 7020001}};
  h.furniture = {{guid + 3, 5000001, Piece::Decoration, 111, 1},
                 {guid + 4, 3000001, Piece::Appliance, 201, 1}};
  h.pigCatState = "W";
  return h;
}

// With a null pointer here, visits show the menus and orders stored in the house, and the bistro's
// end falls a day after `serverTime_`.
void VisitRules::SetBistros(std::shared_ptr<BistroRules> bistros) {
  std::lock_guard lock(mutex_);
  bistros_ = std::move(bistros);
}

// With a null pointer here, visits show the pig cat state stored in the house.
void VisitRules::SetPigCats(std::shared_ptr<PigCatRules> pigCats) {
  std::lock_guard lock(mutex_);
  pigCats_ = std::move(pigCats);
}

// On success, answers with five frames in a fixed order: the reply, the rooms, the cats and two
// pushes of furniture. A refusal is a single reply frame.
GameAnswer VisitRules::Visit(const M_ReqVisitFriend& req) const {
  std::lock_guard lock(mutex_);
  GameAnswer a;
  const std::string& id = req.Kakaoid();
  auto fail = [&a](VisitResult r) {
    a.frames.push_back(GameFrame::Of(*M_RpyVisitFriend::CreateBuilder().SetResult(r).Build()));
    return a;
  };
  // The order of the checks decides the code: an empty id, then an id without a house, then a
  // house whose owner is not a friend.
  if (id.empty()) return fail(VisitResult::RESULT_FAIL_INVALID_KAKAOID);
  auto it = houses_.find(id);
  if (it == houses_.end()) return fail(VisitResult::RESULT_FAIL_CANT_FIND_KAKAOID);
  // Only a friend's door opens.
  if (!IsFriend(id)) return fail(VisitResult::RESULT_FAIL_NOT_FRIEND);
  const House& h = it->second;
  // Recorded after the checks, so `Visits` lists the visits that were let in and not the refused
  // ones.
  visits_.push_back(id);
  auto data = FriendData::CreateBuilder();
  data.SetKakaoid(h.kakaoid)
      .SetNickname(h.nickname)
      .SetAguid(h.aguid)
      .SetGender(h.gender)
      .SetMessage(h.message)
      .SetLev(h.lev)
      .SetDecoPoint(h.decoPoint)
      .SetFlags(h.flags)
      .SetBistroExpireTime(bistros_ ? bistros_->DayEnd() : serverTime_ + 86400);
  // The friend's pig cat as it stands now, when the server keeps one for the friend.
  if (auto pig = pigCats_ ? pigCats_->Friend(id) : std::nullopt) {
    data.SetPigcatState(pig->state).SetPigcatExpireTime(pig->expireTime);
  } else {
    // An offset of 0 is sent as time 0 and not as `serverTime_`. With a server time of 10000, 1800
    // gives 11800.
    data.SetPigcatState(h.pigCatState)
        .SetPigcatExpireTime(h.pigCatExpiresInSeconds > 0 ? serverTime_ + h.pigCatExpiresInSeconds : 0);
  }
  // Menus and orders are taken together from one source, the live bistro or the stored house, and
  // never mixed. The stored ones carry no end time, nickname or message.
  if (auto bistro = bistros_ ? bistros_->FriendBistro(id) : std::nullopt) {
    for (const auto& [menu, end] : bistro->menus)
      data.AddBistroMenu(Menu::CreateBuilder().SetMenuid(menu).SetExpireTime(end));
    for (const BistroRules::Order& o : bistro->orders)
      data.AddBistroOrder(BistroOrder::CreateBuilder()
                              .SetBoguid(o.boguid)
                              .SetMenuid(o.menuId)
                              .SetState(o.state)
                              .SetOrderKakaoid(o.fromKakaoid)
                              .SetOrderNickname(o.fromNickname)
                              .SetMessage(o.message));
  } else {
    for (int32_t menu : h.bistroMenus)
      data.AddBistroMenu(Menu::CreateBuilder().SetMenuid(menu).SetExpireTime(0));
    for (const House::Order& o : h.bistroOrders)
      data.AddBistroOrder(BistroOrder::CreateBuilder()
                              .SetBoguid(o.boguid)
                              .SetMenuid(o.menuId)
                              .SetState(o.state)
                              .SetOrderKakaoid(o.fromKakaoid));
  }
  a.frames.push_back(GameFrame::Of(*M_RpyVisitFriend::CreateBuilder()
                                        .SetResult(VisitResult::RESULT_SUCCESS)
                                        .SetFriendData(data.Build())
                                        .Build()));

  auto rooms = M_NtfFriendRoom::CreateBuilder();
  rooms.AddTree(
      Tree::CreateBuilder().SetTguid(h.tguid).SetTreeNo(1).SetTreeid(h.treeId).SetLev(1).SetTheme(h.theme));
  // The room number is the position in the list, counted from 1, so the order of `rooms` decides
  // which room is which.
  int32_t no = 0;
  for (const RoomRow& r : h.rooms)
    rooms.AddRoom(Room::CreateBuilder()
                      .SetRguid(r.rguid)
                      .SetRoomNo(++no)
                      .SetTreeNo(1)
                      .SetRoof(r.roof)
                      .SetWall(r.wall)
                      .SetFloor(r.floor));
  a.frames.push_back(GameFrame::Of(*rooms.Build()));

  auto cats = M_NtfFriendCat::CreateBuilder();
  // Zero means that no time is set and must stay zero; adding it to the server's time would send a
  // moment that is already due. 두부's cat has 3600, which becomes `serverTime_` + 3600.
  auto at = [this](double inSeconds) { return inSeconds == 0 ? 0.0 : serverTime_ + inSeconds; };
  for (const CatRow& c : h.cats) {
    auto cat = Cat::CreateBuilder();
    cat.SetCguid(c.cguid).SetName(c.name).SetCatid(c.catId).SetLev(c.lev).SetInven("N");
    // The order's end time is sent as 0 for a cat without an order, whatever the row holds.
    cat.SetOrderid(c.orderId)
        .SetCoolTime(c.orderId != 0 ? at(c.orderEndsInSeconds) : 0)
        .SetGiftExpireTime(at(c.giftInSeconds))
        .SetConcertExpireTime(at(c.concertInSeconds));
    cats.AddCat(cat);
  }
  a.frames.push_back(GameFrame::Of(*cats.Build()));

  // The furniture in two pushes, the second marked last.
  const size_t half = h.furniture.size() / 2;
  for (int part = 0; part < 2; ++part) {
    auto f = M_NtfFriendFurniture::CreateBuilder();
    const size_t from = part == 0 ? 0 : half, to = part == 0 ? half : h.furniture.size();
    for (size_t i = from; i < to; ++i) {
      const FurnitureRow& r = h.furniture[i];
      // Each kind goes into its own list of the message. A new kind needs a case here, or its
      // pieces would be left out of the push without any error.
      switch (r.piece) {
        case Piece::Appliance:
          f.AddAppliance(Appliance::CreateBuilder()
                             .SetApguid(r.guid)
                             .SetFurnitureid(r.furnitureId)
                             .SetLev(r.lev)
                             .SetMap(r.map));
          break;
        case Piece::Farm:
          f.AddFarm(Farm::CreateBuilder()
                        .SetFguid(r.guid)
                        .SetFurnitureid(r.furnitureId)
                        .SetLev(r.lev)
                        .SetMap(r.map));
          break;
        case Piece::Decoration:
          f.AddDecoration(Decoration::CreateBuilder()
                              .SetDguid(r.guid)
                              .SetFurnitureid(r.furnitureId)
                              .SetMap(r.map)
                              .SetCnt(1));
          break;
        case Piece::Utility:
          f.AddUtility(Utility::CreateBuilder()
                           .SetUguid(r.guid)
                           .SetFurnitureid(r.furnitureId)
                           .SetLev(r.lev)
                           .SetMap(r.map));
          break;
      }
    }
    if (part == 1) f.SetLast(1);
    a.frames.push_back(GameFrame::Of(*f.Build()));
  }
  return a;
}

// Replaces the book kept under this id with `ownBook`. The nickname signs the comments that
// `Write` adds later.
void VisitRules::SetPlayer(std::string kakaoid, std::string nickname, std::vector<BookEntry> ownBook) {
  std::lock_guard lock(mutex_);
  player_ = std::move(kakaoid);
  playerNickname_ = std::move(nickname);
  books_[player_] = std::move(ownBook);
}

// Changes the player's id and takes the own book along. An empty or unchanged id does nothing.
void VisitRules::SetPlayerId(const std::string& kakaoid) {
  std::lock_guard lock(mutex_);
  if (kakaoid.empty() || kakaoid == player_) return;
  // The map node is taken out and given the new key, so the entries move without being copied. If
  // the new id has a book already, the insert leaves that one in place and the moved one is
  // dropped.
  auto own = books_.extract(player_);
  player_ = kakaoid;
  if (!own.empty()) {
    own.key() = player_;
    books_.insert(std::move(own));
  }
}

// Replaces the whole book; the owner needs neither a house nor to be a friend.
void VisitRules::SetBook(const std::string& owner, std::vector<BookEntry> entries) {
  std::lock_guard lock(mutex_);
  books_[owner] = std::move(entries);
}

namespace {

// Counts characters, not bytes: in UTF-8 each byte of the form 10xxxxxx continues a character and
// is skipped. "두리" is six bytes long but counts as 2.
size_t VisitTextLength(const std::string& text) {
  size_t n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// The entries below `vguid` (all for 0), newest first, one page of them.
std::vector<VisitRules::BookEntry> VisitPageOf(const std::vector<VisitRules::BookEntry>& book, int64_t vguid,
                                               size_t page) {
  std::vector<VisitRules::BookEntry> sorted = book;
  // Newest means the highest `vguid`, not the latest `regTime`. Sorting a copy leaves the stored
  // book in the order it was written.
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.vguid > b.vguid; });
  std::vector<VisitRules::BookEntry> out;
  for (const auto& e : sorted) {
    // The cursor itself is left out, so a client passes the last id it received. With ids 5 to 1
    // and pages of two, 0 gives 5 and 4, then 4 gives 3 and 2, then 2 gives 1, and 1 gives
    // nothing.
    if (vguid != 0 && e.vguid >= vguid) continue;
    if (out.size() == page) break;
    out.push_back(e);
  }
  return out;
}

// Gives `end()` when no entry has the id. The iterator is good only until the vector changes.
std::vector<VisitRules::BookEntry>::iterator VisitEntryOf(std::vector<VisitRules::BookEntry>& book,
                                                          int64_t vguid) {
  return std::find_if(book.begin(), book.end(),
                      [vguid](const VisitRules::BookEntry& e) { return e.vguid == vguid; });
}

MsgPtr<VisitorBook> VisitBookRecord(const VisitRules::BookEntry& e) {
  return VisitorBook::CreateBuilder()
      .SetVguid(e.vguid)
      .SetState(e.state)
      .SetMessage(e.message)
      .SetFromKakaoid(e.fromKakaoid)
      .SetFromNickname(e.fromNickname)
      .SetRegTime(e.regTime)
      .Build();
}

}  // namespace

// One page of `owner`'s book below the request's vguid, the pinned notice with the first page.
template <class Builder, class Req>
GameAnswer VisitRules::BookPageAnswer(Builder b, const Req& req, const std::string& owner) const {
  // An owner without a book and a cursor past the oldest entry get the same answer,
  // RESULT_FAIL_NO_DATA with no entries.
  auto it = books_.find(owner);
  const auto page =
      it == books_.end() ? std::vector<BookEntry>{} : VisitPageOf(it->second, req.Vguid(), BookPage);
  b.SetResult(page.empty() ? GlobalResult::RESULT_FAIL_NO_DATA : GlobalResult::RESULT_GET_START);
  // The notice depends on the cursor and not on the entries, so a first page that is empty still
  // carries it.
  if (auto n = notices_.find(owner); n != notices_.end() && req.Vguid() == 0)
    b.SetAnnouncement(n->second.first).SetAnnouncementTime(n->second.second);
  for (const auto& e : page) b.AddVisitorbook(VisitBookRecord(e));
  GameAnswer a;
  a.frames.push_back(GameFrame::Of(*b.Build()));
  return a;
}

GameAnswer VisitRules::OwnBookPage(const M_ReqGetVisitorBooklist& req) const {
  std::lock_guard lock(mutex_);
  auto b = M_RpyGetVisitorBooklist::CreateBuilder();
  // Fields particular to this reply are set before the builder is handed on, because
  // `BookPageAnswer` builds and frames it.
  b.SetVguid(req.Vguid());
  return BookPageAnswer(std::move(b), req, player_);
}

GameAnswer VisitRules::FriendBookPage(const M_ReqGetFriendVisitorBooklist& req) const {
  std::lock_guard lock(mutex_);
  auto b = M_RpyGetFriendVisitorBooklist::CreateBuilder();
  b.SetKakaoid(req.Kakaoid()).SetVguid(req.Vguid());
  // A stranger's book is refused before it is looked up, so the answer does not tell whether there
  // is one.
  if (!IsFriend(req.Kakaoid())) {
    GameAnswer a;
    a.frames.push_back(GameFrame::Of(*b.SetResult(GlobalResult::RESULT_FAIL_INVALID_KAKAOID).Build()));
    return a;
  }
  return BookPageAnswer(std::move(b), req, req.Kakaoid());
}

// Adds the player's comment to a friend's book or to the player's own. The id and message are
// echoed in refusals too, since they are set before the checks.
GameAnswer VisitRules::Write(const M_ReqWriteVisitorBook& req, double now) {
  using R = M_RpyWriteVisitorBook::Types::Result;
  std::lock_guard lock(mutex_);
  auto b = M_RpyWriteVisitorBook::CreateBuilder();
  b.SetKakaoid(req.Kakaoid()).SetMessage(req.Message());
  GameAnswer a;
  const std::string& owner = req.Kakaoid();
  if (owner != player_ && !IsFriend(owner)) {
    a.frames.push_back(GameFrame::Of(*b.SetResult(R::RESULT_FAIL_INVALID_KAKAOID).Build()));
    return a;
  }
  // The limit applies to characters as `VisitTextLength` counts them, so a Korean text may have as
  // many letters as a Latin one. A text of exactly `MaxCommentLength` passes.
  if (req.Message().empty() || VisitTextLength(req.Message()) > MaxCommentLength) {
    a.frames.push_back(GameFrame::Of(*b.SetResult(R::RESULT_FAIL_INVALID_ARGUMENT).Build()));
    return a;
  }
  // One counter serves all the books, here and in `Receive`, so a later comment gets a higher id,
  // which is what the newest-first paging rests on. The state stays "N" until `Update` marks it
  // read.
  const BookEntry e{nextVguid_++, "N", req.Message(), player_, playerNickname_, now};
  // Creates the owner's book if this is its first comment.
  books_[owner].push_back(e);
  a.frames.push_back(
      GameFrame::Of(*b.SetResult(R::RESULT_SUCCESS).SetVisitorbook(VisitBookRecord(e)).Build()));
  return a;
}

// Puts a comment from someone else into the player's book and returns the push that announces it,
// for the caller to send. A writer without a stored house is shown by id in place of a nickname.
// Neither friendship nor length is checked here.
GameFrame VisitRules::Receive(const std::string& fromKakaoid, const std::string& message, double now) {
  std::lock_guard lock(mutex_);
  auto house = houses_.find(fromKakaoid);
  const BookEntry e{
      nextVguid_++, "N", message, fromKakaoid, house == houses_.end() ? fromKakaoid : house->second.nickname,
      now};
  books_[player_].push_back(e);
  return GameFrame::Of(*M_NtfRecvVisitorBook::CreateBuilder().SetVisitorbook(VisitBookRecord(e)).Build());
}

// Takes a comment out of the player's own book and returns the push that tells of it, or nothing
// if the id is not there.
std::optional<GameFrame> VisitRules::Unwrite(int64_t vguid) {
  std::lock_guard lock(mutex_);
  auto& entries = books_[player_];
  auto it = VisitEntryOf(entries, vguid);
  if (it == entries.end()) return std::nullopt;
  // Copied before the erase, which makes `it` invalid, because the push still needs the writer's
  // id.
  const std::string from = it->fromKakaoid;
  entries.erase(it);
  return GameFrame::Of(
      *M_NtfDeleteVisitorBook::CreateBuilder().SetFromKakaoid(from).SetDeleteVguid(vguid).Build());
}

// Carries out one action per request: the first field set, in the order delete, delete all, pin,
// mark read, unpin. A request to delete one comment and unpin the notice therefore only deletes.
// The reply repeats the field that was acted on, and a refusal carries the book owner's id and the
// result alone.
GameAnswer VisitRules::Update(const M_ReqUpdateVisitorBook& req) {
  using R = M_RpyUpdateVisitorBook::Types::Result;
  std::lock_guard lock(mutex_);
  auto b = M_RpyUpdateVisitorBook::CreateBuilder();
  b.SetKakaoid(req.Kakaoid());
  GameAnswer a;
  auto answer = [&](R r) {
    a.frames.push_back(GameFrame::Of(*b.SetResult(r).Build()));
    return a;
  };
  const std::string& owner = req.Kakaoid();
  auto book = books_.find(owner);
  // The owner must have a book already; unlike `Write`, this does not create one.
  if (book == books_.end()) return answer(R::RESULT_FAIL_INVALID_KAKAOID);
  const bool mine = owner == player_;
  if (req.DeleteVguid() != 0) {
    auto& entries = book->second;
    auto it = VisitEntryOf(entries, req.DeleteVguid());
    if (it == entries.end()) return answer(R::RESULT_FAIL_INVALID_VGUID);
    // Someone else's comment in someone else's book stays.
    if (!mine && it->fromKakaoid != player_) return answer(R::RESULT_FAIL_NOT_MY_KAKAOID);
    entries.erase(it);
    b.SetDeleteVguid(req.DeleteVguid());
    return answer(R::RESULT_SUCCESS);
  }
  // From here on the actions are for the book's owner; deleting one's own comment, above, is the
  // one change allowed in another's book.
  if (!mine) return answer(R::RESULT_FAIL_NOT_MY_KAKAOID);
  if (req.Deleteall() != 0) {
    // The book is emptied but stays in the map, so later requests still find it instead of failing
    // with RESULT_FAIL_INVALID_KAKAOID.
    book->second.clear();
    notices_.erase(owner);
    b.SetDeleteall(1);
    return answer(R::RESULT_SUCCESS);
  }
  if (req.AnnouncementVguid() != 0) {
    auto& entries = book->second;
    auto it = VisitEntryOf(entries, req.AnnouncementVguid());
    if (it == entries.end()) return answer(R::RESULT_FAIL_INVALID_VGUID);
    // The text and time are copied, so the notice outlives the deletion of its comment. An owner
    // has one notice at a time, and pinning another replaces it.
    notices_[owner] = {it->message, it->regTime};
    b.SetAnnouncementVguid(req.AnnouncementVguid());
    return answer(R::RESULT_SUCCESS);
  }
  if (req.ReadVguid() != 0) {
    auto& entries = book->second;
    auto it = VisitEntryOf(entries, req.ReadVguid());
    if (it == entries.end()) return answer(R::RESULT_FAIL_INVALID_VGUID);
    // Marking a comment that is already read succeeds again and changes nothing.
    it->state = "R";
    b.SetReadVguid(req.ReadVguid());
    return answer(R::RESULT_SUCCESS);
  }
  if (req.CancelAnnouncement() != 0) {
    // `erase` gives the number removed, so 0 means that no notice was pinned.
    if (!notices_.erase(owner)) return answer(R::RESULT_FAIL_ALREADY_CANCELED);
    b.SetCancelAnnouncement(1);
    return answer(R::RESULT_SUCCESS);
  }
  return answer(R::RESULT_FAIL_INVALID_ARGUMENT);
}

// The whole book, newest first: cursor 0 skips nothing, and a page as large as the book cuts
// nothing off.
std::vector<VisitRules::BookEntry> VisitRules::Book(const std::string& owner) const {
  std::lock_guard lock(mutex_);
  auto it = books_.find(owner);
  if (it == books_.end()) return {};
  return VisitPageOf(it->second, 0, it->second.size());
}

std::vector<std::string> VisitRules::Visits() const {
  std::lock_guard lock(mutex_);
  return visits_;
}

}  // namespace tmb::loopback

/*
 * Records helps in two directions: what the player gave, grouped by friend with the limits counted
 * from it, and what each house received. Helping a friend checks the house as the visit rules hold
 * it, writes both records and pays at once through the farm rules; a help the player received pays
 * only when it is collected, which removes it. The player's own received helps lie under an empty
 * key, so they stay in place when the player's id changes. One lock guards all of this, so the
 * callbacks that run under it must not call back into these rules.
 */
#include "tools/game_server/help_rules.h"

#include <algorithm>

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "enums/common.tmb.h"
#include "protocol/friends_help.tmb.h"
#include "protocol/house.tmb.h"
#include "tools/game_server/cat_rules.h"
#include "tools/game_server/farm_rules.h"
#include "tools/game_server/visit_rules.h"

namespace tmb::loopback {

namespace {
using HelpResult = M_RpyHelpFriend::Types::Result;
using RewardResult = M_RpyRewardHelp::Types::Result;
// Compared with the item id divided by a million: 4000012 gives 4, a farm, and 35 gives 0, a cat.
constexpr int32_t kItemTypeCat = 0, kItemTypeFarm = 4;

MsgPtr<Help> HelpRecord(const HelpRules::Help& h) {
  return Help::CreateBuilder()
      .SetHguid(h.hguid)
      .SetItemid(h.itemId)
      .SetFromKakaoid(h.fromKakaoid)
      .SetFromNickname(h.fromNickname)
      .SetFromUrl(h.fromUrl)
      .Build();
}
}  // namespace

HelpRules::HelpRules(const std::filesystem::path& dataFolder, std::shared_ptr<FarmRules> farms,
                     std::shared_ptr<CatRules> cats, std::shared_ptr<VisitRules> visits,
                     std::function<double()> heartCoolTime)
    : farms_(std::move(farms)),
      cats_(std::move(cats)),
      visits_(std::move(visits)),
      heartCoolTime_(std::move(heartCoolTime)) {
  // Without the table the members keep their defaults. The two limits must be above 0, since a
  // limit of 0 would make HelpFriend refuse every help, while farm money may be 0. Fractions are
  // cut off, so 2.9 becomes 2.
  pugi::xml_document constants;
  if (!constants.load_file((dataFolder / "ConstTable.xml").c_str())) return;
  for (const pugi::xml_node& e : constants.document_element().children("Element")) {
    const std::string id = e.attribute("ID").as_string();
    const double v = e.attribute("value").as_double();
    if (id == "DEFAULT_MAX_HELP_COUNT" && v > 0) maxHelp_ = static_cast<int32_t>(v);
    if (id == "DEFAULT_MAX_VISIT_COUNT" && v > 0) maxVisit_ = static_cast<int32_t>(v);
    if (id == "REWARD_HELP_FARM_MONEY" && v >= 0) farmMoney_ = static_cast<int32_t>(v);
  }
}

void HelpRules::SetPlayer(std::string kakaoid, std::string nickname, std::string url) {
  std::lock_guard lock(mutex_);
  player_ = std::move(kakaoid);
  nickname_ = std::move(nickname);
  url_ = std::move(url);
}

// The old id is needed to find the helps the player signed, so it is replaced only after the loop.
// The player's own list needs no move, as it is not kept under the id.
void HelpRules::SetPlayerId(const std::string& kakaoid) {
  std::lock_guard lock(mutex_);
  // The helps the player gave are signed with the new name.
  for (auto& [owner, helps] : received_)
    for (Help& h : helps)
      if (h.fromKakaoid == player_) h.fromKakaoid = kakaoid;
  player_ = kakaoid;
}

void HelpRules::SetFriendCheck(std::function<bool(const std::string&)> isFriend) {
  std::lock_guard lock(mutex_);
  isFriend_ = std::move(isFriend);
}

void HelpRules::SetFarmMoney(std::function<int32_t(int32_t)> money) {
  std::lock_guard lock(mutex_);
  farmMoneyOf_ = std::move(money);
}

void HelpRules::SetExpireTime(double expireTime) {
  std::lock_guard lock(mutex_);
  expireTime_ = expireTime;
}

// Gives the key of a house in the received helps: empty for the player's own, the id itself for
// any other. Reads the player's id, so the caller must hold the lock.
std::string HelpRules::OwnerKey(const std::string& owner) const {
  return owner == player_ ? std::string() : owner;
}

// A help without an id draws the next one; a help with an id pushes the counter past it. With the
// counter at 12, a help numbered 40 moves it to 41, so later helps cannot take the same number.
void HelpRules::AddReceived(const std::string& owner, Help help) {
  std::lock_guard lock(mutex_);
  if (help.hguid == 0) help.hguid = nextHguid_++;
  nextHguid_ = std::max(nextHguid_, help.hguid + 1);
  received_[OwnerKey(owner)].push_back(std::move(help));
}

// Writes the same two records as HelpFriend, but checks no limit, house or friendship and pays
// nothing. What is added here counts toward the limits of later helps.
void HelpRules::AddGiven(const std::string& owner, int32_t itemId) {
  std::lock_guard lock(mutex_);
  auto it = std::find_if(given_.begin(), given_.end(), [&](const auto& g) { return g.first == owner; });
  if (it == given_.end()) it = given_.insert(given_.end(), {owner, {}});
  it->second.push_back(itemId);
  received_[owner].push_back({nextHguid_++, itemId, player_, nickname_, url_});
}

// Carries both directions: helps waiting to be collected, and the item ids already helped for each
// friend.
MsgPtr<M_RpyGetHelplist> HelpRules::OwnList() const {
  std::lock_guard lock(mutex_);
  auto b = M_RpyGetHelplist::CreateBuilder();
  b.SetResult(GlobalResult::RESULT_GET_START).SetExpireTime(expireTime_);
  if (auto it = received_.find(""); it != received_.end())
    for (const Help& h : it->second) b.AddHelp(HelpRecord(h));
  for (const auto& [owner, items] : given_) {
    auto mine = MyHelp::CreateBuilder();
    mine.SetKakaoid(owner);
    for (int32_t id : items) mine.AddItemid(id);
    b.AddMyHelp(mine.Build());
  }
  return b.Build();
}

MsgPtr<M_RpyGetFriendHelplist> HelpRules::FriendList(const M_ReqGetFriendHelplist& req) const {
  std::lock_guard lock(mutex_);
  auto b = M_RpyGetFriendHelplist::CreateBuilder();
  b.SetKakaoid(req.Kakaoid());
  // Without visit rules nobody is known, and without a friend check anyone with a house is. A
  // known friend who has received no help gets a successful reply with an empty list, not a
  // failure.
  const bool known = !req.Kakaoid().empty() && req.Kakaoid() != player_ && visits_ &&
                     visits_->HasHouse(req.Kakaoid()) && (!isFriend_ || isFriend_(req.Kakaoid()));
  if (!known) return b.SetResult(GlobalResult::RESULT_FAIL).Build();
  b.SetResult(GlobalResult::RESULT_GET_START);
  if (auto it = received_.find(req.Kakaoid()); it != received_.end())
    for (const Help& h : it->second) b.AddHelp(HelpRecord(h));
  return b.Build();
}

// All checks come before the first change, so a refused help leaves no record and pays nothing.
// The first check that fails decides the result.
MsgPtr<M_RpyHelpFriend> HelpRules::HelpFriend(const M_ReqHelpFriend& req) {
  std::lock_guard lock(mutex_);
  const std::string& owner = req.Kakaoid();
  const int32_t itemId = req.Itemid();
  auto b = M_RpyHelpFriend::CreateBuilder();
  b.SetKakaoid(owner).SetItemid(itemId);
  auto fail = [&b](HelpResult r) { return b.SetResult(r).Build(); };
  if (owner.empty() || owner == player_ || !visits_ || (isFriend_ && !isFriend_(owner)))
    return fail(HelpResult::RESULT_FAIL_INVALID_KAKAOID);
  const std::optional<VisitRules::House> house = visits_->HouseOf(owner);
  if (!house) return fail(HelpResult::RESULT_FAIL_INVALID_KAKAOID);
  const int32_t type = itemId / 1000000;
  // The sign is tested on its own because division truncates toward zero: -5 would give type 0 and
  // pass as a cat.
  if (itemId <= 0 || (type != kItemTypeCat && type != kItemTypeFarm))
    return fail(HelpResult::RESULT_FAIL_INVALID_ITEMTYPE);
  // The friend's house must hold the very item: a cat with this id, or a farm placed on a map,
  // since a farm whose map is 0 does not count.
  const bool standing =
      type == kItemTypeCat
          ? std::any_of(house->cats.begin(), house->cats.end(),
                        [&](const auto& c) { return c.catId == itemId; })
          : std::any_of(house->furniture.begin(), house->furniture.end(), [&](const auto& f) {
              return f.piece == VisitRules::Piece::Farm && f.furnitureId == itemId && f.map != 0;
            });
  if (!standing) return fail(HelpResult::RESULT_FAIL_INVALID_ITEMID);
  auto mine = std::find_if(given_.begin(), given_.end(), [&](const auto& g) { return g.first == owner; });
  // The visit limit counts friends, so it stops only a friend not helped before; the help limit
  // counts items for one friend. With a visit limit of 2 and two friends helped, a third is
  // refused while the first can still be helped with other items.
  if (mine == given_.end() && static_cast<int32_t>(given_.size()) >= maxVisit_)
    return fail(HelpResult::RESULT_FAIL_NOT_ENOUGH_VISIT_COUNT);
  if (mine != given_.end() && static_cast<int32_t>(mine->second.size()) >= maxHelp_)
    return fail(HelpResult::RESULT_FAIL_NOT_ENOUGH_HELP_COUNT);
  // Compared by item id, so a second cat or farm of the same id in that house cannot be helped
  // either.
  if (mine != given_.end() && std::count(mine->second.begin(), mine->second.end(), itemId) > 0)
    return fail(HelpResult::RESULT_FAIL_ALREADY_HELP);
  if (mine == given_.end()) mine = given_.insert(given_.end(), {owner, {}});
  mine->second.push_back(itemId);
  received_[owner].push_back({nextHguid_++, itemId, player_, nickname_, url_});

  // A farm pays money and a bell; a cat a heart (up to the most the player holds) and a pair of scissors.
  int32_t money = 0, bell = 0, heart = 0;
  if (type == kItemTypeFarm) {
    // The optional callback turns the base amount into the one paid; a negative answer is raised
    // to 0 so that a help never takes money away.
    money = farmMoneyOf_ ? std::max(0, farmMoneyOf_(farmMoney_)) : farmMoney_;
    bell = 1;
  } else {
    // Decided before the grant so that the delta matches what is given: at 5 of 5 hearts it is 0,
    // at 4 of 5 it is 1. The scissors are given in both cases.
    heart = farms_->Heart() < farms_->MaxHeart() ? 1 : 0;
    const FarmRules::Pile pile = farms_->AddToPile(kScissorItem, 1);
    b.AddItem(Item::CreateBuilder().SetIguid(pile.iguid).SetItemid(kScissorItem).SetCnt(pile.cnt).Build());
  }
  farms_->Grant(money, 0, bell, heart);
  return b.SetResult(HelpResult::RESULT_SUCCESS)
      .SetMoney(farms_->Money())
      .SetBell(farms_->Bell())
      .SetHeart(farms_->Heart())
      .SetDeltaMoney(money)
      .SetDeltaBell(bell)
      .SetDeltaHeart(heart)
      .Build();
}

MsgPtr<M_RpyRewardHelp> HelpRules::Reward(const M_ReqRewardHelp& req) {
  std::lock_guard lock(mutex_);
  auto b = M_RpyRewardHelp::CreateBuilder();
  b.SetHguid(req.Hguid());
  std::vector<Help>& own = received_[""];
  auto it = std::find_if(own.begin(), own.end(), [&](const Help& h) { return h.hguid == req.Hguid(); });
  // Unknown or collected already.
  if (it == own.end()) return b.SetResult(RewardResult::RESULT_FAIL_INVALID_HGUID).Build();
  // Removed before paying, so each help pays once and a repeated request fails as unknown.
  own.erase(it);
  farms_->Grant(kRewardHelpMoney, 0, 0, 0);
  // Without cat rules no experience is given, and both the total and the delta are told as 0. The
  // level in the reply is read after this call.
  const int32_t exp = cats_ ? cats_->AddPlayerExp(kRewardHelpExp) : 0;
  return b.SetResult(RewardResult::RESULT_SUCCESS)
      .SetLev(farms_->Level())
      .SetExp(exp)
      .SetMoney(farms_->Money())
      .SetCash(farms_->Cash())
      .SetDeltaExp(cats_ ? kRewardHelpExp : 0)
      .SetDeltaMoney(kRewardHelpMoney)
      .SetHeart(farms_->Heart())
      .SetMaxHeart(farms_->MaxHeart())
      .SetHeartCoolTime(heartCoolTime_ ? heartCoolTime_() : 0)
      .Build();
}

// Stores the help and answers the push that tells of it. A help whose id is held already is not
// stored twice, but the push is still made. Moving the counter past the id keeps later helps from
// reusing it.
GameFrame HelpRules::Notify(const Help& help) {
  std::lock_guard lock(mutex_);
  std::vector<Help>& own = received_[""];
  if (std::none_of(own.begin(), own.end(), [&](const Help& h) { return h.hguid == help.hguid; }))
    own.push_back(help);
  nextHguid_ = std::max(nextHguid_, help.hguid + 1);
  return GameFrame::Of(*M_NtfHelp::CreateBuilder().SetHelp(HelpRecord(help)).Build());
}

// Answers a copy, so the caller can read it without the lock; a house with no helps gives an empty
// list. The player's id finds the same list as an empty string.
std::vector<HelpRules::Help> HelpRules::ReceivedIn(const std::string& owner) const {
  std::lock_guard lock(mutex_);
  auto it = received_.find(OwnerKey(owner));
  return it == received_.end() ? std::vector<Help>{} : it->second;
}

std::map<std::string, std::vector<int32_t>> HelpRules::Given() const {
  std::lock_guard lock(mutex_);
  return {given_.begin(), given_.end()};
}

// Starting from an explicit object and array makes empty records print as {} and [] instead of
// null. Only the player's own received helps are listed, not those of friends' houses.
std::string HelpRules::StateJson() const {
  std::lock_guard lock(mutex_);
  nlohmann::json given = nlohmann::json::object();
  for (const auto& [owner, items] : given_) given[owner] = items;
  nlohmann::json received = nlohmann::json::array();
  if (auto it = received_.find(""); it != received_.end())
    for (const Help& h : it->second)
      received.push_back({{"hguid", h.hguid}, {"itemid", h.itemId}, {"from", h.fromKakaoid}});
  return nlohmann::json{{"money", farms_->Money()},
                        {"bell", farms_->Bell()},
                        {"exp", cats_ ? cats_->PlayerNow().exp : 0},
                        {"given", given},
                        {"received", received}}
      .dump();
}

namespace {
// Wraps one message as an answer of a single frame.
template <class M>
GameAnswer HelpReply(const M& m) {
  GameAnswer a;
  a.frames.push_back(GameFrame::Of(m));
  return a;
}
}  // namespace

// Each handler holds its own share of the rules, so they live as long as the server keeps the
// handlers.
void InstallHelpRules(GameServer& server, std::shared_ptr<HelpRules> helps) {
  server.On(msgid::M_ReqGetHelplist, [helps](const GameRequest&) { return HelpReply(*helps->OwnList()); });
  server.On(msgid::M_ReqGetFriendHelplist, [helps](const GameRequest& r) {
    return HelpReply(*helps->FriendList(*r.As<M_ReqGetFriendHelplist>()));
  });
  server.On(msgid::M_ReqHelpFriend, [helps](const GameRequest& r) {
    return HelpReply(*helps->HelpFriend(*r.As<M_ReqHelpFriend>()));
  });
  server.On(msgid::M_ReqRewardHelp,
            [helps](const GameRequest& r) { return HelpReply(*helps->Reward(*r.As<M_ReqRewardHelp>())); });
}

}  // namespace tmb::loopback

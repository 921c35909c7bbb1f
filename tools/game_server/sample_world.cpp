#include "tools/game_server/sample_world.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "net/datacheck.tmb.h"
#include "net/dataupdate.tmb.h"
#include "net/echo.tmb.h"
#include "net/login.tmb.h"
#include "net/server.tmb.h"
#include "protocol/cat.tmb.h"
#include "protocol/friends.tmb.h"
#include "protocol/friends_help.tmb.h"
#include "protocol/furniture.tmb.h"
#include "protocol/house.tmb.h"
#include "protocol/mail.tmb.h"
#include "protocol/messages_fwd.tmb.h"
#include "protocol/pigcat.tmb.h"
#include "protocol/profile.tmb.h"
#include "protocol/quest.tmb.h"
#include "protocol/shop.tmb.h"
#include "tools/game_server/sample_world_parts.h"

namespace tmb::loopback {

namespace {

using World = std::shared_ptr<const SampleWorld>;

constexpr int64_t kFirstThemePiece = 711;
// The goods' piles begin at 751: the theme piles of rooms from the fourteenth on begin here instead.
constexpr size_t kThemeRoomsBelowGoods = 13;
constexpr int64_t kMoreThemePieces = 40001;
constexpr int64_t kFirstRoomGuid = 801;
constexpr int64_t kLargeHouseFurnitureGuid = 50001;

template <class F>
void EachTableRow(const std::filesystem::path& file, F&& f) {
  pugi::xml_document doc;
  if (!doc.load_file(file.c_str())) return;
  for (const pugi::xml_node& e : doc.document_element().children("Element")) f(e);
}

template <class M>
GameAnswer Reply(const M& message) {
  return GameAnswer{{GameFrame::Of(message)}};
}

MsgPtr<M_RpyLogin> LoginReply(const SampleWorld& w, const ProfileRules::Profile& profile, double loctime,
                              double now, int64_t serverEvent) {
  const SampleWorld::Player& p = w.player;
  const SampleWorld::Expected e = w.Expect();
  const FriendsRules& friends = *w.Friends();
  const FriendsRules::Invitations invitations = friends.InvitationCounts();
  const GardenRules::Hearts hearts = w.Garden()->HeartsNow();
  const PigCatRules::Visit pig = w.PigCats()->Own();
  auto login = M_RpyLogin::CreateBuilder();
  for (const std::string& u : profile.pictures) login.AddProfileUrl(u);
  return login.SetResult(M_RpyLogin::Types::Result::RESULT_SUCCESS)
      .SetKakaoid(profile.kakaoid.empty() ? w.kakaoid : profile.kakaoid)
      .SetAguid(profile.aguid ? profile.aguid : w.aguid)
      .SetNickname(profile.nickname)
      .SetGender(profile.gender)
      .SetBirth(profile.birth)
      .SetMessage(profile.message)
      .SetUrl(profile.url)
      .SetFlags(w.Shops()->WithShopFlags(p.flags))
      .SetLev(p.lev)
      .SetExp(p.exp)
      .SetDecoPoint(p.decoPoint)
      // The purse as the server's rules have left it.
      .SetMoney(w.Farms()->Money())
      .SetCash(w.Farms()->Cash())
      .SetBell(w.Farms()->Bell())
      .SetMainTreeNo(w.tree.treeNo)
      .SetHeart(hearts.heart)
      .SetMaxHeart(hearts.maxHeart)
      .SetHeartTime(hearts.heartTime)
      .SetHeartCoolTime(hearts.coolTime)
      .SetLastLogintime(w.serverTime - 86400)
      .SetLastLogouttime(w.serverTime - 80000)
      .SetDailyLoginCount(p.dailyLoginCount)
      .SetConsDailyLoginCount(p.consDailyLoginCount)
      .SetPigcatState(pig.state)
      .SetPigcatExpireTime(pig.expireTime)
      .SetPigcatBell(pig.bell)
      .SetNewMailCnt(static_cast<int32_t>(e.unreadMails))
      .SetNewVisitorbookCnt(static_cast<int32_t>(e.unreadVisitorBook))
      .SetFriendCnt(static_cast<int32_t>(friends.FollowedCount()))
      .SetBothFriendCnt(static_cast<int32_t>(friends.MutualCount()))
      .SetInviteCnt(invitations.total)
      .SetDailyInviteCnt(invitations.daily)
      .SetMonthlyInviteCnt(invitations.monthly)
      .SetResetInviteDay(invitations.resetDay)
      .SetLoctime(loctime)
      .SetSvrtime(now)
      .SetServerEvent(serverEvent)
      .Build();
}

}  // namespace

namespace sample_parts {

int64_t ThemePile(size_t index) {
  return index < kThemeRoomsBelowGoods
             ? kFirstThemePiece + 3 * static_cast<int64_t>(index)
             : kMoreThemePieces + 3 * static_cast<int64_t>(index - kThemeRoomsBelowGoods);
}

PigCatRules::Visit PigCatVisit(const std::string& state, double expireTime, int32_t bell,
                               const std::vector<SampleWorld::PigCatRow>& rows) {
  PigCatRules::Visit v;
  v.state = state;
  v.expireTime = expireTime;
  v.bell = bell;
  for (const auto& c : rows)
    v.components.push_back(
        {c.pcguid, c.itemId, c.cnt, c.complete, c.help, c.fromKakaoid, c.fromNickname, c.fromUrl});
  return v;
}

}  // namespace sample_parts

using namespace sample_parts;

MsgPtr<M_RpyGetFurniturelist> SampleWorld::FurnitureList() const {
  using Kind = HouseEditRules::Kind;
  auto b = M_RpyGetFurniturelist::CreateBuilder();
  b.SetResult(GlobalResult::RESULT_GET_START);
  const std::vector<MsgPtr<Farm>> farms = Farms()->FarmRecords();
  for (const HouseEditRules::Piece& p : HouseEdits()->Current().pieces) {
    int32_t lev = 1;
    for (const auto& f : furniture)
      if (f.guid == p.guid) lev = f.lev;
    switch (p.kind) {
      case Kind::Appliance:
        b.AddAppliance(
            Appliance::CreateBuilder().SetApguid(p.guid).SetFurnitureid(p.itemId).SetLev(lev).SetMap(p.map));
        break;
      case Kind::Farm: {
        // The farms as they stand now on the server's clock.
        auto held =
            std::find_if(farms.begin(), farms.end(), [&](const auto& f) { return f->Fguid() == p.guid; });
        if (held != farms.end())
          b.AddFarm(*held);
        else
          b.AddFarm(
              Farm::CreateBuilder().SetFguid(p.guid).SetFurnitureid(p.itemId).SetLev(lev).SetMap(p.map));
        break;
      }
      case Kind::Decoration:
        b.AddDecoration(
            Decoration::CreateBuilder().SetDguid(p.guid).SetFurnitureid(p.itemId).SetMap(p.map).SetCnt(1));
        break;
      case Kind::Utility:
        b.AddUtility(
            Utility::CreateBuilder().SetUguid(p.guid).SetFurnitureid(p.itemId).SetLev(lev).SetMap(p.map));
        break;
    }
  }
  return b.Build();
}

MsgPtr<M_RpyGetItemlist> SampleWorld::ItemList() const {
  auto b = M_RpyGetItemlist::CreateBuilder();
  b.SetResult(GlobalResult::RESULT_GET_START);
  for (const FarmRules::Pile& p : Farms()->Piles())
    b.AddItem(Item::CreateBuilder().SetIguid(p.iguid).SetItemid(p.itemId).SetCnt(p.cnt));
  return b.Build();
}

namespace {

MsgPtr<M_RpyGetRoomlist> RoomReply(const SampleWorld& w) {
  auto b = M_RpyGetRoomlist::CreateBuilder();
  b.SetResult(GlobalResult::RESULT_GET_START);
  // Newest first, as the server keeps them: the client numbers them by rguid itself.
  for (auto it = w.rooms.rbegin(); it != w.rooms.rend(); ++it) {
    b.AddRoom(Room::CreateBuilder()
                  .SetRguid(it->rguid)
                  .SetRoomNo(it->roomNo)
                  .SetTreeNo(w.tree.treeNo)
                  .SetRoof(it->roof)
                  .SetWall(it->wall)
                  .SetFloor(it->floor));
  }
  return b.Build();
}

MsgPtr<M_RpyGetCatlist> CatReply(const SampleWorld& w) {
  auto b = M_RpyGetCatlist::CreateBuilder();
  b.SetResult(GlobalResult::RESULT_GET_START);
  for (const auto& c : w.cats) {
    auto cat = Cat::CreateBuilder();
    cat.SetCguid(c.cguid).SetCatid(c.catId).SetName(c.name).SetLev(c.lev).SetExp(c.exp);
    cat.SetDayCount(c.dayCount).SetInven(c.stored ? "Y" : "N").SetHead(c.head);
    // Orders, levels and gifts as the server holds them now.
    if (auto held = w.Cats()->CatNow(c.cguid)) {
      cat.SetLev(held->lev)
          .SetExp(held->exp)
          .SetOrderid(held->orderId)
          .SetOrderbuffItemid(held->orderBuffItemId);
      cat.SetCoolTime(held->coolTime).SetGiftExpireTime(held->giftExpireTime);
      cat.SetConcertExpireTime(held->concertExpireTime);
      // Renamed, dressed or stored since.
      cat.SetName(held->name).SetInven(held->stored ? "Y" : "N");
      cat.SetHead(held->deco[0]).SetFace(held->deco[1]).SetFront(held->deco[2]).SetBack(held->deco[3]);
    }
    for (const SpecialItemRules::Buff& buff : w.SpecialItems()->CatBuffs(c.cguid))
      cat.AddBuff(
          Buff::CreateBuilder().SetItemid(buff.itemId).SetBufftype(buff.type).SetExpireTime(buff.expireTime));
    b.AddCat(cat.Build());
  }
  // A cat the player gained since (a quest's reward) is the player's as much as the first ones.
  for (const CatRules::CatState& held : w.Cats()->CatsNow()) {
    if (std::any_of(w.cats.begin(), w.cats.end(), [&](const auto& c) { return c.cguid == held.cguid; }))
      continue;
    b.AddCat(Cat::CreateBuilder()
                 .SetCguid(held.cguid)
                 .SetCatid(held.catId)
                 .SetName(held.name)
                 .SetLev(held.lev)
                 .SetExp(held.exp)
                 .SetDayCount(held.dayCount)
                 .SetInven(held.stored ? "Y" : "N")
                 .SetOrderid(held.orderId)
                 .SetOrderbuffItemid(held.orderBuffItemId)
                 .SetCoolTime(held.coolTime)
                 .SetGiftExpireTime(held.giftExpireTime)
                 .SetConcertExpireTime(held.concertExpireTime)
                 .SetHead(held.deco[0])
                 .SetFace(held.deco[1])
                 .SetFront(held.deco[2])
                 .SetBack(held.deco[3])
                 .Build());
  }
  return b.Build();
}

// The quest messages go to the server's quest rules.
void InstallQuestRules(GameServer& server, const std::shared_ptr<QuestRules>& quests) {
  server.On(msgid::M_ReqGetQuestlist, [quests](const GameRequest&) { return Reply(*quests->List()); });
  server.On(msgid::M_ReqGetQuestComponentlist, [quests](const GameRequest& r) {
    return Reply(*quests->ComponentList(r.As<M_ReqGetQuestComponentlist>()->Qguid()));
  });
  server.On(msgid::M_ReqStartQuest,
            [quests](const GameRequest& r) { return Reply(*quests->Start(*r.As<M_ReqStartQuest>())); });
  server.On(msgid::M_ReqUpdateQuestComponent, [quests](const GameRequest& r) {
    return Reply(*quests->UpdateComponent(*r.As<M_ReqUpdateQuestComponent>()));
  });
  server.On(msgid::M_ReqCompleteQuest,
            [quests](const GameRequest& r) { return Reply(*quests->Complete(*r.As<M_ReqCompleteQuest>())); });
  server.On(msgid::M_ReqStartTimeQuest, [quests](const GameRequest& r) {
    return Reply(*quests->StartTime(*r.As<M_ReqStartTimeQuest>()));
  });
  server.On(msgid::M_ReqCompleteTimeQuest, [quests](const GameRequest& r) {
    return Reply(*quests->CompleteTime(*r.As<M_ReqCompleteTimeQuest>()));
  });
  server.On(msgid::M_ReqStartQuestSet,
            [quests](const GameRequest& r) { return Reply(*quests->StartSet(*r.As<M_ReqStartQuestSet>())); });
  server.On(msgid::M_ReqRewardWeeklyAchievement, [quests](const GameRequest& r) {
    return Reply(*quests->RewardWeekly(*r.As<M_ReqRewardWeeklyAchievement>()));
  });
}

MsgPtr<Mail> MailOf(const SampleWorld& w, const SampleWorld::MailRow& m) {
  return Mail::CreateBuilder()
      .SetMguid(m.mguid)
      .SetState(m.state)
      .SetMessage(m.message)
      .SetItemid(m.itemId)
      .SetFromKakaoid(m.fromKakaoid)
      .SetFromNickname(m.fromNickname)
      .SetRegTime(w.serverTime - m.ageSeconds)
      .Build();
}

}  // namespace

std::vector<SampleWorld::ItemRow> SampleWorld::ThemePieces() const {
  std::vector<ItemRow> out;
  for (size_t i = 0; i < rooms.size(); ++i) {
    int64_t next = ThemePile(i);
    for (int32_t id : {rooms[i].roof, rooms[i].wall, rooms[i].floor}) out.push_back(ItemRow{next++, id, 1});
  }
  return out;
}

SampleWorld::Expected SampleWorld::Expect() const {
  Expected e;
  e.rooms = rooms.size();
  for (const auto& f : furniture) (f.map == 0 ? e.storedFurniture : e.placedFurniture) += 1;
  for (const auto& c : cats) {
    e.catNames.push_back(c.name);
    if (!c.stored) e.houseCatNames.push_back(c.name);
  }
  e.goods = goods.size();
  e.themePieces = ThemePieces().size();
  // A room theme among the goods is a theme piece of the inventory too.
  for (const ItemRow& g : goods) e.themePieces += g.itemId / 1000000 == 7 ? 1 : 0;
  e.items = e.goods + ThemePieces().size();
  e.friends = npcs.size() + friends.size() + (followsSelf ? 1 : 0);
  e.mails = mails.size();
  e.unreadMails = static_cast<size_t>(
      std::count_if(mails.begin(), mails.end(), [](const auto& m) { return m.state == "N"; }));
  e.gifts = gifts.size();
  e.visitorBook = visitorBook.size();
  // Anything but "R" (and "D") counts as new.
  e.unreadVisitorBook =
      static_cast<size_t>(std::count_if(visitorBook.begin(), visitorBook.end(),
                                        [](const auto& v) { return v.state != "R" && v.state != "D"; }));
  e.helps = helps.size();
  e.quests = quests.size();
  e.questComponents = questComponents.size();
  e.fruits = fruits.size();
  e.pigCatComponents = pigCat.size();
  e.level = checkedInfo.lev;
  e.loginMoney = player.money;
  e.money = checkedInfo.money;
  e.cash = player.cash;
  e.bell = player.bell;
  return e;
}

std::map<std::string, uint32_t> SampleWorld::CheckList() const {
  std::map<std::string, uint32_t> out;
  std::ifstream in(dataFolder / "CheckData.json");
  for (const auto& e : nlohmann::json::parse(in))
    out[e.at("filename").get<std::string>()] = e.at("value").get<uint32_t>();
  return out;
}

std::vector<int32_t> SampleWorld::AnsweredIds() {
  return {msgid::M_ReqLogin,
          msgid::M_ReqCheckData,
          msgid::M_ReqGetData,
          msgid::M_ReqGetTreelist,
          msgid::M_ReqGetRoomlist,
          msgid::M_ReqGetSeedlist,
          msgid::M_ReqGetCatlist,
          msgid::M_ReqGetVisitCatlist,
          msgid::M_ReqGetFurniturelist,
          msgid::M_ReqGetItemlist,
          msgid::M_ReqGetGiftBox,
          msgid::M_ReqGiveLuckyBox,
          msgid::M_ReqEchoMsg,
          msgid::M_ReqCheckUserInfo,
          msgid::M_ReqCheckHeart,
          msgid::M_ReqCheckTime,
          msgid::M_ReqGetQuestlist,
          msgid::M_ReqGetQuestComponentlist,
          msgid::M_ReqStartQuest,
          msgid::M_ReqUpdateQuestComponent,
          msgid::M_ReqCompleteQuest,
          msgid::M_ReqStartTimeQuest,
          msgid::M_ReqCompleteTimeQuest,
          msgid::M_ReqStartQuestSet,
          msgid::M_ReqRewardWeeklyAchievement,
          msgid::M_ReqGetNoticelist,
          msgid::M_ReqGetMaillist,
          msgid::M_ReqUpdateMail,
          msgid::M_ReqSendMail,
          msgid::M_ReqUpdateNotice,
          msgid::M_ReqGetVisitorBooklist,
          msgid::M_ReqGetGiftlist,
          msgid::M_ReqOpenGift,
          msgid::M_ReqDeleteGifts,
          msgid::M_ReqGetFriendlist,
          msgid::M_ReqRefreshFriendlist,
          msgid::M_ReqGetRecommendFriendlist,
          msgid::M_ReqGetFollowerlist,
          msgid::M_ReqAddFriend,
          msgid::M_ReqRemoveFriend,
          msgid::M_ReqGetInviteFriendlist,
          msgid::M_ReqInviteFriend,
          msgid::M_ReqGetHelplist,
          msgid::M_ReqGetFriendHelplist,
          msgid::M_ReqHelpFriend,
          msgid::M_ReqRewardHelp,
          msgid::M_ReqGetPigCatComponentlist,
          msgid::M_ReqGetFruitlist,
          msgid::M_ReqPickFruit,
          msgid::M_ReqVisitFriend,
          msgid::M_ReqGetFriendVisitorBooklist,
          msgid::M_ReqWriteVisitorBook,
          msgid::M_ReqUpdateVisitorBook,
          msgid::M_ReqWorkFarm,
          msgid::M_ReqRewardFarm,
          msgid::M_ReqUpdateFarm,
          msgid::M_ReqUpgradeFurniture,
          msgid::M_ReqUpdateFurniture,
          msgid::M_ReqInteractCat,
          msgid::M_ReqOrderCat,
          msgid::M_ReqRewardCat,
          msgid::M_ReqUpdateRoomtheme,
          msgid::M_ReqUpdateTreetheme,
          msgid::M_ReqUnlockRoom,
          msgid::M_ReqBuyItem,
          msgid::M_ReqSellItem,
          msgid::M_ReqUseItem,
          msgid::M_ReqBuyGem,
          msgid::M_ReqBuyWithGem,
          msgid::M_ReqSendGift,
          msgid::M_ReqCheckSendGift,
          msgid::M_ReqEquipCatDecoItem,
          msgid::M_ReqUpdateCatName,
          msgid::M_ReqUpdateCat,
          msgid::M_ReqInvenCat,
          msgid::M_ReqDeployCat,
          msgid::M_ReqPresentMe,
          msgid::M_ReqStartGameCat,
          msgid::M_ReqRewardGameCat,
          msgid::M_ReqEndGameCat,
          msgid::M_ReqConcertCat,
          msgid::M_ReqConcertCatAll,
          msgid::M_ReqUpdatePushFlag,
          msgid::M_ReqGetBistrolist,
          msgid::M_ReqGetBistroOrderlist,
          msgid::M_ReqGetFriendBistroOrderlist,
          msgid::M_ReqOpenMenu,
          msgid::M_ReqOrderMenu,
          msgid::M_ReqAcceptOrder,
          msgid::M_ReqRefuseOrder,
          msgid::M_ReqSettingPigCat,
          msgid::M_ReqStartPigCat,
          msgid::M_ReqFeedPigCat,
          msgid::M_ReqHelpPigCat,
          msgid::M_ReqCompletePigCat,
          msgid::M_ReqGetFriendPigCat,
          msgid::M_ReqFeedFriendPigCat};
}

void SampleWorld::Install(GameServer& server) const {
  // Made before the copy below, so that the copy shares the farms, the house, the cats and the clock.
  const std::shared_ptr<FarmRules> farms = Farms();
  const std::shared_ptr<CatRules> cats = Cats();
  HouseEdits();
  const std::shared_ptr<GardenRules> garden = Garden();
  const std::shared_ptr<VisitRules> visits = Visits();
  const std::shared_ptr<FriendsRules> friends = Friends();
  const std::shared_ptr<BistroRules> bistro = Bistro();
  visits->SetBistros(bistro);
  const std::shared_ptr<PigCatRules> pigCats = PigCats();
  visits->SetPigCats(pigCats);
  CatKeeping();
  const std::shared_ptr<ScreenRules> screens = Screens();
  CatPlay();
  const std::shared_ptr<MailRules> mail = MailBox();
  // The boosts used are the ones the cat list carries and the orders keep.
  SpecialItems();
  // The flags the shop adds to (the first gem purchase's) are the log-in's.
  Shops()->SetPlayerFlags(player.flags);
  const World w = std::make_shared<const SampleWorld>(*this);
  InstallCatRules(server, cats);
  InstallCatPlayRules(server, CatPlay());
  InstallPushFlagRules(server, PushFlags());
  InstallBistroRules(server, bistro);
  InstallMailRules(server, mail, [farms] { return farms->Now(); });
  InstallPigCatRules(server, pigCats);
  // What the invitations have earned waits in the box too.
  InstallGiftRules(server, GiftBox(), [friends] { return friends->GrantedGifts(); });
  InstallLuckyBoxRules(server, LuckyBoxes());
  server.On(msgid::M_ReqCheckData, [w](const GameRequest&) {
    auto b = M_RpyCheckData::CreateBuilder();
    b.SetResult(GlobalResult::RESULT_SUCCESS);
    for (const auto& [name, crc] : w->CheckList())
      b.AddData(CheckData::CreateBuilder().SetFilename(name).SetValue(crc).Build());
    return Reply(*b.Build());
  });
  server.On(msgid::M_ReqGetData, [w](const GameRequest& r) {
    GameAnswer a;
    const auto req = r.As<M_ReqGetData>();
    // Only a regular file of the data folder is sent, named by its plain name as the check list
    // gives it; anything else (a path, a folder, a file that is not there, a name with a NUL, which
    // the file system would read as the name before it) fails the whole request, as a server would.
    for (const auto& d : req->DataList()) {
      const std::filesystem::path name(d->Filename());
      std::error_code ec;
      const bool file = !name.empty() && d->Filename().find('\0') == std::string::npos &&
                        name == name.filename() && std::filesystem::is_regular_file(w->dataFolder / name, ec);
      if (!file)
        return Reply(*M_RpyGetData::CreateBuilder().SetResult(GlobalResult::RESULT_FAIL_NO_DATA).Build());
    }
    for (const auto& d : req->DataList()) {
      std::ifstream in(w->dataFolder / d->Filename(), std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      a.frames.push_back(
          GameFrame::Of(*M_NtfUpdateDataBegin::CreateBuilder().SetFilename(d->Filename()).Build()));
      for (size_t at = 0; at < bytes.size(); at += w->chunkBytes) {
        a.frames.push_back(GameFrame::Of(*M_NtfUpdateData::CreateBuilder()
                                              .SetFilename(d->Filename())
                                              .SetData(bytes.substr(at, w->chunkBytes))
                                              .Build()));
      }
      a.frames.push_back(
          GameFrame::Of(*M_NtfUpdateDataEnd::CreateBuilder().SetFilename(d->Filename()).Build()));
    }
    a.frames.push_back(
        GameFrame::Of(*M_RpyGetData::CreateBuilder().SetResult(GlobalResult::RESULT_SUCCESS).Build()));
    return a;
  });
  const std::shared_ptr<ProfileRules> profiles = Profiles();
  const std::shared_ptr<HelpRules> helps = Helps();
  InstallProfileRules(server, profiles);
  server.On(msgid::M_ReqLogin, [w, farms, visits, friends, screens, bistro, mail, profiles, pigCats, helps,
                                cats](const GameRequest& r) {
    // Over HTTPS the player is the signed-in identity (the reply names it so); comments, orders and
    // letters the player writes are signed with it, and the player's place in the friend graph goes
    // with it. The profile the identity has, or gets now, is the one the reply carries.
    if (!r.identity.empty()) {
      visits->SetPlayerId(r.identity);
      friends->SetPlayerId(r.identity);
      bistro->SetPlayerId(r.identity);
      mail->SetPlayer(r.identity);
      pigCats->SetPlayerId(r.identity);
      helps->SetPlayerId(r.identity);
    }
    // A refused log-in answers with its result alone, the request's clock echoed.
    if (const int32_t refusal = screens->TakeLogInRefusal(); refusal != 0)
      return Reply(*M_RpyLogin::CreateBuilder()
                        .SetResult(static_cast<M_RpyLogin::Types::Result>(refusal))
                        .SetLoctime(r.As<M_ReqLogin>()->Loctime())
                        .SetSvrtime(farms->Now())
                        .Build());
    const ProfileRules::Profile profile = profiles->SignIn(r.identity);
    // A client signing in has started anew, and numbers its fur tufts from 0 again.
    cats->ClientSignedIn();
    GameAnswer answer = Reply(
        *LoginReply(*w, profile, r.As<M_ReqLogin>()->Loctime(), farms->Now(), screens->ServerEventBits()));
    // The operators' server properties follow every log-in, so that the client has its player's level
    // when it picks the start-up notices for it.
    if (MsgPtr<M_NtfServerMsg> notices = screens->StartUpNotices())
      answer.frames.push_back(GameFrame::Of(*notices));
    return answer;
  });
  server.On(msgid::M_ReqPresentMe,
            [screens](const GameRequest& r) { return Reply(*screens->PresentMe(*r.As<M_ReqPresentMe>())); });
  server.On(msgid::M_ReqWorkFarm,
            [farms](const GameRequest& r) { return Reply(*farms->Work(*r.As<M_ReqWorkFarm>())); });
  server.On(msgid::M_ReqRewardFarm,
            [farms](const GameRequest& r) { return Reply(*farms->Reward(*r.As<M_ReqRewardFarm>())); });
  server.On(msgid::M_ReqUpdateFarm,
            [farms](const GameRequest& r) { return Reply(*farms->FinishNow(*r.As<M_ReqUpdateFarm>())); });
  server.On(msgid::M_ReqUpgradeFurniture,
            [farms](const GameRequest& r) { return Reply(*farms->Upgrade(*r.As<M_ReqUpgradeFurniture>())); });
  const std::shared_ptr<HouseEditRules> edits = HouseEdits();
  server.On(msgid::M_ReqUpdateFurniture,
            [edits](const GameRequest& r) { return Reply(*edits->Place(*r.As<M_ReqUpdateFurniture>())); });
  server.On(msgid::M_ReqUpdateRoomtheme, [edits](const GameRequest& r) {
    return Reply(*edits->DressRooms(*r.As<M_ReqUpdateRoomtheme>()));
  });
  server.On(msgid::M_ReqUpdateTreetheme, [edits](const GameRequest& r) {
    return Reply(*edits->DressTree(*r.As<M_ReqUpdateTreetheme>()));
  });
  server.On(msgid::M_ReqUnlockRoom,
            [edits](const GameRequest& r) { return Reply(*edits->Unlock(*r.As<M_ReqUnlockRoom>())); });
  server.On(msgid::M_ReqBuyItem,
            [edits](const GameRequest& r) { return Reply(*edits->Buy(*r.As<M_ReqBuyItem>())); });
  const std::shared_ptr<CatKeepingRules> keeping = CatKeeping();
  server.On(msgid::M_ReqEquipCatDecoItem, [keeping](const GameRequest& r) {
    return Reply(*keeping->Equip(*r.As<M_ReqEquipCatDecoItem>()));
  });
  server.On(msgid::M_ReqUpdateCatName,
            [keeping](const GameRequest& r) { return Reply(*keeping->Rename(*r.As<M_ReqUpdateCatName>())); });
  server.On(msgid::M_ReqUpdateCat,
            [keeping](const GameRequest& r) { return Reply(*keeping->Update(*r.As<M_ReqUpdateCat>())); });
  server.On(msgid::M_ReqInvenCat,
            [keeping](const GameRequest& r) { return Reply(*keeping->Store(*r.As<M_ReqInvenCat>())); });
  server.On(msgid::M_ReqDeployCat,
            [keeping](const GameRequest& r) { return Reply(*keeping->Deploy(*r.As<M_ReqDeployCat>())); });
  server.On(msgid::M_ReqGetTreelist, [w](const GameRequest&) {
    return Reply(*M_RpyGetTreelist::CreateBuilder()
                      .SetResult(GlobalResult::RESULT_GET_START)
                      .AddTree(Tree::CreateBuilder()
                                   .SetTguid(w->tree.tguid)
                                   .SetTreeNo(w->tree.treeNo)
                                   .SetTreeid(w->tree.treeId)
                                   .SetLev(w->tree.lev)
                                   .SetTheme(w->tree.theme))
                      .Build());
  });
  server.On(msgid::M_ReqGetFurniturelist, [w](const GameRequest&) { return Reply(*w->FurnitureList()); });
  server.On(msgid::M_ReqGetItemlist, [w](const GameRequest&) { return Reply(*w->ItemList()); });
  // The tree's seeds come with its rooms.
  server.On(msgid::M_ReqGetRoomlist, [w, garden](const GameRequest&) {
    GameAnswer a = Reply(*RoomReply(*w));
    a.frames.push_back(GameFrame::Of(*garden->SeedPush()));
    return a;
  });
  server.On(msgid::M_ReqGetCatlist, [w](const GameRequest&) { return Reply(*CatReply(*w)); });
  server.On(msgid::M_ReqGetSeedlist, [](const GameRequest&) {
    return Reply(*M_RpyGetSeedlist::CreateBuilder().SetResult(GlobalResult::RESULT_GET_START).Build());
  });
  server.On(msgid::M_ReqGetVisitCatlist, [](const GameRequest&) {
    return Reply(*M_RpyGetVisitCatlist::CreateBuilder().SetResult(GlobalResult::RESULT_GET_START).Build());
  });
  InstallQuestRules(server, Quests());
  InstallHelpRules(server, Helps());
  InstallFriendsRules(server, friends);
  InstallShopsRules(server, Shops());
  InstallSpecialItemRules(server, SpecialItems());
  server.On(msgid::M_ReqGetVisitorBooklist,
            [visits](const GameRequest& r) { return visits->OwnBookPage(*r.As<M_ReqGetVisitorBooklist>()); });
  server.On(msgid::M_ReqGetFriendVisitorBooklist, [visits](const GameRequest& r) {
    return visits->FriendBookPage(*r.As<M_ReqGetFriendVisitorBooklist>());
  });
  server.On(msgid::M_ReqWriteVisitorBook, [visits, farms](const GameRequest& r) {
    return visits->Write(*r.As<M_ReqWriteVisitorBook>(), farms->Now());
  });
  server.On(msgid::M_ReqUpdateVisitorBook,
            [visits](const GameRequest& r) { return visits->Update(*r.As<M_ReqUpdateVisitorBook>()); });
  server.On(msgid::M_ReqGetFruitlist, [garden](const GameRequest&) { return Reply(*garden->FruitList()); });
  server.On(msgid::M_ReqVisitFriend,
            [visits](const GameRequest& r) { return visits->Visit(*r.As<M_ReqVisitFriend>()); });
  server.On(msgid::M_ReqPickFruit,
            [garden](const GameRequest& r) { return Reply(*garden->Pick(*r.As<M_ReqPickFruit>())); });
  server.On(msgid::M_ReqGetGiftBox, [w](const GameRequest&) {
    auto b = M_RpyGetGiftBox::CreateBuilder();
    b.SetResult(GlobalResult::RESULT_GET_START);
    for (const auto& m : w->mails) b.AddMail(MailOf(*w, m));
    return Reply(*b.Build());
  });
  server.On(msgid::M_ReqEchoMsg, [](const GameRequest& r) {
    return Reply(*M_RpyEchoMsg::CreateBuilder().SetMsgstr(r.As<M_ReqEchoMsg>()->Msgstr()).Build());
  });
  server.On(msgid::M_ReqCheckUserInfo, [w, screens](const GameRequest&) {
    const CheckedInfo& c = w->checkedInfo;
    return Reply(*M_RpyCheckUserInfo::CreateBuilder()
                      .SetLev(screens->Level())
                      .SetExp(screens->Experience())
                      .SetMoney(screens->CheckMoney())
                      .SetHeart(w->Garden()->HeartsNow().heart)
                      .SetMaxHeart(c.maxHeart)
                      .Build());
  });
  server.On(msgid::M_ReqCheckHeart, [garden](const GameRequest&) { return Reply(*garden->CheckHeart()); });
  server.On(msgid::M_ReqCheckTime, [farms](const GameRequest& r) {
    return Reply(*M_RpyCheckTime::CreateBuilder()
                      .SetLoctime(r.As<M_ReqCheckTime>()->Loctime())
                      .SetSvrtime(farms->Now())
                      .Build());
  });
}

void SampleWorld::HelpedHome() const {
  for (const HelpRow& h : homeHelps)
    Helps()->AddReceived(kakaoid, {h.hguid, h.itemId, h.fromKakaoid, h.fromNickname, h.fromUrl});
}

int SampleWorld::TakeAwayFurniture(int32_t furnitureId) {
  const auto gone =
      std::erase_if(furniture, [&](const FurnitureRow& f) { return f.furnitureId == furnitureId; });
  HouseEdits()->RemovePiecesOf(furnitureId);
  return static_cast<int>(gone);
}

void SampleWorld::MakeNewPlayer() {
  cats.clear();
  seeds.clear();
  nextSeedCats.clear();
  auto tutorial = [](int32_t questId) { return questId >= 3000000 && questId <= 3999999; };
  std::erase_if(quests, [&](const QuestRow& q) { return tutorial(q.questId); });
  std::erase_if(questComponents, [&](const QuestComponentRow& c) { return tutorial(c.questId); });
  for (FurnitureRow& f : furniture) {
    if (f.guid == kCatHouseGuid) f.map = 0;
    // The vegetable patch the tutorial has the player sow waits idle.
    if (f.furnitureId == kTutorialPatchId)
      for (FarmSlotRow& slot : f.slots) slot = {};
  }
  std::erase(player.flags, 'T');
  // A first day's level: no paid cat visits the yard before level 5.
  player.lev = checkedInfo.lev = 1;
  player.exp = checkedInfo.exp = 0;
  // Every rule the rows seeded starts again from them; the profiles with them, where a newcomer is no
  // longer the sample player.
  ForgetRules();
  newPlayer_ = true;
}

void SampleWorld::ForgetRules() {
  farms_.reset();
  cats_.reset();
  houseEdits_.reset();
  quests_.reset();
  garden_.reset();
  visits_.reset();
  friends_.reset();
  keeping_.reset();
  screens_.reset();
  play_.reset();
  pushFlags_.reset();
  bistro_.reset();
  shops_.reset();
  specialItems_.reset();
  mail_.reset();
  giftBox_.reset();
  luckyBoxes_.reset();
  profiles_.reset();
  pigCats_.reset();
  helps_.reset();
}

void SampleWorld::MakeLargeHouse() {
  // Each new room wears the dress of a row of RoomTable.xml, the rows taken in turn.
  std::vector<RoomRow> dress;
  EachTableRow(dataFolder / "RoomTable.xml", [&](const pugi::xml_node& e) {
    dress.push_back(
        {0, 0, e.attribute("roof").as_int(), e.attribute("wall").as_int(), e.attribute("floor").as_int()});
  });
  std::map<int32_t, int32_t> points;
  for (const char* table : {"Decoration.xml", "RoomTheme.xml"})
    EachTableRow(dataFolder / table, [&](const pugi::xml_node& e) {
      points[e.attribute("ID").as_int()] = e.attribute("deco_point").as_int();
    });
  // A room's floor holds fourteen tiles and its ceiling as many: four decorations of one tile and three
  // of two on the floor, three of one and one of two on the ceiling (a part's tiles counted apart).
  struct Piece {
    int32_t id, tile;
  };
  static constexpr Piece kPieces[] = {{5000004, 0}, {5000010, 1}, {5000016, 2}, {5020002, 3},
                                      {5000001, 4}, {5000007, 6}, {5000013, 8}, {5000002, 0},
                                      {5000008, 1}, {5000014, 2}, {5000005, 3}};
  int64_t guid = kLargeHouseFurnitureGuid;
  for (size_t n = rooms.size() + 1; n <= kLargeHouseRooms && !dress.empty(); ++n) {
    RoomRow room = dress[(n - 1) % dress.size()];
    room.rguid = kFirstRoomGuid + static_cast<int64_t>(n) - 1;
    room.roomNo = static_cast<int32_t>(n);
    rooms.push_back(room);
    for (int32_t id : {room.roof, room.wall, room.floor}) player.decoPoint += points[id];
    for (const Piece& piece : kPieces) {
      if (furniture.size() == kLargeHouseFurniture) break;
      furniture.push_back({guid++, piece.id, Record::Decoration, room.roomNo * 100 + piece.tile, 1, {}});
      player.decoPoint += points[piece.id];
    }
  }
  ForgetRules();
}

bool SampleWorld::SetPigCatScene(const std::string& name) {
  const double visit = PigCats()->VisitLength();
  const std::vector<PigCatRow> planned{{1911, 2000001, 1, "N", "N"},
                                       {1912, 2000002, 2, "N", "N"},
                                       {1913, 2000004, 2, "N", "N"},
                                       {1914, 2000003, 3, "N", "N"},
                                       {1915, 2000005, 4, "N", "N"}};
  // Fed by the player, fed by a friend, asking help (none held), covered by the stock (5 held), not
  // covered (3 held).
  const std::vector<PigCatRow> visiting{
      {1911, 2000001, 1, "Y", "N"},
      {1912, 2000002, 2, "Y", "N", "friend-dubu", "두부", "https://profile.example/dubu.png"},
      {1913, 2000004, 2, "N", "Y"},
      {1914, 2000003, 3, "N", "N"},
      {1915, 2000005, 4, "N", "N"}};
  std::vector<PigCatRow> fed = visiting;
  for (PigCatRow& r : fed) r.complete = "Y";
  struct Scene {
    const char* name;
    std::string state;
    double in;
    const std::vector<PigCatRow>* rows;
  };
  const std::vector<PigCatRow> none;
  const Scene scenes[] = {{"waiting-ahead", "W", 600, &planned},
                          {"waiting-due", "W", -10, &planned},
                          {"started-fresh", "S", visit - 5, &visiting},
                          {"started-late", "S", 90, &visiting},
                          {"finished", "C", 1800, &fed},
                          {"unavailable", "W", 0, &none}};
  const Scene* scene = nullptr;
  for (const Scene& s : scenes)
    if (name == s.name) scene = &s;
  if (!scene) return false;
  const double now = Farms()->Now();
  pigCatState = scene->state;
  pigCatBell = scene->rows->empty() ? 0 : 30;
  pigCat = *scene->rows;
  PigCats()->SetOwn(PigCatVisit(pigCatState, scene->in == 0 ? 0 : now + scene->in, pigCatBell, pigCat));
  // The pig cat comes to a tree of five rooms: the fifth, as unlocked in an earlier session.
  if (name != "unavailable" && rooms.size() < 5) {
    const RoomRow fifth{805, 5, 7000003, 7010017, 7020003};
    const int64_t firstPiece = ThemePile(rooms.size());
    rooms.push_back(fifth);
    HouseEdits()->AddRoom({fifth.rguid, fifth.roomNo, firstPiece, firstPiece + 1, firstPiece + 2});
    int64_t pile = firstPiece;
    for (int32_t id : {fifth.roof, fifth.wall, fifth.floor}) Farms()->AddPile(id, {pile++, 1});
  }
  return true;
}

}  // namespace tmb::loopback

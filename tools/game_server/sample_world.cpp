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
#include "platform/picture_plugin.h"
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
#include "tools/game_server/house_quest_values.h"

namespace tmb::loopback {

namespace {

using World = std::shared_ptr<const SampleWorld>;

constexpr int64_t kFirstThemePiece = 711;
// The goods' piles begin at 751: the theme piles of rooms from the fourteenth on begin here instead.
constexpr size_t kThemeRoomsBelowGoods = 13;
constexpr int64_t kMoreThemePieces = 40001;
constexpr int64_t kFirstRoomGuid = 801;
constexpr int64_t kLargeHouseFurnitureGuid = 50001;

// The first of the three theme piles (roof, wall, floor) of the room at `index` of the house's rooms.
int64_t ThemePile(size_t index) {
  return index < kThemeRoomsBelowGoods
             ? kFirstThemePiece + 3 * static_cast<int64_t>(index)
             : kMoreThemePieces + 3 * static_cast<int64_t>(index - kThemeRoomsBelowGoods);
}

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
  server.On(msgid::M_ReqLogin, [w, farms, visits, friends, screens, bistro, mail, profiles, pigCats,
                                helps](const GameRequest& r) {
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
    const ProfileRules::Profile profile = profiles->SignIn(r.identity);
    return Reply(
        *LoginReply(*w, profile, r.As<M_ReqLogin>()->Loctime(), farms->Now(), screens->ServerEventBits()));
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

namespace {
std::function<CatRules::HeartTimes()> SampleHeartClock(const std::shared_ptr<GardenRules>& garden) {
  return [garden] {
    const GardenRules::Hearts h = garden->HeartsNow();
    return CatRules::HeartTimes{h.heartTime, h.coolTime};
  };
}
}  // namespace

std::shared_ptr<CatRules> SampleWorld::Cats() const {
  if (cats_) return cats_;
  cats_ = std::make_shared<CatRules>(dataFolder, Farms());
  cats_->SetPlayer({checkedInfo.exp, player.heartTime, 0});
  // The garden brings the hearts back: its clock is the one the cats' replies tell.
  cats_->SetHeartClock(SampleHeartClock(Garden()));
  for (const auto& c : cats) {
    CatRules::CatState state{
        c.cguid, c.catId, c.lev, c.exp, c.orderId, 0, c.orderId ? serverTime + c.orderEndsInSeconds : 0, 0};
    state.name = c.name;
    state.dayCount = c.dayCount;
    state.deco = {c.head, 0, 0, 0};
    state.stored = c.stored;
    state.concertExpireTime = c.concertInSeconds > 0 ? serverTime + c.concertInSeconds : 0;
    cats_->AddCat(std::move(state));
  }
  for (const auto& f : furniture)
    if (f.record == Record::Appliance) cats_->AddAppliance({f.guid, f.furnitureId, f.map});
  return cats_;
}

std::shared_ptr<FarmRules> SampleWorld::Farms() const {
  if (farms_) return farms_;
  farms_ = std::make_shared<FarmRules>(dataFolder, serverTime);
  // The balances of the log-in; the closing check pays the day's reward into them (Screens).
  farms_->SetPlayer(player.lev, player.money, player.cash);
  for (const auto& f : furniture) {
    if (f.record != Record::Farm) continue;
    FarmRules::FarmState farm{f.guid, f.furnitureId, f.lev, f.map, {}};
    for (const auto& s : f.slots) farm.slots.push_back({s.item, s.item ? serverTime + s.readyInSeconds : 0});
    farms_->AddFarm(std::move(farm));
  }
  for (const auto& b : farmBuffs)
    farms_->AddBuff(b.fguid, {b.itemId, b.type, serverTime + b.expiresInSeconds});
  // The one inventory: the goods, then the theme piles the rooms wear.
  for (const auto& list : {goods, ThemePieces()})
    for (const ItemRow& g : list) farms_->AddPile(g.itemId, {g.iguid, g.cnt});
  farms_->SetBellAndHearts(player.bell, checkedInfo.heart, checkedInfo.maxHeart);
  return farms_;
}

std::shared_ptr<HouseEditRules> SampleWorld::HouseEdits() const {
  if (houseEdits_) return houseEdits_;
  houseEdits_ = std::make_shared<HouseEditRules>(dataFolder, Farms());
  // Farm upgrades are paid after the same cats' skills as the shop's prices.
  std::weak_ptr<HouseEditRules> prices = houseEdits_;
  Farms()->SetUpgradeMoney([prices](int32_t full) {
    const std::shared_ptr<HouseEditRules> p = prices.lock();
    return p ? p->PriceAfterSkill(full, "PASSIVE_UPGRADE_FARM_MONEY_PER") : full;
  });
  using Kind = HouseEditRules::Kind;
  for (const auto& f : furniture) {
    const Kind kind = f.record == Record::Farm         ? Kind::Farm
                      : f.record == Record::Decoration ? Kind::Decoration
                      : f.record == Record::Utility    ? Kind::Utility
                                                       : Kind::Appliance;
    houseEdits_->AddPiece({f.guid, f.furnitureId, kind, f.map});
  }
  // Each room wears its own three theme piles, as ThemePieces made them.
  for (size_t i = 0; i < rooms.size(); ++i) {
    const int64_t pile = ThemePile(i);
    houseEdits_->AddRoom({rooms[i].rguid, rooms[i].roomNo, pile, pile + 1, pile + 2});
  }
  houseEdits_->SetTree(tree.tguid, tree.treeNo, tree.theme);
  houseEdits_->SetCats(Cats());
  return houseEdits_;
}

std::shared_ptr<CatKeepingRules> SampleWorld::CatKeeping() const {
  if (keeping_) return keeping_;
  keeping_ = std::make_shared<CatKeepingRules>(dataFolder, Farms(), Cats());
  keeping_->SetHeartClock(SampleHeartClock(Garden()));
  return keeping_;
}

std::shared_ptr<CatPlayRules> SampleWorld::CatPlay() const {
  if (play_) return play_;
  play_ = std::make_shared<CatPlayRules>(dataFolder, Farms(), Cats());
  return play_;
}

std::shared_ptr<QuestRules> SampleWorld::Quests() const {
  if (quests_) return quests_;
  QuestRules::Player p;
  for (const auto& c : cats) p.catKinds.push_back(c.catId);
  p.rooms = static_cast<int32_t>(rooms.size());
  p.decoPoint = player.decoPoint;
  quests_ = std::make_shared<QuestRules>(dataFolder, Farms(), Cats(), std::move(p));
  quests_->SetHouseValues(HouseQuestValues(dataFolder, HouseEdits()));
  quests_->SetFlagGrants(questFlags, [shops = Shops()](char flag) { return shops->AddFlag(flag); });
  for (const auto& q : quests) {
    QuestRules::QuestState s{q.qguid, q.questId, q.complete, 0, {}};
    for (const auto& c : questComponents)
      if (c.qguid == q.qguid) s.components.push_back({c.qcguid, c.no, c.complete, c.cnt, 0, 0, 0});
    quests_->AddQuest(std::move(s));
  }
  const double weekEnd = QuestRules::WeekEnd(serverTime);
  for (const auto& q : weekly)
    quests_->AddQuest({q.qguid,
                       q.questId,
                       q.complete,
                       weekEnd,
                       {{q.qcguid, 1, q.complete, q.complete == "Y" ? 1 : 0, q.arg1, q.arg2, q.arg3}}});
  return quests_;
}

std::shared_ptr<FriendsRules> SampleWorld::Friends() const {
  if (friends_) return friends_;
  const std::shared_ptr<ScreenRules> screens = Screens();
  friends_ = std::make_shared<FriendsRules>(dataFolder, Farms(), [screens] { return screens->Level(); });
  auto make = [](const std::string& id, const std::string& nickname, const std::string& gender, int64_t aguid,
                 int32_t lev) {
    FriendsRules::Player p;
    p.kakaoid = id;
    p.nickname = nickname;
    p.gender = gender;
    p.aguid = aguid;
    p.lev = lev;
    p.url = "https://pictures.tamblet.example/" + id + ".png";
    return p;
  };
  FriendsRules::Player me =
      make(kakaoid, this->player.nickname, this->player.gender, aguid, this->player.lev);
  me.birth = this->player.birth;
  me.catCount = static_cast<int32_t>(cats.size());
  me.lastLoginAgo = 0;
  friends_->SetPlayer(me);
  for (const NpcRow& n : npcs) {
    FriendsRules::Player p = make(n.kakaoid, n.nickname, "N", 0, 99);
    p.npc = true;
    p.url.clear();
    friends_->AddPlayer(p);
    friends_->AddFollow(kakaoid, n.kakaoid);
  }
  for (const FriendRow& f : friends) {
    FriendsRules::Player p = make(f.kakaoid, f.nickname, f.gender, f.aguid, f.lev);
    p.decoPoint = f.decoPoint;
    p.catCount = f.catCount;
    p.bistroMenu = f.bistroMenu;
    friends_->AddPlayer(p);
    friends_->AddFollow(kakaoid, f.kakaoid);
    if (f.both) friends_->AddFollow(f.kakaoid, kakaoid);
  }
  if (followsSelf) friends_->AddFollow(kakaoid, kakaoid);
  for (const PlayerRow& o : others) {
    FriendsRules::Player p = make(o.kakaoid, o.nickname, o.gender, o.aguid, o.lev);
    p.catCount = o.catCount;
    p.guest = o.guest;
    friends_->AddPlayer(p);
    for (const std::string& to : o.follows) friends_->AddFollow(o.kakaoid, to.empty() ? kakaoid : to);
  }
  for (const auto& [from, to] : friendsFollow) friends_->AddFollow(from, to);
  std::vector<std::string> pool;
  for (int32_t i = 1; i <= recommendations; ++i) {
    const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
    FriendsRules::Player p = make("rec-" + n, "추천친구" + n, i % 2 ? "W" : "M", 3000 + i, 3 + i % 20);
    p.catCount = 1 + i % 5;
    p.bistroPoint = i % 7;
    p.lastLoginAgo = 3600.0 * i;
    friends_->AddPlayer(p);
    pool.push_back(p.kakaoid);
  }
  friends_->SetRecommendationPool(std::move(pool));
  friends_->SetInvitations(invitations, invited);
  return friends_;
}

std::shared_ptr<VisitRules> SampleWorld::Visits() const {
  if (visits_) return visits_;
  std::set<std::string> ids;
  for (const auto& f : friends) ids.insert(f.kakaoid);
  visits_ = std::make_shared<VisitRules>(std::move(ids), serverTime);
  for (auto& h : VisitRules::SampleHouses()) visits_->AddHouse(std::move(h));
  // The graph says whom the player may visit: a player just followed opens the door at once, each
  // player of the graph in a small house of their own unless a sample house stands for them.
  const std::shared_ptr<FriendsRules> graph = Friends();
  visits_->SetFriendCheck([graph](const std::string& id) { return graph->PlayerFollows(id); });
  int64_t guid = 40001;
  for (const FriendsRules::Player& p : graph->Players()) {
    if (p.guest || p.kakaoid == kakaoid || visits_->HasHouse(p.kakaoid)) continue;
    visits_->AddHouse(VisitRules::SmallHouse(p.kakaoid, p.nickname, p.gender, p.aguid, p.lev, guid));
    guid += 10;
  }
  std::vector<VisitRules::BookEntry> own;
  int n = 0;
  for (const auto& v : visitorBook)
    own.push_back({v.vguid, v.state, v.message, v.fromKakaoid, v.fromNickname, serverTime - 1800.0 * ++n});
  visits_->SetPlayer(kakaoid, player.nickname, std::move(own));
  // 초롱's book: two comments of other visitors, one of them pinned by nobody yet.
  visits_->SetBook("friend-chorong",
                   {{1751, "R", "초롱아 고양이 귀여워", "friend-dubu", "두부", serverTime - 7200},
                    {1752, "N", "또 올게!", "friend-borimom", "보리맘", serverTime - 3600}});
  return visits_;
}

std::shared_ptr<GardenRules> SampleWorld::Garden() const {
  if (garden_) return garden_;
  std::shared_ptr<FarmRules> farms = Farms();
  // The hearts are the purse's that the cats spend; the garden brings them back on the clock.
  GardenRules::Purse purse;
  purse.addCash = [farms](int32_t delta) { return farms->AddCash(delta); };
  purse.heart = [farms] { return farms->Heart(); };
  purse.maxHeart = [farms] { return farms->MaxHeart(); };
  purse.addHeart = [farms](int32_t delta) { farms->Grant(0, 0, 0, delta); };
  garden_ = std::make_shared<GardenRules>([farms] { return farms->Now(); }, std::move(purse));
  for (const auto& f : fruits)
    garden_->AddFruit({f.frtguid, f.cashShopId, serverTime + f.readyInSeconds,
                       serverTime + f.expiresInSeconds, f.pickCount, f.remainCount});
  for (const auto& s : seeds)
    garden_->AddSeed({s.sguid, tree.treeNo, s.catId, s.lev, s.genPoint, 0, serverTime + s.readyInSeconds});
  garden_->SetNextSeedCats(nextSeedCats);
  garden_->SetHearts({0, player.maxHeart, player.heartTime, 0});
  return garden_;
}

std::shared_ptr<PigCatRules> SampleWorld::PigCats() const {
  if (pigCats_) return pigCats_;
  std::shared_ptr<HouseEditRules> edits = HouseEdits();
  pigCats_ = std::make_shared<PigCatRules>(dataFolder, Farms(), [edits] { return edits->RoomCount(); });
  pigCats_->SetPlayer({kakaoid, player.nickname, ""});
  // "W" without an arrival is a pig cat not planned yet.
  const double at = pigCatExpiresInSeconds == 0 ? 0 : serverTime + pigCatExpiresInSeconds;
  pigCats_->SetOwn(PigCatVisit(pigCatState, at, pigCatBell, pigCat));
  for (const FriendPigCatRow& f : friendPigCats)
    pigCats_->SetFriend(f.kakaoid,
                        PigCatVisit(f.state, serverTime + f.expiresInSeconds, f.bell, f.components));
  for (const FriendRow& f : friends)
    if (f.kakaoid == "friend-chorong")
      pigCats_->PushFeedAt(serverTime + pigCatFeedPushInSeconds,
                           {f.kakaoid, f.nickname, "https://profile.example/chorong.png"});
  return pigCats_;
}

std::vector<SampleWorld::GivenHelpRow> SampleWorld::GivenHelps() {
  std::vector<GivenHelpRow> given{{"friend-borimom", {6, 1, 2, 7, 8, 9, 10}}};
  for (int i = 1; i <= 18; ++i) {
    char id[16];
    std::snprintf(id, sizeof id, "rec-%02d", i);
    given.push_back({id, {1}});
  }
  return given;
}

std::shared_ptr<HelpRules> SampleWorld::Helps() const {
  if (helps_) return helps_;
  const std::shared_ptr<GardenRules> garden = Garden();
  helps_ = std::make_shared<HelpRules>(dataFolder, Farms(), Cats(), Visits(),
                                       [garden] { return garden->HeartsNow().coolTime; });
  helps_->SetPlayer(kakaoid, player.nickname, "");
  const std::shared_ptr<FriendsRules> graph = Friends();
  helps_->SetFriendCheck([graph](const std::string& id) { return graph->PlayerFollows(id); });
  // The flat help skill first, then the per-cent one on the pay it raised, each bonus whole.
  const std::shared_ptr<HouseEditRules> house = HouseEdits();
  helps_->SetFarmMoney([house](int32_t base) {
    const float flat = house->SkillPoints("PASSIVE_HELP_MONEY");
    const float raised = static_cast<float>(base) + flat;
    const float percent = std::floor(raised * house->SkillPoints("PASSIVE_HELP_MONEY_PER") / 100.0f);
    return static_cast<int32_t>(std::trunc(raised + percent));
  });
  helps_->SetExpireTime(serverTime + helpsExpireInSeconds);
  for (const HelpRow& h : helps)
    helps_->AddReceived(kakaoid, {h.hguid, h.itemId, h.fromKakaoid, h.fromNickname, h.fromUrl});
  for (const FriendHelpRow& f : friendHelps)
    helps_->AddReceived(
        f.owner, {f.help.hguid, f.help.itemId, f.help.fromKakaoid, f.help.fromNickname, f.help.fromUrl});
  for (const GivenHelpRow& g : myHelps)
    for (int32_t id : g.itemIds) helps_->AddGiven(g.kakaoid, id);
  return helps_;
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

std::shared_ptr<BistroRules> SampleWorld::Bistro() const {
  if (bistro_) return bistro_;
  bistro_ = std::make_shared<BistroRules>(dataFolder, Farms());
  bistro_->SetPlayer(kakaoid, player.nickname, player.flags.find('R') != std::string::npos);
  for (const BistroMenuRow& m : bistroMenus)
    bistro_->OpenOwnMenu(m.menuId, m.expiresInSeconds > 0 ? serverTime + m.expiresInSeconds : 0);
  for (const BistroOrderRow& o : bistroOrders)
    bistro_->AddOwnOrder({o.boguid, o.menuId, o.fromKakaoid, o.fromNickname, "", o.message, o.state});
  std::map<std::string, VisitRules::House> houses;
  for (auto& h : VisitRules::SampleHouses()) houses[h.kakaoid] = std::move(h);
  for (const FriendRow& f : friends) {
    BistroRules::Bistro b;
    b.level = f.lev;
    b.open = f.bistroMenu != "E";
    // The friend list's menus: ids apart by commas.
    size_t at = 0;
    while (b.open && at < f.bistroMenu.size()) {
      const size_t comma = std::min(f.bistroMenu.find(',', at), f.bistroMenu.size());
      const std::string id = f.bistroMenu.substr(at, comma - at);
      if (!id.empty() && std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; }))
        b.menus[std::stoi(id)] = 0;
      at = comma + 1;
    }
    if (auto h = houses.find(f.kakaoid); h != houses.end())
      for (const auto& o : h->second.bistroOrders)
        b.orders.push_back({o.boguid, o.menuId, o.fromKakaoid, "", "", "", o.state});
    if (f.kakaoid == orderedToday) {
      b.orders.push_back({3651, 1, kakaoid, player.nickname, "", "또 올게요", "O"});
      bistro_->AddMyOrder(f.kakaoid, 1);
    }
    bistro_->AddFriend(f.kakaoid, std::move(b));
  }
  bistro_->PushOrderAt(serverTime + orderPushInSeconds,
                       {0, 1, "friend-dubu", "두부", "", "빨리 주세요", "O"});
  bistro_->PushAcceptanceAt(serverTime + acceptancePushInSeconds, "friend-chorong");
  return bistro_;
}

std::shared_ptr<ShopsRules> SampleWorld::Shops() const {
  if (shops_) return shops_;
  shops_ = std::make_shared<ShopsRules>(dataFolder, Farms(), HouseEdits(), storeSigningKey);
  shops_->SetStarterPackBought(player.flags.find(static_cast<char>(80)) != std::string::npos);
  ShopsRules::Deliveries d;
  std::shared_ptr<GiftRules> box = GiftBox();
  d.packGift = [box](int32_t cashShopId, int32_t catId, int32_t menuId, int32_t gems) {
    GiftRules::Held g;
    g.cashShopId = cashShopId;
    g.cash = gems;
    g.itemId = catId;
    g.cnt = catId ? 1 : 0;
    g.menuId = menuId;
    return box->Add(std::move(g));
  };
  std::shared_ptr<GardenRules> garden = Garden();
  std::shared_ptr<FarmRules> farms = Farms();
  auto nextFruit = std::make_shared<int64_t>(6501);
  d.plantFruit = [garden, farms, nextFruit](int32_t cashShopId, int32_t days) {
    const double now = farms->Now();
    const double expires = now + 86400.0 * days;
    // Ripe at once, three picks a day.
    garden->AddFruit({(*nextFruit)++, cashShopId, now, expires, 0, 3});
    return std::pair<int64_t, double>{*nextFruit - 1, expires};
  };
  shops_->SetDeliveries(std::move(d));
  ShopsRules::GiftRoad road;
  for (const FriendRow& f : friends) road.friends[f.kakaoid] = f.nickname;
  road.boxes = friendGiftBoxes;
  road.boxLimit = friendGiftBoxLimit;
  road.dailyLimit = giftDailyLimit;
  road.sentToday = giftsSentToday;
  road.nextMailGuid = firstGiftMailGuid;
  for (const GiftEventRow& e : giftEvents)
    road.events.push_back(
        {e.eventId, serverTime + e.startsInSeconds, serverTime + e.endsInSeconds, e.scissors});
  shops_->SetGiftRoad(std::move(road));
  return shops_;
}

std::shared_ptr<SpecialItemRules> SampleWorld::SpecialItems() const {
  if (!specialItems_) specialItems_ = std::make_shared<SpecialItemRules>(dataFolder, Cats(), Farms());
  return specialItems_;
}

std::shared_ptr<LuckyBoxRules> SampleWorld::LuckyBoxes() const {
  if (!luckyBoxes_)
    luckyBoxes_ = std::make_shared<LuckyBoxRules>(dataFolder, Farms(), Cats(), HouseEdits(), GiftBox());
  return luckyBoxes_;
}

std::shared_ptr<GiftRules> SampleWorld::GiftBox() const {
  if (giftBox_) return giftBox_;
  giftBox_ = std::make_shared<GiftRules>(dataFolder, Farms(), Cats());
  std::vector<GiftRules::Held> held;
  for (const auto& g : gifts) {
    GiftRules::Held h;
    h.gguid = g.gguid;
    h.state = g.state;
    h.money = g.money;
    h.cash = g.cash;
    h.bell = g.bell;
    h.heart = g.heart;
    h.itemId = g.itemId;
    h.cnt = g.cnt;
    h.cashShopId = g.cashShopId;
    h.message = g.message;
    h.fromKakaoid = g.fromKakaoid;
    h.fromNickname = g.fromNickname;
    h.expireTime = g.expiresInSeconds != 0 ? serverTime + g.expiresInSeconds : 0;
    h.regTime = serverTime - 600;
    held.push_back(std::move(h));
  }
  giftBox_->SetGifts(std::move(held));
  // A gift's menu (the starter pack's) opens in the own bistro for good.
  std::shared_ptr<BistroRules> bistro = Bistro();
  giftBox_->SetMenuOpener([bistro](int32_t menuId) { bistro->OpenOwnMenu(menuId, 0); });
  return giftBox_;
}

std::shared_ptr<MailRules> SampleWorld::MailBox() const {
  if (mail_) return mail_;
  std::set<std::string> mutual;
  for (const auto& f : friends)
    if (f.both) mutual.insert(f.kakaoid);
  mail_ = std::make_shared<MailRules>(player.nickname, std::move(mutual));
  mail_->SetPlayer(kakaoid);
  auto rows = [this](const std::vector<MailRow>& list) {
    std::vector<MailRules::Letter> out;
    for (const auto& m : list)
      out.push_back({m.mguid, m.state, m.message, m.fromKakaoid, m.fromNickname, "", m.itemId, 0,
                     serverTime - m.ageSeconds});
    return out;
  };
  mail_->SetLetters(rows(mails));
  mail_->SetNotices(rows(notices));
  return mail_;
}

std::shared_ptr<PushFlagRules> SampleWorld::PushFlags() const {
  if (!pushFlags_) pushFlags_ = std::make_shared<PushFlagRules>();
  return pushFlags_;
}

std::shared_ptr<ProfileRules> SampleWorld::Profiles() const {
  if (profiles_) return profiles_;
  profiles_ = std::make_shared<ProfileRules>(dataFolder);
  std::map<std::string, ProfileRules::Profile> all;
  auto add = [&all](const std::string& id, const std::string& nickname, const std::string& gender,
                    int64_t aguid, int32_t lev) {
    ProfileRules::Profile& p = all[id];
    p.kakaoid = id;
    p.nickname = nickname;
    p.gender = gender;
    p.aguid = aguid;
    p.lev = lev;
  };
  add(kakaoid, player.nickname, player.gender, aguid, player.lev);
  all[kakaoid].birth = player.birth;
  all[kakaoid].message = player.message;
  for (const FriendRow& f : friends) add(f.kakaoid, f.nickname, f.gender, f.aguid, f.lev);
  for (const PlayerRow& o : others) add(o.kakaoid, o.nickname, o.gender, o.aguid, o.lev);
  for (const PlayerRow& o : profilePlayers) add(o.kakaoid, o.nickname, o.gender, o.aguid, o.lev);
  for (int32_t i = 1; i <= recommendations; ++i) {
    const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
    add("rec-" + n, "추천친구" + n, i % 2 ? "W" : "M", 3000 + i, 3 + i % 20);
  }
  for (const auto& [id, text] : greetings)
    if (auto it = all.find(id); it != all.end()) it->second.message = text;
  uint8_t shade = 20;
  for (const PictureRow& row : pictureRows) {
    const std::string id = row.kakaoid.empty() ? kakaoid : row.kakaoid;
    auto it = all.find(id);
    if (it == all.end()) continue;
    ProfileRules::Profile& p = it->second;
    auto served = [&](const std::string& file, size_t bytes) {
      profiles_->StorePicture(file, platform::PicturePlugin::MakePicture(64, bytes, shade += 30));
      return std::string(ProfileRules::OriginMark) + ProfileRules::PicturePath + file;
    };
    using Main = PictureRow::Main;
    if (row.main == Main::Served) p.url = served(id + "_main_large.png", 6000);
    if (row.main == Main::PlainHttp) {
      served(id + "_main_large.png", 6000);
      p.url = "http://127.0.0.1/pictures/" + id + "_main_large.png";
    }
    if (row.main == Main::Oversized)
      p.url = served(id + "_main_large.png", ProfileRules::MaxPictureBytes + 4096);
    for (int i = 1; i <= row.pictures; ++i)
      p.pictures.push_back(served(id + "_" + std::to_string(i) + "_large.png", 5000));
  }
  for (auto& [id, p] : all) {
    if (id == kakaoid)
      profiles_->SetSamplePlayer(p);
    else
      profiles_->AddPlayer(p);
  }
  if (newPlayer_) profiles_->RetireSamplePlayer();
  return profiles_;
}

std::shared_ptr<ScreenRules> SampleWorld::Screens() const {
  if (screens_) return screens_;
  screens_ = std::make_shared<ScreenRules>(dataFolder, Farms(), Cats());
  screens_->SetDayReward(checkedInfo.money - player.money);
  return screens_;
}

}  // namespace tmb::loopback

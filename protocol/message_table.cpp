/*
 * Builds the protocol's table of message ids once and answers lookups from it. The ids are written
 * down as runs, each with a first id and the names that follow it, and BuildTable spreads them
 * into one flat list of id and name pairs. MessageTable keeps that list for the life of the
 * program, and MessageTableName searches it, so both see the same entries. MessageKindOf stands
 * apart: it reads the name alone and takes names that are not in the table too.
 */
#include "protocol/message_table.h"

#include <initializer_list>

namespace tmb {

namespace {

// One stretch of ids without a gap. No id but the first is stored, so a name's place in the list
// is what fixes its id: a name put in, dropped or moved in the middle shifts the id of each name
// after it in the run.
struct Run {
  int32_t first;
  std::initializer_list<std::string_view> names;
};

// Runs of consecutive ids: a run's first message has its first id, each next one the id after it.
std::vector<MessageTableEntry> BuildTable() {
  // The runs stand in rising order and do not overlap, and the table's id order rests on that
  // alone, as nothing sorts it afterwards. A run that grows must stay below the next one's first
  // id: the run at 499 has eleven names and ends at 509, so it has room for just 510 before the
  // run at 511. An id left unused needs a new run after it.
  static const Run kRuns[] = {
      {499,
       {"M_NtfServerMsg", "M_ReqLogin", "M_RpyLogin", "M_ReqCheckData", "M_RpyCheckData", "M_ReqGetData",
        "M_RpyGetData", "M_NtfUpdateDataBegin", "M_NtfUpdateData", "M_NtfUpdateDataEnd", "M_NtfLevelup"}},
      {511, {"M_ReqGetTreelist", "M_RpyGetTreelist"}},
      {521, {"M_ReqGetRoomlist", "M_RpyGetRoomlist"}},
      {531, {"M_ReqGetSeedlist", "M_RpyGetSeedlist", "M_NtfSeed"}},
      {541, {"M_ReqGetCatlist", "M_RpyGetCatlist", "M_ReqGetVisitCatlist", "M_RpyGetVisitCatlist"}},
      {551, {"M_ReqGetFurniturelist", "M_RpyGetFurniturelist", "M_NtfFarm", "M_NtfFurniture"}},
      {561, {"M_ReqGetItemlist", "M_RpyGetItemlist", "M_ReqGetGiftBox", "M_RpyGetGiftBox", "M_NtfRecvItem"}},
      {570,
       {"M_ReqEchoMsg", "M_RpyEchoMsg", "M_ReqCheckUserInfo", "M_RpyCheckUserInfo", "M_ReqCheckHeart",
        "M_RpyCheckHeart", "M_ReqCheckTime", "M_RpyCheckTime"}},
      {581,
       {"M_ReqUploadProfileBegin", "M_RpyUploadProfileBegin", "M_ReqUploadProfile", "M_RpyUploadProfile",
        "M_ReqUploadProfileEnd", "M_RpyUploadProfileEnd", "M_ReqDeleteProfile", "M_RpyDeleteProfile",
        "M_ReqCheckNickname", "M_RpyCheckNickname", "M_ReqUpdateProfile", "M_RpyUpdateProfile",
        "M_ReqPresentMe", "M_RpyPresentMe", "M_ReqSetFlag", "M_RpySetFlag", "M_ReqSearchNickname",
        "M_RpySearchNickname"}},
      {600,
       {"M_ReqGetShoplist", "M_RpyGetShoplist", "M_ReqBuyItem", "M_RpyBuyItem", "M_ReqSellItem",
        "M_RpySellItem"}},
      {608,
       {"M_ReqBuyGem", "M_RpyBuyGem", "M_ReqBuyWithGem", "M_RpyBuyWithGem", "M_ReqSendGift", "M_RpySendGift",
        "M_ReqCheckSendGift", "M_RpyCheckSendGift"}},
      {701,
       {"M_ReqStartGameCat", "M_RpyStartGameCat", "M_ReqRewardGameCat", "M_RpyRewardGameCat",
        "M_ReqEndGameCat", "M_RpyEndGameCat"}},
      {715, {"M_ReqInteractCat",   "M_RpyInteractCat",   "M_ReqOrderCat",         "M_RpyOrderCat",
             "M_ReqRewardCat",     "M_RpyRewardCat",     "M_ReqEquipCatDecoItem", "M_RpyEquipCatDecoItem",
             "M_ReqUpdateCatName", "M_RpyUpdateCatName", "M_ReqUpdateCat",        "M_RpyUpdateCat",
             "M_ReqInvenCat",      "M_RpyInvenCat",      "M_ReqDeployCat",        "M_RpyDeployCat",
             "M_ReqConcertCat",    "M_RpyConcertCat",    "M_ReqConcertCatAll",    "M_RpyConcertCatAll"}},
      {739,
       {"M_ReqRewardAppliance", "M_RpyRewardAppliance", "M_ReqWorkFarm", "M_RpyWorkFarm", "M_ReqRewardFarm",
        "M_RpyRewardFarm", "M_ReqUpdateFarm", "M_RpyUpdateFarm"}},
      {751,
       {"M_ReqDeployFurniture", "M_RpyDeployFurniture", "M_ReqInvenFurniture", "M_RpyInvenFurniture",
        "M_ReqUpgradeFurniture", "M_RpyUpgradeFurniture", "M_ReqUpdateFurniture", "M_RpyUpdateFurniture"}},
      {771,
       {"M_ReqUpdateRoommap", "M_RpyUpdateRoommap", "M_ReqUpdateRoomtheme", "M_RpyUpdateRoomtheme",
        "M_ReqUpdateTreetheme", "M_RpyUpdateTreetheme", "M_ReqUnlockRoom", "M_RpyUnlockRoom"}},
      {780,
       {"M_ReqGetQuestlist", "M_RpyGetQuestlist", "M_ReqGetQuestComponentlist", "M_RpyGetQuestComponentlist",
        "M_ReqStartQuest", "M_RpyStartQuest", "M_ReqStartandCompleteQuest", "M_RpyStartandCompleteQuest",
        "M_ReqUpdateQuestComponent", "M_RpyUpdateQuestComponent", "M_ReqUpdateQuest", "M_RpyUpdateQuest",
        "M_ReqCompleteQuest", "M_RpyCompleteQuest"}},
      {795,
       {"M_ReqStartTimeQuest", "M_RpyStartTimeQuest", "M_ReqCompleteTimeQuest", "M_RpyCompleteTimeQuest"}},
      {890,
       {"M_ReqGetNoticelist", "M_RpyGetNoticelist", "M_ReqUpdateNotice", "M_RpyUpdateNotice",
        "M_NtfRecvNotice"}},
      {901,
       {"M_ReqGetMaillist", "M_RpyGetMaillist", "M_ReqUpdateMail", "M_RpyUpdateMail", "M_ReqSendMail",
        "M_RpySendMail", "M_NtfRecvMail"}},
      {911,
       {"M_ReqGetVisitorBooklist", "M_RpyGetVisitorBooklist", "M_ReqGetFriendVisitorBooklist",
        "M_RpyGetFriendVisitorBooklist", "M_ReqUpdateVisitorBook", "M_RpyUpdateVisitorBook",
        "M_ReqWriteVisitorBook", "M_RpyWriteVisitorBook", "M_NtfRecvVisitorBook", "M_NtfDeleteVisitorBook"}},
      {931,
       {"M_ReqGetGiftlist", "M_RpyGetGiftlist", "M_ReqDeleteGift", "M_RpyDeleteGift", "M_NtfRecvGift",
        "M_ReqOpenGift", "M_RpyOpenGift", "M_ReqDeleteGifts", "M_RpyDeleteGifts"}},
      {951, {"M_ReqDeleteMe", "M_RpyDeleteMe", "M_ReqUpdatePushFlag", "M_RpyUpdatePushFlag"}},
      {999,
       {"M_ReqRefreshFriendlist", "M_RpyRefreshFriendlist", "M_ReqGetFriendlist", "M_RpyGetFriendlist",
        "M_ReqGetRecommendFriendlist", "M_RpyGetRecommendFriendlist", "M_ReqGetKaKaoFriendlist",
        "M_RpyGetKaKaoFriendlist", "M_ReqGetFollowerlist", "M_RpyGetFollowerlist", "M_ReqVisitFriend",
        "M_RpyVisitFriend", "M_NtfFriendRoom", "M_NtfFriendCat", "M_NtfFriendFurniture"}},
      {1021,
       {"M_ReqAddFriend", "M_RpyAddFriend", "M_ReqRemoveFriend", "M_RpyRemoveFriend", "M_ReqGetProfile",
        "M_RpyGetProfile", "M_NtfFollower"}},
      {1031,
       {"M_ReqGetInviteFriendlist", "M_RpyGetInviteFriendlist", "M_ReqInviteFriend", "M_RpyInviteFriend"}},
      {1051,
       {"M_ReqGetHelplist", "M_RpyGetHelplist", "M_ReqGetFriendHelplist", "M_RpyGetFriendHelplist",
        "M_ReqHelpFriend", "M_RpyHelpFriend", "M_NtfHelp", "M_ReqRewardHelp", "M_RpyRewardHelp"}},
      {1191, {"M_ReqGiveLuckyBox", "M_RpyGiveLuckyBox"}},
      {1201,
       {"M_ReqGetBistrolist", "M_RpyGetBistrolist", "M_ReqGetBistroOrderlist", "M_RpyGetBistroOrderlist",
        "M_ReqGetFriendBistroOrderlist", "M_RpyGetFriendBistroOrderlist", "M_ReqOpenMenu", "M_RpyOpenMenu"}},
      {1221,
       {"M_ReqOrderMenu", "M_RpyOrderMenu", "M_NtfBistroOrderlist", "M_ReqAcceptOrder", "M_RpyAcceptOrder",
        "M_NtfOrderItem", "M_ReqRefuseOrder", "M_RpyRefuseOrder"}},
      {1301,
       {"M_ReqGetPigCatComponentlist",
        "M_RpyGetPigCatComponentlist",
        "M_ReqSettingPigCat",
        "M_RpySettingPigCat",
        "M_ReqStartPigCat",
        "M_RpyStartPigCat",
        "M_ReqFeedPigCat",
        "M_RpyFeedPigCat",
        "M_ReqHelpPigCat",
        "M_RpyHelpPigCat",
        "M_ReqCompletePigCat",
        "M_RpyCompletePigCat",
        "M_ReqGetFriendPigCat",
        "M_RpyGetFriendPigCat",
        "M_ReqFeedFriendPigCat",
        "M_RpyFeedFriendPigCat",
        "M_NtfFeedPigCat",
        "M_ReqGetFruitlist",
        "M_RpyGetFruitlist",
        "M_ReqPickFruit",
        "M_RpyPickFruit",
        "M_ReqUseItem",
        "M_RpyUseItem",
        "M_ReqStartQuestSet",
        "M_RpyStartQuestSet",
        "M_ReqRewardWeeklyAchievement",
        "M_RpyRewardWeeklyAchievement"}},
  };
  std::vector<MessageTableEntry> table;
  for (const Run& run : kRuns) {
    // Counting starts anew for each run, and the id is raised after it is used, so the first name
    // gets the run's own first id. In the run at 911, M_ReqGetVisitorBooklist gets 911,
    // M_RpyGetVisitorBooklist 912, and the tenth name, M_NtfDeleteVisitorBook, 920.
    int32_t id = run.first;
    for (std::string_view name : run.names) table.push_back({id++, name});
  }
  // The entries hold views, not copies, of the names. They stay valid after this function returns
  // because they point at string literals, which live as long as the program.
  return table;
}

}  // namespace

const std::vector<MessageTableEntry>& MessageTable() {
  // Built on the first call and then shared by later ones. The language makes the first
  // initialization of a local static safe when several threads arrive together, and the const
  // reference handed out stays good without a copy.
  static const std::vector<MessageTableEntry> table = BuildTable();
  return table;
}

// Walks the table from its start and stops at the first entry with the id, so the cost grows with
// the table. An id in a gap between two runs, such as 510, has no entry and gives nullopt, as does
// a negative id.
std::optional<std::string_view> MessageTableName(int32_t id) {
  for (const MessageTableEntry& e : MessageTable()) {
    if (e.id == id) return e.name;
  }
  return std::nullopt;
}

// Compares the first five characters, with case. A name shorter than that is no error, since
// substr from 0 just gives what there is. Whatever has neither of the two prefixes counts as a
// notification, the empty name included, so this does not tell whether a name belongs to the
// protocol.
MessageKind MessageKindOf(std::string_view name) {
  if (name.substr(0, 5) == "M_Req") return MessageKind::kRequest;
  if (name.substr(0, 5) == "M_Rpy") return MessageKind::kReply;
  return MessageKind::kNotification;
}

}  // namespace tmb

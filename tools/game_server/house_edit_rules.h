#pragma once
// The loopback game server's house editing, with a real server's rules: a layout change is taken
// only when every piece named is the player's and every placed piece then stands on tiles of an
// unlocked room that no other piece covers; room themes only from the player's own theme piles of the
// right part; the tree's theme only from an owned tree pile; the next room unlocked at the room
// table's price, level and decoration points; shop rows sold at their price and level, paid from the
// one wallet the farms spend from too. Every change request is recorded for the tests.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "net/message.h"
#include "tools/game_server/cat_rules.h"
#include "tools/game_server/farm_rules.h"

namespace tmb {
class TMBGlobalCatSkillContainer;
class M_ReqUpdateFurniture;
class M_RpyUpdateFurniture;
class M_ReqUpdateRoomtheme;
class M_RpyUpdateRoomtheme;
class M_ReqUpdateTreetheme;
class M_RpyUpdateTreetheme;
class M_ReqUnlockRoom;
class M_RpyUnlockRoom;
class M_ReqBuyItem;
class M_RpyBuyItem;
}  // namespace tmb

namespace tmb::loopback {

class HouseEditRules {
 public:
  // The list a piece travels in: desire furniture goes with the appliances.
  enum class Kind { Appliance, Farm, Decoration, Utility };
  struct Piece {
    int64_t guid = 0;
    int32_t itemId = 0;
    Kind kind = Kind::Appliance;
    int32_t map = 0;  // room number * 100 + first tile; 0 the inventory
  };
  struct Room {
    int64_t rguid = 0;
    int32_t roomNo = 0;
    int64_t roof = 0, wall = 0, floor = 0;  // the piles worn
  };
  // The piles are the wallet's inventory: themes are worn from it and bought into it.
  using Pile = FarmRules::Pile;

  HouseEditRules(const std::filesystem::path& dataFolder, std::shared_ptr<FarmRules> wallet);

  void AddPiece(Piece piece);
  void AddRoom(Room room);
  // The tree's unlocked rooms now.
  int32_t RoomCount() const;
  void SetTree(int64_t tguid, int32_t treeNo, int32_t theme);
  // The cats the shop's cat rows sell into and whose price skills it counts.
  void SetCats(std::shared_ptr<CatRules> cats);

  MsgPtr<M_RpyUpdateFurniture> Place(const M_ReqUpdateFurniture& req);
  MsgPtr<M_RpyUpdateRoomtheme> DressRooms(const M_ReqUpdateRoomtheme& req);
  MsgPtr<M_RpyUpdateTreetheme> DressTree(const M_ReqUpdateTreetheme& req);
  MsgPtr<M_RpyUnlockRoom> Unlock(const M_ReqUnlockRoom& req);
  MsgPtr<M_RpyBuyItem> Buy(const M_ReqBuyItem& req);

  // What the house holds now: every piece (placed or stored), the unlocked rooms and the piles.
  struct Holdings {
    std::vector<Piece> pieces;
    std::vector<Room> rooms;
    std::vector<Pile> piles;
  };
  Holdings Current() const;

  // What a sale asks and takes: whether a room wears a pile, a piece by guid and the removal of a
  // stored one (false for a placed or unknown one).
  bool IsWorn(int64_t iguid) const;
  std::optional<Piece> PieceByGuid(int64_t guid) const;
  bool RemoveStoredPiece(int64_t guid);
  // Every piece of that furniture kind leaves the house, placed or stored.
  void RemovePiecesOf(int32_t itemId);
  // Whether the house holds a piece of that furniture kind, placed or stored.
  bool HoldsPieceOf(int32_t itemId) const;
  // The decoration points the house earns as it stands: placed decorations, worn room themes, the tree.
  int32_t DecoPoint() const;
  // The house as the server holds it, with the change requests received, as JSON.
  std::string Describe() const;

 private:
  struct PieceRow {
    int32_t size = 1;
    int32_t part = 0;  // 0 floor, 1 ceiling, 2 roof
    int32_t decoPoint = 0;
  };
  struct RoomRow {
    int32_t level = 0, decoPoint = 0, price = 0, cash = 0;
    int32_t roof = 0, wall = 0, floor = 0;
  };
  struct ShopRow {
    int32_t itemId = 0, buyType = 0, level = 0, price = 0;
    double start = 0, end = 0;  // the sale window in server time; 0 leaves that end open
  };
  // What a cat kind brings and what its skills take off a price.
  struct CatKind {
    int32_t appliance = 0;
    std::string skill, maxLevelSkill;
    float value = 0, maxLevelValue = 0;
  };

 public:
  // A concert reward row's money for one cat after the held cats' skills, by the client's reckoning of
  // its concert reward window.
  int32_t ConcertMoney(int32_t count) const;
  // A farm upgrade's money price after the held cats' skills, as the client's upgrade window shows it.
  int32_t UpgradeMoney(int32_t fullPrice) const;
  // A product's sale price raised by the held cats' sale skills, as the client's sell window offers it.
  int32_t ProductSalePrice(int32_t sellPrice) const;
  // A farm help's money with the held cats' help skills added, as the client's help reward takes them
  // out again to show them apart.
  int32_t HelpFarmMoney(int32_t base) const;
  // A wish's experience with the interaction skills of `cats` added, as the client's interaction reward
  // takes them out again to show them apart. Takes no lock, as HeldSkills below.
  int32_t InteractExp(int32_t base, const std::vector<CatRules::CatState>& cats) const;
  // A shop row's price to the keeper of `cats`: after their skills by the client's reckoning of it, and
  // never below nothing. Takes no lock, as HeldSkills below, so the cat rules may ask it under theirs.
  int32_t RowPrice(int32_t itemId, int32_t buyType, int32_t price,
                   const std::vector<CatRules::CatState>& cats) const;
  // The skills of `cats` as the client holds the player's: each cat's own at its level, and at the top
  // level its top-level skill once. Takes no lock (the cat kinds are read once, when made), so the cat
  // rules may ask it under theirs.
  void HeldSkills(const std::vector<CatRules::CatState>& cats, TMBGlobalCatSkillContainer& skills) const;
  // The same of the cats the player holds now; none before the cats are set.
  void HeldSkillsNow(TMBGlobalCatSkillContainer& skills) const;
  // An order's pay and time after those skills, by the client's reckoning of its hobby window.
  CatRules::OrderPay OrderPay(const CatRules::OrderRow& row, int32_t catLevel,
                              const std::vector<CatRules::CatState>& cats) const;

 private:
  struct Received {
    int32_t id = 0;
    std::vector<std::pair<int64_t, int32_t>> entries;  // 757: guid and map; others: their fields
  };

  std::optional<Pile> FindPile(int64_t iguid) const;
  int32_t DecoPointLocked() const;
  // Whether every placed piece stands on free tiles of an unlocked room.
  bool FitsLocked(const std::vector<Piece>& pieces) const;
  int64_t NextGuid();
  // How many of an item the player holds: its pieces (placed or not), else its piles.
  int32_t HeldLocked(int32_t itemId) const;
  MsgPtr<M_RpyBuyItem> SellCatLocked(const ShopRow& shop, int32_t price);

  mutable std::mutex mutex_;
  std::shared_ptr<FarmRules> wallet_;
  std::map<int32_t, PieceRow> pieceRows_;
  std::map<int32_t, RoomRow> roomRows_;  // by room number
  std::map<int32_t, ShopRow> shopRows_;  // by shop id
  std::map<int32_t, int32_t> pileMax_;   // the most an item is held, by item id; 0 for no limit
  std::map<int32_t, CatKind> catKinds_;  // by cat id
  std::shared_ptr<CatRules> cats_;
  std::map<int32_t, int32_t> themeParts_, themePoints_, treePoints_;
  std::vector<Piece> pieces_;
  std::vector<Room> rooms_;
  int64_t tguid_ = 0;
  int32_t treeNo_ = 0, treeTheme_ = 0;
  int64_t nextGuid_ = 20001;
  std::vector<Received> received_;
};

}  // namespace tmb::loopback

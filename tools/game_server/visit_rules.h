#pragma once
// The loopback game server's friends' houses: a visit is answered only for one of the player's
// friends, with the friend's profile, pig cat and bistro, then the house itself in three pushes
// (rooms and tree, cats, furniture in two parts, the second marked last), as a real server sends it.
// Every house keeps its visitor book: read page by page, newest first; written by its owner or a
// friend; a comment deleted only by its writer or the book's owner, and pinned or emptied only by
// the owner.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tools/game_server/bistro_rules.h"
#include "tools/game_server/game_server.h"
#include "tools/game_server/pigcat_rules.h"

namespace tmb {
class M_ReqVisitFriend;
class M_ReqGetVisitorBooklist;
class M_ReqGetFriendVisitorBooklist;
class M_ReqWriteVisitorBook;
class M_ReqUpdateVisitorBook;
}  // namespace tmb

namespace tmb::loopback {

class VisitRules {
 public:
  enum class Piece { Appliance, Farm, Decoration, Utility };
  struct FurnitureRow {
    int64_t guid = 0;
    int32_t furnitureId = 0;
    Piece piece = Piece::Decoration;
    int32_t map = 0;  // room number * 100 + first tile
    int32_t lev = 1;
  };
  struct RoomRow {
    int64_t rguid = 0;
    int32_t roof = 0, wall = 0, floor = 0;
  };
  struct CatRow {
    int64_t cguid = 0;
    int32_t catId = 0;
    std::string name;
    int32_t lev = 1;
    int32_t orderId = 0;  // the hobby of CatOrderTable.xml the cat works at; 0 is none
    // From the server's clock: the hobby's end, the next daily gift and the next concert (0: none).
    double orderEndsInSeconds = 0, giftInSeconds = 0, concertInSeconds = 0;
  };
  struct House {
    std::string kakaoid, nickname, gender, message, flags;
    int64_t aguid = 0;
    int32_t lev = 0, decoPoint = 0;
    int64_t tguid = 0;
    int32_t treeId = 0, theme = 0;
    std::vector<RoomRow> rooms;
    std::vector<FurnitureRow> furniture;
    std::vector<CatRow> cats;
    std::string pigCatState;  // "W", "S" or "C"
    double pigCatExpiresInSeconds = 0;
    std::vector<int32_t> bistroMenus;
    struct Order {
      int64_t boguid = 0;
      int32_t menuId = 0;
      std::string state;  // "O" ordered, "A" accepted
      std::string fromKakaoid;
    };
    std::vector<Order> bistroOrders;
  };

  // `friends`: the Kakao ids the player may visit.
  explicit VisitRules(std::set<std::string> friends, double serverTime);
  // Whom the player may visit, asked at each request in place of the ids given at construction.
  void SetFriendCheck(std::function<bool(const std::string&)> isFriend);
  void AddHouse(House house);
  bool HasHouse(const std::string& kakaoid) const;
  // The house as the server keeps it; none for an id without one.
  std::optional<House> HouseOf(const std::string& kakaoid) const;
  // A small house of two rooms for a player of the friend graph without a sample house of their own;
  // its records' ids start at `guid`.
  static House SmallHouse(const std::string& kakaoid, const std::string& nickname, const std::string& gender,
                          int64_t aguid, int32_t lev, int64_t guid);
  // The sample friends' houses (every id a row of the sample tables, every piece on free tiles).
  static std::vector<House> SampleHouses();

  GameAnswer Visit(const M_ReqVisitFriend& req) const;

  struct BookEntry {
    int64_t vguid = 0;
    std::string state, message, fromKakaoid, fromNickname;
    double regTime = 0;
  };
  static constexpr size_t BookPage = 10;
  static constexpr size_t MaxCommentLength = 140;  // characters
  // The player whose requests these are, and the player's own book.
  void SetPlayer(std::string kakaoid, std::string nickname, std::vector<BookEntry> ownBook);
  void SetBook(const std::string& owner, std::vector<BookEntry> entries);
  // The player as the log-in names them: the own book goes with the name.
  void SetPlayerId(const std::string& kakaoid);
  GameAnswer OwnBookPage(const M_ReqGetVisitorBooklist& req) const;
  GameAnswer FriendBookPage(const M_ReqGetFriendVisitorBooklist& req) const;
  GameAnswer Write(const M_ReqWriteVisitorBook& req, double now);
  GameAnswer Update(const M_ReqUpdateVisitorBook& req);
  // Another player's comment into the player's own book, and its push (919); the friend's nickname
  // comes with the friend's house when there is one.
  GameFrame Receive(const std::string& fromKakaoid, const std::string& message, double now);
  // The writer of a comment of the player's book takes it out, and the push (920); none when the
  // book holds no such comment.
  std::optional<GameFrame> Unwrite(int64_t vguid);
  // A book as the server holds it, newest first (deleted comments left out).
  std::vector<BookEntry> Book(const std::string& owner) const;
  // The bistros a visit shows; without them a house shows the bistro it was added with.
  void SetBistros(std::shared_ptr<BistroRules> bistros);
  // The friends' pig cats as the server keeps them, which the visit data then tells.
  void SetPigCats(std::shared_ptr<PigCatRules> pigCats);
  // The Kakao ids visited so far, in order.
  std::vector<std::string> Visits() const;

 private:
  template <class Builder, class Req>
  GameAnswer BookPageAnswer(Builder b, const Req& req, const std::string& owner) const;

  mutable std::mutex mutex_;
  bool IsFriend(const std::string& kakaoid) const;

  std::set<std::string> friends_;
  std::function<bool(const std::string&)> isFriend_;
  std::map<std::string, House> houses_;
  mutable std::vector<std::string> visits_;
  std::string player_, playerNickname_;
  std::map<std::string, std::vector<BookEntry>> books_;
  std::map<std::string, std::pair<std::string, double>> notices_;
  int64_t nextVguid_ = 5001;
  double serverTime_ = 0;
  std::shared_ptr<BistroRules> bistros_;
  std::shared_ptr<PigCatRules> pigCats_;
};

}  // namespace tmb::loopback

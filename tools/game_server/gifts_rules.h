#pragma once
// The loopback game server's gift box: read ten a page, newest first, below the lowest id the client
// holds; a gift opens once, before it expires and within the pile limit of its item, its contents
// going to the farms' purse, the piles, the cats and the bistro's menus; opening all opens every gift
// that can be opened; deleting removes the player's gifts it names and answers those it removed.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "net/message.h"
#include "tools/game_server/game_server.h"

namespace tmb {
class Gift;
class M_ReqGetGiftlist;
class M_RpyGetGiftlist;
class M_ReqOpenGift;
class M_RpyOpenGift;
class M_ReqDeleteGifts;
class M_RpyDeleteGifts;
}  // namespace tmb

namespace tmb::loopback {

class FarmRules;
class CatRules;

class GiftRules {
 public:
  struct Held {
    int64_t gguid = 0;
    std::string state = "N";  // "N" new, "O" opened
    int32_t money = 0, cash = 0, bell = 0, heart = 0, itemId = 0, cnt = 0, cashShopId = 0;
    int32_t menuId = 0;  // a bistro menu the gift opens for good (the starter pack's); 0 none
    std::string message, fromKakaoid, fromNickname, fromUrl;
    double expireTime = 0;  // server time; 0 never expires
    double regTime = 0;
  };
  static constexpr size_t Page = 10;

  // Pile limits come from the sample data's item tables.
  GiftRules(const std::filesystem::path& dataFolder, std::shared_ptr<FarmRules> farms,
            std::shared_ptr<CatRules> cats);
  void SetGifts(std::vector<Held> gifts);
  // Gifts another rule has filed (invitation rewards): added unless their id is held.
  void File(const std::vector<MsgPtr<Gift>>& gifts);
  // Puts `gift` into the box under the next free id, which it answers.
  int64_t Add(Held gift);
  // Adds `gift` as Add does and answers the push that tells the player of it.
  GameFrame Deliver(Held gift);
  // Where an opened gift's bistro menu goes: the own bistro opens it with no end.
  void SetMenuOpener(std::function<void(int32_t menuId)> open);
  // Whether the house has no room for another cat: a cat's gift opened alone waits then, as the client
  // holds it back. Asked under these rules' lock; none: always room.
  void SetHouseFull(std::function<bool()> full);

  MsgPtr<M_RpyGetGiftlist> GiftPage(const M_ReqGetGiftlist& req) const;
  MsgPtr<M_RpyOpenGift> Open(const M_ReqOpenGift& req);
  MsgPtr<M_RpyDeleteGifts> Delete(const M_ReqDeleteGifts& req);

  std::vector<Held> Gifts() const;

 private:
  enum class Refusal { None, Unknown, Opened, Expired, Pile, Kind };
  // `coming`: what the same opening already puts on the gift's pile.
  Refusal Check(const Held& g, double now, int64_t coming = 0) const;

  mutable std::mutex mutex_;
  std::function<void(int32_t)> openMenu_;
  std::function<bool()> houseFull_;
  std::shared_ptr<FarmRules> farms_;
  std::shared_ptr<CatRules> cats_;
  std::map<int32_t, int32_t> pileMax_;  // item id to its pile limit
  std::map<int64_t, Held> gifts_;
};

// Answers 931, 936 and 938 on `server`; `filed` gives the gifts other rules put in the box.
void InstallGiftRules(GameServer& server, const std::shared_ptr<GiftRules>& gifts,
                      std::function<std::vector<MsgPtr<Gift>>()> filed);

}  // namespace tmb::loopback

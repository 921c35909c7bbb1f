/*
 * Answers quest values by counting them afresh from the house each time one is asked. The
 * constructor turns the tables into three lookups that do not change afterwards; Count takes one
 * copy of the house through HouseEditRules::Current and tallies worn themes and set members from
 * it, and operator() picks one name out of that tally.
 */
#include "tools/game_server/house_quest_values.h"

#include <algorithm>

#include <pugixml.hpp>

#include "tools/game_server/house_edit_rules.h"

namespace tmb::loopback {

namespace {

template <class F>
void EachQuestValueRow(const std::filesystem::path& file, F&& f) {
  pugi::xml_document doc;
  // A file that cannot be loaded gives no rows, so the lookups it feeds simply stay without them.
  if (!doc.load_file(file.c_str())) return;
  for (const pugi::xml_node& e : doc.document_element().children("Element")) f(e);
}

}  // namespace

HouseEditRules::Holdings HouseEditRules::Current() const {
  std::lock_guard lock(mutex_);
  // Pieces and rooms are copied under one lock, so they belong to the same moment and the caller
  // reads them without it.
  return {pieces_, rooms_, wallet_ ? wallet_->Piles() : std::vector<Pile>{}};
}

HouseQuestValues::HouseQuestValues(const std::filesystem::path& dataFolder,
                                   std::shared_ptr<const HouseEditRules> house)
    : house_(std::move(house)) {
  for (const char* file : {"Decoration.xml", "RoomTheme.xml"})
    EachQuestValueRow(dataFolder / file, [this](const pugi::xml_node& e) {
      setOf_[e.attribute("ID").as_int(0)] = e.attribute("set_id").as_int(0);
    });
  EachQuestValueRow(dataFolder / "SetItemTable.xml",
                    [this](const pugi::xml_node& e) { sets_.push_back(e.attribute("set_id").as_int(0)); });
  EachQuestValueRow(dataFolder / "ShopTable.xml", [this](const pugi::xml_node& e) {
    boughtOrWon_.insert(e.attribute("itemid").as_int(0));
  });
  EachQuestValueRow(dataFolder / "LuckyBoxItemTable.xml", [this](const pugi::xml_node& e) {
    // A row without an item id adds 0 here, which does no harm: Count drops item 0 before it asks
    // this set.
    boughtOrWon_.insert(e.attribute("itemid").as_int(0));
  });
}

std::map<std::string, int32_t> HouseQuestValues::Count() const {
  std::map<std::string, int32_t> values;
  if (!house_) return values;
  const HouseEditRules::Holdings h = house_->Current();
  // Gives 0 for a worn pile the wallet does not hold, which the room loop then skips.
  auto pileItem = [&h](int64_t iguid) {
    for (const auto& p : h.piles)
      if (p.iguid == iguid) return p.itemId;
    return 0;
  };
  std::vector<int32_t> owned;
  auto own = [&owned](int32_t id) {
    if (id != 0 && std::find(owned.begin(), owned.end(), id) == owned.end()) owned.push_back(id);
  };
  for (const auto& piece : h.pieces)
    if (piece.kind == HouseEditRules::Kind::Decoration) own(piece.itemId);
  for (const auto& pile : h.piles)
    if (pile.cnt > 0) own(pile.itemId);
  // Stored pieces of the other kinds join here; a stored decoration comes by twice, but own()
  // keeps each id once.
  for (const auto& piece : h.pieces)
    if (piece.map == 0) own(piece.itemId);
  // A theme neither sold nor won is a room's default and counts for nothing.
  static constexpr const char* surfaces[] = {"DeployRoofTheme", "DeployWallTheme", "DeployFloorTheme"};
  for (const auto& room : h.rooms) {
    const int64_t worn[] = {room.roof, room.wall, room.floor};
    for (size_t i = 0; i < 3; ++i) {
      const int32_t itemId = pileItem(worn[i]);
      if (itemId == 0 || !boughtOrWon_.count(itemId)) continue;
      values[surfaces[i]] += 1;
      values[std::string(surfaces[i]) + "#" + std::to_string(itemId)] += 1;
      // A worn theme is owned even where its pile stands at 0, which the pile loop above passes
      // over.
      own(itemId);
    }
  }
  for (int32_t set : sets_) {
    // Counts different items, not pieces: three copies of one decoration and one of another in the
    // same set make 2.
    int32_t count = 0;
    for (int32_t id : owned)
      if (auto it = setOf_.find(id); it != setOf_.end() && it->second == set) ++count;
    if (count >= 1) values["SetItemCount#" + std::to_string(set)] = count;
  }
  return values;
}

std::optional<int32_t> HouseQuestValues::operator()(const std::string& name) const {
  const auto values = Count();
  if (auto it = values.find(name); it != values.end()) return it->second;
  return std::nullopt;
}

}  // namespace tmb::loopback

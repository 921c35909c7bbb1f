#pragma once
// The quest values the loopback game server reads off the house, as the client's quest variables
// count them in the own house: the bought themes the rooms wear by surface ("DeployRoofTheme",
// "DeployWallTheme", "DeployFloorTheme", each also by theme item id) and how many members of each
// shop set the player owns ("SetItemCount#{set}"). A name it does not count, or a count of 0, has no
// value.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tmb::loopback {

class HouseEditRules;

class HouseQuestValues {
 public:
  HouseQuestValues(const std::filesystem::path& dataFolder, std::shared_ptr<const HouseEditRules> house);
  std::optional<int32_t> operator()(const std::string& name) const;

 private:
  std::map<std::string, int32_t> Count() const;

  std::shared_ptr<const HouseEditRules> house_;
  std::map<int32_t, int32_t> setOf_;  // decoration or theme item id -> its set id (0 for none)
  std::vector<int32_t> sets_;         // the shop sets, in table order
  std::set<int32_t> boughtOrWon_;     // item ids the shop sells or a lucky box gives
};

}  // namespace tmb::loopback

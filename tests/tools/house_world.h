#pragma once
// The house builder for the end-to-end tests, and what the house holds once built.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tmb {
class Message;
}

namespace tmb::testing {

// Puts the house builder on a "Controller" object of the current runtime, with the project's
// templates; the world's own requests (furniture and theme repairs) go out through the global
// binder's network front.
void StartHouseBuilder();
void StopHouseBuilder();

// The tables' binder on the global binder's set-up (as the game has it), reading from `folder`;
// answers the folder they read from before.
std::string InstallTables(const std::string& folder);
void RestoreTableFolder(const std::string& folder);
bool TablesLoaded();

struct HouseView {
  int32_t builtRooms = -1;  // rooms of the tree on screen, the locked next one too; -1 without a tree
  size_t placedRecords = 0, storedRecords = 0;  // furniture records of the game context
  std::vector<int64_t> misplaced;  // placed records whose object does not stand on its room and tile
  size_t inventoryFurniture = 0;   // stored furniture guids of the inventory container
  std::map<int64_t, std::pair<int32_t, int32_t>> itemPiles;  // inventory container: iguid -> (item id, count)
  size_t themeItems = 0;                                     // the inventory container's theme units
  std::vector<std::string> catNames;                         // the cat container's records
};
HouseView ViewHouse();

}  // namespace tmb::testing

#pragma once

// The game's quests (quest_definitions.h) as the house scene holds them: the collection lives on the
// scene's controllers and loads when it wakes; the definitions never change afterwards and are
// shared by reference.
//
// A quest that cannot be read (a missing attribute, a value that does not convert, a malformed
// condition, a repeated id) is left out with an error naming it and the place; the quests around it
// load as usual. Errors are logged and kept for whoever shows them.
//
// So that the start-up is not held up by the parse, the file can be parsed ahead on a worker as soon
// as the version check ends; the load takes that parse when it has finished and its text is the one
// the load reads, and parses the text itself otherwise (it never waits for the worker).

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "engine/tasks.h"
#include "features/quests/quest_definitions.h"

namespace tmb {

class TMBQuestCollection : public engine::ComponentOf<TMBQuestCollection> {
 public:
  enum class Types : int32_t {
    Normal = 0,
    Tutorial = 1,
    Daily = 2,
    GetCat = 3,
    Achievement = 4,
    WeeklyAchievement = 5
  };

  // The collection in use (set once its load has run); none before.
  static TMBQuestCollection* instance();

  void Awake() override;
  void OnDestroy() override;

  // All quests by id, in ascending id order.
  const std::map<int32_t, std::shared_ptr<const TMBQuestItem>>& Quests() const {
    return _definitions.Quests();
  }
  const TMBQuestItem* Get(int32_t questId) const { return _definitions.Get(questId); }
  static Types Type(int32_t questId);
  // The file in the persistent data folder.
  static std::string filePath();
  static TMBNpcProperty::Types _GetPortraitType(std::string_view name);

  // Empties the collection and reads the file; a missing file leaves it empty.
  void _load();
  // Starts parsing the file on a worker of `pool`, for the next load; nothing when it is missing or
  // cannot be read.
  static void PrepareDocument(engine::ThreadPool& pool = engine::ThreadPool::Shared());
  // The parse started ahead, taken by the next load; empty when there is none.
  static engine::Task<std::shared_ptr<const TMBPreparedQuestFile>>& prepared();
  // Whether the last load took the parse made ahead.
  bool LoadedFromPrepared() const { return _loadedFromPrepared; }
  // What could not be read, each naming the quest and the place.
  const std::vector<std::string>& LoadErrors() const { return _definitions.LoadErrors(); }

 private:
  TMBQuestDefinitions _definitions;
  bool _loadedFromPrepared = false;
  static inline engine::ObjectRef<TMBQuestCollection> _instance;
};

}  // namespace tmb

#pragma once

// What cats do and say on their own: free acts per behaviour state, hobby orders at appliances,
// speech lines with their weights, and the motions they play.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data/tables/cat_enums.h"
#include "data/tables/table_common.h"

namespace tmb {

// Weighted draw over entries in table order. `u` is uniform from 0 to 1 inclusive. Returns the
// index of the drawn entry, or -1 for an empty list; a walk that passes the last entry (u of 1,
// rounding, all weights 0) gives the first entry.
template <class List, class Weight>
int TMBWeightedDraw(const List& entries, Weight&& weightOf, float u) {
  if (entries.empty()) return -1;
  float total = 0;
  for (const auto& entry : entries) total += weightOf(entry);
  float r = total * u;
  int index = 0;
  for (const auto& entry : entries) {
    const float weight = weightOf(entry);
    if (r < weight) return index;
    r -= weight;
    ++index;
  }
  return 0;
}

// The behaviour state of a cat (of the cat behaviour's TMBCatAI).
namespace TMBCatAIState {
enum State : int32_t { Normal = 0, Lethargy = 1, NoAct = 2, State_Max = 3 };
}

TMBCat::ActType TMBParseActType(std::string_view text);
TMBCat::LinesType TMBParseLinesType(std::string_view text);

// ---------------------------------------------------------------------------------------------

struct TMBCatFreeActData {
  TMBCat::ActType type = TMBCat::ActType::Stand;
  std::string name;
  float prob = 1;
  float time = 0;
  float timeRangeFactor = 0;
  std::vector<std::string> motions;

  float Time() const;
};

class TMBGlobalCatFreeActMetaData : public TMBMetaTable {
 public:
  void Load() override;
  std::string filePath() const { return TMBTableEnv::FilePath("CatFreeActs.xml"); }

  const TMBCatFreeActData* ChooseAct(int32_t state, const std::set<TMBCat::ActType>& excluded) const;
  // The same draw with a given u, for callers that hold their own random number.
  const TMBCatFreeActData* ChooseAct(int32_t state, const std::set<TMBCat::ActType>& excluded, float u) const;
  const std::vector<TMBRowPtr<TMBCatFreeActData>>& Acts(int32_t state) const;

 private:
  // Room for the rows; declared before them, so that they are destroyed first.
  TMBRowArena rowArena_;
  std::array<std::vector<TMBRowPtr<TMBCatFreeActData>>, TMBCatAIState::State_Max> _datasByState;
};

// ---------------------------------------------------------------------------------------------

struct TMBCatOrderMetaData {
  int32_t id = 0;
  int32_t level = 0;
  std::optional<std::string> name;
  int32_t applianceId = 0;
  int32_t unlockLimitCatLevel = 0;
  int32_t heartCount = 0;
  float coolTime = 0;
  int32_t exp = 0;
  int32_t catExp = 0;
  int32_t money = 0;
  std::string motionName;
};

class TMBGlobalCatHobbyMetaData : public TMBMetaTable {
 public:
  using Predicate = std::function<bool(const TMBCatOrderMetaData&)>;

  void Load() override;
  std::string orderTableFilePath() const { return TMBTableEnv::FilePath("CatOrderTable.xml"); }

  const TMBCatOrderMetaData* GetOrderData(int32_t orderId) const;
  const TMBCatOrderMetaData* GetOrderData(int32_t applianceId, int32_t level) const;
  const TMBCatOrderMetaData* GetOrderData(const Predicate& predicate) const;
  std::vector<const TMBCatOrderMetaData*> GetOrderDatas(const Predicate& predicate) const;
  const std::vector<TMBRowPtr<TMBCatOrderMetaData>>& OrderDatas() const { return _orderDatas; }

 private:
  // Room for the rows; declared before them, so that they are destroyed first.
  TMBRowArena rowArena_;
  std::vector<TMBRowPtr<TMBCatOrderMetaData>> _orderDatas;
  std::unordered_map<int32_t, TMBCatOrderMetaData*> _orderDataDictionary;
};

// ---------------------------------------------------------------------------------------------

class TMBCatLinesMetaData {
 public:
  std::string GetLines(std::string_view lineName) const;
  // Throws TMBTableError for a name already present, unless `distinct`: the caller knows the names are.
  void AddLines(std::string_view lineName, std::string_view text, bool distinct = false);
  // Room for `count` more lines of `bytes` names and texts together.
  void ReserveLines(size_t count, size_t bytes);
  size_t LinesCount() const { return _lines.size(); }

  int32_t id = 0;

 private:
  // A cat has a dozen lines: a flat list is cheaper to fill and to search than a hash map, and their
  // names and texts side by side in one block take one allocation, not two a line.
  struct Line {
    size_t name, nameSize, text, textSize;  // where they lie in `_bytes`
  };
  std::string_view NameOf(const Line& line) const { return {_bytes.data() + line.name, line.nameSize}; }
  std::string _bytes;
  std::vector<Line> _lines;
};

struct TMBCatLinesProbMetaData {
  std::string name;
  TMBCat::LinesType type = TMBCat::LinesType::Normal;
  float prob = 0;
};

class TMBGlobalCatLinesMetaData : public TMBMetaTable {
 public:
  void Load() override;
  std::string linesFilePath() const { return TMBTableEnv::FilePath("CatLines.xml"); }
  std::string linesProbFilePath() const { return TMBTableEnv::FilePath("CatLinesProb.xml"); }

  const TMBCatLinesMetaData* GetLinesData(int32_t catId) const;
  std::string GetLines(int32_t catId, std::string_view lineName) const;
  std::vector<const TMBCatLinesProbMetaData*> GetLinesProbData(TMBCat::LinesType type) const;
  const std::vector<TMBRowPtr<TMBCatLinesMetaData>>& LinesDatas() const { return _linesDatas; }

 private:
  // Room for the rows; declared before them, so that they are destroyed first.
  TMBRowArena rowArena_;
  std::vector<TMBRowPtr<TMBCatLinesMetaData>> _linesDatas;
  std::unordered_map<int32_t, TMBCatLinesMetaData*> _linesDataDictionary;
  std::vector<TMBRowPtr<TMBCatLinesProbMetaData>> _linesProbDatas;
};

// ---------------------------------------------------------------------------------------------
// Motions

// Where a prop or effect is attached on the cat (of the cat view, TMBCatView).
namespace TMBCatViewAttach {
enum AttachTarget : int32_t {
  Root = 0,
  Head = 1,
  Body = 2,
  LeftHand = 3,
  RightHand = 4,
  LeftFoot = 5,
  RightFoot = 6
};
}

struct TMBCatPropsAnimData {
  std::string propsId;
  std::string animName;
};

struct TMBCatAnimData {
  std::string animName;
  float prob = 1;
  std::vector<TMBCatPropsAnimData> propsAnims;

  bool Active() const { return !animName.empty(); }
  void FillData(const pugi::xml_node& element);
};

struct TMBCatPropsData {
  std::string id;
  std::string prefabPath;
  TMBCatViewAttach::AttachTarget target = TMBCatViewAttach::Root;
  int32_t grade = 0;

  void FillData(const pugi::xml_node& element);
};

struct TMBCatEffectData {
  std::string effectName;
  float delayTime = 0;
  TMBCatViewAttach::AttachTarget target = TMBCatViewAttach::Root;
  std::string layerName;

  void FillData(const pugi::xml_node& element);
};

struct TMBCatMotionData {
  std::string name;
  std::string soundPath;
  TMBCat::LinesType linesType = TMBCat::LinesType::Type_Max;
  float linesShowTime = 0;
  TMBCatAnimData inAnim;
  TMBCatAnimData outAnim;
  std::vector<TMBCatAnimData> anims;
  std::vector<TMBCatPropsData> propsList;
  std::vector<TMBCatEffectData> effects;

  void FillData(const pugi::xml_node& element);
  // Weighted draw over `anims`; none for a motion without anims.
  const TMBCatAnimData* GetAnimDataByProb() const;
  const TMBCatAnimData* GetAnimDataByProb(float u) const;
};

class TMBGlobalCatMotionMetaData : public TMBMetaTable {
 public:
  void Load() override;
  std::string filePath() const { return TMBTableEnv::FilePath("CatMotions.xml"); }

  const TMBCatMotionData* GetData(std::string_view name) const;
  std::vector<const TMBCatMotionData*> GetDatas(
      const std::function<bool(const TMBCatMotionData&)>& predicate) const;
  size_t Count() const { return dataDictionary.size(); }

 private:
  TMBOrderedDict<std::string, TMBCatMotionData> dataDictionary;
};

}  // namespace tmb

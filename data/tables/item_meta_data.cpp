/*
 * Keeps item rows in one dictionary per item kind, filled from one XML file per kind, and finds a
 * row by its id, whose quotient by 1000000 is the kind. Load goes through the kinds in order and
 * either takes over the rows of a finished background parse or parses the file itself. The
 * background work is optional: PrepareItems makes a batch shared by the table and a step routine,
 * and Step starts one detached thread a file. Load drops the batch when it ends, so PrepareItems
 * and its steps have to run before Load to be of use.
 */
#include "data/tables/item_meta_data.h"

#include <system_error>
#include <thread>

#include "engine/log.h"

namespace tmb {

namespace {

// Indexed by ItemType, so the order has to follow that enum. If ITEM_TYPE_MAX grew without a new
// entry here, the added slot would be a null pointer, which the constructor cannot assign to a
// std::string.
const char* const kItemFiles[ITEM_TYPE_MAX] = {
    "Cat.xml",        "CatDeco.xml", "Product.xml",   "Appliance.xml", "Farm.xml",
    "Decoration.xml", "Tree.xml",    "RoomTheme.xml", "Desire.xml",    "",
    "Utility.xml",    "Special.xml",
};

}  // namespace

TMBGlobalItemMetaData::TMBGlobalItemMetaData() {
  for (int i = 0; i < ITEM_TYPE_MAX; ++i) filePaths_[static_cast<size_t>(i)] = kItemFiles[i];
}

TMBGlobalItemMetaData::~TMBGlobalItemMetaData() = default;

// ---------------------------------------------------------------------------------------------
// Loading

namespace {

// Both branches give the same pointer type, so callers need not know where the row lives. A row
// made without an arena is a plain heap object, which CreateItemData relies on.
template <class Row>
TMBRowPtr<TMBItemMetaDataBase> NewItemRowOf(TMBRowArena* arena) {
  if (arena) return TMBNewRow<Row>(*arena);
  return TMBRowPtr<TMBItemMetaDataBase>(new Row());
}

// An empty row of the kind, in the arena when one is given; none for a kind without rows.
TMBRowPtr<TMBItemMetaDataBase> NewItemRow(ItemType kind, TMBRowArena* arena) {
  switch (kind) {
    case ITEM_TYPE_CAT:
      return NewItemRowOf<TMBCatMetaData>(arena);
    case ITEM_TYPE_CAT_DECO:
      return NewItemRowOf<TMBCatDecoMetaData>(arena);
    case ITEM_TYPE_PRODUCT:
      return NewItemRowOf<TMBProductMetaData>(arena);
    case ITEM_TYPE_APPLIANCE:
      return NewItemRowOf<TMBApplianceMetaData>(arena);
    case ITEM_TYPE_FARM:
      return NewItemRowOf<TMBFarmMetaData>(arena);
    case ITEM_TYPE_DECORATION:
      return NewItemRowOf<TMBDecorationMetaData>(arena);
    case ITEM_TYPE_TREE:
      return NewItemRowOf<TMBTreeMetaData>(arena);
    case ITEM_TYPE_ROOM:
      return NewItemRowOf<TMBRoomThemeMetaData>(arena);
    case ITEM_TYPE_DESIRE:
      return NewItemRowOf<TMBDesireMetaData>(arena);
    case ITEM_TYPE_EMOTION:
      return NewItemRowOf<TMBEmotionMetaData>(arena);
    case ITEM_TYPE_UTILITY:
      return NewItemRowOf<TMBUtilityMetaData>(arena);
    case ITEM_TYPE_SPECIAL:
      return NewItemRowOf<TMBSpecialItemMetaData>(arena);
    default:
      return nullptr;
  }
}

// No item is keyed 0, which the item ids reserve for none: a row keyed so is refused as a duplicate key
// is (the walk leaves out one without its ID).
void RefuseUnkeyed(int32_t id) {
  if (TMBItemMetaDataBase::InvalidItem(id)) throw TMBTableError("row keyed 0 by its \"ID\"");
}

}  // namespace

std::unique_ptr<TMBItemMetaDataBase> TMBGlobalItemMetaData::CreateItemData(ItemType kind,
                                                                           const TMBTableRow& element) {
  // The null arena matters: release() hands the row to a unique_ptr that will delete it, which is
  // right for a heap row and wrong for one placed in an arena.
  std::unique_ptr<TMBItemMetaDataBase> row(NewItemRow(kind, nullptr).release());
  if (row) row->FillData(element);
  return row;
}

// Static and free of table state, which lets the background threads of Step call it while the
// table is in use elsewhere.
void TMBGlobalItemMetaData::ParseItems(
    ItemType kind, std::string& text,
    const std::function<void(std::unique_ptr<TMBItemMetaDataBase>)>& callback) {
  size_t started = 0;
  auto onRow = [&](const TMBTableRow& element) {
    auto row = CreateItemData(kind, element);
    if (row && callback) callback(std::move(row));
  };
  const int k = static_cast<int>(kind);
  // A kind outside the list gets an empty file name instead of an index past the end of
  // kItemFiles.
  const char* fileName = k >= 0 && k < ITEM_TYPE_MAX ? kItemFiles[k] : "";
  TMBWalkAttributeRows(text, "Element", TMBKeyColumn("ID").Of(fileName), onRow, started);
}

void TMBGlobalItemMetaData::LoadMetaData(const std::string& path,
                                         const std::function<void(std::string&)>& callback) {
  // The read itself checks that a regular file exists (fstat on the opened file).
  std::string text;
  // The callback gets the text by mutable reference, so it may parse it in place. It is not called
  // when the read fails, and an empty callback is accepted.
  if (TMBReadTableFile(path, text) && callback) callback(text);
}

// Fills one dictionary, from the pre-parse if its text still matches the file, otherwise by
// parsing here. `kind` is used as an index unchecked; Load passes 0 to ITEM_TYPE_MAX - 1.
void TMBGlobalItemMetaData::LoadData(int kind) {
  const std::string& fileName = filePaths_[static_cast<size_t>(kind)];
  if (fileName.empty()) return;
  ItemDictionary& dictionary = _itemDataDictionaries[static_cast<size_t>(kind)];
  // Read as LoadMetaData reads, into room that is not zero-filled first.
  TMBTableText text;
  if (!TMBReadTableFile(GetMetaFilePath(fileName), text)) return;
  size_t added = 0;
  try {
    // A finished pre-parse of exactly this text gives the same rows; take them over.
    if (prepared_) {
      const std::shared_ptr<PreparedParse>& slot = prepared_->slots[static_cast<size_t>(kind)];
      // The acquire load pairs with the release store at the end of the thread in Step, so `rows`
      // and `text` must not be looked at before `finished` is seen true. A parse that failed has
      // no rows and falls through to the parse below, which reports the error.
      if (slot && slot->finished.load(std::memory_order_acquire) && slot->rows && slot->text == text.view()) {
        ++preparedKindsUsed_;
        dictionary.Reserve(dictionary.size() + slot->rows->size());
        for (auto& row : *slot->rows) {
          // The id is copied out first: in a single call, the move of `row` could happen before
          // `row->itemId` was read.
          const int32_t id = row->itemId;
          RefuseUnkeyed(id);
          dictionary.Add(id, std::move(row));
          ++added;
        }
        // Leaves the slot without rows, so the moved-out pointers cannot be taken a second time.
        slot->rows.reset();
        return;
      }
    }
    // The rows take their room from the dictionary's arena, not one allocation each.
    size_t started = 0, seen = 0;
    auto onRow = [&](const TMBTableRow& element) {
      // The row count comes with the element, so the room is reserved when the first row arrives
      // and not before the walk.
      if (seen++ == 0) dictionary.Reserve(dictionary.size() + element.walkRows());
      TMBRowPtr<TMBItemMetaDataBase> row = NewItemRow(static_cast<ItemType>(kind), &dictionary.arena());
      if (!row) return;
      // `text` ends with this function while the rows stay in the dictionary, hence the texts go
      // to the dictionary's arena.
      row->FillData(element.KeepingTextsIn(dictionary.arena()));
      const int32_t id = row->itemId;
      RefuseUnkeyed(id);
      dictionary.Add(id, std::move(row));
      ++added;
    };
    TMBWalkAttributeRows(text, "Element", TMBKeyColumn("ID").Of(fileName), onRow, started);
  } catch (const std::exception& error) {
    // `added` grows only after a successful Add. If the third row throws, this passes 3 as the
    // failing row and 2 as the rows added; those two stay in the dictionary, and Load goes on with
    // the next kind.
    TMBReportTableFailure(fileName, added + 1, error.what(), added);
  }
}

void TMBGlobalItemMetaData::Load() {
  preparedKindsUsed_ = 0;
  for (int kind = 0; kind < ITEM_TYPE_MAX; ++kind) LoadData(kind);
  // Ends a pre-parse still running; results not yet used are dropped.
  prepared_.reset();
}

// ---------------------------------------------------------------------------------------------
// Pre-parse

TMBGlobalItemMetaData::PrepareRoutine TMBGlobalItemMetaData::PrepareItems() {
  // A new batch replaces an earlier one. A routine still holding the old batch notices this in
  // Step and stops; no file is read until Step runs.
  prepared_ = std::make_shared<PreparedBatch>();
  return PrepareRoutine(*this, prepared_);
}

// Works as a small state machine over kind_ and waitingFrame_. The first call just marks the wait
// and returns true; the second handles the first file, moves on and waits again before the next.
// With 11 named files that makes 12 calls, the last returning false, unless the batch is dropped
// earlier.
bool TMBGlobalItemMetaData::PrepareRoutine::Step() {
  while (kind_ < ITEM_TYPE_MAX) {
    const std::string& fileName = table_->filePaths_[static_cast<size_t>(kind_)];
    if (fileName.empty()) {
      ++kind_;
      continue;
    }
    if (!waitingFrame_) {
      // One file per frame.
      waitingFrame_ = true;
      return true;
    }
    waitingFrame_ = false;
    // Load has reset the table's batch, or PrepareItems has replaced it: further parses would not
    // be used. The routine's own shared pointer keeps its batch alive, so the comparison cannot
    // meet a reused address.
    if (table_->prepared_ != batch_) return false;
    // Advanced before the early exits below, so a file that is absent, unreadable or without a
    // thread is passed over and not tried again.
    const int kind = kind_++;
    const std::string path = GetMetaFilePath(fileName);
    if (!TMBTableFileExists(path)) continue;
    std::string text;
    if (!TMBReadTableFile(path, text)) continue;

    auto slot = std::make_shared<PreparedParse>();
    slot->text = std::move(text);
    try {
      // The task owns its slot; the table only looks at it once `finished` is set.
      std::thread([slot, kind] {
        // The thread holds its slot by shared pointer and uses nothing of the routine or the
        // table, so it may outlast both the batch and Load.
        try {
          // Parsing changes the text in place. Working on a copy keeps slot->text as read, which
          // LoadData compares with the file.
          std::string copy = slot->text;
          ItemRows rows;
          ParseItems(static_cast<ItemType>(kind), copy,
                     [&rows](std::unique_ptr<TMBItemMetaDataBase> row) { rows.push_back(std::move(row)); });
          slot->rows = std::move(rows);
        } catch (...) {
          // An exception leaving a thread function would end the program. No rows is the sign of
          // failure here, and rows parsed before the error are discarded with the local list.
          slot->rows.reset();
        }
        // Must stay the last step, and runs after a failure too; otherwise PreparedParsesFinished
        // would never turn true for this slot.
        slot->finished.store(true, std::memory_order_release);
      }).detach();
    } catch (const std::system_error& error) {
      engine::Log::Warning(std::string("item pre-parse: no thread for ") + fileName + ": " + error.what());
      continue;
    }
    // Stored only once the thread has started. A failed start leaves the slot null, which LoadData
    // and PreparedParsesFinished both pass over.
    batch_->slots[static_cast<size_t>(kind)] = std::move(slot);
  }
  return false;
}

// Looks at the slots filled so far, so it can answer true between two steps while files are still
// to be started. It is also true without a pre-parse.
bool TMBGlobalItemMetaData::PreparedParsesFinished() const {
  if (!prepared_) return true;
  for (const auto& slot : prepared_->slots) {
    if (slot && !slot->finished.load(std::memory_order_acquire)) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Queries

const TMBItemMetaDataBase* TMBGlobalItemMetaData::GetData(int32_t itemId) const {
  // Id 5000123 gives kind 5. Id -1000000 gives -1 and is rejected, while -5 gives 0 and is simply
  // looked up among the rows of kind 0.
  const int kind = GetItemType(itemId);
  if (kind < 0 || kind >= ITEM_TYPE_MAX) return nullptr;
  return _itemDataDictionaries[static_cast<size_t>(kind)].Find(itemId);
}

// Gives null when the id belongs to another kind, when no row has it, or when the row is of
// another class; the cast passes a null from GetData through.
template <class Row>
const Row* TMBGlobalItemMetaData::Typed(int32_t itemId, ItemType kind) const {
  if (GetItemType(itemId) != kind) return nullptr;
  return dynamic_cast<const Row*>(GetData(itemId));
}

const TMBCatMetaData* TMBGlobalItemMetaData::GetCatData(int32_t id) const {
  return Typed<TMBCatMetaData>(id, ITEM_TYPE_CAT);
}
const TMBCatDecoMetaData* TMBGlobalItemMetaData::GetCatDecoData(int32_t id) const {
  return Typed<TMBCatDecoMetaData>(id, ITEM_TYPE_CAT_DECO);
}
const TMBProductMetaData* TMBGlobalItemMetaData::GetProductData(int32_t id) const {
  return Typed<TMBProductMetaData>(id, ITEM_TYPE_PRODUCT);
}
const TMBApplianceMetaData* TMBGlobalItemMetaData::GetApplianceData(int32_t id) const {
  return Typed<TMBApplianceMetaData>(id, ITEM_TYPE_APPLIANCE);
}
const TMBFarmMetaData* TMBGlobalItemMetaData::GetFarmData(int32_t id) const {
  return Typed<TMBFarmMetaData>(id, ITEM_TYPE_FARM);
}
const TMBDecorationMetaData* TMBGlobalItemMetaData::GetDecorationData(int32_t id) const {
  return Typed<TMBDecorationMetaData>(id, ITEM_TYPE_DECORATION);
}
const TMBTreeMetaData* TMBGlobalItemMetaData::GetTreeData(int32_t id) const {
  return Typed<TMBTreeMetaData>(id, ITEM_TYPE_TREE);
}
const TMBRoomThemeMetaData* TMBGlobalItemMetaData::GetRoomThemeData(int32_t id) const {
  return Typed<TMBRoomThemeMetaData>(id, ITEM_TYPE_ROOM);
}
const TMBDesireMetaData* TMBGlobalItemMetaData::GetDesireData(int32_t id) const {
  return Typed<TMBDesireMetaData>(id, ITEM_TYPE_DESIRE);
}
const TMBUtilityMetaData* TMBGlobalItemMetaData::GetUtilityData(int32_t id) const {
  return Typed<TMBUtilityMetaData>(id, ITEM_TYPE_UTILITY);
}
const TMBSpecialItemMetaData* TMBGlobalItemMetaData::GetSpecialItemData(int32_t id) const {
  return Typed<TMBSpecialItemMetaData>(id, ITEM_TYPE_SPECIAL);
}

// 0 stands for no set: other kinds and unknown ids get it as well.
int32_t TMBGlobalItemMetaData::GetSetId(int32_t itemId) const {
  switch (GetItemType(itemId)) {
    case ITEM_TYPE_DECORATION:
      if (auto* row = GetDecorationData(itemId)) return row->set_id;
      return 0;
    case ITEM_TYPE_ROOM:
      if (auto* row = GetRoomThemeData(itemId)) return row->set_id;
      return 0;
    default:
      return 0;
  }
}

// Decided by the id's kind alone; whether such a row is loaded is not looked at.
bool TMBGlobalItemMetaData::IsDeployAvailable(int32_t itemId) {
  switch (GetItemType(itemId)) {
    case ITEM_TYPE_APPLIANCE:
    case ITEM_TYPE_FARM:
    case ITEM_TYPE_DECORATION:
    case ITEM_TYPE_TREE:
    case ITEM_TYPE_ROOM:
    case ITEM_TYPE_DESIRE:
    case ITEM_TYPE_UTILITY:
      return true;
    default:
      return false;
  }
}

// Appends to `list` without clearing it, in row order, after a scan of all product rows. The
// pointers stay owned by the table.
void TMBGlobalItemMetaData::GetDataUsingFarmId(std::vector<const TMBProductMetaData*>& list,
                                               int32_t farmId) const {
  for (const auto& row : _itemDataDictionaries[ITEM_TYPE_PRODUCT].rows()) {
    if (auto* product = dynamic_cast<const TMBProductMetaData*>(row.get());
        product && product->farm == farmId) {
      list.push_back(product);
    }
  }
}

// Appends in the same way as GetDataUsingFarmId.
void TMBGlobalItemMetaData::GetEmotionDataUsingEmotionType(std::vector<const TMBEmotionMetaData*>& list,
                                                           TMBCat::EmotionType type) const {
  for (const auto& row : _itemDataDictionaries[ITEM_TYPE_EMOTION].rows()) {
    if (auto* emotion = dynamic_cast<const TMBEmotionMetaData*>(row.get());
        emotion && emotion->emotionType == type) {
      list.push_back(emotion);
    }
  }
}

const std::vector<TMBRowPtr<TMBItemMetaDataBase>>& TMBGlobalItemMetaData::Rows(ItemType kind) const {
  // A static empty list, so that a reference can be returned for a kind out of range too.
  static const std::vector<TMBRowPtr<TMBItemMetaDataBase>> none;
  if (kind < 0 || kind >= ITEM_TYPE_MAX) return none;
  return _itemDataDictionaries[static_cast<size_t>(kind)].rows();
}

// The list is the caller's own, but the rows it points to remain the table's.
std::vector<const TMBItemMetaDataBase*> TMBGlobalItemMetaData::GetCollection(ItemType kind) const {
  std::vector<const TMBItemMetaDataBase*> list;
  if (kind < 0 || kind >= ITEM_TYPE_MAX) return list;
  const auto& rows = _itemDataDictionaries[static_cast<size_t>(kind)].rows();
  list.reserve(rows.size());
  for (const auto& row : rows) list.push_back(row.get());
  return list;
}

}  // namespace tmb

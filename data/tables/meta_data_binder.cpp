#include "data/tables/meta_data_binder.h"

#include "core/buffs.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "data/tables/table_common.h"
#include "engine/log.h"

namespace tmb {

TMBMetaDataBinder::TMBMetaDataBinder()
    : itemMetaData_(std::make_unique<TMBGlobalItemMetaData>()),
      catFreeActMetaData_(std::make_unique<TMBGlobalCatFreeActMetaData>()),
      catMotionMetaData_(std::make_unique<TMBGlobalCatMotionMetaData>()),
      catHobbyMetaData_(std::make_unique<TMBGlobalCatHobbyMetaData>()),
      catLinesMetaData_(std::make_unique<TMBGlobalCatLinesMetaData>()),
      friendlyMetaData_(std::make_unique<TMBGlobalFriendlyMetaData>()),
      roomTableMetaData_(std::make_unique<TMBGlobalRoomTableMetaData>()),
      levelTableMetaData_(std::make_unique<TMBGlobalLevelTableMetaData>()),
      bistroMenuMetaData_(std::make_unique<TMBGlobalBistroMenuMetaData>()),
      luckyBoxMetaData_(std::make_unique<TMBGlobalLuckyBoxTableMetaData>()),
      pigCatMetaData_(std::make_unique<TMBGlobalPigCatMetaData>()),
      cashShopMetaData_(std::make_unique<TMBGlobalCashShopMetaData>()),
      userTipMetaData_(std::make_unique<TMBGlobalUserTipMetaData>()),
      textFilter_(std::make_unique<TMBGlobalTextFilter>()),
      constTableMetaData_(std::make_unique<TMBGlobalConstTableMetaData>()),
      passiveSkillMetaData_(std::make_unique<TMBGlobalPassiveSkillMetaData>()),
      concertRewardMetaData_(std::make_unique<TMBGlobalConcertRewardTableMetaData>()),
      eventTableMetaData_(std::make_unique<TMBGlobalEventTableMetaData>()),
      shopItemContainer_(std::make_unique<TMBGlobalShopItemContainer>(itemMetaData_.get())),
      textTable_(std::make_unique<TMBGlobalTextTable>()) {}

// The router may already be gone (the game's binder outlives any one global binder); the event holds
// its subscribers weakly, so nothing needs to be taken back here.
TMBMetaDataBinder::~TMBMetaDataBinder() = default;

TMBMetaDataBinder& TMBMetaDataBinder::instance() {
  static TMBMetaDataBinder binder;
  return binder;
}

void InstallMetaDataBinderSeam() {
  TMBGlobalBinder::metaDataBinder.Fill([](TMBGlobalBinder& binder) {
    if (TMBGlobalEventRouter* router = binder.router()) TMBMetaDataBinder::instance()._init(*router);
  });
  // The core's input filters and buff arithmetic sit below the tables and read them through these.
  TMBGlobalUtil::forbiddenWords.Fill([] { return TMBMetaDataBinder::instance().forbiddenWords(); });
  TMBSpecialItemBuffContainer::specialItemValue.Fill([](int32_t itemId) -> std::optional<float> {
    const TMBSpecialItemMetaData* row =
        TMBMetaDataBinder::instance().itemMetaData().GetSpecialItemData(itemId);
    if (!row) return std::nullopt;
    return row->value;
  });
}

void TMBMetaDataBinder::_init(TMBGlobalEventRouter& router) {
  // A registration on an earlier router goes only while that router stands: it may have been
  // destroyed with its global binder.
  router_ = &router;
  loading_.Clear();
  loading_.On(router.evt_MetaDataLoadingEnded, this, &TMBMetaDataBinder::OnMetaDataLoadingEnded);
}

void TMBMetaDataBinder::OnMetaDataLoadingEnded() {
  // Loading order matters: the shop container reads the item table; the texts come first, for the
  // rows that keep a localised name.
  TMBMetaTable* const tables[] = {
      textTable_.get(),          itemMetaData_.get(),         catFreeActMetaData_.get(),
      catMotionMetaData_.get(),  catHobbyMetaData_.get(),     catLinesMetaData_.get(),
      friendlyMetaData_.get(),   roomTableMetaData_.get(),    levelTableMetaData_.get(),
      bistroMenuMetaData_.get(), luckyBoxMetaData_.get(),     pigCatMetaData_.get(),
      cashShopMetaData_.get(),   userTipMetaData_.get(),      textFilter_.get(),
      constTableMetaData_.get(), passiveSkillMetaData_.get(), concertRewardMetaData_.get(),
      eventTableMetaData_.get(), shopItemContainer_.get(),
  };
  if (!loaded_) {
    TMBTableFolderScope folder(TMBTableEnv::DataFolder());
    for (TMBMetaTable* table : tables) {
      try {
        table->Load();
      } catch (const std::exception& error) {
        // Tables contain their own failures; this guards the rest of the list against anything else.
        engine::Log::Error(std::string("data table load failed: ") + error.what());
      }
    }
    loaded_ = true;
    KeepForbiddenWords();
  }
  // Called from this router's own firing, so it is alive here; it is not kept afterwards.
  loading_.Clear();
  router_ = nullptr;
}

void TMBMetaDataBinder::KeepForbiddenWords() {
  // An empty word is found in every text: a row that lost its word would refuse every name and
  // message, so it is left out.
  std::vector<std::string> nicks, chats;
  auto take = [](std::vector<std::string>& words, const std::string& word, const char* file, int32_t id) {
    if (!word.empty()) {
      words.push_back(word);
      return;
    }
    engine::Log::Warning(std::string(file) + ": the row with ID " + std::to_string(id) +
                         " has no word; left out of the filter");
  };
  for (const TMBNickFilterData& row : textFilter_->Nicks()) take(nicks, row.nick, "FilterNick.xml", row.id);
  for (const TMBChatFilterData& row : textFilter_->Chats()) take(chats, row.chat, "FilterChat.xml", row.id);
  forbiddenWords_.store(
      std::make_shared<const TMBForbiddenWords>(TMBForbiddenWords::Of(std::move(nicks), std::move(chats))));
}

}  // namespace tmb

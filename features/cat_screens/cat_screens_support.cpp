#include "features/cat_screens/cat_screens_support.h"

#include <any>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/ok_procedure.h"
#include "core/text.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/user_info.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/item_rows.h"
#include "data/tables/meta_data_binder.h"
#include "features/quests/quest_collection.h"
#include "features/quests/quest_context.h"
#include "ui/windows/standard_dialogs.h"

namespace tmb::cat_screens {

TMBGlobalEventRouter* Router() {
  return TMBGlobalBinder::Existing() ? GlobalRouter() : nullptr;
}

TMBGlobalCatContainer* Cats() {
  TMBGameContextBinder* ctx = TMBGameContextBinder::Existing();
  return ctx ? ctx->catContainer() : nullptr;
}

TMBQuestContext* Quests() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  return b ? b->QuestContext() : nullptr;
}

TMBNetwork* Network() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  return b ? b->Network() : nullptr;
}

TMBGlobalUserInfo* Info() {
  return TMBGlobalBinder::Existing() ? GlobalUserInfo() : nullptr;
}

const TMBCatMetaData* Kind(int32_t catId) {
  return dynamic_cast<const TMBCatMetaData*>(TMBMetaDataBinder::instance().itemMetaData().GetData(catId));
}

const TMBQuestItem* QuestOf(int32_t questId) {
  TMBQuestCollection* quests = TMBQuestCollection::instance();
  return quests && questId > 0 ? quests->Get(questId) : nullptr;
}

int32_t PlayerLevel() {
  const TMBGlobalUserInfo* info = Info();
  return info ? info->MyInfo.Level() : 0;
}

bool QuestReady(int32_t questId) {
  const TMBQuestContext* quests = Quests();
  if (!quests || questId <= 0) return false;
  const int64_t qguid = quests->FindQGuid(questId);
  return qguid >= 1 && quests->IsAllComponentsCompleted(qguid);
}

void Notice(const std::string& title, const std::string& text, bool positive) {
  if (TMBGlobalEventRouter* r = Router()) r->evt_NotifyPopupShow.Fire(title, text, nullptr, positive);
}

void Ask(const std::string& title, const std::string& text, std::function<void()> ok) {
  TMBGlobalEventRouter* r = Router();
  if (!r) return;
  r->evt_OKCancelPopupShow.Fire(title, text, std::make_shared<TMBUIOKProcedure>(std::move(ok)),
                                TMBUIWindowOKCancel_AutoCloseTag::None, std::any(), true);
}

std::string NameWithParticle(const std::string& name, std::string (*particle)(std::string_view)) {
  const std::string named = particle(name);
  return TMBMarkup::Escape(name) + named.substr(name.size());
}

bool& DetailOpenReserved() {
  static bool reserved = false;
  return reserved;
}

}  // namespace tmb::cat_screens

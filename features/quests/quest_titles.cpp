// The placeholders of quest titles and texts: cat names and cat orders by id, with the Korean particle
// that fits the name's last syllable.

#include <string>
#include <string_view>

#include "core/global_util.h"
#include "core/text.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/tables/cat_tables.h"
#include "data/tables/meta_data_binder.h"
#include "features/quests/quest_controller.h"
#include "world/base/tables.h"

namespace tmb {

namespace quest_titles_detail {

// Replaces every occurrence, resuming after the inserted text so that a replacement containing the
// tag is not expanded again: "a" to "aa" in "ba" gives "baa", and the next search starts at 3 and
// ends. An empty tag would match at every position and never finish, hence the early return.
void ReplaceAllIn(std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// A name the player gave is shown as written, its particle chosen by the name itself.
void ReplaceCatTags(std::string& text, int32_t id, const std::string& name) {
  if (text.find('{') == std::string::npos) return;
  // The closing brace is part of each tag searched for, so id 1 does not match inside
  // {CatName#12}.
  const std::string n = std::to_string(id);
  using U = TMBGlobalUtil;
  const std::string shown = TMBMarkup::Escape(name);
  // The particle is picked from the raw name, since escaping could change its ending, then cut off
  // and added to the escaped form. A 6-byte name returned as 9 bytes yields the last 3. This
  // relies on the helpers returning the name unchanged at the front.
  auto withParticle = [&](const std::string& named) { return shown + named.substr(name.size()); };
  ReplaceAllIn(text, "{CatName#" + n + "}", shown);
  ReplaceAllIn(text, "{CatNameIKA#" + n + "}", withParticle(U::AddKoreanIKA(name)));
  ReplaceAllIn(text, "{CatNameEUNNEUN#" + n + "}", withParticle(U::AddKoreanEUNNEUN(name)));
  ReplaceAllIn(text, "{CatNameEULREUL#" + n + "}", withParticle(U::AddKoreanEULREUL(name)));
  ReplaceAllIn(text, "{CatNameWAKWA#" + n + "}", withParticle(U::AddKoreanWAKWA(name)));
  ReplaceAllIn(text, "{CatNameAYA#" + n + "}", withParticle(U::AddKoreanAYA(name)));
}

}  // namespace quest_titles_detail

std::string TMBControllerQuest::ReplaceTitle(std::string_view source) {
  namespace qt = quest_titles_detail;
  std::string text(source);
  if (text.find('{') == std::string::npos) return text;
  // Owned cats go first: their tags are already gone when the item table is applied, so table
  // names fill in only what is left.
  if (TMBGameContextBinder* g = TMBGameContextBinder::Existing())
    if (TMBGlobalCatContainer* cats = g->catContainer())
      for (const auto& cat : cats->CatProperties())
        if (cat) qt::ReplaceCatTags(text, cat->catId, cat->Name());
  for (const TMBItemMetaDataBase* item : world::Items().GetCollection(ITEM_TYPE_CAT))
    if (item) qt::ReplaceCatTags(text, item->itemId, item->name);
  using U = TMBGlobalUtil;
  for (const auto& order : TMBMetaDataBinder::instance().catHobbyMetaData().OrderDatas()) {
    if (!order || text.find('{') == std::string::npos) continue;
    const std::string n = std::to_string(order->id);
    // An order without a name counts as empty, so its plain tag disappears from the text.
    const std::string name = order->name.value_or("");
    qt::ReplaceAllIn(text, "{CatOrder#" + n + "}", name);
    qt::ReplaceAllIn(text, "{CatOrderIKA#" + n + "}", U::AddKoreanIKA(name));
    qt::ReplaceAllIn(text, "{CatOrderEUNNEUN#" + n + "}", U::AddKoreanEUNNEUN(name));
    qt::ReplaceAllIn(text, "{CatOrderEULREUL#" + n + "}", U::AddKoreanEULREUL(name));
    qt::ReplaceAllIn(text, "{CatOrderWAKWA#" + n + "}", U::AddKoreanWAKWA(name));
  }
  // Tags whose id matched no cat or order are still in the text as written.
  return text;
}

}  // namespace tmb

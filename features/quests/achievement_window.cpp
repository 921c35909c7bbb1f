/*
 * Runs the achievement window: tab 0 lists the weekly achievements and tabs 1 to 4 list one quest
 * category each, with the tiers of an ordinary achievement gathered into one row. Entries turns
 * definitions and server quest state into Achievement records, Refresh lays them out as tops and
 * heights, and BindVisibleRows attaches pooled rows to the layouts near the viewport. Bound rows
 * keep pointers into rowLayouts_, so they must be unbound before that vector is rebuilt. Update
 * carries out pending refreshes and, once a second, the countdown and the marking of rows as seen.
 * The last tab and the scroll positions are static, so they outlive a window.
 */
#include "features/quests/achievement_window.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/text.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/house_containers.h"
#include "data/state/state_common.h"
#include "data/state/user_info.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/small_tables.h"
#include "engine/base/text.h"
#include "engine/log.h"
#include "engine/object_template.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/quests/achievement_badges.h"
#include "features/quests/quest_collection.h"
#include "features/quests/quest_context.h"
#include "features/quests/quest_controller.h"
#include "features/quests/quest_variables.h"
#include "features/quests/quest_view_parts.h"
#include "protocol/front/network.h"
#include "protocol/quest.tmb.h"
#include "ui/windows/framework/full_screen_frame.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/framework/native_atlas.h"
#include "ui/windows/framework/picture_marks.h"
#include "world/base/tables.h"

namespace tmb {

using engine::SceneObject;
using engine::Vector2;
namespace ui = engine::ui;

namespace achievement_window_detail {

using namespace quest_view_parts;

constexpr const char* kQuestAtlas = "UI/Atlas/TMB_Quest";
// The value of a component's Complete() that marks it as done; progress then shows the full target
// whatever count is stored.
constexpr const char* kDone = "Y";

TMBQuestVariables* Variables() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  return b ? b->QuestVariables() : nullptr;
}
// The tick in Update runs on unscaled time, so pausing or slowing the game's time scale does not
// hold up the weekly countdown.
float UnscaledNow() {
  return engine::Time::Current().unscaled_time();
}

// Missing text and text that does not parse both end as no value, so callers need a single
// fallback.
std::optional<int32_t> ParseInt(const std::optional<std::string>& s) {
  return s ? base::ParseWhole<int32_t>(*s) : std::nullopt;
}

// An achievement's progress is measured by the first element of its first component's condition.
// Here Arg1 names the variable counted and Arg2 holds the target. Null if any link in that chain
// is missing.
const TMBQuestConditionElement* FirstCompletionElement(const TMBQuestItem* quest) {
  if (!quest || quest->Components().empty() || !quest->Components().front()) return nullptr;
  const TMBQuestCondition* c = quest->Components().front()->Condition();
  return c ? c->GetFirstElement() : nullptr;
}

// Tells where an ordinary achievement's count lives: with local variables it is the server
// component's Arg1, without them it is the global variable named by the condition.
// GeneralSortProgress and MakeEntry must both go by this, or the order and the gauge would
// disagree.
bool DeclaresLocals(const TMBQuestItem* quest) {
  return quest && !quest->Components().empty() && quest->Components().front() &&
         !quest->Components().front()->LocalVariables().empty();
}

// Looks up component number 1 of a running quest. Guids below 1 stand for no quest and give null,
// so callers can pass on a failed lookup unchecked.
MsgPtr<QuestComponent> FirstServerComponent(int64_t qguid) {
  TMBQuestContext* c = Context();
  if (!c || qguid < 1) return nullptr;
  return c->FindComponent(c->FindQCGuid(qguid, 1));
}

// A missing name or missing variables count as 0, which reads as no progress.
int32_t GlobalVar(const std::optional<std::string>& name) {
  TMBQuestVariables* v = Variables();
  return v && name ? v->GetGlobal(*name) : 0;
}

// What the player owns, reckoned as the set counts the gauges show reckon it.
std::vector<int32_t> OwnedItemIds() {
  TMBGameContextBinder* g = TMBGameContextBinder::Existing();
  TMBGlobalTreeContainer* trees = g ? g->treeContainer() : nullptr;
  return TMBQuestVariables::OwnedItemIds(trees ? trees->tree() : nullptr);
}

const char* CategoryIcon(TMBQuestItem::Categories c) {
  switch (c) {
    case TMBQuestItem::Categories::Food:
      return "Quest_Icon_Produce";
    case TMBQuestItem::Categories::Cat:
      return "Quest_Icon_Cat";
    case TMBQuestItem::Categories::Tree:
      return "Quest_Icon_Deco";
    case TMBQuestItem::Categories::Friend:
      return "Quest_Icon_Social";
    default:
      return "Quest_Icon_Etc";
  }
}

ui::Text* Label(SceneObject* root, std::string_view path) {
  return root ? frame_parts::LabelOf(root, path) : nullptr;
}
// Does nothing for a null root or a path that is not there, so BindRow can switch parts that one
// of the row layouts lacks.
void SetActive(SceneObject* root, std::string_view path, bool on) {
  if (SceneObject* o = root ? root->FindChild(std::string(path)) : nullptr) o->SetActive(on);
}

}  // namespace achievement_window_detail

namespace awd = achievement_window_detail;

// ---- weekly titles ----

std::string TMBUIWeeklyAchievementListItem::GetTitle(int32_t questId) {
  // Fills the placeholders of a weekly title from the server component: depending on the code,
  // Arg2 is the id of a product, cat, bistro menu or farm, while WA_ConsLogin uses Arg3. Without a
  // definition or a component the title is empty; if the id leads nowhere the title comes back
  // unfilled.
  const TMBQuestCollection* collection = TMBQuestCollection::instance();
  const TMBQuestItem* def = collection ? collection->Get(questId) : nullptr;
  TMBQuestContext* c = awd::Context();
  if (!def || !c) return "";
  MsgPtr<QuestComponent> comp = awd::FirstServerComponent(c->FindQGuid(questId));
  if (!comp) return "";
  const std::string& title = def->Title();
  const std::string& code = def->Code();
  const int32_t arg2 = comp->Arg2();
  const TMBGlobalItemMetaData& items = world::Items();
  if (code == "WA_Produce" || code == "WA_Sell") {
    const auto* product = dynamic_cast<const TMBProductMetaData*>(items.GetData(arg2));
    if (!product) return title;
    // The product's farm is a second lookup by id. A missing farm leaves its place in the title
    // empty instead of giving up the product's name.
    const TMBItemMetaDataBase* farm = items.GetData(product->farm);
    return TMBFormat(title, farm ? farm->name : std::string(), product->name);
  }
  if (code == "WA_CatOrder" || code == "WA_CatMiniGame0" || code == "WA_CatMiniGame1") {
    TMBGameContextBinder* g = TMBGameContextBinder::Existing();
    TMBGlobalCatContainer* cats = g ? g->catContainer() : nullptr;
    // The cat's name is escaped because BindRow runs the finished title through
    // ConvertColorMarkup, where markup characters in a name would otherwise take effect.
    if (cats)
      for (const auto& cat : cats->CatProperties())
        if (cat && cat->catId == arg2) return TMBFormat(title, TMBMarkup::Escape(cat->Name()));
    return title;
  }
  if (code == "WA_BistroOrder") {
    // Arg2 is a menu id here, not an item id, so the product is reached through the menu's
    // productId.
    const TMBBistroMenuMetaData* menu =
        TMBMetaDataBinder::instance().bistroMenuMetaData().GetBistroMenuData(arg2);
    const auto* product =
        menu ? dynamic_cast<const TMBProductMetaData*>(items.GetData(menu->productId)) : nullptr;
    return product ? TMBFormat(title, product->name) : title;
  }
  if (code == "WA_FriendFurnitureHelp") {
    const auto* farm = dynamic_cast<const TMBFarmMetaData*>(items.GetData(arg2));
    return farm ? TMBFormat(title, farm->name) : title;
  }
  if (code == "WA_ConsLogin") return TMBFormat(title, comp->Arg3());
  return title;
}

// ---- statics ----

const std::array<const char*, TMBUIFSWindowQuestAchievement::kTabCount>&
TMBUIFSWindowQuestAchievement::TabCaptions() {
  // The index is the tab number. Tab 0 is the weekly list, and the others must keep the order of
  // the category numbers, since Entries compares a definition's category with the tab directly.
  static const std::array<const char*, kTabCount> captions{"주간", "음식", "고양이", "나무", "친구"};
  return captions;
}

const std::vector<PassiveType>& TMBUIFSWindowQuestAchievement::HeaderSkills() {
  static const std::vector<PassiveType> skills{PASSIVE_QUEST_ALL, PASSIVE_QUEST_ALL_PER};
  return skills;
}

// Static, so a window opened later starts on the tab the previous one was closed on.
int& TMBUIFSWindowQuestAchievement::lastTab() {
  static int tab = 0;
  return tab;
}

std::array<float, TMBUIFSWindowQuestAchievement::kTabCount>& TMBUIFSWindowQuestAchievement::positions() {
  // Normalized scroll positions, one for each tab; 1 is the top, so a list not yet visited opens
  // there.
  static std::array<float, kTabCount> p{1, 1, 1, 1, 1};
  return p;
}

// ---- entries ----

float TMBUIFSWindowQuestAchievement::GeneralSortProgress(const TMBQuestItem* tier) {
  // A group with no tier under way gets -1, which places it below groups that are under way but
  // still at 0.
  if (!tier) return -1;
  const TMBQuestConditionElement* e = awd::FirstCompletionElement(tier);
  if (!e || !e->Arg2()) return 0;
  const std::optional<float> target = base::ParseWhole<float>(*e->Arg2());
  // Rules out a division by zero; a missing or unreadable target has already returned 0 or does so
  // here.
  if (!target || *target <= 0) return 0;
  // The fraction is not capped: a global count of 12 against a target of 10 gives 1.2 and sorts
  // ahead of a finished local component, which gives exactly 1. Negative counts are raised to 0.
  if (!awd::DeclaresLocals(tier)) return static_cast<float>(std::max(awd::GlobalVar(e->Arg1()), 0)) / *target;
  TMBQuestContext* c = awd::Context();
  MsgPtr<QuestComponent> comp = c ? awd::FirstServerComponent(c->FindQGuid(tier->Id())) : nullptr;
  if (!comp) return 0;
  if (comp->Complete() == awd::kDone) return 1;
  return static_cast<float>(comp->Arg1()) / *target;
}

// Joins a definition with the server's state for one row. `group` is the quest id for a weekly
// entry and the tens of the tier ids for an ordinary one. `quest` may be null; the entry then has
// no title, icon or reward of its own.
TMBUIFSWindowQuestAchievement::Achievement TMBUIFSWindowQuestAchievement::MakeEntry(
    int32_t group, const TMBQuestItem* quest, int32_t stars, int32_t tiers, bool cleared, int32_t level,
    bool weekly) {
  Achievement a;
  a.group = group;
  a.quest = quest;
  a.stars = stars;
  a.tiers = tiers;
  a.cleared = cleared;
  a.level = level;
  a.weekly = weekly;
  TMBQuestContext* c = awd::Context();
  // Stays 0 when the quest is not found or cannot be asked for; the component lookup and the claim
  // test below both treat that as not running.
  const int64_t qguid = c && quest ? c->FindQGuid(quest->Id()) : 0;
  a.questGuid = qguid;
  MsgPtr<QuestComponent> comp = awd::FirstServerComponent(qguid);
  const TMBQuestConditionElement* e = awd::FirstCompletionElement(quest);
  int32_t target = 0;
  // A weekly target comes from the server component's Arg3 and may differ from the definition's,
  // which serves as the fallback when there is no component.
  if (weekly && comp)
    target = comp->Arg3();
  else if (e)
    target = awd::ParseInt(e->Arg2()).value_or(0);
  int32_t raw = 0;
  if (weekly) {
    raw = cleared ? target : !comp ? 0 : comp->Complete() == awd::kDone ? target : comp->Arg1();
  } else if (e) {
    // Cleared or done shows a full gauge without reading the counter. Otherwise the count comes
    // from the component or from the global variable, as DeclaresLocals decides.
    if (cleared || (comp && comp->Complete() == awd::kDone))
      raw = target;
    else if (awd::DeclaresLocals(quest))
      raw = comp ? comp->Arg1() : 0;
    else
      raw = awd::GlobalVar(e->Arg1());
  }
  // Keeps the shown count within the target, so 37 of 30 reads 30/30. The upper bound is raised to
  // at least 0 because std::clamp is undefined when its bounds are reversed, as a negative target
  // would make them.
  a.progress = std::clamp(raw, 0, std::max(target, 0));
  a.target = target;
  const TMBGlobalUserInfo* u = GlobalUserInfo();
  // With no user info the level counts as 0, so an entry that requires level 1 or more shows as
  // locked.
  a.locked = (u ? u->MyInfo.Level() : 0) < level;
  // False for an ordinary tier that has no server component and is not cleared. BindRow then keeps
  // the template's own gauge text and width instead of showing 0.
  a.hasProgress = comp != nullptr || cleared || weekly;
  a.claim = !cleared && qguid >= 1 && c && c->IsAllComponentsCompleted(qguid);
  // A condition of this form counts the owned items of a shop set, and the row lists them by name.
  // The prefix is 13 characters long, so "SetItemCount#42" leaves "42", the set's id.
  if (e && e->Arg1() && e->Arg1()->starts_with("SetItemCount#")) {
    if (const std::optional<int32_t> set = awd::ParseInt(e->Arg1()->substr(13))) {
      if (const auto* setItems = TMBMetaDataBinder::instance().shopItemContainer().GetItemsData(*set)) {
        // Fetched once for the whole set and then searched for each item, so the check marks all
        // come from the same moment.
        const std::vector<int32_t> owned = awd::OwnedItemIds();
        for (const TMBItemMetaDataBase* item : *setItems)
          if (item)
            a.items.push_back(
                {item->name, std::find(owned.begin(), owned.end(), item->itemId) != owned.end()});
      }
    }
  }
  return a;
}

// Builds the rows of one tab afresh. Weekly entries come out in ascending quest id; ordinary ones
// are grouped by tier and sorted. The result is empty without a collection or a context.
std::vector<TMBUIFSWindowQuestAchievement::Achievement> TMBUIFSWindowQuestAchievement::Entries(int tab) {
  std::vector<Achievement> out;
  const TMBQuestCollection* collection = TMBQuestCollection::instance();
  TMBQuestContext* c = awd::Context();
  if (!collection || !c) return out;
  using Types = TMBQuestCollection::Types;
  if (tab == 0) {
    std::map<int32_t, bool> weekly;  // quest id -> cleared, in ascending id order
    auto take = [&](const std::map<int32_t, MsgPtr<Quest>>& table, bool cleared) {
      // Weekly quests whose expiry has passed may still stand in the tables; they are left out
      // here, which is also how an expired one leaves the list on the next refresh.
      for (const auto& [id, q] : table)
        if (q && TMBQuestCollection::Type(id) == Types::WeeklyAchievement &&
            awd::CoolTime(q->ExpireTime()) > 0)
          weekly.emplace(id, cleared);
    };
    // The quests under way go first because emplace keeps the entry already present: an id found
    // in both tables is shown as not yet cleared.
    take(c->NowDoingDictionary(), false);
    take(c->CompletedDictionary(), true);
    for (const auto& [id, cleared] : weekly)
      out.push_back(MakeEntry(id, collection->Get(id), 0, 0, cleared, 0, true));
    return out;
  }
  // Groups of tiers, in the order their first definition stands.
  std::vector<std::pair<int32_t, std::vector<const TMBQuestItem*>>> groups;
  for (const auto& [id, def] : collection->Quests()) {
    if (!def || static_cast<int>(def->Category()) != tab ||
        TMBQuestCollection::Type(id) != Types::Achievement)
      continue;
    // Tiers of one achievement share all but the last digit of their ids: 1231, 1232 and 1233 all
    // fall into group 1230. A group can therefore hold ten tiers at most.
    const int32_t group = id / 10 * 10;
    auto it = std::find_if(groups.begin(), groups.end(), [group](const auto& g) { return g.first == group; });
    if (it == groups.end()) {
      groups.push_back({group, {}});
      it = groups.end() - 1;
    }
    it->second.push_back(def.get());
  }
  for (const auto& [group, tiers] : groups) {
    int32_t stars = 0;
    const TMBQuestItem* active = nullptr;
    // Stars count the completed tiers; the first tier found under way becomes the active one, and
    // its progress is what the row shows.
    for (const TMBQuestItem* t : tiers) {
      if (c->IsCompleted(t->Id()))
        ++stars;
      else if (!active && c->IsNowDoing(t->Id()))
        active = t;
    }
    // The required level is read from the first tier's trigger, and only if that trigger's first
    // element is UserLevel. Any other trigger leaves 0, which locks nobody out. The group is
    // created together with its first tier, so front() has something to return.
    int32_t level = 0;
    if (const TMBQuestCondition* trigger = tiers.front()->TriggerCondition())
      if (const TMBQuestConditionElement* e = trigger->GetFirstElement(); e && e->Arg1() == "UserLevel")
        level = awd::ParseInt(e->Arg2()).value_or(0);
    // With no active tier the row shows the last tier once any is completed, and the first tier
    // before that. For tiers 1231 to 1233 with one completed and 1232 under way, 1232 is shown
    // with one star.
    const TMBQuestItem* shown = active ? active : stars > 0 ? tiers.back() : tiers.front();
    Achievement a = MakeEntry(group, shown, stars, static_cast<int32_t>(tiers.size()), stars > 0 && !active,
                              level, false);
    // Taken from the active tier, not from the one shown, so a group without an active tier gets
    // -1.
    a.sortProgress = GeneralSortProgress(active);
    out.push_back(std::move(a));
  }
  // Groups with all their stars go last; among the rest the furthest along come first, then the
  // lower required level. At equal level, 0.8 stands before 0.3, and both before a group at -1.
  // Being stable, the sort leaves full ties in definition order.
  std::stable_sort(out.begin(), out.end(), [](const Achievement& a, const Achievement& b) {
    const bool aDone = a.stars == a.tiers, bDone = b.stars == b.tiers;
    if (aDone != bDone) return !aDone;
    if (a.sortProgress != b.sortProgress) return a.sortProgress > b.sortProgress;
    return a.level < b.level;
  });
  return out;
}

// The weekly quests completed and not yet expired; ClaimWeekly sends these ids, and
// WeeklyClaimable counts them.
std::vector<int32_t> TMBUIFSWindowQuestAchievement::CurrentWeeklyCompleted() {
  std::vector<int32_t> ids;
  TMBQuestContext* c = awd::Context();
  if (!c) return ids;
  for (const auto& [id, q] : c->CompletedDictionary())
    if (q && TMBQuestCollection::Type(id) == TMBQuestCollection::Types::WeeklyAchievement &&
        awd::CoolTime(q->ExpireTime()) > 0)
      ids.push_back(id);
  return ids;
}

// The week's reward can be claimed when no request is pending, the reward has not been taken, no
// unexpired weekly quest is still under way and the completed ones number exactly
// WeeklyRewardQuestCount.
bool TMBUIFSWindowQuestAchievement::WeeklyClaimable() {
  TMBQuestContext* c = awd::Context();
  const TMBGlobalUserInfo* u = GlobalUserInfo();
  TMBControllerQuest* controller = TMBControllerQuest::instance();
  if (!c || !u || !controller || controller->WeeklyRewardPending) return false;
  // A reward expiry still in the future means this week's reward has been taken; UpdateTime reads
  // the same value for its texts.
  if (awd::CoolTime(u->MyInfo.WeeklyQuestRewardExpireTime()) > 0) return false;
  for (const auto& [id, q] : c->NowDoingDictionary())
    if (q && TMBQuestCollection::Type(id) == TMBQuestCollection::Types::WeeklyAchievement &&
        awd::CoolTime(q->ExpireTime()) > 0)
      return false;
  return CurrentWeeklyCompleted().size() == static_cast<size_t>(TMBControllerQuest::WeeklyRewardQuestCount);
}

// ---- the window ----

TMBUIFSWindowQuestAchievement::TMBUIFSWindowQuestAchievement() {
  _identifier = "Achievement";
  AnswerMessage("OnOpen", &TMBUIFSWindowQuestAchievement::OnOpen);
}

// Copies the base alone. The members of this class are not copied, so the tabs, layouts and row
// pool of the source are not shared and the copy has to build its own.
TMBUIFSWindowQuestAchievement::TMBUIFSWindowQuestAchievement(const TMBUIFSWindowQuestAchievement& o)
    : engine::ComponentOf<TMBUIFSWindowQuestAchievement, TMBKilnUIFullScreenWindow>(o) {
  _identifier = "Achievement";
  AnswerMessage("OnOpen", &TMBUIFSWindowQuestAchievement::OnOpen);
}

// Each sprite is made once per window and then reused, since binding rows while scrolling asks for
// the same few names repeatedly. Whatever CreateSprite returned is kept, a null result included.
// OnDestroy empties the cache.
std::shared_ptr<engine::Sprite> TMBUIFSWindowQuestAchievement::RowSprite(const std::string& name) {
  auto it = rowSprites_.find(name);
  if (it != rowSprites_.end()) return it->second;
  auto sprite = TMBNativeAtlas::CreateSprite(awd::kQuestAtlas, name, false);
  rowSprites_.emplace(name, sprite);
  return sprite;
}

void TMBUIFSWindowQuestAchievement::Awake() {
  TMBKilnUIFullScreenWindow::Awake();
  Build();
}

// Makes one inactive row to measure and keeps it as the prefab that TakeRow clones. If the
// template is missing, rowPrefab_ stays null, TakeRow hands out nothing and the lists remain
// without rows.
void TMBUIFSWindowQuestAchievement::MeasureRowTemplate() {
  SceneObject* row = engine::ObjectTemplate::Instantiate(kRowTemplate, &object(), false);
  if (!row) {
    engine::Log::Warning(std::string("Achievement row template missing: ") + kRowTemplate);
    return;
  }
  row->SetActive(false);
  ui::RectTransform* r = ui::RectTransform::Of(*row);
  rowFullHeight_ = r->size().y;
  rowTemplatePosition_ = r->anchored_position();
  if (ui::RectTransform* g = frame_parts::RectOf(row, "General")) generalHeight_ = g->size().y;
  if (ui::RectTransform* w = frame_parts::RectOf(row, "Weekly")) weeklyHeight_ = w->size().y;
  if (ui::RectTransform* set = frame_parts::RectOf(row, "General/SetConditions")) {
    setPanelHeight_ = set->size().y;
    setPanelOffset_ = set->anchored_position().y;
    const auto children = set->object().children();
    // The number of places the template offers; Refresh reserves room for no more items than this
    // and BindRow hides the places left over.
    setItemCapacity_ = static_cast<int>(children.size());
    // Items stand two to a line, so the third child is the one below the first and their
    // difference in height is the line spacing: -10 and -34 give 24.
    if (children.size() >= 3)
      setLineHeight_ = ui::RectTransform::Of(*children[0])->anchored_position().y -
                       ui::RectTransform::Of(*children[2])->anchored_position().y;
  }
  rowPrefab_ = r;
}

void TMBUIFSWindowQuestAchievement::AddTabBadge(SceneObject* tab, int index) {
  // The marks start hidden; the badge component switches them on through its news and completed
  // lists.
  auto mark = [tab](const char* name) {
    SceneObject* o = SceneObject::Create(name);
    o->transform().SetParent(&tab->transform(), false);
    o->set_layer(tab->layer());
    o->transform().set_local_position({45, 20, 0});
    o->SetActive(false);
    return engine::ObjectRef<SceneObject>(o);
  };
  engine::ObjectRef<SceneObject> news = mark("BadgeNew"), done = mark("BadgeCompleted");
  if (index == 0) {
    auto* b = tab->AddComponent<TMBUIWeeklyAchievementTabBadge>();
    b->news = {news};
    b->completed = {done};
    // Updated again by hand because the lists were still empty while the component was being
    // added.
    b->_updateBadge();
  } else {
    auto* b = tab->AddComponent<TMBUIAchievementTabBadge>();
    // Works because tab numbers and category numbers agree. It must be set before the update, or
    // the badge would scan the default category.
    b->category = index;
    b->news = {news};
    b->completed = {done};
    b->_updateBadge();
  }
}

void TMBUIFSWindowQuestAchievement::Build() {
  // Keeps a second call from adding the lists, badges and listeners again.
  if (built_) return;
  built_ = true;
  MeasureRowTemplate();
  ui::RectTransform* controls = LoadListControls(kControls);
  SceneObject* root = controls ? &controls->object() : nullptr;
  for (int i = 0; i < kTabCount; ++i) {
    const std::string name = "Tab" + std::to_string(i);
    SceneObject* tab = root ? root->FindChild("AchievementTabs/" + name) : nullptr;
    if (tab) {
      tabs_[static_cast<size_t>(i)] = frame_parts::ButtonOf(tab, "");
      BindListCaption(frame_parts::LabelOf(tab, "Normal/Label"), TabCaptions()[static_cast<size_t>(i)]);
      BindListCaption(frame_parts::LabelOf(tab, "Selected/Label"), TabCaptions()[static_cast<size_t>(i)]);
      AddTabBadge(tab, i);
    }
    ui::RectTransform* page = root ? frame_parts::RectOf(root, "Pages/" + name) : nullptr;
    // A missing page leaves this tab's list null, which SelectTab and the code after it allow for.
    if (!page) continue;
    // The page is the list's viewport; its content grows downwards from the top.
    page->object().AddComponent<ui::RectMask2D>();
    ui::RectTransform* content = TMBKilnUI::Rect(&page->object(), "Content", {0, 0}, {0, 0});
    // Stretched across the page, with anchors and pivot on its top edge. The content's anchored y
    // is therefore the distance scrolled, which BindVisibleRows, LocateAchievement and Update rely
    // on.
    content->Set({0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 0});
    auto* list = page->object().AddComponent<ui::ScrollRect>();
    list->set_viewport(page);
    list->set_content(content);
    list->set_horizontal(false);
    list->set_vertical(true);
    list->set_movement_type(ui::MovementType::kClamped);
    TMBKilnUI::BindListFades(list);
    engine::ObjectRef<TMBUIFSWindowQuestAchievement> self(this);
    // Lists other than the selected one must not bind: the rows are shared by all tabs, and a
    // change in a hidden list would otherwise disturb those on show. The reference is tested
    // because the window may be gone when the callback runs.
    list->on_value_changed().AddListener([self, i](Vector2) {
      if (self && self->selected_ == i && self->is_active_and_enabled()) self->BindVisibleRows();
    });
    tabLists_[static_cast<size_t>(i)] = list;
  }
  engine::ObjectRef<TMBUIFSWindowQuestAchievement> window(this);
  TMBCatalogPageControls::Bind(std::vector<engine::ObjectRef<ui::Button>>(tabs_.begin(), tabs_.end()),
                               [window](int i) {
                                 // Without `reopen`, pressing the tab already selected does
                                 // nothing, so its list keeps its place.
                                 if (window) window->SelectTab(i, false);
                               });
  if (SceneObject* panel = root ? root->FindChild("WeeklyPanel") : nullptr) {
    weeklyPanel_ = panel;
    expireLabel_ = BindListCaption(frame_parts::LabelOf(panel, "TimeRemaining"), "");
    weeklyTalk_ = BindListCaption(frame_parts::LabelOf(panel, "Talk"), "");
    if (SceneObject* claim = panel->FindChild("ClaimWeekly")) {
      weeklyClaim_ = frame_parts::ButtonOf(claim, "");
      weeklyClaimLabel_ = frame_parts::LabelOf(claim, "Label");
      ApplyListFont(weeklyClaimLabel_.get());
      engine::ObjectRef<TMBUIFSWindowQuestAchievement> self(this);
      weeklyClaim_->on_click().AddListener([self] {
        if (self) self->ClaimWeekly();
      });
    }
  }
  router_ = GlobalRouter();
  Subscribe(true);
}

// Clears before adding, so subscribing twice does not deliver an event twice. Without a router
// nothing happens.
void TMBUIFSWindowQuestAchievement::Subscribe(bool on) {
  if (!router_) return;
  TMBGlobalEventRouter& r = *router_;
  subscriptions_.Clear();
  if (!on) return;
  using W = TMBUIFSWindowQuestAchievement;
  subscriptions_.On(r.evt_QuestStarted, this, &W::OnQuestStarted);
  subscriptions_.On(r.evt_QuestComplete, this, &W::OnQuestComplete);
  subscriptions_.On(r.evt_QuestComponents, this, &W::OnComponents);
  subscriptions_.On(r.evt_QuestUpdateComponent, this, &W::OnComponent);
}

void TMBUIFSWindowQuestAchievement::OnOpen() {
  // `reopen` is needed because a window shown again may still have this tab selected, and
  // SelectTab would otherwise return before refreshing.
  SelectTab(lastTab(), true);
  ShowHeaderSkills(HeaderSkills());
}

void TMBUIFSWindowQuestAchievement::OnDisable() {
  // After SelectAchievementTab has steered the window, preserveTab_ is false, and neither the tab
  // nor its position replaces the ones remembered.
  if (selected_ >= 0 && preserveTab_) {
    lastTab() = selected_;
    if (ui::ScrollRect* l = list_.get())
      positions()[static_cast<size_t>(selected_)] = l->vertical_normalized_position();
  }
  ClearShortcutIndicator();
  // Rows seen are stored only now, not while the window is open. BindRow asks the stored set, so a
  // "New" badge lasts the whole visit, through scrolling and refreshes, and is gone at the next
  // one.
  for (int64_t key : seen_) TMBGlobalUtil::SharedStringSet::Add(SeenKey, std::to_string(key));
  seen_.clear();
  TMBKilnUIFullScreenWindow::OnDisable();
}

void TMBUIFSWindowQuestAchievement::TrackShortcutIndicator(TMBUIShortCutIndicator* indicator) {
  // Tracking the same indicator again must return here, since the clearing below would destroy it.
  // From then on the window destroys the indicator when its row is recycled or rebound, the tab
  // changes or the window closes.
  if (indicator == shortcutIndicator_.get()) return;
  ClearShortcutIndicator();
  shortcutIndicator_ = indicator;
}

void TMBUIFSWindowQuestAchievement::ClearShortcutIndicator() {
  TMBUIShortCutIndicator* indicator = shortcutIndicator_.get();
  // The reference is dropped before the object is destroyed, so a call that comes back here
  // meanwhile finds nothing left to destroy.
  shortcutIndicator_ = nullptr;
  if (!indicator) return;
  indicator->object().SetActive(false);
  indicator->object().Destroy();
}

void TMBUIFSWindowQuestAchievement::OnDestroy() {
  if (!TMBGlobalBinder::IsShuttingDown()) Subscribe(false);
  router_ = nullptr;
  rowSprites_.clear();
  TMBKilnUIFullScreenWindow::OnDestroy();
}

ui::Button* TMBUIFSWindowQuestAchievement::TabButton(int tab) const {
  return tab >= 0 && tab < kTabCount ? tabs_[static_cast<size_t>(tab)].get() : nullptr;
}

ui::ScrollRect* TMBUIFSWindowQuestAchievement::TabList(int tab) const {
  return tab >= 0 && tab < kTabCount ? tabLists_[static_cast<size_t>(tab)].get() : nullptr;
}

// Covers all rows bound at the moment, including those kept ready just outside the viewport.
std::vector<SceneObject*> TMBUIFSWindowQuestAchievement::VisibleRows() const {
  std::vector<SceneObject*> out;
  for (const auto& [i, row] : visibleRows_)
    if (row && row->root) out.push_back(&row->root->object());
  return out;
}

void TMBUIFSWindowQuestAchievement::SelectTab(int tab, bool reopen) {
  if (tab < 0 || tab >= kTabCount) return;
  if (tab == selected_ && !reopen) return;
  // Must come before list_ moves on to the new tab, or the new list's position would be stored
  // under the old tab.
  if (selected_ >= 0 && preserveTab_)
    if (ui::ScrollRect* l = list_.get())
      positions()[static_cast<size_t>(selected_)] = l->vertical_normalized_position();
  ClearShortcutIndicator();
  // One pool of rows serves all five tabs, so every bound row goes back to it. Entry and group are
  // cleared so that the next use binds the row in full.
  for (auto& [i, row] : visibleRows_) {
    row->root->object().SetActive(false);
    row->entry = nullptr;
    row->boundGroup.reset();
    spareRows_.push_back(std::move(row));
  }
  visibleRows_.clear();
  rowLayouts_.clear();
  selected_ = tab;
  list_ = tabLists_[static_cast<size_t>(tab)].get();
  viewport_ = list_ ? list_->viewport() : nullptr;
  rows_ = list_ ? list_->content() : nullptr;
  TMBCatalogPageControls::ShowSelectedTab(
      std::vector<engine::ObjectRef<ui::Button>>(tabs_.begin(), tabs_.end()), tab, false);
  for (int i = 0; i < kTabCount; ++i) {
    const bool on = i == tab;
    if (ui::ScrollRect* l = tabLists_[static_cast<size_t>(i)].get()) l->object().SetActive(on);
    if (ui::Button* b = tabs_[static_cast<size_t>(i)].get()) awd::SetActive(&b->object(), "Normal", !on);
  }
  if (SceneObject* panel = weeklyPanel_.get()) panel->SetActive(tab == 0);
  // Leftover momentum would carry the list away from the position restored next.
  if (ui::ScrollRect* l = list_.get()) l->StopMovement();
  Refresh(positions()[static_cast<size_t>(tab)]);
}

bool TMBUIFSWindowQuestAchievement::SelectAchievementTab(int32_t groupId) {
  const TMBQuestCollection* collection = TMBQuestCollection::instance();
  const TMBQuestItem* def = collection ? collection->Get(groupId) : nullptr;
  // An ordinary group is named by its tiers' tens (the toast passes that), and its first tier may
  // end in another digit: the group's first tier tells the tab.
  if (collection && TMBQuestCollection::Type(groupId) != TMBQuestCollection::Types::WeeklyAchievement) {
    const int64_t first = static_cast<int64_t>(groupId) / 10 * 10;
    // Tries the ten ids of the group and stops at the first definition: 1230 tries 1230 to 1239.
    // The counter is 64 bits wide so that a group near INT32_MAX does not overflow.
    for (int64_t id = first; !def && id < first + 10 && id <= INT32_MAX; ++id)
      def = collection->Get(static_cast<int32_t>(id));
  }
  if (!def) return false;
  const int tab = TMBQuestCollection::Type(groupId) == TMBQuestCollection::Types::WeeklyAchievement
                      ? 0
                      : static_cast<int>(def->Category());
  if (tab < 0 || tab >= kTabCount) return false;
  // Cleared before the switch, because SelectTab would otherwise store the position of the tab
  // being left. The player's own last tab is thus kept when a shortcut opens the window.
  preserveTab_ = false;
  SelectTab(tab, false);
  return true;
}

// Scrolls the selected tab to a group and returns its row, or null if the tab does not hold it. It
// does not change tabs, so SelectAchievementTab has to come first.
SceneObject* TMBUIFSWindowQuestAchievement::LocateAchievement(int32_t groupId) {
  if (selected_ < 0) return nullptr;
  // A pending refresh is done now, since the search below would otherwise run over outdated
  // layouts and the row found could be rebound a frame later.
  if (refreshPending_) Refresh(list_ ? list_->vertical_normalized_position() : 1.0f);
  const int32_t group = TMBQuestCollection::Type(groupId) == TMBQuestCollection::Types::WeeklyAchievement
                            ? groupId
                            : groupId / 10 * 10;
  size_t index = rowLayouts_.size();
  for (size_t i = 0; i < rowLayouts_.size(); ++i)
    if (rowLayouts_[i].entry.group == group) {
      index = i;
      break;
    }
  if (index == rowLayouts_.size() || !rows_ || !viewport_) return nullptr;
  // Brings the sizes read below up to date before the scroll limit is worked out.
  ui::Canvas::ForceUpdateCanvases();
  if (list_) list_->StopMovement();
  const float limit = std::max(rows_->size().y - viewport_->size().y, 0.0f);
  // Puts the row at the top of the viewport unless the list ends sooner: with content 1000 high
  // and a viewport of 400 the limit is 600, so a row at 750 scrolls to 600 and stands lower in
  // view.
  rows_->set_anchored_position({0, std::clamp(rowLayouts_[index].top, 0.0f, limit)});
  // Bound at once, since the row being returned may not have existed before the scroll.
  BindVisibleRows();
  auto it = visibleRows_.find(static_cast<int>(index));
  return it != visibleRows_.end() && it->second->root ? &it->second->root->object() : nullptr;
}

void TMBUIFSWindowQuestAchievement::Refresh(float position) {
  // Returns before refreshPending_ is cleared, so a refresh asked for while the window is inactive
  // stays pending for Update.
  if (!is_active_and_enabled() || selected_ < 0 || !TMBQuestCollection::instance()) return;
  refreshPending_ = false;
  weeklyExpiry_ = 0;
  // Bound rows point into the old layouts: unbind them so that they rebind.
  for (auto& [i, row] : visibleRows_) row->entry = nullptr;
  rowLayouts_.clear();
  TMBQuestContext* c = awd::Context();
  float y = 0;
  for (Achievement& e : Entries(selected_)) {
    const float base = e.weekly ? weeklyHeight_ : generalHeight_;
    // For a row without set items, height and gap add up to the template's full height, so such
    // rows stand evenly spaced whichever part they show.
    float height = base, panelHeight = 0, gap = rowFullHeight_ - base;
    if (!e.items.empty()) {
      const int n = std::min(setItemCapacity_, static_cast<int>(e.items.size()));
      // Two items to a line, rounded up, plus one extra line: 5 items make 3 + 1 = 4 lines, 96
      // high at a spacing of 24. The template's own panel height is the minimum.
      panelHeight = std::max(setPanelHeight_, setLineHeight_ * static_cast<float>((n + 1) / 2 + 1));
      // Makes the row reach down to the panel's lower end: a panel 96 high at an offset of -80
      // gives 176.
      height = e.weekly ? base : panelHeight - setPanelOffset_;
      gap = 6;
    }
    // Keeps the earliest expiry among the weekly entries, with 0 for none known. The countdown
    // shows it, and Update refreshes once it has passed.
    if (e.weekly && c)
      if (MsgPtr<Quest> q = c->FindQuestByQguid(e.questGuid); q && q->ExpireTime() > 0)
        weeklyExpiry_ = weeklyExpiry_ == 0 ? q->ExpireTime() : std::min(weeklyExpiry_, q->ExpireTime());
    // The entry is moved away here, so everything read from it must come before. The vector may
    // reallocate while it grows, which is why rows take their pointers only after the loop.
    rowLayouts_.push_back({std::move(e), y, height, panelHeight});
    y += height + gap;
  }
  if (ui::RectTransform* content = rows_.get()) {
    content->set_size_delta({content->size_delta().x, y});
    content->Apply();
  }
  // A normalized position depends on the content's height, so it is set after the new size and
  // before the rows are chosen.
  if (ui::ScrollRect* l = list_.get()) l->set_vertical_normalized_position(position);
  BindVisibleRows();
  UpdateTime();
}

void TMBUIFSWindowQuestAchievement::BindVisibleRows() {
  ui::RectTransform* content = rows_.get();
  ui::RectTransform* viewport = viewport_.get();
  if (!content || !viewport) return;
  const float viewHeight = viewport->size().y;
  // Held within the scrollable range; content shorter than the viewport gives 0.
  const float scroll =
      std::clamp(content->anchored_position().y, 0.0f, std::max(content->size().y - viewHeight, 0.0f));
  const float bottom = scroll + viewHeight;
  const int n = static_cast<int>(rowLayouts_.size());
  int first = n;
  // The first row whose lower edge lies below the top of the view. If there is none, `first` stays
  // at n.
  for (int i = 0; i < n; ++i)
    if (rowLayouts_[static_cast<size_t>(i)].top + rowLayouts_[static_cast<size_t>(i)].height > scroll) {
      first = i;
      break;
    }
  int last = n;
  for (int i = first; i < n; ++i)
    if (rowLayouts_[static_cast<size_t>(i)].top > bottom) {
      last = i;
      break;
    }
  const int start = std::max(first - 1, 0);
  // One row is kept ready on each side, and at least 6 weekly or 7 ordinary rows as far as the
  // list has them. On an ordinary tab with 20 rows, first 4 and last 8 give start 3 and end 10.
  const int end = std::min(n, std::max(last + 1, start + (selected_ == 0 ? 6 : 7)));
  retiredRows_.clear();
  // The indices are collected first because Recycle erases from visibleRows_, which would upset
  // this loop. Retiring before binding also lets the rows coming into view reuse those that left.
  for (const auto& [i, row] : visibleRows_)
    if (i < start || i >= end) retiredRows_.push_back(i);
  for (int i : retiredRows_) Recycle(i);
  for (int i = start; i < end; ++i) {
    auto it = visibleRows_.find(i);
    if (it == visibleRows_.end()) {
      PooledRow* taken = TakeRow();
      if (!taken) return;
      it = visibleRows_.emplace(i, std::unique_ptr<PooledRow>(taken)).first;
    }
    PooledRow& row = *it->second;
    // A row from the pool may still hang under another tab's content.
    if (row.root->object().parent() != &content->object())
      row.root->object().SetParent(&content->object(), false);
    const RowLayout& layout = rowLayouts_[static_cast<size_t>(i)];
    // The same address means the row already shows this layout, so scrolling rebinds nothing
    // needlessly. It holds because Refresh clears the entries before it replaces the layouts.
    if (row.entry != &layout.entry) BindRow(row, layout);
    row.root->object().SetActive(true);
  }
}

bool TMBUIFSWindowQuestAchievement::PointedAt(const PooledRow& row) const {
  const TMBUIShortCutIndicator* indicator = shortcutIndicator_.get();
  return indicator && row.root && indicator->target() == &row.root->object();
}

void TMBUIFSWindowQuestAchievement::Recycle(int index) {
  auto it = visibleRows_.find(index);
  if (it == visibleRows_.end()) return;
  // The pointer marks an achievement, not a row; left alone it would follow the row to whatever it
  // shows next.
  if (PointedAt(*it->second)) ClearShortcutIndicator();
  it->second->root->object().SetActive(false);
  it->second->entry = nullptr;
  it->second->boundGroup.reset();
  // Moved to the pool before the map slot is erased; the other way round, erasing would delete the
  // row.
  spareRows_.push_back(std::move(it->second));
  visibleRows_.erase(it);
}

TMBUIFSWindowQuestAchievement::RowView TMBUIFSWindowQuestAchievement::MakeView(SceneObject* part) {
  RowView v;
  if (!part) return v;
  v.rect = ui::RectTransform::Of(*part);
  v.fill = frame_parts::RectOf(part, "ProgressGauge/Fill");
  if (v.fill) {
    frame_parts::ImageOf(part, "ProgressGauge/Fill");
    TMBPictureMark::ColorFill(&v.fill->object());
    // The template's full width, noted before BindRow starts resizing the fill; a later reading
    // would give the last ratio instead.
    v.fillWidth = v.fill->size_delta().x;
  }
  v.progressCount = frame_parts::LabelOf(part, "ProgressGauge/Count");
  if (v.progressCount) {
    ApplyListFont(v.progressCount.get());
    v.defaultProgress = v.progressCount->text();
  }
  v.name = frame_parts::LabelOf(part, "QuestName");
  ApplyListFont(v.name.get());
  if (SceneObject* stars = part->FindChild("Stars"))
    for (SceneObject* s : stars->children()) {
      ui::Image* image = frame_parts::ImageOf(s, "");
      v.stars.push_back(image);
      // The empty picture is remembered so that a reused row can turn a filled star back.
      v.emptyStars.push_back(image->sprite());
      // An empty star is its template's picture.
      if (!image->sprite()) frame_parts::NoArtYet(s);
    }
  frame_parts::ImageOf(part, "Category");
  if (part->FindChild("Rewards/ClaimReward")) v.claim = frame_parts::ButtonOf(part, "Rewards/ClaimReward");
  return v;
}

// Hands out a spare row, or clones a new one when the pool is empty. The caller owns the raw
// pointer and must store it; BindVisibleRows wraps it in a unique_ptr. Null if there is no prefab
// or no list content.
TMBUIFSWindowQuestAchievement::PooledRow* TMBUIFSWindowQuestAchievement::TakeRow() {
  if (!spareRows_.empty()) {
    PooledRow* row = spareRows_.back().release();
    spareRows_.pop_back();
    return row;
  }
  if (!rowPrefab_ || !rows_) return nullptr;
  SceneObject* o = object().runtime().Instantiate(rowPrefab_->object(), &rows_->object());
  auto* row = new PooledRow;
  row->root = ui::RectTransform::Of(*o);
  row->conditions = o->FindChild("General/SetConditions");
  row->general = MakeView(o->FindChild("General"));
  row->weekly = MakeView(o->FindChild("Weekly"));
  if (SceneObject* set = row->conditions.get())
    for (SceneObject* item : set->children()) {
      ui::Image* bullet = frame_parts::ImageOf(item, "Bullet");
      row->bullets.push_back(bullet);
      row->emptyBullets.push_back(bullet ? bullet->sprite() : nullptr);
      ApplyListFont(frame_parts::LabelOf(item, "Label"));
    }
  // The claim buttons ask for the entry bound when they are pressed.
  engine::ObjectRef<TMBUIFSWindowQuestAchievement> self(this);
  for (RowView* v : {&row->general, &row->weekly})
    if (ui::Button* claim = v->claim.get())
      claim->on_click().AddListener([self, row] {
        if (self) Claim(row->entry);
      });
  return row;
}

// Writes every part that depends on the entry, including hiding what it does not use, since the
// row may still show another achievement.
void TMBUIFSWindowQuestAchievement::BindRow(PooledRow& row, const RowLayout& layout) {
  const Achievement& e = layout.entry;
  // The pointer stood on this row's achievement; another takes the row.
  if (PointedAt(row) && row.boundGroup != e.group) ClearShortcutIndicator();
  row.entry = &e;
  // Unlike the entry pointer, the group outlasts a Refresh. That lets the test above keep the
  // pointer when the same achievement returns to the same row.
  row.boundGroup = e.group;
  SceneObject* root = &row.root->object();
  root->set_name("Achievement" + std::to_string(e.group));
  awd::SetActive(root, "General", !e.weekly);
  awd::SetActive(root, "Weekly", e.weekly);
  RowView& view = e.weekly ? row.weekly : row.general;
  SceneObject* part = view.rect ? &view.rect->object() : nullptr;
  if (!e.weekly) {
    if (SceneObject* set = row.conditions.get()) {
      set->SetActive(!e.items.empty());
      if (auto* r = ui::RectTransform::Of(*set); r && !e.items.empty())
        r->set_size_delta({r->size_delta().x, layout.panelHeight});
      const auto children = set->children();
      // Items beyond the template's places are not shown, and places beyond the items are hidden.
      const size_t shown = std::min(children.size(), e.items.size());
      for (size_t i = 0; i < children.size(); ++i) {
        children[i]->SetActive(i < shown);
        if (i >= shown) continue;
        if (ui::Text* l = frame_parts::LabelOf(children[i], "Label")) l->set_text(e.items[i].name);
        if (i < row.bullets.size() && row.bullets[i])
          row.bullets[i]->set_sprite(e.items[i].owned ? RowSprite("Quest_Check") : row.emptyBullets[i]);
      }
    }
    if (SceneObject* locked = part ? part->FindChild("Locked") : nullptr) {
      locked->SetActive(e.locked);
      // Rows with a set panel are taller than the template, so the cover is stretched to the
      // height laid out.
      if (auto* r = ui::RectTransform::Of(*locked)) r->set_size_delta({r->size_delta().x, layout.height});
      BindListCaption(frame_parts::LabelOf(locked, "LevelPrefix"),
                      TMBLocalization::Get("@AchievementLevelPrefix"));
      BindListCaption(frame_parts::LabelOf(locked, "LevelIcon/Required"), std::to_string(e.level));
      BindListCaption(frame_parts::LabelOf(locked, "LevelSuffix"),
                      TMBLocalization::Get("@AchievementLevelSuffix"));
    }
  }
  // A weekly achievement has a single star, filled once it is cleared; an ordinary one fills a
  // star for each completed tier.
  const size_t filled = e.weekly ? (e.cleared ? 1 : 0) : static_cast<size_t>(std::max(e.stars, 0));
  for (size_t i = 0; i < view.stars.size(); ++i)
    if (ui::Image* s = view.stars[i].get())
      s->set_sprite(i < filled ? RowSprite("Quest_Star") : view.emptyStars[i]);
  if (auto* r = row.root.get()) {
    r->set_size_delta({r->size_delta().x, layout.height});
    // Places the row by its centre: with top 200 and height 120 it lies 260 below the template's
    // position. Update reads this centre back to decide whether the row has been seen.
    r->set_anchored_position(
        {rowTemplatePosition_.x, rowTemplatePosition_.y - (layout.height * 0.5f + layout.top)});
  }
  if (ui::Text* name = view.name.get()) {
    const std::string title = e.weekly ? TMBUIWeeklyAchievementListItem::GetTitle(e.group)
                                       : (e.quest ? TMBControllerQuest::ReplaceTitle(e.quest->Title()) : "");
    name->set_text(TMBKilnUI::ConvertColorMarkup(title));
  }
  if (ui::Image* icon = part ? frame_parts::ImageOf(part, "Category") : nullptr)
    icon->set_sprite(
        RowSprite(awd::CategoryIcon(e.quest ? e.quest->Category() : TMBQuestItem::Categories::Etc)));
  const bool gauge = e.target >= 1 && !e.locked;
  awd::SetActive(part, "ProgressGauge", gauge);
  if (gauge) {
    if (ui::RectTransform* fill = view.fill.get()) {
      const float ratio =
          std::clamp(static_cast<float>(e.progress) / static_cast<float>(e.target), 0.0f, 1.0f);
      // The fill never gets narrower than 6, and the ratio spreads over the rest: a full width of
      // 206 at one half gives floor(200 * 0.5) + 6 = 106.
      const float width = e.hasProgress ? std::floor((view.fillWidth - 6) * ratio) + 6 : view.fillWidth;
      fill->set_size_delta({width, fill->size_delta().y});
    }
    if (ui::Text* count = view.progressCount.get())
      count->set_text(e.hasProgress ? std::to_string(e.progress) + "/" + std::to_string(e.target)
                                    : view.defaultProgress);
  }
  const bool finished = e.weekly ? e.cleared : e.stars == e.tiers;
  awd::SetActive(part, "Completed", finished);
  awd::SetActive(part, "Rewards", !finished);
  if (!finished) {
    // A reused row may still show the amounts of its last entry, and BindRewards does nothing but
    // switch on those that apply.
    if (SceneObject* amounts = part ? part->FindChild("Rewards/Amounts") : nullptr)
      for (SceneObject* a : amounts->children()) a->SetActive(false);
    BindRewards(row, view, e);
    if (ui::Button* claim = view.claim.get()) claim->set_interactable(e.claim && !e.locked);
  }
  // An ordinary achievement is remembered by its group, so reaching its next tier does not make it
  // new again. A weekly one goes by the guid of the running quest, not by its quest id.
  const int64_t key = e.weekly ? e.questGuid : e.group;
  const bool isNew =
      !finished && !e.locked && !TMBGlobalUtil::SharedStringSet::Contains(SeenKey, std::to_string(key));
  awd::SetActive(part, "New", isNew);
  // "New" takes precedence: an entry that is both unseen and claimable shows "Ready" only after it
  // has been stored as seen.
  awd::SetActive(part, "Ready", e.claim && !isNew && !finished);
  // Tells Update which key to mark as seen; empty for a row without the "New" badge.
  row.newBadge = isNew ? std::optional<int64_t>(key) : std::nullopt;
}

void TMBUIFSWindowQuestAchievement::BindRewards(PooledRow&, RowView& view, const Achievement& e) {
  const TMBQuestReward* reward = e.quest ? e.quest->Reward() : nullptr;
  SceneObject* part = view.rect ? &view.rect->object() : nullptr;
  SceneObject* amounts = part ? part->FindChild("Rewards/Amounts") : nullptr;
  if (!reward || !amounts) return;
  TMBGameContextBinder* g = TMBGameContextBinder::Existing();
  const TMBGlobalCatSkillContainer* skills = g ? g->catSkillContainer() : nullptr;
  using T = TMBQuestRewardElement::Types;
  for (const TMBQuestRewardElement& el : reward->Elements()) {
    std::optional<float> value = base::ParseWhole<float>(el.Value());
    // A value that is not a number is passed over and its amount stays hidden.
    if (!value) continue;
    float v = *value;
    // Applies the same two skills that HeaderSkills lists, so the amounts agree with the bonuses
    // shown in the window's header.
    if (skills) {
      skills->ApplySkillValue(PASSIVE_QUEST_ALL, v);
      skills->ApplySkillValue(PASSIVE_QUEST_ALL_PER, v);
    }
    if (v <= 0) continue;
    std::string child, text;
    if (el.Type() == T::Cash) {
      child = "Cash";
      // Cash prints the definition's own text, whereas experience and money print the value left
      // after the skills.
      text = el.Value() + TMBLocalization::Get("@CashCurrencyCode");
    } else if (el.Type() == T::Exp) {
      child = "Exp";
      text = TMBLocalization::Get("@ExpPoint") + " " + std::to_string(TMBWhole32(v));
    } else if (el.Type() == T::GameMoney) {
      child = "Money";
      text = std::to_string(TMBWhole32(v)) + TMBLocalization::Get("@CurrencyCode");
    } else {
      continue;
    }
    if (SceneObject* shown = amounts->FindChild(child)) {
      shown->SetActive(true);
      BindListCaption(frame_parts::LabelOf(shown, "Label"), text + "  ");
    }
  }
}

void TMBUIFSWindowQuestAchievement::Claim(const Achievement* entry) {
  TMBQuestContext* c = awd::Context();
  // Checked afresh at the press: the entry is null on a row that has been unbound, and the
  // completion noted when the row was bound may no longer be current.
  if (!entry || !c || entry->questGuid < 1 || !c->IsAllComponentsCompleted(entry->questGuid)) return;
  c->ReqCompleteQuest(entry->questGuid);
}

void TMBUIFSWindowQuestAchievement::UpdateTime() {
  if (selected_ != 0) return;
  // With no expiry known the countdown shows zero.
  const int32_t left = weeklyExpiry_ == 0 ? 0 : state::CountdownSeconds(awd::CoolTime(weeklyExpiry_));
  if (ui::Text* t = expireLabel_.get())
    t->set_text(TMBLocalizedFormat("@PigCat_RemainCoolTime", TMBGlobalUtil::MakeTimeString(left)));
  const TMBGlobalUserInfo* u = GlobalUserInfo();
  const bool received = u && awd::CoolTime(u->MyInfo.WeeklyQuestRewardExpireTime()) > 0;
  if (ui::Text* t = weeklyTalk_.get())
    t->set_text(TMBLocalization::Get(received ? "@WeeklyAchievementFinished" : "@WeeklyAchievementStarted"));
  if (ui::Text* t = weeklyClaimLabel_.get())
    t->set_text(TMBLocalization::Get(received ? "@WeeklyAchievementRewardButtonFinishedText"
                                              : "@WeeklyAchievementRewardButtonText"));
  if (ui::Button* b = weeklyClaim_.get()) b->set_interactable(WeeklyClaimable());
}

void TMBUIFSWindowQuestAchievement::ClaimWeekly() {
  // Brings the button up to date first, so the interactable test below judges the present state
  // and not that of the last tick, up to a second ago.
  UpdateTime();
  ui::Button* b = weeklyClaim_.get();
  TMBControllerQuest* controller = TMBControllerQuest::instance();
  if (!b || !b->object().active_in_hierarchy() || !b->interactable() || !controller) return;
  controller->RequestWeeklyReward(CurrentWeeklyCompleted());
  // WeeklyClaimable is false while WeeklyRewardPending is set, so the button can follow the
  // request at once instead of on the next tick.
  UpdateTime();
}

void TMBUIFSWindowQuestAchievement::Update() {
  if (selected_ < 0) return;
  // Done before the once-a-second limit, so the list follows on the next frame. Several changes
  // that only set the flag cost a single rebuild.
  if (refreshPending_) Refresh(list_ ? list_->vertical_normalized_position() : 1.0f);
  const float now = awd::UnscaledNow();
  if (now < nextTick_) return;
  nextTick_ = now + 1.0f;
  UpdateTime();
  if (ui::RectTransform* content = rows_.get(); content && viewport_) {
    const float scroll = content->anchored_position().y;
    const float height = viewport_->size().y;
    for (const auto& [i, row] : visibleRows_) {
      if (!row->newBadge || !row->root) continue;
      // Positions run downwards as negative y, hence the sign. A row counts as seen when its
      // centre is in view: at y -260, with scroll 100 and height 400, 260 lies between 100 and
      // 500. Rows bound beyond the edge do not count.
      const float centre = -row->root->anchored_position().y;
      if (centre >= scroll && centre <= scroll + height) seen_.insert(*row->newBadge);
    }
  }
  // Entries drops the expired quests and Refresh works out weeklyExpiry_ anew from those left, so
  // this does not fire again on each tick.
  if (selected_ == 0 && weeklyExpiry_ != 0 && awd::CoolTime(weeklyExpiry_) <= 0)
    Refresh(list_ ? list_->vertical_normalized_position() : 1.0f);
}

}  // namespace tmb

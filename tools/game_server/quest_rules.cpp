/*
 * Judges and records the player's quests for the loopback server. Ordinary, tutorial and weekly
 * quests sit in quests_ with their numbered components; daily ones sit in timeQuests_ with the
 * items a cat asks for. A quest is started against its definition from Quest.xml, its components
 * are updated as the client reports them, and its completion pays through FarmRules (money, cash,
 * bells, piles) and CatRules (cats, exp). Refusals are decided before anything is paid, and the
 * clock is the farms' Now(). Entry points take mutex_, while helpers such as StartLocked,
 * FindQuest, IsCompleted and HeldCatKinds take no lock and rely on the caller's.
 */
#include "tools/game_server/quest_rules.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "data/state/cat_containers.h"
#include "data/state/reckonings.h"
#include "data/state/records.h"
#include "data/tables/item_rows.h"
#include "features/quests/daily_quest_asks.h"
#include "features/quests/quest_definitions.h"
#include "net/datacheck.tmb.h"
#include "net/dataupdate.tmb.h"
#include "net/server.tmb.h"
#include "protocol/friends.tmb.h"
#include "protocol/furniture.tmb.h"
#include "protocol/house.tmb.h"
#include "protocol/mail.tmb.h"
#include "protocol/pigcat.tmb.h"
#include "protocol/profile.tmb.h"
#include "protocol/quest.tmb.h"

namespace tmb::loopback {

namespace {

// Added to a UTC moment before it is cut into days, and taken off again afterwards.
constexpr double kQuestZone = 32400;  // the game's days and weeks run in UTC+9
// A daily quest runs this long from the moment it starts, not until the next midnight.
constexpr double kDailyQuestSeconds = 86400;

// A menu table's "2026-12-01 00:00:00" as seconds since the epoch (UTC), as the bistro's rules read it;
// 0 for an empty or unreadable text.
double MenuSaleMoment(const char* text) {
  // Zeroed first, since strptime writes just the fields its format names.
  std::tm tm{};
  if (!text || !*text || !strptime(text, "%Y-%m-%d %H:%M:%S", &tm)) return 0;
  // timegm reads the fields as UTC whatever the host's time zone is; mktime would shift the sale
  // by the host's offset.
  return static_cast<double>(timegm(&tm));
}

// Takes 64 bits so that RewardWeekly can judge an id as the client sent it, before narrowing. The
// range is half open: 6000000 is weekly, 7000000 is not.
bool RulesWeeklyId(int64_t id) {
  return id >= 6000000 && id < 7000000;
}
// Daily ids live in timeQuests_ and start through StartTime; StartLocked refuses them.
bool RulesDailyId(int32_t id) {
  return id >= 4000000 && id < 5000000;
}
// Tutorial quests are completed without their components being checked, so this range decides
// which rule Complete applies.
bool RulesTutorialId(int32_t id) {
  return id >= 3000000 && id < 4000000;
}

}  // namespace

// The server's values, as the quest file's conditions read them.
class QuestRules::Env : public TMBQuestConditionEnv {
 public:
  // Borrows the rules and reads their fields without locking, so an Env is built for a single
  // condition check while mutex_ is held.
  explicit Env(const QuestRules& rules) : r_(rules) {}
  // Finds the component by its qcguid, then turns a variable's name into one of its three
  // arguments by the name's place in the definition. With locals named A and B, asking for B finds
  // index 1 and answers arg2. A name or component that is not found is undefined.
  int32_t GetLocal(int64_t qcguid, const std::string& name) const override {
    for (const QuestState& q : r_.quests_) {
      for (const Component& c : q.components) {
        if (c.qcguid != qcguid) continue;
        const TMBQuestItem* def = r_.definitions_->Get(q.questId);
        // Component numbers start at 1, so this check keeps the index c.no - 1 inside the
        // definition's list.
        if (!def || c.no < 1 || c.no > static_cast<int32_t>(def->Components().size()))
          return kQuestUndefinedValue;
        // When the definition has a code, arg1 is the answer for whatever name is asked.
        if (!def->Code().empty()) return c.arg1;
        const auto& locals = def->Components()[static_cast<size_t>(c.no - 1)]->LocalVariables();
        const int32_t args[3] = {c.arg1, c.arg2, c.arg3};
        // A component carries three arguments, so a fourth or later local variable stays
        // undefined.
        for (size_t i = 0; i < locals.size() && i < 3; ++i)
          if (locals[i].Key == name) return args[i];
        return kQuestUndefinedValue;
      }
    }
    return kQuestUndefinedValue;
  }
  // Answers from the live farm, cat and quest state at the time of the call, so a condition sees
  // the values as they stand after earlier payments.
  int32_t GetGlobal(const std::string& name) const override {
    const FarmRules& f = *r_.farms_;
    if (name == "False") return -1;
    if (name == "UserLevel") return f.Level();
    if (name == "Money") return f.Money();
    if (name == "Bell") return f.Bell();
    if (name == "EcoPoint") return r_.player_.decoPoint;
    if (name == "MaxHeart") return f.MaxHeart();
    if (name == "RoomLevel") return r_.player_.rooms;
    if (name == "CatCount") return static_cast<int32_t>(r_.HeldCatKinds().size());
    if (name == "NumDoingWeeklyAchievements") {
      int32_t n = 0;
      // Counts weekly quests still open this week: one that is done, or whose end has passed, adds
      // nothing.
      for (const QuestState& q : r_.quests_)
        n += RulesWeeklyId(q.questId) && q.complete != "Y" && q.expireTime > f.Now() ? 1 : 0;
      return n;
    }
    // Splits a name such as "InventoryItem#1203" into its base and the number 1203. A different
    // base, or a tail that stoi cannot read or hold, gives nullopt and the search goes on.
    auto suffix = [&name](const char* base) -> std::optional<int32_t> {
      const std::string b = std::string(base) + "#";
      if (name.rfind(b, 0) != 0) return std::nullopt;
      try {
        return std::stoi(name.substr(b.size()));
      } catch (const std::exception&) {
        return std::nullopt;
      }
    };
    if (auto item = suffix("InventoryItem")) {
      const auto pile = f.PileOf(*item);
      const int32_t n = pile ? pile->cnt : 0;
      // An empty pile is undefined rather than 0, the same answer as for an item the player never
      // had.
      return n > 0 ? n : kQuestUndefinedValue;
    }
    if (auto quest = suffix("QuestCompleted")) return r_.IsCompleted(*quest) ? 1 : kQuestUndefinedValue;
    // The house is asked last, so it cannot override a name answered above. The callback runs with
    // mutex_ held.
    if (r_.houseValues_)
      if (auto v = r_.houseValues_(name)) return *v;
    // What this server does not keep cannot be shown to hold.
    return kQuestUndefinedValue;
  }
  bool IsCompleted(int32_t questId) const override { return r_.IsCompleted(questId); }
  // Hands out arg1 and arg3 of the component; arg2 is not part of this answer.
  std::optional<ComponentArgs> DynamicArgs(int64_t qcguid) const override {
    for (const QuestState& q : r_.quests_)
      for (const Component& c : q.components)
        if (c.qcguid == qcguid) return ComponentArgs{c.arg1, c.arg3};
    return std::nullopt;
  }
  double ServerTime() const override { return r_.farms_->Now(); }

 private:
  const QuestRules& r_;
};

// Loads the quest definitions and the bistro menus that a daily quest may ask for. Neither file
// has to be present for construction to go on.
QuestRules::QuestRules(const std::filesystem::path& dataFolder, std::shared_ptr<FarmRules> farms,
                       std::shared_ptr<CatRules> cats, Player player)
    : farms_(std::move(farms)),
      cats_(std::move(cats)),
      definitions_(std::make_unique<TMBQuestDefinitions>()),
      player_(std::move(player)) {
  std::ifstream in(dataFolder / "Quest.xml", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A missing Quest.xml reads as an empty text, and the definitions then stay as they were
  // constructed.
  if (!text.empty()) definitions_->Parse(std::move(text));
  pugi::xml_document menus;
  // Keeps the menus marked for daily quests that cost no cash, keyed by product. A missing
  // attribute reads as 0, so a row without "cash" counts as costing none, and a later row with the
  // same product_id replaces the earlier one. If the table cannot be loaded, no product counts as
  // a menu in StartTime.
  if (menus.load_file((dataFolder / "BistroMenuTable.xml").c_str()))
    for (const pugi::xml_node& e : menus.document_element().children("Element"))
      if (e.attribute("daily_quest_1").as_int() == 1 && e.attribute("cash").as_int() == 0)
        dailyMenus_[e.attribute("product_id").as_int()] = {
            e.attribute("limit_level").as_int(), MenuSaleMoment(e.attribute("start_time").as_string()),
            MenuSaleMoment(e.attribute("end_time").as_string())};
}

// Defined here because the unique_ptr needs the complete TMBQuestDefinitions type to delete it.
QuestRules::~QuestRules() = default;

// Gives the next Monday 00:00 in UTC+9 as UTC seconds. For 0, a Thursday 09:00 there, days is 0
// and weekday 3, so the result is 4 * 86400 - 32400 = 313200. A time exactly on that Monday
// midnight gives the Monday after, so the result is later than its input.
double QuestRules::WeekEnd(double serverTime) {
  const double local = serverTime + kQuestZone;
  const double days = std::floor(local / 86400);
  // 1970-01-01 was a Thursday: day 4 of a week that starts on Monday (0).
  const double weekday = std::fmod(days + 3, 7);
  return (days - weekday + 7) * 86400 - kQuestZone;
}

// Takes the quest as given, guids, components and expiry included, without consulting definitions
// or trigger conditions.
void QuestRules::AddQuest(QuestState quest) {
  std::lock_guard lock(mutex_);
  quests_.push_back(std::move(quest));
}

// Removes every record of the id from quests_, open or done, and tells whether there was one. With
// the record gone, IsCompleted no longer finds it there, so a done quest can become startable
// again.
bool QuestRules::Forget(int32_t questId) {
  std::lock_guard lock(mutex_);
  const auto gone = std::erase_if(quests_, [questId](const QuestState& q) { return q.questId == questId; });
  return gone > 0;
}

// Marks a quest done without paying its reward. False means it was done already and nothing
// changed.
bool QuestRules::HoldDone(int32_t questId) {
  std::lock_guard lock(mutex_);
  if (QuestState* q = FindQuestById(questId)) {
    if (q->complete == "Y") return false;
    q->complete = "Y";
    for (Component& c : q->components) c.complete = "Y";
    return true;
  }
  // A quest not held yet gets a record without components; its expiry of 0 is what Complete reads
  // as no end.
  quests_.push_back({nextQguid_++, questId, "Y", 0, {}});
  return true;
}

// Puts a daily quest in place without StartTime's checks of the cat and the products. Returns the
// new tqguid, or 0 when the id is not a defined daily one or an open one of the same id is still
// running.
int64_t QuestRules::HoldTimeQuest(int32_t questId, int32_t catId,
                                  std::vector<std::pair<int32_t, int32_t>> items) {
  std::lock_guard lock(mutex_);
  if (!RulesDailyId(questId) || !definitions_->Get(questId)) return 0;
  const double now = farms_->Now();
  // A finished quest does not stand in the way here, whereas StartTime refuses while a record of
  // the id is unexpired, done or not.
  for (const TimeQuestState& q : timeQuests_)
    if (q.questId == questId && q.complete != "Y" && q.expireTime > now) return 0;
  TimeQuestState q;
  q.tqguid = nextTqguid_++;
  q.questId = questId;
  q.catId = catId;
  q.expireTime = now + kDailyQuestSeconds;
  q.items = std::move(items);
  timeQuests_.push_back(q);
  return q.tqguid;
}

// These values serve the names that GetGlobal cannot answer itself.
void QuestRules::SetHouseValues(HouseValues values) {
  std::lock_guard lock(mutex_);
  houseValues_ = std::move(values);
}

// flagOf maps a quest id to the flag its completion sets; set is called with that flag, and its
// text goes into Complete's reply.
void QuestRules::SetFlagGrants(std::map<int32_t, char> flagOf, std::function<std::string(char)> set) {
  std::lock_guard lock(mutex_);
  flagOf_ = std::move(flagOf);
  setFlag_ = std::move(set);
}

// The callback fills an empty skill container each time a daily quest is paid, so the reward
// follows the skills held at that moment.
void QuestRules::SetHeldSkills(std::function<void(TMBGlobalCatSkillContainer&)> held) {
  std::lock_guard lock(mutex_);
  heldSkills_ = std::move(held);
}

// RewardWeekly refuses while this moment lies ahead, so a past value leaves the weekly reward open
// to claim.
void QuestRules::SetWeeklyRewardExpireTime(double t) {
  std::lock_guard lock(mutex_);
  weeklyRewardExpire_ = t;
}

// The pointer leads into quests_ and is good until the vector is changed; a push_back or an erase
// may leave it dangling.
QuestRules::QuestState* QuestRules::FindQuest(int64_t qguid) {
  for (QuestState& q : quests_)
    if (q.qguid == qguid) return &q;
  return nullptr;
}

// Gives the first record of the id, open, done or expired; the caller judges its state.
QuestRules::QuestState* QuestRules::FindQuestById(int32_t questId) {
  for (QuestState& q : quests_)
    if (q.questId == questId) return &q;
  return nullptr;
}

// Joins the kinds the player was set up with and those in the cats' record. Two cats of one kind
// in that record add one entry.
std::vector<int32_t> QuestRules::HeldCatKinds() const {
  std::vector<int32_t> kinds = player_.catKinds;
  // Cats come by other rules too (the shop, gifts, the lucky box): the cats' own record holds them.
  for (const CatRules::CatState& c : cats_->CatsNow())
    if (std::find(kinds.begin(), kinds.end(), c.catId) == kinds.end()) kinds.push_back(c.catId);
  return kinds;
}

// A quest counts as done if its definition says so or if a record in either list does. Expiry is
// not looked at, so a daily quest done on an earlier day still counts.
bool QuestRules::IsCompleted(int32_t questId) const {
  const TMBQuestItem* def = definitions_->Get(questId);
  if (def && def->Completed()) return true;
  for (const QuestState& q : quests_)
    if (q.questId == questId && q.complete == "Y") return true;
  for (const TimeQuestState& q : timeQuests_)
    if (q.questId == questId && q.complete == "Y") return true;
  return false;
}

namespace {

MsgPtr<Quest> RulesQuestRecord(const QuestRules::QuestState& q) {
  return Quest::CreateBuilder()
      .SetQguid(q.qguid)
      .SetQuestid(q.questId)
      .SetComplete(q.complete)
      .SetExpireTime(q.expireTime)
      .Build();
}

// A component does not know its quest, so the quest id and qguid come from the quest that holds
// it.
MsgPtr<QuestComponent> RulesComponentRecord(const QuestRules::QuestState& q, const QuestRules::Component& c) {
  return QuestComponent::CreateBuilder()
      .SetQcguid(c.qcguid)
      .SetQuestid(q.questId)
      .SetNo(c.no)
      .SetComplete(c.complete)
      .SetCnt(c.cnt)
      .SetArg1(c.arg1)
      .SetArg2(c.arg2)
      .SetArg3(c.arg3)
      .SetQguid(q.qguid)
      .Build();
}

// A fed cat's thanks as its card shows them, by the card's own reckoning over the table's rows and
// the skills the player's cats hold as it is fed; none is paid below nothing.
reckon::DailyQuestRewards Thanks(const FarmRules& farms,
                                 const std::function<void(TMBGlobalCatSkillContainer&)>& heldSkills,
                                 const std::vector<std::pair<int32_t, int32_t>>& items) {
  std::vector<TMBProductMetaData> rows;
  // The wanted list keeps pointers to these rows, so the room is reserved up front; a reallocation
  // in emplace_back would leave the earlier pointers dangling.
  rows.reserve(items.size());
  std::vector<reckon::WantedProduct> wanted;
  for (const auto& [item, cnt] : items) {
    const std::optional<FarmRules::Product> p = farms.ProductOf(item);
    // An item that is no known product is left out of the reckoning and earns nothing.
    if (!p) continue;
    TMBProductMetaData& row = rows.emplace_back();
    row.itemId = p->itemId;
    row.farm = p->farm;
    row.limitLevel = p->limitLevel;
    row.sellPrice = p->sellPrice;
    wanted.push_back({&row, cnt});
  }
  TMBGlobalCatSkillContainer skills;
  // Without a callback the container stays empty, and the pay is reckoned without skills.
  if (heldSkills) heldSkills(skills);
  reckon::DailyQuestRewards r = reckon::DailyQuestPay(wanted, &skills);
  // Each part is clamped on its own: a reckoned -5 money becomes 0 and leaves exp and bells as
  // they are.
  r.exp = std::max(0, r.exp);
  r.money = std::max(0, r.money);
  r.bells = std::max(0, r.bells);
  return r;
}

MsgPtr<TimeQuest> RulesTimeQuestRecord(const QuestRules::TimeQuestState& q) {
  auto b = TimeQuest::CreateBuilder();
  b.SetTqguid(q.tqguid)
      .SetQuestid(q.questId)
      .SetComplete(q.complete)
      .SetCatid(q.catId)
      .SetExpireTime(q.expireTime);
  for (const auto& [item, cnt] : q.items)
    b.AddItem(TimeQuestItem::CreateBuilder().SetItemid(item).SetCnt(cnt).Build());
  return b.Build();
}

}  // namespace

// Sends everything in one message, which is why the starting result and the last mark stand
// together. Done and expired quests are listed too.
MsgPtr<M_RpyGetQuestlist> QuestRules::List() const {
  std::lock_guard lock(mutex_);
  auto b = M_RpyGetQuestlist::CreateBuilder();
  b.SetResult(GlobalResult::RESULT_GET_START);
  for (const QuestState& q : quests_) b.AddQuest(RulesQuestRecord(q));
  for (const TimeQuestState& q : timeQuests_) b.AddTimeQuest(RulesTimeQuestRecord(q));
  b.SetWeeklyQuestRewardExpireTime(weeklyRewardExpire_);
  b.SetLast(1);
  return b.Build();
}

// A qguid of 0 asks for the components of all quests in quests_; an unknown one gets an empty
// list, not a refusal.
MsgPtr<M_RpyGetQuestComponentlist> QuestRules::ComponentList(int64_t qguid) const {
  std::lock_guard lock(mutex_);
  auto b = M_RpyGetQuestComponentlist::CreateBuilder();
  b.SetResult(GlobalResult::RESULT_GET_START);
  b.SetQguid(qguid);
  for (const QuestState& q : quests_)
    if (qguid == 0 || q.qguid == qguid)
      for (const Component& c : q.components) b.AddComponent(RulesComponentRecord(q, c));
  b.SetLast(1);
  return b.Build();
}

// The shared start for single quests and weekly sets; the caller must hold mutex_. The proposed
// components supply arguments by position, and null leaves the defaults. With checkTrigger false
// the definition's trigger condition is not consulted.
MsgPtr<M_RpyStartQuest> QuestRules::StartLocked(int32_t questId, const std::vector<Component>* proposed,
                                                bool checkTrigger) {
  using R = M_RpyStartQuest::Types::Result;
  auto refuse = [](R r) { return M_RpyStartQuest::CreateBuilder().SetResult(r).Build(); };
  const TMBQuestItem* def = definitions_->Get(questId);
  if (!def || RulesDailyId(questId)) return refuse(R::RESULT_FAIL_INVALID_QUESTID);
  // A completed quest is answered as already started, so it cannot be run and paid a second time.
  if (IsCompleted(questId)) return refuse(R::RESULT_FAIL_ALREADY_STARTED);
  if (QuestState* held = FindQuestById(questId)) {
    if (held->complete != "Y") return refuse(R::RESULT_FAIL_ALREADY_STARTED);
  }
  // A quest without a trigger condition starts freely. The 0 takes the place of a qcguid, because
  // the quest has no components yet.
  if (checkTrigger && def->TriggerCondition() && !def->TriggerCondition()->Result(Env(*this), 0))
    return refuse(R::RESULT_FAIL_CHECH_CONDITION);
  QuestState q;
  q.qguid = nextQguid_++;
  q.questId = questId;
  // A weekly quest ends with the week it starts in, however late that is; other quests keep the
  // record's default expiry.
  if (RulesWeeklyId(questId)) q.expireTime = WeekEnd(farms_->Now());
  for (size_t i = 0; i < def->Components().size(); ++i) {
    Component c;
    c.qcguid = nextQcguid_++;
    // Numbered from 1; GetLocal and UpdateComponent take 1 off again to index the definition.
    c.no = static_cast<int32_t>(i + 1);
    // Components beyond the proposed list keep their default arguments.
    if (proposed && i < proposed->size()) {
      c.arg1 = (*proposed)[i].arg1;
      c.arg2 = (*proposed)[i].arg2;
      c.arg3 = (*proposed)[i].arg3;
    }
    q.components.push_back(c);
  }
  quests_.push_back(q);
  auto b = M_RpyStartQuest::CreateBuilder();
  b.SetResult(R::RESULT_SUCCESS).SetQuest(RulesQuestRecord(q));
  for (const Component& c : q.components) b.AddComponent(RulesComponentRecord(q, c));
  return b.Build();
}

MsgPtr<M_RpyStartQuest> QuestRules::Start(const M_ReqStartQuest& req) {
  std::lock_guard lock(mutex_);
  // Weekly quests come in through StartSet, which checks their arguments and limits them to one
  // set a week.
  if (RulesWeeklyId(req.Questid()))
    return M_RpyStartQuest::CreateBuilder()
        .SetResult(M_RpyStartQuest::Types::Result::RESULT_FAIL_INVALID_QUESTID)
        .Build();
  return StartLocked(req.Questid(), nullptr, true);
}

// Records a step's progress and, when its state changes, lets the change stand only if the
// server's own check agrees or the step is paid for with cash. A refusal leaves the step as it
// was.
MsgPtr<M_RpyUpdateQuestComponent> QuestRules::UpdateComponent(const M_ReqUpdateQuestComponent& req) {
  using R = M_RpyUpdateQuestComponent::Types::Result;
  std::lock_guard lock(mutex_);
  auto refuse = [](R r) { return M_RpyUpdateQuestComponent::CreateBuilder().SetResult(r).Build(); };
  const QuestComponent& in = req.Component();
  QuestState* q = FindQuest(in.Qguid());
  if (!q) return refuse(R::RESULT_FAIL_INVALID_QGUID);
  // A finished quest takes no more updates and is answered like an unknown one.
  if (q->complete == "Y") return refuse(R::RESULT_FAIL_INVALID_QGUID);
  auto c = std::find_if(q->components.begin(), q->components.end(),
                        [&](const Component& x) { return x.qcguid == in.Qcguid(); });
  // Both the guid and the step number must match, so a report cannot land on another step of the
  // quest.
  if (c == q->components.end() || c->no != in.No()) return refuse(R::RESULT_FAIL_INVALID_QCGUID);
  const TMBQuestItem* def = definitions_->Get(q->questId);
  if (!def || c->no > static_cast<int32_t>(def->Components().size()))
    return refuse(R::RESULT_FAIL_INVALID_QUESTID);
  const TMBQuestCondition* condition = def->Components()[static_cast<size_t>(c->no - 1)]->Condition();
  const bool changesState = in.Complete() != c->complete;
  // cnt counts changes of state. From "N" with cnt 0, a report of "Y" must carry cnt 1. The same
  // report sent again is then no change and must carry the cnt already held, 1, so it passes
  // without being judged or charged twice.
  if (changesState && in.Cnt() != c->cnt + 1) return refuse(R::RESULT_FAIL_INVALID_ARGUMENT);
  if (!changesState && in.Cnt() != c->cnt) return refuse(R::RESULT_FAIL_INVALID_ARGUMENT);
  // The arguments are stored before the check, because the condition reads them back from this
  // record through Env. This copy undoes them when the change is refused.
  const Component before = *c;
  // The step's progress is recorded as reported; its completion is judged on the server's values.
  c->arg1 = in.Arg1();
  // A weekly quest keeps the arg2 and arg3 it was started with; arg1 is the one argument a report
  // can move.
  c->arg2 = RulesWeeklyId(q->questId) ? before.arg2 : in.Arg2();
  c->arg3 = RulesWeeklyId(q->questId) ? before.arg3 : in.Arg3();
  if (changesState) {
    // A step without a condition never holds, so cash is its one way to "Y".
    const bool holds = condition && condition->Result(Env(*this), c->qcguid);
    // Paying replaces the condition: whether the step holds is not asked, but the cash sent must
    // equal the definition's price, which must be above 0.
    if (req.Cash() > 0) {
      const int32_t price = def->Components()[static_cast<size_t>(c->no - 1)]->FinishNowCash();
      if (in.Complete() != "Y" || price <= 0 || req.Cash() != price) {
        *c = before;
        return refuse(R::RESULT_FAIL_INVALID_CASH);
      }
      // Charging comes after the other checks, since the copy can restore the step but not the
      // player's cash.
      if (!farms_->Charge(0, price)) {
        *c = before;
        return refuse(R::RESULT_FAIL_NOT_ENOUGH_CASH);
      }
    } else if ((in.Complete() == "Y") != holds) {
      *c = before;
      return refuse(R::RESULT_FAIL_INVALID_ARGUMENT);
    }
    // Anything other than "Y" is stored as "N", so the record holds one of the two.
    c->complete = in.Complete() == "Y" ? "Y" : "N";
    c->cnt = in.Cnt();
  }
  return M_RpyUpdateQuestComponent::CreateBuilder()
      .SetResult(R::RESULT_SUCCESS)
      .SetComponent(RulesComponentRecord(*q, *c))
      .SetCash(farms_->Cash())
      .Build();
}

namespace {

// Reads an id out of a reward's text; 0 means there is none, and Complete then looks for no cat.
int32_t RulesRewardInt(const std::string& text) {
  try {
    return std::stoi(text);
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace

// Checks the quest whole, then marks it done, pays each reward and reports the resulting totals.
// The refusals stand before the first change, so a refused request pays nothing.
MsgPtr<M_RpyCompleteQuest> QuestRules::Complete(const M_ReqCompleteQuest& req) {
  using R = M_RpyCompleteQuest::Types::Result;
  std::lock_guard lock(mutex_);
  auto refuse = [](R r) { return M_RpyCompleteQuest::CreateBuilder().SetResult(r).Build(); };
  QuestState* q = FindQuest(req.Qguid());
  if (!q) return refuse(R::RESULT_FAIL_INVALID_QGUID);
  if (q->complete == "Y") return refuse(R::RESULT_FAIL_ALREADY_COMPLETED);
  const TMBQuestItem* def = definitions_->Get(q->questId);
  if (!def) return refuse(R::RESULT_FAIL_INVALID_QUESTID);
  // An expiry of 0 means no end. The exact end moment already counts as expired.
  if (q->expireTime != 0 && q->expireTime <= farms_->Now()) return refuse(R::RESULT_FAIL_EXPIRED_QUEST);
  // An earlier tutorial quest blocks this one only if it is held and still open; one that was
  // never started does not.
  if (RulesTutorialId(q->questId)) {
    // The client plays a tutorial quest's steps on its own and reports only the quest's end; the
    // tutorial is one road, so a quest is not done while one before it is still open.
    for (const auto& [id, other] : definitions_->Quests())
      if (RulesTutorialId(id) && id < q->questId && !IsCompleted(id) && FindQuestById(id))
        return refuse(R::RESULT_FAIL_CHECH_CONDITION);
  } else {
    // One open step is enough to refuse; a quest without components passes.
    for (const Component& c : q->components)
      if (c.complete != "Y") return refuse(R::RESULT_FAIL_CHECH_CONDITION);
  }
  // A quest that brings a cat the player has already is refused whole: nothing of it is paid.
  if (const TMBQuestReward* reward = def->Reward())
    for (const TMBQuestRewardElement& e : reward->Elements()) {
      // An item reward may name a cat kind; for other reward types kind stays 0 and the check
      // passes them by.
      const int32_t kind = e.Type() == TMBQuestRewardElement::Types::Item ? RulesRewardInt(e.Value()) : 0;
      const std::vector<int32_t> kinds = HeldCatKinds();
      if (kind != 0 && cats_->IsKind(kind) && std::find(kinds.begin(), kinds.end(), kind) != kinds.end())
        return refuse(R::RESULT_FAIL_ALREADY_CAT);
    }
  // Set before the payment, so a repeated request for this qguid is refused as already completed.
  q->complete = "Y";
  auto b = M_RpyCompleteQuest::CreateBuilder();
  if (const TMBQuestReward* reward = def->Reward()) {
    for (const TMBQuestRewardElement& e : reward->Elements()) {
      int32_t v = 0;
      try {
        v = std::stoi(e.Value());
      } catch (const std::exception&) {
        // A reward whose text is not a number is passed over, and the rest are still paid.
        continue;
      }
      using T = TMBQuestRewardElement::Types;
      // Grant takes money, cash and bells in that order; its fourth argument is 0 throughout these
      // rules.
      switch (e.Type()) {
        case T::GameMoney:
          farms_->Grant(v, 0, 0, 0);
          break;
        case T::Cash:
          farms_->Grant(0, v, 0, 0);
          break;
        case T::Exp:
          // The player's exp is kept by the cats' rules, not the farms'.
          cats_->AddPlayerExp(v);
          break;
        case T::Bell:
          farms_->Grant(0, 0, v, 0);
          break;
        case T::Item: {
          // An item id that is also a cat kind brings the cat itself; any other goes on its pile.
          if (cats_->IsKind(v)) {
            const CatRules::CatState cat = cats_->Adopt(v);
            // Kept here as well, so HeldCatKinds knows the new cat at once.
            player_.catKinds.push_back(v);
            b.AddCat(Cat::CreateBuilder()
                         .SetCguid(cat.cguid)
                         .SetCatid(v)
                         .SetLev(cat.lev)
                         .SetExp(cat.exp)
                         .SetInven("N")
                         .Build());
            break;
          }
          const FarmRules::Pile pile = farms_->AddToPile(v, 1);
          // cnt is the pile's new total, not the gain: with 4 held before, the reply says 5.
          b.AddItem(Item::CreateBuilder().SetIguid(pile.iguid).SetItemid(v).SetCnt(pile.cnt).Build());
          break;
        }
      }
    }
  }
  // Read after the payments, so the reply shows the totals that already include them.
  const CatRules::Player held = cats_->PlayerNow();
  b.SetResult(R::RESULT_SUCCESS)
      .SetQuest(RulesQuestRecord(*q))
      .SetLev(farms_->Level())
      .SetExp(held.exp)
      .SetMoney(farms_->Money())
      .SetCash(farms_->Cash())
      .SetBell(farms_->Bell())
      .SetDecoPoint(player_.decoPoint)
      .SetHeart(farms_->Heart())
      .SetMaxHeart(farms_->MaxHeart())
      .SetHeartTime(held.heartTime);
  // The reply carries the player's flags only when the quest set one; the client adds what is new.
  if (const auto flag = flagOf_.find(q->questId); flag != flagOf_.end() && setFlag_)
    b.SetFlags(setFlag_(flag->second));
  return b.Build();
}

// Starts a daily quest from the card the client drew, after checking the quest, the cat and each
// product. The record is built along the way and stored at the end, so a refusal leaves no trace.
MsgPtr<M_RpyStartTimeQuest> QuestRules::StartTime(const M_ReqStartTimeQuest& req) {
  using R = M_RpyStartTimeQuest::Types::Result;
  std::lock_guard lock(mutex_);
  // A refusal still names the quest and the cat that were asked for.
  auto refuse = [&req](R r) {
    return M_RpyStartTimeQuest::CreateBuilder()
        .SetResult(r)
        .SetTimeQuest(TimeQuest::CreateBuilder().SetQuestid(req.Questid()).SetCatid(req.Catid()).Build())
        .Build();
  };
  const TMBQuestItem* def = definitions_->Get(req.Questid());
  if (!def || !RulesDailyId(req.Questid())) return refuse(R::RESULT_FAIL_INVALID_QUESTID);
  // Taken once, so the running quests, the menu sales and the new expiry are judged at the same
  // moment.
  const double now = farms_->Now();
  for (const TimeQuestState& q : timeQuests_)
    if (q.questId == req.Questid() && q.expireTime > now) return refuse(R::RESULT_FAIL_ALREADY_STARTED);
  const std::vector<int32_t> kinds = HeldCatKinds();
  if (std::find(kinds.begin(), kinds.end(), req.Catid()) == kinds.end())
    return refuse(R::RESULT_FAIL_INVALID_CGUID);
  // The card holds what the client draws at the player's level: products of the daily farms the player
  // has, each one to three times, and the bistro's daily menus, each once, no more of each than drawn.
  // A product of a daily farm that a menu also serves, asked for once, may be either; the farms take
  // what they have room for and the menus the rest.
  const int32_t level = farms_->Level();
  const TMBDailyQuestAsks asks = TMBDailyQuestAsks::At(level);
  // fixed counts products with one possible source, either those that a farm or a menu could
  // supply.
  std::map<int32_t, int32_t> fixed, either;  // by farm (0: the menus)
  TimeQuestState q;
  std::vector<int32_t> seen;
  for (const auto& item : req.ItemList()) {
    // A product may stand on the card once; more of it is asked for through its count.
    const bool repeated = std::find(seen.begin(), seen.end(), item->Itemid()) != seen.end();
    const std::optional<FarmRules::Product> p = farms_->ProductOf(item->Itemid());
    if (!p || p->limitLevel > level || repeated || item->Cnt() < 1 ||
        item->Cnt() > TMBDailyQuestAsks::MostOfAProduct)
      return refuse(R::RESULT_FAIL_INVALID_ITEMID);
    // Zero for a farm that is not one of the two daily ones, so its products can pass only as menu
    // items.
    const int32_t farmRoom = p->farm == TMBDailyQuestAsks::FarmA   ? asks.farmA
                             : p->farm == TMBDailyQuestAsks::FarmB ? asks.farmB
                                                                   : 0;
    const bool ofFarm = farmRoom > 0 && farms_->HoldsFarm(p->farm);
    const auto menu = dailyMenus_.find(item->Itemid());
    // A sale moment of 0 leaves that side of the window open, and both end points belong to the
    // sale.
    const bool ofMenu = asks.menus > 0 && item->Cnt() == 1 && menu != dailyMenus_.end() &&
                        menu->second.level <= level &&
                        (menu->second.saleStart <= 0 || now >= menu->second.saleStart) &&
                        (menu->second.saleEnd <= 0 || now <= menu->second.saleEnd);
    if (!ofFarm && !ofMenu) return refuse(R::RESULT_FAIL_INVALID_ITEMID);
    if (ofFarm && ofMenu)
      ++either[p->farm];
    else
      ++fixed[ofFarm ? p->farm : 0];
    seen.push_back(item->Itemid());
    q.items.emplace_back(item->Itemid(), item->Cnt());
  }
  // Products that could be either fill the farm first and spill over to the menus. With room 2 on
  // a farm, 1 fixed and 2 either, 1 + 2 - 2 = 1 goes to the menus. If the menus have room for 1,
  // that fits; with one fixed menu item as well, the total is 2 and the card is refused.
  int32_t toMenus = fixed[0];
  for (const auto& [farm, room] :
       {std::pair{TMBDailyQuestAsks::FarmA, asks.farmA}, std::pair{TMBDailyQuestAsks::FarmB, asks.farmB}}) {
    // Products that only this farm can supply have nowhere else to go, so they must fit its room
    // by themselves.
    if (fixed[farm] > room) return refuse(R::RESULT_FAIL_INVALID_ITEMID);
    toMenus += std::max(0, fixed[farm] + either[farm] - room);
  }
  if (toMenus > asks.menus) return refuse(R::RESULT_FAIL_INVALID_ITEMID);
  // The guid is drawn after the last check, so refused requests use up no numbers.
  q.tqguid = nextTqguid_++;
  q.questId = req.Questid();
  q.catId = req.Catid();
  q.expireTime = now + kDailyQuestSeconds;
  timeQuests_.push_back(q);
  return M_RpyStartTimeQuest::CreateBuilder()
      .SetResult(R::RESULT_SUCCESS)
      .SetTimeQuest(RulesTimeQuestRecord(q))
      .Build();
}

// Hands over the items a cat asked for and pays its thanks. The quest must be known, open and
// unexpired.
MsgPtr<M_RpyCompleteTimeQuest> QuestRules::CompleteTime(const M_ReqCompleteTimeQuest& req) {
  using R = M_RpyCompleteTimeQuest::Types::Result;
  std::lock_guard lock(mutex_);
  auto refuse = [](R r) { return M_RpyCompleteTimeQuest::CreateBuilder().SetResult(r).Build(); };
  auto q = std::find_if(timeQuests_.begin(), timeQuests_.end(),
                        [&](const TimeQuestState& t) { return t.tqguid == req.Tqguid(); });
  if (q == timeQuests_.end()) return refuse(R::RESULT_FAIL_INVALID_QGUID);
  if (q->complete == "Y") return refuse(R::RESULT_FAIL_ALREADY_COMPLETED);
  if (q->expireTime <= farms_->Now()) return refuse(R::RESULT_FAIL_EXPIRED);
  // Looks at all the piles before touching one, so a shortage in the last item does not cost the
  // player the first.
  for (const auto& [item, cnt] : q->items)
    if (const auto pile = farms_->PileOf(item); !pile || pile->cnt < cnt)
      return refuse(R::RESULT_FAIL_NOT_ENOUGH_ITEM);
  auto b = M_RpyCompleteTimeQuest::CreateBuilder();
  for (const auto& [item, cnt] : q->items) {
    // A negative count takes items away, and the reply carries what is left on the pile.
    const FarmRules::Pile pile = farms_->AddToPile(item, -cnt);
    b.AddItem(Item::CreateBuilder().SetIguid(pile.iguid).SetItemid(item).SetCnt(pile.cnt).Build());
  }
  q->complete = "Y";
  // The thanks are split between two keepers: money and bells go to the farms, exp to the cats'
  // rules.
  const reckon::DailyQuestRewards thanks = Thanks(*farms_, heldSkills_, q->items);
  farms_->Grant(thanks.money, 0, thanks.bells, 0);
  cats_->AddPlayerExp(thanks.exp);
  // Fetched after the exp is added, so the reply shows the new total.
  const CatRules::Player held = cats_->PlayerNow();
  return b.SetResult(R::RESULT_SUCCESS)
      .SetTimeQuest(RulesTimeQuestRecord(*q))
      .SetLev(farms_->Level())
      .SetExp(held.exp)
      .SetMoney(farms_->Money())
      .SetCash(farms_->Cash())
      .SetBell(farms_->Bell())
      .SetHeart(farms_->Heart())
      .SetMaxHeart(farms_->MaxHeart())
      .Build();
}

// Starts a week's achievements in two passes: the first judges every element, the second replaces
// and starts them. A bad element in the list therefore refuses the set before an old quest is
// removed.
MsgPtr<M_RpyStartQuestSet> QuestRules::StartSet(const M_ReqStartQuestSet& req) {
  using R = M_RpyStartQuest::Types::Result;
  std::lock_guard lock(mutex_);
  auto refuse = [](R r) { return M_RpyStartQuestSet::CreateBuilder().SetResult(r).Build(); };
  const double now = farms_->Now();
  // One set a week: none while this week's achievements run or are done.
  for (const QuestState& q : quests_)
    if (RulesWeeklyId(q.questId) && q.expireTime > now) return refuse(R::RESULT_FAIL_ALREADY_STARTED);
  std::vector<int32_t> ids;
  for (const auto& element : req.QuestSetList()) {
    const TMBQuestItem* def = definitions_->Get(element->Questid());
    // Each weekly quest comes with exactly one component, which is what lets both passes read
    // component 0.
    if (!def || !RulesWeeklyId(element->Questid()) || element->ComponentCount() != 1)
      return refuse(R::RESULT_FAIL_INVALID_QUESTID);
    // The same quest twice in one set is refused, since the second could not start beside the
    // first.
    if (std::find(ids.begin(), ids.end(), element->Questid()) != ids.end())
      return refuse(R::RESULT_FAIL_INVALID_QUESTID);
    const QuestComponent& c = element->GetComponent(0);
    // Progress must begin at 0 and arg3 must be positive; later updates cannot change arg3.
    if (c.Arg1() != 0 || c.Arg3() <= 0) return refuse(R::RESULT_FAIL_INVALID_COMPONENT);
    ids.push_back(element->Questid());
  }
  // A week's earlier quests of these ids make way for the new week's.
  std::erase_if(quests_, [&](const QuestState& q) {
    // Without this, StartLocked would find last week's record and answer that the quest is already
    // started.
    return std::find(ids.begin(), ids.end(), q.questId) != ids.end();
  });
  auto b = M_RpyStartQuestSet::CreateBuilder();
  b.SetResult(R::RESULT_SUCCESS);
  for (const auto& element : req.QuestSetList()) {
    const QuestComponent& in = element->GetComponent(0);
    std::vector<Component> proposed(1);
    proposed[0].arg1 = in.Arg1();
    proposed[0].arg2 = in.Arg2();
    proposed[0].arg3 = in.Arg3();
    // The trigger is not checked here, and each quest's own answer from StartLocked goes into the
    // set's reply.
    b.AddQuestSet(StartLocked(element->Questid(), &proposed, false));
  }
  return b.Build();
}

// Pays the weekly reward once a week, for five different weekly quests that are done and belong to
// the current week.
MsgPtr<M_RpyRewardWeeklyAchievement> QuestRules::RewardWeekly(const M_ReqRewardWeeklyAchievement& req) {
  using R = M_RpyRewardWeeklyAchievement::Types::Result;
  std::lock_guard lock(mutex_);
  auto refuse = [](R r) { return M_RpyRewardWeeklyAchievement::CreateBuilder().SetResult(r).Build(); };
  const double now = farms_->Now();
  if (weeklyRewardExpire_ > now) return refuse(R::RESULT_FAIL_ALREADY_PRESENTED);
  if (req.QuestidCount() != 5) return refuse(R::RESULT_FAIL_INVALID_ARGUMENT);
  std::vector<int64_t> ids(req.QuestidList().begin(), req.QuestidList().end());
  // Sorting puts equal ids side by side, where adjacent_find can see them.
  std::sort(ids.begin(), ids.end());
  if (std::adjacent_find(ids.begin(), ids.end()) != ids.end()) return refuse(R::RESULT_FAIL_INVALID_ARGUMENT);
  for (int64_t id : ids) {
    // Judged on the id as sent: cut to 32 bits, ids apart by whole multiples of 2^32 would all name one
    // quest, and one quest done would claim the week.
    if (!RulesWeeklyId(id)) return refuse(R::RESULT_FAIL_NOT_WEEKLY_QUEST);
    // The range check above has passed, so the id fits 32 bits and the cast loses nothing.
    QuestState* q = FindQuestById(static_cast<int32_t>(id));
    // A quest done in an earlier week has expired and does not count towards this one.
    if (!q || q->complete != "Y" || q->expireTime <= now) return refuse(R::RESULT_FAIL_NOT_COMPLETE_STATE);
  }
  // The same amounts are granted and reported as deltas, so the client's figures match what was
  // paid.
  const int32_t bell = 3, cash = 2, money = 200;
  farms_->Grant(money, cash, bell, 0);
  // Closes the claim until the next Monday 00:00 in UTC+9; from that moment on it is open again.
  weeklyRewardExpire_ = WeekEnd(now);
  return M_RpyRewardWeeklyAchievement::CreateBuilder()
      .SetResult(R::RESULT_SUCCESS)
      .SetCash(farms_->Cash())
      .SetBell(farms_->Bell())
      .SetMoney(farms_->Money())
      .SetDeltaCash(cash)
      .SetDeltaBell(bell)
      .SetDeltaMoney(money)
      .SetWeeklyQuestRewardExpireTime(weeklyRewardExpire_)
      .Build();
}

// A snapshot of the quests with the player's exp, bells and money as JSON text. Components go
// without their arg2, cnt and guid.
std::string QuestRules::StateJson() const {
  std::lock_guard lock(mutex_);
  nlohmann::json quests = nlohmann::json::array(), times = nlohmann::json::array();
  for (const QuestState& q : quests_) {
    nlohmann::json components = nlohmann::json::array();
    for (const Component& c : q.components)
      components.push_back({{"no", c.no}, {"complete", c.complete}, {"arg1", c.arg1}, {"arg3", c.arg3}});
    quests.push_back(
        {{"qguid", q.qguid}, {"questid", q.questId}, {"complete", q.complete}, {"components", components}});
  }
  for (const TimeQuestState& q : timeQuests_) {
    nlohmann::json items = nlohmann::json::array();
    // A pair of numbers becomes a JSON array, so 3 of item 1203 reads [1203,3]; the lists above
    // turn into objects because each of their pairs starts with a string.
    for (const auto& [item, cnt] : q.items) items.push_back({item, cnt});
    times.push_back({{"questid", q.questId}, {"catid", q.catId}, {"complete", q.complete}, {"items", items}});
  }
  return nlohmann::json{{"quests", quests},
                        {"time_quests", times},
                        {"weekly_reward_expire", weeklyRewardExpire_},
                        {"exp", cats_->PlayerNow().exp},
                        {"bell", farms_->Bell()},
                        {"money", farms_->Money()}}
      .dump();
}

}  // namespace tmb::loopback

// The quest file: its text read into quest definitions, conditions built by their grammar and, for
// every quest read, evaluated against fixed values. A quest may be refused, never crash the reader.
#include "features/quests/quest_collection.h"
#include "tests/fuzz/fuzz.h"

namespace {

class FixedValues : public tmb::TMBQuestConditionEnv {
 public:
  int32_t GetLocal(int64_t, const std::string& name) const override {
    return static_cast<int32_t>(name.size());
  }
  int32_t GetGlobal(const std::string& name) const override {
    return name.empty() ? tmb::kQuestUndefinedValue : name[0];
  }
  bool IsCompleted(int32_t id) const override { return id % 2 == 0; }
  std::optional<ComponentArgs> DynamicArgs(int64_t guid) const override {
    if (guid % 3 == 0) return std::nullopt;
    return ComponentArgs{static_cast<int32_t>(guid), 2};
  }
  double ServerTime() const override { return 1.5e9; }
};

void Evaluate(const tmb::TMBQuestCondition* c, const FixedValues& env) {
  if (!c) return;
  for (int64_t guid : {int64_t{0}, int64_t{1}, int64_t{3}}) {
    c->Result(env, guid);
    const float p = c->GetProgress(env, guid);
    if (!(p >= 0.0f && p <= 1.0f)) tmb::fuzz::Broken("progress outside 0 to 1");
  }
  c->NumSucceeded(env);
  c->HasOnlyLocalVariables();
  c->GetFirstElement();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const FixedValues env;
  tmb::TMBQuestDefinitions definitions;
  definitions.Parse(tmb::fuzz::Text(data, size));
  for (const auto& [id, quest] : definitions.Quests()) {
    Evaluate(quest->TriggerCondition(), env);
    for (const auto& component : quest->Components()) Evaluate(component->Condition(), env);
  }
  if (const auto& weekly = definitions.WeeklyInfo()) Evaluate(weekly->TriggerCondition(), env);
  return 0;
}

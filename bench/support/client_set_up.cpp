#include "bench/support/client_set_up.h"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>

#include "app/road/road.h"
#include "core/event_router.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/table_common.h"
#include "engine/log.h"

namespace bench_client {

namespace {

namespace fs = std::filesystem;

fs::path FromEnvironment(const char* name, const fs::path& otherwise) {
  const char* value = std::getenv(name);
  return value && *value ? fs::path(value) : otherwise;
}

// The log as it was, and beside it the faults: what a benchmark must not go on with.
class FaultWatch : public engine::LogSink {
 public:
  explicit FaultWatch(std::shared_ptr<engine::LogSink> next) : next_(std::move(next)) {}

  void Write(const engine::LogRecord& record) override {
    if (next_) next_->Write(record);
    if (IsFault(record)) {
      std::lock_guard lock(mutex_);
      faults_.push_back(record.text);
    }
  }
  std::vector<std::string> Faults() const {
    std::lock_guard lock(mutex_);
    return faults_;
  }
  void Add(std::string fault) {
    std::lock_guard lock(mutex_);
    faults_.push_back(std::move(fault));
  }

 private:
  // A table's load that stopped (data/tables: "data table <file>: ...; loading stopped") or failed
  // whole, and a template's component that no install registered (engine/object_template.cpp).
  static bool IsFault(const engine::LogRecord& record) {
    if (record.level != engine::LogLevel::kError) return false;
    const std::string_view text = record.text;
    return text.starts_with("data table ") ||
           text.find(": unknown component type ") != std::string_view::npos;
  }

  std::shared_ptr<engine::LogSink> next_;
  mutable std::mutex mutex_;
  std::vector<std::string> faults_;
};

std::shared_ptr<FaultWatch>& Watch() {
  static std::shared_ptr<FaultWatch> watch;
  return watch;
}

}  // namespace

fs::path DataFolder() {
  return FromEnvironment("TMB_BENCH_DATA", fs::path(TMB_BENCH_SOURCE_DIR) / "tools/sample_data");
}

fs::path ResourcesRoot() {
  return FromEnvironment("TMB_BENCH_RESOURCES", fs::path(TMB_BENCH_SOURCE_DIR) / "app/resources");
}

void WatchFaults() {
  static std::once_flag once;
  std::call_once(once, [] {
    Watch() = std::make_shared<FaultWatch>(engine::Log::Sink());
    engine::Log::SetSink(Watch());
  });
}

std::vector<std::string> Faults() {
  return Watch() ? Watch()->Faults() : std::vector<std::string>{};
}

bool SetUp() {
  WatchFaults();
  static const bool once = [] {
    tmb::app::RoadOptions options;
    options.resources = ResourcesRoot();
    // The device's folder the road's scene parts would keep the player's files in; nothing here
    // builds those scenes, so nothing is written there.
    options.data = fs::temp_directory_path() / "tmb-bench-device";
    tmb::app::InstallClient(options);
    // The tables as the client fills them: all of them once, when the data sync says they are current.
    tmb::TMBTableEnv::SetDataFolder(DataFolder().string());
    tmb::TMBMetaDataBinder& tables = tmb::TMBMetaDataBinder::instance();
    tmb::TMBGlobalEventRouter router;
    tables._init(router);
    router.evt_MetaDataLoadingEnded.Fire();
    if (!tables.loaded()) Watch()->Add("the tables of " + DataFolder().string() + " did not load");
    return true;
  }();
  (void)once;
  return Faults().empty();
}

bool Check(benchmark::State& state) {
  const std::vector<std::string> faults = Faults();
  if (faults.empty()) return true;
  state.SkipWithError(faults.front().c_str());
  return false;
}

}  // namespace bench_client

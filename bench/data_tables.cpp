// Loading the whole sample data set through the tables, beside a bare pugixml parse of the same
// files. The load should stay within 1.5x of the bare parse.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "core/event_router.h"
#include "data/tables/meta_data_binder.h"
#include "engine/log.h"

namespace {

std::filesystem::path SampleFolder() {
  return std::filesystem::path(TMB_SOURCE_DIR) / "tools/sample_data";
}

std::vector<std::string> SampleFiles() {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(SampleFolder())) {
    if (entry.path().extension() == ".xml") files.push_back(entry.path().string());
  }
  return files;
}

void BM_BareParseSampleSet(benchmark::State& state) {
  const std::vector<std::string> files = SampleFiles();
  for (auto _ : state) {
    for (const std::string& file : files) {
      pugi::xml_document document;
      pugi::xml_parse_result result = document.load_file(file.c_str());
      benchmark::DoNotOptimize(result);
      benchmark::DoNotOptimize(document.first_child());
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(files.size()));
}
BENCHMARK(BM_BareParseSampleSet);

void BM_LoadSampleSet(benchmark::State& state) {
  tmb::TMBTableEnv::SetDataFolder(SampleFolder().string());
  const size_t files = SampleFiles().size();
  for (auto _ : state) {
    tmb::TMBGlobalEventRouter router;
    tmb::TMBMetaDataBinder binder;
    binder._init(router);
    router.evt_MetaDataLoadingEnded.Fire();
    benchmark::DoNotOptimize(binder.itemMetaData().GetData(1));
    if (!binder.loaded()) state.SkipWithError("tables did not load");
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(files));
  tmb::TMBTableEnv::Reset();
}
BENCHMARK(BM_LoadSampleSet);

}  // namespace

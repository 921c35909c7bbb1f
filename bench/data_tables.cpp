// Loading the whole data set through the tables, beside a bare pugixml parse of the same files (both
// reading them from disk). The load should stay within 1.5x of the bare parse. Two sets: the sample
// set as it is, and a large one (the sample set with 5,400 decoration and 5,400 shop rows added, about
// 1.8 MB) written at start into a temporary folder.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <pugixml.hpp>

#include "bench/paths.h"
#include "core/event_router.h"
#include "data/tables/meta_data_binder.h"
#include "engine/log.h"

namespace {

namespace fs = std::filesystem;

constexpr int kExtraRows = 5400;

fs::path SampleFolder() {
  return fs::path(TMB_SOURCE_DIR) / "tools/sample_data";
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Adds rows before the table's closing tag.
void AppendRows(const fs::path& file, const std::string& rows) {
  std::string text = ReadFile(file);
  size_t end = text.rfind("</Table>");
  if (end == std::string::npos) return;
  text.insert(end, rows);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

struct LargeSet {
  fs::path folder;
  LargeSet() {
    folder = fs::temp_directory_path() / ("tmb-bench-tables-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const auto& entry : fs::directory_iterator(SampleFolder())) {
      if (entry.is_regular_file()) fs::copy_file(entry.path(), folder / entry.path().filename());
    }
    std::string deco, shop;
    for (int i = 0; i < kExtraRows; ++i) {
      const int id = 5100000 + i;
      const std::string n = std::to_string(i);
      deco += "  <Element ID=\"" + std::to_string(id) + "\" name=\"가구 " + n + "\" icon=\"deco_x" + n +
              "\" size=\"" + std::to_string(1 + i % 2) + "\" prefab=\"Furniture/Deco/" + std::to_string(id) +
              "\" room_part=\"" + std::to_string(i % 3) + "\" deco_point=\"" + std::to_string(5 + i % 7) +
              "\" sell_price=\"" + std::to_string(20 + i % 50) + "\" set_id=\"" + std::to_string(1 + i % 4) +
              "\" atlas=\"FurnitureAtlas\" />\n";
      shop += "  <Element shop_id=\"" + std::to_string(100000 + i) + "\" itemid=\"" + std::to_string(id) +
              "\" name=\"가구 " + n + "\" buy_type=\"" + std::to_string(1 + i % 2) + "\" buy_level=\"" +
              std::to_string(1 + i % 40) + "\" buy_price=\"" + std::to_string(100 + i % 900) +
              "\" pile_cnt_max=\"99\" new=\"" + std::to_string(i % 2) + "\" />\n";
    }
    AppendRows(folder / "Decoration.xml", deco);
    AppendRows(folder / "ShopTable.xml", shop);
  }
  ~LargeSet() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
};

const fs::path& LargeFolder() {
  static LargeSet set;
  return set.folder;
}

std::vector<std::string> XmlFiles(const fs::path& folder) {
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".xml") files.push_back(entry.path().string());
  }
  return files;
}

void BareParseOnce(const std::vector<std::string>& files) {
  for (const std::string& file : files) {
    pugi::xml_document document;
    pugi::xml_parse_result result = document.load_file(file.c_str());
    benchmark::DoNotOptimize(result);
    benchmark::DoNotOptimize(document.first_child());
  }
}

bool LoadOnce(int32_t probe) {
  tmb::TMBGlobalEventRouter router;
  tmb::TMBMetaDataBinder binder;
  binder._init(router);
  router.evt_MetaDataLoadingEnded.Fire();
  const auto* item = binder.itemMetaData().GetData(probe);
  benchmark::DoNotOptimize(item);
  return binder.loaded() && item;
}

long MinorFaults() {
  struct rusage usage {};
  ::getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_minflt;
}

// Both sides in every iteration, in turns, so that a busy machine slows both alike; the counter is
// the load's time over the bare parse's.
void LoadOverBareParse(benchmark::State& state, const fs::path& folder, int32_t probe) {
  using Clock = std::chrono::steady_clock;
  tmb::TMBTableEnv::SetDataFolder(folder.string());
  const std::vector<std::string> files = XmlFiles(folder);
  Clock::duration bare{}, load{};
  long loadFaults = 0, bareFaults = 0;
  bool loadFirst = false;
  for (auto _ : state) {
    for (int side = 0; side < 2; ++side) {
      const long faultsBefore = MinorFaults();
      const auto start = Clock::now();
      if ((side == 0) == loadFirst) {
        if (!LoadOnce(probe)) state.SkipWithError("tables did not load");
        load += Clock::now() - start;
        loadFaults += MinorFaults() - faultsBefore;
      } else {
        BareParseOnce(files);
        bare += Clock::now() - start;
        bareFaults += MinorFaults() - faultsBefore;
      }
    }
    loadFirst = !loadFirst;
  }
  state.counters["load_over_bare"] = std::chrono::duration<double>(load).count() /
                                     std::max(1e-12, std::chrono::duration<double>(bare).count());
  // Page faults of each side, per iteration (outside the timed spans).
  const double iterations = std::max<double>(1, static_cast<double>(state.iterations()));
  state.counters["load_faults"] = static_cast<double>(loadFaults) / iterations;
  state.counters["bare_faults"] = static_cast<double>(bareFaults) / iterations;
  tmb::TMBTableEnv::Reset();
}

void BareParse(benchmark::State& state, const fs::path& folder) {
  const std::vector<std::string> files = XmlFiles(folder);
  int64_t bytes = 0;
  for (const std::string& file : files) bytes += static_cast<int64_t>(fs::file_size(file));
  for (auto _ : state) {
    for (const std::string& file : files) {
      pugi::xml_document document;
      pugi::xml_parse_result result = document.load_file(file.c_str());
      benchmark::DoNotOptimize(result);
      benchmark::DoNotOptimize(document.first_child());
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(files.size()));
  state.SetBytesProcessed(state.iterations() * bytes);
}

// `probe` is an item the set must hold once loaded.
void Load(benchmark::State& state, const fs::path& folder, int32_t probe) {
  tmb::TMBTableEnv::SetDataFolder(folder.string());
  const std::vector<std::string> files = XmlFiles(folder);
  int64_t bytes = 0;
  for (const std::string& file : files) bytes += static_cast<int64_t>(fs::file_size(file));
  for (auto _ : state) {
    tmb::TMBGlobalEventRouter router;
    tmb::TMBMetaDataBinder binder;
    binder._init(router);
    router.evt_MetaDataLoadingEnded.Fire();
    const auto* item = binder.itemMetaData().GetData(probe);
    benchmark::DoNotOptimize(item);
    if (!binder.loaded() || !item) {
      state.SkipWithError("tables did not load");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(files.size()));
  state.SetBytesProcessed(state.iterations() * bytes);
  tmb::TMBTableEnv::Reset();
}

void BM_BareParseSampleSet(benchmark::State& state) {
  BareParse(state, SampleFolder());
}
void BM_LoadSampleSet(benchmark::State& state) {
  Load(state, SampleFolder(), 5000001);
}
void BM_BareParseLargeSet(benchmark::State& state) {
  BareParse(state, LargeFolder());
}
void BM_LoadLargeSet(benchmark::State& state) {
  Load(state, LargeFolder(), 5100000 + kExtraRows - 1);
}
void BM_LoadOverBareParseSampleSet(benchmark::State& state) {
  LoadOverBareParse(state, SampleFolder(), 5000001);
}
void BM_LoadOverBareParseLargeSet(benchmark::State& state) {
  LoadOverBareParse(state, LargeFolder(), 5100000 + kExtraRows - 1);
}
BENCHMARK(BM_BareParseSampleSet);
BENCHMARK(BM_LoadSampleSet);
BENCHMARK(BM_BareParseLargeSet);
BENCHMARK(BM_LoadLargeSet);
BENCHMARK(BM_LoadOverBareParseSampleSet);
BENCHMARK(BM_LoadOverBareParseLargeSet);

}  // namespace

// Loading the whole data set through the tables, beside a bare parse of the same files (both reading
// them from disk): pugixml for the XML files, and simdjson's DOM for the text table's JSON, which the
// load reads too (`load_over_xml` leaves the JSON out of the bare side). The goal: the load within 1.5x of
// the bare parse in every form, and within 1.2x in the tool's. Three sets: the sample set as it is, and two
// large ones written at start into temporary folders, the sample set with 6,000 decoration and 6,000 shop
// rows added: named as the benchmark always named them ("가구 12"), and with names as the game's own read (a
// few words of Korean, "포근한 구름빛 고양이 소파 12"). Each set is also written in every other form XML
// allows for the same rows (tools/sample_data/table_forms.h: the attributes in another order, other white
// space, single quotes, references, optional columns absent). Each set's size is printed (`set_MB`).

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <simdjson.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "bench/paths.h"
#include "core/event_router.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/text_table.h"
#include "engine/log.h"
#include "tools/sample_data/table_forms.h"

namespace {

namespace fs = std::filesystem;

constexpr int kExtraRows = 6000;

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

// The name of added row `i`: short, or a few words of Korean as the game's names are.
std::string RowName(int i, bool korean) {
  static const char* const kFirst[] = {"포근한", "반짝이는", "알록달록", "아늑한", "새하얀", "달콤한"};
  static const char* const kSecond[] = {"구름빛", "별무리", "봄날의", "숲속", "바닷가", "꽃잎"};
  static const char* const kThird[] = {"고양이 소파", "나무 책장",   "원목 침대",
                                       "흔들 의자",   "꽃무늬 러그", "유리 조명"};
  if (!korean) return "가구 " + std::to_string(i);
  return std::string(kFirst[i % 6]) + " " + kSecond[(i / 6) % 6] + " " + kThird[(i / 36) % 6] + " " +
         std::to_string(i);
}

struct LargeSet {
  fs::path folder;
  explicit LargeSet(bool korean) {
    folder = fs::temp_directory_path() /
             ("tmb-bench-tables-" + std::string(korean ? "korean-" : "") + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const auto& entry : fs::directory_iterator(SampleFolder())) {
      if (entry.is_regular_file()) fs::copy_file(entry.path(), folder / entry.path().filename());
    }
    std::string deco, shop;
    for (int i = 0; i < kExtraRows; ++i) {
      const int id = 5100000 + i;
      const std::string n = std::to_string(i);
      const std::string name = RowName(i, korean);
      deco += "  <Element ID=\"" + std::to_string(id) + "\" name=\"" + name + "\" icon=\"deco_x" + n +
              "\" size=\"" + std::to_string(1 + i % 2) + "\" prefab=\"Furniture/Deco/" + std::to_string(id) +
              "\" room_part=\"" + std::to_string(i % 3) + "\" deco_point=\"" + std::to_string(5 + i % 7) +
              "\" sell_price=\"" + std::to_string(20 + i % 50) + "\" set_id=\"" + std::to_string(1 + i % 4) +
              "\" atlas=\"FurnitureAtlas\" />\n";
      shop += "  <Element shop_id=\"" + std::to_string(100000 + i) + "\" itemid=\"" + std::to_string(id) +
              "\" name=\"" + name + "\" buy_type=\"" + std::to_string(1 + i % 2) + "\" buy_level=\"" +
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

// While timed, the log's records go to a sink that only counts them: the sample set's two rows without
// a word are warned of on every load, and what writing them costs (waking a pipe's reader, a terminal's
// drawing) is the run command's, not the load's; it moved the figure by up to a tenth.
class CountingLogSink : public engine::LogSink {
 public:
  void Write(const engine::LogRecord&) override { ++records_; }

 private:
  size_t records_ = 0;
};
struct ScopedCountingLog {
  std::shared_ptr<engine::LogSink> before = engine::Log::Sink();
  ScopedCountingLog() { engine::Log::SetSink(std::make_shared<CountingLogSink>()); }
  ~ScopedCountingLog() { engine::Log::SetSink(before); }
  ScopedCountingLog(const ScopedCountingLog&) = delete;
  ScopedCountingLog& operator=(const ScopedCountingLog&) = delete;
};

// Freed memory stays with the process: given back to the system between iterations, it would be faulted
// in again by whichever side ran next, by turns and by its sizes, rather than by its work.
[[maybe_unused]] const bool kSettledAllocator = [] {
  ::mallopt(M_MMAP_THRESHOLD, 256 << 20);
  ::mallopt(M_TRIM_THRESHOLD, 512 << 20);
  return true;
}();

// `from`'s files, those of the tables in `form`, in a temporary folder.
struct FormSet {
  fs::path folder;
  FormSet(const fs::path& from, const std::string& name, tmb::table_forms::Form form) {
    folder = fs::temp_directory_path() / ("tmb-bench-forms-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const auto& entry : fs::directory_iterator(from)) {
      if (!entry.is_regular_file()) continue;
      const fs::path to = folder / entry.path().filename();
      if (entry.path().extension() == ".xml")
        std::ofstream(to, std::ios::binary) << tmb::table_forms::InForm(ReadFile(entry.path()), form);
      else
        fs::copy_file(entry.path(), to);
    }
  }
  ~FormSet() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  FormSet(const FormSet&) = delete;
  FormSet& operator=(const FormSet&) = delete;
};

const fs::path& LargeFolder() {
  static LargeSet set(false);
  return set.folder;
}
const fs::path& KoreanFolder() {
  static LargeSet set(true);
  return set.folder;
}

// The XML files the load reads: every one in the folder but the quests, which the quest collection
// reads when its scene starts, not the tables (parsed on the bare side alone they made the load look
// faster).
std::vector<std::string> XmlFiles(const fs::path& folder) {
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".xml" && entry.path().filename() != "Quest.xml")
      files.push_back(entry.path().string());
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

// The JSON files the load reads, parsed as simdjson would have them: one parser kept from file to file.
bool BareJsonParseOnce(simdjson::dom::parser& parser, const std::vector<std::string>& files) {
  bool parsed = true;
  for (const std::string& file : files) {
    simdjson::dom::element root;
    const simdjson::error_code error = parser.load(file).get(root);
    benchmark::DoNotOptimize(root);
    parsed = parsed && error == simdjson::SUCCESS;
  }
  return parsed;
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
  const std::vector<std::string> jsonFiles = {(folder / tmb::TMBGlobalTextTable::FileName).string()};
  simdjson::dom::parser parser;
  if (!BareJsonParseOnce(parser, jsonFiles)) {
    state.SkipWithError("the text table is not JSON");
    return;
  }
  {
    // Every table whole, in every form: a refused row would make the load look faster.
    engine::ScopedLogCapture log;
    const bool loaded = LoadOnce(probe);
    for (const engine::LogRecord& record : log.sink().Records()) {
      if (record.level != engine::LogLevel::kError) continue;
      state.SkipWithError(("tables did not load whole: " + record.text).c_str());
      return;
    }
    if (!loaded) {
      state.SkipWithError("tables did not load");
      return;
    }
    // The allocator settles its thresholds on the first large blocks: both sides start settled.
    BareParseOnce(files);
  }
  Clock::duration bare{}, bareXml{}, load{};
  long loadFaults = 0, bareFaults = 0;
  bool loadFirst = false;
  const ScopedCountingLog quiet;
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
        bareXml += Clock::now() - start;
        BareJsonParseOnce(parser, jsonFiles);
        bare += Clock::now() - start;
        bareFaults += MinorFaults() - faultsBefore;
      }
    }
    loadFirst = !loadFirst;
  }
  auto over = [&load](Clock::duration side) {
    return std::chrono::duration<double>(load).count() /
           std::max(1e-12, std::chrono::duration<double>(side).count());
  };
  state.counters["load_over_bare"] = over(bare);
  state.counters["load_over_xml"] = over(bareXml);
  // Each side's time an iteration, and the page faults of each (outside the timed spans).
  const double iterations = std::max<double>(1, static_cast<double>(state.iterations()));
  state.counters["load_ms"] = std::chrono::duration<double, std::milli>(load).count() / iterations;
  state.counters["bare_ms"] = std::chrono::duration<double, std::milli>(bare).count() / iterations;
  state.counters["load_faults"] = static_cast<double>(loadFaults) / iterations;
  state.counters["bare_faults"] = static_cast<double>(bareFaults) / iterations;
  double bytes = 0;
  for (const std::string& file : files) bytes += static_cast<double>(fs::file_size(file));
  state.counters["set_MB"] = bytes / 1e6;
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
  const ScopedCountingLog quiet;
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

// Set `set`'s folder in `form`, written once.
fs::path FolderInForm(const std::string& set, tmb::table_forms::Form form, const char* formName) {
  static std::map<std::string, std::unique_ptr<FormSet>> sets;
  const fs::path base = set == "sample" ? SampleFolder() : set == "large" ? LargeFolder() : KoreanFolder();
  if (form == tmb::table_forms::Form::kTool) return base;
  std::unique_ptr<FormSet>& made = sets[set + "-" + formName];
  if (!made) made = std::make_unique<FormSet>(base, set + "-" + formName, form);
  return made->folder;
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
// LoadOverBareParse/<set>/<form> for each set in each form.
[[maybe_unused]] const bool kRegistered = [] {
  for (const char* set : {"sample", "large", "korean"}) {
    const int32_t probe = std::string(set) == "sample" ? 5000001 : 5100000 + kExtraRows - 1;
    for (const auto& [form, formName] : tmb::table_forms::kForms) {
      benchmark::RegisterBenchmark((std::string("LoadOverBareParse/") + set + "/" + formName).c_str(),
                                   [set = std::string(set), form, formName, probe](benchmark::State& state) {
                                     LoadOverBareParse(state, FolderInForm(set, form, formName), probe);
                                   });
    }
  }
  return true;
}();
BENCHMARK(BM_BareParseSampleSet);
BENCHMARK(BM_LoadSampleSet);
BENCHMARK(BM_BareParseLargeSet);
BENCHMARK(BM_LoadLargeSet);

}  // namespace

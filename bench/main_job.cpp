// The client's main job alone, from its start to the house built, as the run command does it, on the
// sample world and on the game server's large one. The local servers are started once, before any run,
// by this benchmark, and the executable is pointed at them with its options, so that it starts none of
// its own: its wall time and peak memory are the client's only. Each iteration is one run of the executable
// with its timing option; the counters are medians over the runs (start to house built as the client times
// it, whole run, peak memory, the process's CPU to the house built, and what of the time to the house is the
// title and the transitions). The loading steps' benchmark runs both transports in turns, on the sample world
// and on the game server's large one, and prints the steps' times over HTTPS over those over TCP.

#include <benchmark/benchmark.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <system_error>
#include <vector>

#include "app/road/local_peers.h"
#include "bench/paths.h"

namespace {

namespace fs = std::filesystem;

struct Servers {
  fs::path folder;
  std::unique_ptr<tmb::app::LocalPeers> peers;
  std::string updatesCa, accountCa;

  explicit Servers(const char* world) {
    // The servers run on any core, not on the one the benchmark (and so each client run) is pinned to.
    cpu_set_t pinned, any;
    const bool masked = ::sched_getaffinity(0, sizeof pinned, &pinned) == 0;
    CPU_ZERO(&any);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) CPU_SET(cpu, &any);
    if (masked) ::sched_setaffinity(0, sizeof any, &any);
    peers = std::make_unique<tmb::app::LocalPeers>(fs::path(TMB_SOURCE_DIR) / "tools/sample_data",
                                                   fs::path(TMB_TAMBLET).parent_path(), world);
    if (masked) ::sched_setaffinity(0, sizeof pinned, &pinned);
    folder = fs::temp_directory_path() /
             ("tmb-bench-main-job-" + std::to_string(::getpid()) + "-" + std::string(world));
    fs::create_directories(folder);
    updatesCa = (folder / "updates.pem").string();
    accountCa = (folder / "account.pem").string();
    std::ofstream(updatesCa) << peers->Addresses().updatesCa;
    std::ofstream(accountCa) << peers->Addresses().accountCa;
  }
  ~Servers() {
    peers->Stop();
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
};

// The servers of `world` ("sample" or "large"), started on first use.
Servers& SharedServers(const std::string& world = "sample") {
  if (world == "sample") {
    static Servers sample("sample");
    return sample;
  }
  static Servers large("large");
  return large;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The executable's command line over `transport` ("tcp" or "https") to the servers of `servers`, with
// the options `more`.
std::string MainJobCommand(const Servers& servers, const std::string& transport,
                           const std::string& more = "") {
  const tmb::app::PeerAddresses& a = servers.peers->Addresses();
  return std::string(TMB_TAMBLET) + " --transport " + transport + " --frames 0 --timing --resources " +
         TMB_SOURCE_DIR + "/app/resources --updates " + a.updates + " --updates-ca " + servers.updatesCa +
         " --updates-pin " + a.updatesPin + " --content-key " + a.modulus + " --account " + a.account +
         " --account-ca " + servers.accountCa + " --account-pin " + a.accountPin +
         (transport == "tcp" ? " --game " + a.gameHost + ":" + std::to_string(a.gameTcpPort)
                             : " --game-endpoint " + a.gameEndpoint + " --game-pin " + a.gamePin) +
         more + " 2>&1";
}

// Runs `command` and gives its output, or nothing when it did not end well.
std::optional<std::string> Run(const std::string& command) {
  FILE* out = ::popen(command.c_str(), "r");
  if (!out) return std::nullopt;
  std::string text;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, out)) text += buffer;
  if (::pclose(out) != 0) return std::nullopt;
  return text;
}

void RunMainJob(benchmark::State& state, const char* transport, const char* world) {
  Servers& servers = SharedServers(world);
  const std::string command = MainJobCommand(servers, transport);
  static const std::regex timing(
      R"(timing: start to house built +([0-9.]+) s, whole run +([0-9.]+) s, peak memory (\d+) MiB, CPU to house )"
      R"(built +([0-9.]+) s)");
  static const std::regex fixedTimes(R"(([0-9.]+) s of it the title and the transitions)");
  std::vector<double> toHouse, whole, peak, wall, cpu, fixed;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const std::optional<std::string> text = Run(command);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    std::smatch m, f;
    if (!text || !std::regex_search(*text, m, timing) || !std::regex_search(*text, f, fixedTimes)) {
      state.SkipWithError("the run did not build the house");
      return;
    }
    cpu.push_back(std::stod(m[4]));
    fixed.push_back(std::stod(f[1]));
    toHouse.push_back(std::stod(m[1]));
    whole.push_back(std::stod(m[2]));
    peak.push_back(std::stod(m[3]));
    wall.push_back(seconds);
  }
  state.counters["to_house_s"] = Median(toHouse);
  state.counters["whole_run_s"] = Median(whole);
  state.counters["wall_s"] = Median(wall);
  state.counters["peak_MiB"] = Median(peak);
  state.counters["cpu_to_house_s"] = Median(cpu);
  state.counters["fixed_waits_s"] = Median(fixed);
}

// The seconds of each loading step of a run's output, from its start to the next one's (the last's to
// the steps' end), in the order they ran.
std::vector<std::pair<std::string, double>> LoadingSteps(const std::string& text) {
  static const std::regex line(R"(([0-9.]+) s  loading step(?: (\w+)|s ended))");
  std::vector<std::pair<std::string, double>> steps;
  double last = -1;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it) {
    const double at = std::stod((*it)[1]);
    if (!steps.empty()) steps.back().second = at - last;
    if (!(*it)[2].matched) break;
    steps.emplace_back((*it)[2], 0.0);
    last = at;
  }
  return steps;
}

// The house's loading steps over HTTPS beside the same over TCP, a run of each in every iteration, in
// turns, on the sample world or the large one: the first five steps' sum (the house's lists), the seven
// later ones' and the furniture and item lists' steps, each the median of the runs' HTTPS sums over the
// median of the TCP ones; and, for the later seven, the median of each run pair's own ratio and how many
// pairs were above 1.3.
void LoadingStepsHttpsOverTcp(benchmark::State& state, const char* world) {
  Servers& servers = SharedServers(world);
  constexpr size_t kFirst = 5, kSteps = 12;
  // [transport][part]: the first five, the later seven, the furniture list, the item list.
  std::vector<double> parts[2][4];
  // Each run pair's HTTPS time over its TCP one, for the later seven steps.
  std::vector<double> pairRatios;
  bool httpsFirst = false;
  for (auto _ : state) {
    double iteration = 0;
    for (int turn = 0; turn < 2; ++turn) {
      const int https = (turn == 0) == httpsFirst ? 1 : 0;
      const std::optional<std::string> text = Run(MainJobCommand(servers, https ? "https" : "tcp"));
      const auto steps = text ? LoadingSteps(*text) : decltype(LoadingSteps("")){};
      if (steps.size() != kSteps) {
        state.SkipWithError("a run did not go through the twelve loading steps");
        return;
      }
      double sums[4] = {0, 0, 0, 0};
      for (size_t i = 0; i < kSteps; ++i) {
        sums[i < kFirst ? 0 : 1] += steps[i].second;
        if (steps[i].first == "ReqGetFurnitureList") sums[2] += steps[i].second;
        if (steps[i].first == "ReqGetItemList") sums[3] += steps[i].second;
      }
      for (int p = 0; p < 4; ++p) parts[https][p].push_back(sums[p]);
      iteration += sums[0] + sums[1];
    }
    pairRatios.push_back(parts[1][1].back() / std::max(1e-9, parts[0][1].back()));
    httpsFirst = !httpsFirst;
    state.SetIterationTime(iteration);
  }
  state.counters["later_seven_pair_median"] = Median(pairRatios);
  state.counters["later_seven_pairs_above_1_3"] = static_cast<double>(
      std::count_if(pairRatios.begin(), pairRatios.end(), [](double r) { return r > 1.3; }));
  const char* names[] = {"first_five", "later_seven", "furniture_list", "item_list"};
  for (int p = 0; p < 4; ++p) {
    const double tcp = Median(parts[0][p]), https = Median(parts[1][p]);
    state.counters[std::string(names[p]) + "_https_over_tcp"] = https / std::max(1e-6, tcp);
    state.counters[std::string(names[p]) + "_tcp_ms"] = tcp * 1000;
    state.counters[std::string(names[p]) + "_https_ms"] = https * 1000;
  }
}

// One cold start over HTTPS on a fresh device folder, from the resources or with the bundle option
// (every bundle downloaded first); the client's own time from its start to the house built, or a
// negative time when the run did not build it.
double ColdStart(bool bundles, int run) {
  Servers& servers = SharedServers();
  const fs::path data =
      servers.folder / ("cold-" + std::to_string(run) + (bundles ? "-bundles" : "-resources"));
  std::error_code ignored;
  fs::remove_all(data, ignored);
  const std::string command =
      MainJobCommand(servers, "https", " --data " + data.string() + (bundles ? " --asset-bundles" : ""));
  static const std::regex timing(R"(timing: start to house built +([0-9.]+) s)");
  const std::optional<std::string> text = Run(command);
  fs::remove_all(data, ignored);
  std::smatch m;
  if (!text || !std::regex_search(*text, m, timing)) return -1;
  return std::stod(m[1]);
}

// A first start with its assets from downloaded bundles against one from the resources, both sides in
// every iteration, in turns.
void ColdStartBundlesAgainstResources(benchmark::State& state) {
  std::vector<double> bundles, resources;
  int run = 0;
  for (auto _ : state) {
    const bool bundlesFirst = run % 2 == 0;
    double side[2];
    for (int i = 0; i < 2; ++i) side[i] = ColdStart(bundlesFirst == (i == 0), run);
    const double b = bundlesFirst ? side[0] : side[1], r = bundlesFirst ? side[1] : side[0];
    ++run;
    if (b < 0 || r < 0) {
      state.SkipWithError("a run did not build the house");
      return;
    }
    bundles.push_back(b);
    resources.push_back(r);
    state.SetIterationTime(b + r);
  }
  state.counters["bundles_to_house_s"] = Median(bundles);
  state.counters["resources_to_house_s"] = Median(resources);
  state.counters["bundles_over_resources"] = Median(bundles) / std::max(1e-9, Median(resources));
}

BENCHMARK(ColdStartBundlesAgainstResources)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(5);
BENCHMARK_CAPTURE(RunMainJob, tcp, "tcp", "sample")
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(10);
BENCHMARK_CAPTURE(RunMainJob, https, "https", "sample")
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(10);
BENCHMARK_CAPTURE(RunMainJob, tcp_large, "tcp", "large")
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(10);
BENCHMARK_CAPTURE(RunMainJob, https_large, "https", "large")
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(10);
BENCHMARK_CAPTURE(LoadingStepsHttpsOverTcp, sample, "sample")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK_CAPTURE(LoadingStepsHttpsOverTcp, large, "large")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace

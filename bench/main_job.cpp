// The client's main job alone, from its start to the house built, as the run command does it. The
// local servers are started once, before any run, by this benchmark, and the executable is pointed at
// them with its options, so that it starts none of its own: its wall time and peak memory are the
// client's only. Each iteration is one run of the executable with its timing option; the counters are
// medians over the runs (start to house built as the client times it, whole run, peak memory, the
// process's CPU to the house built, and what of the time to the house is the title and the transitions).

#include <benchmark/benchmark.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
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

  Servers() {
    // The servers run on any core, not on the one the benchmark (and so each client run) is pinned to.
    cpu_set_t pinned, any;
    const bool masked = ::sched_getaffinity(0, sizeof pinned, &pinned) == 0;
    CPU_ZERO(&any);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) CPU_SET(cpu, &any);
    if (masked) ::sched_setaffinity(0, sizeof any, &any);
    peers = std::make_unique<tmb::app::LocalPeers>(fs::path(TMB_SOURCE_DIR) / "tools/sample_data",
                                                   fs::path(TMB_TAMBLET).parent_path());
    if (masked) ::sched_setaffinity(0, sizeof pinned, &pinned);
    folder = fs::temp_directory_path() / ("tmb-bench-main-job-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    updatesCa = (folder / "updates.pem").string();
    accountCa = (folder / "account.pem").string();
    std::ofstream(updatesCa) << peers->Addresses().updates_ca;
    std::ofstream(accountCa) << peers->Addresses().account_ca;
  }
  ~Servers() {
    peers->Stop();
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
};

Servers& SharedServers() {
  static Servers servers;
  return servers;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void RunMainJob(benchmark::State& state, const char* transport) {
  Servers& servers = SharedServers();
  const tmb::app::PeerAddresses& a = servers.peers->Addresses();
  const bool tcp = std::string(transport) == "tcp";
  const std::string command =
      std::string(TMB_TAMBLET) + " --transport " + transport + " --frames 0 --timing --resources " +
      TMB_SOURCE_DIR + "/app/resources --updates " + a.updates + " --updates-ca " + servers.updatesCa +
      " --updates-pin " + a.updates_pin + " --content-key " + a.modulus + " --account " + a.account +
      " --account-ca " + servers.accountCa + " --account-pin " + a.account_pin +
      (tcp ? " --game " + a.game_host + ":" + std::to_string(a.game_tcp_port)
           : " --game-endpoint " + a.game_endpoint + " --game-pin " + a.game_pin) +
      " 2>&1";
  static const std::regex timing(
      R"(timing: start to house built +([0-9.]+) s, whole run +([0-9.]+) s, peak memory (\d+) MiB, CPU to house )"
      R"(built +([0-9.]+) s)");
  static const std::regex fixedTimes(R"(([0-9.]+) s of it the title and the transitions)");
  std::vector<double> toHouse, whole, peak, wall, cpu, fixed;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    FILE* out = ::popen(command.c_str(), "r");
    if (!out) {
      state.SkipWithError("cannot start the run command");
      return;
    }
    std::string text;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, out)) text += buffer;
    const int status = ::pclose(out);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    std::smatch m, f;
    if (status != 0 || !std::regex_search(text, m, timing) || !std::regex_search(text, f, fixedTimes)) {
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

// One cold start over HTTPS on a fresh device folder, from the resources or with the bundle option
// (every bundle downloaded first); the client's own time from its start to the house built, or a
// negative time when the run did not build it.
double ColdStart(bool bundles, int run) {
  Servers& servers = SharedServers();
  const tmb::app::PeerAddresses& a = servers.peers->Addresses();
  const fs::path data =
      servers.folder / ("cold-" + std::to_string(run) + (bundles ? "-bundles" : "-resources"));
  std::error_code ignored;
  fs::remove_all(data, ignored);
  const std::string command =
      std::string(TMB_TAMBLET) + " --transport https --frames 0 --timing --resources " + TMB_SOURCE_DIR +
      "/app/resources --data " + data.string() + (bundles ? " --asset-bundles" : "") + " --updates " +
      a.updates + " --updates-ca " + servers.updatesCa + " --updates-pin " + a.updates_pin +
      " --content-key " + a.modulus + " --account " + a.account + " --account-ca " + servers.accountCa +
      " --account-pin " + a.account_pin + " --game-endpoint " + a.game_endpoint + " --game-pin " +
      a.game_pin + " 2>&1";
  static const std::regex timing(R"(timing: start to house built +([0-9.]+) s)");
  FILE* out = ::popen(command.c_str(), "r");
  if (!out) return -1;
  std::string text;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, out)) text += buffer;
  const int status = ::pclose(out);
  fs::remove_all(data, ignored);
  std::smatch m;
  if (status != 0 || !std::regex_search(text, m, timing)) return -1;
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
BENCHMARK_CAPTURE(RunMainJob, tcp, "tcp")->UseManualTime()->Unit(benchmark::kSecond)->Iterations(10);
BENCHMARK_CAPTURE(RunMainJob, https, "https")->UseManualTime()->Unit(benchmark::kSecond)->Iterations(10);

}  // namespace

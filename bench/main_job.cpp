// The whole main job, from start to the house built, as the run command does it: the executable is
// started with its timing option and the figures it prints are reported (start to house built, whole
// run, peak memory), next to the wall time seen from outside.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <regex>
#include <string>

#include "bench/paths.h"

namespace {

void RunMainJob(benchmark::State& state, const char* transport) {
  const std::string command = std::string(TMB_TAMBLET) + " --transport " + transport +
                              " --frames 0 --timing --resources " TMB_SOURCE_DIR
                              "/app/resources --sample-data " TMB_SOURCE_DIR "/tools/sample_data 2>&1";
  static const std::regex timing(
      R"(timing: start to house built +([0-9.]+) s, whole run +([0-9.]+) s, peak memory (\d+) MiB)");
  double toHouse = 0, whole = 0, peak = 0;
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
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    std::smatch m;
    if (status != 0 || !std::regex_search(text, m, timing)) {
      state.SkipWithError("the run did not build the house");
      return;
    }
    toHouse = std::stod(m[1]), whole = std::stod(m[2]), peak = std::stod(m[3]);
  }
  state.counters["to_house_s"] = toHouse;
  state.counters["whole_run_s"] = whole;
  state.counters["peak_MiB"] = peak;
}

BENCHMARK_CAPTURE(RunMainJob, tcp, "tcp")->UseManualTime()->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK_CAPTURE(RunMainJob, https, "https")->UseManualTime()->Unit(benchmark::kSecond)->Iterations(3);

}  // namespace

#pragma once
// The set-up every benchmark of the client's code shares, made as the client makes its own: the
// client's installs (app/road's InstallClient: every component, seam and scene part of every layer and
// feature) and its tables, each loaded once a process by the tables' own handler of the data sync's
// end. A table that refuses a row or a template that names a component nobody registered is a fault:
// the benchmarks that find one fail rather than time a screen without its parts, and so does the
// program (support/main.cpp), whatever the benchmark that met it.
//
// Where the data and the resources come from (the sample set and the app's resources by default):
//   TMB_BENCH_DATA       the folder of the tables
//   TMB_BENCH_RESOURCES  the resources root

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

namespace bench_client {

std::filesystem::path DataFolder();
std::filesystem::path ResourcesRoot();

// Starts watching the log for faults; the program's main does it before any benchmark runs.
void WatchFaults();
// The faults logged since the watch began: a table that did not load whole, an unknown component type.
std::vector<std::string> Faults();

// The client's installs and its tables, once a process; the screen size and the resources root for
// each world. True when no fault was seen.
bool SetUp();

// Fails `state` on the first fault seen so far, and says whether there was none.
bool Check(benchmark::State& state);

}  // namespace bench_client

// Every benchmark program's main: Google Benchmark's own, but the program fails (exit status 1) when a
// benchmark reported an error or a fault of the set-up was logged (support/client_set_up.h), so that a
// run never passes with figures of a screen that lacked its parts.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/support/client_set_up.h"

namespace {

// The default display, noting each run that ended in an error.
class ErrorNotingReporter : public benchmark::BenchmarkReporter {
 public:
  explicit ErrorNotingReporter(benchmark::BenchmarkReporter* shown) : shown_(shown) {}

  bool ReportContext(const Context& context) override {
    shown_->SetOutputStream(&GetOutputStream());
    shown_->SetErrorStream(&GetErrorStream());
    return shown_->ReportContext(context);
  }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.error_occurred) errors_.push_back(run.benchmark_name() + ": " + run.error_message);
    shown_->ReportRuns(runs);
  }
  void Finalize() override { shown_->Finalize(); }

  const std::vector<std::string>& Errors() const { return errors_; }

 private:
  benchmark::BenchmarkReporter* shown_;
  std::vector<std::string> errors_;
};

}  // namespace

int main(int argc, char** argv) {
  bench_client::WatchFaults();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ErrorNotingReporter reporter(benchmark::CreateDefaultDisplayReporter());
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const std::vector<std::string> faults = bench_client::Faults();
  for (const std::string& fault : faults) std::fprintf(stderr, "set-up fault: %s\n", fault.c_str());
  for (const std::string& error : reporter.Errors()) std::fprintf(stderr, "failed: %s\n", error.c_str());
  return faults.empty() && reporter.Errors().empty() ? 0 : 1;
}

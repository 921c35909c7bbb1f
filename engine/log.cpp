/*
 * Filters log records by level and passes those that remain to one process-wide sink. Log::Write
 * checks the threshold first, then calls the sink under the mutex that SetSink also takes, so a
 * swap cannot happen in the middle of a write. The state is created on first use, which is also
 * when the environment sets the starting level. ScopedLogCapture swaps in a memory sink through
 * the same public calls.
 */
#include "engine/log.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace engine {
namespace {

// Matching is exact and case-sensitive, so "Warning" gives verbose, as an unset variable does.
LogLevel LevelFromEnvironment() {
  const char* value = std::getenv("TMB_LOG_LEVEL");
  if (value == nullptr) return LogLevel::kVerbose;
  static const struct {
    const char* name;
    LogLevel level;
  } kNames[] = {{"verbose", LogLevel::kVerbose}, {"debug", LogLevel::kDebug}, {"info", LogLevel::kInfo},
                {"warning", LogLevel::kWarning}, {"error", LogLevel::kError}, {"none", LogLevel::kNone}};
  for (const auto& n : kNames) {
    if (std::strcmp(n.name, value) == 0) return n.level;
  }
  return LogLevel::kVerbose;
}

struct LogState {
  std::mutex mutex;  // serialises sink calls and sink swaps
  std::shared_ptr<LogSink> sink = std::make_shared<StderrLogSink>();
  // Atomic so that Enabled can filter without taking the mutex.
  std::atomic<int> level{static_cast<int>(LevelFromEnvironment())};
};

LogState& TheLogState() {
  static LogState* state = new LogState();  // never destroyed: logging may happen during static teardown
  return *state;
}

}  // namespace

const char* LogLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::kVerbose:
      return "verbose";
    case LogLevel::kDebug:
      return "debug";
    case LogLevel::kInfo:
      return "info";
    case LogLevel::kWarning:
      return "warning";
    case LogLevel::kError:
      return "error";
    case LogLevel::kNone:
      return "none";
  }
  return "?";
}

void StderrLogSink::Write(const LogRecord& record) {
  std::fprintf(stderr, "[%s] %.*s\n", LogLevelName(record.level), static_cast<int>(record.text.size()),
               record.text.data());
}

void MemoryLogSink::Write(const LogRecord& record) {
  std::lock_guard lock(mutex_);
  records_.push_back(record);
}

// Returns a copy, so the caller can iterate without the lock while other threads append.
std::vector<LogRecord> MemoryLogSink::Records() const {
  std::lock_guard lock(mutex_);
  return records_;
}

size_t MemoryLogSink::Count(LogLevel level, std::string_view needle) const {
  std::lock_guard lock(mutex_);
  size_t n = 0;
  for (const auto& r : records_) {
    if (r.level == level && r.text.find(needle) != std::string::npos) ++n;
  }
  return n;
}

bool MemoryLogSink::Contains(std::string_view needle) const {
  std::lock_guard lock(mutex_);
  for (const auto& r : records_) {
    if (r.text.find(needle) != std::string::npos) return true;
  }
  return false;
}

void MemoryLogSink::Clear() {
  std::lock_guard lock(mutex_);
  records_.clear();
}

void Log::SetSink(std::shared_ptr<LogSink> sink) {
  auto& s = TheLogState();
  std::lock_guard lock(s.mutex);
  // The stored sink is never null, which Write relies on when it calls through it unchecked.
  s.sink = sink ? std::move(sink) : std::make_shared<StderrLogSink>();
}

std::shared_ptr<LogSink> Log::Sink() {
  auto& s = TheLogState();
  std::lock_guard lock(s.mutex);
  return s.sink;
}

void Log::SetLevel(LogLevel level) {
  TheLogState().level.store(static_cast<int>(level));
}

LogLevel Log::Level() {
  return static_cast<LogLevel>(TheLogState().level.load());
}

bool Log::Enabled(LogLevel level) {
  // Without this test a kNone record would pass when the threshold is kNone, since 5 >= 5.
  return level != LogLevel::kNone &&
         static_cast<int>(level) >= TheLogState().level.load(std::memory_order_relaxed);
}

void Log::Write(LogLevel level, std::string_view text) {
  if (!Enabled(level)) return;
  auto& s = TheLogState();
  LogRecord record{level, std::string(text)};
  // Held during the sink's Write, so a sink must not log at an enabled level or call SetSink from
  // there: the mutex is not recursive.
  std::lock_guard lock(s.mutex);
  s.sink->Write(record);
}

// The initialisers save the current sink and level before the body replaces them. Nested captures
// must end in reverse order, or the wrong sink is left installed.
ScopedLogCapture::ScopedLogCapture()
    : sink_(std::make_shared<MemoryLogSink>()), previous_(Log::Sink()), previous_level_(Log::Level()) {
  Log::SetSink(sink_);
  Log::SetLevel(LogLevel::kVerbose);
}

ScopedLogCapture::~ScopedLogCapture() {
  Log::SetSink(previous_);
  Log::SetLevel(previous_level_);
}

}  // namespace engine

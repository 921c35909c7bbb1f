#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { kVerbose = 0, kDebug = 1, kInfo = 2, kWarning = 3, kError = 4, kNone = 5 };

const char* LogLevelName(LogLevel level);

struct LogRecord {
  LogLevel level = LogLevel::kInfo;
  std::string text;
};

// Where log records go. Write may be called from any thread; the log serialises calls.
class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual void Write(const LogRecord& record) = 0;
};

// Default sink: one line per record on stderr.
class StderrLogSink : public LogSink {
 public:
  void Write(const LogRecord& record) override;
};

// Keeps every record so tests can read what was logged.
class MemoryLogSink : public LogSink {
 public:
  void Write(const LogRecord& record) override;
  std::vector<LogRecord> Records() const;
  // Records at `level` whose text contains `needle` (empty needle matches all).
  size_t Count(LogLevel level, std::string_view needle = {}) const;
  bool Contains(std::string_view needle) const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::vector<LogRecord> records_;
};

class Log {
 public:
  // nullptr restores the stderr sink.
  static void SetSink(std::shared_ptr<LogSink> sink);
  static std::shared_ptr<LogSink> Sink();
  // Records below this level are dropped. The first use reads TMB_LOG_LEVEL
  // ("verbose".."error", "none") so test runs can be quietened.
  static void SetLevel(LogLevel level);
  static LogLevel Level();
  static bool Enabled(LogLevel level);

  static void Write(LogLevel level, std::string_view text);
  static void Verbose(std::string_view text) { Write(LogLevel::kVerbose, text); }
  static void Debug(std::string_view text) { Write(LogLevel::kDebug, text); }
  static void Info(std::string_view text) { Write(LogLevel::kInfo, text); }
  static void Warning(std::string_view text) { Write(LogLevel::kWarning, text); }
  static void Error(std::string_view text) { Write(LogLevel::kError, text); }
};

// Routes the log into a memory sink (all levels) for a scope, then restores the previous sink and level.
class ScopedLogCapture {
 public:
  ScopedLogCapture();
  ~ScopedLogCapture();
  ScopedLogCapture(const ScopedLogCapture&) = delete;
  ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

  MemoryLogSink& sink() { return *sink_; }
  size_t Count(LogLevel level, std::string_view needle = {}) const { return sink_->Count(level, needle); }
  bool Contains(std::string_view needle) const { return sink_->Contains(needle); }

 private:
  std::shared_ptr<MemoryLogSink> sink_;
  std::shared_ptr<LogSink> previous_;
  LogLevel previous_level_;
};

}  // namespace engine

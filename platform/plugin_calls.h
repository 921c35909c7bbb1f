#pragma once

// What the stand-ins of the native plugins share: every static call the game makes on the plugin
// class is recorded for the tests to read, and the plugin's answers reach the game as the real
// plugin's do, as a text message to a scene object, delivered later on the main thread.

#include <string>
#include <vector>

namespace platform {

class PluginCallRecord {
 public:
  struct Call {
    std::string method;
    std::vector<std::string> args;
    bool operator==(const Call&) const = default;
  };

  const std::vector<Call>& Calls() const { return calls_; }

 protected:
  void Record(std::string method, std::vector<std::string> args = {}) {
    calls_.push_back({std::move(method), std::move(args)});
  }

 private:
  std::vector<Call> calls_;
};

// Sends `text` to the method `method` of the scene object named `objectName`, on the main thread
// after the current work; nothing happens when no such object exists by then.
void DeliverPluginAnswer(const std::string& objectName, const std::string& method, const std::string& text);

}  // namespace platform

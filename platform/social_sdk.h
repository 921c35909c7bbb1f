#pragma once

// The social platform's SDK (the Kakao game SDK): the signed-in user's friends, those who use the
// game and the others, each with whether the friend's device takes the game's messages, and the
// link message that invites a friend, answered through a completion or an error callback.
//
// The stand-in plays the platform: the user's friends are those of its friends resource (or those a
// test sets), and it answers each link message one frame after it was sent, on the main thread as
// the SDK does: sent to a friend who takes messages, or an error status of the SDK's (ErrorUnknown
// for anyone else, ErrorBlocked for a friend who blocks messages, ErrorUnsupported for a device that
// cannot take them).

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/plugin_singleton.h"

namespace platform {

class SocialSdk : public PluginSingleton<SocialSdk> {
 public:
  static constexpr const char* FriendsResource = "Etc/SocialFriends";
  static constexpr const char* ErrorUnknown = "-14";
  static constexpr const char* ErrorBlocked = "-451";
  static constexpr const char* ErrorUnsupported = "-31";

  struct Friend {
    std::string userId, nickname, profileImageUrl;
    bool messageBlocked = false;
    bool supportedDevice = true;
  };
  using Complete = std::function<void()>;
  using Error = std::function<void(const std::string& status, const std::string& message)>;

  // Friends who use the game, and the other friends, in the platform's order.
  const std::vector<Friend>& AppFriends() const { return app_; }
  const std::vector<Friend>& OtherFriends() const { return others_; }
  void SetFriends(std::vector<Friend> app, std::vector<Friend> others);
  // Reads the friends from a JSON text {"app": [...], "others": [...]}, each entry {"id", "nickname",
  // "url", "blocked", "supported"}; false, keeping what is held, when it does not parse.
  bool ReadFriends(std::string_view json);

  // The message goes to `receiverId`; exactly one of the callbacks runs, on a later frame.
  void SendLinkMessage(const std::string& templateId, const std::string& receiverId,
                       const std::string& imagePath, const std::string& executeParameters,
                       const std::map<std::string, std::string>& metaInfo, Complete onComplete,
                       Error onError);

  struct Message {
    std::string templateId, receiverId, imagePath, executeParameters;
    std::map<std::string, std::string> metaInfo;
    std::string status;  // "" when it went, else the error status it was answered with
  };
  // Every message sent, answered or not, in order.
  const std::vector<Message>& Sent() const { return sent_; }
  size_t Unanswered() const { return waiting_.size(); }

  void Update() override;

 protected:
  void Init() override;

 private:
  struct Waiting {
    size_t message;
    int sentFrame;
    Complete onComplete;
    Error onError;
  };
  const Friend* Find(const std::string& userId) const;

  std::vector<Friend> app_, others_;
  bool loaded_ = false;
  std::vector<Message> sent_;
  std::vector<Waiting> waiting_;
};

}  // namespace platform

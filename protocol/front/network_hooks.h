#pragma once

// What the network front asks of the layers above it (scenes, windows, loading, analytics, the
// account sign-in). Those layers fill these in when they start; an empty hook is skipped.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/forward.h"
#include "net/message.h"

namespace tmb {

class M_RpyLogin;

struct TMBNetworkHooks {
  // The account sign-in's stored access token for the game server (never a plain setting).
  std::function<std::string()> accessToken;
  // Forgets the sign-in's tokens and markers (account deletion).
  std::function<void()> clearAccountCredentials;

  // Scene and loading.
  std::function<void()> loadGameScene;
  std::function<void(const MsgPtr<M_RpyLogin>&)> sessionRestore;
  std::function<bool()> isSessionRestoring;
  std::function<bool()> reloadCatalogue;  // true: new content must be fetched first
  std::function<void(int32_t windowType)> closeFullScreenWindow;
  std::function<void(const std::string& title, const std::string& message)> enqueueInGameNotice;
  std::function<std::string()> maintenanceText;

  // The start-up popup queue.
  std::function<void(int32_t seqid, const std::string& text)> addStringPopup;
  std::function<void(int32_t seqid, const std::string& url)> addImagePopup;

  // The house builders of the game scene.
  std::function<void(int32_t roomCountExceptLock)> creatingTree;
  std::function<void()> createCats;  // render cat, collection cats, base cat object, then the cats

  // Analytics, advertising and crash reports.
  std::function<void(const std::string& userId)> reportUser;
  std::function<void(int32_t age)> reportAge;
  std::function<void(bool male)> reportGender;
};

}  // namespace tmb

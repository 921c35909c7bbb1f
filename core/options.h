#pragma once

// The player's seven on/off settings, loaded from the stored settings at creation, stored at every
// change and announced with evt_OptionChanged.

#include <array>
#include <string>

#include "core/forward.h"

namespace tmb {

class TMBGlobalEventRouter;

class TMBGlobalOptions {
 public:
  using Types = TMBGlobalOptions_Types;
  using Value = TMBOptionValue;
  static constexpr int kCount = static_cast<int>(Types::Max);

  explicit TMBGlobalOptions(TMBGlobalEventRouter* router);
  TMBGlobalOptions(const TMBGlobalOptions&) = delete;
  TMBGlobalOptions& operator=(const TMBGlobalOptions&) = delete;

  void LoadInitialValues();
  // "TMBOptionString_" followed by the option's name.
  static std::string GetKeyString(Types type);
  static const char* TypeName(Types type);

  // The indexer: read the tagged value, or write it (stored at once, then evt_OptionChanged, every time).
  const Value& Item(Types type) const;
  void SetItem(Types type, const Value& value);
  // The value read as a bool (a stored integer counts as on when it is not 0).
  bool IsOn(Types type) const;

  // Keys of the older forms of the options, read only.
  const std::string bgmOffKey = "BGM_OFF";
  const std::string effectSoundOffKey = "EFFECT_SOUND_OFF";
  const std::string notiEventOffKey = "NOTI_EVENT_OFF";
  const std::string notiFarmingOffKey = "NOTI_FARMING_OFF";
  const std::string notiMaxHeartOffKey = "NOTI_MAX_HEART_OFF";
  const std::string notiPigcatOffKey = "NOTI_PIGCAT_OFF";
  const std::string globalUiAutoHideOffKey = "GLOBALUI_AUTO_HIDE_OFF";

 private:
  const std::string& OlderKey(int index) const;
  static int Index(Types type);

  TMBGlobalEventRouter* router_;
  std::array<Value, kCount> values;
};

}  // namespace tmb

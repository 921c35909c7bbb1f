/*
 * Keeps the option values in memory and mirrors changes to the stored settings. Loading starts
 * with everything on, applies the older inverted keys and then the current ones; it writes nothing
 * and fires no event. SetItem updates memory, then storage, then tells the router, so a handler
 * that reads the option back sees the new value.
 */
#include "core/options.h"

#include "core/event_router.h"
#include "engine/log.h"
#include "engine/settings.h"

namespace tmb {

namespace {

// Positions must match the Types values. The texts are part of the stored keys, so renaming one
// would lose the choice saved under it.
constexpr const char* kNames[] = {"UseBGM",          "UseEffectSound", "UseNotiEvent",       "UseNotiFarming",
                                  "UseNotiMaxHeart", "UseNotiPigcat",  "UseGlobalUiAutoHide"};

}  // namespace

TMBGlobalOptions::TMBGlobalOptions(TMBGlobalEventRouter* router) : router_(router) {
  LoadInitialValues();
}

int TMBGlobalOptions::Index(Types type) {
  const int i = static_cast<int>(type);
  return (i >= 0 && i < kCount) ? i : -1;
}

const char* TMBGlobalOptions::TypeName(Types type) {
  const int i = Index(type);
  return i < 0 ? "Max" : kNames[i];
}

std::string TMBGlobalOptions::GetKeyString(Types type) {
  return std::string("TMBOptionString_") + TypeName(type);
}

const std::string& TMBGlobalOptions::OlderKey(int index) const {
  // Same order as kNames. The index is not checked here and must lie between 0 and kCount - 1.
  const std::string* keys[] = {
      &bgmOffKey,          &effectSoundOffKey, &notiEventOffKey,       &notiFarmingOffKey,
      &notiMaxHeartOffKey, &notiPigcatOffKey,  &globalUiAutoHideOffKey};
  return *keys[index];
}

void TMBGlobalOptions::LoadInitialValues() {
  engine::Settings& s = engine::Settings::Game();
  for (auto& v : values) v = true;
  // An older key holding "true" means the option was turned off.
  for (int i = 0; i < kCount; ++i)
    if (s.HasKey(OlderKey(i))) values[i] = s.GetString(OlderKey(i)) != "true";
  // The current key wins over the older one.
  for (int i = 0; i < kCount; ++i) {
    const std::string key = GetKeyString(static_cast<Types>(i));
    // With BGM_OFF at "true" and no current key, entry 0 stays off; a current key holding "true"
    // turns it on again.
    if (!s.HasKey(key)) continue;
    const std::string text = s.GetString(key);
    // Anything but these two words is read as an integer, the form SetItem stores for an int32_t
    // value.
    if (text == "true")
      values[i] = true;
    else if (text == "false")
      values[i] = false;
    else
      values[i] = static_cast<int32_t>(s.GetInt(key));
  }
}

const TMBGlobalOptions::Value& TMBGlobalOptions::Item(Types type) const {
  const int i = Index(type);
  if (i < 0) {
    // Static because Item returns a reference. An unknown type therefore reads as off.
    static const Value kNone = false;
    engine::Log::Error("No such option: " + std::to_string(static_cast<int>(type)));
    return kNone;
  }
  return values[i];
}

bool TMBGlobalOptions::IsOn(Types type) const {
  const Value& v = Item(type);
  if (const bool* b = std::get_if<bool>(&v)) return *b;
  return std::get<int32_t>(v) != 0;
}

void TMBGlobalOptions::SetItem(Types type, const Value& value) {
  const int i = Index(type);
  if (i < 0) {
    engine::Log::Error("No such option: " + std::to_string(static_cast<int>(type)));
    return;
  }
  values[i] = value;
  engine::Settings& s = engine::Settings::Game();
  if (const bool* b = std::get_if<bool>(&value))
    s.SetString(GetKeyString(type), *b ? "true" : "false");
  else
    s.SetInt(GetKeyString(type), std::get<int32_t>(value));
  // Written through at once: a choice must outlive an app that is ended without a pause.
  s.Save();
  if (router_) router_->evt_OptionChanged.Fire(type, value);
}

}  // namespace tmb

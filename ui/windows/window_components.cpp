/*
 * Connects window templates to component classes: each registration pairs a class with a setter,
 * if it has one, that takes a field's name and JSON value and writes the matching member. The
 * setters share one contract: true means the value was stored, false means the name is unknown or
 * the value has the wrong type or size. Message windows share one setter through their base class.
 * Types are checked before each conversion, because the JSON library throws when a value is read
 * as the wrong type.
 */
#include "ui/windows/window_components.h"

#include <nlohmann/json.hpp>

#include "engine/component_registry.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"
#include "ui/windows/attendance_window.h"
#include "ui/windows/framework/full_screen_frame.h"
#include "ui/windows/framework/full_screen_window.h"
#include "ui/windows/framework/kiln_full_screen_window.h"
#include "ui/windows/framework/object_pool.h"
#include "ui/windows/framework/tutorial_arrow.h"
#include "ui/windows/framework/window_frame.h"
#include "ui/windows/level_up_window.h"
#include "ui/windows/notice_windows.h"
#include "ui/windows/option_window.h"
#include "ui/windows/quest_reward_window.h"
#include "ui/windows/standard_dialogs.h"
#include "ui/windows/unlock_room_window.h"
#include "ui/windows/upgrade_window.h"

namespace tmb {

namespace {

// Takes an array of exactly two numbers: [640, 480] gives {640, 480}, while [640] or [640, "480"]
// returns false. Both entries are checked before the write, so a failed read leaves out as it was.
bool ReadVector2(const nlohmann::json& v, engine::Vector2* out) {
  if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) return false;
  *out = {v[0].get<float>(), v[1].get<float>()};
  return true;
}

bool ReadColor(const nlohmann::json& v, engine::Color* out) {
  if (!v.is_array() || v.size() != 4) return false;
  // All four entries are checked before out is written, so a bad one does not leave a half-changed
  // color.
  for (const auto& c : v)
    if (!c.is_number()) return false;
  *out = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v[3].get<float>()};
  return true;
}

// Placement of a template's rectangle: the five values of the engine's rectangle.
bool SetRectField(engine::ui::RectTransform& r, std::string_view f, const nlohmann::json& v) {
  engine::Vector2 p;
  // Each field here is a pair, so the value is read before the name is looked at; a good pair
  // under an unknown name still ends in the false below.
  if (!ReadVector2(v, &p)) return false;
  // The comma expression calls the setter and then yields true, which makes the store and the
  // answer one statement; the lambdas further down use the same form.
  if (f == "anchorMin") return (r.set_anchor_min(p), true);
  if (f == "anchorMax") return (r.set_anchor_max(p), true);
  if (f == "pivot") return (r.set_pivot(p), true);
  if (f == "anchoredPosition") return (r.set_anchored_position(p), true);
  if (f == "sizeDelta") return (r.set_size_delta(p), true);
  return false;
}

bool ReadButtons(const nlohmann::json& v, std::vector<TMBUIFullScreenWindowBase::ButtonInfo>* out) {
  if (!v.is_array()) return false;
  // The authored array replaces the list and is not added to it, so an empty array leaves no
  // buttons.
  out->clear();
  for (const auto& b : v) {
    if (!b.is_object()) return false;
    TMBUIFullScreenWindowBase::ButtonInfo info;
    // A missing or non-string text leaves the string empty, but the entry still takes its place,
    // so the order and number of buttons follow the array.
    if (auto t = b.find("buttonText"); t != b.end() && t->is_string())
      info.buttonText = t->get<std::string>();
    if (auto f = b.find("functionName"); f != b.end() && f->is_string())
      info.functionName = f->get<std::string>();
    out->push_back(std::move(info));
  }
  return true;
}

}  // namespace

// Goes through the names in groups that share a value type. The numeric fields come last, so that
// their lookup also catches unknown names.
bool SetMessageWindowField(TMBKilnUIMessageWindow& w, std::string_view field, const nlohmann::json& v) {
  if (field == "dimension") return ReadVector2(v, &w.dimension);
  if (field == "dialogOffset") return ReadVector2(v, &w.dialogOffset);
  if (field == "messageColor") return ReadColor(v, &w.messageColor);
  if (field == "title" || field == "templatePath") {
    if (!v.is_string()) return false;
    (field == "title" ? w.title : w.templatePath) = v.get<std::string>();
    return true;
  }
  if (field == "showTopCloseButton" || field == "showBackgroundPlane" || field == "openAfterContentLoading") {
    if (!v.is_boolean()) return false;
    bool b = v.get<bool>();
    if (field == "showTopCloseButton")
      w.showTopCloseButton = b;
    else if (field == "showBackgroundPlane")
      w.showBackgroundPlane = b;
    else
      w.openAfterContentLoading = b;
    return true;
  }
  if (field == "buttons") {
    if (!v.is_array()) return false;
    // Collected aside and moved in only after the last entry has passed, so an entry that is not
    // an object leaves the window's former buttons in place.
    std::vector<TMBUIModalWindowBase::ButtonInfo> buttons;
    for (const auto& b : v) {
      if (!b.is_object()) return false;
      TMBUIModalWindowBase::ButtonInfo info;
      if (auto t = b.find("buttonText"); t != b.end() && t->is_string())
        info.buttonText = t->get<std::string>();
      if (auto f = b.find("functionName"); f != b.end() && f->is_string())
        info.functionName = f->get<std::string>();
      buttons.push_back(std::move(info));
    }
    w.buttons = std::move(buttons);
    return true;
  }
  // Picks the member by name first, so one type check and one store serve all five: "messageWidth"
  // with 520 writes w.messageWidth. An unmatched name leaves the pointer null and the function
  // returns false.
  float* number = field == "singleButtonX"       ? &w.singleButtonX
                  : field == "messageFontSize"   ? &w.messageFontSize
                  : field == "messageLineHeight" ? &w.messageLineHeight
                  : field == "messageWidth"      ? &w.messageWidth
                  : field == "messageCenterY"    ? &w.messageCenterY
                                                 : nullptr;
  if (!number || !v.is_number()) return false;
  *number = v.get<float>();
  return true;
}

void RegisterWindowComponents() {
  auto& registry = engine::ComponentRegistry::Default();
  // The shared setter takes the base class by reference, so it fits any window derived from
  // TMBKilnUIMessageWindow; it does not reach members that a subclass adds, such as the prices of
  // the upgrade window.
  registry.Register<TMBUIWindowNotify>(SetMessageWindowField);
  registry.Register<TMBUIWindowOKCancel>(SetMessageWindowField);
  registry.Register<TMBUIWindowExitConfirm>(SetMessageWindowField);
  registry.Register<TMBUIWindowReconnect>(SetMessageWindowField);
  registry.Register<TMBUIWindowNotEnoughCash>(SetMessageWindowField);
  registry.Register<TMBUIWindowFinishNow>(SetMessageWindowField);
  registry.Register<TMBUIWindowAskPatch>(SetMessageWindowField);
  registry.Register<TMBUIWindowAskReview>(SetMessageWindowField);
  registry.Register<TMBUIWindowUpgrade>(SetMessageWindowField);
  registry.Register<TMBUIWindowUnlockRoom>(SetMessageWindowField);
  registry.Register<TMBUIWindowLevelUp>(SetMessageWindowField);
  registry.Register<TMBUIWindowAttendance>(SetMessageWindowField);
  registry.Register<TMBUIWindowNotice>(SetMessageWindowField);
  registry.Register<TMBUIWindowInGameNotice>(SetMessageWindowField);
  registry.Register<TMBUIWindowOption>(SetMessageWindowField);
  registry.Register<TMBUIWindowQuestReward>(SetMessageWindowField);

  registry.Register<TMBUIOpenCloseAnimation>(
      [](TMBUIOpenCloseAnimation& a, std::string_view f, const nlohmann::json& v) {
        if (f == "openClipName" && v.is_string()) return (a.openClipName = v.get<std::string>(), true);
        if (f == "closeClipName" && v.is_string()) return (a.closeClipName = v.get<std::string>(), true);
        // The range is checked before the cast, so the enum gets no value outside 0 to 2. 3 is
        // refused, and so is 1.0, which the JSON library counts as a float and not an integer.
        if (f == "closeEvent" && v.is_number_integer()) {
          int e = v.get<int>();
          if (e < 0 || e > 2) return false;
          a.closeEvent = static_cast<TMBUIOpenCloseAnimation::CloseEvent>(e);
          return true;
        }
        return false;
      });

  registry.Register<TMBUIFullScreenWindowPlain>(
      [](TMBUIFullScreenWindowPlain& w, std::string_view f, const nlohmann::json& v) {
        if (f == "title" && v.is_string()) return (w.title = v.get<std::string>(), true);
        if (f == "titleIconSpriteName" && v.is_string())
          return (w.titleIconSpriteName = v.get<std::string>(), true);
        if (f == "showTopCloseButton" && v.is_boolean()) return (w.showTopCloseButton = v.get<bool>(), true);
        if (f == "destroyOnClose" && v.is_boolean()) return (w.destroyOnClose = v.get<bool>(), true);
        return false;
      });

  // Registered only when absent, so a setter that was put in earlier for this engine type stays in
  // force.
  if (!registry.Has<engine::ui::RectTransform>()) registry.Register<engine::ui::RectTransform>(SetRectField);
  // Rows whose height the template authors (the production cards) say it on a layout element.
  if (!registry.Has<engine::ui::LayoutElement>())
    registry.Register<engine::ui::LayoutElement>(
        [](engine::ui::LayoutElement& e, std::string_view f, const nlohmann::json& v) {
          if (!v.is_number()) return false;
          const float n = v.get<float>();
          if (f == "preferredHeight") return (e.set_preferred_height(n), true);
          if (f == "preferredWidth") return (e.set_preferred_width(n), true);
          if (f == "minHeight") return (e.set_min_height(n), true);
          if (f == "minWidth") return (e.set_min_width(n), true);
          return false;
        });
  registry.Register<TMBFullScreenFrame>(
      [](TMBFullScreenFrame& c, std::string_view f, const nlohmann::json& v) {
        if (!v.is_number()) return false;
        if (f == "footerButtonSpacing") return (c.footerButtonSpacing = v.get<float>(), true);
        if (f == "twoFooterButtonSpacing") return (c.twoFooterButtonSpacing = v.get<float>(), true);
        return false;
      });
  registry.Register<TMBPooledFrameLayout>(
      [](TMBPooledFrameLayout& c, std::string_view f, const nlohmann::json& v) {
        if (!v.is_number()) return false;
        if (f == "twoActionSpacing") return (c.twoActionSpacing = v.get<float>(), true);
        if (f == "threeActionSpacing") return (c.threeActionSpacing = v.get<float>(), true);
        return false;
      });
  registry.Register<TMBKilnUITutorialArrow>(&TMBKilnUITutorialArrow::SetField);
  // Registered without a setter, so a template can name these components but this registration
  // gives it no fields to author.
  registry.Register<TMBCatalogPageControls>();
  registry.Register<TMBCatalogWindowFrame>();
  registry.Register<TMBUIObjectPool>();
  registry.Register<TMBUIWindowFrame>();
  registry.Register<TMBKilnUIFullScreenWindowPlain>(SetKilnFullScreenWindowField);
}

bool SetKilnFullScreenWindowField(TMBKilnUIFullScreenWindow& w, std::string_view f, const nlohmann::json& v) {
  if (f == "title" && v.is_string()) return (w.title = v.get<std::string>(), true);
  if (f == "titleIconSpriteName" && v.is_string())
    return (w.titleIconSpriteName = v.get<std::string>(), true);
  if (f == "showTopCloseButton" && v.is_boolean()) return (w.showTopCloseButton = v.get<bool>(), true);
  // The helper's answer is passed on, so a list it refuses counts as a refused field.
  if (f == "buttons") return ReadButtons(v, &w.buttons);
  return false;
}

}  // namespace tmb

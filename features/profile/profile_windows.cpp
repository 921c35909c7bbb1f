/*
 * Runs three message windows: the choice between taking and picking a picture, the form for the
 * player's own profile, and the card of one player. Each builds its controls in Awake, takes its
 * data in Set and reaches the rest of the game through router events or network requests. The
 * form's save and the card's lookup can both be held back behind an earlier request, so each
 * window keeps flags that tell which reply is its own. Pictures load in routines that may end
 * late, so they are stopped by name or checked against a version number.
 */
#include "features/profile/profile_windows.h"

#include <algorithm>
#include <any>
#include <cmath>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/ok_procedure.h"
#include "core/text.h"
#include "data/state/user_info.h"
#include "data/state/user_names.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/friends/friends_controller.h"
#include "features/profile/picture_controller.h"
#include "features/profile/picture_screens.h"
#include "protocol/front/network.h"
#include "protocol/profile.tmb.h"
#include "ui/startup/loading_controller.h"
#include "ui/startup/sound_controller.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/framework/picture_marks.h"

namespace tmb {

namespace ui = engine::ui;
using engine::SceneObject;

namespace {

constexpr engine::Color kProfileInk{0.306f, 0.047f, 0.047f, 1};

// Null without a binder, so callers test the result before they send.
TMBNetwork* ProfileNetwork() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  return b ? b->Network() : nullptr;
}

void ProfilePopup(TMBGlobalEventRouter* router, const std::string& text, bool positive) {
  if (router)
    router->evt_NotifyPopupShow.Fire(TMBLocalization::Get("@GlobalPopupTitle"), text, nullptr, positive);
}

// The content of a window: its authored child moved onto the card, or a fresh one.
ui::RectTransform* ProfileContentArea(TMBKilnUIMessageWindow& w, const char* name) {
  // Null without a card, or when the authored child has no RectTransform; the windows then build
  // no content. A non-empty `content` names the child to look for, otherwise the window's default
  // name is used.
  ui::RectTransform* card = w.Card();
  if (!card) return nullptr;
  if (SceneObject* authored = w.object().FindChild(w.content.empty() ? name : w.content)) {
    authored->SetParent(&card->object(), false);
    return authored->GetComponent<ui::RectTransform>();
  }
  ui::RectTransform* area = ui::RectTransform::Create(name, &card->object());
  TMBKilnUI::Stretch(area);
  return area;
}

ui::Text* ProfileLabel(SceneObject* parent, const std::string& name, engine::Vector2 at, engine::Vector2 size,
                       const std::shared_ptr<ui::Font>& font, float fontSize,
                       ui::TextAnchor anchor = ui::TextAnchor::kMiddleLeft) {
  ui::Text* t =
      TMBKilnUI::Text(TMBKilnUI::Rect(parent, name, at, size), font, "", fontSize, kProfileInk, anchor);
  // Player texts land in these labels: they show as written.
  t->set_rich_text(false);
  return t;
}

ui::Button* ProfileButton(SceneObject* parent, const std::string& name, engine::Vector2 at,
                          engine::Vector2 size, const std::shared_ptr<ui::Font>& font,
                          const std::string& text, std::function<void()> click) {
  ui::RectTransform* r = TMBKilnUI::Rect(parent, name, at, size);
  ui::Button* b =
      TMBKilnUI::Button(TMBKilnUI::Image(r, nullptr, {1, 1, 1, 1}, true), std::move(click), nullptr, nullptr);
  TMBKilnUI::Text(TMBKilnUI::Rect(&r->object(), "Label", {0, 0}, size), font, text, 22, kProfileInk,
                  ui::TextAnchor::kMiddleCenter);
  return b;
}

// The nickname field passes a limit of 0 and leaves its length to IsValidNick, which refuses names
// that are too short or too long; the memo passes MemoLimit.
ui::InputField* ProfileInput(SceneObject* parent, const std::string& name, engine::Vector2 at,
                             engine::Vector2 size, const std::shared_ptr<ui::Font>& font, int limit) {
  ui::RectTransform* r = TMBKilnUI::Rect(parent, name, at, size);
  ui::Image* touch = TMBKilnUI::Image(r, nullptr, {1, 1, 1, 0.9f}, true);
  ui::Text* shown = ProfileLabel(&r->object(), "Text", {0, 0}, size, font, 22);
  auto* field = r->object().AddComponent<ui::InputField>();
  field->set_text_component(shown);
  field->set_target_graphic(touch);
  field->set_character_limit(limit);
  field->set_line_type(ui::LineType::kSingleLine);
  field->set_navigation(ui::NavigationMode::kNone);
  return field;
}

ui::Toggle* ProfileToggle(SceneObject* parent, const std::string& name, engine::Vector2 at,
                          const std::shared_ptr<ui::Font>& font, const std::string& text) {
  ui::RectTransform* r = TMBKilnUI::Rect(parent, name, at, {120, 40});
  ui::Image* box = TMBKilnUI::Image(r, nullptr, {1, 1, 1, 1}, true);
  // No group is set here. Build puts the three gender toggles in one, while the hide-age toggle
  // stands alone and can be switched on and off freely.
  auto* toggle = r->object().AddComponent<ui::Toggle>();
  toggle->set_target_graphic(box);
  ui::Image* check = TMBKilnUI::Image(TMBKilnUI::Rect(&r->object(), "Checkmark", {-45, 0}, {24, 24}), nullptr,
                                      kProfileInk, false);
  toggle->set_graphic(check);
  toggle->set_navigation(ui::NavigationMode::kNone);
  TMBKilnUI::Text(TMBKilnUI::Rect(&r->object(), "Label", {10, 0}, {90, 40}), font, text, 20, kProfileInk,
                  ui::TextAnchor::kMiddleLeft);
  return toggle;
}

// Reads one window argument and falls back when it is absent or of another type. The type must
// match exactly: a string literal stored as const char* is not a std::string, so it yields the
// fallback. The pointer form of any_cast gives null on a mismatch instead of throwing.
template <class T>
T ProfileDataAt(const TMBWindowData& datas, size_t at, T fallback) {
  if (at >= datas.size()) return fallback;
  const T* v = std::any_cast<T>(&datas[at]);
  return v ? *v : fallback;
}

}  // namespace

// ---- take or pick ----

void TMBUIWindowGetUserPicture::Awake() {
  TMBKilnUIMessageWindow::Awake();
  ui::RectTransform* area = ProfileContentArea(*this, ContentName);
  if (!area) return;
  SceneObject* content = &area->object();
  // The clicks hold a handle, as a button's callback can outlive the window it belongs to.
  engine::ObjectRef<TMBUIWindowGetUserPicture> self(this);
  take_ = ProfileButton(content, "TakePicture", {0, 40}, {260, 70}, MessageFont(),
                        TMBLocalization::Get("@ProfilePictureTakePicture"), [self] {
                          if (auto* w = self.get()) w->TakePicture();
                        });
  pick_ = ProfileButton(content, "PickPicture", {0, -50}, {260, 70}, MessageFont(),
                        TMBLocalization::Get("@ProfilePicturePickPicture"), [self] {
                          if (auto* w = self.get()) w->PickPicture();
                        });
  for (ui::Text* t : content->GetComponentsInChildren<ui::Text>(true)) TMBKilnUI::ApplyFont(t, MessageFont());
  content->SetActive(true);
}

// The mark is set before closing, because OnDestroy reads it to tell a choice from a dismissal.
// The event goes out first, while the window still stands.
void TMBUIWindowGetUserPicture::TakePicture() {
  chosen_ = true;
  if (TMBGlobalEventRouter* r = WindowRouter()) r->evt_TakePictureSelected.Fire();
  OnClickClose();
}

void TMBUIWindowGetUserPicture::PickPicture() {
  chosen_ = true;
  if (TMBGlobalEventRouter* r = WindowRouter()) r->evt_PickPictureSelected.Fire();
  OnClickClose();
}

// A window that goes away without a choice, by whatever path, reports that to the picture
// controller here.
void TMBUIWindowGetUserPicture::OnDestroy() {
  if (!chosen_)
    if (TMBControllerPicture* pictures = TMBControllerPicture::instance())
      pictures->OnPictureWindowClosedUnchosen();
  TMBKilnUIMessageWindow::OnDestroy();
}

// Closes without marking a choice, so confirming alone counts as a dismissal in OnDestroy.
void TMBUIWindowGetUserPicture::Confirm() {
  if (TMBControllerSound* sound = TMBControllerSound::instance())
    sound->Play(TMBControllerSound::ClipTypes::GlobalClick);
  OnClickClose();
}

// ---- the edit window ----

int32_t TMBUIWindowUserProfileEdit::DaysIn(int32_t year, int32_t month) {
  // Days in a month by the Gregorian rule: February has 29 days in 2000 and 2024, 28 in 1900 and
  // 2023. A month outside 1 to 12 gives 31 and never reaches the table.
  static constexpr int32_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 31;
  if (month == 2) return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 29 : 28;
  return kDays[month - 1];
}

void TMBUIWindowUserProfileEdit::Awake() {
  TMBKilnUIMessageWindow::Awake();
  Build();
  if (TMBGlobalEventRouter* r = WindowRouter()) {
    // The last two events enclose the handling of a reply: the arriving one marks it as this
    // form's own, the profile update in between closes the form on that mark, and the received one
    // clears it.
    subscriptions_.On(r->evt_MyProfileUpdated, this, &TMBUIWindowUserProfileEdit::OnMyProfileUpdated)
        .On(r->evt_NetworkRpyCheckNickname, this, &TMBUIWindowUserProfileEdit::OnCheckNickname)
        .On(r->evt_NetworkPacketArriving, this, &TMBUIWindowUserProfileEdit::OnPacketArriving)
        .On(r->evt_NetworkPacketReceived, this, &TMBUIWindowUserProfileEdit::OnPacketReceived);
  }
}

void TMBUIWindowUserProfileEdit::Build() {
  ui::RectTransform* area = ProfileContentArea(*this, ContentName);
  if (!area) return;
  SceneObject* c = &area->object();
  const auto font = MessageFont();
  portrait =
      TMBKilnUI::Rect(c, "ProfilePortrait", {-180, 150}, {100, 100})->object().AddComponent<ui::RawImage>();
  ui::RectTransform* background = TMBKilnUI::Rect(c, "NicknameBackground", {60, 170}, {300, 56});
  TMBKilnUI::Image(background, nullptr, {0.95f, 0.9f, 0.85f, 1}, false);
  nicknameBackground = &background->object();
  nickNameInput = ProfileInput(c, "NicknameInput", {60, 170}, {280, 44}, font, 0);
  engine::ObjectRef<TMBUIWindowUserProfileEdit> self(this);
  // Submitting asks the server whether the name is taken; a mere change of the text just refreshes
  // the confirm state.
  nickNameInput->on_submit().AddListener([self](const std::string& text) {
    if (auto* w = self.get()) w->onSubmitNickName(text);
  });
  nickNameInput->on_value_changed().AddListener([self](const std::string&) {
    if (auto* w = self.get()) w->RefreshInput();
  });
  readOnlyName = ProfileLabel(c, "ReadOnlyName", {60, 170}, {280, 44}, font, 24);
  genderGroup = c->AddComponent<ui::ToggleGroup>();
  // Switching off is allowed at first so that the form can start with no gender chosen. The toggle
  // listener and Set withdraw it as soon as one is on.
  genderGroup->set_allow_switch_off(true);
  const char* names[] = {"GenderUnspecified", "GenderMale", "GenderFemale"};
  const char* keys[] = {"@GenderUnspecified", "@GenderMale", "@GenderFemale"};
  for (int i = 0; i < 3; ++i) {
    ui::Toggle* t = ProfileToggle(c, names[i], {-130.0f + 130.0f * static_cast<float>(i), 90}, font,
                                  TMBLocalization::Get(keys[i]));
    t->set_group(genderGroup.get());
    t->on_value_changed().AddListener([self](bool on) {
      auto* w = self.get();
      if (!w) return;
      // Once a gender is chosen, one always stays chosen.
      if (on && w->genderGroup) w->genderGroup->set_allow_switch_off(false);
      w->RefreshInput();
    });
    genders[static_cast<size_t>(i)] = t;
  }
  // The date wheels: one row each 26 units, the chosen row at the content's top.
  ui::RectTransform* rowTemplate = TMBKilnUI::Rect(c, "DateRow", {0, 0}, {110, DateStep});
  ProfileLabel(&rowTemplate->object(), "Text", {0, 0}, {110, DateStep}, font, 18,
               ui::TextAnchor::kMiddleCenter);
  // The template stays inactive; FillWheel clones it and wakes each copy after placing and
  // labelling it.
  rowTemplate->object().SetActive(false);
  dateRow = &rowTemplate->object();
  const char* wheels[] = {"ScrollYear", "ScrollMonth", "ScrollDay"};
  for (int i = 0; i < 3; ++i) {
    ui::RectTransform* viewport =
        TMBKilnUI::Rect(c, wheels[i], {-130.0f + 130.0f * static_cast<float>(i), 10}, {110, DateStep * 3});
    TMBKilnUI::Image(viewport, nullptr, {1, 1, 1, 0.6f}, true);
    ui::ScrollRect* list = TMBKilnUI::VerticalList(viewport);
    list->set_horizontal(false);
    list->set_vertical(true);
    const Column column = static_cast<Column>(i);
    auto* trigger = viewport->object().AddComponent<ui::EventTrigger>();
    // The end of a drag snaps at once, while a turn of the mouse wheel below waits for the end of
    // the frame, so that the list has moved before its position is rounded.
    trigger->Add(ui::EventTriggerType::kEndDrag, [self, column](ui::BaseEventData&) {
      if (auto* w = self.get()) w->SnapWheel(column);
    });
    trigger->Add(ui::EventTriggerType::kScroll, [self, column](ui::BaseEventData&) {
      auto* w = self.get();
      if (!w) return;
      w->pendingWheelSnap = column;
      // The handle is passed as a parameter, not captured: a coroutine keeps its parameters in its
      // own frame, while the captures would die with this temporary lambda at the end of the
      // statement.
      w->StartRoutine("WheelSnap", [](engine::ObjectRef<TMBUIWindowUserProfileEdit> s) -> engine::Routine {
        co_await engine::WaitEndOfFrame{};
        auto* edit = s.get();
        if (edit && edit->pendingWheelSnap >= 0) {
          const Column at = static_cast<Column>(edit->pendingWheelSnap);
          // Clearing the mark first lets several scroll events in one frame end in a single snap;
          // a further routine finds -1 and does nothing. If two wheels scrolled in that frame, the
          // later one wins.
          edit->pendingWheelSnap = -1;
          edit->SnapWheel(at);
        }
      }(self));
    });
    date[static_cast<size_t>(i)] = list;
  }
  ui::RectTransform* lock = TMBKilnUI::Rect(c, "ScrollDisableSprite", {0, 10}, {380, DateStep * 3});
  TMBKilnUI::Image(lock, nullptr, {0.5f, 0.5f, 0.5f, 0.5f}, false);
  dateLock = &lock->object();
  hideAge = ProfileToggle(c, "HideAge", {130, -50}, font, TMBLocalization::Get("@ProfileHideAge"));
  hideAge->on_value_changed().AddListener([self](bool hidden) {
    if (auto* w = self.get()) w->EnableWheels(hidden);
  });
  memoInput = ProfileInput(c, "MemoInput", {0, -110}, {420, 44}, font, MemoLimit);
  // The day wheel is not filled here, since its length depends on year and month; Set fills it
  // through SetDayRange.
  FillWheel(Year, MaxYear);
  FillWheel(Month, 12);
  c->SetActive(true);
}

// Rebuilds one wheel with a row for every value from the column's minimum to `last`, both
// included.
void TMBUIWindowUserProfileEdit::FillWheel(Column column, int32_t last) {
  ui::ScrollRect* list = date[column].get();
  SceneObject* row = dateRow.get();
  engine::Runtime* rt = engine::Runtime::Current();
  if (!list || !row || !rt) return;
  ui::RectTransform* content = list->content();
  // The search returns the content itself and the descendants of each row too, so only direct
  // children are destroyed; their labels go with them.
  for (ui::RectTransform* child : content->object().GetComponentsInChildren<ui::RectTransform>(true))
    if (child != content && child->object().transform().parent() == &content->object().transform())
      engine::Destroy(&child->object());
  static const char* units[] = {"@Year", "@Month", "@Day"};
  const int32_t minimum = column == Year ? MinYear : 1;
  for (int32_t v = minimum; v <= last; ++v) {
    SceneObject* copy = rt->Instantiate(*row, &content->object());
    auto* r = ui::RectTransform::Of(*copy);
    r->set_anchors({0.5f, 1}, {0.5f, 1});
    // Row centres start 1.5 steps under the content's top, which is the middle of a viewport three
    // steps high. With no scroll the first value therefore sits in the middle, and each step of
    // scroll brings the next one there.
    r->set_anchored_position({0, -DateStep * (static_cast<float>(v - minimum) + 1.5f)});
    if (auto* t = copy->GetComponentInChildren<ui::Text>(true))
      t->set_text(std::to_string(v) + TMBLocalization::Get(units[column]));
    copy->SetActive(true);
  }
  ui::RectTransform* viewport = list->viewport();
  // The content exceeds the viewport by one step for each value after the first, so the last row
  // can just reach the middle. For months, with 26 units a step, that is 78 + 11 * 26 = 364, which
  // leaves a scroll of 286.
  const float height =
      (viewport ? viewport->rect().height : 0) + static_cast<float>(last - minimum) * DateStep;
  content->set_size_delta({content->size_delta().x, height});
}

// Clamps the value, stores it and moves the wheel to it. The stored number is what Birth reads;
// the scroll position merely follows. Month 4 puts the content at 3 * 26 = 78.
void TMBUIWindowUserProfileEdit::SetWheel(Column column, int32_t value) {
  const int32_t minimum = column == Year ? MinYear : 1;
  // The day's upper bound is the current dayCount, so the range must be set before the day. The
  // floor of 1 keeps the clamp's bounds in order while no range is set yet.
  const int32_t maximum = column == Year ? MaxYear : column == Month ? 12 : std::max(dayCount, 1);
  value = std::clamp(value, minimum, maximum);
  dateValues[column] = value;
  if (ui::ScrollRect* list = date[column].get()) {
    // Leftover inertia would carry the content away from the row it is placed on.
    list->StopMovement();
    list->content()->set_anchored_position({0, static_cast<float>(value - minimum) * DateStep});
  }
}

// The rows are rebuilt only when the month's length changes. The day is then clamped to the new
// range: the 31st of January becomes the 28th of February in 2023.
void TMBUIWindowUserProfileEdit::SetDayRange(int32_t last, int32_t day) {
  if (last != dayCount) {
    dayCount = last;
    FillWheel(Day, last);
  }
  SetWheel(Day, day);
}

// Rounds the scroll position to the nearest row and takes that row's value. On the month wheel a
// position of 70 gives 70 / 26 = 2.69, so row 3, which is April. A disabled wheel is left alone.
void TMBUIWindowUserProfileEdit::SnapWheel(Column column) {
  ui::ScrollRect* list = date[column].get();
  if (!list || !list->enabled()) return;
  const int32_t minimum = column == Year ? MinYear : 1;
  const int32_t before = dateValues[column];
  const float rows = list->content()->anchored_position().y / DateStep;
  SetWheel(column, minimum + static_cast<int32_t>(std::nearbyint(rows)));  // halves to the even row
  // SetWheel has already aligned the content, so a wheel that falls back on its old row needs
  // neither a new day range nor an event.
  if (dateValues[column] == before) return;
  // A new year or month can change the number of days, so the range is corrected before the event
  // reports the date.
  SetDayRange(DaysIn(dateValues[Year], dateValues[Month]), dateValues[Day]);
  if (TMBGlobalEventRouter* r = WindowRouter())
    r->evt_UIDateScrollValueChanged.Fire(dateValues[Year], dateValues[Month], dateValues[Day]);
}

// A hidden age locks the wheels and shows the grey cover over them. The values stay as they are,
// so unhiding brings the same date back into use.
void TMBUIWindowUserProfileEdit::EnableWheels(bool hidden) {
  for (auto& wheel : date)
    if (ui::ScrollRect* list = wheel.get()) {
      list->StopMovement();
      list->set_enabled(!hidden);
    }
  if (SceneObject* lock = dateLock.get()) lock->SetActive(hidden);
}

// Zero means that no toggle is on; CanConfirm and Confirm both test for it. The table follows the
// order in which Build created the toggles.
int32_t TMBUIWindowUserProfileEdit::ChosenGender() const {
  static constexpr TMBGenderType kValues[] = {TMBGenderType::Unspecified, TMBGenderType::Male,
                                              TMBGenderType::Female};
  for (size_t i = 0; i < genders.size(); ++i)
    if (ui::Toggle* t = genders[i].get(); t && t->is_on()) return static_cast<int32_t>(kValues[i]);
  return 0;
}

// The date as yyyymmdd, with 100000000 added when the age is hidden: 1 January 1990 is 19900101
// shown and 119900101 hidden. Set takes the same form apart again.
int32_t TMBUIWindowUserProfileEdit::Birth() const {
  int32_t birth = dateValues[Year] * 10000 + dateValues[Month] * 100 + dateValues[Day];
  if (hideAge && hideAge->is_on()) birth = birth % 100000000 + 100000000;
  return birth;
}

// Gates only the first form, which needs a name and a gender. A later edit may always be confirmed
// here, and Confirm makes the detailed checks itself.
bool TMBUIWindowUserProfileEdit::CanConfirm() const {
  if (!isInitialProfileEdit) return true;
  return nickNameInput && !nickNameInput->text().empty() && ChosenGender() != 0;
}

// Refills the whole form from the window data and the stored profile. The first argument says
// whether this is the player's first form, with an editable nickname and default values, or a
// later edit, with the name as a plain label. Changes are made without notifying where a listener
// would otherwise run on half-filled state.
void TMBUIWindowUserProfileEdit::Set(const TMBWindowData& datas, SceneObject* caller) {
  TMBKilnUIMessageWindow::Set(datas, caller);
  isInitialProfileEdit = ProfileDataAt<bool>(datas, 0, false);
  // Flags left from an earlier save would let a foreign update close the newly filled form.
  saving_ = answering_ = false;
  TMBGlobalUserInfo* info = GlobalUserInfo();
  const bool initial = isInitialProfileEdit;
  if (ui::Text* h = Heading())
    h->set_text(TMBLocalization::Get(initial ? "@ProfileInitInputTitle" : "@ProfileEditTitle"));
  SetMessage("");
  SetButtonLabels("@BtnText_Cancel", initial ? "@BtnText_GameStart" : "@BtnText_Confirm");
  SetSingleAction(initial);
  if (SceneObject* o = nickNameInput ? &nickNameInput->object() : nullptr) o->SetActive(initial);
  if (SceneObject* o = nicknameBackground.get()) o->SetActive(initial);
  if (nickNameInput) nickNameInput->SetTextWithoutNotify("");
  if (ui::Text* name = readOnlyName.get()) {
    name->object().SetActive(!initial);
    name->set_text(info ? GetDisplayNickName(info->MyInfo.KakaoId(), info->MyInfo.NickName())
                        : std::string());
  }
  if (memoInput)
    memoInput->SetTextWithoutNotify(initial ? TMBLocalization::Get("@ProfileDefaultMemo")
                                            : (info ? info->MyInfo.Memo() : std::string()));
  // The first form starts without a main picture. This clears the stored one, which LoadPortrait
  // and Confirm read later.
  if (initial && info) info->MyInfo.SetMyMainProfileImage("");
  // A group that must keep one toggle on could not be emptied, so switching off is allowed again
  // before the old choice is cleared.
  if (genderGroup) {
    genderGroup->set_allow_switch_off(true);
    genderGroup->SetAllTogglesOff(false);
  }
  // Maps the stored gender to the toggle's position; a first form or a profile with none gives -1
  // and leaves every toggle off.
  const TMBGenderType stored = initial || !info ? TMBGenderType::None : info->MyInfo.Gender();
  const int index = stored == TMBGenderType::Unspecified ? 0
                    : stored == TMBGenderType::Male      ? 1
                    : stored == TMBGenderType::Female    ? 2
                                                         : -1;
  if (index >= 0) {
    // Setting the toggle silently skips its listener, so the group is told of it and locked by
    // hand, as the listener would have done after a tap.
    genders[static_cast<size_t>(index)]->SetIsOnWithoutNotify(true);
    genderGroup->NotifyToggleOn(genders[static_cast<size_t>(index)].get(), false);
    genderGroup->set_allow_switch_off(false);
  }
  const int32_t birth = initial ? 19900101 : (info ? info->MyInfo.Birth() : 0);
  // Strips the hidden mark, so 119900101 shows as 19900101. A birth of 0 leaves no date to show,
  // and the wheels take 1 January 2000.
  int32_t shown = birth % 100000000;
  if (shown == 0) shown = 20000101;
  SetWheel(Year, shown / 10000);
  SetWheel(Month, (shown / 100) % 100);
  // Year and month must be set by now: they decide how many days there are, and the day is clamped
  // to that.
  SetDayRange(DaysIn(dateValues[Year], dateValues[Month]), shown % 100);
  const bool hidden = birth >= 100000000 && birth <= 199999999;
  if (hideAge) hideAge->SetIsOnWithoutNotify(hidden);
  // The toggle was set without its listener, so the wheels are locked or freed here.
  EnableWheels(hidden);
  portraitPending = true;
  // An inactive window leaves the load pending, and OnEnable starts it.
  if (object().active_in_hierarchy()) LoadPortrait();
  RefreshInput();
}

void TMBUIWindowUserProfileEdit::OnEnable() {
  TMBKilnUIMessageWindow::OnEnable();
  if (portraitPending) LoadPortrait();
}

void TMBUIWindowUserProfileEdit::OnDisable() {
  // The load is stopped and marked as pending again, so the next OnEnable starts it afresh.
  StopRoutine("Portrait");
  portraitPending = true;
  TMBKilnUIMessageWindow::OnDisable();
}

void TMBUIWindowUserProfileEdit::OnDestroy() {
  subscriptions_.Clear();
  TMBKilnUIMessageWindow::OnDestroy();
}

void TMBUIWindowUserProfileEdit::LoadPortrait() {
  portraitPending = false;
  // A load still under way is stopped first, so an older picture can't arrive late and replace the
  // newer one.
  StopRoutine("Portrait");
  const TMBGlobalUserInfo* info = GlobalUserInfo();
  engine::ObjectRef<ui::RawImage> target = portrait;
  StartRoutine("Portrait", TMBGlobalUtil::LoadProfileImage(
                               info ? info->MyInfo.GetMyMainProfileImage() : std::string(),
                               [target](std::shared_ptr<engine::Texture> t) {
                                 if (ui::RawImage* image = target.get()) image->set_texture(std::move(t));
                               },
                               {}, {}, true));
}

namespace {

// The nickname rule's refusal, shown; true when the name passes.
bool ProfileNicknamePasses(TMBGlobalEventRouter* router, const std::string& name) {
  // A refusal shows its own message for a short name, a long one and every other reason, so
  // callers need only stop on false.
  switch (TMBGlobalUtil::IsValidNick(name)) {
    case ValidNickResult::valid:
      return true;
    case ValidNickResult::invalidminsize:
      ProfilePopup(router, TMBLocalization::Get("@InvalidNickNameMinSize"), false);
      return false;
    case ValidNickResult::invalidmaxsize:
      ProfilePopup(router, TMBLocalization::Get("@InvalidNickNameMaxSize"), false);
      return false;
    default:
      ProfilePopup(router, TMBLocalization::Get("@InvalidNickNameDefault"), false);
      return false;
  }
}

}  // namespace

// Asks about a name just in the first form and after the local rule has passed. Confirm repeats
// the local rule, since the player can confirm without submitting the field.
void TMBUIWindowUserProfileEdit::onSubmitNickName(const std::string& nickname) {
  if (!isInitialProfileEdit || nickname.empty()) return;
  if (!ProfileNicknamePasses(WindowRouter(), nickname)) return;
  if (TMBNetwork* network = ProfileNetwork()) network->ReqCheckNickname(nickname);
}

void TMBUIWindowUserProfileEdit::OnCheckNickname(const M_RpyCheckNickname* reply) {
  if (!reply || !object().active_in_hierarchy()) return;
  TMBNetwork* network = ProfileNetwork();
  // A failed check shows the error and keeps the typed name.
  if (reply->Result() != M_RpyCheckNickname::Types::Result::RESULT_SUCCESS) {
    if (network)
      network->showErrorMessage(TMBLocalization::Get("@ProfileNickNameError"), msgid::M_RpyCheckNickname,
                                static_cast<int32_t>(reply->Result()));
    return;
  }
  // On success an empty id means that nobody holds the name. Any other id belongs to its holder,
  // so the name is reported as taken and the field is emptied.
  if (reply->Kakaoid().empty()) return;
  if (network)
    network->showErrorMessage(TMBLocalization::Get("@ProfileNickNameDuplicated"), msgid::M_RpyCheckNickname,
                              static_cast<int32_t>(reply->Result()));
  if (nickNameInput) nickNameInput->set_text("");
}

// Checks name, gender and memo in that order and stops at the first refusal with a popup, leaving
// the form open. Success sends the update but doesn't close the form; the answer does, in
// OnMyProfileUpdated.
void TMBUIWindowUserProfileEdit::Confirm() {
  TMBGlobalEventRouter* router = WindowRouter();
  TMBGlobalUserInfo* info = GlobalUserInfo();
  TMBNetwork* network = ProfileNetwork();
  if (!info || !network) return;
  const std::string typed = nickNameInput ? nickNameInput->text() : std::string();
  if (isInitialProfileEdit && !ProfileNicknamePasses(router, typed)) return;
  const int32_t chosen = ChosenGender();
  if (chosen == 0) {
    ProfilePopup(router, TMBLocalization::Get("@InvalidGender"), false);
    return;
  }
  const std::string memo = memoInput ? memoInput->text() : std::string();
  // The check fills in the text it objects to, which the popup then quotes.
  std::string banned;
  if (!TMBGlobalUtil::IsValidChat(memo, &banned)) {
    ProfilePopup(router, TMBLocalizedFormat("@InvalidMemo", banned), false);
    return;
  }
  const int32_t birth = Birth();
  const TMBGenderType gender = static_cast<TMBGenderType>(chosen);
  // An edit that changes nothing closes without a request. Birth carries the hidden mark, so
  // toggling the age alone counts as a change.
  if (!isInitialProfileEdit && gender == info->MyInfo.Gender() && birth == info->MyInfo.Birth() &&
      memo == info->MyInfo.Memo()) {
    OnClickClose();
    return;
  }
  // A later edit repeats the stored nickname as it is, never its shortened display form.
  const std::string nickname = isInitialProfileEdit ? typed : info->MyInfo.NickName();
  network->ReqUpdateProfile(TranslateGender(gender), birth, memo, info->MyInfo.GetMyMainProfileImage(),
                            nickname);
  // Held back behind an update still unanswered, this form's own is not on its way.
  saving_ = network->LastSendWentOut();
}

// Set anew for every packet, so the mark holds for no longer than the handling of this form's own
// reply; any other packet turns it off.
void TMBUIWindowUserProfileEdit::OnPacketArriving(int32_t id) {
  answering_ = saving_ && id == msgid::M_RpyUpdateProfile;
}

void TMBUIWindowUserProfileEdit::OnPacketReceived(int32_t id) {
  // Heard after the reply's handler: a refused save is over too, the form stays for another try.
  if (id == msgid::M_RpyUpdateProfile) saving_ = answering_ = false;
}

void TMBUIWindowUserProfileEdit::OnMyProfileUpdated() {
  // Only the answer to this form's own save closes it: a picture's upload or a new main picture
  // updates the profile too, and the form would go with what the player typed unsent.
  if (!answering_ || !object().active_in_hierarchy()) return;
  // The flags are cleared before the events below, so a second update raised by them would not
  // close the form again.
  saving_ = answering_ = false;
  // The first form stands between sign-up and the game, so its success also starts the game's
  // loading; a later edit just closes.
  if (isInitialProfileEdit) {
    if (TMBGlobalEventRouter* r = WindowRouter()) r->evt_InitialProfileEditDone.Fire();
    if (TMBControllerLoading* loading = TMBControllerLoading::instance()) loading->StartGameLoading();
  }
  OnClickClose();
}

// ---- the profile card ----

void TMBKilnUIUserProfileWindow::Awake() {
  TMBKilnUIMessageWindow::Awake();
  // The sprites are fetched before the content is bound, because ClearControls at the end already
  // puts addArt on the friend button.
  female = NamedSprite("TMB_PopUp", "Friend_Female", false);
  male = NamedSprite("TMB_PopUp", "Friend_Male", false);
  unspecified = NamedSprite("TMB_PopUp", "Friend_Closed", false);
  addArt = NamedSprite("TMB_PopUp", "UserInfo_Add", false);
  giftArt = NamedSprite("TMB_PopUp", "UserInfo_Gift", false);
  BindProfileContent();
  if (TMBGlobalEventRouter* r = WindowRouter()) {
    using W = TMBKilnUIUserProfileWindow;
    subscriptions_.On(r->evt_ReceiveUserProfile, this, &W::Receive)
        .On(r->evt_FriendAdded, this, &W::FriendAdded)
        .On(r->evt_NetworkPacketReceived, this, &W::OnPacketReceived)
        .On(r->evt_SessionRestored, this, &W::RestoreLookup);
  }
  // The window starts blank, with its actions disabled, until Set provides a player.
  ClearControls();
}

void TMBKilnUIUserProfileWindow::BindProfileContent() {
  ui::RectTransform* area = ProfileContentArea(*this, ContentName);
  if (!area) return;
  SceneObject* c = &area->object();
  const auto font = MessageFont();
  TMBKilnUI::Image(TMBKilnUI::Rect(c, "Background", {0, 20}, {480, 360}),
                   NamedSprite("TMB_PopUp", "UserInfo_Box", true), engine::Color::white(), false);
  SceneObject* pictures = &TMBKilnUI::Rect(c, "Pictures", {0, 120}, {560, 90})->object();
  engine::ObjectRef<TMBKilnUIUserProfileWindow> self(this);
  for (int i = 0; i < Slots; ++i) {
    char name[16];
    // Slot names count from 01. The 11 letters, two digits and the terminator take 14 of the 16
    // characters.
    std::snprintf(name, sizeof name, "PictureSlot%02d", i + 1);
    ui::RectTransform* slot = TMBKilnUI::Rect(pictures, name, {0, 0}, {80, 80});
    // A white backing under the picture and its frame.
    TMBPictureMark::ColorFill(&slot->object());
    ui::Button* b = TMBKilnUI::Button(
        TMBKilnUI::Image(slot, nullptr, {1, 1, 1, 1}, true),
        [self, i] {
          if (auto* w = self.get()) w->OpenPhoto(i);
        },
        nullptr, nullptr);
    photoButtons[static_cast<size_t>(i)] = b;
    photos[static_cast<size_t>(i)] =
        TMBKilnUI::Rect(&slot->object(), "Picture", {0, 0}, {72, 72})->object().AddComponent<ui::RawImage>();
    TMBKilnUI::Image(TMBKilnUI::Rect(&slot->object(), "Frame", {0, 0}, {80, 80}),
                     NamedSprite("TMB_PopUp", "UserInfo_PicFrame", false), engine::Color::white(), false);
  }
  nickname = ProfileLabel(c, "NameLabel", {-60, 50}, {240, 36}, font, 26);
  kakaoName = ProfileLabel(c, "KakaoNameLabel", {120, 50}, {140, 30}, font, 20);
  level = ProfileLabel(c, "LevelLabel", {-200, 50}, {60, 30}, font, 20);
  age = ProfileLabel(c, "AgeLabel", {-60, 10}, {160, 30}, font, 20);
  gender = TMBKilnUI::Image(TMBKilnUI::Rect(c, "GenderSprite", {60, 10}, {30, 30}), nullptr,
                            engine::Color::white(), false);
  greeting = ProfileLabel(c, "MessageLabel", {0, -50}, {420, 60}, font, 22, ui::TextAnchor::kMiddleCenter);
  // Builds the three action buttons alike, each with an Icon child. The icon is found again by
  // that name below to receive its art.
  auto action = [&](const char* name, float x, const std::string& text, std::function<void()> click) {
    ui::Button* b = LabelledButton(c, name, x, -140, text, std::move(click),
                                   NamedSprite("TMB_PopUp", "UserInfo_Btn01_normal", true),
                                   NamedSprite("TMB_PopUp", "UserInfo_Btn01_touch", true),
                                   NamedSprite("TMB_PopUp", "UserInfo_Btn01_disable", true));
    ui::RectTransform::Of(b->object())->set_size_delta({140, 60});
    TMBKilnUI::Image(TMBKilnUI::Rect(&b->object(), "Icon", {-45, 0}, {36, 36}), nullptr,
                     engine::Color::white(), false);
    return b;
  };
  friendAction = action("AddAsFriendBtn", -160, TMBLocalization::Get("@UserProfileBtnAddFriend"), [self] {
    if (auto* w = self.get()) w->FriendAction();
  });
  mail = action("MailBtn", 0, TMBLocalization::Get("@UserProfileBtnMail"), [self] {
    if (auto* w = self.get()) w->WriteMail();
  });
  visit = action("VisitBtn", 160, TMBLocalization::Get("@UserProfileBtnVisit"), [self] {
    if (auto* w = self.get()) w->Visit();
  });
  // Kept apart from the button because both label and icon change between adding a friend and
  // sending a gift.
  if (SceneObject* l = friendAction->object().FindChild("Label"))
    friendActionLabel = l->GetComponent<ui::Text>();
  if (SceneObject* i = friendAction->object().FindChild("Icon")) friendIcon = i->GetComponent<ui::Image>();
  if (SceneObject* i = mail->object().FindChild("Icon"))
    i->GetComponent<ui::Image>()->set_sprite(NamedSprite("TMB_PopUp", "UserInfo_Mail", false));
  if (SceneObject* i = visit->object().FindChild("Icon"))
    i->GetComponent<ui::Image>()->set_sprite(NamedSprite("TMB_PopUp", "UserInfo_Visit", false));
  for (ui::Text* t : {nickname.get(), kakaoName.get(), greeting.get()}) TMBKilnUI::ApplyFont(t, font);
  c->SetActive(true);
}

// Blanks the card so that nothing of the previous player shows while the next profile is awaited.
// It also runs when the profile is already at hand, and Render then fills everything in.
void TMBKilnUIUserProfileWindow::ClearControls() {
  // Loads started for the previous player compare this number when they finish and drop their
  // picture once it has moved on.
  ++photoVersion;
  for (ui::Text* t : {greeting.get(), age.get(), level.get(), kakaoName.get(), nickname.get()})
    if (t) t->set_text("");
  if (ui::Image* g = gender.get()) g->object().SetActive(false);
  for (ui::Button* b : {visit.get(), mail.get(), friendAction.get()})
    if (b) b->set_interactable(false);
  if (ui::Text* t = friendActionLabel.get()) t->set_text(TMBLocalization::Get("@UserProfileBtnAddFriend"));
  // The button's art goes with its label while the profile is on its way.
  if (ui::Image* icon = friendIcon.get()) icon->set_sprite(addArt);
  for (auto& b : photoButtons)
    if (ui::Button* button = b.get()) button->object().SetActive(false);
}

// Shows the profile from the player's stored ones when there is one, otherwise shows the loading
// text and asks the server. The first argument must be a non-empty std::string.
void TMBKilnUIUserProfileWindow::Set(const TMBWindowData& datas, SceneObject* caller) {
  TMBKilnUIMessageWindow::Set(datas, caller);
  const std::string id = ProfileDataAt<std::string>(datas, 0, "");
  if (id.empty()) {
    // Bad window data sets nothing up: the window goes as it came.
    engine::Log::Error("The profile window needs a Kakao id (KakaoId)");
    OnClickClose();
    return;
  }
  userId_ = id;
  lookupHeld_ = false;
  profile_.reset();
  if (const TMBGlobalUserInfo* info = GlobalUserInfo()) {
    auto it = info->MyInfo.userProfiles.find(id);
    // The card keeps its own copy, so later changes to the stored map don't reach it while it is
    // shown.
    if (it != info->MyInfo.userProfiles.end()) profile_ = std::make_shared<TMBUserProfile>(it->second);
  }
  ClearControls();
  if (profile_) {
    // While the window is still inactive the profile merely waits, and OnEnable renders it.
    if (object().active_in_hierarchy() && enabled()) Render();
    return;
  }
  if (ui::Text* t = greeting.get()) t->set_text(LoadingText);
  AskServer();
}

// Sends the lookup and notes whether it really went out. A held one is asked again when another
// lookup is answered or the session is restored; it may be held once more, and then the same path
// repeats.
void TMBKilnUIUserProfileWindow::AskServer() {
  TMBNetwork* network = ProfileNetwork();
  if (!network || userId_.empty()) return;
  network->ReqGetProfile(userId_);
  lookupHeld_ = !network->LastSendWentOut();
}

void TMBKilnUIUserProfileWindow::OnPacketReceived(int32_t id) {
  // The filter has settled the lookup this window waited behind: its own may go now.
  if (id == msgid::M_RpyGetProfile && lookupHeld_ && !profile_) AskServer();
}

void TMBKilnUIUserProfileWindow::RestoreLookup() {
  if (lookupHeld_ && !profile_) AskServer();
}

// Takes the answer to any lookup, so it first sorts out which ones concern this card. An empty id
// means the window was disabled or not set yet.
void TMBKilnUIUserProfileWindow::Receive(TMBUserProfile* received) {
  if (userId_.empty()) return;
  if (!received) {
    // A null profile is a failed lookup. The failure text appears only if this card's own request
    // was out and it has nothing to show: a held request hasn't failed, and a shown profile stays.
    if (!profile_ && !lookupHeld_)
      if (ui::Text* t = greeting.get()) t->set_text(FailureText);
    return;
  }
  // Another player's profile, asked for elsewhere or before the card changed, is ignored.
  if (received->kakaoId != userId_) return;
  profile_ = std::make_shared<TMBUserProfile>(*received);
  lookupHeld_ = false;
  if (object().active_in_hierarchy() && enabled()) Render();
}

// The id of the player whose house is on screen, or empty without user info.
std::string TMBKilnUIUserProfileWindow::ShownHouse() const {
  const TMBGlobalUserInfo* info = GlobalUserInfo();
  return info ? info->SceneInfo.KakaoId() : std::string();
}

void TMBKilnUIUserProfileWindow::Render() {
  if (!profile_) return;
  const TMBUserProfile& p = *profile_;
  if (ui::Text* t = nickname.get()) t->set_text(GetDisplayNickName(userId_, p.nickname));
  std::string platformName;
  // The platform name stays empty for a player who isn't a platform friend or has no name there,
  // which also clears an earlier one.
  if (std::optional<TMBKakaoFriend> k = GetKakaoFriend(userId_); k && !k->nickname.empty())
    platformName = TMBGlobalUtil::GetKakaoDisplayNickName(k->nickname);
  if (ui::Text* t = kakaoName.get()) t->set_text(platformName);
  if (ui::Text* t = level.get()) t->set_text(std::to_string(p.level));
  if (ui::Text* t = age.get()) t->set_text(TMBGlobalUtil::GetProfileAgeText(p.birth));
  if (ui::Image* g = gender.get()) {
    const std::shared_ptr<engine::Sprite>& mark = p.gender == TMBGenderType::Female ? female
                                                  : p.gender == TMBGenderType::Male ? male
                                                                                    : unspecified;
    g->set_sprite(mark);
    // A mark whose art wasn't found hides the graphic, as an image without a sprite would
    // otherwise stand there.
    g->object().SetActive(mark != nullptr);
  }
  if (ui::Text* t = greeting.get())
    t->set_text(TMBGlobalUtil::IsBlank(p.message) ? TMBLocalization::Get("@ProfileMemoEmpty") : p.message);
  UpdateActions();
  SetPhotos();
}

// Sets the buttons by the relation to the player. The own profile allows none. A stranger can be
// added, but neither mailed nor visited. A friend can be mailed, visited unless already at that
// house, and sent a gift when gifts are allowed; without gifts the first button stays disabled
// under its add label.
void TMBKilnUIUserProfileWindow::UpdateActions() {
  const TMBGlobalUserInfo* info = GlobalUserInfo();
  const bool self = info && userId_ == info->MyInfo.KakaoId();
  const bool isFriend = !self && info && info->MyInfo.FindFriend(userId_) != nullptr;
  const bool gift = isFriend && AllowGift();
  const bool atTheirHouse = ShownHouse() == userId_;
  if (ui::Button* b = friendAction.get()) b->set_interactable(!self && (gift || !isFriend));
  if (ui::Text* t = friendActionLabel.get())
    t->set_text(TMBLocalization::Get(gift ? "@UserProfileBtnU2UGift" : "@UserProfileBtnAddFriend"));
  if (ui::Image* icon = friendIcon.get()) icon->set_sprite(gift ? giftArt : addArt);
  if (ui::Button* b = mail.get()) b->set_interactable(isFriend);
  if (ui::Button* b = visit.get()) b->set_interactable(isFriend && !atTheirHouse);
}

void TMBKilnUIUserProfileWindow::SetPhotos() {
  if (!profile_) return;
  const TMBUserProfile& p = *profile_;
  // The main picture always takes a slot, even when it is empty, so two further pictures give
  // three slots. The total is capped at Slots.
  const int n = std::min<int>(static_cast<int>(p.pictures.size()) + 1, Slots);
  // A new number for this round makes every load still running from an earlier one drop its
  // result.
  const int32_t version = ++photoVersion;
  engine::ObjectRef<TMBKilnUIUserProfileWindow> self(this);
  for (int i = 0; i < Slots; ++i) {
    ui::Button* b = photoButtons[static_cast<size_t>(i)].get();
    if (!b) continue;
    b->object().SetActive(i < n);
    if (i >= n) continue;
    auto* rect = ui::RectTransform::Of(b->object());
    // Centres the visible slots: three stand at -1, 0 and 1 times the spacing, four at -1.5, -0.5,
    // 0.5 and 1.5. The height stays as it was.
    rect->set_anchored_position({(static_cast<float>(i) - static_cast<float>(n - 1) / 2.0f) * SlotSpacing,
                                 rect->anchored_position().y});
    // Slot 0 is the main picture and slot i shows further picture i - 1. A slot without an address
    // can't be tapped, though its load still runs.
    const std::string url = i == 0 ? p.url : p.pictures[static_cast<size_t>(i - 1)].imageUrl;
    photoUrls[static_cast<size_t>(i)] = url;
    b->set_interactable(!url.empty());
    ui::RawImage* photo = photos[static_cast<size_t>(i)].get();
    // The old texture goes at once, so a slot is not left with another player's picture while the
    // new one loads.
    if (photo) photo->set_texture(nullptr);
    engine::ObjectRef<ui::RawImage> target = photo;
    // Unlike the edit form's portrait, these routines have no name to stop them by, because
    // several run side by side; the version check takes that role.
    StartRoutine(TMBGlobalUtil::LoadProfileImage(
        url,
        [self, target, version](std::shared_ptr<engine::Texture> t) {
          auto* w = self.get();
          if (!w || w->photoVersion != version) return;  // the window moved on
          if (ui::RawImage* image = target.get()) image->set_texture(std::move(t));
        },
        {}, {}, true));
  }
}

void TMBKilnUIUserProfileWindow::OpenPhoto(int slot) {
  if (!profile_) return;
  // Without a main picture the slots show the further pictures from the first: each opens its own page.
  const int32_t page = profile_->url.empty() ? slot : slot + 1;
  if (TMBGlobalEventRouter* r = WindowRouter()) r->evt_ShowPictureViewer.Fire(userId_, page, true);
  engine::Runtime* rt = engine::Runtime::Current();
  auto* viewer = rt ? rt->FindObjectOfType<TMBUIProfilePictureViewer>() : nullptr;
  // The card steps back only if the event has really brought the viewer up; otherwise it would
  // hide itself behind nothing.
  if (viewer && viewer->object().active_in_hierarchy()) SuspendOverlay(&viewer->object());
}

// Hides just the canvas. The component stays enabled, because its Update has to notice when the
// window in front is gone.
void TMBKilnUIUserProfileWindow::SuspendOverlay(SceneObject* window) {
  foreground = window;
  suspended = true;
  SetCanvasVisible(false);
}

// Does nothing unless the card was suspended and is still active, so a card disabled in the
// meantime isn't shown again.
void TMBKilnUIUserProfileWindow::RestoreOverlay() {
  if (!suspended || !object().active_in_hierarchy() || !enabled()) return;
  foreground.reset();
  suspended = false;
  SetCanvasVisible(true);
}

void TMBKilnUIUserProfileWindow::Update() {
  if (suspended) {
    SceneObject* f = foreground.get();
    // The handle is empty once the foreground window is destroyed, so both closing and destroying
    // it bring the card back.
    if (!f || !f->active_in_hierarchy()) RestoreOverlay();
  }
  TMBKilnUIMessageWindow::Update();
}

void TMBKilnUIUserProfileWindow::FriendAction() {
  const TMBGlobalUserInfo* info = GlobalUserInfo();
  // The condition is checked afresh at the tap, since friendship and gifts may have changed after
  // the button was labelled.
  if (AllowGift() && info && info->MyInfo.FindFriend(userId_)) {
    if (TMBGlobalEventRouter* r = WindowRouter()) r->evt_U2UGiftRequested.Fire(userId_);
    return;
  }
  if (TMBControllerFriend* friends = TMBControllerFriend::instance()) friends->AddFriend(userId_);
}

void TMBKilnUIUserProfileWindow::WriteMail() {
  // The button is enabled for any friend, but mail needs the friendship to go both ways. A refusal
  // leaves the card open.
  if (!IsBothFriend(userId_)) {
    ProfilePopup(WindowRouter(), TMBLocalization::Get("@MailWritingIsAvailableOnlyBothFriend"), false);
    return;
  }
  // The event goes out before the close, because OnDisable clears both the id and the profile it
  // passes on.
  if (TMBGlobalEventRouter* r = WindowRouter())
    r->evt_MailWrite.Fire(userId_, profile_ ? profile_->nickname : std::string());
  OnClickClose();
}

void TMBKilnUIUserProfileWindow::Visit() {
  // Needs the loaded profile for its AGuid and repeats the check for the house on screen, which
  // may have changed since the button was set.
  if (!profile_ || ShownHouse() == userId_) return;
  if (TMBGlobalEventRouter* r = WindowRouter()) r->evt_VisitFriendStarted.Fire(profile_->AGuid, userId_);
  OnClickClose();
}

void TMBKilnUIUserProfileWindow::FriendAdded(const std::string& id) {
  // A new friend changes only the buttons, so the pictures aren't loaded again.
  if (id == userId_ && profile_ && object().active_in_hierarchy() && enabled()) UpdateActions();
}

void TMBKilnUIUserProfileWindow::OnEnable() {
  TMBKilnUIMessageWindow::OnEnable();
  // Catches up on a profile that Set or Receive stored while the window was inactive.
  if (profile_) Render();
}

// Forgets the player altogether: with the id empty, Receive ignores late answers, and with the
// version moved on, late pictures are dropped. The window therefore needs a new Set before it can
// show anyone again.
void TMBKilnUIUserProfileWindow::OnDisable() {
  profile_.reset();
  userId_.clear();
  lookupHeld_ = false;
  ++photoVersion;
  // Otherwise a later Update would still act on a window in front that belonged to the previous
  // showing.
  suspended = false;
  foreground.reset();
  TMBKilnUIMessageWindow::OnDisable();
}

void TMBKilnUIUserProfileWindow::OnDestroy() {
  subscriptions_.Clear();
  TMBKilnUIMessageWindow::OnDestroy();
}

}  // namespace tmb

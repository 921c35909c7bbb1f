/*
 * Builds a row of seven day cells on the window's card, fills them from the event table, and runs
 * the claim for the day's present. Awake makes the cells once and subscribes to the reward event;
 * Set then writes texts and marks for the day it is given. Confirm and the server's answer share
 * the rewardRequested flag, which CanConfirm reads, so the flag is changed before each
 * RefreshInput. A successful claim ends in OnAttendancePresentRewarded, which stamps the day and
 * starts the delayed close.
 */
#include "ui/windows/attendance_window.h"

#include <any>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/text.h"
#include "data/tables/meta_data_binder.h"
#include "engine/routine.h"
#include "engine/scene_object.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "protocol/front/network.h"
#include "ui/windows/framework/kiln_ui.h"

namespace tmb {

namespace {

namespace ui = engine::ui;

engine::SceneObject* AttendancePart(engine::SceneObject* cell, const char* name, engine::Vector2 at) {
  ui::RectTransform* rect = TMBKilnUI::Rect(cell, name, at, {40, 40});
  TMBKilnUI::Image(rect, nullptr, engine::Color::white(), false);
  return &rect->object();
}

ui::Text* AttendanceLabel(engine::SceneObject* cell, const char* name, engine::Vector2 at,
                          const std::shared_ptr<ui::Font>& font) {
  ui::RectTransform* rect = TMBKilnUI::Rect(cell, name, at, {70, 26});
  return TMBKilnUI::Text(rect, font, "", 18, {0.306f, 0.047f, 0.047f, 1}, ui::TextAnchor::kMiddleCenter);
}

}  // namespace

void TMBUIWindowAttendance::Awake() {
  TMBKilnUIMessageWindow::Awake();
  // Without a card no cells are built and their references stay empty, which is why Set tests each
  // part before using it.
  if (ui::RectTransform* cardRect = Card()) {
    // Drawn behind the card's title and buttons.
    ui::RectTransform* content =
        TMBKilnUI::Rect(&cardRect->object(), "AttendanceContent", {0, 10}, dimension);
    content->transform().SetAsFirstSibling();
    // The row leaves 40 units of the card's width free and is centred on day 4. With a width of
    // 740 the pitch is 100, so day 1 sits at -300, day 7 at 300, and each cell is 96 wide with a
    // gap of 4.
    const float pitch = (dimension.x - 40) / 7;
    for (int n = 1; n <= 7; ++n) {
      ui::RectTransform* cellRect =
          TMBKilnUI::Rect(&content->object(), "Day" + std::to_string(n),
                          {pitch * (static_cast<float>(n) - 4.0f), 0}, {pitch - 4, 140});
      engine::SceneObject* cell = &cellRect->object();
      DayCell& c = cells[static_cast<size_t>(n - 1)];
      c.dayLabel = AttendanceLabel(cell, "DayLabel", {0, 50}, MessageFont());
      c.reward = AttendanceLabel(cell, "Reward", {0, -45}, MessageFont());
      c.money = AttendancePart(cell, "Money", {0, 0});
      c.gem = AttendancePart(cell, "Gem", {0, 0});
      c.today = AttendancePart(cell, "Today", {0, 0});
      c.collected = AttendancePart(cell, "Collected", {0, 0});
    }
  }
  router = WindowRouter() ? WindowRouter() : GlobalRouter();
  if (router)
    subscriptions_.On(router->evt_AttendancePresentRewarded, this,
                      &TMBUIWindowAttendance::OnAttendancePresentRewarded);
}

void TMBUIWindowAttendance::OnDestroy() {
  if (router && !TMBGlobalBinder::IsShuttingDown()) subscriptions_.Clear();
  router = nullptr;
  TMBKilnUIMessageWindow::OnDestroy();
}

void TMBUIWindowAttendance::Set(const TMBWindowData& datas, engine::SceneObject* caller) {
  TMBKilnUIMessageWindow::Set(datas, caller);
  rewardRequested = false;
  const int32_t* day = datas.empty() ? nullptr : std::any_cast<int32_t>(&datas[0]);
  // A missing argument, one that is not an int32_t, and 0 all count as day 1.
  today = !day || *day == 0 || *day == 1 ? 1 : *day;
  const TMBGlobalEventTableMetaData& events = TMBMetaDataBinder::instance().eventTableMetaData();
  for (int32_t n = 1; n <= 7; ++n) {
    const TMBEventTable* row = events.Get(n);
    const int32_t money = row ? row->money : 0;
    const int32_t gems = row ? row->cash : 0;
    DayCell& c = cells[static_cast<size_t>(n - 1)];
    if (c.dayLabel) c.dayLabel->set_text(TMBLocalizedFormat("@AttendanceDayFormat", n));
    if (c.money) c.money->SetActive(money > 0);
    // One reward shows per day and money wins: a row with money 500 and cash 10 shows only the
    // money part and its text.
    if (c.gem) c.gem->SetActive(money <= 0 && gems > 0);
    if (c.reward) {
      if (money > 0)
        c.reward->set_text(TMBLocalizedFormat("@ExchangeMoneyCountFormat", money));
      else if (gems > 0)
        c.reward->set_text(TMBLocalizedFormat("@ExchangeGemCountFormat", gems));
      else
        c.reward->set_text("");
    }
    if (c.today) c.today->SetActive(n == today);
    // With today at 3, days 1 and 2 are stamped and day 3 is only marked; its stamp waits for the
    // server's answer.
    if (c.collected) c.collected->SetActive(n < today);
  }
  RefreshInput();
}

void TMBUIWindowAttendance::Confirm() {
  if (rewardRequested) return;
  // Set before the request goes out, so a second tap returns at the guard above and cannot claim
  // twice.
  rewardRequested = true;
  RefreshInput();
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  TMBNetwork* front = b ? b->Network() : nullptr;
  if (front) front->ReqPresentMe(today);
  // A claim that did not go out gets no answer to close the window: it stays open to tap again.
  if (!front || !front->LastSendWentOut()) {
    rewardRequested = false;
    RefreshInput();
  }
}

void TMBUIWindowAttendance::OnAttendancePresentRewarded(int32_t day) {
  // The range check protects the index day - 1; a day outside 1 to 7 stamps nothing but still
  // closes the window.
  if (day >= 1 && day <= 7)
    if (engine::SceneObject* stamp = cells[static_cast<size_t>(day - 1)].collected.get())
      stamp->SetActive(true);
  if (is_active_and_enabled()) StartRoutine("CloseAfterReward", CloseAfterReward());
}

engine::Routine TMBUIWindowAttendance::CloseAfterReward() {
  // The wait leaves the new stamp visible before the window closes through its usual close path.
  co_await engine::WaitSeconds{CloseDelaySeconds};
  OnClickClose();
}

}  // namespace tmb

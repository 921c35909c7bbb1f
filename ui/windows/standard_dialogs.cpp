/*
 * Implements the stock dialogs: notices, confirmations, reconnect, cash, patch and review prompts.
 * Each Set calls the base first, then fills in the text and, where the dialog takes arguments,
 * reads them by position from a list of std::any values. An answer leaves as a stored callback, a
 * router event or a direct application call, and most answers then go through OnClickClose. The
 * order of answering and closing differs between dialogs and matters, because a callback or
 * listener may itself close or open windows.
 */
#include "ui/windows/standard_dialogs.h"

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/text.h"
#include "engine/application.h"
#include "engine/resources.h"
#include "engine/settings.h"
#include "engine/time.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "ui/windows/framework/kiln_ui.h"

namespace tmb {

namespace {

engine::ui::Text* ContentLabel(engine::SceneObject* cardObject, const std::string& name,
                               engine::Vector2 position, engine::Vector2 size,
                               const std::shared_ptr<engine::ui::Font>& font) {
  auto* rect = TMBKilnUI::Rect(cardObject, name, position, size);
  return TMBKilnUI::Text(rect, font, "", 24, {0.306f, 0.047f, 0.047f, 1},
                         engine::ui::TextAnchor::kMiddleCenter);
}

}  // namespace

// Takes a std::string or a const char*, since a string literal stored in std::any is held as a
// pointer. A missing index, another type or a null pointer gives an empty string, which the
// dialogs' titles treat as a request for the default.
std::string TMBWindowDataText(const TMBWindowData& data, size_t index) {
  if (index >= data.size()) return {};
  const std::any& a = data[index];
  if (auto* s = std::any_cast<std::string>(&a)) return *s;
  if (auto* c = std::any_cast<const char*>(&a)) return *c ? std::string(*c) : std::string();
  return {};
}

// The stored type must be exactly this shared_ptr; a shared_ptr to a derived class does not match
// and counts as no callback.
std::shared_ptr<TMBUIOKProcedure> TMBWindowDataProcedure(const TMBWindowData& data, size_t index) {
  if (index >= data.size()) return nullptr;
  if (auto* p = std::any_cast<std::shared_ptr<TMBUIOKProcedure>>(&data[index])) return *p;
  return nullptr;
}

// ---- notify ----

void TMBUIWindowNotify::Awake() {
  TMBKilnUIMessageWindow::Awake();
  CarryPopupSound();
  _identifier = "Notify";
}

void TMBUIWindowNotify::Set(const TMBWindowData& datas, engine::SceneObject* caller) {
  TMBKilnUIMessageWindow::Set(datas, caller);
  // Positions in datas: 0 the title key, 1 the message key, 2 the procedure to call on closing.
  std::string t = TMBWindowDataText(datas, 0);
  title = TMBLocalization::Get(t.empty() ? std::string("@GlobalPopupTitle") : t);
  procedure = TMBWindowDataProcedure(datas, 2);
  SetMessage(TMBLocalization::Get(TMBWindowDataText(datas, 1)));
}

void TMBUIWindowNotify::OnClickClose() {
  // However the dialog closes, its callback runs once.
  std::shared_ptr<TMBUIOKProcedure> taken = std::move(procedure);
  procedure.reset();
  // The member is already empty here, so a procedure that closes this dialog again does not get
  // called a second time. It runs before the window closes, unlike in TMBUIWindowOKCancel, where
  // closing comes first.
  if (taken) taken->Call();
  TMBKilnUIMessageWindow::OnClickClose();
}

// ---- OK / cancel ----

void TMBUIWindowOKCancel::Awake() {
  TMBKilnUIMessageWindow::Awake();
  // Kept in a member so that OnDestroy knows whether anything was subscribed.
  router = GlobalRouter();
  if (router) {
    subscriptions_.On(router->evt_RewardWorkDone, this, &TMBUIWindowOKCancel::OnRewardWorkDone);
    subscriptions_.On(router->evt_CatWorkingCompleted, this, &TMBUIWindowOKCancel::OnCatWorkingCompleted);
  }
}

void TMBUIWindowOKCancel::OnDestroy() {
  // The subscriptions are left alone while the binder shuts down; the base cleanup runs in every
  // case.
  if (router && !TMBGlobalBinder::IsShuttingDown()) {
    subscriptions_.Clear();
  }
  TMBKilnUIMessageWindow::OnDestroy();
}

void TMBUIWindowOKCancel::Set(const TMBWindowData& datas, engine::SceneObject* caller) {
  TMBKilnUIMessageWindow::Set(datas, caller);
  std::string t = TMBWindowDataText(datas, 0);
  title = TMBLocalization::Get(t.empty() ? std::string("@GlobalOKCancelTitle") : t);
  procedure = TMBWindowDataProcedure(datas, 2);
  // Cleared first, so a missing or mistyped tag means no automatic closing rather than the tag of
  // an earlier Set.
  autoCloseTag = AutoCloseTag::None;
  if (datas.size() > 3)
    if (auto* tag = std::any_cast<AutoCloseTag>(&datas[3])) autoCloseTag = *tag;
  // Kept untyped until an event arrives. It must hold exactly a TMBFurnitureBase* for
  // FarmProductDone or a TMBCatAI* for CatWorkingCompleted, otherwise the event does not close the
  // dialog.
  autoCloseTagData = datas.size() > 4 ? datas[4] : std::any();
  SetMessage(TMBLocalization::Get(TMBWindowDataText(datas, 1)));
}

// Once the watched farm is done the question is moot, so the dialog closes as if cancelled,
// without running the procedure. The farm is compared by pointer and not dereferenced here.
void TMBUIWindowOKCancel::OnRewardWorkDone(TMBFurnitureBase* farm) {
  if (autoCloseTag != AutoCloseTag::FarmProductDone) return;
  auto* watched = std::any_cast<TMBFurnitureBase*>(&autoCloseTagData);
  if (watched && *watched == farm) OnClickClose();
}

void TMBUIWindowOKCancel::OnCatWorkingCompleted(TMBCatAI* cat, TMBFurnitureBase*) {
  // The same test for a watched cat; the furniture the event also carries plays no part.
  if (autoCloseTag != AutoCloseTag::CatWorkingCompleted) return;
  auto* watched = std::any_cast<TMBCatAI*>(&autoCloseTagData);
  if (watched && *watched == cat) OnClickClose();
}

void TMBUIWindowOKCancel::Confirm() {
  if (!Active()) return;
  // Copied out before closing, because OnClickClose drops the member; the copy also keeps the
  // procedure alive until its call below. Closing comes first, so a procedure that opens another
  // dialog does so after this one has been told to close.
  std::shared_ptr<TMBUIOKProcedure> taken = procedure;
  OnClickClose();
  if (TMBGlobalEventRouter* r = ExistingRouter()) r->evt_TutorialMessageConfirmed.Fire(this);
  if (taken) taken->Call();
}

void TMBUIWindowOKCancel::OnClickClose() {
  // Cancelling, automatic closing and Confirm all pass through here. Dropping the procedure makes
  // a plain close mean "no", and clearing the tag stops later events from closing the dialog
  // again.
  procedure.reset();
  autoCloseTag = AutoCloseTag::None;
  autoCloseTagData.reset();
  TMBKilnUIMessageWindow::OnClickClose();
}

// ---- exit confirmation ----

void TMBUIWindowExitConfirm::Awake() {
  TMBKilnUIMessageWindow::Awake();
  // Without a card nothing is built and message stays empty, which Set checks.
  if (!Card()) return;
  engine::SceneObject* cardObject = &Card()->object();
  auto* contentRect = engine::ui::RectTransform::Create("ExitContent", cardObject);
  contentRect->object().SetSiblingIndex(0);
  TMBKilnUI::Stretch(contentRect);
  engine::SceneObject* content = &contentRect->object();
  // Its pictures are cut from the atlas textures at their places, with no border; the window owns them.
  auto cut = [this, content](const char* name, const char* texture, engine::Rect at, engine::Vector2 place,
                             engine::Vector2 size) {
    std::shared_ptr<engine::Sprite> sprite =
        Slice(engine::Resources::Load<engine::Texture>(texture), static_cast<int>(at.x),
              static_cast<int>(at.y), static_cast<int>(at.width), static_cast<int>(at.height));
    return TMBKilnUI::Image(TMBKilnUI::Rect(content, name, place, size), sprite, engine::Color::white(),
                            false);
  };
  TMBKilnUI::Stretch(engine::ui::RectTransform::Of(
      cut("ExitBackground", "UI/Atlas/TMB_GlobalTop2", {333, 690, 88, 88}, {0, 0}, {88, 88})->object()));
  // Shown at half its cut size: 358 by 433 becomes 179 by 216.5.
  cut("Popoki", "UI/Atlas/QuestNPC/TMB_NPC_Popoki01", {2, 2, 358, 433}, {-dimension.x * 0.5f + 100, -10},
      {179, 216.5f});
  cut("TalkBubble", "UI/Atlas/TMB_GlobalTop2", {554, 2, 320, 266}, {60, 20},
      {dimension.x - 200, dimension.y - 140});
  // Shares the bubble's position but is 40 narrower and 20 lower in height, which keeps the text
  // off the bubble's edge.
  message =
      ContentLabel(content, "ExitMessage", {60, 20}, {dimension.x - 240, dimension.y - 160}, MessageFont());
}

void TMBUIWindowExitConfirm::Set(const TMBWindowData& datas, engine::SceneObject* caller) {
  TMBKilnUIMessageWindow::Set(datas, caller);
  // The tag fixes the line spacing at 34 pixels for the whole message.
  if (message)
    message->set_text("<line-height=34px>" + TMBLocalization::Get("@ExitConfirmMessage") + "</line-height>");
}

void TMBUIWindowExitConfirm::Confirm() {
  engine::Application::Quit();
}

// ---- reconnect ----

void TMBUIWindowReconnect::Awake() {
  TMBKilnUIMessageWindow::Awake();
  _identifier = "Reconnect";
}

void TMBUIWindowReconnect::Set(const TMBWindowData& datas, engine::SceneObject* caller) {
  TMBKilnUIMessageWindow::Set(datas, caller);
  SetMessage(TMBLocalization::Get("@NetworkError_ReconnectFailMessage"));
}

void TMBUIWindowReconnect::Confirm() {
  // The retry is requested before the window closes.
  if (TMBGlobalEventRouter* r = GlobalRouter()) r->evt_RetryConnect.Fire();
  OnClickClose();
}

// Declining to reconnect ends the application rather than returning to the game.
void TMBUIWindowReconnect::Dismiss() {
  engine::Application::Quit();
}

// ---- not enough cash ----

void TMBUIWindowNotEnoughCash::Set(const TMBWindowData& datas, engine::SceneObject* caller) {
  TMBKilnUIMessageWindow::Set(datas, caller);
  // The Korean text says there is not enough cash and asks whether to go to the shop. It is a
  // literal, not looked up through TMBLocalization as the other dialogs' messages are.
  SetMessage("캐시가 부족합니다.\n상점으로 이동하시겠습니까?");
}

void TMBUIWindowNotEnoughCash::Confirm() {
  // Money type 2 is cash.
  if (TMBGlobalEventRouter* r = GlobalRouter())
    r->evt_GotoExchangeBoothConfirmed.Fire(static_cast<TMBCashShopData_MoneyType>(2));
  OnClickClose();
}

// ---- finish now ----

void TMBUIWindowFinishNow::Set(const TMBWindowData& datas, engine::SceneObject* caller) {
  TMBKilnUIMessageWindow::Set(datas, caller);
  // Both delegates are cleared first, so a missing or mistyped argument leaves none instead of one
  // from an earlier Set.
  requiredCash = nullptr;
  process = nullptr;
  if (datas.size() > 0)
    if (auto* f = std::any_cast<RequiredCashDelegate>(&datas[0])) requiredCash = *f;
  if (datas.size() > 1)
    if (auto* f = std::any_cast<ProcessDelegate>(&datas[1])) process = *f;
  RefreshCost();
}

void TMBUIWindowFinishNow::RefreshCost() {
  // Asked anew at each refresh, since the delegate's answer may change while the dialog is open;
  // without a delegate the cost reads 0.
  int32_t cash = requiredCash ? requiredCash() : 0;
  SetMessage(TMBFormat(TMBLocalization::Get("@QuestPopUpFinishNowDesc"), cash));
  // Counted from now, not from the planned time: a refresh due at 11.0 that runs at 11.3 sets the
  // next for 12.3, so a slow frame causes no burst of catching up.
  nextRefresh = engine::Time::Current().time() + 1.0f;
}

void TMBUIWindowFinishNow::Update() {
  TMBKilnUIMessageWindow::Update();
  // With no cost delegate the text written by Set stays as it is.
  if (requiredCash && engine::Time::Current().time() >= nextRefresh) RefreshCost();
}

void TMBUIWindowFinishNow::Confirm() {
  ProcessDelegate taken = std::move(process);
  // A moved-from std::function has no guaranteed state, so it is emptied explicitly. A second
  // Confirm, even one made from inside the call below, then finds nothing to run.
  process = nullptr;
  if (taken) taken();
  OnClickClose();
}

// ---- patch prompt ----

void TMBUIWindowAskPatch::Set(const TMBWindowData& datas, engine::SceneObject* caller) {
  TMBKilnUIMessageWindow::Set(datas, caller);
  // Each Set asks a new question, so one answer is owed again.
  replied = false;
  SetMessage(TMBLocalization::Get("@Patch_MessageInNotWifiConnection"));
}

void TMBUIWindowAskPatch::Reply(bool proceed) {
  if (!replied) {
    // Marked before the event fires: a listener that closes this window reaches OnClickClose,
    // which would otherwise send a second answer, false, after this one.
    replied = true;
    if (TMBGlobalEventRouter* r = WindowRouter()) r->evt_ResponseAskPatch.Fire(proceed);
  }
  OnClickClose();
}

void TMBUIWindowAskPatch::OnClickClose() {
  // Closed by the close-all event, or otherwise without an answer: the patch controller must still
  // hear one, or it waits for good.
  if (!replied && !Closing()) {
    // Closing without an answer counts as a refusal. As in Reply, the mark comes before the event,
    // so a listener that closes the window again does not trigger another.
    replied = true;
    if (TMBGlobalEventRouter* r = WindowRouter()) r->evt_ResponseAskPatch.Fire(false);
  }
  TMBKilnUIMessageWindow::OnClickClose();
}

// ---- review prompt ----

void TMBUIWindowAskReview::Awake() {
  TMBKilnUIMessageWindow::Awake();
  if (!Card()) return;
  auto* contentRect = engine::ui::RectTransform::Create("AskReviewContent", &Card()->object());
  TMBKilnUI::Stretch(contentRect);
  invitation =
      ContentLabel(&contentRect->object(), "Invitation", {0, 60}, {dimension.x - 80, 60}, MessageFont());
  explanation =
      ContentLabel(&contentRect->object(), "Explanation", {0, -10}, {dimension.x - 80, 80}, MessageFont());
}

void TMBUIWindowAskReview::Set(const TMBWindowData& datas, engine::SceneObject* caller) {
  TMBKilnUIMessageWindow::Set(datas, caller);
  if (invitation) invitation->set_text(TMBKilnUI::ConvertColorMarkup(TMBLocalization::Get("@Review_Main")));
  if (explanation) explanation->set_text(TMBKilnUI::ConvertColorMarkup(TMBLocalization::Get("@Review_Sub")));
}

void TMBUIWindowAskReview::Dismiss() {
  // Confirm comes through here too, so either answer removes the key. The check skips this when
  // there are no game settings.
  if (engine::Settings::HasGame()) engine::Settings::Game().DeleteKey(ReviewKey);
  OnClickClose();
}

void TMBUIWindowAskReview::Confirm() {
  // The key is removed and the window closed before the store opens, so both happen whatever the
  // platform.
  Dismiss();
  // The same query serves the store app on Android and the store's web page in the editor; other
  // platforms open nothing.
  std::string query = std::string("details?id=") + PackageId;
  switch (engine::Application::platform()) {
    case engine::Platform::kAndroid:
      engine::Application::OpenUrl("market://" + query);
      break;
    case engine::Platform::kLinuxEditor:
      engine::Application::OpenUrl("https://play.google.com/store/apps/" + query);
      break;
    default:
      break;
  }
}

}  // namespace tmb

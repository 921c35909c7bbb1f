#include "features/mail/mail_windows.h"

#include <any>
#include <utility>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/text.h"
#include "data/state/friend_property.h"
#include "data/state/user_info.h"
#include "data/state/user_names.h"
#include "engine/scene_object.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/mail/mail_box_window.h"
#include "protocol/front/network.h"
#include "ui/windows/full_screen_window.h"
#include "ui/windows/kiln_ui.h"

namespace tmb {

namespace ui = engine::ui;

namespace mail_windows_detail {

constexpr engine::Color kInk{0.306f, 0.047f, 0.047f, 1};

template <class T>
const T* ValueAt(const TMBWindowData& datas, size_t at) {
  return at < datas.size() ? std::any_cast<T>(&datas[at]) : nullptr;
}

ui::RawImage* Portrait(engine::SceneObject* parent, const std::string& name, engine::Vector2 at) {
  ui::RectTransform* r = TMBKilnUI::Rect(parent, name, at, {84, 84});
  return r->object().AddComponent<ui::RawImage>();
}

}  // namespace mail_windows_detail

namespace mwd = mail_windows_detail;

// ---- reading ----

void TMBUIWindowMailRead::Awake() {
  TMBKilnUIMessageWindow::Awake();
  ui::RectTransform* cardRect = Card();
  if (!cardRect) return;
  engine::SceneObject* card = &cardRect->object();
  portrait_ = mwd::Portrait(card, "SenderPortrait", {-170, 90});
  engine::ObjectRef<TMBUIWindowMailRead> self(this);
  profile_ = TMBKilnUI::Button(
      portrait_.get(),
      [self] {
        if (self) self->OpenProfile();
      },
      nullptr, nullptr);
  sender_ = TMBKilnUI::Text(TMBKilnUI::Rect(card, "SenderName", {20, 105}, {260, 34}), MessageBodyFont(), "",
                            24, mwd::kInk, ui::TextAnchor::kMiddleLeft);
  timestamp_ = TMBKilnUI::Text(TMBKilnUI::Rect(card, "Timestamp", {20, 70}, {260, 28}), MessageFont(), "", 18,
                               mwd::kInk, ui::TextAnchor::kMiddleLeft);
  letter_ = TMBKilnUI::Text(TMBKilnUI::Rect(card, "Letter", {0, -30}, {420, 150}), MessageBodyFont(), "", 22,
                            mwd::kInk, ui::TextAnchor::kUpperLeft);
}

void TMBUIWindowMailRead::Set(const TMBWindowData& datas, engine::SceneObject* caller) {
  TMBKilnUIMessageWindow::Set(datas, caller);
  if (const TMBMailProperty* m = mwd::ValueAt<TMBMailProperty>(datas, 0)) mail_ = *m;
  const std::string& id = mail_.fromKakaoId;
  const bool game = TMBGlobalUtil::IsPopokiKakaoId(id) || TMBGlobalUtil::IsMailManKakaoId(id);
  canReply_ = mail_.itemId == 0 && mail_.FromPlayer() && !TMBFriendProperty::IsNPC(id);
  SetButtonLabels(TMBLocalization::Get("@BtnText_Delete"),
                  TMBLocalization::Get(canReply_ ? "@BtnText_Reply" : "@BtnText_Confirm"));
  // A player's name shows as written; the letter's body comes escaped from the container.
  const std::string name = TMBUIFSWindowMailBox::MailSender(mail_);
  if (ui::Text* t = sender_.get()) t->set_text(game ? name : TMBMarkup::Escape(name));
  if (ui::Text* t = timestamp_.get()) t->set_text(TMBUIFSWindowMailBox::MailTime(mail_.regTime));
  if (ui::Text* t = letter_.get()) t->set_text(mail_.message);
  if (ui::Button* b = profile_.get())
    b->set_interactable(!game && !TMBFriendProperty::IsNPC(id) && mail_.FromPlayer());
  const std::string url = TMBGlobalUtil::IsPopokiKakaoId(id)    ? "ADMIN"
                          : TMBGlobalUtil::IsMailManKakaoId(id) ? "U2U_GIFT"
                                                                : mail_.fromURL;
  engine::ObjectRef<ui::RawImage> target = portrait_;
  StopRoutine("LoadProfileImage");
  StartRoutine("LoadProfileImage", TMBGlobalUtil::LoadProfileImage(
                                       url,
                                       [target](std::shared_ptr<engine::Texture> texture) {
                                         if (ui::RawImage* image = target.get())
                                           image->set_texture(std::move(texture));
                                       },
                                       {}, {}, true));
}

void TMBUIWindowMailRead::Confirm() {
  TMBGlobalEventRouter* router = GlobalRouter();
  if (canReply_ && router) {
    if (IsBothFriend(mail_.fromKakaoId))
      router->evt_MailWrite.Fire(mail_.fromKakaoId, mail_.fromNickName);
    else
      router->evt_NotifyPopupShow.Fire(TMBLocalization::Get("@GlobalPopupTitle"),
                                       TMBLocalization::Get("@MailWritingIsAvailableOnlyBothFriend"), nullptr,
                                       false);
  }
  OnClickClose();
}

void TMBUIWindowMailRead::Dismiss() {
  if (TMBGlobalEventRouter* router = GlobalRouter()) router->evt_MailDelete.Fire(&mail_);
  OnClickClose();
}

void TMBUIWindowMailRead::OpenProfile() {
  const std::string id = mail_.fromKakaoId;
  OnClickClose();
  if (TMBGlobalEventRouter* router = GlobalRouter()) router->evt_ShowUserProfile.Fire(id);
}

// ---- writing ----

void TMBUIWindowMailWrite::Awake() {
  TMBKilnUIComposeWindow::Awake();
  ui::RectTransform* cardRect = Card();
  if (!cardRect) return;
  engine::SceneObject* card = &cardRect->object();
  const float top = dimension.y * 0.5f - 110;
  portrait_ = mwd::Portrait(card, "RecipientPortrait", {-dimension.x * 0.5f + 80, top});
  recipient_ = TMBKilnUI::Text(TMBKilnUI::Rect(card, "Recipient", {-20, top}, {220, 40}), MessageFont(), "",
                               24, mwd::kInk, ui::TextAnchor::kMiddleLeft);
  recipient_->set_rich_text(false);
  ui::RectTransform* chooseRect =
      TMBKilnUI::Rect(card, "ChooseFriend", {dimension.x * 0.5f - 80, top}, {100, 60});
  engine::ObjectRef<TMBUIWindowMailWrite> self(this);
  choose_ = TMBKilnUI::Button(
      TMBKilnUI::Image(chooseRect, nullptr, {1, 1, 1, 0.9f}, true),
      [self] {
        if (self) self->ChooseFriend();
      },
      nullptr, nullptr);
  chooseLabel_ = TMBKilnUI::Text(TMBKilnUI::Rect(&chooseRect->object(), "Label", {0, 0}, {96, 56}),
                                 MessageFont(), "", 18, mwd::kInk, ui::TextAnchor::kMiddleCenter);
}

void TMBUIWindowMailWrite::OnEnable() {
  TMBKilnUIComposeWindow::OnEnable();
  if (TMBGlobalEventRouter* r = GlobalRouter()) {
    using W = TMBUIWindowMailWrite;
    subscriptions_.On(r->evt_FriendSelected, this, &W::OnFriendSelected)
        .On(r->evt_GlobalDialogDeactivated, this, &W::OnDialogDeactivated);
  }
}

void TMBUIWindowMailWrite::OnDisable() {
  subscriptions_.Clear();
  friendPicker_.reset();
  StopRoutine("LoadProfileImage");
  TMBKilnUIComposeWindow::OnDisable();
}

void TMBUIWindowMailWrite::Set(const TMBWindowData& datas, engine::SceneObject* caller) {
  TMBKilnUIComposeWindow::Set(datas, caller);
  const std::string* id = mwd::ValueAt<std::string>(datas, 0);
  const std::string* name = mwd::ValueAt<std::string>(datas, 1);
  kakaoId = id ? *id : std::string();
  nickName = name ? *name : std::string();
  RefreshRecipient();
}

void TMBUIWindowMailWrite::RefreshRecipient() {
  const bool chosen = !kakaoId.empty();
  if (ui::Text* t = recipient_.get())
    t->set_text(chosen                     ? GetDisplayNickName(kakaoId, nickName)
                : !recipientPrompt.empty() ? recipientPrompt
                                           : TMBLocalization::Get("@MailAlert_NoRecipient"));
  if (ui::Text* t = chooseLabel_.get())
    t->set_text(TMBLocalization::Get(chosen ? "@MailChangeRecipient" : "@MailChooseRecipient"));
  std::string url;
  if (chosen)
    if (const TMBGlobalUserInfo* info = GlobalUserInfo())
      if (TMBFriendPtr f = info->MyInfo.FindFriend(kakaoId)) url = f->kakaoProfilePictureUrl;
  engine::ObjectRef<ui::RawImage> target = portrait_;
  StopRoutine("LoadProfileImage");
  StartRoutine("LoadProfileImage", TMBGlobalUtil::LoadProfileImage(
                                       url,
                                       [target](std::shared_ptr<engine::Texture> texture) {
                                         if (ui::RawImage* image = target.get())
                                           image->set_texture(std::move(texture));
                                       },
                                       {}, {}, true));
}

void TMBUIWindowMailWrite::ChooseFriend() {
  TMBControllerFullScreenWindow* windows = TMBControllerFullScreenWindow::instance();
  if (!windows) return;
  // The text written so far stays while the picker is open.
  CommitDraft();
  SetCanvasVisible(false);
  windows->Open(TMBControllerFullScreenWindow::Types::FriendSelection);
  const auto* active = windows->ActiveWindowInfo();
  if (active && active->type == TMBControllerFullScreenWindow::Types::FriendSelection)
    friendPicker_ = active->windowObject;
  else
    SetCanvasVisible(true);
}

void TMBUIWindowMailWrite::OnFriendSelected(TMBFriendProperty* f) {
  if (!friendPicker_ || !f) return;
  kakaoId = f->kakaoid;
  nickName = f->kakaoNickName;
  RefreshRecipient();
}

void TMBUIWindowMailWrite::OnDialogDeactivated(engine::SceneObject* window) {
  if (!window || window != friendPicker_.get()) return;
  friendPicker_.reset();
  if (is_active_and_enabled()) SetCanvasVisible(true);
}

void TMBUIWindowMailWrite::Notice(const std::string& text) const {
  if (TMBGlobalEventRouter* r = GlobalRouter())
    r->evt_NotifyPopupShow.Fire(TMBLocalization::Get("@GlobalPopupTitle"), text, nullptr, false);
}

void TMBUIWindowMailWrite::Confirm() {
  const std::string text = CommitDraft();
  if (kakaoId.empty() || text.empty()) return;
  std::string word;
  if (!TMBGlobalUtil::IsValidChat(text, &word)) {
    Notice(TMBFormat(TMBLocalization::Get("@InvalidChat"), TMBMarkup::Escape(word)));
    return;
  }
  if (!IsBothFriend(kakaoId)) {
    Notice(TMBLocalization::Get("@MailWritingIsAvailableOnlyBothFriend"));
    return;
  }
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  TMBNetwork* network = b ? b->Network() : nullptr;
  if (!network) return;
  network->ReqSendMail(kakaoId, text, "N");
  // A letter held back or without a connection did not go: the text stays for another try.
  if (network->LastSendWentOut()) OnClickClose();
}

}  // namespace tmb

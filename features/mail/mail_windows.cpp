/*
 * Builds and runs the windows for reading a letter, reading a gift and writing a letter. Awake
 * lays the parts on the card, Set copies the data handed over by position and fills the parts, and
 * the two buttons end in Confirm and Dismiss. The reading windows only fire router events and
 * leave requests to whoever listens, while the writing window sends its letter itself. The gift
 * window also follows the mail container, through the list event and a check once a second. Each
 * window loads its portrait in a routine that is stopped before it is started anew.
 */
#include "features/mail/mail_windows.h"

#include <any>
#include <utility>
#include <vector>

#include "core/atlas_container.h"
#include "core/date_time.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/ok_procedure.h"
#include "core/profile_picture.h"
#include "core/text.h"
#include "data/state/friend_property.h"
#include "data/state/game_context_binder.h"
#include "data/state/user_info.h"
#include "data/state/user_names.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/item_rows.h"
#include "data/tables/meta_data_binder.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/mail/mail_box_window.h"
#include "protocol/front/network.h"
#include "ui/startup/sound_controller.h"
#include "ui/windows/framework/full_screen_window.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/standard_dialogs.h"

namespace tmb {

namespace ui = engine::ui;

namespace mail_windows_detail {

constexpr engine::Color kInk{0.306f, 0.047f, 0.047f, 1};

// Null when the list is too short and also when the entry holds another type; nothing is thrown.
// The type must match exactly: a name passed as a character pointer is not found as std::string.
template <class T>
const T* ValueAt(const TMBWindowData& datas, size_t at) {
  return at < datas.size() ? std::any_cast<T>(&datas[at]) : nullptr;
}

constexpr const char* kMailAtlas = "TMB_Mail";
// A letter's lines stand this far apart, baseline to baseline, whatever the font's own line height.
constexpr float kLetterLinePitch = 32;

// The spacing (hundredths of the size, added to the font's line height) that sets the label's lines
// `pitch` units apart.
float LineSpacingFor(const ui::Text& label, float pitch) {
  const ui::Font* font = label.font().get();
  const float size = label.font_size();
  // Without a usable font or size the result is 0, which leaves the font's own line height and
  // avoids dividing by zero.
  if (!font || size <= 0 || font->face_info().point_size <= 0) return 0;
  const ui::FaceInfo& face = font->face_info();
  // Both terms are in units of the font size. For pitch 32 at size 22 the wanted height is 1.455;
  // a face with line height 100, scale 1 and point size 80 gives 1.25 by itself, so the spacing is
  // about 20.5. A font with taller lines gives a negative value, which pulls them together.
  return (pitch / size - face.line_height * face.scale / face.point_size) * 100;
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
  // Without a card the window has no parts of its own. The handles stay empty, and Set checks each
  // label and button before using it.
  if (!cardRect) return;
  engine::SceneObject* card = &cardRect->object();
  // The letter's paper: made first, so that everything else of the card lies on it.
  TMBKilnUI::Image(TMBKilnUI::Rect(card, "SenderBackground", {0, 90}, {470, 100}),
                   NamedSprite(mwd::kMailAtlas, "Mail_PopupTop", true), {1, 1, 1, 1}, false);
  TMBKilnUI::Image(TMBKilnUI::Rect(card, "LetterBackground", {0, -35}, {470, 170}),
                   NamedSprite(mwd::kMailAtlas, "Mail_PopupBot", true), {1, 1, 1, 1}, false);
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
  // The spacing depends on the font and size the label was just made with, so it must be worked
  // out again if either changes.
  if (ui::Text* t = letter_.get()) t->set_line_spacing(mwd::LineSpacingFor(*t, mwd::kLetterLinePitch));
}

void TMBUIWindowMailRead::Set(const TMBWindowData& datas, engine::SceneObject* caller) {
  TMBKilnUIMessageWindow::Set(datas, caller);
  // The window keeps a copy, so it does not matter what becomes of the caller's letter afterwards.
  // Data without a letter leaves the previous copy in place.
  if (const TMBMailProperty* m = mwd::ValueAt<TMBMailProperty>(datas, 0)) mail_ = *m;
  const std::string& id = mail_.fromKakaoId;
  const bool game = TMBGlobalUtil::IsPopokiKakaoId(id) || TMBGlobalUtil::IsMailManKakaoId(id);
  // A reply needs a letter without an item, sent by a player who is not an NPC. In the other cases
  // the second button reads as a confirmation, and Confirm uses this same flag, so label and
  // action agree.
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
  // The two senders that belong to the game have no picture address of their own; a fixed word
  // takes its place for the loader.
  const std::string url = TMBGlobalUtil::IsPopokiKakaoId(id)    ? "ADMIN"
                          : TMBGlobalUtil::IsMailManKakaoId(id) ? "U2U_GIFT"
                                                                : mail_.fromURL;
  // A load still running for an earlier letter is stopped first, as it could finish late and put
  // the wrong face on this one.
  StopRoutine("LoadProfileImage");
  StartRoutine("LoadProfileImage", LoadProfilePicture(url, portrait_));
}

// The window closes whichever way this goes. A sender who is not a mutual friend gets a notice in
// place of the writing window, and a letter that takes no reply is just closed.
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
  // Listeners get a pointer to this window's own copy, so the event goes out before the window
  // closes.
  if (TMBGlobalEventRouter* router = GlobalRouter()) router->evt_MailDelete.Fire(&mail_);
  OnClickClose();
}

void TMBUIWindowMailRead::OpenProfile() {
  // Taken before closing, so that the event afterwards needs nothing from the window.
  const std::string id = mail_.fromKakaoId;
  OnClickClose();
  if (TMBGlobalEventRouter* router = GlobalRouter()) router->evt_ShowUserProfile.Fire(id);
}

// ---- a gift ----

namespace mail_windows_detail {

std::string GiftMasterName() {
  return "GM" + TMBLocalization::Get("@NpcName_Popoki");
}

ui::Text* GiftLabel(engine::SceneObject* card, const std::string& name, engine::Vector2 at,
                    engine::Vector2 size, const std::shared_ptr<ui::Font>& font, int fontSize,
                    ui::TextAnchor anchor) {
  ui::Text* t = TMBKilnUI::Text(TMBKilnUI::Rect(card, name, at, size), font, "", fontSize, kInk, anchor);
  return t;
}

}  // namespace mail_windows_detail

// The scale evens out icons drawn at different sizes for different item types. A type without a
// case here keeps its full size.
float TMBUIWindowGiftMailRead::IconScale(int32_t itemId) {
  switch (TMBGlobalItemMetaData::GetItemType(itemId)) {
    case ITEM_TYPE_CAT:
    case ITEM_TYPE_APPLIANCE:
    case ITEM_TYPE_DECORATION:
      return 0.5f;
    case ITEM_TYPE_CAT_DECO:
      return 0.75f;
    case ITEM_TYPE_PRODUCT:
      return 0.8f;
    case ITEM_TYPE_TREE:
    case ITEM_TYPE_ROOM:
    case ITEM_TYPE_SPECIAL:
      return 0.7f;
    default:
      return 1.0f;
  }
}

void TMBUIWindowGiftMailRead::Awake() {
  TMBKilnUIMessageWindow::Awake();
  // Subscribed before the card is looked for and held until OnDestroy. The server's answer to an
  // opening reaches the window this way, through the list event the controller fires.
  if (TMBGlobalEventRouter* r = GlobalRouter())
    subscriptions_.On(r->evt_GiftListChanged, this, &TMBUIWindowGiftMailRead::RefreshReward);
  ui::RectTransform* cardRect = Card();
  if (!cardRect) return;
  engine::SceneObject* card = &cardRect->object();
  portrait_ = mwd::Portrait(card, "ProfileImage", {-170, 110});
  engine::ObjectRef<TMBUIWindowGiftMailRead> self(this);
  profile_ = TMBKilnUI::Button(
      portrait_.get(),
      [self] {
        if (self) self->OpenProfile();
      },
      nullptr, nullptr);
  const auto body = MessageBodyFont(), plain = MessageFont();
  sender_ = mwd::GiftLabel(card, "NameLabel", {20, 125}, {260, 34}, body, 24, ui::TextAnchor::kMiddleLeft);
  time_ = mwd::GiftLabel(card, "TimeLabel", {20, 90}, {260, 28}, plain, 18, ui::TextAnchor::kMiddleLeft);
  message_ = mwd::GiftLabel(card, "MessageLabel", {0, 25}, {420, 70}, body, 22, ui::TextAnchor::kUpperLeft);
  ui::RectTransform* iconRect = TMBKilnUI::Rect(card, "GiftSprite", {-150, -60}, {90, 90});
  rewardIcon_ = TMBKilnUI::Image(iconRect, nullptr, {1, 1, 1, 1}, false);
  reward_ =
      mwd::GiftLabel(card, "GiftNameLabel", {40, -45}, {280, 32}, plain, 22, ui::TextAnchor::kMiddleLeft);
  rewardCount_ =
      mwd::GiftLabel(card, "GiftCountLabel", {40, -80}, {280, 28}, plain, 20, ui::TextAnchor::kMiddleLeft);
  status_ =
      mwd::GiftLabel(card, "GiftExpireLabel", {0, -125}, {420, 28}, plain, 20, ui::TextAnchor::kMiddleCenter);
  for (ui::Text* t : {rewardCount_.get(), status_.get()}) TMBKilnUI::ApplyTextOutline(t, {1, 1, 1, 1}, 1.5f);
}

void TMBUIWindowGiftMailRead::OnDestroy() {
  subscriptions_.Clear();
  TMBKilnUIMessageWindow::OnDestroy();
}

void TMBUIWindowGiftMailRead::Set(const TMBWindowData& datas, engine::SceneObject* caller) {
  TMBKilnUIMessageWindow::Set(datas, caller);
  // Data without a gift leaves the optional as it was. While it is empty, the methods below either
  // do nothing or just close the window.
  if (const TMBGiftProperty* g = mwd::ValueAt<TMBGiftProperty>(datas, 0)) gift_ = *g;
  if (!gift_) return;
  const std::string& id = gift_->from_kakaoid;
  const bool master = TMBGlobalUtil::IsPopokiKakaoId(id);
  // Players' names and words show as written; the game's own texts keep their colours.
  if (ui::Text* t = sender_.get())
    t->set_text(master ? mwd::GiftMasterName()
                       : TMBMarkup::Escape(GetDisplayNickName(id, gift_->from_nickname)));
  if (ui::Button* b = profile_.get()) b->set_interactable(!master && !TMBFriendProperty::IsNPC(id));
  std::string text = TMBUIFSWindowMailBox::GiftMessage(*gift_);
  // GiftMessage can put a text of the game in place of the sender's words. Only when it returns
  // the message unchanged are these the player's own words and get escaped: a written "<b>hi</b>"
  // shows its tags, while a substituted text keeps its colours.
  if (!master && IsPlayerSender(id) && text == gift_->message) text = TMBMarkup::Escape(text);
  if (ui::Text* t = message_.get()) t->set_text(text);
  StopRoutine("LoadProfileImage");
  StartRoutine("LoadProfileImage",
               LoadProfilePicture(master ? std::string("ADMIN") : gift_->from_url, portrait_));
  RefreshReward();
}

// Runs from Set, after a change of the gift list, and from Update when the gift stops or starts
// being openable. It therefore sets each part anew in every case and relies on nothing left by an
// earlier run.
void TMBUIWindowGiftMailRead::RefreshReward() {
  if (!gift_) return;
  // The window holds a copy; the box's own row tells whether it was opened since.
  if (TMBGameContextBinder* c = TMBGameContextBinder::instance())
    if (TMBGlobalMailContainer* box = c->mailContainer())
      for (const TMBGiftProperty& g : box->Gifts())
        if (g.gguid == gift_->gguid) {
          // Replaces the whole copy, so the opened state and the expiry come along. A gift no
          // longer in the box is not matched, and the last known copy stays on show.
          gift_ = g;
          break;
        }
  const TMBGiftProperty& g = *gift_;
  // Remembered for Update, which compares it with the current answer to notice a gift that expires
  // while the window is open.
  wasAvailable_ = g.IsOpenGiftAvailable();
  SetButtonLabels(TMBLocalization::Get("@BtnText_Delete"),
                  TMBLocalization::Get(wasAvailable_ ? "@BtnText_OpenGift" : "@BtnText_Confirm"));
  // Opened is tested first, so a gift that was opened and has since passed its expiry still reads
  // as opened.
  if (ui::Text* t = status_.get())
    t->set_text(g.IsOpened()    ? TMBLocalization::Get("@Gift_OpenedMessage")
                : g.IsExpired() ? TMBLocalization::Get("@Gift_ExpiredMessage")
                                : std::string());
  // Only the alpha is written, and always from a fixed value, so repeated refreshes do not fade
  // the row further and an openable gift returns to full strength.
  const float alpha = wasAvailable_ ? 1.0f : 0.5f;
  for (ui::Graphic* part :
       {static_cast<ui::Graphic*>(reward_.get()), static_cast<ui::Graphic*>(rewardCount_.get()),
        static_cast<ui::Graphic*>(rewardIcon_.get())})
    if (part) {
      engine::Color c = part->color();
      c.a = alpha;
      part->set_color(c);
    }
  RefreshTime();
  ui::Text* name = reward_.get();
  ui::Text* count = rewardCount_.get();
  ui::Image* icon = rewardIcon_.get();
  if (!name || !count || !icon) return;
  // Shared by the four currencies. The amount is part of the name line, so the count is emptied,
  // and the scale goes back to 1 because an item shown before may have left the icon smaller.
  auto currency = [&](const char* key, int32_t amount, const char* sprite) {
    name->set_text(TMBFormat(TMBLocalization::Get(key), amount));
    count->set_text("");
    SetAtlasIcon(icon, "TMB_Emoticon", sprite, true);
    icon->object().transform().set_local_scale({1, 1, 1});
  };
  // The first match wins and the row shows just that one: with bell 100 and heart 5 only the bells
  // appear. An item is looked up only when no currency matched.
  if (g.bell > 0) return currency("@Gift_RewardMessage_Bell", g.bell, "Emo_Bell");
  // A cash shop id is enough by itself, even with no cash: such a gift is shown with the gem icon
  // and the amount 0, and its item id is not looked at.
  if (g.cash > 0 || g.cashshopid != 0) return currency("@Gift_RewardMessage_Cash", g.cash, "Emo_Gem");
  if (g.heart > 0) return currency("@Gift_RewardMessage_Heart", g.heart, "Emo_Heart");
  if (g.money > 0) return currency("@Gift_RewardMessage_Money", g.money, "Money_small");
  const TMBItemMetaDataBase* item =
      g.itemid != 0 ? TMBMetaDataBinder::instance().itemMetaData().GetData(g.itemid) : nullptr;
  // An id of 0 or one the item table does not know empties the row, so that nothing of an earlier
  // reward stays visible.
  if (!item) {
    name->set_text("");
    count->set_text("");
    SetAtlasIcon(icon, "", "", true);
    return;
  }
  name->set_text(item->name);
  // Thousands are grouped: a count of 1500 reads x1,500.
  count->set_text(TMBFormat("x{0:#,##0}", g.cnt));
  SetAtlasIcon(icon, TMBGlobalAtlasContainer::GetItemAtlasName(g.itemid), item->icon, true);
  const float k = IconScale(g.itemid);
  icon->object().transform().set_local_scale({k, k, k});
}

// The time left matters only while the gift can be opened; after that the line is hidden and the
// status line says why. An expiry of 0 means the gift does not run out.
void TMBUIWindowGiftMailRead::RefreshTime() {
  ui::Text* t = time_.get();
  if (!t || !gift_) return;
  const bool shown = gift_->IsOpenGiftAvailable();
  t->object().SetActive(shown);
  if (!shown) return;
  t->set_text(gift_->expire_time == 0 ? TMBLocalization::Get("@Gift_ExpireTimePermanent")
                                      : TMBGlobalUtil::GetExpiredTimeString(gift_->expire_time));
}

void TMBUIWindowGiftMailRead::Update() {
  TMBKilnUIMessageWindow::Update();
  if (!gift_) return;
  const double now = TMBClock::GetSystemTime();
  // The work below is done at most once a second: after a pass at 100.4 the next one waits for
  // 101.4. The first pass depends on the starting value of nextUpdate_.
  if (now < nextUpdate_) return;
  nextUpdate_ = now + 1;
  // A change of state needs the buttons, the status and the dimming redone; otherwise only the
  // remaining time moves on.
  if (gift_->IsOpenGiftAvailable() != wasAvailable_)
    RefreshReward();
  else
    RefreshTime();
}

void TMBUIWindowGiftMailRead::Confirm() {
  // Asked afresh, not read from wasAvailable_, which can be up to a second old: a gift that
  // expired in between closes the window and no request goes out.
  if (!gift_ || !gift_->IsOpenGiftAvailable()) {
    OnClickClose();
    return;
  }
  // The controller checks the owning limits and asks the server; its reply refreshes this window.
  if (TMBGlobalEventRouter* router = GlobalRouter()) router->evt_GiftMailOpen.Fire(&*gift_);
}

// A gift that can still be opened would be lost with its reward, so the player is asked first. An
// opened or expired one is deleted straight away.
void TMBUIWindowGiftMailRead::Dismiss() {
  if (!gift_) {
    OnClickClose();
    return;
  }
  TMBGlobalEventRouter* router = GlobalRouter();
  if (gift_->IsOpenGiftAvailable() && router) {
    // The popup can outlast this window. Through the handle, a late confirmation then does
    // nothing.
    engine::ObjectRef<TMBUIWindowGiftMailRead> self(this);
    router->evt_OKCancelPopupShow.Fire(TMBLocalization::Get("@GlobalOKCancelTitle"),
                                       TMBLocalization::Get("@Gift_DeleteWarning"),
                                       std::make_shared<TMBUIOKProcedure>([self] {
                                         if (TMBUIWindowGiftMailRead* w = self.get()) w->Delete();
                                       }),
                                       TMBUIWindowOKCancel_AutoCloseTag::None, std::any(), true);
    return;
  }
  Delete();
}

void TMBUIWindowGiftMailRead::Delete() {
  if (!gift_) return;
  if (TMBControllerSound* s = TMBControllerSound::instance())
    s->Play(TMBControllerSound::ClipTypes::MailDelete);
  // The event takes pointers, and this copy lives only until the method returns, so listeners must
  // finish with it during the call. Being separate from gift_, it also stays the same if a list
  // change refreshes the window meanwhile.
  TMBGiftProperty gone = *gift_;
  if (TMBGlobalEventRouter* router = GlobalRouter())
    router->evt_GiftMailDelete.Fire(std::vector<TMBGiftProperty*>{&gone});
  OnClickClose();
}

void TMBUIWindowGiftMailRead::OpenProfile() {
  // Taken before closing for the same reason as in the letter window; without a gift the id is
  // empty.
  const std::string id = gift_ ? gift_->from_kakaoid : std::string();
  OnClickClose();
  if (TMBGlobalEventRouter* router = GlobalRouter()) router->evt_ShowUserProfile.Fire(id);
}

// ---- writing ----

void TMBUIWindowMailWrite::Awake() {
  TMBKilnUIComposeWindow::Awake();
  ui::RectTransform* cardRect = Card();
  if (!cardRect) return;
  engine::SceneObject* card = &cardRect->object();
  // The row is placed from the card's middle by its size. For a dimension of 560 by 480 it stands
  // at height 240 - 110 = 130, with the portrait at -200 and the choose button at 200.
  const float top = dimension.y * 0.5f - 110;
  portrait_ = mwd::Portrait(card, "RecipientPortrait", {-dimension.x * 0.5f + 80, top});
  recipient_ = TMBKilnUI::Text(TMBKilnUI::Rect(card, "Recipient", {-20, top}, {220, 40}), MessageFont(), "",
                               24, mwd::kInk, ui::TextAnchor::kMiddleLeft);
  // The name is set unescaped in RefreshRecipient, so tags in a nickname have to be shown as plain
  // characters here.
  recipient_->set_rich_text(false);
  // A long name stays on its one line, drawn smaller down to 14.
  recipient_->set_wrapping(false);
  recipient_->set_best_fit(true);
  recipient_->set_best_fit_sizes(14, 24);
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

// Undoes what OnEnable and the picker set up. Forgetting the picker matters: a friend chosen later
// for some other purpose must not change this letter's recipient.
void TMBUIWindowMailWrite::OnDisable() {
  subscriptions_.Clear();
  friendPicker_.reset();
  StopRoutine("LoadProfileImage");
  TMBKilnUIComposeWindow::OnDisable();
}

// Entry 0 is the recipient's id and entry 1 the name. Unlike in the reading windows, a missing
// entry clears the old value, so the window can open with nobody chosen.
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
  // A chosen recipient shows by display name. Otherwise the prompt from the window's data is used
  // if there is one, and the localized text if not.
  if (ui::Text* t = recipient_.get())
    t->set_text(chosen                     ? GetDisplayNickName(kakaoId, nickName)
                : !recipientPrompt.empty() ? recipientPrompt
                                           : TMBLocalization::Get("@MailAlert_NoRecipient"));
  if (ui::Text* t = chooseLabel_.get())
    t->set_text(TMBLocalization::Get(chosen ? "@MailChangeRecipient" : "@MailChooseRecipient"));
  // Stays empty when nobody is chosen or the recipient is not in the friend list; the load is
  // restarted even so, as the old portrait belongs to someone else.
  std::string url;
  if (chosen)
    if (const TMBGlobalUserInfo* info = GlobalUserInfo())
      if (TMBFriendPtr f = info->MyInfo.FindFriend(kakaoId)) url = f->kakaoProfilePictureUrl;
  StopRoutine("LoadProfileImage");
  StartRoutine("LoadProfileImage", LoadProfilePicture(url, portrait_));
}

void TMBUIWindowMailWrite::ChooseFriend() {
  TMBControllerFullScreenWindow* windows = TMBControllerFullScreenWindow::instance();
  if (!windows) return;
  // The text written so far stays while the picker is open.
  CommitDraft();
  // Only the canvas is hidden. Disabling the window would run OnDisable and drop the subscriptions
  // through which the choice comes back.
  SetCanvasVisible(false);
  windows->Open(TMBControllerFullScreenWindow::Types::FriendSelection);
  // Opening may not lead to the picker. The window that is really active is checked, and if it is
  // another one the canvas returns at once, since no closing event would bring it back.
  const auto* active = windows->ActiveWindowInfo();
  if (active && active->type == TMBControllerFullScreenWindow::Types::FriendSelection)
    friendPicker_ = active->windowObject;
  else
    SetCanvasVisible(true);
}

// The event is open to everyone, so it counts only while this window's own picker is up. The
// canvas stays hidden here and returns when the picker closes.
void TMBUIWindowMailWrite::OnFriendSelected(TMBFriendProperty* f) {
  if (!friendPicker_ || !f) return;
  kakaoId = f->kakaoid;
  nickName = f->kakaoNickName;
  RefreshRecipient();
}

// Called for any dialog that closes; only the picker opened here matters. It restores the canvas
// with or without a choice, but not for a window that has been disabled meanwhile.
void TMBUIWindowMailWrite::OnDialogDeactivated(engine::SceneObject* window) {
  if (!window || window != friendPicker_.get()) return;
  friendPicker_.reset();
  if (is_active_and_enabled()) SetCanvasVisible(true);
}

void TMBUIWindowMailWrite::Notice(const std::string& text) const {
  if (TMBGlobalEventRouter* r = GlobalRouter())
    r->evt_NotifyPopupShow.Fire(TMBLocalization::Get("@GlobalPopupTitle"), text, nullptr, false);
}

// Each check that fails leaves the window open with the draft kept. A missing recipient or an
// empty text ends quietly, while a forbidden word or a recipient who is not a mutual friend is
// explained in a notice.
void TMBUIWindowMailWrite::Confirm() {
  const std::string text = CommitDraft();
  if (kakaoId.empty() || text.empty()) return;
  std::string word;
  if (!TMBGlobalUtil::IsValidChat(text, &word)) {
    // The word comes from the player's own text and lands in a formatted message, so its markup is
    // escaped.
    Notice(TMBFormat(TMBLocalization::Get("@InvalidChat"), TMBMarkup::Escape(word)));
    return;
  }
  // The recipient may have come from the picker and not from a caller that already checked, so the
  // mutual friendship is tested at the moment of sending.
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

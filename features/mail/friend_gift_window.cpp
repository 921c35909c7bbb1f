/*
 * Lets the player pick a gem gift for a friend and confirm it with a message. The list window
 * builds one row for each cash gift of the shop table when it opens, and a pick fires an event
 * with the recipient and the table row. The confirmation window takes the same pair in Set, checks
 * the message, stores the gift in the shared gift container and asks the server whether it may be
 * sent. Both windows compute the gems through TMBU2UGiftAmount::At and repeat that on a timer, so
 * a promotion that starts or ends while they are open shows up.
 */
#include "features/mail/friend_gift_window.h"

#include <any>
#include <chrono>
#include <cmath>
#include <utility>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/text.h"
#include "data/state/game_context_binder.h"
#include "data/state/mail_container.h"
#include "data/state/state_common.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/shop_tables.h"
#include "data/tables/table_common.h"
#include "engine/resources.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "protocol/front/network.h"
#include "ui/windows/framework/full_screen_frame.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/framework/native_atlas.h"

namespace tmb {

namespace ui = engine::ui;
using engine::SceneObject;

namespace friend_gift_detail {

constexpr const char* kShopAtlas = "UI/Atlas/TMB_Shop";

// Counts whole days from the Unix epoch and lets the calendar type find the day of the month.
// Division is rounded down for times before the epoch too: one tick before it gives day -1, the
// 31st of December, where plain division would give day 0, the 1st of January.
int DayOfMonth(TMBTableDateTime t) {
  using namespace std::chrono;
  constexpr int64_t ticksPerDay = 86400 * TMBTableDateTime::kTicksPerSecond;
  const int64_t fromEpoch = t.ticks - TMBTableDateTime::kUnixEpochTicks;
  const int64_t day =
      fromEpoch >= 0 ? fromEpoch / ticksPerDay : -((-fromEpoch + ticksPerDay - 1) / ticksPerDay);
  const year_month_day ymd{sys_days{days{day}}};
  return static_cast<int>(static_cast<unsigned>(ymd.day()));
}

// An ios row is priced in dollars with two decimals, any other in whole won with grouped
// thousands, so 5000 reads ￦5,000.
std::string PriceCaption(const TMBCashShopData& row) {
  if (row.buy_type == TMBCashShopData::BuyType::ios) return TMBFormat("${0:0.00}", row.buy_price);
  return TMBFormat("￦{0:#,##0}", row.buy_price);
}

// Looks for the child first, so a row template without that part gives null instead of passing a
// missing path to LabelOf.
ui::Text* GiftLabel(SceneObject* row, std::string_view path) {
  return row && row->FindChild(std::string(path)) ? frame_parts::LabelOf(row, path) : nullptr;
}

void ShowPart(SceneObject* o, bool on) {
  if (o) o->SetActive(on);
}

}  // namespace friend_gift_detail

namespace fgd = friend_gift_detail;

// Gives the gems the friend gets at the given time. The dated event excludes both its ends, while
// the monthly one, counted only if asked for, includes both its days. The monthly start must not
// lie after its end, for no day is both 25 or later and 5 or earlier. A bonus of 0 means no
// promotion whatever the dates say. Fractions are dropped: 33 gems at 10 % are 33 × 110 / 100 =
// 36.
TMBU2UGiftAmount TMBU2UGiftAmount::At(const TMBCashShopData& row, TMBTableDateTime now, bool monthly) {
  TMBU2UGiftAmount a;
  a.amount = row.amount;
  if (row.event_value == 0) return a;
  bool running = row.event_start < now && now < row.event_end;
  if (!running && monthly) {
    const int day = fgd::DayOfMonth(now);
    running = day >= row.monthly_event_start && day <= row.monthly_event_end;
  }
  if (!running) return a;
  a.promoted = true;
  // Whole gems of amount × (100 + bonus) / 100, exactly: in floats 100 gems at 5 % came out as 104.
  a.amount = static_cast<int64_t>(row.amount) * (100 + static_cast<int64_t>(row.event_value)) / 100;
  return a;
}

// ---- the list ----

TMBUIFSWindowU2UGift::TMBUIFSWindowU2UGift() {
  _identifier = "U2UGift";
  AnswerMessage("OnOpen", &TMBUIFSWindowU2UGift::OnOpen);
}

// Copies only the recipient and the font. The rows and the built parts belong to the source's own
// scene objects, so the copy makes its own, and the message handler is registered anew for this
// object.
TMBUIFSWindowU2UGift::TMBUIFSWindowU2UGift(const TMBUIFSWindowU2UGift& o)
    : engine::ComponentOf<TMBUIFSWindowU2UGift, TMBKilnUIFullScreenWindow>(o),
      RecipientKakaoId(o.RecipientKakaoId),
      itemFont(o.itemFont),
      recipientNickname_(o.recipientNickname_) {
  _identifier = "U2UGift";
  AnswerMessage("OnOpen", &TMBUIFSWindowU2UGift::OnOpen);
}

void TMBUIFSWindowU2UGift::Awake() {
  TMBKilnUIFullScreenWindow::Awake();
  Build();
}

void TMBUIFSWindowU2UGift::Build() {
  if (built_) return;
  built_ = true;
  auto [list, rows] = VerticalList("GiftList");
  entries_ = rows;
  ui::RectTransform* controls = LoadListControls(ListControls);
  SceneObject* root = controls ? &controls->object() : nullptr;
  if (ui::Text* label = fgd::GiftLabel(root, "RecipientBar/Recipient")) {
    recipient_ = BindListCaption(label, "");
    // A friend's nickname is shown as the friend wrote it.
    label->set_rich_text(false);
  }
  // A nickname set before the window was built was only stored, as there was no label yet; it is
  // drawn now.
  if (!recipientNickname_.empty()) SetRecipient();
}

void TMBUIFSWindowU2UGift::OnDestroy() {
  iconSprites_.clear();
  rows_.clear();
  TMBKilnUIFullScreenWindow::OnDestroy();
}

void TMBUIFSWindowU2UGift::SetRecipientNickname(const std::string& nickname) {
  if (nickname == recipientNickname_) return;
  recipientNickname_ = nickname;
  if (recipient_) SetRecipient();
}

void TMBUIFSWindowU2UGift::SetRecipient() {
  if (ui::Text* t = recipient_.get())
    t->set_text(TMBLocalizedFormat("@U2UGiftRecipient", recipientNickname_));
}

// Rows are made at the first open that finds gifts and kept for later opens, so a changed shop
// table does not show in a window already filled. If no row was made, the next open tries again.
void TMBUIFSWindowU2UGift::OnOpen() {
  if (!rows_.empty()) return;
  for (const TMBCashShopData* row : state::Tables().cashShopMetaData().GetU2UCashShopData())
    if (row && row->money_type == TMBCashShopData::MoneyType::cash) AddGift(row);
  RefreshPromotion();
}

void TMBUIFSWindowU2UGift::AddGift(const TMBCashShopData* data) {
  ui::RectTransform* parent = entries_.get();
  if (!data || !parent) return;
  // The row count is the index of the new row. A row that cannot be made is not counted, so the
  // next gift takes its place without a gap.
  const size_t index = rows_.size();
  ui::RectTransform* r = ListRow(&parent->object(), RowTemplate, "Gift" + std::to_string(index), {0, 0});
  if (!r) return;
  // Rows are placed by their centres: index 2 lies at -2.5 row heights, and the list is then 3 row
  // heights tall, enough to scroll to it.
  r->set_anchored_position(
      {r->anchored_position().x, -RowHeight * static_cast<float>(index) - RowHeight / 2});
  parent->set_size_delta({parent->size_delta().x, RowHeight * static_cast<float>(index + 1)});
  SceneObject* o = &r->object();
  Row row;
  // The row and its click action keep the table's own pointer, which is read again at every
  // refresh, so the table rows must outlive the window.
  row.data = data;
  row.object = o;
  if (SceneObject* iconObject = o->FindChild("GiftIcon")) {
    ui::Image* icon = frame_parts::ImageOf(o, "GiftIcon");
    std::shared_ptr<engine::Sprite> sprite =
        data->icon ? TMBNativeAtlas::CreateSprite(fgd::kShopAtlas, *data->icon, false) : nullptr;
    if (icon) {
      if (sprite) {
        icon->set_sprite(sprite);
        if (ui::RectTransform* ir = ui::RectTransform::Of(*iconObject)) {
          // Rounds each side up to an even number, so 51 becomes 52 and 50 stays.
          auto even = [](float v) { return 2 * std::ceil(v / 2); };
          ir->set_size_delta({even(sprite->rect().width), even(sprite->rect().height)});
        }
        iconSprites_.push_back(std::move(sprite));
      }
      // Without a sprite from the atlas, the image stays on only if the template brought one of
      // its own.
      icon->set_enabled(icon->sprite() != nullptr);
    }
  }
  if (ui::Text* name = fgd::GiftLabel(o, "GiftName"))
    BindListCaption(name, TMBKilnUI::ConvertColorMarkup(data->name.value_or("")));
  row.amount = BindListCaption(fgd::GiftLabel(o, "GiftAmount"), "");
  row.promotion = o->FindChild("Promotion");
  row.original = BindListCaption(fgd::GiftLabel(o, "Promotion/Original"), "");
  row.bonus = BindListCaption(fgd::GiftLabel(o, "Promotion/BonusAmount"), "");
  row.eventLabel = BindListCaption(fgd::GiftLabel(o, "Promotion/Event/Label"), "");
  if (itemFont)
    for (ui::Text* t : o->GetComponentsInChildren<ui::Text>(true)) TMBKilnUI::ApplyFont(t, itemFont);
  fgd::GiftLabel(o, "PickGift/Label");
  // The action holds a handle, not the bare window, so a click after the window is gone does
  // nothing. The recipient is read at the click and may therefore be set after the rows were
  // built.
  engine::ObjectRef<TMBUIFSWindowU2UGift> self(this);
  TMBCashShopData* picked = const_cast<TMBCashShopData*>(data);
  BindListAction(o, "PickGift", fgd::PriceCaption(*data), [self, picked] {
    TMBUIFSWindowU2UGift* w = self.get();
    if (!w || w->RecipientKakaoId.empty()) return;
    if (TMBGlobalEventRouter* r = GlobalRouter()) r->evt_U2UGiftSelected.Fire(w->RecipientKakaoId, picked);
  });
  rows_.push_back(std::move(row));
}

// Shows either the plain amount or the promotion block, never both. For 100 gems at 20 % the block
// shows 100 as the original, 120 as the new total and 20 in the event label. The time is read
// once, so the rows are judged at the same moment.
void TMBUIFSWindowU2UGift::RefreshPromotion() {
  if (rows_.empty()) return;
  const TMBTableDateTime now = TMBTableEnv::ServerDateTime();
  const std::string fmt = TMBLocalization::Get("@ExchangeGemCountFormat");
  for (Row& row : rows_) {
    if (!row.data) continue;
    const TMBU2UGiftAmount a = TMBU2UGiftAmount::At(*row.data, now, true);
    if (ui::Text* t = row.amount.get()) t->object().SetActive(!a.promoted);
    fgd::ShowPart(row.promotion.get(), a.promoted);
    if (!a.promoted) {
      if (ui::Text* t = row.amount.get()) t->set_text(TMBFormat(fmt, row.data->amount));
      continue;
    }
    if (ui::Text* t = row.original.get()) t->set_text(TMBFormat(fmt, row.data->amount));
    if (ui::Text* t = row.bonus.get()) t->set_text(TMBFormat(fmt, a.amount));
    if (ui::Text* t = row.eventLabel.get())
      t->set_text(TMBLocalizedFormat("@EventBuyDesc", row.data->event_value));
  }
}

void TMBUIFSWindowU2UGift::Update() {
  TMBKilnUIFullScreenWindow::Update();
  // Unscaled time keeps the one-second refresh going when game time is slowed or paused.
  const double now = engine::Time::Current().unscaled_time_double();
  if (now < nextRefresh_) return;
  nextRefresh_ = now + 1;
  RefreshPromotion();
}

// ---- the confirmation ----

void TMBUIWindowU2UGift::Awake() {
  // Only lays out empty parts on the card; Set fills them. Without a card they stay unset, which
  // is why each use tests its part first.
  TMBKilnUIComposeWindow::Awake();
  ui::RectTransform* cardRect = Card();
  if (!cardRect) return;
  SceneObject* card = &cardRect->object();
  const engine::Color ink = TMBGlobalUtil::DefaultLabelColor;
  ui::RectTransform* panel = TMBKilnUI::Rect(card, "GiftPanel", {0, 68}, {354, 189});
  TMBKilnUI::Image(panel, TMBNativeAtlas::CreateSprite(fgd::kShopAtlas, "Shop_PopupBox01", true),
                   {1, 1, 1, 1}, false);
  giftIcon = TMBKilnUI::Image(TMBKilnUI::Rect(card, "GiftIcon", {-105, 72}, {100, 117}), nullptr,
                              {1, 1, 1, 1}, false);
  if (ui::Image* icon = giftIcon.get()) icon->set_preserve_aspect(true);
  giftName = TMBKilnUI::Text(TMBKilnUI::Rect(card, "GiftName", {53, 118}, {204, 42}), MessageFont(), "", 23,
                             ink, ui::TextAnchor::kMiddleCenter);
  count = TMBKilnUI::Text(TMBKilnUI::Rect(card, "GiftAmount", {53, 73}, {204, 42}), MessageFont(), "", 21,
                          ink, ui::TextAnchor::kMiddleCenter);
  price = TMBKilnUI::Text(TMBKilnUI::Rect(card, "Price", {53, 28}, {204, 42}), MessageFont(), "", 23, ink,
                          ui::TextAnchor::kMiddleCenter);
}

void TMBUIWindowU2UGift::Set(const TMBWindowData& datas, SceneObject* caller) {
  TMBKilnUIComposeWindow::Set(datas, caller);
  // any_cast gives null unless the stored type matches exactly: the id must be a std::string, not
  // a literal, and the row a pointer to non-const. A missing or mistyped entry leaves the
  // recipient empty or the row null.
  const std::string* id = datas.size() > 0 ? std::any_cast<std::string>(&datas[0]) : nullptr;
  TMBCashShopData* const* row = datas.size() > 1 ? std::any_cast<TMBCashShopData*>(&datas[1]) : nullptr;
  recipient = id ? *id : std::string();
  shopData = row ? *row : nullptr;
  if (!shopData) return;
  if (ui::Image* icon = giftIcon.get()) {
    std::shared_ptr<engine::Sprite> sprite =
        shopData->icon ? TMBNativeAtlas::CreateSprite(fgd::kShopAtlas, *shopData->icon, false) : nullptr;
    icon->set_sprite(sprite);
    icon->object().SetActive(sprite != nullptr);
  }
  if (ui::Text* t = giftName.get()) t->set_text(shopData->name.value_or(""));
  if (ui::Text* t = price.get()) t->set_text(TMBFormat("￦{0:#,##0}", shopData->buy_price));
  RefreshAmount();
}

void TMBUIWindowU2UGift::RefreshAmount() {
  if (!shopData) return;
  const TMBU2UGiftAmount a = TMBU2UGiftAmount::At(*shopData, TMBTableEnv::ServerDateTime(), false);
  if (ui::Text* t = count.get()) t->set_text(TMBLocalizedFormat("@U2UGiftGemCountFormat", a.amount));
  // The floor of 0.1 s keeps an interval of 0 from causing a refresh every frame.
  nextRefresh_ = engine::Time::Current().unscaled_time_double() + std::max(updateInterval, 0.1f);
}

void TMBUIWindowU2UGift::Update() {
  TMBKilnUIComposeWindow::Update();
  // A row without a bonus always gives the same amount, so it needs no refresh.
  if (shopData && shopData->event_value != 0 &&
      engine::Time::Current().unscaled_time_double() >= nextRefresh_)
    RefreshAmount();
}

void TMBUIWindowU2UGift::Confirm() {
  // The code below reads shopData without a test of its own and relies on this check for it.
  if (!CanConfirm()) return;
  const std::string text = CommitDraft();
  TMBGlobalEventRouter* router = GlobalRouter();
  std::string word;
  // The message reaches the friend's gift box: it passes the chat filter as every letter does.
  if (!text.empty() && !TMBGlobalUtil::IsValidChat(text, &word)) {
    if (router)
      router->evt_NotifyPopupShow.Fire(
          TMBLocalization::Get("@GlobalPopupTitle"),
          TMBFormat(TMBLocalization::Get("@InvalidChat"), TMBMarkup::Escape(word)), nullptr, false);
    return;
  }
  TMBGameContextBinder* c = TMBGameContextBinder::Existing();
  TMBGlobalU2UGiftContainer* gift = c ? c->u2uContainer() : nullptr;
  // The request carries only the shop id and the recipient, so the message is kept in the
  // container, filled before the request goes out.
  if (gift) {
    gift->CashShopId = shopData->cash_shop_id;
    gift->RecipientKakaoId = recipient;
    gift->Message = text;
  }
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  TMBNetwork* network = b ? b->Network() : nullptr;
  if (!network) return;
  network->ReqCheckSendGift(shopData->cash_shop_id, recipient);
  // A check held back behind one still waiting (or not sent for the connection) leaves the window
  // open, so that the player can confirm again once it is answered.
  if (network->LastSendWentOut()) OnClickClose();
}

}  // namespace tmb

#include "features/pigcat/pigcat_windows.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "core/atlas_container.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/packet_filter.h"
#include "core/text.h"
#include "core/ui_binder.h"
#include "data/state/cat_containers.h"
#include "data/state/friend_property.h"
#include "data/state/game_context_binder.h"
#include "data/state/inventory.h"
#include "data/state/state_common.h"
#include "data/state/user_info.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/item_rows.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/small_tables.h"
#include "engine/log.h"
#include "engine/media/animation.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "enums/common.tmb.h"
#include "features/pigcat/pigcat_controller.h"
#include "features/pigcat/pigcat_tree.h"
#include "features/quests/shortcut.h"
#include "features/rewards/reward_controller.h"
#include "protocol/front/network.h"
#include "protocol/house.tmb.h"
#include "protocol/messages_fwd.tmb.h"
#include "ui/hud/reward_effect.h"
#include "ui/startup/sound_controller.h"
#include "ui/windows/kiln_ui.h"
#include "ui/windows/modal_window_controller.h"
#include "ui/windows/native_atlas.h"
#include "ui/windows/small_behaviours.h"
#include "world/house/camera_controller.h"
#include "world/house/factory.h"
#include "world/house/house_checks.h"

namespace tmb {

using engine::SceneObject;
using engine::Vector2;
using engine::Vector3;
namespace ui = engine::ui;

namespace pigcat_win {

constexpr const char* kCompleteSound = "Sounds/sfx/SFX_PigCat_Quest_Complete";
constexpr int32_t kScissors = 11000100;
const engine::Color kInk{0.31f, 0.05f, 0.05f, 1};

TMBGlobalPigCatContainer* PigCats() {
  TMBGameContextBinder* c =
      TMBGameContextBinder::IsShuttingDown() ? nullptr : TMBGameContextBinder::instance();
  return c ? c->pigcatContainer() : nullptr;
}

SceneObject* Obj(engine::Component* c) {
  return c ? &c->object() : nullptr;
}

int32_t Gems() {
  const TMBGlobalUserInfo* u = GlobalUserInfo();
  return u ? u->MyInfo.Cash() : 0;
}

std::string VisitedFriend() {
  const TMBGlobalUserInfo* u = GlobalUserInfo();
  return u ? u->SceneInfo.KakaoId() : std::string();
}

TMBGlobalCatSkillContainer* Skills() {
  TMBGameContextBinder* c = TMBGameContextBinder::instance();
  return c ? c->catSkillContainer() : nullptr;
}

const TMBProductMetaData* Product(int32_t itemId) {
  return TMBMetaDataBinder::instance().itemMetaData().GetProductData(itemId);
}

const TMBPigCatGenMetaData* PigCatRow(int32_t itemId) {
  for (const auto& row : TMBMetaDataBinder::instance().pigCatMetaData().Data())
    if (row.item_id == itemId) return &row;
  return nullptr;
}

ui::RectTransform* Part(SceneObject* parent, const std::string& name, Vector2 at, Vector2 size) {
  if (SceneObject* o = parent->FindChild(name)) return ui::RectTransform::Of(*o);
  return TMBKilnUI::Rect(parent, name, at, size);
}

ui::Text* Label(SceneObject* parent, const std::string& name, Vector2 at, Vector2 size, float font = 24) {
  ui::RectTransform* r = Part(parent, name, at, size);
  if (auto* t = r->object().GetComponent<ui::Text>()) return t;
  return TMBKilnUI::Text(r, nullptr, "", font, kInk, ui::TextAnchor::kMiddleCenter);
}

ui::Image* Picture(SceneObject* parent, const std::string& name, Vector2 at, Vector2 size,
                   bool raycast = false) {
  ui::RectTransform* r = Part(parent, name, at, size);
  if (auto* i = r->object().GetComponent<ui::Image>()) return i;
  return TMBKilnUI::Image(r, nullptr, engine::Color::white(), raycast);
}

ui::Button* Press(SceneObject* parent, const std::string& name, Vector2 at, Vector2 size) {
  ui::Image* area = Picture(parent, name, at, size, true);
  if (auto* b = area->object().GetComponent<ui::Button>()) return b;
  return TMBKilnUI::Button(area, nullptr, nullptr, nullptr);
}

void Show(SceneObject* o, bool on) {
  if (o && o->active_self() != on) o->SetActive(on);
}

void ShowChild(SceneObject* root, const char* name, bool on) {
  Show(root ? root->FindChild(name) : nullptr, on);
}

void SetMarkup(ui::Text* t, const std::string& text) {
  if (t) t->set_text(TMBKilnUI::ConvertColorMarkup(text));
}

TMBControllerCamera* Camera() {
  engine::Runtime* rt = engine::Runtime::Current();
  return rt ? rt->FindObjectOfType<TMBControllerCamera>() : nullptr;
}

void FocusOnTagged(const char* tag, TMBControllerCamera::FocusTypes type) {
  engine::Runtime* rt = engine::Runtime::Current();
  SceneObject* target = rt ? rt->FindWithTag(tag) : nullptr;
  TMBControllerCamera* camera = Camera();
  if (!target || !camera) return;
  // After the entrance the roll-back goes to where the camera stood before it.
  const bool record = camera->FocusType() != TMBControllerCamera::FocusTypes::PigCatEntrance;
  camera->Focus(&target->transform(), type, true, record);
}

void RollBackCamera() {
  if (TMBControllerCamera* camera = Camera()) camera->RollBack();
}

// The shown, dialog and opened announcements every pig-cat window makes.
void Announce(TMBGlobalEventRouter* r, SceneObject* window, bool shown) {
  if (!r) return;
  r->evt_ShowGlobalBottomButtons.Fire(!shown);
  if (shown)
    r->evt_GlobalDialogActivated.Fire(window);
  else
    r->evt_GlobalDialogDeactivated.Fire(window);
  r->evt_PigCatUIOpened.Fire(shown);
}

// The window's close button in its header, named as the templates name it.
template <class W>
ui::Button* CloseButton(W& window, Vector2 at) {
  ui::Button* b =
      TMBKilnUI::CreateHeaderClose(&window.object(), at, TMBKilnUI::HeaderCloseSize, nullptr, false);
  b->object().set_name("Close");
  engine::ObjectRef<W> self(&window);
  b->on_click().AddListener([self] {
    if (W* me = self.get()) me->OnClickClose();
  });
  return b;
}

// A window of the pig cat: a canvas of its own, its back and its close button.
ui::RectTransform* Frame(SceneObject* root, Vector2 size) {
  if (!root->GetComponent<ui::Canvas>()) root->AddComponent<ui::Canvas>();
  ui::RectTransform* r = ui::RectTransform::Of(*root);
  r->set_size_delta(size);
  Picture(root, "Background", {0, 0}, size, true)->set_color({1, 0.96f, 0.88f, 0.96f});
  return r;
}

bool SendAvailable(int32_t reqId) {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  TMBGlobalPacketFilter* f = b ? b->PacketFilter() : nullptr;
  return !f || f->IsAvailableToSend(reqId);
}

}  // namespace pigcat_win

namespace pw = pigcat_win;

// ---- the sums ----

namespace pigcat_ui {

std::string CountText(bool fed, int32_t have, int32_t count) {
  if (fed) return TMBFormat(kFedCount, count);
  return TMBFormat(have < count ? kShortCount : kEnoughCount, have, count);
}

std::optional<int32_t> PredictedMoney(int32_t itemId, int32_t count) {
  const TMBProductMetaData* product = pw::Product(itemId);
  if (!product) return std::nullopt;
  float price = static_cast<float>(product->sellPrice);
  if (TMBGlobalCatSkillContainer* skills = pw::Skills()) {
    skills->ApplySkillValue(PASSIVE_SELL_PRODUCT_MONEY, price);
    skills->ApplySkillValue(PASSIVE_SELL_PRODUCT_MONEY_PER, price);
  }
  const double rate =
      TMBMetaDataBinder::instance().constTableMetaData().GetConstantFloat("PIGCAT_REWARD_MONEY_PER");
  const double each = std::ceil(std::floor(price) * rate);
  const double total = each * count;
  if (!(total >= 0) || total > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(total);
}

std::optional<int32_t> PredictedBell(int32_t itemId, int32_t count) {
  const TMBPigCatGenMetaData* row = pw::PigCatRow(itemId);
  if (!row) return std::nullopt;
  float bell = static_cast<float>(row->bell) * static_cast<float>(count);
  if (TMBGlobalCatSkillContainer* skills = pw::Skills()) skills->ApplySkillValue(PASSIVE_PIGCAT_BELL, bell);
  const double total = std::ceil(static_cast<double>(bell));
  if (!(total >= 0) || total > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(total);
}

int32_t StartPrice(double remainingSeconds, float minutesPerGem) {
  if (!(minutesPerGem > 0)) return 0;
  const float minutes = static_cast<float>(std::max(0.0, remainingSeconds)) / 60.0f;
  const float price = std::ceil(minutes / minutesPerGem);
  if (!(price >= 0)) return 0;
  return price >= static_cast<float>(std::numeric_limits<int32_t>::max())
             ? std::numeric_limits<int32_t>::max()
             : static_cast<int32_t>(price);
}

}  // namespace pigcat_ui

// ---- TMBUIProductIcon ----

void TMBUIProductIcon::Awake() {
  if (!nativeImage) {
    nativeImage = object().GetComponent<ui::Image>();
    if (!nativeImage)
      nativeImage = TMBKilnUI::Image(ui::RectTransform::Of(object()), nullptr, engine::Color::white(), false);
  }
  if (ui::Image* i = nativeImage.get()) i->set_enabled(nativeSprite != nullptr);
}

void TMBUIProductIcon::OnDestroy() {
  if (ui::Image* i = nativeImage.get()) i->set_sprite(nullptr);
  nativeSprite.reset();
}

void TMBUIProductIcon::SetItemId(int32_t itemId) {
  _ItemId = itemId;
  UpdateNativeIcon();
}

void TMBUIProductIcon::UpdateNativeIcon() {
  const int32_t request = ++iconRequest;
  AssignNativeSprite(nullptr);
  const TMBProductMetaData* product = _ItemId == 0 ? nullptr : pw::Product(_ItemId);
  if (!product) return;
  const std::string atlas = TMBGlobalAtlasContainer::GetItemAtlasName(_ItemId);
  const std::string icon = product->icon;
  if (auto sprite = TMBNativeAtlas::CreateIcon(atlas, icon)) {
    AssignNativeSprite(std::move(sprite));
    return;
  }
  TMBGameContextBinder* ctx = TMBGameContextBinder::instance();
  TMBGlobalAtlasContainer* atlases = ctx ? ctx->atlasContainer() : nullptr;
  if (!atlases || atlas.empty()) return;
  engine::ObjectRef<TMBUIProductIcon> self(this);
  atlases->GetNativeIconSource(atlas,
                               [self, request, icon](const TMBGlobalAtlasContainer::IconSource& source) {
                                 TMBUIProductIcon* me = self.get();
                                 // A late answer for an item shown before a newer one is dropped.
                                 if (!me || me->iconRequest != request || !source) return;
                                 me->AssignNativeSprite(source(icon));
                               });
}

void TMBUIProductIcon::AssignNativeSprite(std::shared_ptr<engine::Sprite> sprite) {
  nativeSprite = std::move(sprite);
  if (ui::Image* i = nativeImage.get()) {
    i->set_sprite(nativeSprite);
    i->set_enabled(nativeSprite != nullptr);
  }
}

// ---- TMBUIProductIconPanel ----

void TMBUIProductIconPanel::Awake() {
  if (items.empty()) {
    SceneObject* root = &object();
    for (int i = 0; i < kDefaultItems; ++i) {
      const std::string name = "Item" + std::to_string(i);
      ui::RectTransform* slot = pw::Part(root, name, {-225.0f + 90.0f * static_cast<float>(i), 0}, {80, 80});
      ui::RectTransform* iconRect = pw::Part(&slot->object(), "Icon", {0, 0}, {72, 72});
      auto* icon = iconRect->object().GetComponent<TMBUIProductIcon>();
      if (!icon) icon = iconRect->object().AddComponent<TMBUIProductIcon>();
      items.push_back({icon, pw::Picture(&slot->object(), "Desc", {26, -26}, {32, 32})});
    }
  }
  const char* names[] = {"Pig_IconLittle", "Pig_IconNormal", "Pig_IconMany"};
  for (size_t i = 0; i < descriptions.size(); ++i)
    if (!descriptions[i]) descriptions[i] = TMBNativeAtlas::CreateSprite(pigcat_ui::kAtlas, names[i], false);
  if (TMBGlobalEventRouter* r = GlobalRouter())
    subscriptions_.On(r->evt_PigCatComponentListChanged, this, &TMBUIProductIconPanel::ShowProductIcons);
}

void TMBUIProductIconPanel::Start() {
  ShowProductIcons();
}

void TMBUIProductIconPanel::OnDestroy() {
  subscriptions_.Clear();
  for (Item& item : items)
    if (ui::Image* d = item.desc.get()) d->set_sprite(nullptr);
  for (auto& s : descriptions) s.reset();
}

std::string TMBUIProductIconPanel::MarkOf(int32_t count) const {
  if (count <= ranges[0]) return "Pig_IconLittle";
  return count <= ranges[1] ? "Pig_IconNormal" : "Pig_IconMany";
}

void TMBUIProductIconPanel::ShowProductIcons() {
  TMBGlobalPigCatContainer* pig = pw::PigCats();
  const std::vector<TMBPigCatComponentEntry>* entries = pig ? &pig->CurrentQuest.ComponentEntries : nullptr;
  const size_t n = std::min(items.size(), entries ? entries->size() : 0);
  for (size_t i = 0; i < items.size(); ++i) {
    TMBUIProductIcon* icon = items[i].icon.get();
    if (!icon) continue;
    if (i >= n) {
      pw::Show(&icon->object(), false);
      if (ui::Image* d = items[i].desc.get()) d->set_enabled(false);
      continue;
    }
    const TMBPigCatComponentEntry& e = (*entries)[i];
    icon->SetItemId(e.itemid);
    const std::string mark = MarkOf(e.count);
    const size_t which = mark == "Pig_IconLittle" ? 0 : (mark == "Pig_IconNormal" ? 1 : 2);
    if (ui::Image* d = items[i].desc.get()) {
      d->set_sprite(descriptions[which]);
      d->set_enabled(true);
    }
    pw::Show(&icon->object(), true);
  }
}

// ---- TMBUIPigCatComponentItem ----

SceneObject* TMBUIPigCatComponentItem::Create(SceneObject* parent) {
  SceneObject* row = pw::Obj(TMBKilnUI::Rect(parent, "ComponentItem", {0, 0}, {600, 96}));
  row->AddComponent<TMBUIPigCatComponentItem>();
  return row;
}

void TMBUIPigCatComponentItem::Bind(const char* name, void (TMBUIPigCatComponentItem::*onClick)()) {
  SceneObject* root = &object();
  SceneObject* o = root->FindChild(name);
  if (!o) return;
  ui::Button* b = o->GetComponent<ui::Button>();
  if (!b) b = pw::Press(root, name, {0, 0}, {0, 0});
  engine::ObjectRef<TMBUIPigCatComponentItem> self(this);
  b->on_click().AddListener([self, onClick] {
    if (TMBUIPigCatComponentItem* me = self.get()) (me->*onClick)();
  });
}

void TMBUIPigCatComponentItem::Awake() {
  SceneObject* root = &object();
  pw::Picture(root, "Background", {0, 0}, {600, 92})->set_color({1, 1, 1, 0.6f});
  ui::RectTransform* icon = pw::Part(root, "ProductIcon", {-250, 0}, {72, 72});
  productIcon = icon->object().GetComponent<TMBUIProductIcon>();
  if (!productIcon) productIcon = icon->object().AddComponent<TMBUIProductIcon>();
  pw::Label(root, "NameLabel", {-130, 18}, {160, 32});
  pw::Label(root, "CountLabel", {-130, -18}, {160, 32})->set_rich_text(true);
  ui::RectTransform* rewardGroup = pw::Part(root, "Rewards", {40, 0}, {160, 80});
  rewards = pw::Obj(rewardGroup);
  rewardTitle = pw::Obj(pw::Label(rewards.get(), "RewardTitle", {-100, 24}, {100, 28}, 18));
  rewardMoneyIcon = pw::Obj(pw::Picture(rewards.get(), "RewardMoneyIcon", {-20, 0}, {28, 28}));
  rewardMoney = pw::Label(rewards.get(), "RewardMoney", {30, 0}, {80, 28}, 20);
  rewardBellIcon = pw::Obj(pw::Picture(rewards.get(), "RewardBellIcon", {-20, -28}, {28, 28}));
  rewardBell = pw::Label(rewards.get(), "RewardBell", {30, -28}, {80, 28}, 20);
  pw::Press(root, "CompleteBtn", {220, 0}, {120, 64});
  ui::Button* gems = pw::Press(root, "InstFinishBtn", {220, 0}, {120, 64});
  finishNowNumCash = pw::Label(&gems->object(), "Cash", {12, 0}, {80, 40});
  pw::Press(root, "HelpRequestCheckbox", {130, 0}, {56, 56});
  pw::Press(root, "FriendCompleteBtn", {220, 0}, {120, 64});
  pw::Picture(root, "CompleteIcon", {220, 0}, {64, 64});
  pw::Picture(root, "FriendIconBg", {150, 0}, {68, 68});
  ui::RectTransform* picture = pw::Part(root, "FriendIcon", {150, 0}, {60, 60});
  if (!picture->object().GetComponent<ui::RawImage>()) {
    auto* raw = picture->object().AddComponent<ui::RawImage>();
    raw->set_raycast_target(true);
    TMBKilnUI::Button(raw, nullptr, nullptr, nullptr);
  }
  shortCutButton = pw::Obj(pw::Press(root, "ShortCutBtn", {-200, -28}, {40, 40}));
  noHelpIcon = pw::Obj(pw::Picture(root, "NoHelpIcon", {220, 0}, {64, 64}));
  Bind("CompleteBtn", &TMBUIPigCatComponentItem::OnClickFeed);
  Bind("InstFinishBtn", &TMBUIPigCatComponentItem::OnClickFinishNow);
  Bind("HelpRequestCheckbox", &TMBUIPigCatComponentItem::OnClickFriendRequest);
  Bind("FriendCompleteBtn", &TMBUIPigCatComponentItem::OnClickFriendFeed);
  Bind("FriendIcon", &TMBUIPigCatComponentItem::OnClickFriend);
  Bind("ShortCutBtn", &TMBUIPigCatComponentItem::OnClickShortCut);
  if (TMBGlobalEventRouter* r = GlobalRouter())
    subscriptions_.On(r->evt_PigCatComponentListChanged, this, &TMBUIPigCatComponentItem::Refresh);
}

void TMBUIPigCatComponentItem::OnDestroy() {
  subscriptions_.Clear();
  if (picture_.IsRunning()) StopRoutine(picture_);
  if (SceneObject* o = object().FindChild("FriendIcon"))
    if (auto* raw = o->GetComponent<ui::RawImage>()) raw->set_texture(nullptr);
  friendPicture_.reset();
  // The row's sprites go with it.
  buttonSprites.clear();
}

void TMBUIPigCatComponentItem::Update() {
  // Redraws when its feed request comes back, refused or not: its buttons stay off meanwhile.
  if (waiting_ && !FeedWaiting()) Refresh();
}

bool TMBUIPigCatComponentItem::FeedWaiting() const {
  return !pw::SendAvailable(state::OwnSceneShown() ? msgid::M_ReqFeedPigCat : msgid::M_ReqFeedFriendPigCat);
}

engine::ui::Button* TMBUIPigCatComponentItem::Button(const char* name) const {
  SceneObject* o = const_cast<SceneObject&>(object()).FindChild(name);
  return o ? o->GetComponent<ui::Button>() : nullptr;
}

bool TMBUIPigCatComponentItem::Shows(const char* name) const {
  SceneObject* o = const_cast<SceneObject&>(object()).FindChild(name);
  return o && o->active_in_hierarchy();
}

std::string TMBUIPigCatComponentItem::Text(const char* name) const {
  SceneObject* o = const_cast<SceneObject&>(object()).FindChild(name);
  const ui::Text* t = o ? o->GetComponent<ui::Text>() : nullptr;
  return t ? t->text() : std::string();
}

void TMBUIPigCatComponentItem::Set(int index, const TMBPigCatComponentEntry& entry) {
  index_ = index;
  _entry = entry;
  Refresh();
}

void TMBUIPigCatComponentItem::Refresh() {
  if (index_ < 0) return;
  // The entry as the container holds it now: a help toggle or a friend's feed came since.
  if (TMBGlobalPigCatContainer* pig = pw::PigCats()) {
    const std::vector<TMBPigCatComponentEntry>* list = nullptr;
    if (state::OwnSceneShown()) {
      list = &pig->CurrentQuest.ComponentEntries;
    } else if (TMBFriendPigCatInfo* info = pig->CurrentVisitInfo(); info && info->ComponentEntries) {
      list = &*info->ComponentEntries;
    }
    if (list)
      for (const TMBPigCatComponentEntry& e : *list)
        if (e.pcguid == _entry.pcguid) _entry = e;
  }
  waiting_ = FeedWaiting();
  if (TMBUIProductIcon* icon = productIcon.get(); icon && icon->ItemId() != _entry.itemid)
    icon->SetItemId(_entry.itemid);
  const TMBProductMetaData* product = pw::Product(_entry.itemid);
  if (ui::Text* name = pw::Label(&object(), "NameLabel", {}, {}))
    name->set_text(TMBFormat("{0}", product ? TMBLocalization::Get(product->name) : std::string()));
  if (state::OwnSceneShown())
    SetLocal();
  else
    SetVisit();
}

void TMBUIPigCatComponentItem::ShowFed() {
  SceneObject* root = &object();
  const bool byFriend = !_entry.fromKakaoId.empty();
  pw::ShowChild(root, "FriendIcon", byFriend);
  pw::ShowChild(root, "FriendIconBg", byFriend);
  pw::ShowChild(root, "CompleteIcon", !byFriend);
  if (byFriend) LoadFriendPicture();
}

void TMBUIPigCatComponentItem::LoadFriendPicture() {
  if (_entry.fromUrl == pictureUrl_ && (friendPicture_ || picture_.IsRunning())) return;
  pictureUrl_ = _entry.fromUrl;
  if (picture_.IsRunning()) StopRoutine(picture_);
  friendPicture_.reset();
  engine::ObjectRef<TMBUIPigCatComponentItem> self(this);
  const std::string url = _entry.fromUrl;
  picture_ = StartRoutine(TMBGlobalUtil::LoadProfileImage(
      url,
      [self, url](std::shared_ptr<engine::Texture> texture) {
        TMBUIPigCatComponentItem* me = self.get();
        // Only while the row still shows the entry fed from that address.
        if (!me || !texture || me->_entry.fromUrl != url) return;
        me->friendPicture_ = texture;
        if (SceneObject* o = me->object().FindChild("FriendIcon"))
          if (auto* raw = o->GetComponent<ui::RawImage>()) raw->set_texture(std::move(texture));
      },
      {}, {}, true));
}

void TMBUIPigCatComponentItem::SetLocal() {
  SceneObject* root = &object();
  const bool fed = _entry.IsComplete();
  const int32_t have = house::GetItemCount(_entry.itemid);
  const std::optional<int32_t> price = _entry.gemRequired();
  pw::SetMarkup(pw::Label(root, "CountLabel", {}, {}), pigcat_ui::CountText(fed, have, _entry.count));
  if (fed) {
    for (const char* n : {"CompleteBtn", "InstFinishBtn", "HelpRequestCheckbox"})
      pw::ShowChild(root, n, false);
    pw::Show(shortCutButton.get(), false);
    pw::Show(rewards.get(), false);
    ShowFed();
  } else {
    const bool enough = have >= _entry.count;
    pw::ShowChild(root, "CompleteBtn", enough);
    pw::ShowChild(root, "InstFinishBtn", !enough);
    if (ui::Button* b = Button("CompleteBtn")) b->set_interactable(!waiting_);
    // An entry the table lacks has no price and no gem action.
    if (ui::Button* b = Button("InstFinishBtn"))
      b->set_interactable(!waiting_ && price && pw::Gems() >= *price);
    pw::ShowChild(root, "HelpRequestCheckbox", true);
    BindHelpState(Button("HelpRequestCheckbox"), _entry.help == "Y");
    for (const char* n : {"FriendIcon", "FriendIconBg", "CompleteIcon"}) pw::ShowChild(root, n, false);
    pw::Show(shortCutButton.get(), true);
    pw::Show(rewardBellIcon.get(), false);
    if (ui::Text* b = rewardBell.get()) pw::Show(&b->object(), false);
    if (SceneObject* t = rewardTitle.get()) {
      const Vector3 p = t->transform().local_position();
      t->transform().set_local_position({kOwnRewardTitleX, p.y, p.z});
    }
    const std::optional<int32_t> money = pigcat_ui::PredictedMoney(_entry.itemid, _entry.count);
    pw::Show(rewardMoneyIcon.get(), money.has_value());
    if (ui::Text* m = rewardMoney.get()) {
      pw::Show(&m->object(), money.has_value());
      m->set_text(money ? std::to_string(*money) : std::string());
    }
  }
  if (ui::Text* cash = finishNowNumCash.get()) cash->set_text(price ? std::to_string(*price) : std::string());
  pw::ShowChild(root, "FriendCompleteBtn", false);
  pw::Show(noHelpIcon.get(), false);
}

void TMBUIPigCatComponentItem::SetVisit() {
  SceneObject* root = &object();
  const bool fed = _entry.IsComplete();
  const int32_t have = house::GetItemCount(_entry.itemid);
  pw::ShowChild(root, "CountLabel", true);
  pw::ShowChild(root, "CompleteBtn", false);
  pw::SetMarkup(pw::Label(root, "CountLabel", {}, {}), pigcat_ui::CountText(fed, have, _entry.count));
  pw::ShowChild(root, "InstFinishBtn", false);
  if (fed) {
    pw::ShowChild(root, "FriendCompleteBtn", false);
    ShowFed();
    pw::Show(rewards.get(), false);
    pw::Show(noHelpIcon.get(), false);
  } else {
    const bool asked = _entry.help == "Y";
    pw::ShowChild(root, "FriendCompleteBtn", asked);
    if (ui::Button* b = Button("FriendCompleteBtn")) b->set_interactable(!waiting_ && have >= _entry.count);
    pw::Show(noHelpIcon.get(), !asked);
    for (const char* n : {"FriendIcon", "FriendIconBg", "CompleteIcon"}) pw::ShowChild(root, n, false);
    if (SceneObject* t = rewardTitle.get()) {
      const Vector3 p = t->transform().local_position();
      t->transform().set_local_position({kFriendRewardTitleX, p.y, p.z});
    }
    const std::optional<int32_t> bell = pigcat_ui::PredictedBell(_entry.itemid, _entry.count);
    pw::Show(rewardBellIcon.get(), bell.has_value());
    if (ui::Text* b = rewardBell.get()) {
      pw::Show(&b->object(), bell.has_value());
      b->set_text(bell ? std::to_string(*bell) : std::string());
    }
    const std::optional<int32_t> money = pigcat_ui::PredictedMoney(_entry.itemid, _entry.count);
    pw::Show(rewardMoneyIcon.get(), money.has_value());
    if (ui::Text* m = rewardMoney.get()) {
      pw::Show(&m->object(), money.has_value());
      m->set_text(money ? std::to_string(*money) : std::string());
    }
    pw::Show(rewards.get(), true);
  }
  pw::ShowChild(root, "HelpRequestCheckbox", false);
  pw::Show(shortCutButton.get(), false);
}

std::shared_ptr<engine::Sprite> TMBUIPigCatComponentItem::HelpSprite(const std::string& name) {
  auto it = buttonSprites.find(name);
  if (it != buttonSprites.end()) return it->second;
  auto sprite = TMBNativeAtlas::CreateSprite(pigcat_ui::kAtlas, name, false);
  buttonSprites.emplace(name, sprite);
  return sprite;
}

void TMBUIPigCatComponentItem::BindHelpState(ui::Button* button, bool selected) {
  if (!button) return;
  const std::string base = std::string("Pig_Help_") + (selected ? "On" : "Off");
  auto normal = HelpSprite(base + "_normal");
  if (auto* image = button->object().GetComponent<ui::Image>()) image->set_sprite(normal);
  TMBKilnUI::ApplyButtonSprites(button, normal, HelpSprite(base + "_touch"), normal);
  helpShown_ = selected;
}

int32_t TMBUIPigCatComponentItem::finishNowRequiredCash() const {
  return _entry.gemRequired().value_or(0);
}

void TMBUIPigCatComponentItem::finishNow() {
  const std::optional<int32_t> price = _entry.gemRequired();
  TMBNetwork* net = ExistingNetwork();
  if (!price || !net || _entry.IsComplete() || pw::Gems() < *price) return;
  if (state::OwnSceneShown())
    net->ReqFeedPigCat(_entry.pcguid, 0, *price);
  else
    net->ReqFeedFriendPigCat(pw::VisitedFriend(), _entry.pcguid, _entry.itemid, _entry.count, 0, *price);
  Refresh();
}

void TMBUIPigCatComponentItem::OnClickFeed() {
  TMBGlobalPigCatContainer* pig = pw::PigCats();
  TMBGameContextBinder* ctx = TMBGameContextBinder::instance();
  TMBGlobalInventory* inv = ctx ? ctx->inventory() : nullptr;
  TMBNetwork* net = ExistingNetwork();
  if (!pig || !inv || !net || pig->LocalState() != TMBPigCatState::Started || _entry.IsComplete()) return;
  const TMBInventoryItem* stack = inv->GetItemUsingItemId(_entry.itemid);
  if (!stack || stack->cnt < _entry.count) return;
  net->ReqFeedPigCat(_entry.pcguid, stack->guid, 0);
  Refresh();
}

void TMBUIPigCatComponentItem::OnClickFriendFeed() {
  TMBGlobalPigCatContainer* pig = pw::PigCats();
  TMBFriendPigCatInfo* info = pig ? pig->CurrentVisitInfo() : nullptr;
  TMBGameContextBinder* ctx = TMBGameContextBinder::instance();
  TMBGlobalInventory* inv = ctx ? ctx->inventory() : nullptr;
  TMBNetwork* net = ExistingNetwork();
  if (!info || !inv || !net || info->State != TMBPigCatState::Started || _entry.IsComplete()) return;
  const TMBInventoryItem* stack = inv->GetItemUsingItemId(_entry.itemid);
  if (!stack || stack->cnt < _entry.count) return;
  net->ReqFeedFriendPigCat(info->kakaoid, _entry.pcguid, _entry.itemid, _entry.count, stack->guid, 0);
  Refresh();
}

void TMBUIPigCatComponentItem::OnClickFinishNow() {
  TMBControllerModalWindow* windows = TMBControllerModalWindow::instance();
  const std::optional<int32_t> price = _entry.gemRequired();
  if (!windows || !price) return;
  using Types = TMBControllerModalWindow::Types;
  if (pw::Gems() < *price) {
    windows->EnqueueWindow(Types::NotEnoughCash, std::make_shared<TMBWindowData>());
    return;
  }
  engine::ObjectRef<TMBUIPigCatComponentItem> self(this);
  const int32_t shown = *price;
  std::function<int32_t()> provider = [self, shown] {
    TMBUIPigCatComponentItem* me = self.get();
    return me ? me->finishNowRequiredCash() : shown;
  };
  std::function<void()> action = [self] {
    if (TMBUIPigCatComponentItem* me = self.get()) me->finishNow();
  };
  windows->EnqueueWindow(Types::FinishNow, std::make_shared<TMBWindowData>(TMBWindowData{provider, action}));
}

void TMBUIPigCatComponentItem::OnClickShortCut() {
  const TMBProductMetaData* product = pw::Product(_entry.itemid);
  // The enclosing window closes first; the row goes with it.
  for (engine::Transform* t = object().transform().parent(); t; t = t->parent())
    if (t->object().GetComponent<TMBUIWindowBase>()) {
      t->object().SendMessage("OnClickClose");
      break;
    }
  if (!product) return;
  if (TMBUIShortCut* s = TMBUIShortCut::instance())
    s->Execute(TMBUIShortCut::Types::Obj, std::to_string(product->farm));
}

void TMBUIPigCatComponentItem::OnClickFriendRequest() {
  TMBNetwork* net = ExistingNetwork();
  if (!net || _entry.IsComplete()) return;
  net->ReqHelpPigCat(_entry.pcguid, _entry.help == "Y" ? "N" : "Y");
}

void TMBUIPigCatComponentItem::OnClickFriend() {
  if (_entry.fromKakaoId.empty()) return;
  if (TMBGlobalEventRouter* r = GlobalRouter()) r->evt_ShowUserProfile.Fire(_entry.fromKakaoId);
}

// ---- TMBUIPigCatList ----

void TMBUIPigCatList::Awake() {
  SceneObject* root = &object();
  if (!scroll) scroll = TMBKilnUI::VerticalList(ui::RectTransform::Of(*root));
  if (ui::ScrollRect* s = scroll.get(); s && !content) content = s->content();
  if (!topFade) topFade = pw::Obj(pw::Picture(root, "TopFade", {0, 0}, {600, 20}));
  if (!bottomFade) bottomFade = pw::Obj(pw::Picture(root, "BottomFade", {0, 0}, {600, 20}));
  ui::RectTransform* r = ui::RectTransform::Of(*root);
  const float h = r->size_delta().y;
  topFade->transform().set_local_position({0, h / 2 - 10, 0});
  bottomFade->transform().set_local_position({0, -h / 2 + 10, 0});
}

void TMBUIPigCatList::Update() {
  ui::ScrollRect* s = scroll.get();
  if (!s) return;
  const float p = s->vertical_normalized_position();
  if (p != lastScroll_) UpdateFades();
}

TMBUIPigCatComponentItem* TMBUIPigCatList::Row(int64_t pcguid) const {
  for (const auto& item : items_)
    if (TMBUIPigCatComponentItem* row = item.get(); row && row->Entry().pcguid == pcguid) return row;
  return nullptr;
}

void TMBUIPigCatList::UpdateList(const std::vector<TMBPigCatComponentEntry>* entries) {
  const size_t n = entries ? entries->size() : 0;
  ui::RectTransform* parent = content.get();
  if (!parent) return;
  while (items_.size() > n) {
    if (TMBUIPigCatComponentItem* row = items_.back().get()) {
      row->object().SetActive(false);
      row->object().Destroy();
    }
    items_.pop_back();
  }
  while (items_.size() < n) {
    SceneObject* row = TMBUIPigCatComponentItem::Create(&parent->object());
    row->set_name("ComponentItem" + std::to_string(items_.size()));
    items_.emplace_back(row->GetComponent<TMBUIPigCatComponentItem>());
  }
  parent->set_size_delta({parent->size_delta().x, std::abs(itemRelativePosition.y) * static_cast<float>(n)});
  for (size_t i = 0; i < n; ++i) {
    TMBUIPigCatComponentItem* row = items_[i].get();
    if (!row) continue;
    ui::RectTransform* r = ui::RectTransform::Of(row->object());
    r->set_anchors({0.5f, 1}, {0.5f, 1});
    r->set_anchored_position(itemRelativePosition * static_cast<float>(i) +
                             Vector2{0, itemRelativePosition.y / 2});
    row->Set(static_cast<int>(i), (*entries)[i]);
  }
  UpdateFades();
}

void TMBUIPigCatList::UpdateFades() {
  ui::ScrollRect* s = scroll.get();
  ui::RectTransform* c = content.get();
  if (!s || !c) return;
  const ui::RectTransform* view = s->viewport();
  const float viewHeight = view ? view->rect().height : ui::RectTransform::Of(object())->size_delta().y;
  const float overflow = std::max(0.0f, c->size_delta().y - viewHeight);
  const float p = std::clamp(s->vertical_normalized_position(), 0.0f, 1.0f);
  lastScroll_ = s->vertical_normalized_position();
  pw::Show(topFade.get(), fadeThreshold < overflow * (1 - p));
  pw::Show(bottomFade.get(), fadeThreshold < overflow * p);
}

// ---- TMBUIPigCatUI ----

TMBUIPigCatUI::TMBUIPigCatUI() {
  _identifier = "PigCat";
  AnswerMessage("OnClickClose", &TMBUIPigCatUI::OnClickClose);
  AnswerMessage("OnClickComplete", &TMBUIPigCatUI::OnClickComplete);
}

TMBUIPigCatUI::TMBUIPigCatUI(const TMBUIPigCatUI& o)
    : engine::ComponentOf<TMBUIPigCatUI, TMBUIWindowBase>(o),
      pigcatCtrl(o.pigcatCtrl),
      updateInterval(o.updateInterval) {
  AnswerMessage("OnClickClose", &TMBUIPigCatUI::OnClickClose);
  AnswerMessage("OnClickComplete", &TMBUIPigCatUI::OnClickComplete);
}

float TMBUIPigCatUI::GaugeWidth(int32_t reward) {
  const int32_t min = static_cast<int32_t>(std::ceil(static_cast<double>(reward) * 0.2));
  const float f = min != reward ? 1.0f : 0.0f;
  return _rewardGaugeMin + (_rewardGaugeMax - _rewardGaugeMin) * f;
}

void TMBUIPigCatUI::Build() {
  if (built_) return;
  built_ = true;
  SceneObject* root = &object();
  pw::Frame(root, {640, 900});
  TimeLabel = pw::Label(root, "RemainTime/TimeLabel", {0, 0}, {300, 40});
  if (!TimeLabel) {
    ui::RectTransform* block = pw::Part(root, "RemainTime", {0, 380}, {320, 44});
    TimeLabel = pw::Label(&block->object(), "TimeLabel", {0, 0}, {300, 40});
  }
  remainTimeObj = root->FindChild("RemainTime");
  RewardLabel = pw::Label(root, "RewardLabel", {0, 320}, {400, 40}, 28);
  RewardBellMinLabel = pw::Label(root, "RewardBellMinLabel", {-230, 270}, {120, 30}, 20);
  RewardBellMaxLabel = pw::Label(root, "RewardBellMaxLabel", {230, 270}, {120, 30}, 20);
  rewardBellGauge = pw::Picture(root, "RewardBellGauge", {-214, 240}, {_rewardGaugeMin, 20});
  ui::RectTransform::Of(rewardBellGauge->object())->set_pivot({0, 0.5f});
  rewardBellGaugeIcon = pw::Picture(&rewardBellGauge->object(), "RewardBellGaugeIcon", {0, 12}, {30, 30});
  ui::RectTransform* bubble = pw::Part(root, "SpeechBubble", {120, 200}, {320, 70});
  SpeeachBubbleGO = pw::Obj(bubble);
  ui::RectTransform* layer = pw::Part(&bubble->object(), "AnimationLayer", {0, 0}, {320, 70});
  pw::Label(&layer->object(), "Text", {0, 0}, {300, 60}, 22)->set_rich_text(true);
  ui::RectTransform* listRect = pw::Part(root, "ComponentList", {0, -100}, {620, 520});
  componentList = listRect->object().GetComponent<TMBUIPigCatList>();
  if (!componentList) componentList = listRect->object().AddComponent<TMBUIPigCatList>();
  completeEffectParent = pw::Obj(pw::Part(root, "CompleteEffect", {0, 0}, {640, 900}));
  completeButton = pw::Press(root, "Complete", {0, -400}, {220, 70});
  pw::Label(&completeButton->object(), "Caption", {0, 0}, {200, 60}, 26)
      ->set_text(TMBLocalization::Get("@PigCatUIComplete"));
  closeButton = pw::CloseButton(*this, {290, 420});
  engine::ObjectRef<TMBUIPigCatUI> self(this);
  completeButton->on_click().AddListener([self] {
    if (TMBUIPigCatUI* me = self.get()) me->OnClickComplete();
  });
  // The friend's view has no reward to collect.
  if (!state::OwnSceneShown()) pw::Show(&completeButton->object(), false);
}

void TMBUIPigCatUI::Awake() {
  _router = GlobalRouter();
  Build();
  Subscribe();
}

void TMBUIPigCatUI::Subscribe() {
  if (!_router) return;
  TMBGlobalEventRouter& r = *_router;
  using W = TMBUIPigCatUI;
  subscriptions_.On(r.evt_AllWindowsClose, this, &W::OnClickClose)
      .On(r.evt_PigCatStateChanged, this, &W::OnPigCatStateChanged)
      .On(r.evt_PigCatComponentListChanged, this, &W::OnPigCatComponentListChanged)
      .On(r.evt_PigCatFriendComponentListChanged, this, &W::OnPigCatFriendComponentListChanged)
      .On(r.evt_PigCatFeedSucceeded, this, &W::OnPigCatFeedSucceeded)
      .On(r.evt_PigCatFriendFeedSucceeded, this, &W::OnPigCatFriendFeedSucceeded)
      .On(r.evt_PigCatCompleted, this, &W::OnPigCatCompleted);
}

void TMBUIPigCatUI::OnEnable() {
  TMBUIWindowBase::OnEnable();
  shown_ = true;
  showsStarted_ = 0;
  TMBKilnUI::BeginModal(&object(), object().GetComponent<ui::Canvas>());
  pw::Show(completeEffectParent.get(), false);
  if (_router) _router->evt_ShowGlobalBottomButtons.Fire(false);
  pw::FocusOnTagged("PigCat", TMBControllerCamera::FocusTypes::PigCat);
  Refresh();
  TMBGlobalPigCatContainer* pig = pw::PigCats();
  if (state::OwnSceneShown())
    SetSpeechText(TMBLocalization::Get(pig && pig->CompletePercentage() >= 1 ? "@PigCatUIFeedComplete"
                                                                             : "@PigCatUIDefault"));
  else
    SetSpeechText(TMBLocalization::Get("@PigCatUIFriendDefault"));
  if (RewardLabel) {
    const int32_t b = pig ? pig->RewardBellMax : 0;
    const int32_t min = static_cast<int32_t>(std::ceil(static_cast<double>(b) * 0.2));
    RewardLabel->set_text(TMBLocalizedFormat("@PigCatBellCountFormat", b));
    if (RewardBellMinLabel) RewardBellMinLabel->set_text(TMBLocalizedFormat("@RewardBellCountFormat", min));
    if (RewardBellMaxLabel) RewardBellMaxLabel->set_text(TMBLocalizedFormat("@RewardBellCountFormat", b));
    const float width = GaugeWidth(b);
    if (ui::Image* g = rewardBellGauge.get()) {
      ui::RectTransform* r = ui::RectTransform::Of(g->object());
      r->set_size_delta({width, r->size_delta().y});
    }
    if (ui::Image* icon = rewardBellGaugeIcon.get()) icon->transform().set_local_position({width - 8, 12, 0});
  }
  if (ui::Button* c = completeButton.get())
    c->set_interactable(state::OwnSceneShown() && pig && pig->LocalState() == TMBPigCatState::Finished);
  if (_router) {
    _router->evt_GlobalDialogActivated.Fire(&object());
    _router->evt_PigCatUIOpened.Fire(true);
  }
}

void TMBUIPigCatUI::OnDisable() {
  TMBKilnUI::EndModal(&object());
  TMBUIWindowBase::OnDisable();
  if (show_.IsRunning()) StopRoutine(show_);
  StopRoutine("CloseLater");
  // A window closed other than by its close button still hands the bottom buttons back.
  if (shown_ && !TMBGlobalBinder::IsShuttingDown()) pw::Announce(_router, &object(), false);
  shown_ = false;
}

void TMBUIPigCatUI::OnDestroy() {
  subscriptions_.Clear();
  TMBUIWindowBase::OnDestroy();
}

void TMBUIPigCatUI::OnClickClose() {
  if (!_active) return;
  if (shown_ && !TMBGlobalBinder::IsShuttingDown()) pw::Announce(_router, &object(), false);
  shown_ = false;
  TMBUIWindowBase::OnClickClose();
  pw::RollBackCamera();
}

void TMBUIPigCatUI::Refresh() {
  if (!object().active_in_hierarchy()) return;
  TMBGlobalPigCatContainer* pig = pw::PigCats();
  TMBUIPigCatList* list = componentList.get();
  if (!pig || !list) return;
  TMBPigCatState state = pig->LocalState();
  if (state::OwnSceneShown()) {
    list->UpdateList(pig->CurrentQuest.ComponentEntries.empty() ? nullptr
                                                                : &pig->CurrentQuest.ComponentEntries);
  } else {
    TMBFriendPigCatInfo* info = pig->CurrentVisitInfo();
    state = info ? info->State : TMBPigCatState::Unavailable;
    if (info && info->ComponentEntries) {
      list->UpdateList(&*info->ComponentEntries);
    } else {
      list->UpdateList(nullptr);
      if (TMBNetwork* net = ExistingNetwork()) net->ReqGetFriendPigCat(pw::VisitedFriend());
    }
  }
  pw::Show(remainTimeObj.get(), state == TMBPigCatState::Started);
}

std::string TMBUIPigCatUI::Speech() const {
  SceneObject* b = SpeeachBubbleGO.get();
  SceneObject* t = b ? b->FindChild("AnimationLayer/Text") : nullptr;
  const ui::Text* text = t ? t->GetComponent<ui::Text>() : nullptr;
  return b && b->active_self() && text ? text->text() : std::string();
}

void TMBUIPigCatUI::SetSpeechText(const std::string& text) {
  SceneObject* b = SpeeachBubbleGO.get();
  if (!b) return;
  pw::Show(b, true);
  if (SceneObject* layer = b->FindChild("AnimationLayer")) {
    if (auto* anim = layer->GetComponent<engine::Animation>()) {
      anim->Rewind();
      anim->Play();
    }
    pw::SetMarkup(pw::Label(layer, "Text", {}, {}), text);
  }
}

void TMBUIPigCatUI::Update() {
  const double now = engine::Time::Current().time_double();
  if (now - lastUpdate_ <= updateInterval) return;
  lastUpdate_ = now;
  UpdateTime();
}

void TMBUIPigCatUI::UpdateTime() {
  TMBGlobalPigCatContainer* pig = pw::PigCats();
  ui::Text* label = TimeLabel.get();
  if (!pig || !label) return;
  if (state::OwnSceneShown()) {
    if (pig->CurrentQuest.ComponentEntries.empty()) return;
    const int32_t left = static_cast<int32_t>(std::clamp(state::CoolTime(pig->LocalExpireTime()), 0.0, 1e9));
    label->set_text(TMBLocalizedFormat("@PigCat_RemainCoolTime", TMBGlobalUtil::MakeTimeString(left)));
  } else if (TMBFriendPigCatInfo* info = pig->CurrentVisitInfo()) {
    const int32_t left = static_cast<int32_t>(std::clamp(state::CoolTime(info->expireTime), 0.0, 1e9));
    label->set_text(TMBGlobalUtil::MakeTimeString(left));
  }
}

void TMBUIPigCatUI::OnClickComplete() {
  if (TMBControllerPigcat* c = TMBControllerPigcat::Instance()) c->ReqComplete();
}

void TMBUIPigCatUI::FeedPigCatByGem(SceneObject* inside) {
  for (engine::Transform* t = inside ? &inside->transform() : nullptr; t; t = t->parent())
    if (auto* row = t->object().GetComponent<TMBUIPigCatComponentItem>()) {
      row->finishNow();
      return;
    }
}

void TMBUIPigCatUI::OnPigCatStateChanged(TMBPigCatState state) {
  if (state == TMBPigCatState::Failed) {
    OnClickClose();
    return;
  }
  if (state == TMBPigCatState::Finished)
    if (ui::Button* c = completeButton.get(); c && state::OwnSceneShown()) c->set_interactable(true);
  pw::Show(remainTimeObj.get(), state == TMBPigCatState::Started);
}

void TMBUIPigCatUI::OnPigCatComponentListChanged() {
  TMBGlobalPigCatContainer* pig = pw::PigCats();
  const TMBPigCatState s = pig ? pig->State() : TMBPigCatState::Unavailable;
  // The finished list stays on screen until the window closes, though the next visit's has come.
  if (s == TMBPigCatState::Waiting || s == TMBPigCatState::Finished) return;
  Refresh();
}

void TMBUIPigCatUI::OnPigCatFriendComponentListChanged(const std::string& friendKakaoId) {
  Refresh();
  TMBGlobalPigCatContainer* pig = pw::PigCats();
  if (!pig) return;
  auto it = pig->FriendPigCatInfos.find(friendKakaoId);
  const TMBFriendPigCatInfo* info = it == pig->FriendPigCatInfos.end() ? nullptr : it->second.get();
  if (!info || info->State != TMBPigCatState::Started || !info->ComponentEntries) return;
  const bool asks =
      std::any_of(info->ComponentEntries->begin(), info->ComponentEntries->end(),
                  [](const TMBPigCatComponentEntry& e) { return !e.IsComplete() && e.help == "Y"; });
  if (!asks) return;
  if (TMBGlobalUserInfo* u = GlobalUserInfo())
    if (TMBFriendPtr f = u->MyInfo.FindFriend(friendKakaoId)) f->SetPigCatEnabled(true);
}

void TMBUIPigCatUI::OnPigCatFeedSucceeded(int64_t pcguid, const std::optional<int32_t>& money,
                                          int32_t deltaMoney, int32_t bell, int32_t deltaBell, int32_t,
                                          int32_t) {
  TMBGlobalPigCatContainer* pig = pw::PigCats();
  if (!pig || !state::OwnSceneShown()) return;
  TMBUIPigCatList* list = componentList.get();
  TMBUIPigCatComponentItem* row = list ? list->Row(pcguid) : nullptr;
  for (const TMBPigCatComponentEntry& e : pig->CurrentQuest.ComponentEntries)
    if (e.pcguid == pcguid) {
      // A component a friend fed plays no show.
      if (e.fromKakaoId.empty()) StartShow(row, e.itemid, money, deltaMoney, bell, deltaBell, {});
      return;
    }
}

void TMBUIPigCatUI::OnPigCatFriendFeedSucceeded(int64_t pcguid, int32_t money, int32_t deltaMoney,
                                                int32_t bell, int32_t deltaBell, int32_t, int32_t,
                                                const std::vector<const Item*>& items) {
  TMBGlobalPigCatContainer* pig = pw::PigCats();
  TMBFriendPigCatInfo* info = pig ? pig->CurrentVisitInfo() : nullptr;
  if (!info || !info->ComponentEntries) return;
  TMBUIPigCatList* list = componentList.get();
  TMBUIPigCatComponentItem* row = list ? list->Row(pcguid) : nullptr;
  for (const TMBPigCatComponentEntry& e : *info->ComponentEntries)
    if (e.pcguid == pcguid) {
      StartShow(row, e.itemid, money, deltaMoney, bell, deltaBell, items);
      return;
    }
}

void TMBUIPigCatUI::StartShow(TMBUIPigCatComponentItem* row, int32_t itemId, std::optional<int32_t> money,
                              int32_t deltaMoney, int32_t bell, int32_t deltaBell,
                              const std::vector<const Item*>& items) {
  if (!object().active_in_hierarchy()) return;
  // What each given item changes against the stack still held under its iguid: the reply's stacks are
  // applied after the event.
  std::vector<std::pair<int32_t, int32_t>> changes;
  TMBGameContextBinder* ctx = TMBGameContextBinder::instance();
  TMBGlobalInventory* inv = ctx ? ctx->inventory() : nullptr;
  for (const Item* i : items) {
    if (!i) continue;
    const TMBInventoryItem* held = inv ? inv->GetItem(i->Iguid()) : nullptr;
    const int32_t change = i->Cnt() - (held ? held->cnt : 0);
    if (std::none_of(changes.begin(), changes.end(), [&](const auto& c) { return c.first == i->Itemid(); }))
      changes.emplace_back(i->Itemid(), change);
  }
  if (show_.IsRunning()) StopRoutine(show_);
  ++showsStarted_;
  show_ = StartRoutine(Show(row, itemId, money, deltaMoney, bell, deltaBell, std::move(changes)));
}

engine::Routine TMBUIPigCatUI::Show(engine::ObjectRef<TMBUIPigCatComponentItem> row, int32_t itemId,
                                    std::optional<int32_t> money, int32_t deltaMoney, int32_t bell,
                                    int32_t deltaBell, std::vector<std::pair<int32_t, int32_t>> changes) {
  TMBPigCatControl* control = pigcatCtrl.get();
  SceneObject* pig = control ? control->PigCat() : nullptr;
  if (pig && TMBMetaDataBinder::instance().itemMetaData().GetData(itemId))
    if (TMBUIObjectPool* pool = TMBUIObjectPool::instance())
      if (auto* effect = pool->Get<TMBUIRewardEffect>()) {
        effect->SetItemIcon(itemId);
        effect->popPositionOffset = {50, 50};
        effect->SetDepth(1200);
        effect->reachEffectPath.clear();
        effect->onDestroyed = nullptr;
        effect->SetScore(0, engine::Color::white());
        const Vector3 from = row ? row->transform().position() : transform().position();
        effect->Initialize(from, true, pig->transform().position() + Vector3{0, 0.6f, 0}, false, false);
      }
  co_await engine::WaitSeconds{kShowFlightSeconds};
  control = pigcatCtrl.get();
  if (control) control->EatAnimation();
  if (TMBGlobalPigCatContainer* pc = pw::PigCats()) {
    const float done = state::OwnSceneShown() ? pc->CompletePercentage() : 0;
    SetSpeechText(TMBLocalization::Get(done >= 1 ? "@PigCatUIFeedComplete"
                                                 : (done < 0.7f ? "@PigCatUIFeed1" : "@PigCatUIFeed2")));
  }
  co_await engine::WaitSeconds{kShowEatSeconds};
  control = pigcatCtrl.get();
  pig = control ? control->PigCat() : nullptr;
  if (!pig) co_return;
  TMBUIBinder* binder = TMBUIBinder::Existing();
  TMBGlobalCatSkillContainer* skills = pw::Skills();
  if (deltaBell > 0 && skills && skills->IsContainPassiveSkill(PASSIVE_PIGCAT_BELL)) {
    TMBGameContextBinder* ctx = TMBGameContextBinder::instance();
    TMBGlobalCatContainer* cats = ctx ? ctx->catContainer() : nullptr;
    SceneObject* target = binder ? binder->rewardBellTarget.get() : nullptr;
    for (const TMBCatSkillInfo& s : *skills->GetPassiveSkill(PASSIVE_PIGCAT_BELL)) {
      const float bonus = s.value * static_cast<float>(s.level);
      if (!(bonus > 0)) continue;
      const int32_t whole = static_cast<int32_t>(bonus);
      TMBCatPropertyPtr cat = cats ? cats->GetCatProperty(s.ownerUid) : nullptr;
      if (cat && target) {
        const TMBCatMetaData* kind = TMBMetaDataBinder::instance().itemMetaData().GetCatData(cat->catId);
        TMBControllerReward::CreateCatPassiveSkillReward(
            pig->transform().position(), target->transform().position(), true,
            kind ? kind->icon : std::string(), TMBPassiveSkillBonusRewardType::Bell, whole);
      }
      deltaBell -= whole;
    }
  }
  if (TMBControllerReward* reward = TMBControllerReward::instance()) {
    reward->CreateMoney(pig, deltaMoney, money).TopMost();
    reward->CreateBell(pig, deltaBell, bell).TopMost();
    for (const auto& [id, change] : changes)
      if (id == pw::kScissors) reward->CreateScissor(pig, change).TopMost();
  }
}

void TMBUIPigCatUI::OnPigCatCompleted() {
  if (SceneObject* p = completeEffectParent.get()) {
    p->SetActive(true);
    if (TMBControllerSound* s = TMBControllerSound::instance()) s->Play(pw::kCompleteSound);
  }
  StartRoutine("CloseLater", CloseLater());
}

engine::Routine TMBUIPigCatUI::CloseLater() {
  co_await engine::WaitSeconds{kCloseAfterCompletion};
  OnClickClose();
}

// ---- TMBUIPigCatSuccessUI ----

TMBUIPigCatSuccessUI::TMBUIPigCatSuccessUI() {
  _identifier = "PigCatSuccess";
  AnswerMessage("OnClickClose", &TMBUIPigCatSuccessUI::OnClickClose);
}

TMBUIPigCatSuccessUI::TMBUIPigCatSuccessUI(const TMBUIPigCatSuccessUI& o)
    : engine::ComponentOf<TMBUIPigCatSuccessUI, TMBUIWindowBase>(o) {
  AnswerMessage("OnClickClose", &TMBUIPigCatSuccessUI::OnClickClose);
}

void TMBUIPigCatSuccessUI::Awake() {
  _router = GlobalRouter();
  SceneObject* root = &object();
  pw::Frame(root, {560, 520});
  bellLabel = pw::Label(root, "BellLabel", {0, 150}, {400, 48}, 30);
  ui::RectTransform* panel = pw::Part(root, "ProductIconPanel", {0, 20}, {540, 100});
  productIconPanel = panel->object().GetComponent<TMBUIProductIconPanel>();
  if (!productIconPanel) productIconPanel = panel->object().AddComponent<TMBUIProductIconPanel>();
  completeEffectParent = pw::Obj(pw::Part(root, "CompleteEffect", {0, 0}, {560, 520}));
  collectButton = pw::Press(root, "Collect", {0, -180}, {220, 70});
  pw::Label(&collectButton->object(), "Caption", {0, 0}, {200, 60}, 26)
      ->set_text(TMBLocalization::Get("@PigCatUIComplete"));
  closeButton = pw::CloseButton(*this, {250, 230});
  engine::ObjectRef<TMBUIPigCatSuccessUI> self(this);
  collectButton->on_click().AddListener([self] {
    if (TMBUIPigCatSuccessUI* me = self.get()) me->OnPigCatComplete();
  });
  if (_router)
    subscriptions_.On(_router->evt_AllWindowsClose, this, &TMBUIPigCatSuccessUI::OnClickClose)
        .On(_router->evt_PigCatCompleted, this, &TMBUIPigCatSuccessUI::OnPigCatCompleted);
}

void TMBUIPigCatSuccessUI::OnEnable() {
  TMBUIWindowBase::OnEnable();
  shown_ = true;
  TMBKilnUI::BeginModal(&object(), object().GetComponent<ui::Canvas>());
  pw::Show(completeEffectParent.get(), false);
  TMBGlobalPigCatContainer* pig = pw::PigCats();
  if (ui::Text* b = bellLabel.get())
    b->set_text(TMBLocalizedFormat("@PigCatBellCountFormat", pig ? pig->RewardBellMax : 0));
  if (_router) _router->evt_ShowGlobalBottomButtons.Fire(false);
  pw::FocusOnTagged("PigCat", TMBControllerCamera::FocusTypes::PigCat);
  if (_router) {
    _router->evt_GlobalDialogActivated.Fire(&object());
    _router->evt_PigCatUIOpened.Fire(true);
  }
}

void TMBUIPigCatSuccessUI::OnDisable() {
  TMBKilnUI::EndModal(&object());
  TMBUIWindowBase::OnDisable();
  StopRoutine("CloseLater");
  if (shown_ && !TMBGlobalBinder::IsShuttingDown()) pw::Announce(_router, &object(), false);
  shown_ = false;
}

void TMBUIPigCatSuccessUI::OnDestroy() {
  subscriptions_.Clear();
  TMBUIWindowBase::OnDestroy();
}

void TMBUIPigCatSuccessUI::OnClickClose() {
  if (!_active) return;
  TMBUIWindowBase::OnClickClose();
  pw::RollBackCamera();
}

void TMBUIPigCatSuccessUI::OnPigCatComplete() {
  if (TMBControllerPigcat* c = TMBControllerPigcat::Instance()) c->ReqComplete();
}

void TMBUIPigCatSuccessUI::OnPigCatCompleted() {
  pw::Show(completeEffectParent.get(), true);
  if (TMBControllerSound* s = TMBControllerSound::instance()) s->Play(pw::kCompleteSound);
  StartRoutine("CloseLater", CloseLater());
}

engine::Routine TMBUIPigCatSuccessUI::CloseLater() {
  co_await engine::WaitSeconds{TMBUIPigCatUI::kCloseAfterCompletion};
  OnClickClose();
}

// ---- TMBUIPigCatFailureUI ----

TMBUIPigCatFailureUI::TMBUIPigCatFailureUI() {
  _identifier = "PigCatFailure";
  AnswerMessage("OnClickClose", &TMBUIPigCatFailureUI::OnClickClose);
}

TMBUIPigCatFailureUI::TMBUIPigCatFailureUI(const TMBUIPigCatFailureUI& o)
    : engine::ComponentOf<TMBUIPigCatFailureUI, TMBUIWindowBase>(o), updateInterval(o.updateInterval) {
  AnswerMessage("OnClickClose", &TMBUIPigCatFailureUI::OnClickClose);
}

void TMBUIPigCatFailureUI::Awake() {
  _router = GlobalRouter();
  SceneObject* root = &object();
  pw::Frame(root, {560, 560});
  TimeLabel = pw::Label(root, "TimeLabel", {0, 190}, {400, 44}, 28);
  ui::RectTransform* bubble = pw::Part(root, "SpeechBubble", {0, 120}, {400, 60});
  speechBubbleGO = pw::Obj(bubble);
  pw::Label(&bubble->object(), "Text", {0, 0}, {380, 56}, 22)
      ->set_text(TMBLocalization::Get("@PigCatFailure"));
  ui::RectTransform* panel = pw::Part(root, "ProductIconPanel", {0, 20}, {540, 100});
  productIconPanel = panel->object().GetComponent<TMBUIProductIconPanel>();
  if (!productIconPanel) productIconPanel = panel->object().AddComponent<TMBUIProductIconPanel>();
  skillText = pw::Label(root, "SkillText", {0, -70}, {480, 40}, 20);
  finishNowButton = pw::Press(root, "FinishNow", {0, -190}, {240, 72});
  finishNowNumCash = pw::Label(&finishNowButton->object(), "Cash", {20, 0}, {160, 56}, 26);
  closeButton = pw::CloseButton(*this, {250, 250});
  engine::ObjectRef<TMBUIPigCatFailureUI> self(this);
  finishNowButton->on_click().AddListener([self] {
    if (TMBUIPigCatFailureUI* me = self.get()) me->OnClickFinishNow();
  });
  if (_router)
    subscriptions_.On(_router->evt_PigCatStateChanged, this, &TMBUIPigCatFailureUI::OnPigCatStateChanged);
}

void TMBUIPigCatFailureUI::OnEnable() {
  TMBUIWindowBase::OnEnable();
  shown_ = true;
  TMBKilnUI::BeginModal(&object(), object().GetComponent<ui::Canvas>());
  TMBGlobalPigCatContainer* pig = pw::PigCats();
  pw::Show(speechBubbleGO.get(), pig && pig->LocalState() == TMBPigCatState::Failed);
  if (_router) _router->evt_ShowGlobalBottomButtons.Fire(false);
  pw::FocusOnTagged("PigCatSign", TMBControllerCamera::FocusTypes::PigCatSign);
  // What the cats' cool-time skill takes off the wait.
  std::string skill;
  TMBGlobalCatSkillContainer* skills = pw::Skills();
  if (skills && skills->IsContainPassiveSkill(PASSIVE_PIGCAT_COOLTIME_PER))
    if (const TMBPassiveSkillMetaData* desc =
            TMBMetaDataBinder::instance().passiveSkillMetaData().GetData(PASSIVE_PIGCAT_COOLTIME_PER)) {
      const float cool =
          TMBMetaDataBinder::instance().constTableMetaData().GetConstantFloat("DEFAULT_PIGCAT_COOL_TIME");
      const float change = std::abs(skills->GetSkillValue(PASSIVE_PIGCAT_COOLTIME_PER, cool));
      skill =
          TMBFormat(TMBLocalization::Get(desc->additionalDescription),
                    TMBGlobalUtil::AddKoreanIKA(TMBGlobalUtil::MakeTimeString(static_cast<int32_t>(change))));
    }
  if (ui::Text* t = skillText.get()) {
    t->set_text(skill);
    pw::Show(&t->object(), !skill.empty());
  }
  lastUpdate_ = -1e9;
  UpdateLabels();
  if (_router) {
    _router->evt_GlobalDialogActivated.Fire(&object());
    _router->evt_PigCatUIOpened.Fire(true);
  }
}

void TMBUIPigCatFailureUI::OnDisable() {
  TMBKilnUI::EndModal(&object());
  TMBUIWindowBase::OnDisable();
  pw::Show(speechBubbleGO.get(), false);
  if (shown_ && !TMBGlobalBinder::IsShuttingDown() && _router) {
    _router->evt_ShowGlobalBottomButtons.Fire(true);
    _router->evt_GlobalDialogDeactivated.Fire(&object());
    _router->evt_PopupEventClose.Fire(TMBPopupEvent_Type::PigCatFail);
    _router->evt_PigCatUIOpened.Fire(false);
  }
  shown_ = false;
}

void TMBUIPigCatFailureUI::OnDestroy() {
  subscriptions_.Clear();
  TMBUIWindowBase::OnDestroy();
}

void TMBUIPigCatFailureUI::OnClickClose() {
  if (!_active) return;
  TMBUIWindowBase::OnClickClose();
  pw::RollBackCamera();
}

int32_t TMBUIPigCatFailureUI::finishNowRequiredCash() const {
  TMBGlobalPigCatContainer* pig = pw::PigCats();
  if (!pig) return 0;
  return pigcat_ui::StartPrice(
      state::CoolTime(pig->LocalExpireTime()),
      TMBMetaDataBinder::instance().constTableMetaData().GetConstantFloat("PIGCAT_CASH"));
}

void TMBUIPigCatFailureUI::finishNow() {
  const int32_t price = finishNowRequiredCash();
  TMBNetwork* net = ExistingNetwork();
  if (!net || pw::Gems() < price) return;
  net->ReqStartPigCat(price);
  OnClickClose();
}

void TMBUIPigCatFailureUI::OnClickFinishNow() {
  TMBControllerModalWindow* windows = TMBControllerModalWindow::instance();
  if (!windows) return;
  using Types = TMBControllerModalWindow::Types;
  if (pw::Gems() < finishNowRequiredCash()) {
    windows->EnqueueWindow(Types::NotEnoughCash, std::make_shared<TMBWindowData>());
    return;
  }
  engine::ObjectRef<TMBUIPigCatFailureUI> self(this);
  std::function<int32_t()> provider = [self] {
    TMBUIPigCatFailureUI* me = self.get();
    return me ? me->finishNowRequiredCash() : 0;
  };
  std::function<void()> action = [self] {
    if (TMBUIPigCatFailureUI* me = self.get()) me->finishNow();
  };
  windows->EnqueueWindow(Types::FinishNow, std::make_shared<TMBWindowData>(TMBWindowData{provider, action}));
}

void TMBUIPigCatFailureUI::Update() {
  const double now = engine::Time::Current().time_double();
  if (now - lastUpdate_ < updateInterval) return;
  UpdateLabels();
}

void TMBUIPigCatFailureUI::UpdateLabels() {
  lastUpdate_ = engine::Time::Current().time_double();
  TMBGlobalPigCatContainer* pig = pw::PigCats();
  if (!pig) return;
  // The container always holds a current visit, planned or not: the wait and its price always show.
  if (state::OwnSceneShown() && TimeLabel) {
    const int32_t left = static_cast<int32_t>(std::clamp(state::CoolTime(pig->LocalExpireTime()), 0.0, 1e9));
    TimeLabel->set_text(TMBGlobalUtil::MakeTimeString(left));
  }
  if (ui::Text* cash = finishNowNumCash.get()) cash->set_text(std::to_string(finishNowRequiredCash()));
}

void TMBUIPigCatFailureUI::OnPigCatStateChanged(TMBPigCatState state) {
  if (state == TMBPigCatState::Started) OnClickClose();
}

}  // namespace tmb

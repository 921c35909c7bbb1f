// The main window's list of the visit's products: a row each, with its feeding, help and shortcut
// buttons, and the list that scrolls them.

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <utility>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/text.h"
#include "data/state/game_context_binder.h"
#include "data/state/inventory.h"
#include "data/state/state_common.h"
#include "data/tables/item_meta_data.h"
#include "engine/scene_object.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/pigcat/pigcat_window_parts.h"
#include "features/pigcat/pigcat_windows.h"
#include "features/quests/shortcut.h"
#include "protocol/front/network.h"
#include "protocol/messages_fwd.tmb.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/framework/modal_window_controller.h"
#include "ui/windows/framework/native_atlas.h"
#include "ui/windows/framework/picture_marks.h"
#include "world/house/house_checks.h"

namespace tmb {

using namespace pigcat_win::names;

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
  TMBPictureMark::ColorFill(root->FindChild("Background"));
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

}  // namespace tmb

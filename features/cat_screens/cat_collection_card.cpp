/*
 * Fills one card of the cat collection book with either a cat or a quest reward, and decides when
 * the book's menu button shows and carries its badge. Initialize finds the card's parts and must
 * run first; after that Set or SetReward may be called again and again, each starting from
 * ResetCard so that nothing of the former content stays visible. Clicks ask, send a request and
 * disable their button, and the router's events free it again. The preview goes from the stage's
 * camera through a texture of the card's own to a raw image. The menu button works apart from the
 * cards, from quest and item data.
 */
#include "features/cat_screens/cat_collection_card.h"

#include <algorithm>
#include <cmath>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/text.h"
#include "data/state/cat_containers.h"
#include "data/state/user_info.h"
#include "data/tables/cat_enums.h"
#include "data/tables/item_rows.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/shop_tables.h"
#include "engine/camera.h"
#include "engine/media/rendering.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/cat_screens/cat_collection_window.h"
#include "features/cat_screens/cat_screens_support.h"
#include "features/cats/cat_keeping.h"
#include "features/quests/quest_collection.h"
#include "features/quests/quest_context.h"
#include "features/rewards/popup_event.h"
#include "protocol/quest.tmb.h"
#include "ui/windows/framework/full_screen_frame.h"
#include "ui/windows/framework/icon_road.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/framework/modal_window_controller.h"
#include "ui/windows/framework/native_atlas.h"
#include "ui/windows/framework/picture_marks.h"
#include "world/cats/cat_candidate.h"
#include "world/cats/cat_showcase.h"

namespace tmb {

namespace ui = engine::ui;
namespace cs = cat_screens;
using engine::SceneObject;

namespace {

// Reply ids that OnPacketReceived compares with; the id of a claim's reply comes from its protocol
// class instead.
constexpr int32_t kStoreReply = 728;
constexpr int32_t kDeployReply = 730;

// The child is looked up first, so a template without this path gives null and never reaches
// LabelOf. The card's fields may therefore be empty, and their users test them.
ui::Text* CardLabel(SceneObject* root, const char* path) {
  return root && root->FindChild(path) ? frame_parts::LabelOf(root, path) : nullptr;
}

ui::Image* CardImage(SceneObject* root, const char* path) {
  return root && root->FindChild(path) ? frame_parts::ImageOf(root, path) : nullptr;
}

// Returns null when the template lacks the button, and then no listener is added. The font goes
// only to a child named "Label"; a null font leaves that label as it is.
ui::Button* CardButton(SceneObject* root, const char* path, std::function<void()> click,
                       const std::shared_ptr<ui::Font>& font) {
  SceneObject* o = root ? root->FindChild(path) : nullptr;
  if (!o) return nullptr;
  ui::Button* b = frame_parts::ButtonOf(root, path);
  if (b && click) b->on_click().AddListener(std::move(click));
  if (o->FindChild("Label"))
    if (ui::Text* label = frame_parts::LabelOf(o, "Label"); label && font) TMBKilnUI::ApplyFont(label, font);
  return b;
}

void Show(const engine::ObjectRef<SceneObject>& o, bool on) {
  if (SceneObject* s = o.get()) s->SetActive(on);
}

template <class C>
void ShowPart(const engine::ObjectRef<C>& c, bool on) {
  if (C* p = c.get()) p->object().SetActive(on);
}

// Changes only whether the button takes touches; whether it is seen is set apart, by ShowPart. A
// button can thus be shown but dead, as the reward's is before its quest is done.
void Clickable(const engine::ObjectRef<ui::Button>& b, bool on) {
  if (ui::Button* button = b.get()) button->set_interactable(on);
}

}  // namespace

// ---- the card ----

int32_t TMBUICatCollectionItem::GetQuestId(int32_t catId) {
  // A kind whose getQuestId is 0, or an id with no kind at all, falls back to catId + 1000000: cat
  // 12 without a quest of its own gives 1000012.
  const TMBCatMetaData* kind = cs::Kind(catId);
  return kind && kind->getQuestId != 0 ? kind->getQuestId : catId + 1000000;
}

// Runs once per card: a second run would add every click listener and subscription again. Either
// font may be null, and the labels meant for it then keep their own. Without a stage the card
// makes no texture, and Set shows icons instead of previews.
void TMBUICatCollectionItem::Initialize(std::shared_ptr<ui::Font> messageFont,
                                        std::shared_ptr<ui::Font> collectionFont, TMBCatCollection* stage) {
  SceneObject* root = &object();
  background_ = CardImage(root, "Box");
  catIcon_ = CardImage(root, "CatIcon");
  levelFill_ = CardImage(root, "LevelProgress");
  if (ui::Image* fill = levelFill_.get()) {
    fill->set_type(ui::ImageType::kFilled);
    fill->set_fill_method(ui::FillMethod::kHorizontal);
    // The level bar is its colour, filled to the level.
    TMBPictureMark::ColorFill(&fill->object());
  }
  rewardIcon_ = CardImage(root, "Reward/Icon");
  rewardGlow_ = CardImage(root, "RewardAlarmEffect");
  // The reward's icon and glow are the template's pictures.
  for (ui::Image* art : {rewardIcon_.get(), rewardGlow_.get()})
    if (art && !art->sprite()) frame_parts::NoArtYet(&art->object());
  if (SceneObject* p = root->FindChild("Preview")) {
    auto* raw = p->GetComponent<ui::RawImage>();
    preview_ = raw ? raw : p->AddComponent<ui::RawImage>();
  }
  catName_ = CardLabel(root, "CatName");
  rewardLabel_ = CardLabel(root, "Reward/Label");
  price_ = CardLabel(root, "BuyButton/Price");
  if (ui::Text* t = catName_.get()) {
    if (collectionFont) TMBKilnUI::ApplyFont(t, collectionFont);
    // A name the player gave is shown as written.
    t->set_rich_text(false);
  }
  if (ui::Text* t = rewardLabel_.get(); t && messageFont) TMBKilnUI::ApplyFont(t, messageFont);
  if (ui::Text* t = price_.get(); t && collectionFont) TMBKilnUI::ApplyFont(t, collectionFont);
  visitIcon_ = root->FindChild("VisitIcon");
  storeIcon_ = root->FindChild("StoreIcon");
  eventIcon_ = root->FindChild("EventIcon");
  newIcon_ = root->FindChild("NewIcon");
  reward_ = root->FindChild("Reward");
  rewardComplete_ = root->FindChild("Reward/Complete");
  // The click handlers hold this reference, not the bare pointer, so a click that arrives after
  // the card is gone does nothing.
  engine::ObjectRef<TMBUICatCollectionItem> self(this);
  auto on = [self](void (TMBUICatCollectionItem::*action)()) {
    return [self, action] {
      if (TMBUICatCollectionItem* card = self.get()) (card->*action)();
    };
  };
  // The whole box is the button that opens the details. A template whose box has no Button
  // component gets one here.
  if (ui::Image* box = background_.get()) {
    select_ = box->object().GetComponent<ui::Button>();
    if (!select_) select_ = TMBKilnUI::Button(box, nullptr, nullptr, nullptr);
    select_->on_click().AddListener(on(&TMBUICatCollectionItem::OnClickDetail));
  }
  storeButton_ = CardButton(root, "StoreButton", on(&TMBUICatCollectionItem::OnClickStore), messageFont);
  returnButton_ = CardButton(root, "ReturnButton", on(&TMBUICatCollectionItem::OnClickReturn), messageFont);
  getButton_ = CardButton(root, "GetButton", on(&TMBUICatCollectionItem::OnClickGet), messageFont);
  buyButton_ = CardButton(root, "BuyButton", on(&TMBUICatCollectionItem::OnClickBuy), messageFont);
  luckyBoxButton_ =
      CardButton(root, "LuckyBoxButton", on(&TMBUICatCollectionItem::OnClickLuckyBox), messageFont);
  rewardButton_ = CardButton(root, "RewardButton", on(&TMBUICatCollectionItem::OnClickReward), messageFont);
  if (SceneObject* g = getButton_ ? getButton_->object().FindChild("Label") : nullptr)
    frame_parts::LabelOf(g, "")->set_text(TMBLocalization::Get("@Collection_DetailInfo_Get"));
  if (SceneObject* l = luckyBoxButton_ ? luckyBoxButton_->object().FindChild("Label") : nullptr)
    frame_parts::LabelOf(l, "")->set_text(TMBLocalization::Get("@Collection_DetailInfo_LuckyBox"));
  // Only the buttons take touches: the pictures and labels over the box let them through to it.
  for (ui::Graphic* g :
       {static_cast<ui::Graphic*>(catIcon_.get()), static_cast<ui::Graphic*>(levelFill_.get()),
        static_cast<ui::Graphic*>(rewardIcon_.get()), static_cast<ui::Graphic*>(rewardGlow_.get()),
        static_cast<ui::Graphic*>(preview_.get()), static_cast<ui::Graphic*>(catName_.get()),
        static_cast<ui::Graphic*>(rewardLabel_.get())})
    if (g) g->set_raycast_target(false);
  collection_ = stage;
  if (stage) {
    // Each card has its own texture, and the stage's camera draws into the one it was given last.
    // OwnsPreview relies on this to tell which card the stage serves.
    texture_ = std::make_shared<engine::RenderTexture>(TextureSize, TextureSize, 24);
    stage->object().SetActive(true);
    if (engine::Camera* camera = stage->RenderTextureCamera()) {
      camera->set_target_texture(texture_);
      // It draws only while a cat is shown.
      camera->set_enabled(false);
    }
    if (ui::RawImage* p = preview_.get()) p->set_texture(texture_);
  }
  if (TMBGlobalEventRouter* r = cs::Router()) {
    subscriptions_.On(r->evt_CatStored, this, &TMBUICatCollectionItem::OnCatStored)
        .On(r->evt_CatDeployed, this, &TMBUICatCollectionItem::OnCatDeployed)
        .On(r->evt_NetworkPacketReceived, this, &TMBUICatCollectionItem::OnPacketReceived);
  }
  // Comes last because it hides parts through the references filled above, and because it clears
  // the stage only when OwnsPreview holds, which needs the camera to have this card's texture.
  ResetCard(false);
}

// True while the stage's camera still draws into this card's texture. If another card is
// initialized with the same stage, it takes the camera over, and from then on this card's reset,
// disable and destroy leave the stage alone. It is also false before Initialize, so OnEnable may
// run earlier.
bool TMBUICatCollectionItem::OwnsPreview() const {
  TMBCatCollection* stage = collection_.get();
  engine::Camera* camera = stage ? stage->RenderTextureCamera() : nullptr;
  return camera && texture_ && camera->target_texture() == texture_;
}

// Brings the card to a blank state. hasPreview tells that Set is about to put a new cat on the
// stage: the stage is then not cleared and its camera is turned on. With false the stage is
// emptied and the camera stops drawing.
void TMBUICatCollectionItem::ResetCard(bool hasPreview) {
  cat_.reset();
  qguid_ = 0;
  rewardQuest_ = 0;
  rewardShown_ = false;
  if (OwnsPreview()) {
    TMBCatCollection* stage = collection_.get();
    if (!hasPreview) stage->Reset();
    stage->RenderTextureCamera()->set_enabled(hasPreview);
  }
  // An icon still on its way belongs to the cat shown before.
  TMBIconRoad::Drop(catIcon_.get());
  ShowPart(catIcon_, false);
  ShowPart(preview_, false);
  ShowPart(levelFill_, false);
  Clickable(select_, false);
  if (ui::Text* t = catName_.get()) t->set_text("");
  for (auto* o : {&visitIcon_, &storeIcon_, &eventIcon_, &newIcon_, &reward_}) Show(*o, false);
  ShowPart(rewardGlow_, false);
  // A request sent for the cat shown before may have left one of these two disabled, so they are
  // made live again before they are hidden. ShowLocked and SetReward set the state of the get,
  // lucky box and reward buttons themselves whenever they show them.
  Clickable(storeButton_, true);
  Clickable(returnButton_, true);
  for (auto* b : {&storeButton_, &returnButton_, &getButton_, &buyButton_, &luckyBoxButton_, &rewardButton_})
    ShowPart(*b, false);
  // The default box, which also stays on a card whose cat or quest is unknown. Set and SetReward
  // put their own over it.
  SetBox("Collection_Box02");
}

// Shows a cat, owned or not; a cuid of 0 means the player does not own it. A null cat, or one
// whose catId has no kind, leaves the card blank. The pointer is taken by value, so the cat
// survives the cat_.reset() in ResetCard even when the card is given the cat it already shows.
void TMBUICatCollectionItem::Set(std::shared_ptr<TMBCatProperty> cat) {
  const TMBCatMetaData* kind = cat ? cs::Kind(cat->catId) : nullptr;
  if (!cat || !kind) {
    ResetCard(false);
    return;
  }
  // The preview needs both a resName and a stage; if either is missing, the card falls back to the
  // flat icon.
  const bool hasPreview = !kind->resName.empty() && collection_.get();
  ResetCard(hasPreview);
  cat_ = std::move(cat);
  const bool owned = cat_->cuid != 0;
  // The type picks a pair of boxes and ownership picks one of the pair: a rare cat gets Box03 when
  // owned and Box04 when not. Types other than normal and rare, such as the cash and event ones,
  // share the last pair.
  switch (kind->catType) {
    case CAT_TYPE_NORMAL:
      SetBox(owned ? "Collection_Box01" : "Collection_Box02");
      break;
    case CAT_TYPE_RARE:
      SetBox(owned ? "Collection_Box03" : "Collection_Box04");
      break;
    default:
      SetBox(owned ? "Collection_Box05" : "Collection_Box06");
      break;
  }
  if (ui::Text* t = catName_.get()) t->set_text(cat_->Name());
  Show(newIcon_, kind->IsNew());
  Clickable(select_, !kind->resName.empty());
  if (hasPreview) {
    collection_->Set(cat_.get(), nullptr);
    ShowPart(preview_, true);
  } else {
    ShowIcon();
  }
  // A cat not owned ends here, so its level bar, store icon and store and return buttons stay
  // hidden as ResetCard left them.
  if (!owned) {
    ShowLocked();
    return;
  }
  if (ui::Image* fill = levelFill_.get()) {
    // The bar is full at level 10: level 4 fills 0.4 of it, and level 12 gives 1.2, which is
    // clamped to 1.
    fill->set_fill_amount(std::clamp(static_cast<float>(cat_->Level()) / 10.0f, 0.0f, 1.0f));
    fill->object().SetActive(true);
  }
  Show(storeIcon_, cat_->isStored);
  // Exactly one of the two buttons is shown, by isStored. The click handlers test the same flag
  // again, since the cat may have changed while the card was up.
  ShowPart(returnButton_, cat_->isStored);
  ShowPart(storeButton_, !cat_->isStored);
}

// Chooses how a cat not owned can be had. A cash cat shows the buy button with its price if the
// shop has an entry for it, else the lucky box button if it is a prize there, else no button.
// Other types show the get button, which takes touches only when the cat's quest exists and is
// ready.
void TMBUICatCollectionItem::ShowLocked() {
  const TMBCatMetaData* kind = cs::Kind(cat_->catId);
  if (!kind) return;
  Show(visitIcon_, TMBCatCandidate::Contains(cat_->catId));
  if (kind->catType == CAT_TYPE_CASH_RARE) {
    if (const TMBShopData* entry = cs::ShopEntryOf(kind->itemId)) {
      if (ui::Text* p = price_.get()) p->set_text(std::to_string(entry->buy_price));
      ShowPart(buyButton_, true);
    } else if (cs::LuckyPrizeOf(kind->itemId)) {
      ShowPart(luckyBoxButton_, true);
      Clickable(luckyBoxButton_, cs::OwnsLuckyCat());
    }
    return;
  }
  Show(eventIcon_, kind->catType == CAT_TYPE_EVENT_RARE);
  ShowPart(getButton_, true);
  const int32_t questId = GetQuestId(kind->itemId);
  Clickable(getButton_, cs::QuestOf(questId) && cs::QuestReady(questId));
}

void TMBUICatCollectionItem::ShowIcon() {
  const TMBCatMetaData* kind = cat_ ? cs::Kind(cat_->catId) : nullptr;
  ui::Image* i = catIcon_.get();
  if (!kind || kind->icon.empty() || !i) return;
  const std::string atlas = TMBGlobalAtlasContainer::GetItemAtlasName(kind->itemId);
  auto key = std::make_pair(atlas, kind->icon);
  // An icon this card has loaded before is shown at once. The pending request is dropped first, or
  // a late answer to it could replace this sprite.
  if (auto it = sprites_.find(key); it != sprites_.end()) {
    TMBIconRoad::Drop(i);
    i->set_sprite(it->second);
    i->set_enabled(true);
    i->object().SetActive(true);
    return;
  }
  // Shown once the icon is had, from the resources or, on the bundle road, the atlas's bundle; a late
  // icon for a cat the card no longer shows finds a newer request and is dropped.
  i->object().SetActive(false);
  engine::ObjectRef<TMBUICatCollectionItem> self(this);
  TMBIconRoad::Show(
      i, atlas, kind->icon,
      TMBIconRoad::Shown{false, std::nullopt, [self, key](ui::Image* image, const TMBIconRoad::SpritePtr& s) {
                           TMBUICatCollectionItem* card = self.get();
                           // A load that failed leaves the icon hidden and is not kept, so the
                           // next showing asks for it again. One that worked goes into sprites_,
                           // which makes the early return above possible.
                           if (!card || !s) return;
                           card->sprites_[key] = s;
                           image->object().SetActive(true);
                         }});
}

// Looks in the card's own cache first, under the atlas and the name. A sprite that could not be
// made is not stored, so a later call tries once more.
std::shared_ptr<engine::Sprite> TMBUICatCollectionItem::SpriteOf(const std::string& atlas,
                                                                 const std::string& name, bool icon) {
  auto key = std::make_pair(atlas, name);
  auto it = sprites_.find(key);
  if (it != sprites_.end()) return it->second;
  std::shared_ptr<engine::Sprite> s =
      icon ? TMBNativeAtlas::CreateIcon(atlas, name) : TMBNativeAtlas::CreateSprite(atlas, name, false);
  if (s) sprites_[key] = s;
  return s;
}

// The name is recorded even when there is no image to draw it. If the sprite cannot be had, the
// box is drawn as a plain pale fill instead; a real sprite gets white, so that the earlier tint
// does not colour it.
void TMBUICatCollectionItem::SetBox(const std::string& sprite) {
  boxSprite_ = sprite;
  ui::Image* box = background_.get();
  if (!box) return;
  std::shared_ptr<engine::Sprite> s = SpriteOf(Atlas, sprite, false);
  box->set_sprite(s);
  box->set_color(s ? engine::Color::white() : engine::Color(1, 0.90588236f, 0.8392157f, 1));
}

// Shows a quest's reward in one of three states: claimed (faded, with the complete mark), ready
// (glowing, the button live) or not yet done (shown with a dead button). cat_ stays empty here, so
// the cat actions return at once. An unknown quest leaves the card blank.
void TMBUICatCollectionItem::SetReward(int32_t questId) {
  ResetCard(false);
  const TMBQuestItem* quest = cs::QuestOf(questId);
  if (!quest) return;
  rewardShown_ = true;
  rewardQuest_ = questId;
  SetBox("Collection_BoxReward");
  TMBQuestContext* quests = cs::Quests();
  const bool claimed = quests && quests->IsCompleted(questId);
  bool ready = false;
  // For a claimed quest qguid_ keeps the 0 set by ResetCard, which makes OnClickReward return
  // early. A value below 1 from FindQGuid likewise counts as not ready.
  if (!claimed && quests) {
    qguid_ = quests->FindQGuid(questId);
    ready = qguid_ >= 1 && quests->IsAllComponentsCompleted(qguid_);
  }
  if (ui::Text* label = rewardLabel_.get(); label && quest->Reward())
    for (const TMBQuestRewardElement& e : quest->Reward()->Elements())
      label->set_text(TMBLocalizedFormat("@Collection_Reward", e.Value()));
  // ResetCard does not restore this alpha, so it is written in both cases; otherwise an unclaimed
  // reward shown after a claimed one would stay faded.
  const float alpha = claimed ? 0.3f : 1.0f;
  for (ui::Graphic* g :
       {static_cast<ui::Graphic*>(rewardIcon_.get()), static_cast<ui::Graphic*>(rewardLabel_.get())})
    if (g) {
      engine::Color c = g->color();
      c.a = alpha;
      g->set_color(c);
    }
  Show(rewardComplete_, claimed);
  Show(reward_, true);
  ShowPart(rewardButton_, true);
  Clickable(rewardButton_, ready);
  ShowPart(rewardGlow_, ready);
  // Starts the pulse in Update from its first phase each time a reward is set.
  rewardGlowStart_ = engine::Time::Current().unscaled_time();
}

// rewardShown_ has to be tested too: ResetCard hides the Reward parent but leaves the mark's own
// flag, which could still be on from a reward shown earlier.
bool TMBUICatCollectionItem::RewardClaimed() const {
  const SceneObject* mark = rewardComplete_.get();
  return rewardShown_ && mark && mark->active_self();
}

// Makes the glow grow and fade once a second. The phase is the fraction of the elapsed seconds: at
// 2.25 it is 0.25, so the scale is 1.25 and the alpha 0.75, and at 3.0 it jumps back to scale 1,
// fully opaque. Unscaled time keeps it going when the game's time scale changes.
void TMBUICatCollectionItem::Update() {
  ui::Image* glow = rewardGlow_.get();
  if (!glow || !glow->object().active_self()) return;
  const float elapsed = engine::Time::Current().unscaled_time() - rewardGlowStart_;
  const float phase = elapsed - std::floor(elapsed);
  glow->object().transform().set_local_scale(engine::Vector3::one() * (1 + phase));
  engine::Color c = glow->color();
  c.a = 1 - phase;
  glow->set_color(c);
}

void TMBUICatCollectionItem::OnEnable() {
  if (OwnsPreview()) collection_->object().SetActive(true);
}

// While the card is off, the stage is off too and the texture's memory is given back; OnEnable
// turns the stage on again. OwnsPreview has already shown that texture_ is not null.
void TMBUICatCollectionItem::OnDisable() {
  if (!OwnsPreview()) return;
  collection_->object().SetActive(false);
  if (texture_->created()) texture_->Release();
}

void TMBUICatCollectionItem::OnDestroy() {
  subscriptions_.Clear();
  // The stage can outlive the card, so its camera must let go of the texture before that is
  // released. The camera is enabled again but the stage is switched off, so the next card can take
  // it over through Initialize.
  if (OwnsPreview()) {
    engine::Camera* camera = collection_->RenderTextureCamera();
    camera->set_target_texture(nullptr);
    camera->set_enabled(true);
    collection_->object().SetActive(false);
  }
  if (texture_) texture_->Release();
  texture_.reset();
  sprites_.clear();
}

// ---- what the player sees ----

std::string TMBUICatCollectionItem::ShownName() const {
  const ui::Text* t = catName_.get();
  return t ? t->text() : "";
}

// ResetCard hides the price and the reward but does not clear their texts, so this and RewardText
// can return the words of an earlier showing. The name is cleared.
std::string TMBUICatCollectionItem::PriceText() const {
  const ui::Text* t = price_.get();
  return t ? t->text() : "";
}

std::string TMBUICatCollectionItem::RewardText() const {
  const ui::Text* t = rewardLabel_.get();
  return t ? t->text() : "";
}

// The amount outlives a reset in the same way; LevelShown tells whether it belongs to the cat now
// on the card.
float TMBUICatCollectionItem::LevelFill() const {
  const ui::Image* fill = levelFill_.get();
  return fill ? fill->fill_amount() : 0;
}

bool TMBUICatCollectionItem::LevelShown() const {
  const ui::Image* fill = levelFill_.get();
  return fill && fill->object().active_self();
}

// Looks at the part's own flag and not at its parents: "Reward/Complete" can be reported as shown
// while "Reward" is hidden.
bool TMBUICatCollectionItem::Shows(const char* part) const {
  const SceneObject* o = object().FindChild(part);
  return o && o->active_self();
}

// ---- the actions ----

bool TMBUICatCollectionItem::Showing(int64_t cuid) const {
  // Tells whether an answer that comes late still concerns this card, which may have been given
  // another cat meanwhile.
  return cat_ && cat_->cuid == cuid;
}

void TMBUICatCollectionItem::OnClickDetail() {
  const TMBCatMetaData* kind = cat_ ? cs::Kind(cat_->catId) : nullptr;
  if (!kind || kind->resName.empty() || cs::DetailOpenReserved()) return;
  TMBControllerModalWindow* windows = TMBControllerModalWindow::instance();
  if (!windows) return;
  // The flag stops a second tap, on this card or another, from queueing a second detail window. It
  // is set only once the window controller is found; set earlier, it would stay on with no window
  // queued.
  cs::DetailOpenReserved() = true;
  windows->EnqueueWindow(TMBControllerModalWindow::Types::CatDetailInfo,
                         std::make_shared<TMBWindowData>(std::vector<std::any>{std::any(cat_)}));
}

void TMBUICatCollectionItem::OnClickStore() {
  if (!cat_ || cat_->cuid == 0 || cat_->isStored) return;
  TMBGlobalCatContainer* cats = cs::Cats();
  // The last cat cannot be stored: with a count of 1 the player gets a notice and nothing is sent.
  if (cats && cats->CatCount() <= 1) {
    cs::Notice("@GlobalOKCancelTitle", "@Collection_Message_Notice1", true);
    return;
  }
  const std::string text =
      cat_->RemainCoolTime() > 0
          ? TMBLocalization::Get("@Collection_Message_Confirm4")
          : TMBLocalizedFormat("@Collection_Message_Confirm2",
                               cs::NameWithParticle(cat_->Name(), &TMBGlobalUtil::AddKoreanEULREUL));
  engine::ObjectRef<TMBUICatCollectionItem> self(this);
  // The id is copied because the answer comes later, when the card may show another cat or be
  // gone. The request goes out for the cat that was asked about in either case; only the button
  // change needs the card.
  const int64_t cuid = cat_->cuid;
  cs::Ask("@GlobalOKCancelTitle", text, [self, cuid] {
    TMBUICatCollectionItem* card = self.get();
    // Held back (a store already on its way) or not sent: the button stays usable.
    const bool sent = TMBCatKeepingRequests::Store(cuid);
    if (card && card->Showing(cuid)) Clickable(card->storeButton_, !sent);
  });
}

void TMBUICatCollectionItem::OnClickReturn() {
  if (!cat_ || cat_->cuid == 0 || !cat_->isStored) return;
  TMBGlobalCatContainer* cats = cs::Cats();
  // A return adds a cat to those in play, so it is refused with a notice when their number is at
  // the maximum. OnClickGet makes the same check.
  if (cats && cats->IsMaxCatCount()) {
    cs::Notice("@GlobalPopupTitle", TMBLocalizedFormat("@Collection_Message_Notice2", cats->MaxCatCount()),
               true);
    return;
  }
  const std::string text = TMBLocalizedFormat(
      "@Collection_Message_Confirm3", cs::NameWithParticle(cat_->Name(), &TMBGlobalUtil::AddKoreanEULREUL));
  engine::ObjectRef<TMBUICatCollectionItem> self(this);
  const int64_t cuid = cat_->cuid;
  cs::Ask("@GlobalOKCancelTitle", text, [self, cuid] {
    TMBUICatCollectionItem* card = self.get();
    const bool sent = TMBCatKeepingRequests::Deploy(cuid);
    if (card && card->Showing(cuid)) Clickable(card->returnButton_, !sent);
  });
}

void TMBUICatCollectionItem::OnClickGet() {
  if (!cat_ || cat_->cuid != 0) return;
  TMBGlobalCatContainer* cats = cs::Cats();
  if (cats && cats->IsMaxCatCount()) {
    cs::Notice("@GlobalPopupTitle", TMBLocalizedFormat("@Collection_Message_Notice2", cats->MaxCatCount()),
               true);
    return;
  }
  TMBControllerPopupEvent* queue = TMBControllerPopupEvent::instance;
  if (!queue) return;
  const int32_t catId = cat_->catId;
  // The procedure holds only the cat's id, so it works even if the card is gone by the time it
  // runs. The quest's qguid is looked up then, not when the event is queued.
  auto recruit = std::make_shared<TMBUIOKProcedure>([catId] {
    TMBQuestContext* quests = cs::Quests();
    if (quests) quests->ReqCompleteQuest(quests->FindQGuid(GetQuestId(catId)));
  });
  queue->AddEvent(TMBPopupEvent(TMBPopupEvent::Type::GetCatWindow, {std::any(catId), std::any(recruit)}));
}

void TMBUICatCollectionItem::OnClickBuy() {
  if (!cat_ || cat_->cuid != 0) return;
  cs::BuyCat(cat_->catId, cat_->Name());
}

void TMBUICatCollectionItem::OnClickLuckyBox() {
  if (!cat_ || cat_->cuid != 0) return;
  cs::GoToLuckyBox(cat_->catId);
}

void TMBUICatCollectionItem::OnClickReward() {
  TMBQuestContext* quests = cs::Quests();
  if (!rewardShown_ || qguid_ < 1 || !quests || !quests->IsAllComponentsCompleted(qguid_)) return;
  // Disabled before the request is sent, so a second tap cannot claim again. OnPacketReceived
  // makes it live once more if the quest is still unclaimed.
  Clickable(rewardButton_, false);
  quests->ReqCompleteQuest(qguid_);
}

// The reply to a store, a return or a claim came: refused, the button takes touches again; taken, the
// book redraws the card.
void TMBUICatCollectionItem::OnPacketReceived(int32_t replyId) {
  // The reply is known here only by its id, not by its cat, so the button is freed whichever cat
  // the card shows.
  if (replyId == kStoreReply) Clickable(storeButton_, true);
  if (replyId == kDeployReply) Clickable(returnButton_, true);
  if (replyId == M_RpyCompleteQuest::MsgFieldNumber && rewardShown_) {
    TMBQuestContext* quests = cs::Quests();
    Clickable(rewardButton_, quests && qguid_ >= 1 && !quests->IsCompleted(rewardQuest_) &&
                                 quests->IsAllComponentsCompleted(qguid_));
  }
}

void TMBUICatCollectionItem::OnCatStored(int64_t cuid) {
  if (Showing(cuid)) Clickable(storeButton_, true);
}

void TMBUICatCollectionItem::OnCatDeployed(TMBCatAI*) {
  Clickable(returnButton_, true);
}

// ---- the menu's badge ----

bool TMBUICatCollectionMenu::BadgeWanted() {
  // Two things call for the badge: a collection quest that is ready but not completed, or a new
  // cat whose collectionOrder is not 0. Quest ids of 0 or less are passed over, and without a
  // quest context only the cats count.
  TMBQuestContext* quests = cs::Quests();
  for (int32_t questId : TMBUIFSWindowCatCollection::questIds)
    if (questId > 0 && quests && !quests->IsCompleted(questId) && cs::QuestReady(questId)) return true;
  for (const TMBItemMetaDataBase* row :
       TMBMetaDataBinder::instance().itemMetaData().GetCollection(ITEM_TYPE_CAT))
    if (const auto* kind = dynamic_cast<const TMBCatMetaData*>(row);
        kind && kind->collectionOrder != 0 && kind->IsNew())
      return true;
  return false;
}

void TMBUICatCollectionMenu::Awake() {
  if (TMBGlobalEventRouter* r = cs::Router()) {
    subscriptions_.On(r->evt_SceneLoadingEnded, this, &TMBUICatCollectionMenu::Refresh)
        .On(r->evt_AllTutorialFinished, this, &TMBUICatCollectionMenu::Refresh)
        .On(r->evt_ModalWindowClosed, this, &TMBUICatCollectionMenu::OnModalWindowClosed)
        .On(r->evt_QuestUpdateComponent, this, &TMBUICatCollectionMenu::OnQuestUpdateComponent)
        .On(r->evt_QuestComplete, this, &TMBUICatCollectionMenu::OnQuestComplete);
  }
}

void TMBUICatCollectionMenu::OnDestroy() {
  subscriptions_.Clear();
}

// The bottom menu shows and hides its buttons as it unfolds; this one stays hidden until the tutorial
// is done.
void TMBUICatCollectionMenu::Refresh() {
  const TMBGlobalUserInfo* info = cs::Info();
  // In another player's scene, or before the user info exists, allowed_ and the badge keep their
  // last state.
  if (!info || !info->IsMyScene()) return;
  const TMBQuestContext* quests = cs::Quests();
  allowed_ = quests && quests->IsTutorialCompleted();
  if (SceneObject* badge = newBadge.get()) badge->SetActive(BadgeWanted());
}

void TMBUICatCollectionMenu::OnEnable() {
  Refresh();
}

void TMBUICatCollectionMenu::Update() {
  // Checked on each update because the menu may switch the button on again at any time. Refresh
  // sets allowed_ but does not show the button; that is left to the menu.
  if (!allowed_) object().SetActive(false);
}

void TMBUICatCollectionMenu::OnModalWindowClosed(TMBControllerModalWindow_Types type) {
  if (type == TMBControllerModalWindow_Types::CatDetailInfo) Refresh();
}

namespace {
bool IsCollectionQuest(int32_t questId) {
  const auto& ids = TMBUIFSWindowCatCollection::questIds;
  // The search begins at the second entry, so questIds must hold at least one. An id of 0 or less
  // never matches.
  return questId > 0 && std::find(ids.begin() + 1, ids.end(), questId) != ids.end();
}
}  // namespace

void TMBUICatCollectionMenu::OnQuestUpdateComponent(const QuestComponent* component) {
  // Quest events for other quests are ignored, which spares a walk through all the cat rows in
  // BadgeWanted for each of them.
  if (component && IsCollectionQuest(component->Questid())) Refresh();
}

void TMBUICatCollectionMenu::OnQuestComplete(const Quest* quest) {
  if (quest && IsCollectionQuest(quest->Questid())) Refresh();
}

}  // namespace tmb

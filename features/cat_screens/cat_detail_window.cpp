/*
 * Shows one cat in a message window: its name, level, experience, skills and story, or, for a cat
 * the player lacks, the conditions and the way to get it. Awake binds the layout's parts once and
 * points the preview stage's camera at a texture; Set then takes a record, fills the labels and
 * settles canAct_ and canBuy_, which Confirm later follows. A record whose cuid is 0 stands for a
 * cat not owned, and most choices here hang on that test. While the conditions tab is open, Update
 * redraws its rows from the quest state. Names are changed only by request, and the label follows
 * the cat's record.
 */
#include "features/cat_screens/cat_detail_window.h"

#include <algorithm>

#include "core/asset_sources.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/ok_procedure.h"
#include "core/text.h"
#include "data/state/cat_containers.h"
#include "data/state/records.h"
#include "data/tables/cat_enums.h"
#include "data/tables/cat_tables.h"
#include "data/tables/item_rows.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/shop_tables.h"
#include "data/tables/small_tables.h"
#include "engine/base/text.h"
#include "engine/camera.h"
#include "engine/media/rendering.h"
#include "engine/scene_object.h"
#include "engine/settings.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/cat_screens/cat_collection_card.h"
#include "features/cat_screens/cat_screens_support.h"
#include "features/cats/cat_keeping.h"
#include "features/quests/quest_collection.h"
#include "features/quests/quest_condition.h"
#include "features/quests/quest_context.h"
#include "features/quests/quest_controller.h"
#include "features/rewards/popup_event.h"
#include "protocol/quest.tmb.h"
#include "ui/startup/sound_controller.h"
#include "ui/windows/framework/full_screen_frame.h"
#include "ui/windows/framework/full_screen_window.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/framework/native_atlas.h"
#include "ui/windows/framework/picture_marks.h"
#include "ui/windows/standard_dialogs.h"
#include "world/cats/cat_showcase.h"

namespace tmb {

namespace ui = engine::ui;
namespace cs = cat_screens;
using engine::SceneObject;

namespace {

// The colour is 160, 130, 130 in bytes (0.627451 * 255 = 160), the same as the [A08282] markup Set
// writes for the locked skill, so change the two together.
const engine::Color kDoneText{0.627451f, 0.50980395f, 0.50980395f, 1};
const engine::Color kDoneProgress{0, 0.39215687f, 0.8627451f, 1};

// A path the layout lacks gives null, so LabelOf is asked only for parts that exist and the
// callers must check the result.
ui::Text* LayoutLabel(SceneObject* root, const std::string& path) {
  return root && root->FindChild(path) ? frame_parts::LabelOf(root, path) : nullptr;
}

std::string TextOf(const engine::ObjectRef<ui::Text>& t) {
  const ui::Text* label = t.get();
  return label ? label->text() : "";
}

// A shared record is kept as it is, so the window sees later changes to it. A raw pointer is
// copied, so the window does not depend on the caller's object staying alive, but OnCatNameChanged
// then has to carry a new name into the copy. An empty list, a null pointer or another type gives
// null.
std::shared_ptr<TMBCatProperty> RecordOf(const TMBWindowData& datas) {
  if (datas.empty()) return nullptr;
  if (const auto* p = std::any_cast<std::shared_ptr<TMBCatProperty>>(&datas[0])) return *p;
  if (const auto* raw = std::any_cast<TMBCatProperty*>(&datas[0]); raw && *raw)
    return std::make_shared<TMBCatProperty>(**raw);
  return nullptr;
}

}  // namespace

// Without a card or a layout it stops early and the part references stay empty, which is why the
// other methods test each part before they use it.
void TMBUIWindowCatDetailInfo::Awake() {
  TMBKilnUIMessageWindow::Awake();
  _identifier = "CatDetailInfo";
  ui::RectTransform* card = Card();
  SceneObject* layout =
      card ? engine::ObjectTemplate::Instantiate(LayoutPath, &card->object(), false) : nullptr;
  if (!layout) return;
  layout_ = layout;
  const std::shared_ptr<ui::Font> font = MessageFont();
  auto label = [&](const std::string& path) {
    ui::Text* t = LayoutLabel(layout, path);
    if (t && font) TMBKilnUI::ApplyFont(t, font);
    return t;
  };
  catName_ = label("NameBar/CatName");
  // A name the player gave is shown as written.
  if (ui::Text* t = catName_.get()) t->set_rich_text(false);
  hobby_ = label("NameBar/Hobby");
  level_ = label("NameBar/Level");
  experience_ = label("NameBar/ExperienceTrack/Experience");
  skill_ = label("PageBackground/Page1/Skill");
  maxSkill_ = label("PageBackground/Page1/MaxSkill");
  story_ = label("PageBackground/Page2/Viewport/Content/Story");
  // Read here because Set later paints this label with kDoneText for a cat not owned; the layout's
  // own colour would otherwise be lost for the owned case.
  if (ui::Text* t = skill_.get()) unlockedSkillColor_ = t->color();
  if (SceneObject* input = layout->FindChild("NameBar/CatNameInput")) {
    ui::InputField* field = input->GetComponent<ui::InputField>();
    if (!field) field = input->AddComponent<ui::InputField>();
    // A text component is made only where the layout's input has none. Rich text is off on it, so
    // markup the player types shows as plain characters.
    if (!field->text_component()) {
      ui::Text* shown = frame_parts::LabelOf(input, "");
      shown->set_rich_text(false);
      field->set_text_component(shown);
    }
    nameInput_ = field;
    // The listeners hold an object reference and test it, so an event that comes after the window
    // is gone does nothing.
    engine::ObjectRef<TMBUIWindowCatDetailInfo> self(this);
    field->on_submit().AddListener([self](const std::string& text) {
      if (self) self->SubmitName(text);
    });
    // Ending the edit puts the record's name back in both the label and the input, so typed text
    // that was not submitted is dropped.
    field->on_end_edit().AddListener([self](const std::string&) {
      if (self) self->ResetName();
    });
    input->SetActive(false);
  }
  if (SceneObject* fill = layout->FindChild("NameBar/ExperienceTrack/Fill")) {
    experienceBar_ = frame_parts::ImageOf(fill, "");
    experienceBar_->set_type(ui::ImageType::kFilled);
    experienceBar_->set_fill_method(ui::FillMethod::kHorizontal);
    // The bar is its colour, filled to the experience.
    TMBPictureMark::ColorFill(fill);
  }
  if (layout->FindChild("NameBar/EditCatName")) {
    editName_ = frame_parts::ButtonOf(layout, "NameBar/EditCatName");
    engine::ObjectRef<TMBUIWindowCatDetailInfo> self(this);
    editName_->on_click().AddListener([self] {
      if (self) self->EditName();
    });
  }
  // The purchase holder shows only for a cat the shop sells.
  if (SceneObject* holder = layout->FindChild("BuyButton")) {
    buyButton_ = holder;
    holder->SetActive(false);
  }
  if (SceneObject* preview = layout->FindChild("CatPreview")) {
    auto* raw = preview->GetComponent<ui::RawImage>();
    portrait_ = raw ? raw : preview->AddComponent<ui::RawImage>();
    portrait_->set_raycast_target(false);
  }
  static const std::array<const char*, 3> tabTexts{"@CatDetail_Conditions", "@CatDetail_Skills",
                                                   "@CatDetail_Story"};
  // Tab i opens page i: 0 the conditions, 1 the skills, 2 the story. A layout without one of the
  // tab buttons still has its page bound, so SelectTab treats pages and buttons separately.
  for (int i = 0; i < 3; ++i) {
    const size_t at = static_cast<size_t>(i);
    pages_[at] = layout->FindChild("PageBackground/Page" + std::to_string(i));
    const std::string tab = "Tab" + std::to_string(i);
    if (!layout->FindChild(tab)) continue;
    tabs_[at] = frame_parts::ButtonOf(layout, tab);
    for (const char* state : {"/Normal/Label", "/Selected/Label"})
      if (ui::Text* t = label(tab + state)) t->set_text(TMBLocalization::Get(tabTexts[at]));
    engine::ObjectRef<TMBUIWindowCatDetailInfo> self(this);
    tabs_[at]->on_click().AddListener([self, i] {
      if (self) self->SelectTab(i, true);
    });
  }
  // Each row is found by its number under Page0. RowCount is also the limit on how many conditions
  // are drawn; RefreshConditions leaves out those beyond it.
  for (int k = 0; k < RowCount; ++k) {
    const size_t at = static_cast<size_t>(k);
    const std::string row = "PageBackground/Page0/Condition" + std::to_string(k);
    rows_[at] = layout->FindChild(row);
    conditions_[at] = label(row + "/Text");
    progress_[at] = label(row + "/Progress");
    checks_[at] = layout->FindChild(row + "/Check");
    pendings_[at] = layout->FindChild(row + "/Pending");
  }
  // The first row's colours stand for all rows while a condition is open. They must be read before
  // the first DrawCondition, which recolours the labels.
  if (ui::Text* t = conditions_[0].get()) pendingDescriptionColor_ = t->color();
  if (ui::Text* t = progress_[0].get()) pendingProgressColor_ = t->color();
  // The stage stands far below the house; its camera draws into the window's picture.
  renderTexture_ = std::make_shared<engine::RenderTexture>(512, 256, 24);
  renderTexture_->Create();
  if (ui::RawImage* p = portrait_.get()) p->set_texture(renderTexture_);
  if (SceneObject* model = TMBAssetSources::CreateCatPrefab(detailInfoCatPrefabPath)) {
    model->transform().set_local_position({0, -2000, 0});
    stage_ = model->GetComponent<TMBCatDetailInfo>();
    if (TMBCatDetailInfo* s = stage_.get())
      if (engine::Camera* camera = s->RenderTextureCamera()) camera->set_target_texture(renderTexture_);
    // The stage sleeps until OnEnable wakes it, and OnDisable puts it back to sleep, so its camera
    // draws only while the window is enabled.
    model->SetActive(false);
  }
  SelectTab(0, false);
  if (TMBGlobalEventRouter* r = cs::Router())
    subscriptions_.On(r->evt_CatNameChanged, this, &TMBUIWindowCatDetailInfo::OnCatNameChanged);
}

void TMBUIWindowCatDetailInfo::OnEnable() {
  TMBKilnUIMessageWindow::OnEnable();
  if (TMBCatDetailInfo* s = stage_.get()) s->object().SetActive(true);
}

void TMBUIWindowCatDetailInfo::OnDisable() {
  if (TMBCatDetailInfo* s = stage_.get()) s->object().SetActive(false);
  TMBKilnUIMessageWindow::OnDisable();
}

// Events stop first, so none reaches a window half taken down. The camera lets go of the texture
// before the texture is released, and the stage is destroyed by hand because it was created apart
// from the window's layout.
void TMBUIWindowCatDetailInfo::OnDestroy() {
  subscriptions_.Clear();
  if (TMBCatDetailInfo* s = stage_.get()) {
    if (engine::Camera* camera = s->RenderTextureCamera()) camera->set_target_texture(nullptr);
    s->object().Destroy();
  }
  if (renderTexture_) renderTexture_->Release();
  renderTexture_.reset();
  TMBKilnUIMessageWindow::OnDestroy();
}

void TMBUIWindowCatDetailInfo::Set(const TMBWindowData& datas, SceneObject* caller) {
  TMBKilnUIMessageWindow::Set(datas, caller);
  cat_ = RecordOf(datas);
  const TMBCatMetaData* kind = cat_ ? cs::Kind(cat_->catId) : nullptr;
  if (!kind) return;
  // An owned cat has a cuid; 0 means the record only describes a kind the player could get. The
  // name button, level and experience track are hidden in that case.
  const bool owned = cat_->cuid != 0;
  const int32_t level = cat_->Level();
  const int32_t required = kind->GetRequirementExp(level);
  if (TMBCatDetailInfo* s = stage_.get()) s->Set(cat_.get(), nullptr);
  ResetName();
  if (ui::Button* edit = editName_.get()) edit->object().SetActive(owned);
  if (ui::Text* t = hobby_.get()) t->set_text(kind->hobbyName.value_or(""));
  if (ui::Text* t = level_.get()) {
    t->set_text(TMBLocalization::Get("@LevelPrefix") + std::to_string(level));
    t->object().SetActive(owned);
  }
  // A cat at MAX_LEVEL has nothing left to earn, so its text is empty and its bar stays at 0,
  // though the track still shows while it is owned.
  const bool growing = owned && level != TMBCatProperty::MAX_LEVEL;
  if (ui::Text* t = experience_.get())
    t->set_text(growing ? TMBLocalizedFormat("@CatHobbyRemainExp",
                                             std::max(0, TMBBalanceChange(required, cat_->Exp())))
                        : "");
  if (ui::Image* bar = experienceBar_.get()) {
    // With 50 experience of a required 200 the bar fills to 0.25. Experience past the requirement
    // is held at 1, and a requirement of 0 gives an empty bar instead of a division by zero.
    bar->set_fill_amount(
        growing && required > 0
            ? std::clamp(static_cast<float>(cat_->Exp()) / static_cast<float>(required), 0.0f, 1.0f)
            : 0.0f);
    if (SceneObject* track = bar->object().parent()) track->SetActive(owned);
  }
  const TMBMetaDataBinder& tables = TMBMetaDataBinder::instance();
  if (ui::Text* t = story_.get())
    t->set_text(TMBKilnUIMessageWindow::ConvertMarkup(
        // Words never break inside: each run of letters stays on one line.
        TMBKilnUI::PreprocessText(tables.catLinesMetaData().GetLines(kind->itemId, "story"))));
  // An owned cat opens on its skills, any other on its conditions. No click sounds, since the
  // player chose no tab.
  SelectTab(owned ? 1 : 0, false);
  const auto& skills = tables.passiveSkillMetaData();
  if (ui::Text* t = skill_.get()) {
    t->set_text(TMBKilnUIMessageWindow::ConvertMarkup(
        "- " + skills.GetSkillDescription(kind->passiveType, kind->passiveValue.value_or("")) + " " +
        TMBLocalization::Get("@PassiveSkill_LevelPostfix")));
    t->set_color(owned ? unlockedSkillColor_ : kDoneText);
  }
  if (ui::Text* t = maxSkill_.get()) {
    const std::string d =
        skills.GetSkillDescription(kind->passiveTypeMaxLevel, kind->passiveValueMaxLevel.value_or(""));
    // At the top level the second skill is plain text. Below it the skill is greyed and followed
    // by the level note, in red for an owned cat and in the same grey for one not owned.
    t->set_text(TMBKilnUIMessageWindow::ConvertMarkup(
        level == TMBCatProperty::MAX_LEVEL ? "- " + d
                                           : "[A08282]- " + d + "[-] " + (owned ? "[B32020]" : "[A08282]") +
                                                 TMBLocalization::Get("@PassiveSkill_LimitLevel") + "[-]"));
  }
  quest_ = cs::QuestOf(kind->getQuestId);
  // -1 means the quest has no running component. DrawCondition then finds no component and shows
  // the condition without a count. Both quest_ and this id must be set before RefreshConditions
  // reads them.
  questComponentId_ = -1;
  if (quest_)
    if (TMBQuestContext* quests = cs::Quests()) {
      const int64_t q = quests->FindQGuid(kind->getQuestId);
      questComponentId_ = q < 0 ? -1 : quests->FindQCGuid(q, 1);
    }
  RefreshConditions();
  std::string caption;
  // The way to get the cat is chosen in a fixed order: owned, sold for cash, lucky box, quest. An
  // owned cat never looks up a shop entry, and an entry for a kind other than CAT_TYPE_CASH_RARE
  // falls through to the later cases. Confirm tests in a matching order, so keep the two in step.
  const TMBShopData* entry = owned ? nullptr : cs::ShopEntryOf(kind->itemId);
  canBuy_ = false;
  if (owned) {
    caption = "@Collection_DetailInfo_Shortcut";
    // The shortcut works only while the container still holds a cat with this cuid; a record of a
    // cat that is not there leaves the button unable to act.
    TMBGlobalCatContainer* cats = cs::Cats();
    canAct_ = cats && cats->GetCat(cat_->cuid) != nullptr;
  } else if (entry && kind->catType == CAT_TYPE_CASH_RARE) {
    canBuy_ = true;
    caption = "@Collection_DetailInfo_Buy";
    ShowPurchase(entry->buy_price, caption);
    // The price shows whatever the player's level is, but the button acts only from buy_level on:
    // with a buy_level of 10, a player at level 9 sees the price and cannot buy.
    canAct_ = cs::PlayerLevel() >= entry->buy_level;
  } else if (cs::LuckyPrizeOf(kind->itemId)) {
    caption = "@Collection_DetailInfo_LuckyBox";
    canAct_ = cs::OwnsLuckyCat();
  } else {
    caption = "@Collection_DetailInfo_Get";
    canAct_ = quest_ && cs::QuestReady(kind->getQuestId);
  }
  // For a purchase ShowPurchase has already written the caption on the holder's label and hidden
  // the button's own, so only the other cases write here.
  if (ui::Button* confirm = ConfirmControl(); confirm && !canBuy_) {
    if (SceneObject* l = confirm->object().FindChild("Label"))
      if (auto* t = l->GetComponent<ui::Text>()) t->set_text(TMBLocalization::Get(caption));
  }
  RefreshInput();
  // Opening the details marks the kind as seen, under a key made of the prefix and the item id.
  // The key is written and saved only the first time, so later openings cost no save.
  const std::string seen = std::string(TMBCatMetaData::confirmNewCatKeyPrefix) + std::to_string(kind->itemId);
  if (engine::Settings::HasGame() && !engine::Settings::Game().HasKey(seen)) {
    engine::Settings::Game().SetInt(seen, 1);
    engine::Settings::Game().Save();
  }
  // Fired last, so listeners find the window already filled for this cat.
  if (TMBGlobalEventRouter* r = cs::Router()) r->evt_CatDetailInfoOpened.Fire(cat_.get());
}

// Moves the window's own confirm button into the purchase holder rather than making a second one,
// so a click still goes through Confirm. If the holder or the button is missing, nothing is moved.
void TMBUIWindowCatDetailInfo::ShowPurchase(int32_t price, const std::string& caption) {
  SceneObject* holder = buyButton_.get();
  ui::Button* confirm = ConfirmControl();
  if (!holder || !confirm) return;
  confirm->object().SetParent(holder, false);
  // As the first child the button lies beneath the price and the caption. Those two take no
  // raycasts, so a click on the text reaches the button.
  confirm->object().SetSiblingIndex(0);
  TMBKilnUI::Stretch(ui::RectTransform::Of(confirm->object()));
  if (SceneObject* own = confirm->object().FindChild("Label")) own->SetActive(false);
  auto art = [](const char* name) {
    return TMBNativeAtlas::CreateSprite("UI/Atlas/TMB_Collection", name, false);
  };
  TMBKilnUI::ApplyButtonSprites(confirm, art("PopUp_Btn03_normal"), art("PopUp_Btn03_touch"),
                                art("PopUp_Btn03_disable"));
  if (ui::Text* cash = LayoutLabel(holder, "Cash")) {
    TMBKilnUI::ApplyFont(cash, MessageFont());
    TMBKilnUI::ApplyTextOutline(cash, purchasePriceOutline, purchaseOutlineWidth);
    cash->set_text(std::to_string(price));
    cash->set_raycast_target(false);
  }
  if (ui::Text* label = LayoutLabel(holder, "Label")) {
    TMBKilnUI::ApplyFont(label, MessageFont());
    label->set_text(TMBLocalization::Get(caption));
    label->set_raycast_target(false);
  }
  holder->SetActive(true);
}

std::string TMBUIWindowCatDetailInfo::PriceText() const {
  SceneObject* holder = buyButton_.get();
  if (!holder || !holder->active_in_hierarchy()) return "";
  ui::Text* cash = LayoutLabel(holder, "Cash");
  return cash ? cash->text() : "";
}

// An index outside 0 to 2 changes nothing. The open tab's button is made uninteractable, so it
// cannot be clicked again, and page_ tells Update whether the conditions are in view.
void TMBUIWindowCatDetailInfo::SelectTab(int index, bool playSound) {
  if (index < 0 || index > 2) return;
  page_ = index;
  for (int i = 0; i < 3; ++i) {
    const size_t at = static_cast<size_t>(i);
    const bool on = i == index;
    if (SceneObject* p = pages_[at].get()) p->SetActive(on);
    ui::Button* tab = tabs_[at].get();
    if (!tab) continue;
    tab->set_interactable(!on);
    if (SceneObject* n = tab->object().FindChild("Normal")) n->SetActive(!on);
    if (SceneObject* s = tab->object().FindChild("Selected")) s->SetActive(on);
  }
  if (playSound)
    if (TMBControllerSound* sound = TMBControllerSound::instance())
      sound->Play(TMBControllerSound::ClipTypes::GlobalClick);
}

// The trigger's elements come first and get -1, as they belong to no component; those of the
// quest's first component follow with its id. One row counter runs through both, so after two
// trigger elements the component's first goes to row 2 if there is room.
void TMBUIWindowCatDetailInfo::RefreshConditions() {
  int row = 0;
  if (quest_) {
    if (const TMBQuestCondition* trigger = quest_->TriggerCondition())
      for (const TMBQuestConditionElement* e : trigger->GetElements())
        if (e && row < RowCount) DrawCondition(row++, *e, -1);
    const auto& components = quest_->Components();
    if (!components.empty() && components.front() && components.front()->Condition())
      for (const TMBQuestConditionElement* e : components.front()->Condition()->GetElements())
        if (e && row < RowCount) DrawCondition(row++, *e, questComponentId_);
  }
  // Rows left over are hidden and their done flag is cleared, because ConditionDone reads the flag
  // and would otherwise report an earlier cat's condition.
  for (; row < RowCount; ++row) {
    if (SceneObject* r = rows_[static_cast<size_t>(row)].get()) r->SetActive(false);
    done_[static_cast<size_t>(row)] = false;
  }
}

void TMBUIWindowCatDetailInfo::DrawCondition(int row, const TMBQuestConditionElement& element,
                                             int64_t qcguid) {
  const size_t at = static_cast<size_t>(row);
  TMBQuestContext* quests = cs::Quests();
  MsgPtr<QuestComponent> component = quests && qcguid >= 0 ? quests->FindComponent(qcguid) : nullptr;
  const bool complete = component && component->Complete() == "Y";
  // Owning the cat counts every condition as met, whatever the quest says. Otherwise a completed
  // component or the element's own test decides.
  const bool done = (cat_ && cat_->cuid != 0) || complete || element.Result(qcguid);
  std::string progress;
  const std::string arg1 = element.Arg1().value_or("");
  const std::string arg2 = element.Arg2().value_or("");
  const std::optional<int32_t> parsed = base::ParseWhole<int32_t>(arg2);
  const int32_t target = parsed.value_or(0);
  // A count needs a found component, a counter name and a whole number as the second argument;
  // without them the progress stays empty and its label is hidden below.
  if (component && !arg1.empty() && parsed) {
    const TMBQuestConditionEnv& env = TMBQuestConditionEnv::Game();
    // A completed component keeps this value and reads no counter, so a target of 10 shows 10/10.
    // While it is open, a name starting with '@' is the step's own count, where 12 also shows as
    // 10/10.
    int32_t value = target;
    // The step's own count is held within nothing done and the target, as the recruitment window holds
    // it; a count of the game's goes on past the target (12/10), so the player sees how far it went.
    if (!complete)
      value = arg1[0] == '@' ? std::clamp(env.GetLocal(qcguid, arg1), 0, std::max(target, 0))
                             : std::max(0, env.GetGlobal(arg1));
    progress = std::to_string(value) + "/" + std::to_string(target);
  }
  done_[at] = done;
  if (SceneObject* r = rows_[at].get()) r->SetActive(true);
  if (ui::Text* t = conditions_[at].get()) {
    t->set_text(TMBKilnUIMessageWindow::ConvertMarkup(
        TMBControllerQuest::ReplaceTitle(element.Description().value_or(""))));
    t->set_color(done ? kDoneText : pendingDescriptionColor_);
  }
  if (ui::Text* t = progress_[at].get()) {
    t->set_text(progress);
    t->set_color(done ? kDoneProgress : pendingProgressColor_);
    t->object().SetActive(!progress.empty());
  }
  if (SceneObject* c = checks_[at].get()) c->SetActive(done);
  if (SceneObject* p = pendings_[at].get()) p->SetActive(!done);
}

void TMBUIWindowCatDetailInfo::Update() {
  TMBKilnUIMessageWindow::Update();
  if (page_ != 0 || !quest_) return;
  // Unscaled time keeps the rows fresh even when game time is slowed or stopped. They are redrawn
  // at most four times a second, and only with the conditions tab open and a quest to read.
  const float now = engine::Time::Current().unscaled_time();
  if (now < nextConditionUpdate_) return;
  nextConditionUpdate_ = now + 0.25f;
  RefreshConditions();
}

void TMBUIWindowCatDetailInfo::Confirm() {
  if (!canAct_ || !cat_) return;
  // The record and the purchase choice are copied before the window closes, so the steps after
  // OnClickClose do not rest on what closing leaves in the members.
  const std::shared_ptr<TMBCatProperty> cat = cat_;
  const bool buy = canBuy_;
  OnClickClose();
  if (buy) {
    cs::BuyCat(cat->catId, cat->Name());
    return;
  }
  if (cat->cuid != 0) {
    // To the cat in the house: the book closes first.
    TMBControllerFullScreenWindow* windows = TMBControllerFullScreenWindow::instance();
    if (windows && windows->ActiveWindowInfo() &&
        windows->ActiveWindowInfo()->type == TMBControllerFullScreenWindow::Types::CatCollection)
      if (SceneObject* w = windows->ActiveWindow()) w->SendMessage("OnClickClose");
    if (TMBGlobalEventRouter* r = cs::Router()) r->evt_UICatShortcut.Fire(cat->cuid);
    return;
  }
  if (cs::LuckyPrizeOf(cat->catId)) {
    cs::GoToLuckyBox(cat->catId);
    return;
  }
  const TMBCatMetaData* kind = cs::Kind(cat->catId);
  const TMBQuestItem* quest = kind ? cs::QuestOf(kind->getQuestId) : nullptr;
  // The trigger is tested again at the click, since canAct_ dates from when Set filled the window
  // and the conditions may have changed.
  if (!quest || !quest->triggerResult()) return;
  TMBGlobalCatContainer* cats = cs::Cats();
  // A full house stops the recruitment here with a notice that names the limit, before anything is
  // queued or requested.
  if (cats && cats->IsMaxCatCount()) {
    if (TMBGlobalEventRouter* r = cs::Router())
      r->evt_OKCancelPopupShow.Fire("@GlobalOKCancelTitle",
                                    TMBLocalizedFormat("@Collection_Message_Notice2", cats->MaxCatCount()),
                                    nullptr, TMBUIWindowOKCancel_AutoCloseTag::None, std::any(), true);
    return;
  }
  TMBControllerPopupEvent* queue = TMBControllerPopupEvent::instance;
  if (!queue) return;
  const int32_t questId = kind->getQuestId;
  // The procedure keeps only the quest's id and looks up its guid when it runs. Nothing is
  // requested until then, so queueing the popup alone does not complete the quest.
  auto recruit = std::make_shared<TMBUIOKProcedure>([questId] {
    if (TMBQuestContext* quests = cs::Quests()) quests->ReqCompleteQuest(quests->FindQGuid(questId));
  });
  queue->AddEvent(
      TMBPopupEvent(TMBPopupEvent::Type::GetCatWindow, {std::any(cat->catId), std::any(recruit)}));
}

void TMBUIWindowCatDetailInfo::Dismiss() {
  if (!object().active_in_hierarchy() || Closing()) return;
  // During a tutorial step that waits for a confirmation, dismissing counts as one. The event goes
  // out before the close, while the window is still active.
  if (GuideDismissal() && InputMode() == TMBTutorialInput::Confirm)
    if (TMBGlobalEventRouter* r = cs::Router()) r->evt_TutorialMessageConfirmed.Fire(this);
  OnClickClose();
}

// An inactive window is left alone, so a repeated close has no effect. The stage is reset before
// the base class closes the window.
void TMBUIWindowCatDetailInfo::OnClickClose() {
  if (!object().active_in_hierarchy()) return;
  cs::DetailOpenReserved() = false;
  if (TMBCatDetailInfo* s = stage_.get()) s->Reset();
  TMBKilnUIMessageWindow::OnClickClose();
  // What the preview loaded stays usable; the bundles themselves may go.
  for (const char* bundle : StageBundles) TMBAssetSources::unloadBundle(bundle, false);
}

// ---- the name ----

void TMBUIWindowCatDetailInfo::EditName() {
  ui::InputField* input = nameInput_.get();
  // Only an owned cat can be named, and a field already in use is not restarted. The label gives
  // way to the input until ResetName swaps them back.
  if (!input || !cat_ || cat_->cuid == 0 || input->is_focused()) return;
  if (ui::Text* t = catName_.get()) t->object().SetActive(false);
  input->object().SetActive(true);
  input->ActivateInputField();
  input->set_caret_position(static_cast<int>(input->text().size()));
}

void TMBUIWindowCatDetailInfo::SubmitName(const std::string& text) {
  if (!cat_ || cat_->cuid == 0) return;
  bool sent = false;
  // An accepted name changes nothing on the screen here; the label follows when OnCatNameChanged
  // runs. A refused one puts the old name back and says whether it was too short, too long or
  // otherwise not allowed.
  const ValidNickResult check = TMBCatKeepingRequests::Rename(cat_->cuid, text, &sent);
  const char* refusal = nullptr;
  switch (check) {
    case ValidNickResult::valid:
      break;
    case ValidNickResult::invalidminsize:
      refusal = "@InvalidCatNameMinSize";
      break;
    case ValidNickResult::invalidmaxsize:
      refusal = "@InvalidCatNameMaxSize";
      break;
    default:
      refusal = "@InvalidCatNameDefault";
      break;
  }
  if (!refusal) return;
  ResetName();
  cs::Notice("@GlobalPopupTitle", refusal, false);
}

// The label and the input show the name the cat has (the server's answer renames it).
void TMBUIWindowCatDetailInfo::ResetName() {
  const std::string name = cat_ ? cat_->Name() : "";
  if (ui::Text* t = catName_.get()) {
    t->set_text(name);
    t->object().SetActive(true);
  }
  if (ui::InputField* input = nameInput_.get()) {
    // The text is set back before the field gives up focus, so whatever runs on deactivation finds
    // the cat's name and not the rejected typing. Setting it raises no change event.
    input->SetTextWithoutNotify(name);
    if (input->is_focused()) input->DeactivateInputField();
    input->object().SetActive(false);
  }
}

void TMBUIWindowCatDetailInfo::OnCatNameChanged(TMBCatProperty* cat) {
  // Cats are matched by cuid and not by address, because the window may hold a copy. When it
  // shares the very object that was renamed, the new name is already there and only the labels
  // need it.
  if (!cat || !cat_ || cat->cuid != cat_->cuid) return;
  if (cat != cat_.get()) cat_->SetName(cat->GivenName());
  ResetName();
}

// ---- what the player sees ----

std::string TMBUIWindowCatDetailInfo::ShownName() const {
  return TextOf(catName_);
}
std::string TMBUIWindowCatDetailInfo::LevelText() const {
  return TextOf(level_);
}
std::string TMBUIWindowCatDetailInfo::ExperienceText() const {
  return TextOf(experience_);
}
std::string TMBUIWindowCatDetailInfo::SkillText() const {
  return TextOf(skill_);
}
std::string TMBUIWindowCatDetailInfo::MaxSkillText() const {
  return TextOf(maxSkill_);
}
std::string TMBUIWindowCatDetailInfo::StoryText() const {
  return TextOf(story_);
}
// A row outside 0 to RowCount - 1 reads as empty text, as does a row whose label the layout lacks.
std::string TMBUIWindowCatDetailInfo::ConditionText(int row) const {
  return row >= 0 && row < RowCount ? TextOf(conditions_[static_cast<size_t>(row)]) : "";
}
std::string TMBUIWindowCatDetailInfo::ProgressText(int row) const {
  return row >= 0 && row < RowCount ? TextOf(progress_[static_cast<size_t>(row)]) : "";
}
bool TMBUIWindowCatDetailInfo::ConditionShown(int row) const {
  const SceneObject* r = row >= 0 && row < RowCount ? rows_[static_cast<size_t>(row)].get() : nullptr;
  // Tests the row's own state, so a drawn condition counts as shown even while another tab covers
  // the page.
  return r && r->active_self();
}
bool TMBUIWindowCatDetailInfo::ConditionDone(int row) const {
  return row >= 0 && row < RowCount && done_[static_cast<size_t>(row)];
}
bool TMBUIWindowCatDetailInfo::Shows(const char* part) const {
  const SceneObject* layout = layout_.get();
  const SceneObject* o = layout ? layout->FindChild(part) : nullptr;
  // Tests the whole chain of parents, unlike ConditionShown, so a part on a page that is not open
  // counts as not shown.
  return o && o->active_in_hierarchy();
}
ui::Button* TMBUIWindowCatDetailInfo::TabButton(int i) const {
  return i >= 0 && i < 3 ? tabs_[static_cast<size_t>(i)].get() : nullptr;
}

}  // namespace tmb

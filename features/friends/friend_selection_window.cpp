/*
 * Builds a full-screen list of mutual friends and reports the one picked. Awake clones the layout
 * and subscribes; opening draws the friends already held and then asks for the list. Friend events
 * rebuild the rows, while changes of the help or order counts only redraw the details of the rows
 * already in rows_. A click on a row fires the selection event and closes the window.
 */
#include "features/friends/friend_selection_window.h"

#include <algorithm>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/text.h"
#include "data/state/user_names.h"
#include "engine/object_template.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/friends/friend_rows.h"
#include "features/friends/friend_types.h"
#include "ui/windows/framework/full_screen_frame.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/framework/native_atlas.h"

namespace tmb {

using engine::SceneObject;
namespace ui = engine::ui;

namespace friend_selection_detail {

constexpr const char* kAtlas = "UI/Atlas/TMB_Friend";

ui::Text* LabelAt(SceneObject* root, std::string_view path) {
  // The child is looked up first, so a template without this part yields null and every user of
  // the label tests for it.
  return root && root->FindChild(std::string(path)) ? frame_parts::LabelOf(root, path) : nullptr;
}

ui::Image* ImageAt(SceneObject* root, std::string_view path) {
  return root && root->FindChild(std::string(path)) ? frame_parts::ImageOf(root, path) : nullptr;
}

void Picture(ui::Image* image, bool on, const std::shared_ptr<engine::Sprite>& disabled) {
  // Clearing the override brings back the image's own sprite, so only the disabled looks have to
  // be loaded.
  if (image) image->set_override_sprite(on ? nullptr : disabled);
}

}  // namespace friend_selection_detail

namespace fsd = friend_selection_detail;

// ---- row ----

void TMBFriendSelectionRow::Awake() {
  SceneObject* o = &object();
  if (SceneObject* p = o->FindChild("Portrait")) {
    portrait = p->GetComponent<ui::RawImage>();
    // The template may leave out the picture component; the child named Portrait is enough.
    if (!portrait) portrait = p->AddComponent<ui::RawImage>();
  }
  nickname = fsd::LabelAt(o, "Nickname");
  // The nickname is another player's text, so markup typed into it must show as written.
  if (nickname) nickname->set_rich_text(false);
  level = fsd::LabelAt(o, "Level");
  age = fsd::LabelAt(o, "Age");
  catCount = fsd::LabelAt(o, "CatCount");
  lastLogin = fsd::LabelAt(o, "LastLogin");
  if (o->FindChild("Select")) select = frame_parts::ButtonOf(o, "Select");
  choose = fsd::LabelAt(o, "Select/Choose");
  gender = fsd::ImageAt(o, "Gender");
  help = fsd::ImageAt(o, "Help");
  bistro = fsd::ImageAt(o, "Bistro");
  pigCat = fsd::ImageAt(o, "PigCat");
  male = TMBNativeAtlas::CreateSprite(fsd::kAtlas, "Friend_Male", false);
  female = TMBNativeAtlas::CreateSprite(fsd::kAtlas, "Friend_Female", false);
  helpDisabled = TMBNativeAtlas::CreateSprite(fsd::kAtlas, "Friend_Help_Off", false);
  bistroDisabled = TMBNativeAtlas::CreateSprite(fsd::kAtlas, "Friend_Bistro_Off", false);
  pigCatDisabled = TMBNativeAtlas::CreateSprite(fsd::kAtlas, "Friend_Pig_Off", false);
}

void TMBFriendSelectionRow::ShowAvailability(bool canHelp, bool canOrder, bool pig) {
  helpShown = canHelp;
  bistroShown = canOrder;
  pigCatShown = pig;
  fsd::Picture(help.get(), canHelp, helpDisabled);
  fsd::Picture(bistro.get(), canOrder, bistroDisabled);
  fsd::Picture(pigCat.get(), pig, pigCatDisabled);
}

// ---- layout ----

void TMBFriendSelectionLayout::Awake() {
  SceneObject* o = &object();
  list = TMBKilnUI::VerticalList(frame_parts::RectOf(o, "List"));
  empty = fsd::LabelAt(o, "Empty");
  if (SceneObject* row = o->FindChild("Row")) {
    rowTemplate = row->GetComponent<TMBFriendSelectionRow>();
    if (!rowTemplate) rowTemplate = row->AddComponent<TMBFriendSelectionRow>();
    // The template stays hidden, so each copy made from it has to be activated by Refresh.
    row->SetActive(false);
  }
}

// ---- window ----

TMBUIFSWindowFriendSelection::TMBUIFSWindowFriendSelection() {
  _identifier = "FriendSelection";
  AnswerMessage("OnOpen", &TMBUIFSWindowFriendSelection::OnOpen);
}

TMBUIFSWindowFriendSelection::TMBUIFSWindowFriendSelection(const TMBUIFSWindowFriendSelection& o)
    : engine::ComponentOf<TMBUIFSWindowFriendSelection, TMBKilnUIFullScreenWindow>(o) {
  // Only the base is copied: the layout, rows, router and subscriptions of a copy start empty and
  // are filled by its own Awake.
  _identifier = "FriendSelection";
  AnswerMessage("OnOpen", &TMBUIFSWindowFriendSelection::OnOpen);
}

void TMBUIFSWindowFriendSelection::Awake() {
  TMBKilnUIFullScreenWindow::Awake();
  // Without a page or a layout template layout_ stays null; Refresh then returns at once, though
  // the window still subscribes.
  if (ui::RectTransform* page = Page())
    if (SceneObject* l = engine::ObjectTemplate::Instantiate(LayoutTemplate, &page->object(), false)) {
      TMBKilnUI::Stretch(ui::RectTransform::Of(*l));
      layout_ = l->GetComponent<TMBFriendSelectionLayout>();
      if (!layout_) layout_ = l->AddComponent<TMBFriendSelectionLayout>();
      if (ui::Text* e = layout_->empty.get())
        BindListCaption(e, TMBLocalization::Get("@FriendSelectionEmpty"));
    }
  router_ = GlobalRouter();
  Subscribe();
}

void TMBUIFSWindowFriendSelection::OnDestroy() {
  // The handlers are dropped before the router pointer and the base go, so no event reaches a
  // window that is partly torn down.
  subscriptions_.Clear();
  router_ = nullptr;
  TMBKilnUIFullScreenWindow::OnDestroy();
}

void TMBUIFSWindowFriendSelection::Subscribe() {
  if (!router_) return;
  TMBGlobalEventRouter& r = *router_;
  using W = TMBUIFSWindowFriendSelection;
  subscriptions_.On(r.evt_FriendListUpdated, this, &W::OnFriendListUpdated)
      .On(r.evt_FriendUpdated, this, &W::OnFriendUpdated)
      .On(r.evt_HelpVisitCountChanged, this, &W::OnHelpVisitCountChanged)
      .On(r.evt_BistroOrderSucceed, this, &W::OnBistroOrderSucceed);
}

void TMBUIFSWindowFriendSelection::OnOpen() {
  // Drawing comes before the request, so the friends already held show while the answer is on its
  // way.
  Refresh();
  if (router_) router_->evt_RequestFriendList.Fire(TMBFriendType::Friend);
}

std::vector<TMBFriendPtr> TMBUIFSWindowFriendSelection::Candidates() {
  std::vector<TMBFriendPtr> out;
  const TMBGlobalUserInfo* info = GlobalUserInfo();
  if (!info) return out;
  // An NPC is recognised by its flag or by its id, and either one excludes it. Null entries go
  // here too, so the comparer and Refresh can dereference every candidate.
  for (const TMBFriendPtr& f : info->MyInfo.Friends())
    if (f && f->isBoth && !f->isNpc && !TMBFriendProperty::IsNPC(f->kakaoid)) out.push_back(f);
  // The sort is stable: levels 12, 30, 12 become 30, 12, 12, with the two twelves in the order
  // held.
  std::stable_sort(out.begin(), out.end(), FriendPropertyLevelComparer{});
  return out;
}

void TMBUIFSWindowFriendSelection::Refresh() {
  TMBFriendSelectionLayout* l = layout_.get();
  ui::ScrollRect* list = l ? l->list.get() : nullptr;
  ui::RectTransform* content = list ? list->content() : nullptr;
  TMBFriendSelectionRow* row = l ? l->rowTemplate.get() : nullptr;
  if (!content || !row) return;
  // The scroll position is read before the rows change and put back at the end, so a redraw does
  // not throw the player to another place.
  const float position = list->vertical_normalized_position();
  for (SceneObject* c : content->object().children()) {
    // Hiding comes first, so an old row cannot show beside its replacement even if destruction
    // takes effect later.
    c->SetActive(false);
    c->Destroy();
  }
  rows_.clear();
  ui::RectTransform* templateRect = ui::RectTransform::Of(row->object());
  // With a template 110 high and a spacing of 10 the pitch is 120: rows sit 0, 120 and 240 below
  // the template's place.
  const float pitch = templateRect->size().y + l->rowSpacing;
  // The click handlers hold a handle, not a bare pointer, and test it before use.
  engine::ObjectRef<TMBUIFSWindowFriendSelection> self(this);
  const std::vector<TMBFriendPtr> friends = Candidates();
  for (size_t i = 0; i < friends.size(); ++i) {
    const TMBFriendPtr& f = friends[i];
    SceneObject* o = object().runtime().Instantiate(row->object(), &content->object());
    o->set_name("Friend" + std::to_string(i));
    o->SetActive(true);
    ui::RectTransform* r = ui::RectTransform::Of(*o);
    // A zero width delta leaves the width to the row's anchors; the height stays the template's.
    r->set_size_delta({0, r->size_delta().y});
    r->set_anchored_position(templateRect->anchored_position() -
                             engine::Vector2{0, pitch * static_cast<float>(i)});
    auto* shown = o->GetComponent<TMBFriendSelectionRow>();
    if (!shown) continue;
    if (ui::Text* t = shown->choose.get()) BindListCaption(t, TMBLocalization::Get("@FriendSelectionChoose"));
    // The friend is captured by value, so the button picks the one this row was made for, whatever
    // order a later refresh brings.
    if (ui::Button* b = shown->select.get())
      b->on_click().AddListener([self, f] {
        if (self) self->Select(f);
      });
    if (ui::RawImage* portrait = shown->portrait.get()) {
      // A refresh may destroy the row while its picture loads; the handle is then null and the
      // texture is dropped.
      engine::ObjectRef<ui::RawImage> target(portrait);
      shown->StartRoutine(TMBGlobalUtil::LoadProfileImage(
          f->kakaoProfilePictureUrl,
          [target](std::shared_ptr<engine::Texture> t) {
            if (ui::RawImage* image = target.get()) image->set_texture(std::move(t));
          },
          {}, {}, true));
    }
    if (ui::Text* t = shown->nickname.get()) t->set_text(GetDisplayNickName(f->kakaoid, f->kakaoNickName));
    if (ui::Text* t = shown->level.get()) t->set_text(TMBFormat("Lv.{0}", f->level));
    rows_.emplace_back(f, shown);
  }
  if (ui::Text* e = l->empty.get()) e->object().SetActive(rows_.empty());
  // The last row needs no spacing after it: three rows at pitch 120 give 360 - 10 = 350. With no
  // rows the result would be -10, hence the floor of 0.
  content->set_size_delta(
      {content->size_delta().x, std::max(pitch * static_cast<float>(rows_.size()) - l->rowSpacing, 0.0f)});
  // This must follow the new height, because a normalized position is a fraction of the scrollable
  // range.
  list->set_vertical_normalized_position(position);
  RefreshDetails();
}

void TMBUIFSWindowFriendSelection::RefreshDetails() {
  // An inactive window skips this, so count events cost nothing while it is hidden.
  if (!is_active_and_enabled() || rows_.empty()) return;
  for (auto& [f, ref] : rows_) {
    TMBFriendSelectionRow* row = ref.get();
    if (!row || !f) continue;
    if (ui::Text* t = row->age.get()) t->set_text(friend_rows::AgeText(f->birth));
    if (ui::Image* g = row->gender.get()) {
      g->set_sprite(f->gender == "M" ? row->male : f->gender == "W" ? row->female : nullptr);
      // A gender other than M or W has no sprite, and its image is hidden instead of being drawn
      // blank.
      g->object().SetActive(g->sprite() != nullptr);
    }
    if (ui::Text* t = row->catCount.get())
      t->set_text(std::to_string(f->catCount) + TMBLocalization::Get("@CatUnitPostfix"));
    if (ui::Text* t = row->lastLogin.get()) t->set_text(friend_rows::LastLoginText(f->lastLoginTime));
    row->ShowAvailability(friend_rows::CanHelp(*f), friend_rows::CanOrder(*f), f->isPigCatEnabled);
  }
}

void TMBUIFSWindowFriendSelection::Select(const TMBFriendPtr& f) {
  // The event carries a bare pointer, kept valid during the call by f. It fires before the close,
  // so listeners run while the window is still open; without a router the window just closes.
  if (router_ && f) router_->evt_FriendSelected.Fire(f.get());
  OnClickClose();
}

}  // namespace tmb

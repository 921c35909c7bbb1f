/*
 * Hangs a tag with level and name on the cats once a friend's cats are loaded, and hides it while
 * its cat changes floors. Awake subscribes the handlers; the load event makes the tags, and the
 * floor events only switch tags already made. The cat view's uiNameTag is the shared state: it
 * leads from a cat to its tag and marks the cat as served, so a second load event adds no second
 * tag.
 */
#include "features/friend_help/friend_cat_name_tags.h"

#include "core/asset_sources.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/text.h"
#include "core/ui_binder.h"
#include "data/state/cat_containers.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/ui/text.h"
#include "ui/hud/base_menu.h"
#include "ui/windows/framework/kiln_ui.h"
#include "world/base/cat_view.h"
#include "world/house/cats.h"
#include "world/house/house_state.h"

namespace tmb {

namespace {

engine::ui::Text* TagLabel(engine::SceneObject* tag) {
  return tag ? tag->GetComponentInChildren<engine::ui::Text>(true) : nullptr;
}

// Null for a cat no longer live, without a view or not yet tagged; liveness is tested before the
// cat is read.
engine::SceneObject* TagOf(TMBCatAI* cat) {
  TMBCatView* view = TMBCatAI::IsLive(cat) ? cat->catView.get() : nullptr;
  return view ? view->uiNameTag.get() : nullptr;
}

// The tag as the layout makes it; without the layout, a follower with one text element.
engine::SceneObject* MakeTag() {
  if (engine::SceneObject* made =
          TMBAssetSources::CreateUIPrefab(TMBControllerUIFriendCat::uiFriendCatPrefabPath))
    return made;
  engine::Runtime* rt = engine::Runtime::Current();
  if (!rt) return nullptr;
  engine::SceneObject* tag = rt->CreateObject("NameTag");
  tag->AddComponent<TargetFollowingUI>();
  engine::SceneObject* label = rt->CreateObject("Label", tag);
  label->AddComponent<engine::ui::Text>();
  return tag;
}

}  // namespace

// The name is escaped before it goes into the format, so the format's own colour marks are added
// after the escaping. Level 12 and the name Momo make "[00AEEF]12 [-][FFFFFF]Momo[-]" before the
// conversion.
std::string TMBControllerUIFriendCat::NameTagText(int32_t level, const std::string& name) {
  return TMBKilnUI::ConvertColorMarkup(
      TMBFormat(nameTagTextColorFormat, level, TMBGlobalUtil::EscapeMarkup(name)));
}

void TMBControllerUIFriendCat::Awake() {
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  TMBGlobalEventRouter* r = b ? b->router() : nullptr;
  if (!r) return;
  using C = TMBControllerUIFriendCat;
  subscriptions_.On(r->evt_FriendCatsLoaded, this, &C::OnFriendCatLoaded);
  subscriptions_.On(r->evt_CatFloorChangeStart, this, &C::OnCatFloorChangeStart);
  subscriptions_.On(r->evt_CatFloorChangeEnd, this, &C::OnCatFloorChangeEnd);
}

void TMBControllerUIFriendCat::OnDestroy() {
  // The router is reached through the binder, so the subscriptions are taken back only while the
  // binder still exists.
  if (TMBGlobalBinder::Existing()) subscriptions_.Clear();
}

void TMBControllerUIFriendCat::OnFriendCatLoaded() {
  TMBUIBinder* ui = TMBUIBinder::Existing();
  engine::Runtime* rt = engine::Runtime::Current();
  if (!ui || !rt) return;
  engine::SceneObject* layer = ui->catNameTags();
  for (TMBCatAI* cat : rt->FindObjectsOfType<TMBCatAI>()) {
    TMBCatView* view = TMBCatAI::IsLive(cat) && cat->property ? cat->catView.get() : nullptr;
    if (!view || view->uiNameTag.get()) continue;
    engine::SceneObject* tag = MakeTag();
    // With neither the layout nor a runtime object to be had, the pass ends; cats tagged so far
    // keep their tags.
    if (!tag) return;
    tag->set_name("NameTag");
    if (layer) {
      tag->transform().SetParent(&layer->transform(), false);
      TMBGlobalUtil::SetLayerRecursively(tag, layer->layer());
    }
    // Set after the parenting, so the tag's scale relative to the layer is 1 whatever the prefab
    // held.
    tag->transform().set_local_scale({1, 1, 1});
    if (auto* follow = tag->GetComponent<TargetFollowingUI>()) follow->target = cat->object_ptr();
    view->uiNameTag = tag;
    if (engine::ui::Text* label = TagLabel(tag))
      label->set_text(NameTagText(cat->property->Level(), cat->property->Name()));
  }
}

void TMBControllerUIFriendCat::OnCatFloorChangeStart(TMBCatAI* cat) {
  if (house::IsMyScene()) return;
  if (engine::SceneObject* tag = TagOf(cat)) tag->SetActive(false);
}

void TMBControllerUIFriendCat::OnCatFloorChangeEnd(TMBCatAI* cat) {
  if (house::IsMyScene()) return;
  if (engine::SceneObject* tag = TagOf(cat)) tag->SetActive(true);
}

}  // namespace tmb

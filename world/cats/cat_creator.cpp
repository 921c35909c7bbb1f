/*
 * Makes cat figures in two stages. One template object is loaded with the common and idle clips
 * and then kept inactive; a cat is a clone of it, so a creation started before the template is
 * ready fails. The clone is wired to its record, icon, balloon and container at once, then a chain
 * of callbacks loads its clips, textures and accessories before its view appears. The creator that
 * runs the chain is owned by _processLists, which keeps the raw pointer in those callbacks valid
 * until Finish.
 */
#include "world/cats/cat_creator.h"

#include <algorithm>

#include "core/asset_sources.h"
#include "core/scene_components.h"
#include "core/ui_binder.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "engine/log.h"
#include "engine/media/animation.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "protocol/front/network.h"
#include "world/base/cat_anim_loader.h"
#include "world/base/cat_view.h"
#include "world/base/touch.h"
#include "world/house/cats.h"
#include "world/house/factory.h"

namespace tmb {

using engine::SceneObject;

namespace {

// Puts an interface object under a holder of the interface root, in the holder's layer.
void CatUnderHolder(SceneObject* o, SceneObject* holder) {
  if (!o || !holder) return;
  o->SetParent(holder, false);
  o->SetLayerRecursively(holder->layer());
}

}  // namespace

void TMBCatCreator::CreateOriginalCatObj(std::function<void()> OnCreateComplete) {
  if (originalCatObj.get()) {
    if (OnCreateComplete) OnCreateComplete();
    return;
  }
  // A preparation under way (its clips still loading) answers every caller once it is done; one of
  // a runtime that has ended answers nobody.
  static engine::ObjectRef<SceneObject> preparing;
  static std::vector<std::function<void()>> waiting;
  if (!preparing.get()) waiting.clear();
  if (OnCreateComplete) waiting.push_back(std::move(OnCreateComplete));
  if (preparing.get()) return;
  // Runs on failure as well as on success, so being called back does not prove that originalCatObj
  // is set. The list is moved to a local first, because a callback may call CreateOriginalCatObj
  // again and change waiting while the loop runs.
  auto answer = [] {
    preparing.reset();
    std::vector<std::function<void()>> told = std::move(waiting);
    waiting.clear();
    for (auto& f : told) f();
  };
  SceneObject* copy = TMBAssetSources::CreateCatPrefab(catPrefabPath);
  if (!copy) {
    engine::Log::Error("No cat template at " + catPrefabPath);
    answer();
    return;
  }
  preparing = copy;
  copy->DontDestroyOnLoad();
  std::vector<std::string> names;
  TMBCatAnimLoader::AddCommonAnimNames(names);
  TMBCatAnimLoader::AddIdleAnimNames(names);
  auto ref = engine::ObjectRef<SceneObject>(copy);
  // The callback holds a handle, not the pointer: if the copy is destroyed while its clips load,
  // originalCatObj stays unset and the waiting callers are still answered. On success the template
  // is set before the answer, so a caller can start cats right away.
  TMBCatAnimLoader::Start(copy->GetComponent<engine::Animation>(), names, [ref, answer] {
    if (SceneObject* o = ref.get()) {
      originalCatObj = o;
      o->SetActive(false);
    }
    answer();
  });
}

void TMBCatCreator::Start(const std::shared_ptr<TMBCatProperty>& property,
                          const std::vector<std::string>& loadAnimNames,
                          std::function<void()> OnCreateComplete, std::function<void()> OnAnimLoaded) {
  auto creator = std::make_unique<TMBCatCreator>();
  TMBCatCreator* raw = creator.get();
  // Stored before Create runs, because Create can fail straight away and Finish looks the creator
  // up in this list. The raw pointer survives a growing list, since only the unique_ptr moves.
  _processLists.push_back(std::move(creator));
  raw->Create(property, loadAnimNames, std::move(OnCreateComplete), std::move(OnAnimLoaded));
}

void TMBCatCreator::Create(const std::shared_ptr<TMBCatProperty>& property,
                           const std::vector<std::string>& loadAnimNames,
                           std::function<void()> OnCreateComplete, std::function<void()> OnAnimLoaded) {
  _property = property;
  _loadAnimNames.insert(_loadAnimNames.end(), loadAnimNames.begin(), loadAnimNames.end());
  _onCreateComplete = std::move(OnCreateComplete);
  _onAnimLoaded = std::move(OnAnimLoaded);
  SceneObject* original = originalCatObj.get();
  engine::Runtime* rt = engine::Runtime::Current();
  if (!original || !rt || !property) {
    // Told all the same, with no cat in the container, so that whoever counts the cats goes on.
    FailCreation();
    return;
  }
  SceneObject* cat = rt->Instantiate(*original);
  // The template is kept inactive, so the clone is switched on here.
  cat->SetActive(true);
  cat->set_tag("Cat");
  cat->set_name("Cat : " + property->Name());
  cat->transform().set_local_scale(catScale);
  TMBCatAI* ai = cat->GetComponent<TMBCatAI>();
  TMBCatView* view = cat->GetComponentInChildren<TMBCatView>(true);
  if (!ai || !view) {
    engine::Log::Error("The cat template lacks its behaviour or its view");
    cat->Destroy();
    FailCreation();
    return;
  }
  _createdCat = ai;
  ai->catView = view;
  // Stays hidden until OnAccessoriesLoaded, so that the cat is not seen with its textures or items
  // half loaded.
  view->object().SetActive(false);
  ai->property = property;
  view->property = property;

  TMBUIBinder* ui = TMBUIBinder::Existing();
  SceneObject* icon = TMBAssetSources::CreateUIPrefab(emotionIconPrefabPath);
  if (icon) {
    CatUnderHolder(icon, ui ? ui->catIcons() : nullptr);
    if (auto* touch = icon->GetComponent<TMBTouch>()) {
      // The icon is a separate object, so its touch component names the cat as listener and two
      // handlers by text; renaming a handler means changing its string here too.
      touch->listener = cat;
      touch->touchMeHandler = "TouchIconHandler";
      touch->touchMeBeganHandler = "TouchIconBeganHandler";
    }
  }
  SceneObject* dialog = TMBAssetSources::CreateUIPrefab(dialogPrefabPath);
  if (dialog) {
    CatUnderHolder(dialog, ui ? ui->catDialogs() : nullptr);
    dialog->transform().set_local_scale({1, 1, 1});
  }
  if (icon)
    if (auto* billboard = icon->GetComponent<TMBBillboard>()) {
      billboard->SetTarget(&view->transform());
      billboard->relativePosition = emotionTooltipOffsetPos;
    }
  // Either prefab may be missing; the view then holds null for it and the cat is still made.
  view->uiEmotion = icon ? icon->GetComponent<TMBUICatEmotion>() : nullptr;
  view->uiDialog = dialog ? dialog->GetComponent<TMBUICatDialog>() : nullptr;
  if (TMBUICatEmotion* e = view->uiEmotion.get()) e->Hide();
  if (TMBUICatDialog* d = view->uiDialog.get()) d->Hide();

  TMBGameContextBinder* ctx = TMBGameContextBinder::instance();
  if (TMBGlobalCatContainer* container = ctx ? ctx->catContainer() : nullptr) {
    ai->container = container;
    container->AddMyCat(cat);
  }
  // By now the cat is registered, if there is a container, but its own clips are not loaded and
  // its view is still hidden.
  if (_onCreateComplete) _onCreateComplete();

  TMBCatCreator* self = this;
  TMBCatAnimLoader::Start(cat->GetComponent<engine::Animation>(), _loadAnimNames, [self] {
    TMBCatAI* c = self->_createdCat.get();
    if (c) {
      c->isAnimationLoaded = true;
      if (TMBCatView* v = c->catView.get()) v->UpdateAppearance([self] { self->OnTexturesLoaded(); });
    }
    // The creator may be gone once the cat is shown: the callback is taken first.
    std::function<void()> animLoaded = self->_onAnimLoaded;
    // With the cat gone, no texture or accessory step follows to end the process, so it is ended
    // here. For a cat that is shown, OnAccessoriesLoaded does it.
    const bool done = !c;
    if (animLoaded) animLoaded();
    if (done) self->Finish();
  });
}

void TMBCatCreator::OnTexturesLoaded() {
  TMBCatAI* c = _createdCat.get();
  TMBCatView* v = c ? c->catView.get() : nullptr;
  if (!v) return;
  v->UpdateAttachedItems(true, [this] { OnAccessoriesLoaded(); });
}

void TMBCatCreator::OnAccessoriesLoaded() {
  TMBCatAI* c = _createdCat.get();
  // A cat destroyed during the loading only has its creator released. Otherwise the view is made
  // active before the order is restored.
  if (c) {
    if (SceneObject* v = c->ViewObject()) v->SetActive(true);
    c->RestoreOrder();
  }
  Finish();
}

// Only the create callback is told; OnAnimLoaded is not run for a failed creation. The callback is
// moved to a local because it may start another creation, whose Finish could destroy this creator.
void TMBCatCreator::FailCreation() {
  std::function<void()> told = std::move(_onCreateComplete);
  _onCreateComplete = nullptr;
  Finish();
  if (told) told();
}

void TMBCatCreator::Finish() {
  // Dropped at the end of the frame's work that called it: the caller's stack may still be in it.
  auto it = std::find_if(_processLists.begin(), _processLists.end(),
                         [this](const auto& p) { return p.get() == this; });
  // A creator already retired is no longer in the list, so a second call does nothing.
  if (it == _processLists.end()) return;
  std::unique_ptr<TMBCatCreator> mine = std::move(*it);
  _processLists.erase(it);
  static std::vector<std::unique_ptr<TMBCatCreator>> retired;
  // Destroys the creator retired before this one and then holds this one, which therefore lives
  // until the next Finish. Code that still runs after the call, such as the rest of the clip
  // callback, depends on that.
  retired.clear();
  retired.push_back(std::move(mine));
}

// ---- the factory's cat entries ----

std::shared_ptr<TMBCatProperty> TMBGlobalFactory::CreateCatProperty(const Cat& cat) {
  return TMBNewCatRecord(TMBNetworkCatRecord(cat));
}

void TMBGlobalFactory::CreateCat(const std::shared_ptr<TMBCatProperty>& property,
                                 std::function<void()> OnCreateComplete, std::function<void()> OnAnimLoaded) {
  // The template already carries the common and idle clips, so only this kind's hobby and private
  // clips are listed. A null record leaves the list empty and fails in Create, which still runs
  // OnCreateComplete.
  std::vector<std::string> names;
  if (property) {
    TMBCatAnimLoader::AddHobbyAnimNames(property->catId, names);
    TMBCatAnimLoader::AddPrivateAnimNames(property->catId, names);
  }
  TMBCatCreator::Start(property, names, std::move(OnCreateComplete), std::move(OnAnimLoaded));
}

void TMBGlobalFactory::CreateFriendCat(const std::shared_ptr<TMBCatProperty>& property,
                                       std::function<void()> OnCreateComplete) {
  std::vector<std::string> names;
  if (property) {
    // Unlike in CreateCat, the hobby clips are loaded only for a cat with an order: orderId 0
    // gives the private clips alone.
    if (property->orderId != 0) TMBCatAnimLoader::AddHobbyAnimNames(property->catId, names);
    TMBCatAnimLoader::AddPrivateAnimNames(property->catId, names);
  }
  TMBCatCreator::Start(property, names, std::move(OnCreateComplete), nullptr);
}

}  // namespace tmb

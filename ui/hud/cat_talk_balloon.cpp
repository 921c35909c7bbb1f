/*
 * Keeps at most one speech balloon, in two references shared by the hooks: its object and its
 * paged label. InstallCatTalkBalloon fills the cat controller's hooks with closures over that
 * state. Show makes the balloon when no label lives, next and page ask the label, and close
 * destroys the object and empties both references, so that a later show builds a new balloon.
 */
#include "ui/hud/cat_talk_balloon.h"

#include "core/asset_sources.h"
#include "core/ui_binder.h"
#include "engine/camera.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "ui/hud/navigation.h"
#include "ui/hud/paged_label.h"
#include "world/cats/cat_controller.h"
#include "world/house/cats.h"

namespace tmb {

namespace {

constexpr const char* kBigDialogPath = "Prefabs/UI/Cat/TMBUICatDialog_Big";

engine::ObjectRef<TMBUIPagedLabel>& TalkLabel() {
  static engine::ObjectRef<TMBUIPagedLabel> label;
  return label;
}

engine::ObjectRef<engine::SceneObject>& TalkBalloonObject() {
  static engine::ObjectRef<engine::SceneObject> balloon;
  return balloon;
}

}  // namespace

// The paged label decides whether the template is usable: a template without one is destroyed and
// replaced by a balloon made in code. With no runtime to make it, the result is null and `root`
// keeps its old value.
TMBUIPagedLabel* MakeBigCatBalloon(engine::ObjectRef<engine::SceneObject>& root, bool asInterface) {
  engine::SceneObject* o = asInterface ? TMBAssetSources::CreateUIPrefab(kBigDialogPath)
                                       : TMBAssetSources::CreatePrefab(kBigDialogPath);
  TMBUIPagedLabel* label = o ? o->GetComponentInChildren<TMBUIPagedLabel>() : nullptr;
  if (!label) {
    if (o) o->Destroy();
    engine::Runtime* rt = engine::Runtime::Current();
    if (!rt) return nullptr;
    o = rt->CreateObject("TMBUICatDialog_Big");
    TMBKilnUIHudGraphic::AddSprite(o, "Background", 0, 0, 560, 220, "UI/Atlas/TMB_Bot2", "Bot_InfoPanel", 40);
    label = o->AddComponent<TMBUIPagedLabel>();
    label->nativeLabel = TMBKilnUIHudGraphic::AddText(o, "Label", 0, 0, 520, 180, 26, "", 41);
  }
  root = o;
  return label;
}

void InstallCatTalkBalloon() {
  TMBControllerCat::TalkBalloon::exists.Fill([] { return TalkLabel().get() != nullptr; });
  TMBControllerCat::TalkBalloon::show.Fill([](TMBCatAI*, const std::vector<std::string>& pages) {
    TMBUIPagedLabel* label = TalkLabel().get();
    if (!label) TalkLabel() = label = MakeBigCatBalloon(TalkBalloonObject(), false);
    if (!label || !TalkBalloonObject().get()) return false;
    engine::SceneObject& balloon = *TalkBalloonObject().get();
    balloon.SetActive(true);
    label->Set(pages);
    TMBUIBinder* ui = TMBUIBinder::Existing();
    if (engine::Camera* camera = ui ? ui->camera() : nullptr) {
      // The world position is not kept, so the local place and scale set next are relative to the
      // camera and the balloon moves with it.
      balloon.transform().SetParent(&camera->transform(), false);
      balloon.transform().set_local_position({0, 90, -50});
      balloon.transform().set_local_scale({1, 1, 1});
    }
    // A negative number means there is no such layer, and the objects then keep theirs. Setting it
    // on the balloon does not reach its children, hence the loop.
    const int layer = engine::LayerMask::NameToLayer("UIEvent");
    if (layer >= 0) {
      balloon.set_layer(layer);
      for (engine::SceneObject* c : balloon.children()) c->set_layer(layer);
    }
    return true;
  });
  TMBControllerCat::TalkBalloon::next.Fill([] {
    TMBUIPagedLabel* label = TalkLabel().get();
    return label && label->Next();
  });
  TMBControllerCat::TalkBalloon::page.Fill([] {
    TMBUIPagedLabel* label = TalkLabel().get();
    return label ? label->CurrentPage() : 0;
  });
  TMBControllerCat::TalkBalloon::close.Fill([] {
    if (engine::SceneObject* balloon = TalkBalloonObject().get()) {
      balloon->transform().SetParent(nullptr, false);
      balloon->Destroy();
    }
    TalkBalloonObject() = nullptr;
    TalkLabel() = nullptr;
  });
}

}  // namespace tmb

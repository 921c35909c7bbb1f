#include "ui/hud/cat_arrival_balloon.h"

#include "core/asset_sources.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "ui/hud/navigation.h"
#include "ui/hud/paged_label.h"
#include "world/cats.h"

namespace tmb {

namespace {

constexpr const char* kArrivalDialogPath = "Prefabs/UI/Cat/TMBUICatDialog_Big";

engine::ObjectRef<TMBUIPagedLabel>& ArrivalLabel() {
  static engine::ObjectRef<TMBUIPagedLabel> label;
  return label;
}

engine::ObjectRef<engine::SceneObject>& ArrivalBalloonRoot() {
  static engine::ObjectRef<engine::SceneObject> root;
  return root;
}

// The template, or its stand-in: a background and the label the introduction shows on.
TMBUIPagedLabel* MakeArrivalBalloon() {
  engine::SceneObject* o = TMBAssetSources::CreateUIPrefab(kArrivalDialogPath);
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
  ArrivalBalloonRoot() = o;
  return label;
}

}  // namespace

void InstallCatArrivalBalloon() {
  TMBControllerCat::ArrivalSeams& s = TMBControllerCat::arrivalSeams();
  s.showBalloon = [](const std::string& text, std::function<void()> onContinue) {
    TMBUIPagedLabel* label = ArrivalLabel().get();
    if (!label) ArrivalLabel() = label = MakeArrivalBalloon();
    if (!label) return false;
    if (!text.empty()) label->SetText(text);
    label->ShowCatArrival(std::move(onContinue));
    return true;
  };
  s.balloonExists = [] { return ArrivalLabel().get() != nullptr; };
  s.closeBalloon = [] {
    TMBUIPagedLabel* label = ArrivalLabel().get();
    if (label) label->object().SetActive(false);
    // The label sits in the arrival dialogue now, apart from the template's root: both go.
    if (label) label->object().Destroy();
    if (engine::SceneObject* root = ArrivalBalloonRoot().get(); root && (!label || root != &label->object()))
      root->Destroy();
    ArrivalLabel() = nullptr;
    ArrivalBalloonRoot() = nullptr;
  };
}

}  // namespace tmb

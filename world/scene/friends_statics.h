#pragma once

// The three shop buildings around the tree (interior shop, beauty shop, bistro) in their open or locked
// looks in a friend's house, and on a friend's bistro the signs telling a visitor whether it takes
// orders and whether orders wait. The building views load the models and hand them over once loaded;
// at home the views show them (with the unlock of a flag set during play) and this changes nothing.

#include <string>

#include "core/subscriptions.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/scene_object.h"

namespace tmb {

class TMBGlobalEventRouter;

class TMBControllerFriendsStatics : public engine::ComponentOf<TMBControllerFriendsStatics> {
 public:
  enum class BistroSymbolType : int32_t { Open = 0, On = 1, Off = 2, ExistOrder = 3, Type_Max = 4 };

  engine::ObjectRef<engine::SceneObject> interiorShop, interiorShopLocked, beautyShop, beautyShopLocked,
      bistro, bistroLocked;
  engine::ObjectRef<engine::SceneObject> bistroSymbols[4];

  static inline engine::ObjectRef<TMBControllerFriendsStatics> instance;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void Refresh();
  void OnFlagSet(char flag);
  void UpdateBistroLocked();
  void UpdateBistroState();
  void DisableBistroOrderEffect();
  // The looks and signs of the house on screen at once: a view that has just loaded its models, or
  // whose house changed, asks for it.
  void ShowHouse();
  bool symbolShown(BistroSymbolType t) const;

 private:
  void OnSceneLoadingAnimationFinished();
  void OnReconnectDone(bool succeeded);
  void Symbol(BistroSymbolType t, bool on);
  void ShowBistroLook();
  TMBGlobalEventRouter* router_ = nullptr;
  TMBSubscriptions subscriptions_;
};

}  // namespace tmb

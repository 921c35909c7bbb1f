#pragma once

// The screens that cover the whole house view. One controller opens them by type and keeps the open
// ones in a stack (the last opened is the active one); their base adds the owner link, the close
// behaviour and the switching off of the house view while the window shows.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/subscriptions.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/scene_object.h"
#include "ui/windows/framework/window_base.h"

namespace tmb {

class TMBUIFullScreenWindowBase : public TMBUIWindowBase {
 public:
  struct ButtonInfo {
    std::string buttonText;
    std::string functionName;
  };

  TMBUIFullScreenWindowBase();
  TMBUIFullScreenWindowBase(const TMBUIFullScreenWindowBase& o);

  virtual void SetOwner(engine::SceneObject* caller) { _caller = caller; }
  engine::SceneObject* Owner() const { return _caller.get(); }
  void OnClickClose() override;
  virtual bool DestroyOnClose() const { return true; }
  void OnEnable() override;
  void OnDisable() override;

  std::string title;
  std::string titleIconSpriteName;
  std::string backgroundFrameSpriteName;
  bool showTopCloseButton = true;
  std::vector<ButtonInfo> buttons;

 protected:
  engine::ObjectRef<engine::SceneObject> _caller;
};

// A full-screen window with no content of its own: for types whose screens are not built yet, and
// for templates that only carry the frame settings.
class TMBUIFullScreenWindowPlain
    : public engine::ComponentOf<TMBUIFullScreenWindowPlain, TMBUIFullScreenWindowBase> {
 public:
  bool destroyOnClose = true;
  bool DestroyOnClose() const override { return destroyOnClose; }
};

class TMBControllerFullScreenWindow : public engine::ComponentOf<TMBControllerFullScreenWindow> {
 public:
  enum class Types : int32_t {
    FriendList = 0,
    Inventory = 1,
    CatCollection = 2,
    InteriorShop = 3,
    BeautyShop = 4,
    ProductList = 5,
    BistroMenu = 6,
    BistroOrder = 7,
    LuckyBox = 8,
    ExchangeCenter = 9,
    MailBox = 10,
    FriendSelection = 11,
    VisitorBook = 12,
    VisitBistroOrder = 13,
    Achievement = 14,
    CatHobby = 15,
    U2UGift = 16,
  };
  enum class InstantiateTypes : int32_t { Static = 0, Dynamic = 1 };
  struct WindowProperty {
    Types type = Types::FriendList;
    InstantiateTypes instType = InstantiateTypes::Dynamic;
    std::string templatePath;
  };
  struct RuntimeInfo {
    Types type;
    engine::ObjectRef<engine::SceneObject> windowObject;
  };

  TMBControllerFullScreenWindow();
  TMBControllerFullScreenWindow(const TMBControllerFullScreenWindow& o);

  static TMBControllerFullScreenWindow* instance() { return _instance.get(); }
  // One entry a type, in type order; the types whose screens exist name their templates.
  static std::vector<WindowProperty> StandardWindowProps();

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // False when the type has no window (logged); nothing changes then.
  bool Open(Types type);
  // The type has a window: a pre-made one, or a table entry whose template exists.
  bool IsRegistered(Types type) const;
  void Close();
  bool Close(Types type);
  void CloseAll();
  const RuntimeInfo* ActiveWindowInfo() const;
  engine::SceneObject* ActiveWindow() const;
  const std::vector<RuntimeInfo>& Stack() const { return _activeWindowInfos; }
  engine::SceneObject* CollectionWindow() const { return collectionWindow.get(); }

  void OnWindowClose(engine::SceneObject* window);
  void OnWindowClosed(engine::SceneObject* window);

  std::vector<WindowProperty> windowProps;

 private:
  void Evt_AllWindowsClose() { CloseAll(); }
  void Evt_CatHobbyWindowRequested(int64_t) { Open(Types::CatHobby); }
  void Evt_CatCollectionWindowRequested() { Open(Types::CatCollection); }
  void Evt_VisitorBookWindowRequested() { Open(Types::VisitorBook); }
  void Evt_FullScreenWindowCloseRequested(int32_t type) { Close(static_cast<Types>(type)); }
  void PushAndOpen(Types type, engine::SceneObject* window);
  void FireActivated();

  std::map<Types, engine::ObjectRef<engine::SceneObject>> _instances;
  engine::ObjectRef<engine::SceneObject> collectionWindow;
  std::vector<RuntimeInfo> _activeWindowInfos;
  TMBSubscriptions subscriptions_;
  static inline engine::ObjectRef<TMBControllerFullScreenWindow> _instance;
};

}  // namespace tmb

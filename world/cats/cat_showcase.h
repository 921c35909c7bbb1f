#pragma once

// A single cat shown outside the tree house, on the cat screens: a figure with its own view, clip
// player and motion handler, dressed from a record of its own so that the record it is given is never
// changed. The collection card idles the cat; the detail window and the concert stage show it working
// at its hobby appliance in a loop. Each waits until every part it asked for has arrived before the
// cat is seen, and a part that arrives for an earlier cat is not taken for the current one.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/seam.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/routine.h"

namespace engine {
class Camera;
class Shader;
class Texture;
}  // namespace engine

namespace tmb {

class TMBCatProperty;
class TMBCatView;
class TMBCatMotionHandler;
class TMBFurnitureBase;
struct TMBCatMotionData;

// The detail window's and the concert stage's cat: textures, accessories, hobby clips and the hobby
// appliance first, then 20 seconds of the hobby's motion at the appliance, a short pause, and again.
class TMBCatHobbyShowcase : public engine::Component {
 public:
  void Awake() override;
  void OnDestroy() override;

  void Reset();
  // The end of one hobby cycle: the appliance shows its props again and the next cycle follows.
  void EndMotionCallBack();

  TMBCatView* View() const { return _catView.get(); }
  TMBFurnitureBase* HobbyAppliance() const { return _hobbyAppliance.get(); }
  const TMBCatMotionData* MotionData() const { return _motionData; }
  bool AllPartsArrived() const {
    return _isSkinLoaded && _isAccLoaded && _isAnimationLoaded && _isApplianceCreated;
  }

  static constexpr float kHobbyMotionSeconds = 20;
  static constexpr float kHobbyPauseSeconds = 0.1f;

 protected:
  // Starts loading every part for the record; false when there is none.
  bool Load(const TMBCatProperty* cat);
  // The order whose motion the loop plays.
  virtual int32_t LoopOrder() const = 0;
  virtual std::string ApplianceName() const = 0;
  virtual void PlaceAppliance(TMBFurnitureBase& appliance) = 0;
  // Called once the appliance is there and once every part is there.
  virtual void OnApplianceArrived() {}
  virtual void OnAllPartsArrived() {}
  TMBCatMotionHandler* MotionHandler();
  std::shared_ptr<TMBCatProperty> ViewRecord() const { return _viewRecord; }

  int32_t _generation = 0;

 private:
  void OnLoadComplete(int32_t generation);
  engine::Routine RepeatHobbyAction(float delay);
  void StartHobbyLoop(float delay);

  bool _isSkinLoaded = false, _isAccLoaded = false, _isAnimationLoaded = false, _isApplianceCreated = false;
  engine::ObjectRef<TMBCatView> _catView;
  engine::ObjectRef<TMBCatMotionHandler> _motionHandler;
  const TMBCatMotionData* _motionData = nullptr;
  engine::ObjectRef<TMBFurnitureBase> _hobbyAppliance;
  std::shared_ptr<TMBCatProperty> _viewRecord;
};

class TMBCatDetailInfo : public engine::ComponentOf<TMBCatDetailInfo, TMBCatHobbyShowcase> {
 public:
  static inline const std::string backgroundTexturePath = "Cat/Collection";
  static inline const std::string defaultBackground = "Cat_Normal0001";
  // The background plane behind the cat, from the object's template.
  engine::ObjectRef<engine::SceneObject> backGroundObj;

  void Awake() override;
  // The camera among the children that renders the figure into the window's picture.
  engine::Camera* RenderTextureCamera();
  // Shows the cat of the record; `onLoaded` runs once every part is there.
  void Set(const TMBCatProperty* cat, std::function<void()> onLoaded);
  void SetUpdateBackground(const std::string& name);

  // A portrait of the content pack by its path, none when the pack has none; the start-up fills it.
  static inline TMBSeam<std::shared_ptr<engine::Texture>(const std::string& path)> contentPortrait{
      "TMBCatDetailInfo.contentPortrait"};

 protected:
  int32_t LoopOrder() const override;
  std::string ApplianceName() const override;
  void PlaceAppliance(TMBFurnitureBase& appliance) override;
  void OnApplianceArrived() override;
  void OnAllPartsArrived() override;

 private:
  void SetBackgroundTexture(const std::shared_ptr<engine::Texture>& texture);

  engine::ObjectRef<engine::Camera> _renderTextureCamera;
  std::array<float, 4> _defalutCameraInfo{};
  std::function<void()> _onLoaded;
};

class TMBCatConcert : public engine::ComponentOf<TMBCatConcert, TMBCatHobbyShowcase> {
 public:
  void Set(const TMBCatProperty* cat);
  // The appliance follows the figure while the show moves it.
  void LateUpdate() override;

 protected:
  int32_t LoopOrder() const override { return _order; }
  std::string ApplianceName() const override;
  void PlaceAppliance(TMBFurnitureBase& appliance) override;

 private:
  int32_t _order = 0;
};

// The collection card's cat: standing and idling; a kind the player does not own desaturated with
// its locked motion, a stored cat with its own.
class TMBCatCollection : public engine::ComponentOf<TMBCatCollection> {
 public:
  static inline const std::vector<std::string> lockedCatMotionNames{"Collection_Locked"};
  static inline const std::vector<std::string> storedCatMotionNames{"Collection_Stored"};
  // The two stand motions twice each: drawn twice as often as each idle motion.
  static inline const std::vector<std::string> normalCatMotionNames{
      "Stand_Stand", "Stand_Stand", "Stand_Cheeky", "Stand_Cheeky", "Idle_Look",
      "Idle_Smile",  "Idle_Yawn",   "Idle_Stretch", "Idle_Boring"};

  void Awake() override;
  void OnDisable() override;

  engine::Camera* RenderTextureCamera();
  TMBCatMotionHandler* MotionHandler();
  void Set(const TMBCatProperty* cat, std::function<void()> onComplete);
  void Reset();
  void RepeatIdleMotion();

  TMBCatView* View() const { return _catView.get(); }
  bool IsLocked() const { return _isLocked; }
  bool IsStored() const { return _isStored; }

 private:
  void OnPartArrived(int32_t generation);
  engine::Routine IdleAgainAfter(float seconds);

  engine::ObjectRef<TMBCatView> _catView;
  engine::ObjectRef<TMBCatMotionHandler> _motionHandler;
  engine::ObjectRef<engine::Camera> _renderTextureCamera;
  std::shared_ptr<engine::Shader> _defaultCatShader, _defaultCatDecoShader, _lockedCatShader,
      _lockedCatDecoShader;
  bool _isSkinLoaded = false, _isAccLoaded = false;
  std::function<void()> _onComplete;
  bool _isLocked = false, _isStored = false;
  std::shared_ptr<TMBCatProperty> _viewRecord;
  int32_t _generation = 0;
};

}  // namespace tmb

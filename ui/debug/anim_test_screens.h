#pragma once

// The developers' scene for checking cat animations: a panel that plays any motion by name on a test
// cat, a panel that shows the detail model of any cat kind, and the switch between them.

#include <memory>
#include <string>

#include "engine/component.h"
#include "engine/handle.h"

namespace engine {
class RenderTexture;
class SceneObject;
}  // namespace engine

namespace tmb {

class TMBCatDetailInfo;
class TMBCatMetaData;
class TMBCatMotonTester;
class TMBKilnUIHudGraphic;
class TMBKilnUIProjectedInput;

// Swaps the two panels so that one of them shows.
class TMBControllerAnimEditUI : public engine::ComponentOf<TMBControllerAnimEditUI> {
 public:
  engine::ObjectRef<engine::SceneObject> motionTestUIObj, detailInfoUIObj;

  void OnToggleMotionTestUI();
  void OnToggleDetailInfoTestUI();
};

// The cat kind a typed text names: a number is a cat id, any other text the exact name of a cat row
// (the first in table order); none for an empty text or no match.
const TMBCatMetaData* TMBAnimTestFindCatKind(const std::string& text);

class TMBUIMotionTest : public engine::ComponentOf<TMBUIMotionTest> {
 public:
  static constexpr float kMotionSeconds = 20;

  engine::ObjectRef<TMBCatMotonTester> tester;
  engine::ObjectRef<TMBKilnUIProjectedInput> motionNameInput, catIdInput;

  // The test cat shows with the panel.
  void OnEnable() override;
  void OnDisable() override;
  // Plays the typed motion, then dresses the test cat as the typed kind when one is named.
  void OnApply();
};

// Shows the detail model of the typed cat kind: the model stands far below the house, and its camera
// draws it into a texture of the panel's.
class TMBUIDetailInfoTest : public engine::ComponentOf<TMBUIDetailInfoTest> {
 public:
  static inline const std::string detailInfoCatTemplatePath = "Prefabs/Cat/Cat/DetailInfoCat";
  static constexpr int kTextureSize = 512;
  static constexpr int kTextureDepth = 24;

  engine::ObjectRef<TMBKilnUIProjectedInput> catIdInput;
  engine::ObjectRef<TMBKilnUIHudGraphic> catTexture;

  // Makes the texture and the hidden model.
  void Awake() override;
  void OnDestroy() override;
  // Gives the model a new record of the typed kind and shows the texture.
  void OnApply();

  TMBCatDetailInfo* CatHandler() const { return _catHandler.get(); }
  const std::shared_ptr<engine::RenderTexture>& Texture() const { return _renderTexture; }

 private:
  engine::ObjectRef<TMBCatDetailInfo> _catHandler;
  std::shared_ptr<engine::RenderTexture> _renderTexture;
};

// A value the clips can drive.
class TMBAttributeAnim : public engine::ComponentOf<TMBAttributeAnim> {
 public:
  float attribute = 0;
};

}  // namespace tmb

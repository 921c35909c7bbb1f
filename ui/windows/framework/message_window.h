#pragma once

// The template nearly every modal window derives from. It builds its window in code on a modal canvas
// of its own: a dimming backdrop, a card with title, message, up to three footer buttons, a header
// close button and a tutorial pointer; sizes and places them from authored numbers, wraps long
// messages where the label would, follows the tutorial's input rules and owns the sprites it makes.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/math.h"
#include "engine/resources.h"
#include "engine/ui/font.h"
#include "engine/ui/forward.h"
#include "ui/windows/framework/modal_window_controller.h"
#include "ui/windows/framework/window_base.h"

namespace tmb {

class TMBItemMetaDataBase;
class TMBUIWindowFrame;

enum class TMBTutorialInput : int32_t { Normal = 0, Blocked = 1, Continue = 2, Confirm = 3 };

class TMBKilnUIMessageWindow : public TMBUIModalWindowBase {
 public:
  TMBKilnUIMessageWindow();
  TMBKilnUIMessageWindow(const TMBKilnUIMessageWindow& o);

  // ---- engine steps ----
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;
  void OnApplicationQuit() override { quitting = true; }
  void OnClickClose() override;

  // ---- what subclasses tune ----
  virtual TMBTutorialInput InputMode() const;
  virtual void OnBackdropTouch();
  virtual bool ShowMessageBody() const { return true; }
  virtual bool ReuseAfterClose() const { return true; }
  virtual bool CanConfirm() const { return true; }
  virtual bool FollowTutorial() const { return true; }
  virtual bool GuideDismissal() const { return false; }
  virtual std::optional<std::string> QuestActionKey() const { return std::nullopt; }
  virtual int ConfirmButtonIndex() const { return 1; }
  virtual TMBControllerModalWindow::Types WindowType() const = 0;
  virtual void Confirm() = 0;
  virtual void Dismiss() { OnClickClose(); }
  virtual void Alternate() { OnClickClose(); }
  virtual void CloseFromHeader() { Dismiss(); }

  // ---- operations ----
  void SetMessage(const std::string& message);
  void SetButtonLabels(const std::string& dismiss, const std::string& confirmText);
  void SetDialogHeight(float height);
  void SetSingleAction(bool single);
  void SetCanvasVisible(bool visible);
  // The popup sound, each time the window shows.
  void CarryPopupSound();
  void RefreshInput();
  engine::ui::Button* CreateMessageButton(engine::SceneObject* card, const std::string& name, float x,
                                          float y, const std::string& text, std::function<void()> action);
  // A message button in the given sprites: white under a sprite, sliced when the sprite has a border.
  engine::ui::Button* LabelledButton(engine::SceneObject* card, const std::string& name, float x, float y,
                                     const std::string& text, std::function<void()> action,
                                     std::shared_ptr<engine::Sprite> normal,
                                     std::shared_ptr<engine::Sprite> pressed,
                                     std::shared_ptr<engine::Sprite> disabled);
  static void SetClickable(engine::ui::Button* button, bool enabled);
  static std::string ConvertMarkup(const std::string& message);
  std::shared_ptr<engine::Sprite> NamedSprite(const std::string& atlas, const std::string& name, bool sliced);
  std::shared_ptr<engine::Sprite> NamedShopCurrencySprite(bool gems);
  void TrackOwnedSprite(std::shared_ptr<engine::Sprite> sprite);
  std::shared_ptr<engine::Sprite> Slice(const std::shared_ptr<engine::Texture>& texture, int x, int y,
                                        int width, int height, engine::Vector4 border = {});
  // The item's icon from its kind's atlas; none clears the image.
  void SetItemIcon(engine::ui::Image* image, const TMBItemMetaDataBase* item);
  // The icon from the catalogue's atlas, else from the atlas container's source for it (the atlases
  // that come in bundles), which answers later; a later request for the same image wins.
  void SetAtlasIcon(engine::ui::Image* image, const std::string& atlas, const std::string& icon,
                    bool nativeSize);
  // The word wrapping of long messages (see SetMessage), exposed for its own checks.
  std::string WrapWords(const std::string& text) const;
  float PreferredWidth(const std::string& text) const;

  // ---- read-only views ----
  engine::ui::Button* ConfirmControl() const { return confirm.get(); }
  engine::ui::Button* CancelControl() const { return cancel.get(); }
  engine::ui::Button* AlternateControl() const { return alternate.get(); }
  engine::ui::Button* CloseControl() const { return close.get(); }
  engine::ui::Button* BackdropControl() const { return backdrop.get(); }
  // The layer that takes a touch anywhere on the window while the tutorial waits for one.
  engine::ui::Button* ContinueControl() const { return continueCatch.get(); }
  engine::SceneObject* TutorialPointer() const { return tutorialPointer.get(); }
  engine::ui::RectTransform* Card() const { return card.get(); }
  engine::ui::RectTransform* CanvasRect() const { return canvas.get(); }
  engine::ui::Text* Heading() const { return heading.get(); }
  engine::ui::Text* Body() const { return body.get(); }
  std::shared_ptr<engine::ui::Font> MessageFont() const { return messageFont; }
  std::shared_ptr<engine::ui::Font> MessageBodyFont() const {
    return messageBodyFont ? messageBodyFont : messageFont;
  }
  bool ShowsTutorialPointer() const;
  bool Closing() const { return closing; }
  size_t OwnedSpriteCount() const { return sprites.size(); }
  TMBUIWindowFrame* PooledFrame() const { return pooledFrame.get(); }

  // ---- authored ----
  std::shared_ptr<engine::ui::Font> messageFont;
  engine::Color titleShadowColor{180.0f / 255.0f, 0, 0, 1};
  engine::Vector2 titleShadowOffset{0.385f, -0.385f};
  engine::Vector2 dialogOffset;
  float singleButtonX = 0;
  std::shared_ptr<engine::ui::Font> messageBodyFont;
  float messageFontSize = 0;
  float messageLineHeight = 0;
  float messageWidth = 0;
  float messageCenterY = 0;
  engine::Color messageColor{0.306f, 0.047f, 0.047f, 1};

 protected:
  void Build();
  float ButtonX(int index, int count) const;
  void AttachPooledFrame();
  void ReleasePooledFrame();

  engine::ObjectRef<engine::ui::RectTransform> canvas;
  engine::ObjectRef<engine::ui::Text> heading;
  engine::ObjectRef<engine::ui::Text> body;
  engine::ObjectRef<engine::ui::Button> backdrop, confirm, cancel, alternate, close, continueCatch;
  engine::ObjectRef<engine::SceneObject> tutorialPointer;
  engine::ObjectRef<engine::ui::RectTransform> card;
  engine::ObjectRef<TMBUIWindowFrame> pooledFrame;
  std::optional<float> unguidedPointerX;
  bool closing = false;
  bool quitting = false;
  bool built = false;
  std::vector<std::shared_ptr<engine::Sprite>> sprites;
  std::map<int64_t, engine::Vector2> nativeIconPositions;
};

}  // namespace tmb

#pragma once

// The base of the newer full-screen windows: a canvas of its own holding the full-screen frame, whose
// title, icon, header close and footer buttons come from the window's fields; a modal slot while it
// shows; and the list builders its subclasses fill their pages with.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/math.h"
#include "engine/resources.h"
#include "engine/ui/font.h"
#include "engine/ui/forward.h"
#include "engine/ui/text.h"
#include "enums/common.tmb.h"
#include "ui/windows/framework/full_screen_window.h"

namespace tmb {

class TMBFullScreenFrame;

class TMBKilnUIFullScreenWindow : public TMBUIFullScreenWindowBase {
 public:
  TMBKilnUIFullScreenWindow() = default;
  TMBKilnUIFullScreenWindow(const TMBKilnUIFullScreenWindow& o);

  std::shared_ptr<engine::ui::Font> messageFont;

  virtual std::shared_ptr<engine::ui::Font> PageFont() const { return messageFont; }
  virtual std::string TitleAtlas() const { return ""; }
  virtual std::string FullScreenFrameResource() const { return "Prefabs/UI/KilnUI/FullScreenFrame"; }
  virtual engine::Vector2 TopCloseSize() const;
  virtual bool TopCloseHighlightsOnHover() const { return false; }
  virtual bool UsesAuthoredFooter() const { return false; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  engine::ui::RectTransform* Page() const { return page_.get(); }
  TMBFullScreenFrame* Frame() const { return frame_.get(); }
  engine::ui::Button* FooterClose() const { return footerClose_.get(); }
  engine::ui::Canvas* Overlay() const { return overlay_.get(); }

  static std::string LocalizeCaption(const std::string& caption);
  void ApplyListFont(engine::ui::Text* label) const;
  engine::ui::Text* BindListCaption(engine::ui::Text* label, const std::string& caption) const;
  engine::ui::Text* BindListCaption(engine::SceneObject* root, const std::string& name,
                                    const std::string& caption) const;
  engine::ui::Text* ListLabel(engine::SceneObject* parent, const std::string& name, const std::string& value,
                              engine::Vector2 position, engine::Vector2 size, float fontSize,
                              engine::ui::TextAnchor alignment) const;
  engine::ui::RectTransform* ListRow(engine::SceneObject* parent, const std::string& templateName,
                                     const std::string& objectName, engine::Vector2 offset) const;
  // The scroll view and its content (the rows' container).
  std::pair<engine::ui::ScrollRect*, engine::ui::RectTransform*> VerticalList(const std::string& name);
  // Shows the edge fades of a list made by VerticalList as its content now lies; a list moved or
  // refilled by code says so, since only the player's scrolling refreshes them by itself.
  void RefreshListFades(const engine::ui::ScrollRect* list) const;
  engine::ui::RectTransform* LoadListControls(const std::string& name);
  engine::ui::Button* BindListAction(engine::SceneObject* row, const std::string& name,
                                     const std::string& caption, std::function<void()> click) const;
  engine::ui::Button* Action(engine::SceneObject* parent, const std::string& name, const std::string& text,
                             engine::Vector2 position, engine::Vector2 size,
                             std::function<void()> callback) const;
  static engine::ui::RectTransform* LocateRow(engine::ui::ScrollRect* list, const std::string& rowName,
                                              bool indicate);
  void ShowHeaderSkills(const std::vector<PassiveType>& skills);

 private:
  void BindFullScreenFrame(engine::ui::RectTransform* canvas);

  engine::ObjectRef<engine::ui::Canvas> overlay_;
  std::shared_ptr<engine::Sprite> titleSprite_;
  engine::ObjectRef<engine::ui::RectTransform> page_;
  engine::ObjectRef<TMBFullScreenFrame> frame_;
  engine::ObjectRef<engine::ui::Button> footerClose_;
  // The edge fades of each list VerticalList made, by the list.
  std::vector<std::pair<const engine::ui::ScrollRect*, std::function<void()>>> listFades_;
};

// A full-screen window of the template with no page content of its own: the types whose content
// screens are not built carry only the frame.
class TMBKilnUIFullScreenWindowPlain
    : public engine::ComponentOf<TMBKilnUIFullScreenWindowPlain, TMBKilnUIFullScreenWindow> {
 public:
};

}  // namespace tmb

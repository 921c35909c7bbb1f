#pragma once

// The frame templates of the newer screens: the full-screen frame (title bar, page, footer, cat skill
// mark and the pull-up that loads a further page of a server-paged list), the page controls of the
// catalogue windows, and the reference holders of the catalogue frame and of the pooled message-window
// frame. Their references are the template's children by name, looked up when the object is created.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/scene_object.h"
#include "engine/ui/font.h"
#include "engine/ui/forward.h"

namespace tmb {

class TMBFullScreenFrame : public engine::ComponentOf<TMBFullScreenFrame> {
 public:
  static constexpr float ArrowThreshold = 20;
  static constexpr float PageThreshold = 200;
  static constexpr float RequestDelay = 2;
  static constexpr float RefreshCooldown = 0.5f;
  // The page request of a list; the same request bound again for another list is the same handle.
  using PageRequest = std::shared_ptr<std::function<void()>>;

  void Awake() override;
  void LateUpdate() override;
  void OnDisable() override;

  void BindPageRefresh(engine::ui::ScrollRect* list, std::function<bool()> hasNextPage, PageRequest request);
  void CompletePageRefresh();
  void ChangePagedList();
  void ResetPageRefresh();
  bool WaitingForPage() const { return requestSent; }
  bool Refreshing() const { return refreshing; }
  size_t DelayedPageCount() const { return delayedPages.size(); }

  engine::ObjectRef<engine::ui::RectTransform> page;
  engine::ObjectRef<engine::ui::Text> title;
  engine::ObjectRef<engine::ui::Image> titleIcon;
  engine::ObjectRef<engine::ui::Button> headerClose;
  engine::ObjectRef<engine::ui::RectTransform> footer;
  engine::ObjectRef<engine::SceneObject> skillIndicator;
  engine::ObjectRef<engine::ui::Button> footerButtonTemplate;
  float footerButtonSpacing = 9;
  float twoFooterButtonSpacing = 0;
  engine::ObjectRef<engine::SceneObject> pullUpRefresh;
  engine::ObjectRef<engine::ui::RectTransform> pullUpArrow;
  engine::ObjectRef<engine::SceneObject> pullUpCat;
  engine::ObjectRef<engine::ui::RectTransform> pullUpLoading;

 private:
  struct DelayedPage {
    float at = 0;
    PageRequest request;
  };
  void ShowPullUp(bool arrow);
  void HidePullUp();
  void RunDelayedPages();

  engine::ObjectRef<engine::ui::ScrollRect> pagedList;
  std::function<bool()> canRequestPage;
  PageRequest requestPage;
  std::vector<DelayedPage> delayedPages;
  bool pastPageThreshold = false, refreshing = false, requestSent = false;
  float requestAt = 0, readyAt = 0;
};

class TMBCatalogPageControls : public engine::ComponentOf<TMBCatalogPageControls> {
 public:
  void Awake() override;

  // Loads "Prefabs/UI/KilnUI/" + name into the page, with its labels in the font and localised.
  static TMBCatalogPageControls* Load(engine::ui::RectTransform* page, const std::string& name,
                                      const std::shared_ptr<engine::ui::Font>& font);
  static void Bind(const std::vector<engine::ObjectRef<engine::ui::Button>>& buttons,
                   std::function<void(int)> select);
  static void ShowSelectedTab(const std::vector<engine::ObjectRef<engine::ui::Button>>& buttons, int selected,
                              bool useSpriteHeight);

  std::vector<engine::ObjectRef<engine::ui::Button>> tabs, furnitureTabs, themeTabs;
  std::vector<engine::ObjectRef<engine::SceneObject>> badges;
  engine::ObjectRef<engine::ui::RectTransform> catalogHost;
  std::vector<engine::ObjectRef<engine::SceneObject>> inventoryCatalogHosts;
  engine::ObjectRef<engine::ui::ScrollRect> categories;
};

class TMBCatalogWindowFrame : public engine::ComponentOf<TMBCatalogWindowFrame> {
 public:
  void Awake() override;

  engine::ObjectRef<engine::ui::RectTransform> page;
  engine::ObjectRef<engine::ui::Text> title;
  engine::ObjectRef<engine::ui::Image> titleIcon;
  engine::ObjectRef<engine::ui::Button> close, footerClose;
  engine::ObjectRef<engine::ui::Text> footerCaption;
};

class TMBPooledFrameLayout : public engine::ComponentOf<TMBPooledFrameLayout> {
 public:
  void Awake() override;

  engine::ObjectRef<engine::ui::Image> border;
  engine::ObjectRef<engine::ui::Text> heading;
  engine::ObjectRef<engine::ui::Image> icon;
  engine::ObjectRef<engine::ui::Button> close;
  std::vector<engine::ObjectRef<engine::ui::Button>> actions;
  std::vector<engine::ObjectRef<engine::ui::Text>> labels;
  std::vector<engine::ObjectRef<engine::ui::Image>> highlights;
  float twoActionSpacing = 236;
  float threeActionSpacing = 189;
};

// The template pieces by name: a rectangle, a label, an image, or a button over an image, made on the
// named child when it has none (templates carry names and placement; the visuals come from code).
namespace frame_parts {
engine::ui::RectTransform* RectOf(engine::SceneObject* parent, std::string_view path);
engine::ui::Text* LabelOf(engine::SceneObject* parent, std::string_view path);
engine::ui::Image* ImageOf(engine::SceneObject* parent, std::string_view path);
engine::ui::Button* ButtonOf(engine::SceneObject* parent, std::string_view path);
// Marks the picture on `object`, a control of a template drawn as a plain face, as left open: the
// templates carry no art for their controls yet.
void NoArtYet(engine::SceneObject* object);
}  // namespace frame_parts

}  // namespace tmb

/*
 * Fills in the parts of screen templates by child path, keeping parts already set, and runs the
 * pull-up gesture that asks a paged list for its next page. The frame_parts helpers find a child
 * and add the text, image or button it lacks; the Awake methods rely on them. For paging,
 * BindPageRefresh stores the list and its callbacks, LateUpdate measures the overscroll and sends
 * the request, and CompletePageRefresh must follow, because the list stays disabled until a reset.
 */
#include "ui/windows/framework/full_screen_frame.h"

#include <algorithm>
#include <cmath>

#include "core/text.h"
#include "engine/log.h"
#include "engine/object_template.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/framework/picture_marks.h"

namespace tmb {

using engine::SceneObject;
using engine::Vector2;
namespace ui = engine::ui;

namespace frame_parts {

// An empty path means the parent itself. A null parent or a missing child gives null, which the
// other helpers pass on.
ui::RectTransform* RectOf(SceneObject* parent, std::string_view path) {
  SceneObject* o = parent ? (path.empty() ? parent : parent->FindChild(path)) : nullptr;
  return o ? ui::RectTransform::Of(*o) : nullptr;
}

ui::Text* LabelOf(SceneObject* parent, std::string_view path) {
  ui::RectTransform* r = RectOf(parent, path);
  if (!r) return nullptr;
  if (auto* t = r->object().GetComponent<ui::Text>()) return t;
  ui::Text* t =
      TMBKilnUI::Text(r, ui::Font::Default(), "", 26, engine::Color::white(), ui::TextAnchor::kMiddleCenter);
  return t;
}

ui::Image* ImageOf(SceneObject* parent, std::string_view path) {
  ui::RectTransform* r = RectOf(parent, path);
  if (!r) return nullptr;
  if (auto* i = r->object().GetComponent<ui::Image>()) return i;
  return TMBKilnUI::Image(r, nullptr, engine::Color::white(), false);
}

// An existing button is returned as it is. Otherwise the image is created if needed, and a face
// without a sprite is marked before the button is added.
ui::Button* ButtonOf(SceneObject* parent, std::string_view path) {
  ui::Image* image = ImageOf(parent, path);
  if (!image) return nullptr;
  if (auto* b = image->object().GetComponent<ui::Button>()) return b;
  if (!image->sprite()) NoArtYet(&image->object());
  return TMBKilnUI::Button(image, nullptr, nullptr, nullptr);
}

void NoArtYet(SceneObject* object) {
  TMBPictureMark::Open(object, TMBOpen{"a screen template's control: its face has no art yet"});
}

}  // namespace frame_parts

using frame_parts::ButtonOf;
using frame_parts::ImageOf;
using frame_parts::LabelOf;
using frame_parts::RectOf;

// ---- TMBFullScreenFrame ----

void TMBFullScreenFrame::Awake() {
  SceneObject* root = &object();
  if (!page) page = RectOf(root, "Page");
  if (!title) title = LabelOf(root, "TitleBar/Title");
  if (!titleIcon) titleIcon = ImageOf(root, "TitleBar/TitleIcon");
  if (!headerClose) headerClose = ButtonOf(root, "TitleBar/HeaderClose");
  if (!footer) footer = RectOf(root, "Footer");
  if (!skillIndicator) skillIndicator = root->FindChild("TitleBar/SkillIndicator");
  if (!footerButtonTemplate) {
    // The template gets its button and caption here and is then hidden, since it serves as a
    // pattern and not as a visible button.
    if (SceneObject* t = root->FindChild("Footer/FooterButton")) {
      footerButtonTemplate = ButtonOf(t, "");
      LabelOf(t, "Caption");
      t->SetActive(false);
    }
  }
  if (!pullUpRefresh) pullUpRefresh = root->FindChild("PullUpRefresh");
  if (SceneObject* p = pullUpRefresh.get()) {
    if (!pullUpArrow) pullUpArrow = RectOf(p, "Arrow");
    if (!pullUpCat) pullUpCat = p->FindChild("Cat");
    if (!pullUpLoading) pullUpLoading = RectOf(p, "Loading");
    p->SetActive(false);
  }
  if (SceneObject* s = skillIndicator.get()) s->SetActive(false);
}

// Only stores the new list and callbacks. When switching lists, call ChangePagedList first: it
// works on the old list and request, and re-enables the old list if a refresh had disabled it.
void TMBFullScreenFrame::BindPageRefresh(ui::ScrollRect* list, std::function<bool()> hasNextPage,
                                         PageRequest request) {
  pagedList = list;
  canRequestPage = std::move(hasNextPage);
  requestPage = std::move(request);
}

// True shows the arrow that grows with the pull; false shows the cat and the loading mark of a
// running refresh instead.
void TMBFullScreenFrame::ShowPullUp(bool arrow) {
  if (SceneObject* p = pullUpRefresh.get(); p && !p->active_self()) p->SetActive(true);
  if (ui::RectTransform* a = pullUpArrow.get()) a->object().SetActive(arrow);
  if (SceneObject* c = pullUpCat.get()) c->SetActive(!arrow);
  if (ui::RectTransform* l = pullUpLoading.get()) l->object().SetActive(!arrow);
}

void TMBFullScreenFrame::HidePullUp() {
  if (SceneObject* p = pullUpRefresh.get(); p && p->active_self()) p->SetActive(false);
}

void TMBFullScreenFrame::ResetPageRefresh() {
  ui::ScrollRect* list = pagedList.get();
  if (!list) return;
  // Only a running refresh has disabled the list, so only then is it enabled again.
  if (refreshing) {
    list->set_enabled(true);
    list->StopMovement();
  }
  HidePullUp();
  pastPageThreshold = refreshing = requestSent = false;
  readyAt = 0;
}

void TMBFullScreenFrame::CompletePageRefresh() {
  // A page that arrives without a request sent by the gesture leaves the gesture's state alone.
  if (!requestSent) return;
  ResetPageRefresh();
  // Set after the reset, which clears readyAt; the other way round the cooldown would be lost.
  readyAt = engine::Time::Current().time() + RefreshCooldown;
}

void TMBFullScreenFrame::ChangePagedList() {
  // Requests are matched by comparing the PageRequest itself, so one that is already queued is not
  // queued twice.
  const bool waiting = std::any_of(delayedPages.begin(), delayedPages.end(),
                                   [&](const DelayedPage& d) { return d.request == requestPage; });
  // A refresh that has started but not yet sent its request would be lost by the reset, so the
  // request moves to the queue with its due time. With requestAt 10.5 and the time 10.2 it runs at
  // 10.5; if already overdue, it is due at once.
  if (refreshing && !requestSent && requestPage && !waiting)
    delayedPages.push_back({std::max(requestAt, engine::Time::Current().time()), requestPage});
  ResetPageRefresh();
}

void TMBFullScreenFrame::RunDelayedPages() {
  const float now = engine::Time::Current().time();
  for (size_t i = 0; i < delayedPages.size();) {
    if (delayedPages[i].at > now) {
      ++i;
      continue;
    }
    // The request is copied and removed before it runs, because the call may itself change the
    // queue. The index stays put after the erase, as the next entry has moved into its place.
    PageRequest request = delayedPages[i].request;
    delayedPages.erase(delayedPages.begin() + static_cast<std::ptrdiff_t>(i));
    if (request && *request) (*request)();
  }
}

void TMBFullScreenFrame::OnDisable() {
  // Queued requests are dropped as well, so a disabled frame does not send them when it is enabled
  // again.
  delayedPages.clear();
  ResetPageRefresh();
}

void TMBFullScreenFrame::LateUpdate() {
  // Comes before the list check, so queued requests run even when no list is bound.
  RunDelayedPages();
  ui::ScrollRect* list = pagedList.get();
  if (!list) return;
  const auto& time = engine::Time::Current();
  const float now = time.time();
  if (!refreshing) {
    ui::RectTransform* content = list->content();
    ui::RectTransform* viewport = list->viewport();
    if (!content || !viewport) return;
    // Overscroll is the distance pulled beyond the end of the content. Content 1000 high in a 600
    // viewport scrolls to 400, so position 450 gives 50; content shorter than the viewport counts
    // from 0.
    const float overscroll =
        content->anchored_position().y - std::max(0.0f, content->size().y - viewport->size().y);
    const bool waiting = std::any_of(delayedPages.begin(), delayedPages.end(),
                                     [&](const DelayedPage& d) { return d.request == requestPage; });
    // No pull-up during the cooldown, without a next page, below the arrow threshold, or while
    // this same request is still queued.
    if (now < readyAt || !canRequestPage || !canRequestPage() || overscroll <= ArrowThreshold || waiting) {
      HidePullUp();
      pastPageThreshold = false;
      return;
    }
    if (overscroll <= PageThreshold) {
      ShowPullUp(true);
      if (ui::RectTransform* a = pullUpArrow.get())
        a->set_size_delta({a->size_delta().x, std::trunc(overscroll)});
    } else if (pastPageThreshold) {
      // Starts only if the previous frame was past the threshold too; the first such frame merely
      // sets the flag below. The list is then stopped and disabled while the request waits for its
      // delay.
      refreshing = true;
      requestAt = now + RequestDelay;
      list->StopMovement();
      list->set_enabled(false);
      ShowPullUp(false);
    }
    pastPageThreshold = overscroll > PageThreshold;
    return;
  }
  if (ui::RectTransform* l = pullUpLoading.get()) {
    engine::Transform& t = l->transform();
    // One full turn per second whatever the frame rate: a frame of 0.25 s turns it by 90 degrees.
    t.set_local_rotation(t.local_rotation() *
                         engine::Quaternion::AngleAxis(360.0f * time.delta_time(), {0, 0, -1}));
  }
  if (!requestSent && now >= requestAt) {
    // Set before the call, so a request that finishes immediately is accepted by
    // CompletePageRefresh and its reset is not overwritten afterwards.
    requestSent = true;
    if (requestPage && *requestPage) (*requestPage)();
  }
}

// ---- TMBCatalogPageControls ----

namespace {
// One entry per child in child order, so an index in the result is the tab's position under its
// holder.
std::vector<engine::ObjectRef<ui::Button>> ButtonsUnder(SceneObject* root, std::string_view path) {
  std::vector<engine::ObjectRef<ui::Button>> out;
  SceneObject* holder = root ? root->FindChild(path) : nullptr;
  if (!holder) return out;
  for (SceneObject* c : holder->children()) out.push_back(ButtonOf(c, ""));
  return out;
}
}  // namespace

void TMBCatalogPageControls::Awake() {
  SceneObject* root = &object();
  if (tabs.empty()) tabs = ButtonsUnder(root, "Tabs");
  if (furnitureTabs.empty()) furnitureTabs = ButtonsUnder(root, "FurnitureTabs");
  if (themeTabs.empty()) themeTabs = ButtonsUnder(root, "ThemeTabs");
  if (!catalogHost) catalogHost = RectOf(root, "CatalogHost");
  if (inventoryCatalogHosts.empty())
    if (SceneObject* hosts = root->FindChild("InventoryHosts"))
      for (SceneObject* c : hosts->children()) inventoryCatalogHosts.push_back(c);
}

TMBCatalogPageControls* TMBCatalogPageControls::Load(ui::RectTransform* page, const std::string& name,
                                                     const std::shared_ptr<ui::Font>& font) {
  if (!page) return nullptr;
  SceneObject* o = engine::ObjectTemplate::Instantiate("Prefabs/UI/KilnUI/" + name, &page->object());
  if (!o) {
    engine::Log::Warning("Page controls template missing: " + name);
    return nullptr;
  }
  // Inactive labels are included, so tabs hidden at first also get the font. Text starting with
  // "@" is a localization key and is replaced by its translation.
  for (ui::Text* label : o->GetComponentsInChildren<ui::Text>(true)) {
    TMBKilnUI::ApplyFont(label, font);
    if (label->text().starts_with("@")) label->set_text(TMBLocalization::Get(label->text()));
  }
  return o->GetComponent<TMBCatalogPageControls>();
}

void TMBCatalogPageControls::Bind(const std::vector<engine::ObjectRef<ui::Button>>& buttons,
                                  std::function<void(int)> select) {
  // All listeners share one copy of the callback. Each passes its position in the vector, so null
  // entries are skipped without shifting the numbers of later tabs. Binding the same buttons twice
  // would add a second set of listeners.
  auto shared = std::make_shared<std::function<void(int)>>(std::move(select));
  for (size_t i = 0; i < buttons.size(); ++i)
    if (ui::Button* b = buttons[i].get())
      b->on_click().AddListener([shared, i] {
        if (*shared) (*shared)(static_cast<int>(i));
      });
}

void TMBCatalogPageControls::ShowSelectedTab(const std::vector<engine::ObjectRef<ui::Button>>& buttons,
                                             int selected, bool useSpriteHeight) {
  for (size_t i = 0; i < buttons.size(); ++i) {
    ui::Button* b = buttons[i].get();
    if (!b) continue;
    const bool isSelected = static_cast<int>(i) == selected;
    // The selected tab cannot be clicked again and so takes its disabled look. An index outside
    // the list, such as -1, leaves every tab clickable.
    b->set_interactable(!isSelected);
    if (SceneObject* mark = b->object().FindChild("Selected")) mark->SetActive(isSelected);
    if (!useSpriteHeight) continue;
    ui::Image* image = b->image();
    const auto& disabled = b->sprite_state().disabled_sprite;
    if (!image || !image->sprite() || !disabled) continue;
    const float height = isSelected ? disabled->rect().height : image->sprite()->rect().height;
    ui::RectTransform* r = ui::RectTransform::Of(b->object());
    r->set_size_delta({r->size_delta().x, height});
    // Keeps the lower edges level for centred pivots. With a normal sprite 60 high and a disabled
    // one 76 high, an unselected tab sits at y -8 and the selected one at 0; both end at -38.
    r->set_anchored_position({r->anchored_position().x, (height - disabled->rect().height) * 0.5f});
  }
}

// ---- TMBCatalogWindowFrame ----

void TMBCatalogWindowFrame::Awake() {
  // Children missing from the template leave their fields empty, so users of the frame have to
  // check them.
  SceneObject* root = &object();
  if (!page) page = RectOf(root, "Page");
  if (!title) title = LabelOf(root, "Title");
  if (!titleIcon) titleIcon = ImageOf(root, "TitleIcon");
  if (!close) close = ButtonOf(root, "Close");
  if (!footerClose) footerClose = ButtonOf(root, "FooterClose");
  if (!footerCaption) footerCaption = LabelOf(root, "FooterClose/Caption");
}

// ---- TMBPooledFrameLayout ----

void TMBPooledFrameLayout::Awake() {
  SceneObject* root = &object();
  // The empty path puts the border image on the root itself.
  if (!border) border = ImageOf(root, "");
  if (!heading) heading = LabelOf(root, "Heading");
  if (!icon) icon = ImageOf(root, "Icon");
  if (!close) close = ButtonOf(root, "Close");
  if (actions.empty()) {
    for (int i = 0;; ++i) {
      const std::string n = std::to_string(i);
      SceneObject* a = root->FindChild("Action" + n);
      // Numbering starts at 0 and must have no gap: with Action0, Action1 and Action3, only the
      // first two are taken.
      if (!a) break;
      // Each action's highlight is its sibling, drawn behind it.
      highlights.push_back(ImageOf(root, "Highlight" + n));
      actions.push_back(ButtonOf(a, ""));
      labels.push_back(LabelOf(a, "Label"));
    }
  }
}

}  // namespace tmb

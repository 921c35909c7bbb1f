/*
 * Builds and switches a marker over a world target with two faces, a text bubble and an icon with
 * a count. Create assembles the object tree, Awake finds the parts by child name and hides both
 * faces, and ActiveBubble or ActiveIcon shows one while hiding the other. These two and Deactive
 * can also be called as messages by name.
 */
#include "ui/hud/gem_fruit_dialog.h"

#include "core/scene_components.h"
#include "engine/physics.h"
#include "engine/transform.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "ui/windows/framework/icon_road.h"
#include "world/base/touch.h"

namespace tmb {

namespace {

engine::SceneObject* GemDialogPart(engine::SceneObject* parent, const char* name, int layer) {
  engine::SceneObject* o = engine::SceneObject::Create(name, parent);
  // A negative layer is skipped, leaving the object in the layer it was created with.
  if (layer >= 0) o->set_layer(layer);
  return o;
}

// A touch area in bubble units (the bubble is scaled down to the world).
void GemDialogHitArea(engine::SceneObject* o) {
  auto* box = o->AddComponent<engine::BoxCollider>();
  box->set_size({60, 60, 1});
  o->AddComponent<TMBTouch>();
}

}  // namespace

TMBUIGemFruitDialog::TMBUIGemFruitDialog() {
  // Messages are matched by these strings, so a renamed method must keep its string or the senders
  // must change too.
  AnswerMessage("ActiveBubble", &TMBUIGemFruitDialog::ActiveBubble);
  AnswerMessage("ActiveIcon", &TMBUIGemFruitDialog::ActiveIcon);
  AnswerMessage("Deactive", &TMBUIGemFruitDialog::Deactive);
}

TMBUIGemFruitDialog* TMBUIGemFruitDialog::Create() {
  const int layer = engine::LayerMask::NameToLayer("InGameUI");
  engine::SceneObject* root = GemDialogPart(nullptr, "GemFruitIcon", layer);
  root->AddComponent<TMBBillboard>()->relativePosition = {0, 1.4f, 0};
  engine::SceneObject* bubble = GemDialogPart(root, "TalkBubble", layer);
  GemDialogHitArea(GemDialogPart(bubble, "Bg", layer));
  GemDialogPart(bubble, "Label", layer)->AddComponent<engine::ui::Text>();
  engine::SceneObject* icons = GemDialogPart(root, "Icons", layer);
  GemDialogHitArea(GemDialogPart(icons, "IconBg", layer));
  GemDialogPart(icons, "Icon", layer)->AddComponent<engine::ui::Image>();
  GemDialogPart(icons, "Count", layer)->AddComponent<engine::ui::Text>();
  // Added after the children, because Awake looks them up by name and would miss parts made later.
  return root->AddComponent<TMBUIGemFruitDialog>();
}

// A part that is not found leaves its reference empty, and the other methods skip it instead of
// failing.
void TMBUIGemFruitDialog::Awake() {
  TalkBubble = object().FindChild("TalkBubble");
  Icons = object().FindChild("Icons");
  if (engine::SceneObject* b = TalkBubble.get())
    if (engine::SceneObject* l = b->FindChild("Label")) TalkBubbleLabel = l->GetComponent<engine::ui::Text>();
  if (engine::SceneObject* i = Icons.get()) {
    if (engine::SceneObject* o = i->FindChild("Icon")) Icon = o->GetComponent<engine::ui::Image>();
    if (engine::SceneObject* o = i->FindChild("Count")) Count = o->GetComponent<engine::ui::Text>();
  }
  // ActiveIcon shows or hides this text but does not change it.
  if (engine::ui::Text* c = Count.get()) c->set_text("5");
  Deactive();
}

void TMBUIGemFruitDialog::SetTarget(engine::SceneObject* target) {
  if (auto* b = GetComponent<TMBBillboard>()) b->SetTarget(target ? &target->transform() : nullptr);
}

void TMBUIGemFruitDialog::SetLabel(const std::string& text) {
  if (engine::ui::Text* l = TalkBubbleLabel.get()) l->set_text(text);
}

void TMBUIGemFruitDialog::ActiveBubble(std::string text) {
  if (engine::SceneObject* b = TalkBubble.get()) b->SetActive(true);
  if (engine::SceneObject* i = Icons.get()) i->SetActive(false);
  SetLabel(text);
}

void TMBUIGemFruitDialog::ActiveIcon(bool pickable) {
  if (engine::SceneObject* b = TalkBubble.get()) b->SetActive(false);
  if (engine::SceneObject* i = Icons.get()) i->SetActive(true);
  iconSprite = pickable ? "Emo_Gem" : "Emo_New";
  // ActiveIcon(false) shows "Emo_New" and hides the count below, so iconShown is then true while
  // countShown is false.
  TMBIconRoad::Show(Icon.get(), IconAtlas, iconSprite, true);
  if (engine::ui::Text* c = Count.get()) c->object().SetActive(pickable);
}

void TMBUIGemFruitDialog::Deactive() {
  if (engine::SceneObject* b = TalkBubble.get()) b->SetActive(false);
  if (engine::SceneObject* i = Icons.get()) i->SetActive(false);
}

// Gives both faces the same listener and handler, whichever face is showing, so switching faces
// needs no new call. A missing face or touch area is skipped and the other is still set. Calling
// again replaces the earlier listener.
void TMBUIGemFruitDialog::SetMessage(engine::SceneObject* listener, const std::string& handler) {
  for (engine::SceneObject* parent : {TalkBubble.get(), Icons.get()}) {
    if (!parent) continue;
    engine::SceneObject* area = parent->FindChild(parent == TalkBubble.get() ? "Bg" : "IconBg");
    auto* touch = area ? area->GetComponent<TMBTouch>() : nullptr;
    if (!touch) continue;
    touch->listener = listener;
    touch->touchMeHandler = handler;
  }
}

bool TMBUIGemFruitDialog::bubbleShown() const {
  const engine::SceneObject* b = TalkBubble.get();
  return b && b->active_self();
}

bool TMBUIGemFruitDialog::iconShown() const {
  const engine::SceneObject* i = Icons.get();
  return i && i->active_self();
}

bool TMBUIGemFruitDialog::countShown() const {
  const engine::ui::Text* c = Count.get();
  // The count keeps its own active flag when its parent is hidden: after ActiveIcon(true) and
  // Deactive the flag is still true, and only iconShown makes the answer false.
  return iconShown() && c && c->object().active_self();
}

std::string TMBUIGemFruitDialog::label() const {
  const engine::ui::Text* l = TalkBubbleLabel.get();
  return l ? l->text() : std::string();
}

}  // namespace tmb

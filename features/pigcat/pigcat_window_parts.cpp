/*
 * Gives the pig cat's windows null-tolerant access to shared game data and a find-or-make way of
 * building their parts. Part looks up a named child or creates it; Label, Picture and Press build
 * on it and add the component that is missing, so they can run over a finished template or an
 * empty object alike. The camera and announcement helpers are used in pairs around a window's
 * life: focus and announce on opening, roll back and announce on closing.
 */
#include "features/pigcat/pigcat_window_parts.h"

#include "core/global_binder.h"
#include "core/packet_filter.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/pigcat_container.h"
#include "data/state/user_info.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/small_tables.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "ui/windows/framework/full_screen_frame.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/framework/picture_marks.h"

namespace tmb::pigcat_win {

using namespace names;

TMBGlobalPigCatContainer* PigCats() {
  TMBGameContextBinder* c =
      TMBGameContextBinder::IsShuttingDown() ? nullptr : TMBGameContextBinder::instance();
  return c ? c->pigcatContainer() : nullptr;
}

SceneObject* Obj(engine::Component* c) {
  return c ? &c->object() : nullptr;
}

// Reads as 0 while there is no user info, so a price check then finds nothing to spend.
int32_t Gems() {
  const TMBGlobalUserInfo* u = GlobalUserInfo();
  return u ? u->MyInfo.Cash() : 0;
}

std::string VisitedFriend() {
  const TMBGlobalUserInfo* u = GlobalUserInfo();
  return u ? u->SceneInfo.KakaoId() : std::string();
}

TMBGlobalCatSkillContainer* Skills() {
  TMBGameContextBinder* c = TMBGameContextBinder::instance();
  return c ? c->catSkillContainer() : nullptr;
}

const TMBProductMetaData* Product(int32_t itemId) {
  return TMBMetaDataBinder::instance().itemMetaData().GetProductData(itemId);
}

// A linear search that returns the first row with this item, or null if the item has none.
const TMBPigCatGenMetaData* PigCatRow(int32_t itemId) {
  for (const auto& row : TMBMetaDataBinder::instance().pigCatMetaData().Data())
    if (row.item_id == itemId) return &row;
  return nullptr;
}

// Position and size apply only to a part made here; one found by name keeps the template's layout.
// The parent must not be null.
ui::RectTransform* Part(SceneObject* parent, const std::string& name, Vector2 at, Vector2 size) {
  if (SceneObject* o = parent->FindChild(name)) return ui::RectTransform::Of(*o);
  return TMBKilnUI::Rect(parent, name, at, size);
}

// An existing text is returned untouched, so the font size counts only for a new one. A new label
// starts empty.
ui::Text* Label(SceneObject* parent, const std::string& name, Vector2 at, Vector2 size, float font) {
  ui::RectTransform* r = Part(parent, name, at, size);
  if (auto* t = r->object().GetComponent<ui::Text>()) return t;
  return TMBKilnUI::Text(r, nullptr, "", font, kInk, ui::TextAnchor::kMiddleCenter);
}

// The raycast flag, like the white colour, is used only when the image is made here.
ui::Image* Picture(SceneObject* parent, const std::string& name, Vector2 at, Vector2 size, bool raycast) {
  ui::RectTransform* r = Part(parent, name, at, size);
  if (auto* i = r->object().GetComponent<ui::Image>()) return i;
  // In place of the windows' templates: a plain face until its caller gives it a sprite.
  frame_parts::NoArtYet(&r->object());
  return TMBKilnUI::Image(r, nullptr, engine::Color::white(), raycast);
}

// A button needs an image that catches touches, so the picture is requested with raycast on. No
// click handler is set; the caller adds it to the returned button.
ui::Button* Press(SceneObject* parent, const std::string& name, Vector2 at, Vector2 size) {
  ui::Image* area = Picture(parent, name, at, size, true);
  if (auto* b = area->object().GetComponent<ui::Button>()) return b;
  return TMBKilnUI::Button(area, nullptr, nullptr, nullptr);
}

// Compares with the object's own flag, not with its parents' state, and skips the call when
// nothing would change. Null is accepted, which lets ShowChild pass on a failed lookup.
void Show(SceneObject* o, bool on) {
  if (o && o->active_self() != on) o->SetActive(on);
}

void ShowChild(SceneObject* root, const char* name, bool on) {
  Show(root ? root->FindChild(name) : nullptr, on);
}

void SetMarkup(ui::Text* t, const std::string& text) {
  if (t) t->set_text(TMBKilnUI::ConvertColorMarkup(text));
}

TMBControllerCamera* Camera() {
  engine::Runtime* rt = engine::Runtime::Current();
  return rt ? rt->FindObjectOfType<TMBControllerCamera>() : nullptr;
}

void FocusOnTagged(const char* tag, TMBControllerCamera::FocusTypes type) {
  engine::Runtime* rt = engine::Runtime::Current();
  SceneObject* target = rt ? rt->FindWithTag(tag) : nullptr;
  TMBControllerCamera* camera = Camera();
  if (!target || !camera) return;
  // After the entrance the roll-back goes to where the camera stood before it.
  const bool record = camera->FocusType() != TMBControllerCamera::FocusTypes::PigCatEntrance;
  camera->Focus(&target->transform(), type, true, record);
}

void RollBackCamera() {
  if (TMBControllerCamera* camera = Camera()) camera->RollBack();
}

// The bottom buttons get the opposite of the window's state: opening hides them, closing shows
// them again. Call it once for each change, with the same window both times.
void Announce(TMBGlobalEventRouter* r, SceneObject* window, bool shown) {
  if (!r) return;
  r->evt_ShowGlobalBottomButtons.Fire(!shown);
  if (shown)
    r->evt_GlobalDialogActivated.Fire(window);
  else
    r->evt_GlobalDialogDeactivated.Fire(window);
  r->evt_PigCatUIOpened.Fire(shown);
}

// Can run twice on one root: the canvas is added only if missing and the background is found by
// name. The background catches touches, so they do not reach what lies behind the window.
ui::RectTransform* Frame(SceneObject* root, Vector2 size) {
  if (!root->GetComponent<ui::Canvas>()) root->AddComponent<ui::Canvas>();
  ui::RectTransform* r = ui::RectTransform::Of(*root);
  r->set_size_delta(size);
  Picture(root, "Background", {0, 0}, size, true)->set_color({1, 0.96f, 0.88f, 0.96f});
  TMBPictureMark::ColorFill(root->FindChild("Background"));
  return r;
}

bool SendAvailable(int32_t reqId) {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  TMBGlobalPacketFilter* f = b ? b->PacketFilter() : nullptr;
  // Without a binder or filter nothing holds the request back, so the answer is true.
  return !f || f->IsAvailableToSend(reqId);
}

}  // namespace tmb::pigcat_win

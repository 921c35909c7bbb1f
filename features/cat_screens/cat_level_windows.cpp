#include "features/cat_screens/cat_level_windows.h"

#include <any>

#include "core/atlas_container.h"
#include "core/global_util.h"
#include "core/text.h"
#include "data/state/cat_containers.h"
#include "data/tables/item_rows.h"
#include "data/tables/meta_data_binder.h"
#include "engine/scene_object.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "ui/windows/kiln_ui.h"

namespace tmb {

namespace ui = engine::ui;

void TMBUIWindowCatMaxLevelAlert::Awake() {
  TMBKilnUIMessageWindow::Awake();
  ui::RectTransform* card = Card();
  if (!card) return;
  ui::RectTransform* content = TMBKilnUI::Rect(&card->object(), "MaxLevelContent", {0, 20}, {440, 220});
  ui::RectTransform* shot = TMBKilnUI::Rect(&content->object(), "ScreenShot", {0, 50}, {120, 120});
  catIcon = TMBKilnUI::Image(shot, nullptr, engine::Color::white(), false);
  ui::RectTransform* message = TMBKilnUI::Rect(&content->object(), "Message", {0, -60}, {420, 90});
  description = TMBKilnUI::Text(message, MessageFont(), "", 24, engine::Color{0.306f, 0.047f, 0.047f, 1},
                                ui::TextAnchor::kMiddleCenter);
  content->object().SetActive(true);
}

void TMBUIWindowCatMaxLevelAlert::Set(const TMBWindowData& datas, engine::SceneObject* caller) {
  TMBKilnUIMessageWindow::Set(datas, caller);
  TMBCatProperty* cat = nullptr;
  if (!datas.empty())
    if (auto* p = std::any_cast<TMBCatProperty*>(&datas[0])) cat = *p;
  if (!cat) return;
  if (const TMBCatMetaData* kind = TMBMetaDataBinder::instance().itemMetaData().GetCatData(cat->catId))
    SetAtlasIcon(catIcon.get(), TMBGlobalAtlasContainer::GetItemAtlasName(kind->itemId), kind->icon, false);
  // The name is the player's: it goes into the markup escaped.
  if (ui::Text* t = description.get())
    t->set_text(ConvertMarkup(
        TMBLocalizedFormat("@Concert_MaxLevelAlert",
                           TMBGlobalUtil::EscapeMarkup(TMBGlobalUtil::AddKoreanEULREUL(cat->Name())))));
}

}  // namespace tmb

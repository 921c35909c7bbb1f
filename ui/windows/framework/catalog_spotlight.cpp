/*
 * Dims a canvas with four bands around one target rectangle. The constructor builds the hidden
 * shade and its bands once; Show turns the target's corners into distances within the shade and
 * hands four rectangles to SetBand. With a null canvas nothing is built, and both methods then do
 * nothing.
 */
#include "ui/windows/framework/catalog_spotlight.h"

#include <algorithm>

#include "engine/scene_object.h"
#include "engine/ui/rect_transform.h"
#include "ui/windows/framework/kiln_ui.h"

namespace tmb {

namespace ui = engine::ui;
using engine::Vector3;

TMBCatalogSpotlight::TMBCatalogSpotlight(ui::RectTransform* canvas, float inset) : edgeInset(inset) {
  if (!canvas) return;
  ui::RectTransform* shade = ui::RectTransform::Create(ShadeName, &canvas->object());
  shade->Set({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  root = shade;
  for (size_t i = 0; i < bands.size(); ++i) {
    ui::RectTransform* band = ui::RectTransform::Create(BandName, &shade->object());
    // Anchors and pivot are all at the lower left, so SetBand's x and y count from the shade's
    // lower left corner.
    band->Set({0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0});
    TMBKilnUI::Image(band, nullptr, engine::Color{0, 0, 0, 0.4f}, true);
    bands[i] = band;
  }
  shade->object().SetActive(false);
}

ui::RectTransform* TMBCatalogSpotlight::Band(int index) const {
  return index >= 0 && index < static_cast<int>(bands.size()) ? bands[static_cast<size_t>(index)].get()
                                                              : nullptr;
}

void TMBCatalogSpotlight::SetBand(int index, float x, float y, float width, float height) {
  ui::RectTransform* band = Band(index);
  if (!band) return;
  band->set_anchored_position({x, y});
  // A target reaching past the shade's edge would give a negative size; that band collapses to
  // zero instead.
  band->set_size_delta({std::max(0.0f, width), std::max(0.0f, height)});
}

void TMBCatalogSpotlight::Show(ui::RectTransform* target) {
  ui::RectTransform* shade = root.get();
  if (!shade) return;
  shade->object().SetActive(target != nullptr);
  if (!target) return;
  target->GetWorldCorners(corners.data());
  const engine::Rect area = shade->rect();
  const Vector3 bl = shade->transform().InverseTransformPoint(corners[0]);
  const Vector3 tr = shade->transform().InverseTransformPoint(corners[2]);
  const float e = edgeInset;
  // Subtracting the rect's origin moves the corners from pivot-relative to lower-left coordinates.
  // For a 640 x 960 shade with origin (-320, -480), corners (-100, -50) and (100, 50) and inset 4
  // give left 224, bottom 434, right 416, top 526: a 192 x 92 opening.
  const float bottom = bl.y - area.y + e, left = bl.x - area.x + e;
  const float top = tr.y - area.y - e, right = tr.x - area.x - e;
  const float width = area.width, height = area.height;
  SetBand(0, 0, 0, width, bottom);
  SetBand(1, 0, top, width, height - top);
  SetBand(2, 0, bottom, left, top - bottom);
  SetBand(3, right, bottom, width - right, top - bottom);
}

}  // namespace tmb

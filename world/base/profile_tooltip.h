#pragma once

// The portrait bubble that stands for one friend's help over a cat or a farm: it keeps the help's ids
// and the friend's picture address for its touch handler and loads the picture into itself.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/ui/forward.h"

namespace engine {
class Sprite;
}  // namespace engine

namespace tmb {

class TMBProfileTooltipLoader : public engine::ComponentOf<TMBProfileTooltipLoader> {
 public:
  static constexpr const char* frameAtlas = "TMB_Emoticon";
  static constexpr const char* frameIcon = "Out_FriendFrame";

  // The template's "Picture" and "Frame" children unless set.
  engine::ObjectRef<engine::ui::RawImage> picture;
  engine::ObjectRef<engine::ui::Image> frame;
  std::string kakaoid;
  int64_t cuid = 0;  // the help's id, whole
  std::string url;
  std::shared_ptr<engine::Sprite> frameSprite;

  void Awake() override;
  void OnDestroy() override;

  void fill(const std::string& kakaoId, int64_t helpId, const std::string& portraitUrl);
  // Drops a picture still loading and loads the stored address.
  void Refresh();
  bool Loading() const { return loading_; }

 private:
  bool loading_ = false;
};

}  // namespace tmb

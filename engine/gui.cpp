/*
 * Runs each drawer for all passes of a frame from a LateUpdate hook and records the labels of the
 * last pass. The state is one static shared by all runtimes.
 */
#include "engine/gui.h"

#include "engine/runtime.h"
#include "engine/time.h"

namespace engine {

namespace {

struct GuiState {
  std::vector<GUI::DrawnLabel> drawn;
  int frame = -1;
  int pass = 0;
};

GuiState& Gui() {
  static GuiState s;
  return s;
}

}  // namespace

void GUI::Label(Rect rect, const GUIContent& content, const GUIStyle& style) {
  if (IsRepaint()) Gui().drawn.push_back({rect, content.text, style.fontSize});
}

const std::vector<GUI::DrawnLabel>& GUI::Drawn() {
  return Gui().drawn;
}

bool GUI::IsRepaint() {
  // With two passes, pass 0 records nothing and pass 1 records, so a label drawn in both is kept
  // once.
  return Gui().pass == kPassesPerFrame - 1;
}

int GUI::AddDrawer(Runtime& runtime, std::function<void()> draw) {
  Runtime* rt = &runtime;
  return runtime.AddHook(FramePhase::kLateUpdate, [rt, draw = std::move(draw)] {
    GuiState& s = Gui();
    const int frame = rt->time().frame_count();
    // The first drawer of a frame clears what the frame before drew.
    if (s.frame != frame) {
      s.frame = frame;
      s.drawn.clear();
    }
    for (s.pass = 0; s.pass < kPassesPerFrame; ++s.pass) draw();
    // Back to the first pass, so a Label call outside a drawer is not recorded.
    s.pass = 0;
  });
}

void GUI::RemoveDrawer(Runtime& runtime, int id) {
  runtime.RemoveHook(id);
}

}  // namespace engine

#pragma once
// The account package's account screen, as far as the game shows it: the themed drawing primitives,
// the account page of a profile and the notice dialog, shown full screen over everything by
// ShowTambletAsync. Every button of the game's page only records a choice, except the copy button.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/client/records.h"
#include "engine/component.h"
#include "engine/math.h"
#include "engine/resources.h"
#include "engine/tasks.h"
#include "engine/ui/font.h"
#include "engine/ui/layout.h"

namespace engine::ui {
class Button;
class Image;
class RectTransform;
class Text;
}  // namespace engine::ui

namespace tmb::vyx {

class AccountClient;

enum class CbtPage : int32_t { Manage = 0, Notice = 1 };
enum class CbtAction : int32_t { Back = 0, Restore = 1, Google = 2, Logout = 3, Confirm = 4 };

// The skin. Authored content; the class sets no defaults of its own.
struct AccountTheme {
  struct Slot {
    std::string key;
    std::shared_ptr<engine::Sprite> sprite;
  };
  std::vector<Slot> sprites;
  engine::Color ink, sub, tint, card, accent, txt, err, errBg, warm, warmbg, surface;
  bool widthFit = false;
  float alignment = 0, titleTop = 0, accountScale = 1, accountAlign = 0, accountTop = 0;
  int radius = 33;
  std::shared_ptr<engine::ui::Font> regular, bold;

  std::shared_ptr<engine::Sprite> Find(const std::string& key) const;

  // Reads a data asset: colours as [r, g, b(, a)] out of 255, sprites as {"key", "sprite"} with the
  // sprite's resource path.
  static std::optional<AccountTheme> FromData(const nlohmann::json& data);
};

class AccountLoginPanel : public engine::ComponentOf<AccountLoginPanel> {
 public:
  static constexpr const char* kThemePath = "VYXAccountUI/Themes/Tamblet/Tamblet";

  AccountLoginPanel() = default;
  AccountLoginPanel(const AccountLoginPanel& o) : ComponentOf(o) {}
  std::string TypeName() const override { return "AccountLoginPanel"; }

  // How the theme resource is found; tests and content previews replace it. Empty restores the
  // resource loader.
  using ThemeLoader = std::function<std::optional<AccountTheme>(const std::string& path)>;
  static void SetThemeLoader(ThemeLoader loader);

  void UseTheme(std::optional<AccountTheme> skin, std::function<std::string()> on_return);

  // Shows the game's account page (Manage) or a notice (Notice) on a new full-screen overlay and
  // ends with the player's choice. Runs on the main thread; the token is tested once per frame.
  static engine::Task<CbtAction> ShowTambletAsync(std::shared_ptr<AccountClient> account, CbtPage mode,
                                                  std::shared_ptr<const AccountProfile> member,
                                                  engine::CancellationToken token, std::string title,
                                                  std::string message, std::string yes, std::string no);

  // Game drawing (every mode but Notice is the account page).
  void DrawTamblet(CbtPage mode, const AccountProfile& profile, const std::string& title,
                   const std::string& message, const std::string& yes, const std::string& no);

  // Utilities.
  static std::string ProviderName(const std::string& id);
  static std::string Badge(const std::string& provider);
  static std::string Ref(const std::string& id);
  static std::string Connection(const AccountProfile& profile);

  const std::optional<CbtAction>& selection() const { return selection_; }
  const std::map<std::string, engine::ui::Button*>& buttons() const { return buttons_; }
  engine::SceneObject* screen() const;
  float design_height() const { return height_; }
  int draw_count() const { return draws_; }

  // Set by ShowTambletAsync.
  void Attach(std::shared_ptr<AccountClient> client, engine::ui::RectTransform* root);
  bool NeedsDraw() const;

  // Drawing primitives, in design units of the 1080-wide frame, y growing downward.
  static void Place(engine::ui::RectTransform* node, float x, float y, float w, float h);
  static engine::ui::RectTransform* Box(engine::SceneObject* parent, const std::string& id, float x, float y,
                                        float w, float h);
  engine::ui::Image* Paint(engine::SceneObject* node, const std::optional<std::string>& key,
                           std::optional<engine::Color> colour);
  engine::ui::Image* Art(engine::SceneObject* parent, const std::optional<std::string>& key, float x, float y,
                         float w, float h, std::optional<engine::Color> colour = std::nullopt);
  engine::ui::Text* Words(engine::SceneObject* parent, const std::string& text, float x, float y, float w,
                          float h, float size, engine::Color colour, bool bold,
                          engine::ui::TextAnchor alignment);
  engine::ui::Button* Tap(engine::SceneObject* parent, const std::string& id, const std::string& label,
                          float x, float y, float w, float h, std::function<void()> action,
                          const std::string& style, const std::optional<std::string>& icon, float size);
  engine::ui::Button* Row(const std::string& id, const std::string& label, std::function<void()> action,
                          const std::string& style, float h,
                          const std::optional<std::string>& icon = std::nullopt);
  void Line(const std::string& text, float size, engine::Color colour, bool bold, float h, bool left = false);
  engine::SceneObject* Scroll(engine::SceneObject* parent, float x, float y, float w, float h);
  void FinishScroll();
  void Backdrop(bool account);

  void AccountScreen(const AccountProfile& profile);

 private:
  void Choose(CbtAction action);
  void Metrics();

  std::optional<AccountTheme> theme_;
  std::function<std::string()> returnToGame_;
  std::shared_ptr<AccountClient> client_;
  std::shared_ptr<engine::ui::Font> font_;
  engine::ObjectRef<engine::ui::RectTransform> root_;
  engine::ObjectRef<engine::SceneObject> screen_;
  engine::ObjectRef<engine::SceneObject> body_;
  engine::ObjectRef<engine::ui::RectTransform> viewport_;
  engine::Rect lastRect_{};
  engine::Rect lastSafe_{};
  bool drawn_ = false;
  float height_ = 0, top_ = 0, bottom_ = 0, inset_ = 0, y_ = 0, width_ = 0;
  bool blocked_ = false;
  bool busy_ = false;
  std::map<std::string, engine::ui::Button*> buttons_;
  std::optional<CbtAction> selection_;
  int draws_ = 0;
};

}  // namespace tmb::vyx

#include "account/screen/account_login_panel.h"

#include <algorithm>
#include <mutex>

#include "account/client/account_client.h"
#include "account/client/errors.h"
#include "account/screen/account_clipboard.h"
#include "engine/application.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace tmb::vyx {

using engine::Color;
using engine::SceneObject;
using engine::Vector2;
using engine::ui::RectTransform;
using engine::ui::TextAnchor;

namespace {

std::mutex g_loader_mutex;
AccountLoginPanel::ThemeLoader g_loader;

Color Rgb(float r, float g, float b, float a = 255) {
  return Color(r / 255.f, g / 255.f, b / 255.f, a / 255.f);
}

std::optional<Color> ReadColour(const nlohmann::json& data, const char* key) {
  auto it = data.find(key);
  if (it == data.end() || !it->is_array() || it->size() < 3) return std::nullopt;
  for (auto& v : *it)
    if (!v.is_number()) return std::nullopt;
  float a = it->size() > 3 ? (*it)[3].get<float>() : 255.f;
  return Rgb((*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>(), a);
}

std::optional<AccountTheme> LoadTheme(const std::string& path) {
  AccountLoginPanel::ThemeLoader loader;
  {
    std::lock_guard lock(g_loader_mutex);
    loader = g_loader;
  }
  if (loader) return loader(path);
  auto asset = engine::Resources::Load<engine::DataAsset>(path);
  if (!asset) return std::nullopt;
  return AccountTheme::FromData(asset->data());
}

// The dispatcher and selection that were there before the overlay, put back when it goes.
struct Restore {
  engine::ObjectRef<engine::ui::EventSystem> dispatcher;
  engine::ObjectRef<SceneObject> selected;
};

}  // namespace

std::shared_ptr<engine::Sprite> AccountTheme::Find(const std::string& key) const {
  for (const auto& slot : sprites)
    if (slot.key == key) return slot.sprite;
  return nullptr;
}

std::optional<AccountTheme> AccountTheme::FromData(const nlohmann::json& data) {
  if (!data.is_object()) return std::nullopt;
  AccountTheme t;
  auto colour = [&](const char* key, Color& out) {
    if (auto c = ReadColour(data, key)) out = *c;
  };
  colour("ink", t.ink);
  colour("sub", t.sub);
  colour("tint", t.tint);
  colour("card", t.card);
  colour("accent", t.accent);
  colour("txt", t.txt);
  colour("err", t.err);
  colour("errBg", t.errBg);
  colour("warm", t.warm);
  colour("warmbg", t.warmbg);
  colour("surface", t.surface);
  t.widthFit = data.value("widthFit", false);
  t.alignment = data.value("alignment", 0.f);
  t.titleTop = data.value("titleTop", 0.f);
  t.accountScale = data.value("accountScale", 1.f);
  t.accountAlign = data.value("accountAlign", 0.f);
  t.accountTop = data.value("accountTop", 0.f);
  t.radius = data.value("radius", 33);
  if (auto it = data.find("sprites"); it != data.end() && it->is_array()) {
    for (auto& s : *it) {
      if (!s.is_object() || !s.contains("key") || !s["key"].is_string()) continue;
      Slot slot{s["key"].get<std::string>(), nullptr};
      if (s.contains("sprite") && s["sprite"].is_string())
        slot.sprite = engine::Resources::Load<engine::Sprite>(s["sprite"].get<std::string>());
      t.sprites.push_back(std::move(slot));
    }
  }
  return t;
}

void AccountLoginPanel::SetThemeLoader(ThemeLoader loader) {
  std::lock_guard lock(g_loader_mutex);
  g_loader = std::move(loader);
}

void AccountLoginPanel::UseTheme(std::optional<AccountTheme> skin, std::function<std::string()> on_return) {
  if (!skin || !skin->Find("Backdrop")) throw ArgumentError("Missing account skin.");
  if (client_) throw InvalidOperationError("Set the skin before BindAsync.");
  theme_ = std::move(skin);
  returnToGame_ = std::move(on_return);
}

void AccountLoginPanel::Attach(std::shared_ptr<AccountClient> client, RectTransform* root) {
  client_ = std::move(client);
  root_ = root;
  font_ = theme_ && theme_->regular ? theme_->regular : nullptr;
  if (!font_)
    font_ = engine::ui::Font::CreateDynamicFontFromOSFont(
        {"Noto Sans CJK KR", "Noto Sans KR", "NotoSansCJK-Regular", "sans-serif", "Arial"}, 20);
}

SceneObject* AccountLoginPanel::screen() const {
  return screen_.get();
}

std::string AccountLoginPanel::ProviderName(const std::string& id) {
  if (id == "google") return "Google";
  if (id == "kakao") return "카카오";
  if (id == "naver") return "네이버";
  return id;
}

std::string AccountLoginPanel::Badge(const std::string& provider) {
  if (provider == "google") return "Badge_Google";
  if (provider == "kakao") return "Badge_Kakao";
  return "Badge_Naver";
}

std::string AccountLoginPanel::Ref(const std::string& id) {
  if (id.empty()) return "—";
  return id.size() <= 6 ? id : id.substr(id.size() - 6);
}

std::string AccountLoginPanel::Connection(const AccountProfile& p) {
  if (p.Guest()) return "게스트";
  if (p.Providers().size() == 1) return ProviderName(p.Providers()[0]) + " 연결됨";
  if (p.Providers().empty()) return "회원";
  return "로그인 수단 " + std::to_string(p.Providers().size()) + "개 연결됨";
}

// ---- primitives ----

void AccountLoginPanel::Place(RectTransform* node, float x, float y, float w, float h) {
  node->set_anchors({0, 1}, {0, 1});
  node->set_pivot({0, 1});
  node->set_anchored_position({x, -y});
  node->set_size_delta({w, h});
}

RectTransform* AccountLoginPanel::Box(SceneObject* parent, const std::string& id, float x, float y, float w,
                                      float h) {
  RectTransform* r = RectTransform::Create(id, parent);
  Place(r, x, y, w, h);
  return r;
}

engine::ui::Image* AccountLoginPanel::Paint(SceneObject* node, const std::optional<std::string>& key,
                                            std::optional<Color> colour) {
  auto* image = node->AddComponent<engine::ui::Image>();
  if (key && theme_) {
    auto sprite = theme_->Find(*key);
    image->set_sprite(sprite);
    if (sprite && image->has_border()) image->set_type(engine::ui::ImageType::kSliced);
  }
  image->set_color(colour.value_or(Color::white()));
  image->set_raycast_target(false);
  return image;
}

engine::ui::Image* AccountLoginPanel::Art(SceneObject* parent, const std::optional<std::string>& key, float x,
                                          float y, float w, float h, std::optional<Color> colour) {
  RectTransform* r = Box(parent, key.value_or("Fill"), x, y, w, h);
  return Paint(&r->object(), key, colour);
}

engine::ui::Text* AccountLoginPanel::Words(SceneObject* parent, const std::string& text, float x, float y,
                                           float w, float h, float size, Color colour, bool bold,
                                           TextAnchor alignment) {
  RectTransform* r = Box(parent, "Text", x, y, w, h);
  auto* t = r->object().AddComponent<engine::ui::Text>();
  if (bold && theme_ && theme_->bold)
    t->set_font(theme_->bold);
  else if (font_)
    t->set_font(font_);
  t->set_font_size(size);
  t->set_best_fit(true);
  t->set_best_fit_sizes(std::min(33.f, size), size);
  t->set_rich_text(false);
  t->set_alignment(alignment);
  t->set_color(colour);
  t->set_raycast_target(false);
  t->set_text(text);
  return t;
}

engine::ui::Button* AccountLoginPanel::Tap(SceneObject* parent, const std::string& id,
                                           const std::string& label, float x, float y, float w, float h,
                                           std::function<void()> action, const std::string& style,
                                           const std::optional<std::string>& icon, float size) {
  RectTransform* node = Box(parent, id, x, y, w, h);
  const AccountTheme& t = *theme_;
  std::optional<std::string> key;
  Color fill = Color::white(), text = t.accent;
  if (style == "Primary")
    key = "Primary", text = t.txt;
  else if (style == "Danger")
    key = "Fill_R" + std::to_string(t.radius), fill = Rgb(174, 48, 59), text = Color::white();
  else if (style == "Risk")
    key = "Risk", text = t.err;
  else if (style == "Menu")
    key = "Fill_R33", fill = t.card, text = t.ink;
  else if (style == "Soft")
    key = "Fill_R33", fill = t.tint, text = t.ink;
  else if (style == "Text")
    fill = Color(1, 1, 1, 0), text = t.sub;
  else
    key = style;
  auto* image = Paint(&node->object(), key, fill);
  image->set_raycast_target(!blocked_);
  if (style == "Primary") {
    auto* shadow = node->object().AddComponent<engine::ui::Shadow>();
    shadow->set_effect_color(Color(0, 0.2f, 0.5f, 0.12f));
    shadow->set_effect_distance({0, -8});
  }
  float l = 20;
  if (icon) {
    bool badge = icon->rfind("Badge_", 0) == 0;
    float s = badge ? 84 : 64;
    auto* art = Art(&node->object(), *icon, 26, (h - s) / 2, s, s, badge ? Color::white() : t.accent);
    art->set_preserve_aspect(true);
    l = 118;
  }
  float label_width = w - 2 * l;
  TextAnchor anchor = TextAnchor::kMiddleCenter;
  if (style == "Menu") {
    Art(&node->object(), std::string("Icon_next"), w - 88, (h - 54) / 2, 54, 54, t.sub);
    label_width = w - l - 92;
    anchor = TextAnchor::kMiddleLeft;
  }
  if (!label.empty())
    Words(&node->object(), label, l, 0, label_width, h, size, text, style != "Text", anchor);
  auto* button = node->object().AddComponent<engine::ui::Button>();
  button->set_target_graphic(image);
  button->set_interactable(!blocked_ && !busy_);
  if (blocked_) return button;
  buttons_[id] = button;
  if (action) button->on_click().AddListener([action] { action(); });
  return button;
}

engine::ui::Button* AccountLoginPanel::Row(const std::string& id, const std::string& label,
                                           std::function<void()> action, const std::string& style, float h,
                                           const std::optional<std::string>& icon) {
  auto* b = Tap(body_.get(), id, label, 0, y_, width_, h, std::move(action), style, icon,
                style == "Text" ? 40 : 46);
  y_ += style == "Menu" ? h + 2 : h + 25;
  return b;
}

void AccountLoginPanel::Line(const std::string& text, float size, Color colour, bool bold, float h,
                             bool left) {
  auto* t = Words(body_.get(), text, 0, y_, width_, h, size, colour, bold,
                  left ? TextAnchor::kMiddleLeft : TextAnchor::kMiddleCenter);
  float preferred = t->preferred_height();
  if (preferred > h) {
    h = std::ceil(preferred) + 18;
    t->GetComponent<RectTransform>()->set_size_delta({width_, h});
  }
  y_ += h;
}

SceneObject* AccountLoginPanel::Scroll(SceneObject* parent, float x, float y, float w, float h) {
  RectTransform* viewport = Box(parent, "Viewport", x, y, w, h);
  viewport->object().AddComponent<engine::ui::RectMask2D>();
  auto* back = viewport->object().AddComponent<engine::ui::Image>();
  back->set_color(Color(1, 1, 1, 0));
  back->set_raycast_target(!blocked_);
  RectTransform* content = Box(&viewport->object(), "Content", 0, 0, w, h);
  auto* scroll = viewport->object().AddComponent<engine::ui::ScrollRect>();
  scroll->set_viewport(viewport);
  scroll->set_content(content);
  scroll->set_horizontal(false);
  scroll->set_vertical(true);
  scroll->set_movement_type(engine::ui::MovementType::kClamped);
  viewport_ = viewport;
  body_ = &content->object();
  width_ = w;
  y_ = 0;
  return body_.get();
}

void AccountLoginPanel::FinishScroll() {
  if (!body_ || !viewport_) return;
  float h = std::max(viewport_->size().y, y_);
  body_->GetComponent<RectTransform>()->set_size_delta({width_, h});
}

void AccountLoginPanel::Backdrop(bool account) {
  auto sprite = theme_->Find("Backdrop");
  float a = sprite && sprite->rect().width > 0 ? sprite->rect().height / sprite->rect().width : 1.f;
  float w, x, y;
  if (account) {
    w = theme_->accountScale * 1080;
    x = (1080 - w) * theme_->accountAlign;
    y = theme_->accountTop;
  } else {
    w = theme_->widthFit ? 1080 : std::max(1080.f, (height_ - 384 - bottom_) / a);
    x = (1080 - w) * theme_->alignment;
    y = 0;
  }
  Art(screen_.get(), std::string("Backdrop"), x, y, w, a * w);
  if (!account && !theme_->widthFit)
    Art(screen_.get(), std::string("Title"), 0, std::max(theme_->titleTop, top_), 1080, 372);
}

// ---- the game's drawing ----

void AccountLoginPanel::Metrics() {
  lastRect_ = root_->rect();
  float sw = static_cast<float>(engine::Application::ScreenWidth());
  float sh = static_cast<float>(engine::Application::ScreenHeight());
  // No notch or cut-out in the stand-in: the safe area is the whole screen.
  lastSafe_ = engine::Rect(0, 0, sw, sh);
  drawn_ = true;
  float scale = lastRect_.width / 1080.f;
  if (scale <= 0 || lastRect_.height <= 0) {
    height_ = 0;
    return;
  }
  height_ = lastRect_.height / scale;
  top_ = lastSafe_.height > 0 ? height_ * (sh - (lastSafe_.y + lastSafe_.height)) / sh : 0;
  bottom_ = lastSafe_.y * height_ / std::max(sh, 1.f);
  inset_ = std::clamp(std::max(lastSafe_.x, sw - (lastSafe_.x + lastSafe_.width)) * 1080 / std::max(sw, 1.f),
                      0.f, 250.f);
}

bool AccountLoginPanel::NeedsDraw() const {
  if (!drawn_ || !screen_) return true;
  auto same = [](engine::Rect a, engine::Rect b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
  };
  float sw = static_cast<float>(engine::Application::ScreenWidth());
  float sh = static_cast<float>(engine::Application::ScreenHeight());
  return !same(root_->rect(), lastRect_) || !same(engine::Rect(0, 0, sw, sh), lastSafe_);
}

void AccountLoginPanel::AccountScreen(const AccountProfile& p) {
  const AccountTheme& t = *theme_;
  const float m = inset_ + 63;
  const bool compact = height_ - top_ - bottom_ < 2140;
  Backdrop(true);
  float s = compact ? std::max(top_ + 202, 275.f) : 450;
  Art(screen_.get(), std::nullopt, 0, 0, 1080, s, Color(0, 0.08f, 0.2f, t.widthFit ? 0.49f : 0.16f));
  Words(screen_.get(), "내 계정", 0, std::max(top_, 51.f), 1080, 132, 60, Color::white(), true,
        TextAnchor::kMiddleCenter);
  const bool play = returnToGame_ || (client_ && client_->Preview());
  if (play) {
    auto* close = Tap(screen_.get(), "Close", "", 885 - inset_, std::max(top_, 66.f), 132, 132, nullptr,
                      "Text", std::nullopt, 46);
    Art(&close->object(), std::string("Circle"), 0, 0, 132, 132, Color(1, 1, 1, 0.14f));
    Art(&close->object(), std::string("Icon_x"), 32, 32, 68, 68, Color::white());
  }
  Art(screen_.get(), std::string("Sheet"), 0, s, 1080, height_ - s + 100, Color::white());
  Art(screen_.get(), std::nullopt, 0, s + 104, 1080, height_ - s - 104, t.surface);
  float b = compact ? 234 : 294;
  Art(screen_.get(), std::string("Avatar"), (1080 - b) / 2, s - 0.52f * b, b, b, Color::white());
  float top = s + 0.52f * b;
  float py = height_ - bottom_ - (compact ? 198 : 225);
  float c = 1080 - 2 * m;
  Scroll(screen_.get(), m, top, c, std::max(py - top - 12, 150.f));
  std::string name = p.Guest() ? "게스트" : "내 게임 계정";
  Line(name, 64, t.ink, true, name.size() < 15 ? 104 : 156);
  if (p.Guest()) {
    Line("게스트로 이용 중", 39, t.warm, true, 76);
  } else {
    std::string joined;
    for (const auto& id : p.Providers()) joined += (joined.empty() ? "" : "  ·  ") + ProviderName(id);
    Line("✓  계정 연결 완료    " + joined, 39, t.accent, true, 76);
  }
  auto* copy = Row("CopyRef", "문의 번호   " + Ref(p.PlayerRef()), nullptr, "Text", 132);
  Art(&copy->object(), std::string("Icon_copy"), c / 2 + 180, 42, 48, 48, t.sub);
  y_ += compact ? 6 : 32;
  if (p.Guest()) {
    auto* card = Art(body_.get(), std::string("Fill_R60"), 0, y_, c, compact ? 458 : 563, t.card);
    Art(&card->object(), std::string("Icon_shield"), c / 2 - 42, 30, 84, 84, t.accent);
    Words(&card->object(), "지금까지의 게임 기록을 보관하세요", 34, 118, c - 68, 100, 53, t.ink, true,
          TextAnchor::kMiddleCenter);
    Words(&card->object(), "계정을 연결하면 기기를 바꾸거나\n앱을 다시 설치해도 이어할 수 있어요.", 40, 218,
          c - 80, 132, 41, t.sub, false, TextAnchor::kMiddleCenter);
    Tap(&card->object(), "Methods", "계정 연결하기", 48, compact ? 318 : 374, c - 96, compact ? 132 : 148,
        nullptr, "Primary", std::nullopt, 46);
    y_ += compact ? 488 : 593;
    Row("GuestLogin", "기존 계정으로 로그인", nullptr, "Secondary", 144);
  } else {
    float h = compact ? 150 : 177;
    Row("Methods", "로그인 계정 관리", nullptr, "Menu", h, std::string("Icon_link"));
    Row("Devices", "로그인된 기기", nullptr, "Menu", h, std::string("Icon_phone"));
    Row("Recovery", "복구 코드 관리", nullptr, "Menu", h, std::string("Icon_key"));
    y_ += 22;
    Row("Switch", "다른 계정으로 로그인", nullptr, "Secondary", 144);
  }
  Tap(body_.get(), "Info", "계정 정보", 0, y_, c / 2, 132, nullptr, "Text", std::nullopt, 40);
  Tap(body_.get(), "Logout", "로그아웃", c / 2, y_, c / 2, 132, nullptr, "Text", std::nullopt, 40);
  y_ += 140;
  FinishScroll();
  if (play)
    Tap(screen_.get(), "Play",
        client_ && client_->Preview() ? client_->Preview()->PlayLabel() : "게임으로 돌아가기", m, py, c,
        compact ? 144 : 156, nullptr, "Primary", std::nullopt, 54);
}

void AccountLoginPanel::DrawTamblet(CbtPage mode, const AccountProfile& profile, const std::string& title,
                                    const std::string& message, const std::string& yes,
                                    const std::string& no) {
  if (!root_ || !theme_) return;
  Metrics();
  if (height_ <= 0) return;
  if (screen_) {
    screen_->SetActive(false);
    engine::Destroy(screen_.get());
  }
  buttons_.clear();
  viewport_ = nullptr;
  body_ = nullptr;
  blocked_ = false;
  busy_ = false;
  const float scale = lastRect_.width / 1080.f;
  RectTransform* node = Box(&root_->object(), "AccountScreen", 0, 0, 1080, height_);
  node->transform().set_local_scale({scale, scale, scale});
  screen_ = &node->object();
  auto* fill = Paint(screen_.get(), std::nullopt, theme_->surface);
  fill->set_raycast_target(true);
  const AccountTheme& t = *theme_;
  const float m = inset_ + 63;

  if (mode == CbtPage::Notice) {
    Backdrop(false);
    auto* dim = Art(screen_.get(), std::nullopt, 0, 0, 1080, height_, Rgb(6, 25, 53, 128));
    dim->set_raycast_target(true);
    float h = std::min(height_ - top_ - bottom_ - 48, no.empty() ? 640.f : 800.f);
    auto* card = Art(screen_.get(), std::string("Dialog"), m, top_ + (height_ - top_ - bottom_ - h) / 2,
                     1080 - 2 * m, h);
    Scroll(&card->object(), 54, 54, 1080 - 2 * m - 108, h - 108);
    Line(title, 54, t.ink, true, 116);
    Line(message, 42, t.sub, false, 185);
    Row("Confirm", yes, nullptr, "Primary", 144);
    if (!no.empty()) Row("Cancel", no, nullptr, "Text", 144);
  } else {
    AccountScreen(profile);
    // The game's page keeps only what the game offers: the guest card moves up under the copy row.
    float cursor = 0;
    if (auto it = buttons_.find("CopyRef"); it != buttons_.end()) {
      auto* r = it->second->GetComponent<RectTransform>();
      cursor = -r->anchored_position().y + r->size_delta().y + 25;
    }
    if (profile.Guest()) {
      auto methods = buttons_.find("Methods");
      if (methods != buttons_.end()) {
        RectTransform* card = methods->second->transform().parent()
                                  ? methods->second->GetComponent<RectTransform>()->parent_rect()
                                  : nullptr;
        if (card) {
          card->set_anchored_position({card->anchored_position().x, -cursor});
          cursor += card->size_delta().y;
        }
      }
      if (auto g = buttons_.find("GuestLogin"); g != buttons_.end()) {
        auto* r = g->second->GetComponent<RectTransform>();
        r->set_anchored_position({r->anchored_position().x, -(cursor + 16)});
        if (auto* label = g->second->GetComponentInChildren<engine::ui::Text>())
          label->set_text("Google로 기존 기록 불러오기");
        cursor += 16 + r->size_delta().y + 16;
      }
    } else {
      cursor += 16;
    }
    if (auto lo = buttons_.find("Logout"); lo != buttons_.end()) {
      Place(lo->second->GetComponent<RectTransform>(), 0, cursor, width_, 132);
      cursor += 140;
    }
    y_ = cursor;
  }
  FinishScroll();

  const bool guest = profile.Guest();
  for (auto& [id, button] : buttons_) {
    button->on_click().RemoveAllListeners();
    std::optional<CbtAction> choice;
    bool copy = false;
    if (id == "Play" || id == "Close" || id == "Cancel")
      choice = CbtAction::Back;
    else if (id == "Logout" && mode == CbtPage::Manage)
      choice = CbtAction::Logout;
    else if (id == "Confirm")
      choice = CbtAction::Confirm;
    else if (id == "Methods" && guest)
      choice = CbtAction::Google;
    else if (id == "GuestLogin" && guest)
      choice = CbtAction::Restore;
    else if (id == "CopyRef" && !guest && !profile.PlayerRef().empty())
      copy = true;
    if (choice) {
      button->on_click().AddListener([this, c = *choice] { Choose(c); });
    } else if (copy) {
      button->on_click().AddListener([ref = profile.PlayerRef()] { AccountClipboard::Set(ref); });
    } else {
      button->object().SetActive(false);
    }
  }
  ++draws_;
}

void AccountLoginPanel::Choose(CbtAction action) {
  if (!selection_) selection_ = action;
}

// ---- the overlay ----

engine::Task<CbtAction> AccountLoginPanel::ShowTambletAsync(std::shared_ptr<AccountClient> account,
                                                            CbtPage mode,
                                                            std::shared_ptr<const AccountProfile> member,
                                                            engine::CancellationToken token,
                                                            std::string title, std::string message,
                                                            std::string yes, std::string no) {
  engine::TaskCompletionSource<CbtAction> result;
  if (token.IsCancellationRequested()) {
    result.SetCanceled();
    return result.GetTask();
  }
  engine::Runtime& rt = *engine::Runtime::Current();
  std::optional<AccountTheme> theme = LoadTheme(kThemePath);

  SceneObject* host = rt.CreateObject("Tamblet Account UI");
  auto restore = std::make_shared<Restore>();
  auto remove = [&rt, host_ref = engine::ObjectRef<SceneObject>(host), restore] {
    if (SceneObject* h = host_ref.get()) {
      h->SetActive(false);
      rt.DestroyImmediate(h);
    }
    engine::ui::EventSystem* d = restore->dispatcher.get();
    SceneObject* previous = restore->selected.get();
    if (d && previous && previous->active_in_hierarchy()) d->SetSelectedGameObject(previous);
  };
  AccountLoginPanel* panel = nullptr;
  std::shared_ptr<const AccountProfile> profile;
  try {
    host->set_layer(engine::LayerMask::kUI);
    host->AddComponent<RectTransform>();
    auto* canvas = host->AddComponent<engine::ui::Canvas>();
    canvas->set_render_mode(engine::ui::RenderMode::kScreenSpaceOverlay);
    canvas->set_sorting_order(32767);
    auto* scaler = host->AddComponent<engine::ui::CanvasScaler>();
    scaler->set_ui_scale_mode(engine::ui::ScaleMode::kScaleWithScreenSize);
    scaler->set_reference_resolution({1080, 2340});
    host->AddComponent<engine::ui::GraphicRaycaster>();
    if (auto* current = engine::ui::EventSystem::Current()) {
      restore->dispatcher = current;
      restore->selected = current->current_selected_object();
      current->SetSelectedGameObject(nullptr);
    } else {
      SceneObject* input = rt.CreateObject("Input", host);
      input->AddComponent<engine::ui::EventSystem>();
      input->AddComponent<engine::ui::PointerInputModule>();
    }
    RectTransform* panel_rect = RectTransform::Create("Panel", host);
    panel_rect->set_anchors({0, 0}, {1, 1});
    panel_rect->set_offset_min({0, 0});
    panel_rect->set_offset_max({0, 0});
    panel = panel_rect->object().AddComponent<AccountLoginPanel>();
    panel->set_enabled(false);
    panel->UseTheme(std::move(theme), [] { return std::string(); });
    if (!account) throw ArgumentMissingError("account");
    panel->Attach(account, panel_rect);
    if (member) {
      profile = member;
    } else {
      AccountReply guest;
      guest.guest = true;
      profile = std::make_shared<AccountProfile>(guest);
    }
    engine::ui::Canvas::ForceUpdateCanvases(rt);
  } catch (...) {
    remove();
    result.SetException(std::current_exception());
    return result.GetTask();
  }

  // Polled once a frame; redrawn only when the frame's geometry changed.
  struct Loop {
    engine::ObjectRef<AccountLoginPanel> panel;
    std::shared_ptr<const AccountProfile> profile;
    CbtPage mode;
    std::string title, message, yes, no;
    engine::CancellationToken token;
    engine::TaskCompletionSource<CbtAction> result;
    std::function<void()> remove;
    int hook = 0;
    bool drew_once = false;
  };
  auto loop =
      std::make_shared<Loop>(Loop{panel, profile, mode, title, message, yes, no, token, result, remove});
  auto finish = [&rt, loop](std::optional<CbtAction> action, std::exception_ptr error) {
    if (loop->hook) rt.RemoveHook(loop->hook);
    loop->hook = 0;
    loop->remove();
    if (error)
      loop->result.SetException(error);
    else if (action)
      loop->result.SetResult(*action);
    else
      loop->result.SetCanceled();
  };
  auto step = [loop, finish]() {
    AccountLoginPanel* p = loop->panel.get();
    if (!p)
      return finish(loop->token.IsCancellationRequested() ? std::nullopt : std::optional(CbtAction::Back),
                    nullptr);
    if (loop->drew_once && engine::Input::GetKeyDown(engine::kBackKey) && !p->selection_)
      p->selection_ = CbtAction::Back;
    if (p->selection_) {
      if (loop->token.IsCancellationRequested()) return finish(std::nullopt, nullptr);
      return finish(p->selection_, nullptr);
    }
    if (loop->token.IsCancellationRequested()) return finish(std::nullopt, nullptr);
    try {
      if (p->NeedsDraw()) {
        p->DrawTamblet(loop->mode, *loop->profile, loop->title, loop->message, loop->yes, loop->no);
        engine::ui::Canvas::ForceUpdateCanvases();
      }
    } catch (...) {
      return finish(std::nullopt, std::current_exception());
    }
    loop->drew_once = true;
  };
  step();
  if (!result.GetTask().IsDone()) loop->hook = rt.AddHook(engine::FramePhase::kLateUpdate, step);
  return result.GetTask();
}

}  // namespace tmb::vyx

#include "features/mail/mail_install.h"

#include <nlohmann/json.hpp>

#include "core/scene_parts.h"
#include "engine/component_registry.h"
#include "engine/scene_object.h"
#include "features/mail/mail_box_window.h"
#include "features/mail/mail_controller.h"
#include "features/mail/mail_delivery.h"
#include "features/mail/mail_windows.h"
#include "features/mail/visitor_book_window.h"
#include "ui/windows/window_components.h"

namespace tmb {

namespace {

void RegisterComponents() {
  auto& registry = engine::ComponentRegistry::Default();
  if (registry.Has("TMBUIFSWindowMailBox")) return;
  registry.Register<TMBUIFSWindowMailBox>(
      "TMBUIFSWindowMailBox", [](TMBUIFSWindowMailBox& w, std::string_view f, const nlohmann::json& v) {
        return SetKilnFullScreenWindowField(w, f, v);
      });
  registry.Register<TMBUIMailDeliveryIntroLoader>(
      "TMBUIMailDeliveryIntroLoader",
      [](TMBUIMailDeliveryIntroLoader& l, std::string_view f, const nlohmann::json& v) {
        if (f == "smokeTemplate" && v.is_string()) return (l.smokeTemplate = v.get<std::string>(), true);
        return false;
      });
  registry.Register<TMBUIFSWindowVisitorBook>(
      "TMBUIFSWindowVisitorBook",
      [](TMBUIFSWindowVisitorBook& w, std::string_view f, const nlohmann::json& v) {
        return SetKilnFullScreenWindowField(w, f, v);
      });
  registry.Register<TMBUIWindowVisitorBookWrite>(
      "TMBUIWindowVisitorBookWrite", [](TMBUIWindowVisitorBookWrite& w, std::string_view f,
                                        const nlohmann::json& v) { return SetMessageWindowField(w, f, v); });
  registry.Register<TMBUIWindowMailRead>(
      "TMBUIWindowMailRead", [](TMBUIWindowMailRead& w, std::string_view f, const nlohmann::json& v) {
        return SetMessageWindowField(w, f, v);
      });
  registry.Register<TMBUIWindowGiftMailRead>(
      "TMBUIWindowGiftMailRead", [](TMBUIWindowGiftMailRead& w, std::string_view f, const nlohmann::json& v) {
        return SetMessageWindowField(w, f, v);
      });
  registry.Register<TMBUIWindowMailWrite>(
      "TMBUIWindowMailWrite", [](TMBUIWindowMailWrite& w, std::string_view f, const nlohmann::json& v) {
        if (f == "recipientPrompt" && v.is_string()) return (w.recipientPrompt = v.get<std::string>(), true);
        return SetMessageWindowField(w, f, v);
      });
}

}  // namespace

void InstallMail() {
  RegisterComponents();
  TMBSceneParts::Add(TMBSceneParts::kMain, TMBSceneStage::Controllers, "mail",
                     [](TMBSceneBuild& b) { b.controllers->AddComponent<TMBControllerMail>(); });
}

}  // namespace tmb

#pragma once

// Registers the window components under their class names, so that window templates
// ("<path>.template.json") can carry them with their authored fields. Idempotent.
//
// Message-window fields: "dimension" [w, h], "title", "showTopCloseButton", "buttons"
// [{"buttonText", "functionName"}], "showBackgroundPlane", "openAfterContentLoading", "templatePath",
// "dialogOffset" [x, y], "singleButtonX", "messageFontSize", "messageLineHeight", "messageWidth",
// "messageCenterY", "messageColor" [r, g, b, a].
// TMBUIOpenCloseAnimation: "openClipName", "closeClipName", "closeEvent" (0, 1, 2).
// TMBUIFullScreenWindowPlain: "title", "titleIconSpriteName", "showTopCloseButton", "destroyOnClose".

#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace tmb {

class TMBKilnUIFullScreenWindow;
class TMBKilnUIMessageWindow;

void RegisterWindowComponents();

// The authored fields of a full-screen window of the newer kind ("title", "titleIconSpriteName",
// "showTopCloseButton", "buttons"), for the registrations of its subclasses.
bool SetKilnFullScreenWindowField(TMBKilnUIFullScreenWindow& w, std::string_view f, const nlohmann::json& v);
// The authored fields of a message window (above), for the registrations of the features' windows.
bool SetMessageWindowField(TMBKilnUIMessageWindow& w, std::string_view field, const nlohmann::json& v);

}  // namespace tmb

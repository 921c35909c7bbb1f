#include "features/mail/mail_install.h"

#include "core/scene_parts.h"
#include "engine/scene_object.h"
#include "features/mail/mail_controller.h"

namespace tmb {

void InstallMail() {
  TMBSceneParts::Add(TMBSceneParts::kMain, TMBSceneStage::Controllers, "mail",
                     [](TMBSceneBuild& b) { b.controllers->AddComponent<TMBControllerMail>(); });
}

}  // namespace tmb

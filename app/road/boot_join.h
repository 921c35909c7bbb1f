#pragma once
// Joins the boot driver to the account bootstrap: the account package cannot see the update
// package, so the app hands the driver this step. The guest record's path comes from the boot.

#include "account/game/cbt_account.h"
#include "update/boot/boot_driver.h"
#include "update/config/cbt_config.h"

namespace tmb::app {

class CbtAccountBootStep : public upd::BootAccountStep {
 public:
  engine::Task<bool> StartAsync(upd::IUpdateView& view, engine::CancellationToken token) override {
    CbtAccountConfig config = CbtAccount::Config();
    if (auto path = upd::ZuroveCbtGate::ResumePath()) config.resume_path = *path;
    config.game_origin = upd::CbtConfig::Game();
    config.pin = upd::CbtConfig::GamePin();
    CbtAccount::Configure(config);
    return CbtAccount::StartAsync([&view] { view.Hide(); }, std::move(token));
  }
};

}  // namespace tmb::app

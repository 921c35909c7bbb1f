#pragma once
// Joins the boot driver to the account bootstrap and the terms window: the account package cannot
// see the update package, so the app hands the driver these steps. The guest record's path comes
// from the boot.

#include "account/game/account_road.h"
#include "account/game/cbt_account.h"
#include "account/game/cbt_terms.h"
#include "update/boot/boot_driver.h"
#include "update/config/cbt_config.h"

namespace tmb::app {

class CbtAccountBootStep : public upd::BootAccountStep {
 public:
  engine::Task<bool> StartAsync(upd::IUpdateView& view, engine::CancellationToken token) override {
    CbtAccountConfig config = CbtAccount::Config();
    if (auto path = upd::ZuroveCbtGate::ResumePath()) config.resumePath = *path;
    config.gameOrigin = upd::CbtConfig::Game();
    config.pin = upd::CbtConfig::GamePin();
    CbtAccount::Configure(config);
    return CbtAccount::StartAsync([&view] { view.Hide(); }, std::move(token));
  }
};

// The terms window before the account step, on a device that has not agreed yet (none when the full
// account screen asks for the terms itself).
class TermsBootStep : public upd::BootAccountStep {
 public:
  explicit TermsBootStep(std::shared_ptr<upd::BootAccountStep> account) : account_(std::move(account)) {}
  engine::Task<bool> StartAsync(upd::IUpdateView& view, engine::CancellationToken token) override {
    if (AccountRoad::TermsAtStart()) {
      engine::Task<bool> terms = CbtTerms::StartAsync([&view] { view.Hide(); }, token);
      terms.Wait();
      if (!terms.Result()) return engine::Task<bool>::FromResult(false);
    }
    return account_->StartAsync(view, std::move(token));
  }

 private:
  std::shared_ptr<upd::BootAccountStep> account_;
};

}  // namespace tmb::app

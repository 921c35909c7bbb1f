#pragma once
// The package's standard Korean wording of the update screens. A game derives from it to use its
// own titles and messages; buttons and sizes stay shared.

#include <optional>
#include <string>

#include "update/ui/update_screen.h"

namespace tmb::upd {

class UpdateText {
 public:
  virtual ~UpdateText() = default;
  virtual std::string Title(const UpdateScreen& screen) const;
  virtual std::string Message(const UpdateScreen& screen) const;
  virtual std::string Button(const UpdateScreen& screen, UpdateAction action) const;
  // "" for none, "{n} B" below 1 KiB, "{0.#} KiB" below 1 MiB, "{0.0} MiB" above; "." as decimal point.
  static std::string Size(std::optional<int64_t> bytes);
};

}  // namespace tmb::upd

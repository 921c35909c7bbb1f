#pragma once
// The cat screens' install: the collection book with its cards and the menu's badge, registered by
// name; the book's window type, its first page loaded while the loading screen hides, and the
// controller that keeps the detail window's reservation.

namespace tmb {

void InstallCatScreens();

}  // namespace tmb

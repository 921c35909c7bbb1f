#pragma once
// The account and update packages stand apart from the game (they link none of it); these join them
// to it, as boot_join.h joins the boot driver to the account bootstrap.

namespace tmb::app {

// The game server's token and the device's sign-in records for the network front, the account
// screen's hold on the back key, and the options window's account service.
void InstallAccount();

// The music pack behind the sound container, and the cat portraits pack behind the windows and the
// detail window's rare kinds.
void InstallContentPacks();

}  // namespace tmb::app

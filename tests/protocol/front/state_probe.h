#pragma once

// The player state with the sample tables, for tests that also see the protocol's messages and so
// cannot include the containers' own headers.

#include <cstdint>

namespace tmb::testing {

void StartPlayerState();
void StopPlayerState();
int32_t HeldCatLevel(int64_t cguid);  // -1 when the cat is not held
size_t HeldCatCount();

}  // namespace tmb::testing

#pragma once

namespace tmb {

// The cats' activities: the concert controllers among the world's controllers, the points the
// concert rewards fly between, and the components the concert windows' templates name.
void InstallCatActivities();

}  // namespace tmb

#pragma once

// What the screens ask of the game framework above them (balances, the flow,
// the resource generators, the profile services): installed once by the
// boot, together with the screens' canvas registration. The implementations
// the screens ask live here for the program's run.

namespace ScreenSources {

void Install();

} // namespace ScreenSources

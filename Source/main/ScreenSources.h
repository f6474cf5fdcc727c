#pragma once

#include "CompositionPart.h"

// What the screens ask of the game framework above them (balances, the flow,
// the resource generators, the profile services) and what the UI canvas
// reports to its movie: installed once by the boot. The implementations live
// in the slot's part, which the composition keeps.

namespace ScreenSources {

void Install(CompositionPartPtr& slot);

} // namespace ScreenSources

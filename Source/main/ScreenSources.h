#pragma once

#include "CompositionPart.h"

class NotificationManager;

// What the screens ask of the game framework above them (balances, the flow,
// the resource generators, the profile services) and what the UI canvas
// reports to its movie: installed once by the boot. The implementations live
// in the slot's part, which the composition keeps.

namespace ScreenSources {

// The quests panel and the settings menu ask the notifications for the push
// prompt and the situations.
void Install(CompositionPartPtr& slot, NotificationManager& notifications);

} // namespace ScreenSources

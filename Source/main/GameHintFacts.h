#pragma once

#include "CompositionPart.h"

// What the breadcrumbs and the idle hints read of the game around them: the
// play statistics, the quest line, the minigames, the cart upgrades, object
// placement, the world's camera and the screen.

namespace GameHintFacts {
// Installs both records.
void Install(CompositionPartPtr& slot);
} // namespace GameHintFacts

#pragma once

#include "CompositionPart.h"

// What the breadcrumbs and the idle hints read of the game around them: the
// play statistics, the quest line, the minigames, the profile (its inventory
// and cart upgrades), object placement, the world's camera and the screen.

class ProfileSource;

namespace GameHintFacts {
// Installs both records; the breadcrumbs read profile's profile (it outlives
// them).
void Install(CompositionPartPtr& slot, const ProfileSource& profile);
} // namespace GameHintFacts

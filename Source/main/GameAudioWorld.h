#pragma once

// The world as the game's entity and contact sounds see it (AudioWorld):
// the physics scene and its gravity, the level's object audio, the ground
// actor, the player character's rig parts and audio, the entities that own
// actors and the world's contact list of this physics step and the one
// before.

#include "CompositionPart.h"

struct AudioContact;
struct PhysicsContact;

namespace GameAudioWorld {
// The entities' audio asks the world installed here (the part made in the
// slot the first time).
void Install(CompositionPartPtr& slot);
// A contact of the world's list as the sounds read it; its record is the
// contact itself.
AudioContact SoundOf(const PhysicsContact& contact);
} // namespace GameAudioWorld

#pragma once

// The world as the game's entity and contact sounds see it (AudioWorld):
// the physics scene and its gravity, the level's object audio. Entities,
// the ground actor, rig parts and the contact lists answer "none" until the
// systems that own them are built.

class AudioWorld;

namespace GameAudioWorld {
AudioWorld& Get();
} // namespace GameAudioWorld

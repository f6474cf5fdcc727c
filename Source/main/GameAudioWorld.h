#pragma once

// The world as the game's entity and contact sounds see it (AudioWorld):
// the physics scene and its gravity, the level's object audio, the ground
// actor, the player character's rig parts and audio. Entities and the
// contact lists answer "none" until the systems that own them are built.

class AudioWorld;

namespace GameAudioWorld {
AudioWorld& Get();
} // namespace GameAudioWorld

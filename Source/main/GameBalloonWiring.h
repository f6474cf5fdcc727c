#pragma once

// The balloons in the program: the world through which they reach the
// player character, the camera, the inventory and the shop; their step
// before each physics step; and the debug commands that give the Tumbo
// balloons, blow one up at the last tap and send a crate up on three of them. Main thread.

#include <cstdint>
#include <memory>

class Balloon;
class BalloonWorld;
class CompositionPart;
namespace InteractionBalloons {
class World;
}
class ProfileSource;
class DynamicObject;

inline constexpr const char* kCarriedCrateSpec = "Media/Objects/Crate/Crate.spec";
inline constexpr const char* kBallGunSpec = "Media/Objects/BallGun/BallGun.spec";
inline constexpr const char* kSnowMachineSpec = "Media/Objects/SnowMachine/SnowMachine.spec";
inline constexpr const char* kAwningSpec = "Media/Objects/Awning/Awning.spec";
inline constexpr const char* kIceRinkSpec = "Media/Objects/IceRink/IceRink.spec";

namespace GameBalloonWiring {
// The toys' worlds (the balloons', the touches' on balloons, the ball
// gun's, the snow machine's, the ice rink's and the awning's model); the
// world objects' wiring owns them, and hands them the renderers' part the
// balloons and the awning are drawn through.
struct Worlds;
struct WorldsDeleter {
    void operator()(Worlds* worlds) const;
};
// The worlds read profile's inventory (it outlives them).
std::unique_ptr<Worlds, WorldsDeleter> MakeWorlds(CompositionPart* render, const ProfileSource& profile);
// The toys ask the worlds; they outlive their installation.
void Install(Worlds& worlds);
void Remove(Worlds& worlds);
// What the fingers do to balloons, handed to the gesture dispatch; it lives
// as long as the worlds. The dispatch and its interactions reach it only
// while the worlds are installed: the game makes the dispatch after Install
// and lets it and the fingers' interactions go before Remove.
InteractionBalloons::World& InteractionWorld(Worlds& worlds);
// What the balloons of these worlds ask of the game; it lives as long as
// the worlds.
BalloonWorld& BalloonsOf(Worlds& worlds);
// The snow the worlds' snow machines share goes.
void DestroySharedSnow(Worlds& worlds);
// An object goes: balloons tied to it let go (and say so while it can still
// be named), and a balloon's own interest goes with it.
void NotifyObjectRemoved(Worlds& worlds, DynamicObject* object);
// A crate beside the character with three full balloons tied to its top;
// the number tied.
int32_t CarryCrate(BalloonWorld& balloons);
// A frame of every flying balloon's string: its end follows the holder or
// the knot (the render update; the drawing only reads it).
void UpdateStrings();
// Every flying balloon's string, as a strip from the balloon to its holder
// (or hanging free); none while a balloon is still being inflated.
void DrawStrings();
// A full balloon in each of the character's hands.
void BalloonsToHands(BalloonWorld& balloons);
// The debug command blows a balloon of the current kind (red when none is
// picked) up on the surface under the last tap the balloons noted, as the
// inventory's inflate does: it grows and flies off when full. Null before
// any tap, when nothing is under it, or without the object file.
Balloon* InflateAtLastTap(BalloonWorld& balloons);
// A ball gun 3 m beside the character; null without its object file.
DynamicObject* PlaceBallGun();
// A snow machine 2 m behind the character; null without its object file.
DynamicObject* PlaceSnowMachine();
// An awning 3 m to the character's left; null without its object file.
DynamicObject* PlaceAwning();
// The ice rink at its spot of the level (it clears what the player placed);
// null without its object file.
DynamicObject* PlaceIceRink();
} // namespace GameBalloonWiring

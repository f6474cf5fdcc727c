#pragma once

#include "CompositionPart.h"

// The player character in the world: the world makes, steps and destroys
// the Tumbo through the player host installed here at boot (the world cannot
// name it).

#include <cstdint>

class CharacterNavigator;
class DynamicObject;
class PlayerRoutines;
class PlayerSource;
class ProfileSource;
class RoutineServices;
struct RoutineWorlds;
class Tumbo;
namespace InteractionCamera {
class View;
}
namespace InteractionGame {
class World;
}

namespace QMP {
struct Vector3;
} // namespace QMP

namespace GameTumboWiring {
// Installs the world's player host and the seams the Tumbo fills; answers
// the routines' services the Tumbo's directors are handed (they live in the
// part, as long as the composition); the services read profile's profile.
// The routines' fingers act in `game`, the interactions' answers, and are
// seen through `camera`, the main camera as the fingers see it; both outlive
// the part.
RoutineServices& Install(CompositionPartPtr& slot, const ProfileSource& profile, InteractionGame::World& game,
                         InteractionCamera::View& camera);
// The worlds the part's routine maker hands the routines (the part Install
// made): the composition fills in the ones other wirings make.
RoutineWorlds& GetRoutineWorlds(CompositionPart& part);
// The world's player as the Tumbo; null without one (or before Install).
Tumbo* GetTumbo();
// The game's player source, which the composition hands the systems that
// watch and drive the player's Tumbo: it answers the Tumbo of the world now
// (null without one) and follows the world made again. Lives for the whole
// process.
const PlayerSource& Player();
// The game's player's director, which the composition hands the systems that
// ask for the player's routines (the minigames, quests, the game clock, the
// start scenarios, the interactions): it answers the director of the world's
// Tumbo now (null without one) and follows the world made again. Lives for
// the whole process.
const PlayerRoutines& Routines();
// The Tumbo's navigator (made with the Tumbo's first use, released with
// it; also handed to the AI director); null without a Tumbo.
CharacterNavigator* GetNavigator();
// The navigator's frame: its update, then its controller's hook.
void UpdateNavigator(float dt);
// The object leaves the world: the player's routines and radar let go of
// it. Nothing without a Tumbo.
void NotifyObjectRemoved(DynamicObject* object);
// What the routines' worlds ask of the Tumbo's body, each nothing without a
// Tumbo: a root offset and turn for its next step, a reaction (the Tumbo
// then falls over), and its controller's alternate collision filter.
void AddRootOffset(const QMP::Vector3& offset, float yaw);
void RequestReact();
void SetAlternateCollisionFilter(bool on);
// A Destination interest at the point on the Tumbo's interest director
// (forced: it wins over the others whatever their priority); its handle, 0
// without a Tumbo. Unregistering a handle of none, or without a Tumbo, does
// nothing.
uint32_t RegisterDestinationInterest(const QMP::Vector3& at, bool forced);
// An interest of the type in the object (null: none) with its priority kept
// within [minPriority, maxPriority]; its handle, 0 without a Tumbo.
uint32_t RegisterObjectInterest(int32_t type, bool forced, float minPriority, float maxPriority,
                                const DynamicObject* object);
void UnregisterInterest(uint32_t handle);
} // namespace GameTumboWiring

#pragma once

// SomatraPool: behaviour characters built once and lent to characters.
// Creating one (an articulated physics rig, the behaviour runtime's
// character and its behaviour network) is expensive, so the game builds a
// fixed number while it initialises (Initialise Game, one for the player
// character's network type) and the player character borrows it when it
// needs a physical body. A rig in the pool waits 1000 units below the
// scene's origin along the scene's up direction until it is lent.
//
// Module state. Initialise and Shutdown run on the Initialise Game and
// Deinitialise Game workers, Acquire and Release on the main thread; never
// at the same time.

#include <cstdint>

class AnimNetworkDef;
class Character;

namespace KR {
class Network;
class PhysicsRigPhysX3Articulation;
class PhysicsScenePhysX3;
} // namespace KR

namespace SR {
class Character;
class CharacterDef;
} // namespace SR

namespace QMBipedBehaviours {
class MyNetwork;
}

namespace platform::physics {
class RigidActor;
}

namespace SomatraPool {

// Called by the runtime whenever a state machine of any network changes
// state (the game refreshes the player character's node flags). Initialise
// installs it in the runtime; Shutdown takes it out again.
using StateChangeHook = void (*)(KR::Network* network);

// The distance below the origin, along up, that pooled rigs wait at.
inline constexpr float kParkingDepth = 1000.0f;

struct Record {
    KR::PhysicsRigPhysX3Articulation* rig = nullptr;
    SR::Character* character = nullptr;
    QMBipedBehaviours::MyNetwork* behaviourNetwork = nullptr;
    uint8_t free = 0;
};

// Builds `count` records for the definition's anim set 0 in the scene
// (the behaviour plug-in started over the scene's physics). A record whose
// rig or character cannot be built is left out (reported on standard
// error); the count says how many were built.
void Initialise(KR::PhysicsScenePhysX3* scene, AnimNetworkDef* definition, SR::CharacterDef* characterDef,
                StateChangeHook hook, int32_t count);
// Destroys every record (characters through `characterDef`) and frees the
// table; every middleware byte the pool took is given back. Safe without
// Initialise.
void Shutdown(SR::CharacterDef* characterDef);

// Lends the first free record to the character: its controller gets the
// rig, its network the rig and the behaviour character, and the character
// both behaviour objects. Null, with a logged message, when no record is
// free or the character has no network.
Record* Acquire(Character& character);
// Takes the character's record back: every remaining reference of the rig
// is dropped (so the rig leaves the scene) and the character forgets its
// behaviour objects. A character whose rig the pool does not hold changes
// nothing (logged).
void Release(Character& character);

// Names a physics actor to every pooled network's holds: a hold given the
// handle (the hold's edge object) takes its edge in the actor's frame and
// follows the actor as it moves. 0 when no more can be named. The actor
// must stay alive until its handle is removed; a removed or unknown handle
// names nothing.
int32_t AddHoldObject(const platform::physics::RigidActor& actor);
void RemoveHoldObject(int32_t handle);

int32_t GetCount();
// Record `index` (null out of range).
Record* GetRecord(int32_t index);
StateChangeHook GetStateChangeHook();

} // namespace SomatraPool

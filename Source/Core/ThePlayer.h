#pragma once

// What the systems below the character (minigames, quests, progression,
// screens, the world's player link) ask of the player's Tumbo and tell it.
// The character implements PlayerTumbo; the game installs the world's Tumbo
// when the world makes it and removes it before destroying it. ThePlayer's
// calls answer for the installed Tumbo, and without one (loading, the
// title, a world without a player) there is no player: queries answer
// false or 0 and leave their outputs untouched, commands do nothing.
//
// Main thread only, like the world that owns the character.

#include <cstdint>

class PlayerTumbo {
public:
    // The joint trackers the systems below read.
    enum Tracker : int32_t { kTrackerHip = 0, kTrackerSpineHi = 1 };
    // The drive state in which the physical behaviour drives the body.
    static constexpr int32_t kPhysicalDrive = 4;

    virtual ~PlayerTumbo() = default;

    // The character's root, world space in metres.
    virtual void GetPlayerPosition(float outPosition[3]) const = 0;
    // The running XP boost in percent; 0 when none runs.
    virtual int32_t GetXpBoostPercent() const = 0;
    // Seconds left of a consumable effect by the crafting items' name for it
    // ("TumboJuice", "Angry", "Freeze"...); 0 when it does not run or the
    // name is none of them.
    virtual float GetConsumableEffectTime(const char* effect) const = 0;
    virtual int32_t GetDriveState() const = 0;
    // A tracker's world position; false (out untouched) for another index.
    virtual bool GetJointTrackerPosition(int32_t tracker, float outPosition[3]) const = 0;
    // Whether the behaviour character holds the body.
    virtual bool IsPhysicalBodyActive() const = 0;
    // Whether the character controller stands on a support.
    virtual bool HasStandingSupport() const = 0;
    // Whether the Tumbo's navigator has a move in progress.
    virtual bool IsNavigatorMoving() const = 0;
    // The network's active node flags 0-31 (bit i: flag i).
    virtual uint32_t GetActiveNodeFlags() const = 0;
    // A float control parameter of the network by its node name; 0 when the
    // network has no such node.
    virtual float GetControlParameter(const char* name) const = 0;

    // Sets the control parameter; nothing when the network lacks the node.
    virtual void SetControlParameter(const char* name, float value) = 0;
    // Places the character at a position with an orientation (x, y, z, w).
    virtual void Teleport(const float position[3], const float orientation[4]) = 0;
    // Puts the named state machine into the named state (its target: the
    // network goes straight to it); nothing when a name is unknown.
    virtual void SetStateMachineState(const char* machine, const char* state) = 0;
    virtual void SetStateMachineTargetState(const char* machine, const char* target) = 0;
    // Sends the named request to the network; nothing when it lacks it.
    virtual void BroadcastRequest(const char* request) = 0;
    // Crafts the character's recipe of that name; nothing when none has it.
    virtual void ApplyTimedItem(const char* name) = 0;
};

namespace ThePlayer {
// The player's Tumbo (null: none). Kept by pointer: the caller keeps it
// alive until it installs another or null.
void Install(PlayerTumbo* tumbo);
PlayerTumbo* Get();

bool GetPosition(float outPosition[3]);
int32_t GetXpBoostPercent();
float GetConsumableEffectTime(const char* effect);
int32_t GetDriveState();
bool GetJointTrackerPosition(int32_t tracker, float outPosition[3]);
bool IsPhysicalBodyActive();
bool HasStandingSupport();
bool IsNavigatorMoving();
uint32_t GetActiveNodeFlags();
float GetControlParameter(const char* name);
void SetControlParameter(const char* name, float value);
void Teleport(const float position[3], const float orientation[4]);
void SetStateMachineState(const char* machine, const char* state);
void SetStateMachineTargetState(const char* machine, const char* target);
void BroadcastRequest(const char* request);
void ApplyTimedItem(const char* name);
} // namespace ThePlayer

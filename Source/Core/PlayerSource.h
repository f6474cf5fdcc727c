#pragma once

// What the systems below the character (minigames, quests, progression,
// screens, the world's player link) ask of the player's Tumbo and tell it.
// The character implements PlayerTumbo. The world makes its Tumbo again on
// a trip on the map or a restart, so a system keeps the PlayerSource it was
// handed, never a Tumbo, and asks it each time. The composition hands out
// the game's source; a test hands out its own.
//
// Without a Tumbo (loading, the title, a world without a player) there is
// no player: the source's queries answer false or 0 and leave their outputs
// untouched, its commands do nothing.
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

class PlayerSource {
public:
    virtual ~PlayerSource() = default;

    // The player's Tumbo now, or null while there is none.
    virtual PlayerTumbo* Current() const = 0;

    bool GetPosition(float outPosition[3]) const;
    int32_t GetXpBoostPercent() const;
    float GetConsumableEffectTime(const char* effect) const;
    int32_t GetDriveState() const;
    bool GetJointTrackerPosition(int32_t tracker, float outPosition[3]) const;
    bool IsPhysicalBodyActive() const;
    bool HasStandingSupport() const;
    bool IsNavigatorMoving() const;
    uint32_t GetActiveNodeFlags() const;
    float GetControlParameter(const char* name) const;
    void SetControlParameter(const char* name, float value) const;
    void Teleport(const float position[3], const float orientation[4]) const;
    void SetStateMachineState(const char* machine, const char* state) const;
    void SetStateMachineTargetState(const char* machine, const char* target) const;
    void BroadcastRequest(const char* request) const;
    void ApplyTimedItem(const char* name) const;

    // The source without a player: what a system sees before it is given
    // one. Lives for the whole process.
    static const PlayerSource& None();
};

#pragma once

// An animal's animation character: the engine character moved by its
// network's trajectory over the ground (a kinematic controller: the animal's
// own collision sphere follows this pose, and a physical capsule stood on
// that sphere and climbed it), the network state it starts in, and the
// joints a species asks to have tracked each step.

#include "Character.h"
#include "JointTracker.h"

#include <cstdint>
#include <vector>

class AnimNetworkCache;
class AnimNetworkDef;

class AnimalCharacter final : public Character {
public:
    static constexpr uint16_t kNoNode = 0xFFFF;

    // Null without a definition.
    static AnimalCharacter* Create(AnimNetworkDef* definition, uint32_t animSet);

    // The state machine node and the state it is put into at start, as
    // entries of the network's name table: they are read at each reset, so
    // a network bound again after the character was made is followed
    // (null or kNoNode: the network's own start).
    void SetInitialState(const uint16_t* stateMachineNode, const uint16_t* state)
    {
        m_initialStateMachineNode = stateMachineNode;
        m_initialState = state;
    }
    uint16_t GetInitialStateMachineNode() const { return Read(m_initialStateMachineNode); }
    uint16_t GetInitialState() const { return Read(m_initialState); }

    // Clears the machine's request conditions, sets its target state and
    // settles the network (no physics); nothing unless both ids are set.
    void SetInitialNetworkState() override;
    // The trackers follow their joints.
    void Update(float dt) override;

    // A tracker bound to the rig joint of that name; null without a network.
    // Valid until the next tracker is added.
    JointTracker* AddJointTracker(const char* jointName);
    const std::vector<JointTracker>& GetJointTrackers() const { return m_jointTrackers; }
    AnimNetworkCache* GetNetworkCache() const;

private:
    AnimalCharacter(AnimNetworkDef* definition, uint32_t animSet);

    static uint16_t Read(const uint16_t* id) { return id ? *id : kNoNode; }

    const uint16_t* m_initialStateMachineNode = nullptr;
    const uint16_t* m_initialState = nullptr;
    std::vector<JointTracker> m_jointTrackers;
};

#pragma once

// An animation character without a body of its own, for decor that plays a
// network of its own (the trees). It starts its network in a given state of
// the network's top state machine, and its frame is the network's, with no
// physics. Main thread.

#include "Character.h"

#include <cstdint>

class AnimNetworkDef;

class DecorCharacter : public Character {
public:
    // `initialStateNode` is the slot its node identifier is bound into: the
    // identifier is read at each reset, so a restart that binds another
    // definition is followed. Null: no state to start in.
    DecorCharacter(AnimNetworkDef* definition, const uint16_t* initialStateNode);

    // Clears the request conditions of the initial state node's machine,
    // which stays in the state it starts in; when the node is no state
    // machine of the network, every machine's request conditions are
    // cleared instead. Then one network update without physics.
    void SetInitialNetworkState() override;
    // The network's two halves around no physics step. It is also the
    // character's frame hook, so the engine's per-frame call lands here.
    void Update(float dt) override;

    uint16_t GetInitialStateNode() const;
    // Whether the node is one of the network's state machines.
    bool IsStateMachine(uint16_t node) const;

private:
    const uint16_t* m_initialStateNode = nullptr;
};

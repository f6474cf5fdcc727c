#pragma once

// The trampoline's mat character: the trampoline network (type 3,
// "Trampoline.qmb") with no body of its own. Its rig is the mat's: a root
// and the mat's joints, each at its rest height along the rig's first axis
// and at its place in the mat plane (-x, z) along the other two. The
// trampoline runs the network once to pose the mat and from then on writes
// only the mat joints' positions into the network's output; the world's
// renderer copies that pose onto the mat's model. Its frame hook does
// nothing. Main thread.

#include "Character.h"

#include "QMP/Vector3.h"

#include <cstdint>
#include <vector>

class AnimNetworkDef;

class TrampolineCharacter final : public Character {
public:
    static constexpr int32_t kNetworkType = 3;

    // A character on the definition, put into its initial state. A null
    // definition (the network did not load) gives null: the mat then does
    // not move on screen.
    static TrampolineCharacter* Create(AnimNetworkDef* definition);
    // Null is ignored.
    static void Destroy(TrampolineCharacter* character);

    // Clears the request conditions of the root state machine (its
    // empty-named node), which stays in its first state, then one network
    // update.
    void SetInitialNetworkState() override;
    // The engine's per-frame call: nothing.
    void Update(float dt) override;

    // The rig's bind-pose translation of every joint, in rig order (empty
    // without a rig); w is 0.
    std::vector<QMP::Vector3> GetBindTranslations() const;
    // The joint's position in the network's output (x, y, z); false for a
    // joint outside the rig.
    bool GetJointPosition(int32_t joint, float out[3]) const;
    void SetJointPosition(int32_t joint, float x, float y, float z);

private:
    explicit TrampolineCharacter(AnimNetworkDef* definition);
    ~TrampolineCharacter() override = default;
};

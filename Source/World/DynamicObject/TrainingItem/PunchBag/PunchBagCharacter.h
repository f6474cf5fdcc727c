#pragma once

// The punch bag's animation character: the Sandbag network (type 1,
// "Sandbag.qmb") with no body of its own. It starts in the idle state
// "Idle|Blend2_1", which shows the bag at rest or leaning the way it swings,
// picked by the control parameters "swingAmount" (0 to 1) and "swingAngle"
// (degrees, 0 along the bag's own z, 90 towards its -x) that the bag sets
// each update. Each name's identifier is read at use, so a restart that
// binds another definition is followed. Its frame hook does nothing: the bag
// runs the network's two halves itself. The world's renderer copies its pose
// onto the bag's model. Main thread.

#include "Character.h"

#include <cstdint>

class AnimNetworkDef;

class PunchBagCharacter final : public Character {
public:
    static constexpr int32_t kNetworkType = 1;

    // A character on the definition, put into its idle state. A null
    // definition (the network did not load) gives null: the bag then hangs
    // without its swing animation.
    static PunchBagCharacter* Create(AnimNetworkDef* definition);
    // Null is ignored.
    static void Destroy(PunchBagCharacter* character);

    // Clears the request conditions of the root state machine and makes the
    // idle state its target, then one network update.
    void SetInitialNetworkState() override;
    // The engine's per-frame call: nothing.
    void Update(float dt) override;

    void SetSwing(float angleDegrees, float amount);
    float GetSwingAngle() const;
    float GetSwingAmount() const;
    // The idle state plays (the bag is not being punched).
    bool IsIdle() const;
    // The network node (by its path in the Sandbag network's name table) was
    // active in the last update; false for a name the network lacks.
    bool IsNodeActive(const char* path) const;

private:
    explicit PunchBagCharacter(AnimNetworkDef* definition);
    ~PunchBagCharacter() override = default;
};

#pragma once

// The awning: a canvas roof that throws back whatever lands on it. Each
// world step it sweeps its box upwards 0.3 m, accelerates the bodies it
// finds away from itself (harder the closer they are), plays its bounce
// sound when a body's velocity turns outwards, tells game event 78, and
// makes its cloth wobble through six corner joints of its model. Static
// bodies the sweep meets deflect the cloth but are not pushed. The step
// allocates nothing. Main thread.

#include "DynamicObject/DynamicObject.h"
#include "PhysicsValues.h"

#include <array>
#include <cstdint>

namespace platform::physics {
class RigidActor;
}

class Awning final : public DynamicObject {
public:
    static constexpr int32_t kEventBounced = 78; // the body's actor, the awning
    static constexpr int32_t kCorners = 6;
    static constexpr const char* kCornerNames[kCorners] = {"TOP_RIGHT", "TOP_MID", "TOP_LEFT",
                                                           "BTM_LEFT",  "BTM_MID", "BTM_RIGHT"};
    static constexpr float kSweep = 0.3f;
    static constexpr int32_t kMaxHits = 128;
    static constexpr int32_t kMaxStruck = 256;
    static constexpr float kPushBase = 50.0f;
    static constexpr float kPushPerWeight = 50.0f;
    static constexpr float kWobbleHz = 2.0f;
    static constexpr float kDecay = 0.95f;

    struct Corner {
        int32_t joint = -1; // in the model's skeleton; -1 unbound
        PhysicsVec3 rest;
        float amplitude = 0.0f;
        float offset = 0.0f; // along the awning's up axis
    };

    // The awning's drawn model, which the renderer installs (null: no corner
    // bound): its corner joints' indices and rest translations, by name (a
    // joint the model lacks stays unbound), and the corners' offsets it takes
    // each step.
    class Model {
    public:
        virtual bool BindJoint(const DynamicObject* awning, const char* name, int32_t* outIndex,
                               PhysicsVec3* outRest) = 0;
        virtual void ApplyCorners(DynamicObject* awning, const std::array<Corner, kCorners>& corners,
                                  const PhysicsVec3& up) = 0;

    protected:
        ~Model() = default;
    };
    static void SetModel(Model* model);

    static DynamicObject* Create(DynamicObjectSpecification* objectSpec, const PhysicsTransform& transform);
    static void RegisterType();

    explicit Awning(DynamicObjectSpecification* objectSpec);

    // Frictionless shapes the sweep does not see (word 1 bit 3).
    void ApplyCollisionGroup() override;
    void Update(float dt) override;
    void BindCornerJoints();
    void DeflectJoints(float weight, const PhysicsVec3& impact);

    const std::array<Corner, kCorners>& GetCorners() const { return m_corners; }
    std::array<Corner, kCorners>& GetCorners() { return m_corners; }
    float GetWobbleTime() const { return m_wobbleTime; }
    int32_t GetBounceSounds() const { return m_bounceSounds; }
    const PhysicsVec3& GetHalfExtents() const { return m_halfExtents; }

private:
    bool StruckRecently(const platform::physics::RigidActor* actor) const;

    std::array<Corner, kCorners> m_corners{};
    float m_wobbleTime = 0.0f;
    PhysicsTransform m_boxPose;
    PhysicsVec3 m_halfExtents{0.5f, 0.05f, 0.5f};
    bool m_hasBox = false;
    // The bodies thrown this step and the step before (for the sound).
    std::array<const platform::physics::RigidActor*, kMaxStruck> m_thrown[2]{};
    int32_t m_thrownCount[2] = {0, 0};
    int32_t m_bounceSounds = 0;
};

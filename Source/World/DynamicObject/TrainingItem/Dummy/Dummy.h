#pragma once

// The training dummy: a standing dummy the character punches, which rocks
// back when hit and swings upright again. Made by the object factory for the
// FactoryType "Dummy". Its per-type data (punch radius, height, hit cone,
// weight, upright-swing accelerations by tilt) comes from the dummy table;
// a push is limited by its weight so a hit cannot send it flying; its
// hittable component predicts its rocking for the fighting routines.

#include "TrainingItem.h"

#include "DynamicObject/HittableObject.h"

#include "TavArray.h"
#include "TavString.h"

#include "QMP/Vector3.h"

#include <cstdint>

namespace platform::physics {
struct Transform;
} // namespace platform::physics

// One element of the dummy table's "Dummies".
struct DummyData {
    static constexpr uint32_t kAccelCount = 16;
    static constexpr float kDefaultWeight = 0.7f;
    int32_t index = -1;
    TavStringT shopId;
    float axisAccelValues[kAccelCount] = {}; // element i for a tilt of 6 i degrees
    float punchRadius = 0.3f;                // m
    float dummyWeight = kDefaultWeight;      // above 0
    float dummyHeight = 1.2f;                // m
    float hitConeAngle = 3.14159265f;        // radians, full angle
    TavStringT unlockableItemName;
    // The values a dummy whose shop item has no record uses.
    static const DummyData& BuiltIn();
};

class Dummy;
struct TavJSONValue;

// One predicted step: the centre of mass's displacement from now, and the
// frame (x, up, forward, (0, 0, 0, 1)).
struct DummyPredictionStep {
    QMP::Vector3 offset;
    QMP::Vector3 frame[4];
};

class DummyHittableObject final : public HittableObject {
public:
    static constexpr uint32_t kStepCount = 90;

    DummyHittableObject(Dummy* owner, const HittableData* data);
    ~DummyHittableObject() override;

    QMP::Vector3 GetTargetPoint(int32_t step) const override;
    QMP::Vector3 GetTargetPointAt(int32_t step, float height) const override;
    PhysicsMatrix GetPartTransform(int32_t step) const override;
    QMP::Vector3 GetHorizontalHitDirection(int32_t step, const QMP::Vector3& a, const QMP::Vector3& b) const override;
    // Rebuilds the prediction of the rocking.
    void UpdateMotion(float dt) override;
    float GetHitArc() const override;
    // (PunchRadius, DummyHeight / 2, PunchRadius, 0).
    QMP::Vector3 GetLocalHalfExtents() const override;

    const TavArray<DummyPredictionStep>& GetPrediction() const { return m_steps; }
    // The table element for an up axis's y: the tilt in steps of 6 degrees,
    // 15 from 87 degrees on.
    static uint32_t TiltIndex(float upY);
    // The horizontal direction `d` (unit) turned into the cone of `cone`
    // radians about the facing axis `f` (unit, horizontal) or its opposite.
    // The fourth floats are ignored; the result's is 0.
    static QMP::Vector3 ConeDirection(const QMP::Vector3& d, const QMP::Vector3& f, float cone);

private:
    const DummyPredictionStep* Step(int32_t step) const;

    Dummy* m_dummy = nullptr;
    TavArray<DummyPredictionStep> m_steps;
};

class Dummy final : public TrainingItem {
public:
    static constexpr const char* kGlobalDataPath = "Media/Objects/Training/Dummy/GlobalData.json";

    static DynamicObject* Create(DynamicObjectSpecification* objectSpec, const platform::physics::Transform& transform,
                                 TrainingItemWorld& world);

    Dummy(DynamicObjectSpecification* objectSpec, TrainingItemWorld& world);
    ~Dummy() override;

    // Leaves the Dummy routine's candidates when destroyed.
    int32_t Destroy(int32_t broadcast) override;
    void Update(float dt) override;
    void ApplyForceToAllBodies(const float force[3]) override;
    void PlayXpEffects() override;
    void InitialiseHittableObject() override;
    bool OverrideHint(HintSpec& spec, bool loaded) const override;

    // Limits the hit actor's velocities by the dummy's weight.
    void OnForceApplied();
    // The speed limit of a push for a weight: a speed outside [1/w, 4/w] is
    // brought to it, and a flight longer than 2/w is shortened.
    // World m/s and rad/s; the fourth floats are ignored, the result's is 0.
    static QMP::Vector3 LimitLinearVelocity(const QMP::Vector3& v, float weight);
    static QMP::Vector3 LimitAngularVelocity(const QMP::Vector3& w, float weight);

    int32_t GetTypeIndex() const { return m_typeIndex; }
    // The dummy's record; the built-in one without a matching record.
    const DummyData& GetData() const;
    const QMP::Vector3& GetUpAxis() const { return m_upAxis; }
    const QMP::Vector3& GetUpAxisRate() const { return m_upAxisRate; }
    const QMP::Vector3& GetVelocity() const { return m_linearVelocity; }

    // The dummy table. A missing file or array leaves it empty, with a
    // message; a "DummyWeight" not above 0 becomes 0.7, with a message.
    static void LoadGlobalData();
    static void LoadGlobalData(const char* path);
    static void LoadGlobalDocument(const TavJSONValue* root, const char* path);
    static void UnloadGlobalData();
    static uint32_t GetDataCount();
    static const DummyData* GetDataAt(uint32_t index);

private:
    int32_t m_typeIndex = -1;
    QMP::Vector3 m_linearVelocity;
    QMP::Vector3 m_angularVelocity;
    QMP::Vector3 m_previousLinearVelocity;
    QMP::Vector3 m_previousAngularVelocity;
    QMP::Vector3 m_upAxis;
    QMP::Vector3 m_previousUpAxis;
    QMP::Vector3 m_upAxisRate;
    QMP::Vector3 m_previousUpAxisRate;
    bool m_candidate = false;
};

#pragma once

// Investigate: the character has a close look at something: the nearest
// ball gun that asked to be investigated, else the chicken or the squirrel.
// It turns toward it, walks to the spot the investigation animation needs,
// and plays it; at a ball gun it may set the gun firing meanwhile.

#include "Routine.h"
#include "RoutineSteps.h"

#include <vector>

class Routine_Investigate final : public Routine {
public:
    // The main network cache's trajectory samples of the three animations.
    static constexpr int32_t kSampleChicken = 125;
    static constexpr int32_t kSampleSquirrel = 126;
    static constexpr int32_t kSampleBallGun = 127;
    // The animation event that may set the ball gun firing (both values).
    static constexpr int32_t kFireEvent = 66;
    enum Type : int32_t { kNone = -1, kSquirrel = 0, kChicken = 1, kListedObject = 2 };

    explicit Routine_Investigate(AIDirector& director) : Routine(director) {}

    int32_t GetKind() const override { return RoutineKind::kInvestigate; }
    int32_t GetState() const override { return m_state; }
    DynamicObject* GetTargetObject() const override { return m_target; }
    void OnObjectRemoved(DynamicObject* object) override;

    // A ball gun asks to be investigated.
    void AddObject(DynamicObject* object);
    int32_t GetInvestigateType() const { return m_type; }

protected:
    void OnActivate() override;
    void OnDeactivate() override;
    void Update(float dt) override;
    void OnStopRequested() override;

private:
    void ChooseTarget();

    // 0 face, 1 walk, 2 start, 3 investigating, 4 finishing, 5 done.
    int32_t m_state = 5;
    QMP::Vector3 m_destination;
    QMP::Vector3 m_facing{0.0f, 0.0f, 1.0f, 0.0f};
    int32_t m_type = kNone;
    DynamicObject* m_target = nullptr;
    DynamicObject* m_animal = nullptr;
    float m_faceTime = 0.0f;
    uint32_t m_interest = 0;
    std::vector<DynamicObject*> m_investigables;
    RoutineSteps::StartWait m_startWait;
};

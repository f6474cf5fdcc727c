#pragma once

// PlaceholderRoutine: a routine of a given kind with no behaviour of its own,
// for the tests of what the routine base and the director do by themselves.
// It keeps the kind and what the director handed it (the
// last request and how many there were), and runs the shortest faithful
// course: Idle runs until it is asked to stop, Recovery until the body is
// no longer out of action, every other kind ends in its first update.
// Routines that walk somewhere report the place they were given.

#include "Routine.h"

class PlaceholderRoutine final : public Routine {
public:
    PlaceholderRoutine(AIDirector& director, int32_t kind);

    int32_t GetKind() const override { return m_kind; }
    bool IsFlagged() const override;
    const QMP::Vector3* GetTargetPosition() const override { return m_hasTarget ? &m_target : nullptr; }
    DynamicObject* GetTargetObject() const override { return m_object; }
    void OnObjectRemoved(DynamicObject* object) override;
    void Prepare(const RoutineRequest& request) override;
    bool Accepts(const RoutineRequest& request) const override;

    int32_t GetPrepareCount() const { return m_prepareCount; }
    const RoutineRequest& GetLastRequest() const { return m_lastRequest; }
    int32_t GetStopHookCount() const { return m_stopHooks; }
    const QMP::Vector3& GetFacing() const { return m_facing; }

protected:
    void OnActivate() override;
    void OnDeactivate() override {}
    void Update(float dt) override;
    void OnStopRequested() override { ++m_stopHooks; }

private:
    int32_t m_kind = 0;
    RoutineRequest m_lastRequest;
    int32_t m_prepareCount = 0;
    int32_t m_stopHooks = 0;
    bool m_hasTarget = false;
    QMP::Vector3 m_target;
    QMP::Vector3 m_facing;
    DynamicObject* m_object = nullptr;
};

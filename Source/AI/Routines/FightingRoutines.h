#pragma once

// The three fighting routines. They differ only in where their targets come
// from and how they pick one: up to 8 training dummies registered by the
// dummy objects, up to 5 punch bags registered when one is requested, or up
// to 64 dynamic objects handed over as a list. While an object is the
// target it is marked targeted (contact reporting, look-at interest, radar
// marks); a target change undoes the marks of the old one.

#include "Routine_Fighting.h"

class Routine_Dummy final : public Routine_Fighting {
public:
    static constexpr int32_t kMaxCandidates = 8;
    Routine_Dummy(AIDirector& director, const RoutineWorlds& worlds) : Routine_Fighting(director, worlds) {}

    int32_t GetKind() const override { return RoutineKind::kDummy; }
    int32_t GetTrainingKind() const override { return 2; }
    void OnObjectRemoved(DynamicObject* object) override;
    void Prepare(const RoutineRequest& request) override { SetDummy(request.object); }
    bool Accepts(const RoutineRequest& request) const override;

    void SetDummy(DynamicObject* dummy) { m_requestedDummy = dummy; }
    void AddDummy(DynamicObject* dummy);
    // Every dummy can be fought wherever it stands.
    static bool IsDummyUsable(const DynamicObject* dummy, float height);
    void SetCurrentDummy(DynamicObject* dummy);
    DynamicObject* GetCandidate(int32_t index) const;
    DynamicObject* GetCurrentDummy() const { return m_currentDummy; }

protected:
    void OnActivate() override;
    void UpdateTargets(float dt) override;
    void ClearTarget() override { SetCurrentDummy(nullptr); }
    void PostRoutineEvent(int32_t id) override;
    void PostRoutineEventName(int32_t id, const char* name) override { PostKindEvent(id, name); }

private:
    DynamicObject* m_candidates[kMaxCandidates] = {};
    DynamicObject* m_requestedDummy = nullptr;
    DynamicObject* m_currentDummy = nullptr;
    DynamicObject* m_lastDummy = nullptr;
    float m_targetTime = 0.0f;
    bool m_training = false; // the dummy's training this activation started or joined runs
};

class Routine_PunchBag final : public Routine_Fighting {
public:
    static constexpr int32_t kMaxCandidates = 5;
    Routine_PunchBag(AIDirector& director, const RoutineWorlds& worlds) : Routine_Fighting(director, worlds) {}

    int32_t GetKind() const override { return RoutineKind::kPunchBag; }
    int32_t GetTrainingKind() const override { return 0; }
    void OnObjectRemoved(DynamicObject* object) override { RemoveCandidate(object, true); }
    void Prepare(const RoutineRequest& request) override;

    void SetPunchBag(DynamicObject* bag) { m_requestedBag = bag; }
    void AddPunchBag(DynamicObject* bag);
    // The first candidate the player holds or that carries more than two
    // balloons (not the one being placed); null when none.
    DynamicObject* FindActivePunchBag() const;
    void RemoveCandidate(DynamicObject* bag, bool alsoLast);
    void SetCurrentBag(DynamicObject* bag);
    DynamicObject* GetCandidate(int32_t index) const;
    DynamicObject* GetCurrentBag() const { return m_currentBag; }

protected:
    void OnActivate() override;
    void UpdateTargets(float dt) override;
    void ClearTarget() override { SetCurrentBag(nullptr); }
    void PostRoutineEvent(int32_t id) override;
    void PostRoutineEventName(int32_t id, const char* name) override { PostKindEvent(id, name); }

private:
    bool IsBusy(const DynamicObject* bag) const;

    DynamicObject* m_candidates[kMaxCandidates] = {};
    DynamicObject* m_requestedBag = nullptr;
    DynamicObject* m_currentBag = nullptr;
    DynamicObject* m_lastBag = nullptr;
    float m_targetTime = 0.0f;
};

class Routine_HitDynamicObject final : public Routine_Fighting {
public:
    static constexpr int32_t kMaxCandidates = 64;
    // Game events: a target was taken (14 and its object type's name), the
    // last target went away (14).
    static constexpr int32_t kEventTargetTaken = 106;
    static constexpr int32_t kEventTargetGone = 107;

    Routine_HitDynamicObject(AIDirector& director, const RoutineWorlds& worlds) : Routine_Fighting(director, worlds) {}

    int32_t GetKind() const override { return RoutineKind::kHitDynamicObject; }
    int32_t GetTrainingKind() const override { return 2; }
    void OnObjectRemoved(DynamicObject* object) override;
    void Prepare(const RoutineRequest& request) override { SetTargets(request.candidates, request.count); }

    void SetTargets(DynamicObject* const* objects, int32_t count);
    void ClearTargets();
    bool IsHittable(const DynamicObject* object) const;
    DynamicObject* FindNearestTarget() const;
    void SetTarget(DynamicObject* object);
    DynamicObject* GetCandidate(int32_t index) const;
    DynamicObject* GetPreviousTarget() const { return m_previousTarget; }
    int32_t CountCandidates() const;
    // Whether any candidate can be hit now.
    bool AnyHittableCandidate() const;

protected:
    void BackgroundUpdate(float dt) override;
    void UpdateTargets(float dt) override;
    void ClearTarget() override { SetTarget(nullptr); }
    void PostRoutineEvent(int32_t) override {}
    void PostRoutineEventName(int32_t, const char*) override {}

private:
    DynamicObject* m_previousTarget = nullptr;
    DynamicObject* m_candidates[kMaxCandidates] = {};
    DynamicObject* m_lastTargeted = nullptr;
    float m_targetTime = 0.0f;
    bool m_savedNavigationFlag = false;
};

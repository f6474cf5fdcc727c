#pragma once

// A real AI director over recording routines, for tests of the director and
// of the systems above it: every one of the 32 kinds is a FakeRoutine, the
// senses are settable, and the fixture hands its director out as the
// player's (its `routines`), so that the minigames, quests and interactions
// it is handed to talk to it as they talk to the program's.

#include "AIDirector.h"
#include "Routines/PlayerRoutines.h"

#include <cstdint>
#include <set>
#include <vector>

class FakeSenses final : public AIDirectorSenses {
public:
    bool HasUnionFlag(uint32_t flag) const override { return flags.count(flag) != 0; }
    bool HasSampledEvent(int32_t value) const override { return events.count(value) != 0; }
    void SetAlternateCollisionFilter(bool on) override { filter = on ? 1 : 0; }
    std::set<uint32_t> flags;
    std::set<int32_t> events;
    int32_t filter = -1;
};

// A routine that runs until it is asked to stop (then ends in its next
// update), or ends in every update when told to. Its target object is the
// last request's object, or what the test sets.
class FakeRoutine final : public AIRoutine {
public:
    FakeRoutine(AIDirector& director, int32_t kind);
    ~FakeRoutine() override;
    int32_t GetKind() const override { return m_kind; }
    bool HandlesGesture(int32_t gesture) const override { return gesture == handledGesture; }
    void OnObjectRemoved(DynamicObject*) override { ++removals; }
    DynamicObject* GetTargetObject() const override { return targetObject; }
    const QMP::Vector3* GetTargetPosition() const override { return hasTarget ? &target : nullptr; }
    void Activate() override;
    void Deactivate() override;
    void RequestStop() override;
    void CallUpdate(float) override;
    void CallBackgroundUpdate(float) override { ++backgroundUpdates; }
    bool IsActive() const override { return active; }
    bool IsDone() const override { return done; }
    bool IsInterrupted() const override { return false; }
    bool HasStarted() const override { return started; }
    bool IsStopRequested() const override { return stop; }
    int32_t GetActivationCount() const override { return activations; }
    void Prepare(const RoutineRequest& request) override;
    bool Accepts(const RoutineRequest&) const override { return accepts; }
    bool WantsToRun() const override { return wantsToRun; }
    int32_t GetState() const override { return state; }
    void OnCharacterSupportUpdate() override { ++supportUpdates; }

    AIDirector& m_director;
    int32_t m_kind;
    bool active = false, done = false, started = false, stop = false;
    bool endEveryUpdate = false, finishNow = false, accepts = true, wantsToRun = false, hasTarget = false;
    int32_t activations = 0, deactivations = 0, updates = 0, backgroundUpdates = 0, stopRequests = 0;
    int32_t prepares = 0, removals = 0, state = 0, handledGesture = -1, supportUpdates = 0;
    RoutineRequest last;
    QMP::Vector3 target;
    DynamicObject* targetObject = nullptr;
};

// The director with a FakeRoutine of every kind, initialised (Idle alone on
// the stack, nothing running); `routines` answers it as the player's
// director, for the systems a test hands it to.
struct DirectorFixture {
    DirectorFixture();
    DirectorFixture(const DirectorFixture&) = delete;
    DirectorFixture& operator=(const DirectorFixture&) = delete;

    FakeRoutine& R(int32_t kind) const { return *static_cast<FakeRoutine*>(director.GetRoutine(kind)); }
    // The stack's kinds, bottom first.
    std::vector<int32_t> Stack() const;
    // Makes the routine of that kind the running one (its target object
    // `target` when given).
    void Run(int32_t kind, DynamicObject* target = nullptr);

    // The tickle interactions under way (the director's selection reads it).
    static int32_t tickles;
    FakeSenses senses;
    AIDirector director{nullptr, senses, nullptr, 1.5f};
    class Routines final : public PlayerRoutines {
    public:
        explicit Routines(AIDirector& director) : m_director(director) {}
        AIDirector* GetDirector() const override { return &m_director; }

    private:
        AIDirector& m_director;
    };
    const Routines routines{director};
};

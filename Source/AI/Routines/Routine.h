#pragma once

// Routine: the base of every routine of the player character. The director
// makes one object of each class at start-up; the constructor registers it
// and the destructor unregisters it. Per activation the director calls
// Activate, then Update every frame until the routine sets done or
// interrupted, then Deactivate. A routine that is pushed under another one
// is asked to stop (RequestStop, at most once per activation) and winds down
// by itself.

#include "AIDirector.h"
#include "AIRoutine.h"
#include "RoutineSteps.h"

#include <cstdint>

class DynamicObject;
class Tumbo;

class Routine : public AIRoutine, public RoutineSteps::On<Routine> {
public:
    // The game event posted on every activation, with the routine's kind.
    static constexpr int32_t kEventRoutineActivated = 106;

    explicit Routine(AIDirector& director);
    ~Routine() override;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;

    bool HandlesGesture(int32_t) const override { return false; }
    void OnObjectRemoved(DynamicObject*) override {}
    DynamicObject* GetTargetObject() const override { return nullptr; }
    const QMP::Vector3* GetTargetPosition() const override { return nullptr; }
    virtual bool IsFlagged() const { return false; }
    // A minigame tells a training routine how its training ended.
    virtual void EndReaction(int32_t) {}

    // active := 1, count + 1, OnActivate, then game event 106 (the kind).
    void Activate() final;
    // Clears active, interrupted, done and stop requested (started stays),
    // OnDeactivate, then tells the active minigame (kind as the value).
    void Deactivate() final;
    // At most once per activation: sets stop requested and calls
    // OnStopRequested.
    void RequestStop() final;
    void CallUpdate(float dt) final { Update(dt); }
    void CallBackgroundUpdate(float dt) final { BackgroundUpdate(dt); }

    bool IsActive() const final { return m_active; }
    bool IsDone() const final { return m_done; }
    bool IsInterrupted() const final { return m_interrupted; }
    bool HasStarted() const final { return m_started; }
    bool IsStopRequested() const final { return m_stopRequested; }
    int32_t GetActivationCount() const final { return m_activationCount; }

    void Prepare(const RoutineRequest&) override {}
    bool Accepts(const RoutineRequest&) const override { return true; }
    bool WantsToRun() const override { return false; }
    int32_t GetState() const override { return 0; }
    void OnCharacterSupportUpdate() override {}

    AIDirector* GetDirector() const { return m_director; }
    Tumbo* GetCharacter() const { return m_character; }
    // What the routine reaches outside itself: its director's services.
    RoutineServices& Services() const { return m_director->GetServices(); }
    ObjectRoutineWorld& ObjectWorld() const { return m_director->GetObjectWorld(); }
    // Null without a game.
    RoutineGame* Game() const { return m_director->GetGame(); }
    void* GetInterest() const { return m_interest; }
    void SetInterest(void* interest) { m_interest = interest; }

protected:
    virtual void OnActivate() = 0;
    virtual void OnDeactivate() = 0;
    virtual void Update(float dt) = 0;
    virtual void BackgroundUpdate(float) {}
    virtual void OnStopRequested() {}

    void SetStarted(bool started) { m_started = started; }
    void SetDone() { m_done = true; }
    void SetInterrupted() { m_interrupted = true; }

private:
    Tumbo* m_character = nullptr;
    AIDirector* m_director = nullptr;
    bool m_active = false;
    bool m_interrupted = false;
    bool m_done = false;
    bool m_started = false;
    bool m_stopRequested = false;
    void* m_interest = nullptr;
    int32_t m_activationCount = 0;
};

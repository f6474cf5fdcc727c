#pragma once

// The contract between the AI director and the routines it runs. The
// routine base (Routines/Routine.h) implements it; the director sees the
// routines only through it, so it never names a routine class.

#include "QMP/Vector3.h"
#include "RoutineKind.h"

#include <cstdint>

class DynamicObject;

// What a request operation hands its routine before pushing it. Which fields
// count depends on the operation (`operation` names it: the request's
// routine kind, and for RequestMoveTo also the OnHighPlace target step).
struct RoutineRequest {
    enum Operation : int32_t {
        kSetup = 0,      // the routine's own Setup / SetObject / SetTarget...
        kMoveTo,         // Idle's destination
        kHighPlaceTarget // OnHighPlace's target after a move request
    };
    Operation operation = kSetup;
    float values[3] = {};
    QMP::Vector3 position;
    QMP::Vector3 direction;
    DynamicObject* object = nullptr;
    // HitDynamicObject: the candidates (array of `count` objects, borrowed).
    DynamicObject* const* candidates = nullptr;
    int32_t count = 0;
    int32_t mode = 0;
    float duration = 0.0f;
    bool run = false;
};

class AIRoutine {
public:
    virtual ~AIRoutine() = default;

    virtual int32_t GetKind() const = 0;
    virtual bool HandlesGesture(int32_t gesture) const = 0;
    virtual void OnObjectRemoved(DynamicObject* object) = 0;
    virtual DynamicObject* GetTargetObject() const = 0;
    // The place the routine walks to (w = 1); null for a routine without one.
    virtual const QMP::Vector3* GetTargetPosition() const = 0;

    // The base's activation steps.
    virtual void Activate() = 0;
    virtual void Deactivate() = 0;
    virtual void RequestStop() = 0;
    virtual void CallUpdate(float dt) = 0;
    virtual void CallBackgroundUpdate(float dt) = 0;

    virtual bool IsActive() const = 0;
    virtual bool IsDone() const = 0;
    virtual bool IsInterrupted() const = 0;
    virtual bool HasStarted() const = 0;
    virtual bool IsStopRequested() const = 0;
    virtual int32_t GetActivationCount() const = 0;

    // A request's set-up, before the push.
    virtual void Prepare(const RoutineRequest& request) = 0;
    // Whether the request may be carried out (Idle: it may move; Dummy: the
    // dummy is usable). True unless a routine says otherwise.
    virtual bool Accepts(const RoutineRequest& request) const = 0;
    // The Trampoline routine's standing wish to run.
    virtual bool WantsToRun() const = 0;
    // The routine's own step (the ObjectInteract routine's state).
    virtual int32_t GetState() const = 0;
    // Each frame from the character's support update (the Trampoline
    // routine sets its trampoline's collision mode).
    virtual void OnCharacterSupportUpdate() = 0;
};

#pragma once

// The AI director as its callers see it while their routines have no classes of their own:
// each call records itself (StandInRecord.h) and answers a settable value.
// While the program's real director runs the player character it installs
// a forwarding table: the requests then also reach it and the current kind
// is its own. The change that builds the routines these callers read
// (their targets, competency, bags) rewires them to the director and
// deletes this file.

#include <cstdint>

class CharacterNavigator;
class DynamicObject;

// The player character's AI director: requests of what the character does
// next. Positions and directions are world-space (x, y, z).
namespace AIDirectorStandIn {
// What the real director is asked, once installed.
enum class Operation : int32_t {
    kMoveTo,
    kScrubFloor,
    kSleep,
    kPressups,
    kMeditate,
    kHighFive,
    kSneeze,
    kOpenFloorTraining,
    kYoga,
    kDummy,
    kPunchBag,
    kSkating,
    kTrampoline,
    kDeflect,
    kInterestingObject,
    kObjectInteract,
    // `a`: set-up, limb and extra.
    kRecovery,
};
struct Forwarding {
    // The real director's running kind (-1: none) into `out`; false when
    // no real director runs (the settable value stands).
    bool (*currentKind)(int32_t* out) = nullptr;
    // `a` and `b`: positions or directions (x, y, z) where the operation has
    // them; `run` and `parameter` for kMoveTo.
    void (*request)(Operation operation, const float* a, const float* b, DynamicObject* object, bool run,
                    float parameter) = nullptr;
    // The real director's entry position; false without one.
    bool (*entryPosition)(float out[3]) = nullptr;
    // The real director's cancel (false without one).
    bool (*cancel)(int32_t kind, bool immediately) = nullptr;
    // Offers a finger's gesture (an `ExtendedTouchEvent`) to the real
    // director's running routine; true when the routine took it.
    bool (*handlesGesture)(const void* touch) = nullptr;
};
// Kept by reference (static storage); null removes it.
void SetForwarding(const Forwarding* forwarding);
// Walks (run false) or runs to the target, then faces the direction.
void RequestMoveTo(const float target[3], const float facing[3], bool run, float moveParameter);
void RequestScrubFloor(const float position[3], const float facing[3]);
void RequestSleep(const float direction[3]);
void RequestPressups(const float position[3], const float facing[3]);
void RequestMeditate(const float position[3], const float facing[3]);
void RequestHighFive();
void RequestSneeze();
void RequestOpenFloorTraining();
void RequestYoga();
// The device-dependent entry offset ("EntryPosition" of the positioning
// data).
void GetEntryPosition(float outOffset[3]);

// ---- The Tumbo's routines, as the training minigames see them. Tests
// declare which routines exist (by kind), their target and whether they
// run; the director exists while the player character does.
struct RoutineStandIn {
    int32_t kind = 0;
    DynamicObject* target = nullptr;
    bool active = true;
    float competency = 0.0f;
    // A punch-bag routine's bag in use or pushed about (FindActivePunchBag).
    DynamicObject* activeBag = nullptr;
    // The Recovery routine's get-up variation (0: the default).
    int32_t getUpVariation = 0;
};
// Null without the routine (or without a player character).
RoutineStandIn* GetRoutine(int32_t kind);
// The kind of the running routine: the real director's when forwarding
// (-1 when none runs); otherwise the settable value (0 when none).
int32_t GetCurrentRoutineKind();
// Removes the routine; true when it was running.
bool CancelRoutine(int32_t kind, bool immediately);
void RequestDummy(DynamicObject* dummy);
void RequestPunchBag(DynamicObject* bag);
void RequestSkating();
void RequestTrampoline(DynamicObject* trampoline);
void RequestDeflect();
// ---- What the finger's interactions ask of the director.
// The player picked up or prodded a grabbable object: walk to it, or use it.
void RequestInterestingObject(DynamicObject* object);
void RequestObjectInteract(DynamicObject* object);
// The body was disturbed on a limb (setUp 0 grabbed, 1 prodded).
void RequestRecovery(int32_t setUp, int32_t limb, int32_t extra);
// Offers a finger's gesture to the running routine; true when it took it.
bool CurrentRoutineHandlesGesture(const void* touch);
void SetStandInHandlesGesture(bool handles);
// The Tumbo's navigator, which the director owns (null without one; tests
// and the program's wiring set it).
CharacterNavigator* GetNavigator();
void SetNavigator(CharacterNavigator* navigator);
// Tests.
RoutineStandIn& AddStandInRoutine(int32_t kind, DynamicObject* target);
void SetCurrentRoutineKind(int32_t kind);
void ResetStandIn();
} // namespace AIDirectorStandIn

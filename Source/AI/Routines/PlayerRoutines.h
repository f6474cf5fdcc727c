#pragma once

// The player character's director and routines as the systems above them
// (the minigames, quests, interactions, the camera) ask: each call goes to
// the player's director (AIDirector::GetPlayer) and does nothing, or answers
// nothing, without one. Free functions only, with world-space positions and
// directions as (x, y, z), so that a caller need not see the character.
//
// Main thread only.

#include <cstdint>

class AIDirector;
class CharacterNavigator;
class DynamicObject;

namespace PlayerRoutines {

AIDirector* GetDirector();
// The running routine's kind: -1 when none runs, 0 without a director.
int32_t GetCurrentRoutineKind();
// The director has a routine of that kind.
bool HasRoutine(int32_t kind);
// The routine of that kind is running (activated and not yet deactivated).
bool IsRoutineActive(int32_t kind);
// The object the routine of that kind works on; null without one.
DynamicObject* GetRoutineTarget(int32_t kind);
// Another loose object stands on that trampoline, as the player's
// Trampoline routine sees it (the object's interest is reset); false without
// the routine.
bool IsTrampolineOccupied(const DynamicObject* trampoline);
// True when the routine ran, had started and was asked to stop.
bool CancelRoutine(int32_t kind, bool immediately);
// The routine's once-per-activation stop, for the running routine when it is
// of that kind (the sleep timer's end wakes a sleeping Tumbo).
void InitialiseOnce(int32_t kind);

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
void RequestDummy(DynamicObject* dummy);
void RequestPunchBag(DynamicObject* bag);
void RequestSkating();
void RequestTrampoline(DynamicObject* trampoline);
void RequestDeflect();
// The player picked up or prodded a grabbable object: walk to it, or use it.
void RequestInterestingObject(DynamicObject* object);
void RequestObjectInteract(DynamicObject* object);
// The body was disturbed on a limb (setUp 0 grabbed, 1 prodded).
void RequestRecovery(int32_t setUp, int32_t limb, int32_t extra);
// The Recovery routine's get-up variation for its next get-up (0: the
// default).
void SetGetUpVariation(int32_t variation);

// The device-dependent entry offset ("EntryPosition" of the positioning
// data); the built-in (1, 0, 0.5) without a director.
void GetEntryPosition(float outOffset[3]);
// The punch-bag routine's candidate the player holds or that carries more
// than two balloons; null when none.
DynamicObject* FindActivePunchBag();
// The character's navigator, which the director holds (null without one).
CharacterNavigator* GetNavigator();

// How a finger's gesture (an `ExtendedTouchEvent`) reaches the running
// routine of the director; true when it took it. The program implements it.
class GestureTarget {
public:
    virtual ~GestureTarget() = default;
    virtual bool OfferGesture(AIDirector& director, const void* touch) = 0;
};
// Not owned; it outlives its installation. Null: none takes a gesture.
void SetGestureTarget(GestureTarget* target);
// Offers the gesture to the player's running routine.
bool CurrentRoutineHandlesGesture(const void* touch);

} // namespace PlayerRoutines

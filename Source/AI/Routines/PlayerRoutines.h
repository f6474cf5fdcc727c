#pragma once

// The player character's director and routines as the systems above them
// (the minigames, quests, the game clock, the start scenarios, the
// interactions, the camera) ask. The world makes its Tumbo, and so its
// director, again on a trip on the map or a restart, so a system keeps the
// PlayerRoutines it was handed where it started, never a director, and each
// call goes to the director the source answers now: it does nothing, or
// answers nothing, without one. The composition hands out the game's source
// (the world player's Tumbo's director); a test hands out its own. World-space
// positions and directions are (x, y, z), so that a caller need not see the
// character.
//
// Main thread only.

#include <cstdint>

class AIDirector;
class CharacterNavigator;
class DynamicObject;

class PlayerRoutines {
public:
    virtual ~PlayerRoutines() = default;

    // The player's director now, or null while there is none.
    virtual AIDirector* GetDirector() const = 0;

    // The running routine's kind: -1 when none runs, 0 without a director.
    int32_t GetCurrentRoutineKind() const;
    // The director has a routine of that kind.
    bool HasRoutine(int32_t kind) const;
    // The routine of that kind is running (activated and not yet deactivated).
    bool IsRoutineActive(int32_t kind) const;
    // The object the routine of that kind works on; null without one.
    DynamicObject* GetRoutineTarget(int32_t kind) const;
    // Another loose object stands on that trampoline, as the player's
    // Trampoline routine sees it (the object's interest is reset); false without
    // the routine.
    bool IsTrampolineOccupied(const DynamicObject* trampoline) const;
    // True when the routine ran, had started and was asked to stop.
    bool CancelRoutine(int32_t kind, bool immediately) const;
    // The routine's once-per-activation stop, for the running routine when it is
    // of that kind (the sleep timer's end wakes a sleeping Tumbo).
    void InitialiseOnce(int32_t kind) const;

    // Walks (run false) or runs to the target, then faces the direction.
    void RequestMoveTo(const float target[3], const float facing[3], bool run, float moveParameter) const;
    void RequestScrubFloor(const float position[3], const float facing[3]) const;
    void RequestSleep(const float direction[3]) const;
    void RequestPressups(const float position[3], const float facing[3]) const;
    void RequestMeditate(const float position[3], const float facing[3]) const;
    void RequestHighFive() const;
    void RequestSneeze() const;
    void RequestOpenFloorTraining() const;
    void RequestYoga() const;
    void RequestDummy(DynamicObject* dummy) const;
    void RequestPunchBag(DynamicObject* bag) const;
    void RequestSkating() const;
    void RequestTrampoline(DynamicObject* trampoline) const;
    void RequestDeflect() const;
    // The player picked up or prodded a grabbable object: walk to it, or use it.
    void RequestInterestingObject(DynamicObject* object) const;
    void RequestObjectInteract(DynamicObject* object) const;
    // The body was disturbed on a limb (setUp 0 grabbed, 1 prodded).
    void RequestRecovery(int32_t setUp, int32_t limb, int32_t extra) const;
    // The Recovery routine's get-up variation for its next get-up (0: the
    // default).
    void SetGetUpVariation(int32_t variation) const;

    // The device-dependent entry offset ("EntryPosition" of the positioning
    // data); the built-in (1, 0, 0.5) without a director.
    void GetEntryPosition(float outOffset[3]) const;
    // The punch-bag routine's candidate the player holds or that carries more
    // than two balloons; null when none.
    DynamicObject* FindActivePunchBag() const;
    // The character's navigator, which the director holds (null without one).
    CharacterNavigator* GetNavigator() const;

    // How a finger's gesture (an `ExtendedTouchEvent`) reaches the running
    // routine of the director; true when it took it. The program implements it.
    class GestureTarget {
    public:
        virtual ~GestureTarget() = default;
        virtual bool OfferGesture(AIDirector& director, const void* touch) = 0;
    };
    // Not owned; it outlives its installation. Null: none takes a gesture.
    static void SetGestureTarget(GestureTarget* target);
    // Offers the gesture to the player's running routine.
    bool CurrentRoutineHandlesGesture(const void* touch) const;

    // The source without a player (fuzz targets, tests of a system on its
    // own): every call does nothing or answers nothing. Lives for the whole
    // process.
    static const PlayerRoutines& None();
};

#pragma once

// What the player character's consumable effects ask of the systems above it
// (the experience sub-screen's boost display, the AI director's
// hit-dynamic-object routine, minigames, rewards and sharing). The program
// installs them (Tumbo::SetConsumableHooks); a missing hook answers false, 0
// or nothing, so an effect still counts down, keeps its request alive and
// ends.

#include <cstdint>

namespace QMP {
struct Vector3;
} // namespace QMP

struct TumboConsumableHooks {
    // The game's clock in whole seconds (the boost displays refresh once a
    // second); without it the system clock.
    int64_t (*currentTime)() = nullptr;

    // The boost display of an item: shown (false when it could not show it
    // as a new boost), its percentage left, hidden.
    bool (*showBoost)(const char* itemId, int32_t applying) = nullptr;
    void (*updateBoost)(const char* itemId, int32_t percent) = nullptr;
    void (*hideBoost)(const char* itemId, int32_t announce) = nullptr;

    // The hit-dynamic-object routine: asked for with every dynamic object as
    // a candidate, cancelled at once, its targets forgotten; the position of
    // its current target (false without one or without the routine).
    void (*requestHitAllObjects)() = nullptr;
    void (*cancelHitObjects)() = nullptr;
    void (*clearHitTargets)() = nullptr;
    bool (*hitTargetPosition)(QMP::Vector3& outPosition) = nullptr;
    // Whether a dynamic object other than the animals can be hit now.
    bool (*anyHittableBesidesAnimals)() = nullptr;
    // Whether a routine of that kind is on the director's stack; asks a
    // stacked, active routine of that kind to stop.
    bool (*isRoutineStacked)(int32_t kind) = nullptr;
    void (*stopRoutineIfActive)(int32_t kind) = nullptr;
    // Every frame of the drunken stagger: the get-up variation the Recovery
    // routine uses next.
    void (*setRecoveryGetUpVariation)(float variation) = nullptr;
    void (*abortActiveMinigame)() = nullptr;

    // The shop item's experience reward (0: none), granted with no boost.
    int32_t (*itemExperience)(const char* itemId) = nullptr;
    void (*addExperience)(int32_t amount) = nullptr;
    int32_t (*experienceTotal)() = nullptr;
    void (*queueHighFiveInRange)(int32_t slot, int32_t experience) = nullptr;

    // A photo story for an effect: posted only when the player allows
    // stories from play and the character is off screen.
    bool (*mayPostStory)() = nullptr;
    bool (*isOffScreen)() = nullptr;
    void (*publishPhotoStory)(int32_t story) = nullptr;
};

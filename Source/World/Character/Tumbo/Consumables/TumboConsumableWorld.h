#pragma once

// What the player character's consumable effects ask of the systems above it
// (the experience sub-screen's boost display, the AI director's
// hit-dynamic-object routine, minigames, rewards and sharing). The program
// installs one implementation (Tumbo::SetConsumableWorld); tests install
// their own. Without one, the system clock counts, nothing refuses a boost,
// every other question answers false or 0 and every request goes nowhere, so
// an effect still counts down, keeps its request alive and ends.

#include <cstdint>

namespace QMP {
struct Vector3;
} // namespace QMP

class TumboConsumableWorld {
public:
    virtual ~TumboConsumableWorld() = default;

    // The game's clock in whole seconds (the boost displays refresh once a
    // second).
    virtual int64_t GetCurrentTime() const = 0;

    // The boost display of an item: shown (false when it could not show it
    // as a new boost), its percentage left, hidden.
    virtual bool ShowBoost(const char* itemId, int32_t applying) = 0;
    virtual void UpdateBoost(const char* itemId, int32_t percent) = 0;
    virtual void HideBoost(const char* itemId, int32_t announce) = 0;

    // The hit-dynamic-object routine: asked for with every dynamic object as
    // a candidate, cancelled at once, its targets forgotten; the position of
    // its current target (false without one or without the routine).
    virtual void RequestHitAllObjects() = 0;
    virtual void CancelHitObjects() = 0;
    virtual void ClearHitTargets() = 0;
    virtual bool GetHitTargetPosition(QMP::Vector3& outPosition) const = 0;
    // Whether a dynamic object other than the animals can be hit now (while
    // none can, the angry character's standees are made).
    virtual bool AnyHittableBesidesAnimals() const = 0;
    // Whether a routine of that kind is on the director's stack; asks a
    // stacked, active routine of that kind to stop.
    virtual bool IsRoutineStacked(int32_t kind) const = 0;
    virtual void StopRoutineIfActive(int32_t kind) = 0;
    // Every frame of the drunken stagger: the get-up variation the Recovery
    // routine uses next.
    virtual void SetRecoveryGetUpVariation(float variation) = 0;
    virtual void AbortActiveMinigame() = 0;

    // The shop item's experience reward (0: none), granted with no boost.
    virtual int32_t GetItemExperience(const char* itemId) const = 0;
    virtual void AddExperience(int32_t amount) = 0;
    virtual int32_t GetExperienceTotal() const = 0;
    virtual void QueueHighFiveInRange(int32_t slot, int32_t experience) = 0;

    // A photo story for an effect: posted only when the player allows
    // stories from play and the character is off screen.
    virtual bool MayPostStory() const = 0;
    virtual bool IsOffScreen() const = 0;
    virtual void PublishPhotoStory(int32_t story) = 0;
};

#pragma once

// RoutineGame: what the Idle and Recovery routines ask of the game above
// them (camera, minigames, tutorial, placement, profile, rewards). The
// program hands its director one (GameMain); a director without one has no
// minigame, tutorial or placement, the camera at the origin, level 1, no
// unlock and no award.

#include "QMP/Vector3.h"

#include <cstdint>

class RoutineGame {
public:
    virtual ~RoutineGame() = default;

    virtual bool IsMinigameActive() const = 0;
    // The active minigame's type (-1: none).
    virtual int32_t GetMinigameType() const = 0;
    virtual bool IsTutorialCurrent() const = 0;
    virtual bool IsPlacementActive() const = 0;
    // The camera's position; false (out untouched) without a camera.
    virtual bool GetCameraPosition(QMP::Vector3* out) const = 0;
    // The character is held by a touch interaction.
    virtual bool IsCharacterHeld() const = 0;
    // The point lies within a trampoline's radius, horizontally.
    virtual bool IsOverTrampoline(const QMP::Vector3& point) const = 0;
    // The current level's "EntryPos" (false, out untouched, without a level).
    virtual bool GetLevelEntry(QMP::Vector3* out) const = 0;
    virtual int32_t GetPlayerLevel() const = 0;
    // The level the unlock of that name opens at (-1: no such unlock).
    virtual int32_t GetUnlockLevel(const char* name) const = 0;
    // Experience with its reason at a world point, with the fly-up flags.
    virtual void AwardXp(int32_t amount, int32_t reason, const QMP::Vector3& at, int32_t flags) = 0;
};

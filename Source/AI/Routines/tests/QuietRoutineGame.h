#pragma once

// The routines' game with nothing going on: no minigame, tutorial, placement
// or camera, nothing held, no trampoline, no level, level 1, no unlock, no
// award. A test overrides what it asks about.

#include "RoutineCharacter.h"

class QuietRoutineGame : public RoutineGame {
public:
    bool IsMinigameActive() const override { return false; }
    int32_t GetMinigameType() const override { return -1; }
    bool IsTutorialCurrent() const override { return false; }
    bool IsPlacementActive() const override { return false; }
    bool GetCameraPosition(QMP::Vector3*) const override { return false; }
    bool IsCharacterHeld() const override { return false; }
    bool IsOverTrampoline(const QMP::Vector3&) const override { return false; }
    bool GetLevelEntry(QMP::Vector3*) const override { return false; }
    int32_t GetPlayerLevel() const override { return 1; }
    int32_t GetUnlockLevel(const char*) const override { return -1; }
    void AwardXp(int32_t, int32_t, const QMP::Vector3&, int32_t) override {}
};

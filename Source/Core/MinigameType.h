#pragma once

// The minigame kinds by number: the vocabulary of the systems that start,
// watch or frame a minigame (the minigames, the routines, the character,
// the camera, the input, the inventory), most of which sit below the
// minigames and cannot see them.

#include <cstdint>

enum MinigameType : int32_t {
    kMinigameNone = 0,
    kMinigamePunchbag = 1,
    kMinigameDummy = 2,
    kMinigameTrampoline = 3,
    kMinigameDeflect = 4,
    kMinigameKumbara = 5,
    kMinigameSkating = 6,
};

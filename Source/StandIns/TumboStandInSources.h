#pragma once

// Where the Tumbo stand-in's answers come from once the real character
// gives them: the program points the stand-in at the Tumbo (its own header
// cannot sit beside the real character's, whose class has the same name).
// While `live` answers false (no Tumbo, or a test that sets the answers
// itself), and for a null source, the stand-in keeps the answer tests set.

#include <cstdint>

namespace TumboStandInSources {
struct Sources {
    bool (*live)() = nullptr;
    // The seconds left of a consumable effect by the crafting items' name
    // for it ("Freeze", "TumboJuice").
    float (*consumableEffectTime)(const char* effect) = nullptr;
    // The drive state (4: the physical behaviour drives the body).
    int32_t (*driveState)() = nullptr;
    // The hip (0) or upper-spine (1) tracker's world position; false
    // without a Tumbo.
    bool (*jointTrackerPosition)(int32_t tracker, float outPosition[3]) = nullptr;
    bool (*physicalBodyActive)() = nullptr;
    bool (*standingSupport)() = nullptr;
    bool (*navigatorMoving)() = nullptr;
};
// Kept by reference (static storage); null: none.
void Set(const Sources* sources);
} // namespace TumboStandInSources

#pragma once

// Where the Tumbo stand-in's answers come from once the real character
// gives them: the program points the stand-in at the Tumbo (its own header
// cannot sit beside the real character's, whose class has the same name).

namespace TumboStandInSources {
// The seconds left of a consumable effect by the crafting items' name for
// it ("Freeze", "TumboJuice"). Null: the answers tests set.
void SetConsumableEffectTime(float (*source)(const char* effect));
} // namespace TumboStandInSources

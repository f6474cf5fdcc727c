#pragma once

// Whether a belt ceremony is requested: the "mentor" flow event switches it
// on before asking for the level-up scene; only the scene's exit clears it.

#include <cstdint>

namespace MentorSceneManager {

// Does nothing while the mode is 1; otherwise stores mode and hides the hint
// sub-screen.
void SetCeremonyMode(int32_t mode);
int32_t GetCeremonyMode();
// The scene's exit: back to 0.
void ClearCeremonyMode();

} // namespace MentorSceneManager

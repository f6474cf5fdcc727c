#pragma once

// Connects the downloadable-content prompts (DLCInstaller) to the game
// manager's pop-ups and restart (the online hub drives them through the
// program's online game). The part lives in the composition's slot.
#include "CompositionPart.h"

void InstallContentPrompts(CompositionPartPtr& slot);

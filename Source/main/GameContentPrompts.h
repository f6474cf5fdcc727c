#pragma once

// Connects the downloadable-content prompts (DLCInstaller) to the game
// manager's pop-ups and restart and to the online hub that drives them.
void InstallContentPrompts();

#pragma once

// The program's debug commands, opened as addresses (the desktop's keys
// open them): coins dropped beside the player character. Main thread.

inline constexpr const char* kDropCoinsCommandURL = "tumbo://drop-coins";
inline constexpr const char* kDroppedCoinsSpec = "Media/Objects/Collectables/Coins/Coins.spec";

namespace GameDebugCommands {
// Listens for the addresses; Remove stops.
void Install();
void Remove();
// Three coins of 5 fall from 1.5 m, beside the player character (at the
// world origin without one); touching them collects them only after 1 s.
void DropCoins();
} // namespace GameDebugCommands

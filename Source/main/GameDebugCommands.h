#pragma once

// The program's debug commands, opened as addresses (the desktop's keys
// open them): coins dropped beside the player character, a crate taken into
// placement and the placement confirmed, a thought shown at once. Main
// thread.

inline constexpr const char* kDropCoinsCommandURL = "tumbo://drop-coins";
inline constexpr const char* kPlaceCrateCommandURL = "tumbo://place-crate";
inline constexpr const char* kConfirmPlacementCommandURL = "tumbo://confirm-placement";
inline constexpr const char* kThinkCommandURL = "tumbo://think";
inline constexpr const char* kBalloonsToHandsCommandURL = "tumbo://balloons-to-hands";
inline constexpr const char* kBalloonCrateCommandURL = "tumbo://balloon-crate";
inline constexpr const char* kBalloonAtTapCommandURL = "tumbo://balloon-at-tap";
inline constexpr const char* kBallGunCommandURL = "tumbo://ball-gun";
inline constexpr const char* kSnowMachineCommandURL = "tumbo://snow-machine";
inline constexpr const char* kAnnounceEggCommandURL = "tumbo://announce-egg";
inline constexpr const char* kPlacedCrateSpec = "Media/Objects/Crate/Crate.spec";
inline constexpr const char* kDroppedCoinsSpec = "Media/Objects/Collectables/Coins/Coins.spec";

namespace GameDebugCommands {
// Listens for the addresses; Remove stops.
void Install();
void Remove();
// Three coins of 5 fall from 1.5 m, beside the player character (at the
// world origin without one); touching them collects them only after 1 s.
void DropCoins();
// A new crate in placement mode (nothing while an object is placed), and the
// placement confirmed.
void PlaceCrate();
void ConfirmPlacement();
// The chicken announces its egg: its AI walks it to the Tumbo to lay it when
// it can take the action over, else the egg is laid where it stands.
void AnnounceEgg();
} // namespace GameDebugCommands

#pragma once

// The comparison scene, game state 2: two copies of the player's Tumbo face to
// face before a matte background, lit on their own, with the UI canvas over
// them. On entry it also reads the bots' names and colours. Main thread.

#include "TavString.h"

#include <cstdint>
#include <vector>

struct TavDictionaryEntry;

namespace Kardavo {

struct BotColour {
    float rgba[4] = {0.0f, 0.0f, 0.0f, 1.0f};
};

void Enter();
void Exit();
// Updates both characters, then stands them at (0.75, 0, 0) and
// (-0.75, 0, 0) facing each other.
void Update(float dt);
// Draws the scene into the screen: its own light, the camera, the matte
// background over the whole screen, then both characters; the lighting is
// left as it was found. Without a graphics device only the characters are
// asked to draw.
void Render();
// Appends the bots of "Media\PvP\Bots.json": every "NAMES" element (a
// non-string gives an empty name) and every "COLOURS" element with three
// numbers (others skipped, with a log), alpha 1. A missing file adds
// nothing, with a log.
void LoadBots();
// The same from the file's parsed root.
void LoadBotsFrom(const TavDictionaryEntry* root);
// Empties both lists.
void ClearBots();

// Hip plus placement, w = 1.
void GetLeftCharacterPosition(float out[4]);
void GetRightCharacterPosition(float out[4]);
// The placements (rows: axes, then the position).
const float* GetFirstPlacement();
const float* GetSecondPlacement();
// The view and projection for a screen of width / height = aspect.
void GetCamera(float aspect, float outView[16], float outProjection[16]);

const std::vector<TavStringT>& GetBotNames();
const std::vector<BotColour>& GetBotColours();

inline constexpr const char* kBackground = "Media/UI/Textures/PvP_BGMatte_Asset.png";

} // namespace Kardavo

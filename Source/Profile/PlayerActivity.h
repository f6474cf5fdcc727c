#pragma once

// What the player is doing now, kept from game events and reported by name to
// analytics. Not saved; lives for the process.
//
//   bit 0 "loading"       set by 119, cleared by 116
//   bit 1 "adDisplayed"   refreshed by each name query (an ad provider busy)
//   bit 2 "gemStore"      38 / 39
//   bit 3 "customisation" 99 / 100
//   bit 4 "photoScreen"   121 / 122
//   bit 5 "training"      10 / 17 and 105
//   bit 6 "inventory"     62 / 63
//   bit 7 "idle"          set by 116, never cleared
//   bit 8 "unknown"       never; also the name when no bit is set

#include <cstdint>

class GameEventValue;
class TavStringT;

namespace PlayerActivity {

// A fixed listener of the game-event broadcast; the values are ignored.
void OnGameEvent(int32_t id, GameEventValue* const* values, int32_t count);
// The name of the lowest set bit, after refreshing bit 1.
TavStringT GetCurrentActivityName();
// Every flag clear (process start; tests).
void Reset();
uint32_t GetFlags();

} // namespace PlayerActivity

#pragma once

// Stand-in for TutorialManager until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>
#include <string>

struct TavDictionaryEntry;

class GameEventValue;

namespace TutorialManager {
void Initialise();
void Deinitialise();
void Update(float dt);
bool Exists();
bool IsRunning();
// The tutorial's tap and hold input permissions (both on unless a test turns
// them off).
bool IsTapAllowed();
bool IsHoldAllowed();
void SetInputPermissions(bool tap, bool hold);
void OnGameEvent(int32_t id, GameEventValue* const* values, int32_t count);

// What the tutorial record reaches of the tutorial manager: the running
// tutorial's name and state names.
struct Tutorial {
    std::string name;
    std::string currentState;
    std::string requestedState; // the next state asked for; empty: none
    std::string firstState;
};
// The running tutorial (set by tests; null: none).
Tutorial*& CurrentTutorial();
// Starts the named tutorial, resuming at the record's stored state.
void StartTutorial(const char* id, const char* state);
} // namespace TutorialManager

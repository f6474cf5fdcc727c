#pragma once

// How the level-up chain below the screens reaches the level-up screen: each
// call goes on to the screen's operations that the game's boot installs.
// Nothing installed (tools, tests of one system): the calls do nothing and
// the screen is never shown.

#include <cstdint>

namespace LevelUpScreenLink {

struct Target {
    void (*showLevelUp)(const char* type, int32_t quantity, int32_t pending, int32_t level, bool resumed) = nullptr;
    void (*showMastered)(const char* item, bool resumed) = nullptr;
    void (*showEnvironment)(const char* name, bool resumed) = nullptr;
    void (*showStarMove)(const char* item, int32_t sessionCount, bool resumed) = nullptr;
    bool (*isShown)() = nullptr;
};
// Copies the table (null: nothing installed).
void Install(const Target* target);

void ShowLevelUp(const char* type, int32_t quantity, int32_t mode, int32_t level, bool resumed);
void ShowMastered(const char* item, bool resumed);
void ShowEnvironment(const char* name, bool resumed);
void ShowSessionEnd(const char* item, int32_t count, bool resumed);
bool IsShown();

} // namespace LevelUpScreenLink

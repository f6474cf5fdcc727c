#pragma once

// How the level-up chain below the screens reaches the level-up screen: each
// call goes on to the screen's side that the game's composition implements.
// Nothing installed (tools, tests of one system): the calls do nothing and
// the screen is never shown.

#include <cstdint>

namespace LevelUpScreenLink {

class Target {
public:
    virtual ~Target() = default;
    virtual void ShowLevelUp(const char* type, int32_t quantity, int32_t pending, int32_t level, bool resumed) = 0;
    virtual void ShowMastered(const char* item, bool resumed) = 0;
    virtual void ShowEnvironment(const char* name, bool resumed) = 0;
    virtual void ShowStarMove(const char* item, int32_t sessionCount, bool resumed) = 0;
    virtual bool IsShown() = 0;
};
// The screen's side (not owned; it outlives its installation); null:
// nothing installed.
void Install(Target* target);

void ShowLevelUp(const char* type, int32_t quantity, int32_t mode, int32_t level, bool resumed);
void ShowMastered(const char* item, bool resumed);
void ShowEnvironment(const char* name, bool resumed);
void ShowSessionEnd(const char* item, int32_t count, bool resumed);
bool IsShown();

} // namespace LevelUpScreenLink

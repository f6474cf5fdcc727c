#pragma once

// The sandbox Game Center: off unless the online settings name a sandbox
// player (its "gameCenter" object):
//   {"gameCenter":{"player":{"id":"G:1001","alias":"Sandbox Player",
//    "underage":false},"version":"6.0","signIn":"auto",
//    "achievementsFile":"/path/achievements.json"}}
// Without a player the system has no Game Center (every feature flag 0).
// "signIn" is "auto" (signed in on the next turn), "view" (the login view
// asks "Sign in to Game Center as <alias>?" in a yes/no box) or "refuse"
// (the sign-in fails). The player's achievements are kept in the
// achievements file (mode 0600):
//   {"achievements":[{"id":"a","percent":50,"hidden":false}]}
// A file that cannot be read or is open to other users is left as it is,
// and nothing is kept for that run.
//
// Main thread only.

#include "GameKit.h"

#include <string>
#include <vector>

namespace platform::gamecenter {

enum class SandboxSignIn {
    Auto,
    View,
    Refuse,
};

struct SandboxSettings {
    // Empty: no Game Center on this system.
    std::string playerID;
    std::string alias;
    bool underage = false;
    std::string version = "6.0";
    SandboxSignIn signIn = SandboxSignIn::Auto;
    std::string achievementsFile;
};

// Takes effect at once: the sandbox signs out and reads its file again.
void SetSandboxSettings(const SandboxSettings& settings);
const SandboxSettings& GetSandboxSettings();
// Reads the "gameCenter" object of the online settings' text; false, `out`
// unchanged and the reason in `error`, for text that is not JSON or a member
// of the wrong type; text without it keeps the defaults.
bool ParseSandboxSettings(const std::string& text, SandboxSettings& out, std::string* error);
// Reads an achievements file's text; false, `out` unchanged, for anything
// the sandbox did not write (identifiers plain, percentages 0 to 100).
bool ParseAchievementsFile(const std::string& text, std::vector<Achievement>& out, std::string* error);
std::string WriteAchievementsFile(const std::vector<Achievement>& achievements);

// The login box shown ("" when none) and pressing its buttons.
std::string SandboxAskedText();
bool SandboxAnswerAsked(bool signIn);

void ResetSandboxForTesting();

} // namespace platform::gamecenter

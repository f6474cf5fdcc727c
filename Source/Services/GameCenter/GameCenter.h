#pragma once

// The game's side of Game Center: it signs the local player in when the
// online services start and hands the player to the services client, keeps
// the player's achievement percentages in the profile, reports progress
// computed from the player's level and from successful training moves,
// reports again stored progress that Game Center lacks after each sign-in,
// and opens the Game Center view from the settings screen.
//
// The player id Game Center gives is taken as it is: there is no server to
// verify a signed identity against.
//
// Plain functions over file-scope state; main thread only.

#include "TavSvcs.h"

#include <cstdint>

class TavStringT;

// What the module asks of the systems above it, implemented by the program.
// Left as they are no pop-up is shown and the services client's entries are
// the online services' own (tests replace them).
class GameCenterGame {
public:
    virtual ~GameCenterGame() = default;
    // A pop-up flow event: priority 4, unique by name, one "TXT_OK" button.
    virtual void QueuePopup(const char* /*name*/, const char* /*title*/, const char* /*body*/) {}
    virtual void SetActiveUser(const TavSvcsUser& user) { TavSvcs::SetUser(user); }
    // optional: the online services' own connection state is the real one
    virtual bool IsServicesConnected() { return TavSvcs::IsConnected(); }
};

namespace GameCenter {

// Report slots for achievement progress.
inline constexpr int32_t kReportSlots = 50;
// The game event of a sign-in.
inline constexpr int32_t kSignedInEvent = 127;

// The game (not owned; it outlives its use); null: the answers above.
void SetGame(GameCenterGame* game);

void Initialise();
void Deinitialise();
void Update();
void ShowGameCenterOrPopup();

// The player reached `level`.
void CheckProgressionAchievements(int32_t level, bool reportPartial, bool reportComplete);
// The group's count of successful moves grew to `moves`.
void CheckTrainingAchievements(const char* group, int32_t moves, bool reportPartial, bool reportComplete);
// A training session of the group ended: its stored partial progress is
// reported.
void ReportAchievementProgress(const char* group, bool reportComplete);
// Stores a higher percentage and reports it as asked; false when there is
// no profile or the percentage is not higher than the stored one.
bool SetAchievementProgress(const TavStringT& identifier, float percent, bool reportPartial, bool reportComplete);

bool IsLoggedIn();
// Slots whose report runs or ended and is not yet collected (tests).
int32_t CountBusySlots();

} // namespace GameCenter

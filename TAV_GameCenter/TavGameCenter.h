#pragma once

// The engine's Game Center module: which Game Center features the system
// offers, the local player's sign-in, the player's achievements (loaded and
// reported) and challenge notifications. Every asynchronous operation works
// on a request record that the caller owns and polls: the module sets its
// state word, the caller reads it and resets the record when it has used the
// outcome. A record destroyed while its operation runs is forgotten by the
// module (its outcome is dropped). What arrives without a request (a sign-in
// noticed by the kit, a challenge) is queued as an event. The module never
// calls the game.
//
// Static functions over module state; main thread only.

#include "TavString.h"

#include <cstdint>
#include <vector>

// Base of the request records: a state word, 0 when idle.
class TavGameCenterRequest
{
public:
    TavGameCenterRequest() = default;
    virtual ~TavGameCenterRequest();
    TavGameCenterRequest(const TavGameCenterRequest&) = delete;
    TavGameCenterRequest& operator=(const TavGameCenterRequest&) = delete;

    virtual void Reset() { m_state = 0; }
    int32_t GetState() const { return m_state; }
    void SetState(int32_t state) { m_state = state; }

private:
    int32_t m_state = 0;
};

// Sign-in: 0 idle, 4 pending, 1 the login view must be presented
// (TavGameCenter::PresentViewController), 3 failed, 5 signed in (player id,
// alias and underage flag filled).
class TavGameCenterAuthRequest : public TavGameCenterRequest
{
public:
    const TavStringT& GetPlayerId() const { return playerId; }
    const TavStringT& GetAlias() const { return alias; }

    TavStringT playerId;
    TavStringT alias;
    uint8_t underage = 0;
};

// An achievement report: 0 idle, 4 pending, 3 not reported (an error, or
// Game Center already holds at least this percentage), 5 reported.
class TavGameCenterAchievementRequest : public TavGameCenterRequest
{
public:
    TavStringT identifier;
    float percent = 0.0f;
};

struct TavGameCenterAchievement {
    TavStringT identifier;
    uint8_t hidden = 0;
    // 0 to 100.
    float percentComplete = 0.0f;
};

// The player's achievements: 0 idle, 4 loading, 5 loaded, 2 the load
// reported an error but delivered achievements, 3 it failed without any.
class TavGameCenterAchievementList : public TavGameCenterRequest
{
public:
    // The percentage of the first entry whose identifier equals `identifier`
    // byte for byte; 0 when none does.
    static float FindAchievement(const TavGameCenterAchievementList& list, const TavStringT& identifier);

    int32_t count = 0;
    std::vector<TavGameCenterAchievement> entries;
};

struct TavGameCenterChallenge {
    TavStringT receivingPlayer;
    TavStringT issuingPlayer;
    TavStringT message;
    TavStringT issueDate;
    // Empty when not completed.
    TavStringT completionDate;
    int32_t state = 0;
};

struct TavGameCenterEvent {
    enum Type : int32_t {
        kSignedIn = 1,
        kSignedInAsAnotherPlayer = 2,
        kChallengeReceived = 3,
        kChallengeCompletedLocally = 4,
        kChallengeCompletedRemotely = 5,
    };
    const TavStringT& GetPlayerId() const { return playerId; }
    const TavStringT& GetAlias() const { return alias; }

    int32_t type = 0;
    // Always 4 (signed in).
    int32_t status = 0;
    TavStringT playerId;
    TavStringT alias;
    TavGameCenterChallenge challenge;
};

class TavGameCenter
{
public:
    // Support flag indices.
    static constexpr int32_t kGameCenter = 1; // the kit, system "4.1" or later
    static constexpr int32_t kChallenges = 2; // the challenge kit, "6.0" or later
    static constexpr int32_t kVersion6 = 3;   // system "6.0" or later
    static constexpr int32_t kVersion5 = 4;   // system "5.0" or later

    // Detects the features; without Game Center returns 0 and does nothing
    // else, otherwise registers for sign-in changes and challenges and
    // returns 1.
    static int32_t Initialise();
    static void Deinitialise();
    // Index 1 to 4; any other index stops the program.
    static bool IsSupported(int32_t index);
    // 0 before any sign-in and after shut-down, 2 not signed in, 4 signed in.
    static int32_t GetAuthenticationState();

    static void Authenticate(TavGameCenterAuthRequest& request);
    static void PresentViewController();
    static void ShowGameCenterView();
    // 1 started, 0 refused (not signed in, or a load still running).
    static int32_t LoadAchievements(TavGameCenterAchievementList& list);
    // 1 started, 0 refused (not signed in; the record is untouched).
    static int32_t ReportAchievement(TavGameCenterAchievementRequest& request, const TavStringT& identifier,
                                     float percent);
    // 1 when the oldest event was moved into `out`; 0 (out unchanged) when
    // the queue is empty.
    static int32_t GetNextEvent(TavGameCenterEvent& out);
    // Types 1 and 2 carry no challenge; 3 to 5 copy the one given.
    static void AddNewEvent(int32_t type, int32_t status, const TavGameCenterChallenge* challenge);

    // A numeric comparison of dotted version texts: -1, 0 or 1.
    static int32_t CompareVersions(const char* a, const char* b);

    // Called by a request's destructor.
    static void ForgetRequest(const TavGameCenterRequest* request);
};

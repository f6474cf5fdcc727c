#pragma once

// The platform's Game Center kit: which features the system has, the local
// player and its sign-in, the player's achievements and challenges. Every
// answer arrives later, on the main thread.
//
// Sign-in has two shapes, chosen by the system version: from "6.0" an
// authenticate handler that the kit calls with a login view to present (or
// none), and the outcome comes as the authentication notification; before
// it a completion that reports an error or none.
//
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::gamecenter {

struct Achievement {
    std::string identifier;
    bool hidden = false;
    // 0 to 100.
    double percentComplete = 0.0;
};

struct Challenge {
    std::string receivingPlayerID;
    std::string issuingPlayerID;
    std::string message;
    std::string issueDate;
    // Empty when not completed.
    std::string completionDate;
    int32_t state = 0;
};

// A login view the kit hands to the authenticate handler; the caller
// presents it.
struct LoginView {
    std::string title;
};

class ChallengeDelegate
{
public:
    virtual ~ChallengeDelegate() = default;
    virtual void LocalPlayerDidReceiveChallenge(const Challenge& challenge) = 0;
    virtual void LocalPlayerDidCompleteChallenge(const Challenge& challenge) = 0;
    virtual void RemotePlayerDidCompleteChallenge(const Challenge& challenge) = 0;
};

class GameKit
{
public:
    virtual ~GameKit() = default;
    // ---- The system.
    virtual bool HasLocalPlayerClass() const = 0;
    virtual bool HasChallengeClass() const = 0;
    // The system version text ("6.1").
    virtual std::string SystemVersion() const = 0;

    // ---- The local player.
    virtual bool IsAuthenticated() const = 0;
    virtual std::string PlayerID() const = 0;
    virtual std::string Alias() const = 0;
    virtual bool IsUnderage() const = 0;
    virtual bool HasAuthenticateHandler() const = 0;
    // Version 6.0 and later: the kit calls the handler (later) with a login
    // view to present, or none; error 0 when none.
    virtual void SetAuthenticateHandler(std::function<void(std::shared_ptr<LoginView> view, int32_t error)> handler) = 0;
    // Before 6.0.
    virtual void AuthenticateWithCompletion(std::function<void(int32_t error)> completion) = 0;
    // The authentication notification: called after every change of the
    // local player's sign-in. One observer; null removes it.
    virtual void SetAuthenticationObserver(std::function<void()> observer) = 0;

    // ---- Views.
    virtual void PresentLoginView(const std::shared_ptr<LoginView>& view) = 0;
    virtual void ShowGameCenterView() = 0;

    // ---- Achievements (signed in only; otherwise an error).
    virtual void LoadAchievements(std::function<void(const std::vector<Achievement>&, int32_t error)> done) = 0;
    virtual void ReportAchievement(const Achievement& achievement, bool showsCompletionBanner,
                                   std::function<void(int32_t error)> done) = 0;

    // ---- Challenges (borrowed; null removes it).
    virtual void SetChallengeDelegate(ChallengeDelegate* delegate) = 0;
};

// The kit the program uses: the one set, else the sandbox.
GameKit& DefaultGameKit();
// Null returns to the sandbox. The kit is borrowed.
void SetGameKit(GameKit* kit);

// Error codes the sandbox gives.
constexpr int32_t kErrorNotAuthenticated = 6;
constexpr int32_t kErrorCancelled = 2;
constexpr int32_t kErrorCommunications = 3;

} // namespace platform::gamecenter

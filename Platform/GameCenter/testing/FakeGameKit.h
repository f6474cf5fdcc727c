#pragma once

// A scriptable Game Center kit for tests: a test sets the system, signs the
// player in or out (with the notification), and answers the achievement
// loads and reports it recorded. Install with SetGameKit.
//
// Main thread only.

#include "GameKit.h"

#include <string>
#include <vector>

namespace platform::gamecenter {

class FakeGameKit final : public GameKit
{
public:
    bool localPlayerClass = true;
    bool challengeClass = true;
    std::string version = "6.0";
    bool authenticated = false;
    std::string playerID;
    std::string alias;
    bool underage = false;
    std::function<void(std::shared_ptr<LoginView>, int32_t)> handler;
    std::function<void(int32_t)> completion;
    std::function<void()> observer;
    ChallengeDelegate* challenges = nullptr;
    std::vector<std::shared_ptr<LoginView>> presented;
    int32_t gameCenterViews = 0;
    // Loads waiting for an answer.
    std::vector<std::function<void(const std::vector<Achievement>&, int32_t)>> loads;
    // What the player holds: the answer of AnswerLoads.
    std::vector<Achievement> held;
    // Reports made, with their completions.
    std::vector<Achievement> reported;
    std::vector<std::function<void(int32_t)>> reportDone;

    bool HasLocalPlayerClass() const override { return localPlayerClass; }
    bool HasChallengeClass() const override { return challengeClass; }
    std::string SystemVersion() const override { return version; }
    bool IsAuthenticated() const override { return authenticated; }
    std::string PlayerID() const override { return authenticated ? playerID : std::string(); }
    std::string Alias() const override { return authenticated ? alias : std::string(); }
    bool IsUnderage() const override { return underage; }
    bool HasAuthenticateHandler() const override { return static_cast<bool>(handler); }
    void SetAuthenticateHandler(std::function<void(std::shared_ptr<LoginView>, int32_t)> h) override
    {
        handler = std::move(h);
    }
    void AuthenticateWithCompletion(std::function<void(int32_t)> c) override { completion = std::move(c); }
    void SetAuthenticationObserver(std::function<void()> o) override { observer = std::move(o); }
    void PresentLoginView(const std::shared_ptr<LoginView>& view) override { presented.push_back(view); }
    void ShowGameCenterView() override { ++gameCenterViews; }
    void LoadAchievements(std::function<void(const std::vector<Achievement>&, int32_t)> done) override
    {
        loads.push_back(std::move(done));
    }
    void ReportAchievement(const Achievement& achievement, bool, std::function<void(int32_t)> done) override
    {
        reported.push_back(achievement);
        reportDone.push_back(std::move(done));
    }
    void SetChallengeDelegate(ChallengeDelegate* delegate) override { challenges = delegate; }

    // Signs the player in (or out) and sends the notification.
    void SignIn(const std::string& id, const std::string& name)
    {
        authenticated = true;
        playerID = id;
        alias = name;
        if (observer)
            observer();
    }
    void SignOut()
    {
        authenticated = false;
        if (observer)
            observer();
    }
    // Answers every waiting load with `held` (or the error), then every
    // waiting report (reports succeed and are held).
    void AnswerLoads(int32_t error = 0)
    {
        auto waiting = std::move(loads);
        loads.clear();
        for (auto& done : waiting)
            done(error ? std::vector<Achievement>() : held, error);
    }
    void AnswerReports(int32_t error = 0)
    {
        auto waiting = std::move(reportDone);
        reportDone.clear();
        for (auto& done : waiting)
            if (done)
                done(error);
    }
};

} // namespace platform::gamecenter

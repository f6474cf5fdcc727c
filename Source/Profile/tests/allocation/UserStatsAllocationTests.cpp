// The statistics' per-frame update allocates nothing (a test program of its
// own: it links the counting global operator new).

#include "ProfileManager.h"
#include "QuestProgress.h"
#include "UserProfile.h"
#include "UserStats.h"

#include "CountingNew.h"
#include "StandInRecord.h"

#include <gtest/gtest.h>

namespace {
// A tutorial runs while the answers say so.
class AnswerTutorials final : public TutorialHooks {
public:
    bool IsTutorialRunning() override { return standins::GetAnswers().tutorialRunning; }
    void StartTutorial(const char*, const char*) override {}
    bool StateToSave(TavStringT*) override { return false; }
};
} // namespace

TEST(UserStatsAllocationTest, TheFrameUpdateAllocatesNothing)
{
    standins::ResetAnswers();
    standins::GetAnswers().tutorialRunning = true;
    AnswerTutorials tutorials;
    ProfileManager::Initialise({.tutorials = &tutorials});
    UserStats::OnGameEvent(102, nullptr, 0); // a minigame runs
    UserStats::Update(1.0f / 30.0f);
    const uint64_t before = TavTest::newCalls();
    for (int i = 0; i < 10; ++i)
        UserStats::Update(1.0f / 30.0f);
    EXPECT_EQ(TavTest::newCalls() - before, 0u);
    ASSERT_NE(ProfileManager::GetProfile(), nullptr);
    EXPECT_GT(ProfileManager::GetProfile()->stats.ftueTime, 0.0f);
    ProfileManager::Deinitialise();
    standins::ResetAnswers();
}

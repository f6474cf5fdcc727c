/*
 * Checks how the emotion manager raises and fades its three emotions, picks the strongest and
 * cross-fades from one to the next. A recording host supplies flags and keeps the control
 * parameters the manager writes. Tests of the levels go through Update, which moves them over
 * time; tests of the choice set levels directly and call UpdateChoice, which leaves them as set.
 */
#include "Emotion/EmotionManager_Tumbo.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

class RecordingEmotionHost final : public EmotionHost {
public:
    bool HasUnionFlag(uint32_t flag) const override { return flags.count(flag) != 0; }
    void SetControlParameter(const char* name, float value) override
    {
        written[name] = value;
        // Counts repeated writes too, which the map can't show since it keeps the last value of a
        // name.
        ++writes;
    }
    std::set<uint32_t> flags;
    std::map<std::string, float> written;
    int32_t writes = 0;
};

constexpr float kDt = 1.0f / 60.0f;

struct EmotionFixture {
    EmotionFixture() { manager.Initialise(); }
    // Finds an emotion by type whatever its place in the manager. Ask only for anger, annoyed or
    // surprise: for another type the loop finds nothing and the first emotion comes back.
    Emotion& E(int32_t type)
    {
        for (int32_t i = 0; i < manager.GetEmotionCount(); ++i)
            if (manager.GetEmotion(i)->GetType() == type)
                return *manager.GetEmotion(i);
        return *manager.GetEmotion(0);
    }
    // Must stay above the manager, which is constructed from it: members are initialised in the
    // order they are declared.
    RecordingEmotionHost host;
    EmotionManager_Tumbo manager{host};
};

TEST(EmotionManager_Tumbo, NothingIsWrittenBeforeTheFirstNonZeroLevel)
{
    EmotionFixture f;
    for (int32_t i = 0; i < 5; ++i)
        f.manager.Update(kDt);
    EXPECT_EQ(f.host.writes, 0);
    EXPECT_EQ(f.manager.GetCurrentEmotion(), kEmotionNone);
    f.manager.ApplyStimulus(kEmotionAnger, EmotionStimulus{0.35f});
    f.manager.Update(kDt);
    EXPECT_EQ(f.host.written[EmotionManager_Tumbo::kCurrentEmotion], 0.0f);
    EXPECT_EQ(f.host.written.count(EmotionManager_Tumbo::kEmotionOverride), 1u);
    // No switch is running, so the next emotion must not be written at all. The check uses count
    // because indexing the map would add the name.
    EXPECT_EQ(f.host.written.count(EmotionManager_Tumbo::kNextEmotion), 0u);
}

TEST(EmotionManager_Tumbo, ASwitchNeedsOneAndAHalfTimesAndTakesTwentyFrames)
{
    EmotionFixture f;
    f.E(kEmotionAnger).SetLevel(0.4f);
    f.manager.UpdateChoice(kDt);
    ASSERT_EQ(f.manager.GetCurrentEmotion(), kEmotionAnger);
    // The bar is 1.5 times the current level: 1.5 * 0.4 = 0.6, so 0.59 starts nothing and 0.61
    // does.
    f.E(kEmotionAnnoyed).SetLevel(0.59f);
    f.manager.UpdateChoice(kDt);
    EXPECT_EQ(f.manager.GetNextEmotion(), kEmotionNone);
    f.E(kEmotionAnnoyed).SetLevel(0.61f);
    for (int32_t frame = 1; frame <= 19; ++frame) {
        f.manager.UpdateChoice(kDt);
        ASSERT_EQ(f.manager.GetNextEmotion(), kEmotionAnnoyed) << frame;
        // A third, stronger emotion does not redirect the switch.
        f.E(kEmotionSurprise).SetLevel(1.0f);
    }
    // Each frame adds 1/20, the starting frame included: 19 frames give 0.95 and the twentieth
    // completes the switch.
    EXPECT_NEAR(f.host.written[EmotionManager_Tumbo::kEmotionCrossFade], 0.95f, 1e-4f);
    f.manager.UpdateChoice(kDt);
    EXPECT_EQ(f.manager.GetCurrentEmotion(), kEmotionAnnoyed);
    EXPECT_EQ(f.manager.GetNextEmotion(), kEmotionNone);
    EXPECT_EQ(f.manager.GetCrossFade(), 0.0f);
    // Now the third one may start its own switch.
    f.manager.UpdateChoice(kDt);
    // Surprise at 1.0 clears the bar of 1.5 * 0.61 = 0.915, but had to wait for the running switch
    // to end.
    EXPECT_EQ(f.manager.GetNextEmotion(), kEmotionSurprise);
}

TEST(EmotionManager_Tumbo, TiesGoAngerThenAnnoyedThenSurprise)
{
    const struct {
        float anger, annoyed, surprise;
        int32_t expected;
    } cases[] = {{0.3f, 0.3f, 0.3f, kEmotionAnger}, {0.0f, 0.3f, 0.3f, kEmotionAnnoyed},
                 {0.0f, 0.0f, 0.3f, kEmotionSurprise}, {0.2f, 0.3f, 0.3f, kEmotionAnnoyed}};
    for (const auto& c : cases) {
        // A fresh manager per case: with an emotion already current, a tie would never reach the
        // 1.5 times needed to switch.
        EmotionFixture f;
        f.E(kEmotionAnger).SetLevel(c.anger);
        f.E(kEmotionAnnoyed).SetLevel(c.annoyed);
        f.E(kEmotionSurprise).SetLevel(c.surprise);
        f.manager.UpdateChoice(kDt);
        EXPECT_EQ(f.manager.GetCurrentEmotion(), c.expected);
    }
}

TEST(Emotions, EachRisesAndFadesAtItsOwnRate)
{
    EmotionFixture f;
    // Annoyance: up to 0.5 while grabbed, even after a stimulus to 1.
    f.host.flags.insert(80);
    for (int32_t i = 0; i < 60; ++i)
        f.manager.Update(kDt);
    EXPECT_FLOAT_EQ(f.manager.GetEmotionLevel(kEmotionAnnoyed), 0.5f);
    f.manager.ApplyStimulus(kEmotionAnnoyed, EmotionStimulus{0.8f});
    // The stimulus shows at once, before any Update. The next Update drops the level straight to
    // the 0.5 that flag 80 holds it at.
    EXPECT_FLOAT_EQ(f.manager.GetEmotionLevel(kEmotionAnnoyed), 1.0f);
    f.manager.Update(kDt);
    EXPECT_FLOAT_EQ(f.manager.GetEmotionLevel(kEmotionAnnoyed), 0.5f);
    // Anger: a stimulus at once, fading at 0.5 per second.
    f.manager.ApplyStimulus(kEmotionAnger, EmotionStimulus{0.35f});
    f.manager.Update(0.1f);
    // 0.35 - 0.5 * 0.1 = 0.30.
    EXPECT_NEAR(f.manager.GetEmotionLevel(kEmotionAnger), 0.30f, 1e-6f);
    // Surprise: by 0.1 dt towards the frame's strongest stimulus, then back.
    f.manager.ApplyStimulus(kEmotionSurprise, EmotionStimulus{0.2f});
    f.manager.ApplyStimulus(kEmotionSurprise, EmotionStimulus{1.0f});
    f.manager.Update(kDt);
    // The stimuli of one frame don't add up: the target is 1.0, and one frame moves the level by
    // only 0.1 / 60, about 0.0017.
    EXPECT_NEAR(f.manager.GetEmotionLevel(kEmotionSurprise), 0.1f * kDt, 1e-7f);
    f.manager.Update(kDt);
    EXPECT_NEAR(f.manager.GetEmotionLevel(kEmotionSurprise), 0.0f, 1e-7f);
    // No class, no level.
    EXPECT_EQ(f.manager.GetEmotionLevel(kEmotionBored), 0.0f);
    EXPECT_EQ(f.manager.GetEmotionLevel(kEmotionNone), 0.0f);
    f.manager.Reset();
    EXPECT_EQ(f.manager.GetEmotionLevel(kEmotionAnger), 0.0f);
}

TEST(EmotionManager_Tumbo, APhysicalFaceFadesTheIntensityOut)
{
    EmotionFixture f;
    f.E(kEmotionAnger).SetLevel(1.0f);
    for (int32_t i = 0; i < 30; ++i)
        f.manager.UpdateChoice(kDt);
    EXPECT_NEAR(f.manager.GetCurrentIntensity(), 1.0f, 1e-5f);
    f.host.flags.insert(111);
    f.manager.UpdateChoice(kDt);
    // Flag 111 takes off 0.05 in a frame, while the override is still at full strength.
    EXPECT_NEAR(f.manager.GetCurrentIntensity(), 0.95f, 1e-5f);
    EXPECT_NEAR(f.host.written[EmotionManager_Tumbo::kEmotionOverride], 1.0f, 1e-5f);
}

TEST(EmotionManager_Tumbo, ShutdownDeletesTheEmotions)
{
    EmotionFixture f;
    EXPECT_EQ(f.manager.GetEmotionCount(), 3);
    f.manager.Shutdown();
    EXPECT_EQ(f.manager.GetEmotionCount(), 0);
    // Asking for a level stays allowed after Shutdown and gives 0.
    EXPECT_EQ(f.manager.GetEmotionLevel(kEmotionAnger), 0.0f);
}

} // namespace

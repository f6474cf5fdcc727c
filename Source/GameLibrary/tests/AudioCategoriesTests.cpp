/*
 * Exercises mute, pause, volume and timed fades of named sound categories on the test bundle's
 * audio. Setters answer 1 for a change and 0 for a repeat or an unknown name. Fades move only when
 * Update is called, so the tests choose the time steps and compare the volume after each one.
 */
#include "AudioTestBundle.h"

#include "Audio/AudioCategories.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using AudioCategoriesTest = audiotest::AudioBundle;
// One frame at 60 per second, so a fade of 0.15 s lasts nine of them.
constexpr float kFrame = 1.0f / 60.0f;

TEST_F(AudioCategoriesTest, MuteAndPauseReportOnlyChanges)
{
    EXPECT_EQ(AudioCategories::SetMuted("music", true), 1);
    EXPECT_EQ(AudioCategories::SetMuted("music", true), 0);
    EXPECT_EQ(AudioCategories::IsMuted("music"), 1);
    EXPECT_EQ(AudioCategories::SetMuted("music", false), 1);
    EXPECT_EQ(AudioCategories::SetPaused("SFX", true), 1);
    EXPECT_EQ(AudioCategories::SetPaused("SFX", true), 0);
    EXPECT_EQ(AudioCategories::IsPaused("SFX"), 1);
}

TEST_F(AudioCategoriesTest, AMutedCategoryIsSilentInTheMix)
{
    TavSoundEventHandle* loop = TavSoundEvent::CreateEvent(AudioManager::FindProject("Game"), "sfx/loop");
    ASSERT_NE(loop, nullptr);
    TavSoundEvent::Start(loop);
    ASSERT_EQ(AudioCategories::SetMuted("SFX", true), 1);
    // Room for 1024 stereo frames. The loop is already started when the mute comes, so the first
    // block may still carry sound while the gain falls; the second overwrites it and must be zero
    // throughout.
    std::vector<float> out(2048);
    ASSERT_EQ(TavSound::GetSystem()->Render(out.data(), 1024), platform::audio::Result::Ok);  // the gain ramp
    ASSERT_EQ(TavSound::GetSystem()->Render(out.data(), 1024), platform::audio::Result::Ok);
    for (float s : out)
        ASSERT_EQ(s, 0.0f);
}

TEST_F(AudioCategoriesTest, AFadeOutStepsDownFromTheCurrentVolumeAndPausesAtTheEnd)
{
    ASSERT_EQ(AudioCategories::FadeCategory("SFX", AudioCategories::kFadeOut, 0.15f), 1);
    float previous = 1.0f;
    int32_t zeroAt = 0;
    // Stops at the first frame with zero volume; twelve frames leave some room beyond the expected
    // nine.
    for (int32_t frame = 1; frame <= 12 && !zeroAt; ++frame) {
        AudioCategories::Update(kFrame);
        const float volume = AudioCategories::GetVolume("SFX");
        if (volume > 0.0f) {
            // Each frame takes (1/60) / 0.15 = 1/9 of the full volume, and the category must not
            // pause while anything is still audible.
            EXPECT_NEAR(previous - volume, 1.0f / 9.0f, 0.01f) << "frame " << frame;
            EXPECT_EQ(AudioCategories::IsPaused("SFX"), 0);
        } else {
            zeroAt = frame;
        }
        previous = volume;
    }
    // Nine steps add up to 0.15 s, but float rounding can leave a tiny rest that needs a tenth.
    EXPECT_TRUE(zeroAt == 9 || zeroAt == 10) << zeroAt;
    EXPECT_EQ(AudioCategories::IsPaused("SFX"), 1);
    // A paused category refuses another fade-out; a fade-in resumes it at 0.
    EXPECT_EQ(AudioCategories::FadeCategory("SFX", AudioCategories::kFadeOut, 0.15f), 0);
    EXPECT_EQ(AudioCategories::FadeCategory("SFX", AudioCategories::kFadeIn, 0.5f), 1);
    EXPECT_EQ(AudioCategories::IsPaused("SFX"), 0);
    EXPECT_EQ(AudioCategories::GetVolume("SFX"), 0.0f);
    // Half of the 0.5 s fade, so half the volume; the second step completes it.
    AudioCategories::Update(0.25f);
    EXPECT_NEAR(AudioCategories::GetVolume("SFX"), 0.5f, 1e-5f);
    AudioCategories::Update(0.25f);
    EXPECT_GE(AudioCategories::GetVolume("SFX"), 1.0f);
}

TEST_F(AudioCategoriesTest, RepeatedRequestsDoNotRestartAndTheOtherDirectionGoesOnFromTheVolume)
{
    AudioCategories::FadeCategory("SFX", AudioCategories::kFadeOut, 1.0f);
    // Asking for the same fade before each step must not reset its timer: four steps of 0.1 s out
    // of 1 s leave 0.6.
    for (int32_t i = 0; i < 4; ++i) {
        AudioCategories::FadeCategory("SFX", AudioCategories::kFadeOut, 1.0f);
        AudioCategories::Update(0.1f);
    }
    EXPECT_NEAR(AudioCategories::GetVolume("SFX"), 0.6f, 1e-5f) << "a restart every frame would stay at 0.9";
    // The fade-in's own ramp starts at 0, but the volume never drops to meet it. After 0.1 s the
    // ramp is at 0.1 and the volume holds 0.6; after another 0.6 s the ramp reaches 0.7 and the
    // volume follows.
    AudioCategories::FadeCategory("SFX", AudioCategories::kFadeIn, 1.0f);
    AudioCategories::Update(0.1f);
    EXPECT_NEAR(AudioCategories::GetVolume("SFX"), 0.6f, 1e-5f) << "rises from 0.6, not from the timer's 0.1";
    AudioCategories::Update(0.6f);
    EXPECT_NEAR(AudioCategories::GetVolume("SFX"), 0.7f, 1e-5f);
    // A category at full volume is not faded in at all.
    EXPECT_EQ(AudioCategories::FadeCategory("UI", AudioCategories::kFadeIn, 1.0f), 1);
    // A ramp applied from 0 would show 0.1 here.
    AudioCategories::Update(0.1f);
    EXPECT_EQ(AudioCategories::GetVolume("UI"), 1.0f);
}

TEST_F(AudioCategoriesTest, UnknownNamesAnswerZero)
{
    EXPECT_EQ(AudioCategories::SetMuted("nothing", true), 0);
    EXPECT_EQ(AudioCategories::SetPaused("nothing", true), 0);
    EXPECT_EQ(AudioCategories::SetVolume("nothing", 0.5f), 0);
    EXPECT_EQ(AudioCategories::StopEvents("nothing"), 0);
    EXPECT_EQ(AudioCategories::FadeCategory("nothing", AudioCategories::kFadeOut, 1.0f), 0);
    EXPECT_EQ(AudioCategories::FadeCategory("nothing", AudioCategories::kFadeIn, 1.0f), 0);
    EXPECT_EQ(AudioCategories::FadeIn("nothing", 1.0f), 0);
    // The same answer as for a known category that is not paused, so 0 does not tell the two
    // apart.
    EXPECT_EQ(AudioCategories::IsPaused("nothing"), 0);
}

} // namespace

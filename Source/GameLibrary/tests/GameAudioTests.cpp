/*
 * Drives GameAudio frame by frame and checks what each frame does to the mute, pause and volume of
 * the audio categories. A test changes the fields of a World object, calls UpdateAmbience, which
 * reads them through the Inputs interface, and then looks at AudioCategories. That state is static
 * and not owned by a test, so the fixture starts and ends GameAudio around each one. Initialise
 * leaves every category muted, so most tests run one update first to reach the audible state they
 * begin from.
 */
#include "AudioTestBundle.h"

#include "Audio/AudioCategories.h"
#include "Audio/AudioEventList.h"
#include "Audio/AudioListeners.h"
#include "Audio/GameAudio.h"

#include "TavAppCallback.h"
#include "TavJSON.h"

#include <cstring>

#include <gtest/gtest.h>

namespace {

// The defaults describe ordinary play: a profile with both switches on, no advertisement and no
// pause. One update with them unmutes all five categories the tests look at.
class World final : public GameAudio::Inputs {
public:
    bool advertising = false;
    bool profile = true;
    bool soundEffects = true;
    bool music = true;
    bool paused = false;
    int32_t uiMuteCalls = 0;

    bool IsAdvertisingBusy() override { return advertising; }
    // Both switches are written even when there is no profile; the return value alone tells the
    // caller whether they count.
    bool GetOptions(bool* outEffects, bool* outMusic) override
    {
        *outEffects = soundEffects;
        *outMusic = music;
        return profile;
    }
    bool IsWorldPaused() override { return paused; }
    bool GetCamera(float outPosition[3], float outOrientation[4]) override
    {
        // The three coordinates differ, so a test that finds 3 in position[2] knows the axes were
        // not mixed up.
        const float p[3] = {1, 2, 3}, q[4] = {0, 0, 0, 1};
        for (int i = 0; i < 3; ++i)
            outPosition[i] = p[i];
        for (int i = 0; i < 4; ++i)
            outOrientation[i] = q[i];
        return true;
    }
    const char* GetMusicCueName() override { return "theme"; }
    // Counts the calls and ignores the flag, so a test learns that the UI was told but not what it
    // was told.
    void SetUiSoundMuted(bool) override { ++uiMuteCalls; }
};

class GameAudioTest : public audiotest::AudioBundle {
protected:
    void SetUp() override
    {
        AudioBundle::SetUp();
        AudioCategories::Release();  // GameAudio makes them
        // The inputs must be in place before Initialise, since the cue they name can already be
        // begun before the first update.
        GameAudio::SetInputs(&world);
        GameAudio::Initialise();
    }
    void TearDown() override
    {
        // GameAudio ends while its inputs are still set, and only then is the pointer to this
        // fixture's world withdrawn.
        GameAudio::Deinitialise();
        GameAudio::SetInputs(nullptr);
        AudioBundle::TearDown();
    }
    static bool AllMuted()
    {
        for (const char* name : {"ambience", "music", "SFX", "UI", "VO_Tumbo"})
            if (!AudioCategories::IsMuted(name))
                return false;
        return true;
    }
    // Not the opposite of AllMuted: with only SFX muted, both return false.
    static bool NoneMuted()
    {
        for (const char* name : {"ambience", "music", "SFX", "UI", "VO_Tumbo"})
            if (AudioCategories::IsMuted(name))
                return false;
        return true;
    }

    World world;
};

TEST_F(GameAudioTest, NothingIsHeardUntilTheFirstUpdateAppliesTheOptions)
{
    EXPECT_TRUE(AllMuted());
    EXPECT_EQ(AudioListeners::GetActiveCount(), 1);
    EXPECT_EQ(AudioManager::BeginCue("theme"), 1) << "the level's cue was created";
    GameAudio::UpdateAmbience(1.0f / 60.0f);
    EXPECT_TRUE(NoneMuted());
    EXPECT_EQ(world.uiMuteCalls, 1);
    EXPECT_EQ(AudioListeners::Get(0)->position[2], 3.0f) << "listener 0 follows the camera";
    // The switch is polled, so the change takes effect at the next update, and it leaves the music
    // as it was.
    world.soundEffects = false;
    GameAudio::UpdateAmbience(1.0f / 60.0f);
    EXPECT_EQ(AudioCategories::IsMuted("SFX"), 1);
    EXPECT_EQ(AudioCategories::IsMuted("music"), 0);
}

// Every step here is 0 seconds long, so the mute and its end must both take effect within a single
// update, without a fade.
TEST_F(GameAudioTest, AnAdvertisementMutesEverythingUntilItEnds)
{
    GameAudio::UpdateAmbience(0.0f);
    world.advertising = true;
    GameAudio::UpdateAmbience(0.0f);
    EXPECT_TRUE(AllMuted());
    world.advertising = false;
    GameAudio::UpdateAmbience(0.0f);
    EXPECT_TRUE(NoneMuted());
}

// The world's music switch stays on throughout, so the mute can only come from the other audio
// reported by the kit.
TEST_F(GameAudioTest, OtherAudioKeepsTheMusicMutedWhateverTheSwitch)
{
    TavSoundEvent::GetKit()->SetOtherAudioPlaying(true);
    GameAudio::UpdateAmbience(0.0f);
    EXPECT_EQ(AudioCategories::IsMuted("music"), 1);
    EXPECT_EQ(AudioCategories::IsMuted("SFX"), 0);
    TavSoundEvent::GetKit()->SetOtherAudioPlaying(false);
    GameAudio::UpdateAmbience(0.0f);
    EXPECT_EQ(AudioCategories::IsMuted("music"), 0);
}

TEST_F(GameAudioTest, AWorldPauseFadesTheEffectsOutAndItsEndFadesThemBackIn)
{
    GameAudio::UpdateAmbience(0.0f);
    world.paused = true;
    // Eight frames are 8/60, about 0.133 s, still short of the 0.15 s fade: the volume is above 0,
    // and the category is not paused before the fade has ended.
    for (int32_t i = 0; i < 8; ++i)
        GameAudio::UpdateAmbience(1.0f / 60.0f);
    EXPECT_GT(AudioCategories::GetVolume("SFX"), 0.0f);
    EXPECT_EQ(AudioCategories::IsPaused("SFX"), 0);
    // Nine frames make 0.15 s exactly, but the rounded float sum may fall just below it, so a
    // tenth is run.
    GameAudio::UpdateAmbience(1.0f / 60.0f);
    GameAudio::UpdateAmbience(1.0f / 60.0f);  // 0.15 s reached on the 9th or 10th frame
    for (const char* name : {"SFX", "VO_Tumbo"}) {
        EXPECT_LE(AudioCategories::GetVolume(name), 0.0f) << name;
        EXPECT_EQ(AudioCategories::IsPaused(name), 1) << name;
    }
    EXPECT_EQ(AudioCategories::GetVolume("ambience"), 1.0f) << "the ambience is not paused with the world";
    world.paused = false;
    // The way back takes 0.5 s, longer than the way out: 0.25 s gives 0.5 and the next 0.25 s
    // gives 1. The pause is lifted at the first of these updates, so the rise can be heard.
    GameAudio::UpdateAmbience(0.25f);
    EXPECT_EQ(AudioCategories::IsPaused("SFX"), 0);
    EXPECT_NEAR(AudioCategories::GetVolume("SFX"), 0.5f, 1e-5f) << "resumed at 0, half way after 0.25 s";
    GameAudio::UpdateAmbience(0.25f);
    EXPECT_GE(AudioCategories::GetVolume("VO_Tumbo"), 1.0f);
}

TEST_F(GameAudioTest, BackgroundAndForegroundMuteEverythingUntilTheNextUpdate)
{
    GameAudio::UpdateAmbience(0.0f);
    TavAppCallbackData data{};
    for (int32_t event : {kTavAppEventEnteredBackground, kTavAppEventEnteringForeground}) {
        // The event reaches GameAudio through the application callback, and the mutes are checked
        // before any update runs. The update that closes each pass makes the next event start from
        // unmuted categories.
        TavAppCallback::Call(event, &data);
        EXPECT_TRUE(AllMuted()) << event;
        GameAudio::UpdateAmbience(0.0f);
        EXPECT_TRUE(NoneMuted()) << event;
    }
}

// World still reports both switches as on, but without a profile they are not applied and the
// mutes set by Initialise remain.
TEST_F(GameAudioTest, WithoutAProfileTheMutesStay)
{
    world.profile = false;
    GameAudio::UpdateAmbience(0.0f);
    EXPECT_TRUE(AllMuted());
}

} // namespace

namespace {

TEST_F(GameAudioTest, TheLevelsListPlaysAndTheMainStatesExitStopsAllButTheMusic)
{
    AudioEventList list;
    const char* json = R"({"AUDIO_EVENTS": [{"EVENT": "Ambience", "TAG": "Wind"}, {"EVENT": "Hum", "TAG": "Loop"}]})";
    TavJSON document;
    ASSERT_EQ(document.Parse(json, std::strlen(json)), 1);
    ASSERT_EQ(AudioEventList::Load(document.GetRoot(), &list), 1);
    // Counted first because only the difference matters: the list has two entries, so two more
    // must be living afterwards.
    const int32_t before = Living();
    GameAudio::PlayEventList(&list, 1);  // created, not started
    EXPECT_EQ(Living(), before + 2);
    EXPECT_EQ(platform::audio::testing::LastPlayingVoices(*TavSound::GetSystem()), 0);
    // No update has run in this test, so the categories are still muted; the voices counted below
    // are playing whether or not they can be heard.
    GameAudio::PlayEventList(&list, 0);
    Render(1024);
    EXPECT_EQ(platform::audio::testing::LastPlayingVoices(*TavSound::GetSystem()), 2);
    GameAudio::StopCategoryEvents();
    // The stop gets a long render and a system update to take effect before the voices are counted
    // again.
    Render(4096);
    TavSound::Update();
    Render(1024);
    EXPECT_EQ(platform::audio::testing::LastPlayingVoices(*TavSound::GetSystem()), 0);
}

} // namespace

/*
 * The test runs the game's audio for 80 frames so that buffers can reach their working size, then
 * runs 80 more and requires that operator new was not called. A small World object supplies the
 * options, the pause state and the camera that GameAudio asks for.
 */
#include "../AudioTestBundle.h"

#include "Audio/AudioEventList.h"
#include "Audio/AudioListeners.h"
#include "Audio/GameAudio.h"
#include "Audio/ObjectAudio.h"

#include "CountingNew.h"
#include "TavJSON.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class World final : public GameAudio::Inputs {
public:
    bool paused = false;

    bool GetOptions(bool* outEffects, bool* outMusic) override
    {
        *outEffects = *outMusic = true;
        return true;
    }
    bool IsWorldPaused() override { return paused; }
    bool GetCamera(float outPosition[3], float outOrientation[4]) override
    {
        for (int i = 0; i < 3; ++i)
            outPosition[i] = 1.0f;
        outOrientation[0] = outOrientation[1] = outOrientation[2] = 0.0f;
        outOrientation[3] = 1.0f;
        return true;
    }
};

using GameAudioAllocationTest = audiotest::AudioBundle;

// A frame of the main game's audio: the switches (with the world pausing and
// resuming, so the fades run both ways), an owner's cooldowns and the
// manager's update.
TEST_F(GameAudioAllocationTest, AWarmFrameOfTheGamesAudioAllocatesNothing)
{
    AudioCategories::Release();
    World world;
    GameAudio::SetInputs(&world);
    GameAudio::Initialise();
    ObjectAudio audio;
    AudioEventList list;
    const char* json = R"({"AUDIO_EVENTS": [{"EVENT": "Bang", "TAG": "Hit", "ELIGIBILITY_ELAPSE_TIME": 0.1}]})";
    TavJSON document;
    ASSERT_EQ(document.Parse(json, std::strlen(json)), 1);
    ASSERT_EQ(AudioEventList::Load(document.GetRoot(), &list), 1);
    audio.AddAudioEvents(list);

    const auto frames = [&](int32_t count) {
        for (int32_t i = 0; i < count; ++i) {
            // The state flips every 20 frames: 0 to 19 run, 20 to 39 are paused, and so on. A run
            // of 80 ends paused and the next starts unpaused, so both directions are met in the
            // measured part as well.
            world.paused = (i / 20) % 2 == 1;
            GameAudio::UpdateAmbience(1.0f / 60.0f);
            ObjectAudio::Update(&audio, 1.0f / 60.0f);
            AudioManager::Update();
        }
    };
    frames(80);
    const uint64_t before = TavTest::newCalls();
    frames(80);
    EXPECT_EQ(TavTest::newCalls() - before, 0u);
    // Shows that the frames did real work, as the camera's position reached the listener.
    EXPECT_EQ(AudioListeners::Get(0)->position[0], 1.0f);

    GameAudio::Deinitialise();
    // World is a local object, so the pointer must be cleared before it goes out of scope.
    GameAudio::SetInputs(nullptr);
}

} // namespace

/*
 * Checks event lists, an object's audio component, the audio manager and the listener table, with
 * much of the input incomplete, repeated or refused. A played event passes through three lookups:
 * the object's EVENT gives a TAG, the manager's table gives the TAG a project path, and the
 * project holds the sound. The manager tests run on the bundle fixture, which has loaded the
 * manager before the test body starts. The list and listener tests need no sound system and set up
 * their own data.
 */
#include "AudioTestBundle.h"

#include "Audio/Audio3dContainer.h"
#include "Audio/AudioEvent.h"
#include "Audio/AudioEventList.h"
#include "Audio/AudioListeners.h"
#include "Audio/AudioPlayFlags.h"
#include "Audio/ObjectAudio.h"
#include "Audio/ScaleformAudio.h"

#include "TavJSON.h"
#include "TavMatrix.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using AudioManagerTest = audiotest::AudioBundle;

// A parse error is reported here with the offending text, but the load still runs and its answer
// is returned. The document is gone on return, while callers go on reading the list.
int32_t LoadList(const char* json, AudioEventList* list)
{
    TavJSON document;
    EXPECT_EQ(document.Parse(json, std::strlen(json)), 1) << json;
    return AudioEventList::Load(document.GetRoot(), list);
}

TEST(AudioEventListTest, LoadAnswersForTheWholeListAndKeepsTheGoodEntries)
{
    // The result speaks for the whole list, the entry count for what was kept. In the third case
    // Bounce is good, Pop has no TAG, the next has no EVENT and 7 is not an object: result 0, 1
    // entry. An empty array succeeds, a missing one does not.
    struct Case {
        const char* json;
        int32_t result;
        size_t entries;
    } cases[] = {
        {R"({"OTHER": []})", 0, 0},
        {R"({"AUDIO_EVENTS": []})", 1, 0},
        {R"({"AUDIO_EVENTS": [{"EVENT": "Bounce", "TAG": "Hit"}, {"EVENT": "Pop"}, {"TAG": "Hit"}, 7]})", 0, 1},
        {R"({"AUDIO_EVENTS": [{"EVENT": "B", "TAG": "x"}, {"EVENT": "A", "TAG": "y"}, {"EVENT": "B", "TAG": "z"}]})", 1,
         3},
    };
    for (const Case& c : cases) {
        AudioEventList list;
        EXPECT_EQ(LoadList(c.json, &list), c.result) << c.json;
        EXPECT_EQ(list.GetEntries().size(), c.entries) << c.json;
    }
    AudioEventList list;
    LoadList(R"({"AUDIO_EVENTS": [{"EVENT": "B", "TAG": "x", "CONTAINER": "Default", "ELIGIBILITY_ELAPSE_TIME": 1.5},
                                  {"EVENT": "A", "TAG": "y"}, {"EVENT": "B", "TAG": "z"}]})",
             &list);
    // Entries are ordered by hashed key, not by name. Neighbours may be equal because B occurs
    // twice.
    for (size_t i = 1; i < list.GetEntries().size(); ++i)
        EXPECT_LE(list.GetEntries()[i - 1].key, list.GetEntries()[i].key);
    const AudioEventListEntry* b = AudioEventList::Find(&list, TavHashId("B"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->tag, TavHashId("x")) << "equal EVENTs keep file order";
    EXPECT_EQ(b->container, TavHashId("Default"));
    EXPECT_FLOAT_EQ(b->cooldown, 1.5f);
    EXPECT_TRUE(AudioEventList::Find(&list, TavHashId("A"))->container.IsNull());
    EXPECT_EQ(AudioEventList::Find(&list, TavHashId("C")), nullptr);
}

TEST_F(AudioManagerTest, TheFirstListAddedWinsAndAMissingContainerIsNone)
{
    ObjectAudio audio;
    Audio3dContainer* container = audio.CreateAudio3dContainer(TavHashId("Default"), false);
    AudioEventList objectList, defaults;
    LoadList(R"({"AUDIO_EVENTS": [{"EVENT": "Bounce", "TAG": "Hit", "CONTAINER": "Default",
                                    "ELIGIBILITY_ELAPSE_TIME": 2}, {"EVENT": "Plain", "TAG": "Hit"}]})",
             &objectList);
    // Bounce is in both lists with different tags, so the tag found later tells which list won.
    // Extra is new here and must still be added.
    LoadList(R"({"AUDIO_EVENTS": [{"EVENT": "Bounce", "TAG": "Loop"}, {"EVENT": "Extra", "TAG": "Loop"}]})",
             &defaults);
    audio.AddAudioEvents(objectList);
    audio.AddAudioEvents(defaults);
    AudioEvent* bounce = ObjectAudio::FindEvent(&audio, TavHashId("Bounce"));
    ASSERT_NE(bounce, nullptr);
    EXPECT_EQ(bounce->GetSoundId(), TavHashId("Hit"));
    EXPECT_EQ(bounce->GetContainer(), container);
    EXPECT_FLOAT_EQ(bounce->GetCooldown().GetDuration(), 2.0f);
    EXPECT_EQ(ObjectAudio::FindEvent(&audio, TavHashId("Plain"))->GetContainer(), nullptr);
    EXPECT_NE(ObjectAudio::FindEvent(&audio, TavHashId("Extra")), nullptr);
    // Played through the container, a sound joins it; a plain one does not.
    ASSERT_NE(ObjectAudio::PlayEvent(&audio, TavHashId("Bounce"), 0), nullptr);
    ASSERT_NE(ObjectAudio::PlayEvent(&audio, TavHashId("Plain"), 0), nullptr);
    EXPECT_EQ(container->GetMemberCount(), 1u);
    // A null component does nothing.
    EXPECT_EQ(ObjectAudio::PlayEvent(nullptr, TavHashId("Bounce"), 0), nullptr);
    EXPECT_EQ(ObjectAudio::StopEvent(nullptr, TavHashId("Bounce"), true), 0);
    EXPECT_FALSE(ObjectAudio::HasActiveEvent(nullptr, TavHashId("Bounce")));
}

TEST_F(AudioManagerTest, TheListFileLoadsTheProjectAndEveryEventFileEntry)
{
    EXPECT_EQ(m_loaded, 1);
    EXPECT_EQ(AudioManager::GetProjectCount(), 1);
    EXPECT_NE(AudioManager::FindProject("Game"), nullptr);
    // Nine entries in Events.json plus one in More.json: the repeated Hit counts twice, and
    // Missing counts although the project has no such path.
    EXPECT_EQ(AudioManager::GetSoundCount(), 10) << "\"Hit\" is in both event files";
    const TavHashId hit("Hit"), missing("Missing"), unknown("Unknown");
    EXPECT_NE(AudioManager::CreateEvent(&hit, 0), nullptr);
    EXPECT_EQ(AudioManager::CreateEvent(&missing, 0), nullptr) << "the project lacks the event";
    EXPECT_EQ(AudioManager::CreateEvent(&unknown, 0), nullptr) << "not in the table";
    EXPECT_EQ(AudioManager::CreateEvent(nullptr, 0), nullptr);
}

TEST_F(AudioManagerTest, AnIncompleteListFileLoadsWhatItCanAndSaysSo)
{
    // The project entry has NAME in place of FILE_NAME, so the answer is 0, yet the nine entries
    // of Events.json are still read.
    audiotest::WriteFile(m_temp.Path() / "res" / "Media" / "Audio" / "Bad.json",
                         R"({"FEV_FILES": [{"NAME": "x"}], "JSON_FILES": [{"FILE_NAME": "Events.json"}]})");
    AudioManager::Deinitialise();
    EXPECT_EQ(AudioManager::Initialise("Media/Audio/", "Bad.json"), 0);
    EXPECT_EQ(AudioManager::GetSoundCount(), 9);
    AudioManager::Deinitialise();
    EXPECT_EQ(AudioManager::Initialise("Media/Audio/", "None.json"), 0);
    EXPECT_EQ(AudioManager::GetProjectCount(), 0);
}

TEST_F(AudioManagerTest, UnstartedOnRequestAndARefusedStartIsNeverHeardLater)
{
    const TavHashId loop("Loop"), refused("Refused");
    TavSoundEventHandle* unstarted = AudioManager::CreateEvent(&loop, kAudioPlayUnstarted);
    ASSERT_NE(unstarted, nullptr);
    EXPECT_EQ(unstarted->playing, 0);
    TavSoundEventHandle* first = AudioManager::CreateEvent(&refused, 0);
    ASSERT_NE(first, nullptr);
    // Counted while the first loop holds its one allowed playback and before the refused attempt,
    // so it is the ceiling for the check at the end.
    const int32_t living = Living();
    EXPECT_EQ(AudioManager::CreateEvent(&refused, 0), nullptr) << "its start is refused at the limit";
    // Stopping the first loop frees the slot. The updates and rendering that follow give a start
    // that was wrongly kept waiting the chance to happen.
    TavSoundEvent::Stop(first, true);
    for (int32_t i = 0; i < 3; ++i) {
        TavSound::Update();
        Render(1024);
    }
    TavSound::Update();
    EXPECT_LE(Living(), living) << "nothing restarted the refused loop";
}

TEST_F(AudioManagerTest, CuesAreKeptByName)
{
    // The project has a cue of this name, but after ReleaseCues it can no longer begin, so
    // BeginCue depends on the cues created through the manager.
    AudioManager::CreateCue("theme");
    EXPECT_EQ(AudioManager::BeginCue("theme"), 1);
    EXPECT_EQ(AudioManager::BeginCue("other"), 0);
    AudioManager::EndAllCues();
    AudioManager::ReleaseCues();
    EXPECT_EQ(AudioManager::BeginCue("theme"), 0);
}

TEST_F(AudioManagerTest, TheUiComponentComesFromItsFile)
{
    // SCREENTAP resolves through the manager's table to ui/tap. SCROLL is not in this file, so
    // playing it gives null.
    audiotest::WriteFile(m_temp.Path() / "res" / "Media" / "UI" / "UiAudio.json",
                         R"({"AUDIO_EVENTS": [{"EVENT": "SCREENTAP", "TAG": "SCREENTAP"}]})");
    EXPECT_EQ(AudioManager::InitialiseScaleformAudio("Media/UI/UiAudio.json"), 1);
    ObjectAudio* ui = AudioManager::GetScaleformAudio();
    ASSERT_NE(ui, nullptr);
    EXPECT_NE(ObjectAudio::PlayEvent(ui, TavHashId("SCREENTAP"), 0), nullptr);
    EXPECT_EQ(ObjectAudio::PlayEvent(ui, TavHashId("SCROLL"), 0), nullptr);
    EXPECT_EQ(AudioManager::InitialiseScaleformAudio("Media/UI/None.json"), 0);
}

// What the sound system would be sent.
class SentListeners final : public AudioListeners::Sink {
public:
    void SetCount(int32_t n) override { count = n; }
    void SetAttributes(int32_t index, const TavMatrix& m, const float*) override
    {
        // The size follows the last index sent, so it also checks the order: sending 1 and then 0
        // would leave one transform instead of two.
        transforms.resize(static_cast<size_t>(index) + 1);
        transforms[static_cast<size_t>(index)] = m;
    }
    // Starts at -1 so that a count never sent differs from a count of zero.
    int32_t count = -1;
    std::vector<TavMatrix> transforms;
};

TEST(AudioListenersTest, OnlyActiveListenersAreSentRenumberedInTableOrder)
{
    AudioListeners::Initialise();
    AudioListeners::Enable(0);
    AudioListeners::Enable(2);
    AudioListeners::Enable(2);
    EXPECT_EQ(AudioListeners::GetActiveCount(), 2);
    EXPECT_EQ(AudioListeners::Get(1)->active, 0);
    AudioListener* second = AudioListeners::Get(2);
    const float q[4] = {0.0f, 0.7071068f, 0.0f, 0.7071068f};  // a quarter turn about y
    for (int i = 0; i < 4; ++i)
        second->orientation[i] = q[i];
    second->position[0] = 5.0f;
    SentListeners sent;
    AudioListeners::Update(sent);
    EXPECT_EQ(sent.count, 2);
    ASSERT_EQ(sent.transforms.size(), 2u);
    // Listener 2 arrives as index 1, because the inactive listener 1 takes no number.
    const TavMatrix& m = sent.transforms[1];
    // Rows are the turned axes, and the last row is the position. With y and w both 0.7071068 the
    // first diagonal term is 1 - 2 * 0.5 = 0, and x turns to -z, which gives 0, 0, -1.
    const float expected[4][4] = {{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {5, 0, 0, 1}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(m.rows[r][c], expected[r][c], 1e-6f) << r << "," << c;
    EXPECT_EQ(sent.transforms[0].rows[0][0], 1.0f) << "listener 0 unrotated";
    AudioListeners::Disable(0);
    AudioListeners::Disable(0);
    EXPECT_EQ(AudioListeners::GetActiveCount(), 1);
    AudioListeners::Release();
}

} // namespace

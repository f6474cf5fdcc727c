/*
 * Runs the sound event and music layers for real, on bank and project files written to a temporary
 * folder, with a capture output that hands the mixed samples back. Each fixture test starts the
 * file system, the sound system and a small project, then drives events or cues through the engine
 * calls. It checks three things: the engine's record, the kit's own view of the instance, and the
 * level of the rendered sound. Time passes only through Render, and finishes and restarts are
 * carried out in TavSound::Update, so the order of these calls decides what a test sees.
 */
#include "TavSoundEvent.h"
#include "TavSoundMusic.h"

#include "AudioBankWriter.h"
#include "TavAppCallback.h"
#include "TavFile.h"
#include "TavMatrix.h"
#include "TempDir.h"
#include "platform/audio/Testing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace aw = audiowriter;
namespace pa = platform::audio;

namespace {

// The events differ in what happens at their limit. "sfx/single" and "sfx/singleshot" allow one
// playback and name no limit behaviour, so a second create steals the first; "sfx/limited" asks
// for "fail", so a second create is refused. Load 1 marks a bank held in memory, load 0 one that
// is streamed. Tests index the banks by their order here.
const char* const kProject = R"({"project": "Game",
  "banks": [{"name": "sfx", "load": 1}, {"name": "amb", "load": 0}],
  "categories": [{"name": "SFX"}, {"name": "music"}],
  "events": [
    {"path": "sfx/short", "category": "SFX", "sounds": [{"bank": "sfx", "sample": "short"}]},
    {"path": "sfx/loop", "category": "SFX", "sounds": [{"bank": "sfx", "sample": "sine"}], "loop": true,
     "parameters": [{"name": "speed", "min": 0, "max": 2}], "3d": {"min": 1, "max": 50}},
    {"path": "sfx/single", "sounds": [{"bank": "sfx", "sample": "sine"}], "loop": true, "maxPlaybacks": 1},
    {"path": "sfx/singleshot", "sounds": [{"bank": "sfx", "sample": "short"}], "maxPlaybacks": 1},
    {"path": "sfx/limited", "sounds": [{"bank": "sfx", "sample": "sine"}], "maxPlaybacks": 1, "onLimit": "fail"},
    {"path": "amb/wind", "sounds": [{"bank": "amb", "sample": "wind"}], "loop": true}],
  "music": {"parameters": [{"name": "intensity", "min": 0, "max": 1, "value": 1}],
            "cues": [{"name": "theme", "layers": [{"bank": "sfx", "sample": "sine"}]}]}})";

void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete before anything loads it.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    writeFile(path, std::string(bytes.begin(), bytes.end()));
}

// The counters are static because the record's callbacks are plain function pointers and cannot
// carry a test object. They outlive a test, so Start sets them back to zero.
struct Calls {
    static inline int finished = 0;
    static inline int stolen = 0;
    static void Finished(TavSoundEventHandle*) { ++finished; }
    static void Stolen(TavSoundEventHandle*) { ++stolen; }
};

class SoundFixture : public ::testing::Test {
protected:
    void SetUp() override { Start(64); }
    void TearDown() override
    {
        // Reverse order of Start: the project goes while the sound system still runs, and the file
        // system goes last because streamed banks read through it.
        TavSoundEvent::UnloadProject(&m_project);
        TavSoundEvent::Shutdown();
        TavFile::ShutdownFileSystem();
    }

    // Called by SetUp, and again by a test that wants another channel count; such a test must
    // first undo the earlier start as TearDown does. The files have to be on disk and the file
    // system running before LoadProject. Its result is kept in m_loaded and not asserted here.
    void Start(int32_t channels, const char* project = kProject)
    {
        const auto audio = m_temp.Path() / "res" / "Media" / "Audio";
        writeFile(audio / "sfx.fsb", aw::WriteBank({aw::WavSample("sine", aw::Tone(1000.0f, 1.0f, 0.5f), 32),
                                                    aw::WavSample("short", aw::Tone(1000.0f, 0.01f, 0.5f), 32)}));
        writeFile(audio / "amb.fsb", aw::WriteBank({aw::OggSample("wind", aw::NoiseBurst(0.5f, 0.3f, 7))}));
        writeFile(audio / "Game.sndproj", std::string(project));
        std::filesystem::create_directories(m_temp.Path() / "docs");
        std::filesystem::create_directories(m_temp.Path() / "cache");
        TavFile::SetResourceDirectory((m_temp.Path() / "res").c_str());
        TavFile::SetDocumentsDirectory((m_temp.Path() / "docs").c_str());
        TavFile::SetCacheDirectory((m_temp.Path() / "cache").c_str());
        TavFile::InitialiseFileSystem();
        TavSoundEventInit init;
        init.eventChannels = channels;
        // More than 64 channels get a pool of 16 << 20 = 16777216; smaller set-ups keep the
        // default size.
        init.poolSize = channels > 64 ? 16u << 20 : init.poolSize;
        init.output = pa::OutputKind::Capture;
        ASSERT_EQ(TavSoundEvent::Initialise(init), 1);
        TavSoundEvent::SetMediaPath("Media\\Audio\\");  // as the game passes it
        m_project = TavSoundEventProject();
        m_loaded = TavSoundEvent::LoadProject(&m_project, "Media\\Audio\\", "Game.sndproj");
        Calls::finished = Calls::stolen = 0;
    }

    // Advances the mixer by the given number of frames and returns them as interleaved stereo, so
    // 4800 frames give 9600 floats, left sample first.
    std::vector<float> Render(int32_t frames)
    {
        std::vector<float> out(2 * static_cast<size_t>(frames));
        EXPECT_EQ(TavSound::GetSystem()->Render(out.data(), frames), pa::Result::Ok);
        return out;
    }
    // Root mean square of one channel, 0 for left and 1 for right. It steps over the other
    // channel's samples and divides by the number of frames. A sine of amplitude 0.5 gives 0.5 /
    // sqrt(2), about 0.354, which is the full level the tests compare with.
    static double Rms(const std::vector<float>& v, int channel)
    {
        double sum = 0;
        for (size_t i = channel; i < v.size(); i += 2)
            sum += double(v[i]) * v[i];
        return std::sqrt(sum / double(v.size() / 2));
    }
    // Reads what the kit holds for the record's instance, so a test can tell a value that was sent
    // from one that is only remembered in the record.
    static pa::testing::InstanceView View(const TavSoundEventHandle* r)
    {
        pa::testing::InstanceView view;
        EXPECT_TRUE(pa::testing::ViewInstance(*TavSound::GetSystem(), r->instance, &view));
        return view;
    }

    tavtest::TempDir m_temp;
    TavSoundEventProject m_project;
    int32_t m_loaded = 0;
};

}  // namespace

TEST_F(SoundFixture, LoadsTheProjectAndOnlyItsMemoryBanks)
{
    ASSERT_EQ(m_loaded, 1);
    EXPECT_STREQ(TavSoundEvent::GetProjectName(&m_project), "Game");
    EXPECT_NE(m_project.banks[0].memory, nullptr);
    EXPECT_STREQ(m_project.banks[0].name, "sfx");
    EXPECT_EQ(m_project.banks[1].memory, nullptr) << "stream banks are left to the kit";
    // The stream bank plays through the engine's file callbacks.
    TavSoundEventHandle* wind = TavSoundEvent::CreateEvent(&m_project, "amb/wind");
    ASSERT_NE(wind, nullptr);
    TavSoundEvent::Start(wind);
    EXPECT_EQ(wind->playing, 1);
    // The wind sample is noise with no exact expected level, so the test only asks for clearly
    // more than silence.
    EXPECT_GT(Rms(Render(4800), 0), 0.01);
}

TEST_F(SoundFixture, AllRecordsAreUsableAndComeBackAndOneMoreIsRefused)
{
    // SetUp has already started with 64 channels. All of that is taken down by hand, because this
    // test starts every record of the pool at the same time.
    TavSoundEvent::UnloadProject(&m_project);
    TavSoundEvent::Shutdown();
    TavFile::ShutdownFileSystem();
    Start(1024);
    std::vector<TavSoundEventHandle*> records;
    for (int i = 0; i < TavSoundEvent::kRecordCount; ++i) {
        records.push_back(TavSoundEvent::CreateEvent(&m_project, "sfx/short"));
        ASSERT_NE(records.back(), nullptr) << i;
        records.back()->onFinished = Calls::Finished;
    }
    EXPECT_EQ(TavSoundEvent::GetFreeCount(), 0);
    EXPECT_EQ(TavSoundEvent::CreateEvent(&m_project, "sfx/short"), nullptr);
    for (TavSoundEventHandle* r : records)
        TavSoundEvent::Start(r);
    // The rendered block is long enough for the short sample to play out. The callbacks and the
    // return of the records follow in Update, not in Render.
    Render(1024);
    TavSound::Update();
    EXPECT_EQ(Calls::finished, TavSoundEvent::kRecordCount);
    EXPECT_EQ(TavSoundEvent::GetFreeCount(), TavSoundEvent::kRecordCount);
    EXPECT_EQ(TavSoundEvent::GetUsedCount(), 0);
}

TEST_F(SoundFixture, RefusedEventsLeaveTheFreeListIntact)
{
    const int32_t free = TavSoundEvent::GetFreeCount();
    EXPECT_EQ(TavSoundEvent::CreateEvent(&m_project, "sfx/absent"), nullptr);
    EXPECT_EQ(TavSoundEvent::GetFreeCount(), free);
    // This event is never started, yet the next create is refused: a playback counts against the
    // limit from its creation.
    TavSoundEventHandle* first = TavSoundEvent::CreateEvent(&m_project, "sfx/limited");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(TavSoundEvent::CreateEvent(&m_project, "sfx/limited"), nullptr) << "playback limit, fail behaviour";
    // Only the first event holds a record; the refused creates for the absent and the limited
    // event gave theirs back or never took one.
    EXPECT_EQ(TavSoundEvent::GetFreeCount(), free - 1);
}

TEST_F(SoundFixture, ParametersAreSentWithTheirOffsetOnlyWhenTheEventHasThem)
{
    TavSoundEventHandle* r = TavSoundEvent::CreateEvent(&m_project, "sfx/loop");
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(TavSoundEvent::SetParameter(r, "speed", 1.0f));
    // A small offset of 0.005 is added on the way to the kit, so 1.0 arrives as 1.005.
    EXPECT_FLOAT_EQ(View(r).parameters[0], 1.005f);
    EXPECT_FALSE(TavSoundEvent::SetParameter(r, "pitch", 1.0f));
    // The unknown name "pitch" is answered with false and makes no kit call, so the count stays at
    // the one call for "speed".
    EXPECT_EQ(View(r).parameterCalls, 1u);
}

TEST_F(SoundFixture, OrientationIsSentOnlyAboveTheThresholdAndDenormalsReachTheKitAsZero)
{
    struct Case {
        float orientation[4];
        uint32_t sent;
    };
    // The first orientation has a length of about 0.087 and is held back; those of length 0.2 and
    // 1 are sent. Each case uses a new event, so its call count starts at zero.
    const Case cases[] = {{{0.05f, 0.05f, 0.05f, 0}, 0}, {{0.2f, 0, 0, 0}, 1}, {{1, 0, 0, 0}, 1}};
    for (const Case& c : cases) {
        TavSoundEventHandle* r = TavSoundEvent::CreateEvent(&m_project, "sfx/loop");
        ASSERT_NE(r, nullptr);
        // 1e-40 is below the smallest normal float, about 1.18e-38, so it is a denormal.
        const float position[4] = {1e-40f, 2.0f, 3.0f, 0.0f};
        const float velocity[4] = {0, 0, 0, 0};
        TavSoundEvent::Set3DAttributes(r, position, velocity, c.orientation);
        const auto view = View(r);
        EXPECT_EQ(view.orientationCalls, c.sent) << c.orientation[0];
        EXPECT_EQ(view.position.x, 0.0f);
        EXPECT_EQ(view.position.y, 2.0f);
        EXPECT_EQ(r->position[0], 1e-40f) << "the record keeps the value given";
    }
}

TEST_F(SoundFixture, AStolenLoopRestartsWithItsAttributesVolumeAndCallback)
{
    TavSoundEventHandle* a = TavSoundEvent::CreateEvent(&m_project, "sfx/single");
    ASSERT_NE(a, nullptr);
    a->onStolen = Calls::Stolen;
    a->onFinished = Calls::Finished;
    const float position[4] = {4, 5, 6, 0}, zero[4] = {};
    TavSoundEvent::Set3DAttributes(a, position, zero, zero);
    TavSoundEvent::SetVolume(a, 0.3f);
    TavSoundEvent::Start(a);
    // The limit of one playback makes this create take the instance away from a. As a is a loop
    // that was playing, its record is kept and marked to start again once there is room.
    TavSoundEventHandle* b = TavSoundEvent::CreateEvent(&m_project, "sfx/single");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Calls::stolen, 1);
    EXPECT_EQ(a->stolen, 1);
    EXPECT_EQ(a->pendingStart, 1);
    // While stolen, nothing reaches the kit; the record remembers.
    TavSoundEvent::SetVolume(a, 0.4f);
    EXPECT_FLOAT_EQ(a->volume, 0.4f);
    TavSoundEvent::Stop(b, true);  // b never started: stays with its owner
    // Only a started event reports a finish when stopped, so b is started first to make the next
    // Update release it and its playback.
    TavSoundEvent::Start(b);
    TavSoundEvent::Stop(b, true);
    TavSound::Update();  // a restarts on a fresh instance; b's finish frees it
    EXPECT_EQ(a->stolen, 0);
    EXPECT_EQ(a->playing, 1);
    const auto view = View(a);
    // The volume set during the theft, 0.4, wins over the earlier 0.3, while the position set
    // before it is carried over unchanged.
    EXPECT_FLOAT_EQ(view.volume, 0.4f);
    EXPECT_EQ(view.position.z, 6.0f);
    // The new instance reports its finish to the record.
    TavSoundEvent::Stop(a, true);
    // Read after Stop and before Update, because a started event's record comes back only when
    // Update handles the finish.
    const int32_t free = TavSoundEvent::GetFreeCount();
    TavSound::Update();
    // Exactly one finish: losing the first instance did not count as one, and b has no callback.
    EXPECT_EQ(Calls::finished, 1);
    EXPECT_EQ(TavSoundEvent::GetFreeCount(), free + 1);
}

TEST_F(SoundFixture, AStolenLoopStoppedBeforeItsRestartGoesBackAndStaysSilent)
{
    TavSoundEventHandle* a = TavSoundEvent::CreateEvent(&m_project, "sfx/single");
    ASSERT_NE(a, nullptr);
    a->onFinished = Calls::Finished;
    TavSoundEvent::Start(a);
    TavSoundEventHandle* b = TavSoundEvent::CreateEvent(&m_project, "sfx/single");
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(a->pendingStart, 1);
    const int32_t free = TavSoundEvent::GetFreeCount();
    // A record waiting for its restart has no instance that could report a finish, so Stop itself
    // clears the wait and returns the record, without an Update.
    TavSoundEvent::Stop(a, true);
    EXPECT_EQ(a->pendingStart, 0);
    EXPECT_EQ(TavSoundEvent::GetFreeCount(), free + 1);
    // Frees the only playback, so a restart of a would now be possible; the updates that follow
    // would show it.
    TavSoundEvent::Stop(b, true);
    TavSound::Update();
    TavSound::Update();
    EXPECT_EQ(a->playing, 0) << "not restarted";
    EXPECT_EQ(Calls::finished, 0);
}

TEST_F(SoundFixture, AStolenOneShotIsReleasedAtOnce)
{
    TavSoundEventHandle* a = TavSoundEvent::CreateEvent(&m_project, "sfx/singleshot");
    ASSERT_NE(a, nullptr);
    a->onStolen = Calls::Stolen;
    TavSoundEvent::Start(a);
    // Taken while a holds its record. The next create takes one record and the theft returns one,
    // so the count must come out the same.
    const int32_t free = TavSoundEvent::GetFreeCount();
    ASSERT_NE(TavSoundEvent::CreateEvent(&m_project, "sfx/singleshot"), nullptr);
    EXPECT_EQ(Calls::stolen, 1);
    EXPECT_EQ(TavSoundEvent::GetFreeCount(), free) << "one taken, the stolen one back";
    // A one-shot is not kept for a restart. Its record is cleared on release, which the empty name
    // shows.
    EXPECT_EQ(a->name[0], 0);
}

TEST_F(SoundFixture, SuspendPausesMasterAndResumeContinues)
{
    TavSoundEventHandle* r = TavSoundEvent::CreateEvent(&m_project, "sfx/single");
    TavSoundEvent::Start(r);
    // Gets the loop sounding first, so that the silence below comes from the suspend and not from
    // an event that had yet to begin.
    Render(1024);
    TavAppCallbackData data{};
    TavAppCallback::Call(kTavAppEventEnteredBackground, &data);
    // All 4096 samples, both channels, must be exactly zero from the first one on; a fade-out
    // would fail here.
    for (float s : Render(2048))
        ASSERT_EQ(s, 0.0f);
    TavAppCallback::Call(kTavAppEventEnteringForeground, &data);
    EXPECT_NEAR(Rms(Render(4800), 0), 0.5 / std::sqrt(2.0), 1e-3);
}

TEST_F(SoundFixture, ListenerRowsPlaceTheSource)
{
    TavMatrix listener;
    listener.rows[3][0] = 10.0f;  // position
    const float velocity[4] = {};
    TavSound::Set3DNumListeners(1);
    TavSound::Set3DListenerAttributes(0, listener, velocity);
    TavSoundEventHandle* r = TavSoundEvent::CreateEvent(&m_project, "sfx/loop");
    // The source at x = 15 is 5 away from the listener at x = 10. With the event's minimum
    // distance of 1 the gain is 1 / 5, so the level is about 0.354 / 5 = 0.071.
    const float position[4] = {15, 0, 0, 0}, zero[4] = {};
    TavSoundEvent::Set3DAttributes(r, position, zero, zero);
    TavSoundEvent::Start(r);
    const auto out = Render(4800);
    // On the +x row: right = forward x up = -x, so the source is on the left.
    EXPECT_NEAR(Rms(out, 0), 0.5 / std::sqrt(2.0) / 5.0, 1e-3);
    EXPECT_NEAR(Rms(out, 1), 0.0, 1e-6);
}

TEST_F(SoundFixture, MusicCuesByName)
{
    // An unknown name still gives a cue object, with a null prompt. Begin and End must accept it,
    // and it has to be destroyed like any other.
    TavSoundMusicCue* none = TavSoundMusic::CreateCue("absent");
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->prompt.IsNull());
    TavSoundMusic::BeginCuePrompt(none);
    TavSoundMusic::EndCuePrompt(none);
    TavSoundMusic::DestroyCue(none);

    TavSoundMusicCue* theme = TavSoundMusic::CreateCue("theme");
    ASSERT_FALSE(theme->prompt.IsNull());
    TavSoundMusic::BeginCuePrompt(theme);
    // This block is thrown away so that the change at the start of the cue stays out of the
    // measured frames. The same is done after muting and after the end.
    Render(1024);
    EXPECT_NEAR(Rms(Render(4800), 0), 0.5 / std::sqrt(2.0), 1e-3);
    TavSoundMusic::SetMute(true);
    Render(1024);
    EXPECT_EQ(Rms(Render(4800), 0), 0.0);
    // Unmuted before the cue ends, so the silence measured next is due to the end of the cue and
    // not to the mute.
    TavSoundMusic::SetMute(false);
    TavSoundMusic::EndCuePrompt(theme);
    Render(1024);
    EXPECT_EQ(Rms(Render(4800), 0), 0.0);
    TavSoundMusic::DestroyCue(theme);
}

TEST_F(SoundFixture, CuesSharingANameAreEachChosenAndParametersTakeTheFirstMatch)
{
    // Three variations of "pick" at gains 0.2, 0.4 and 0.6 (constant curves),
    // and a cue "other" following this project's own "intensity".
    const std::string extra = R"({"project": "Extra", "banks": [{"name": "sfx", "load": 1}],
      "music": {"parameters": [{"name": "intensity", "min": 0, "max": 1, "value": 1}],
        "cues": [
          {"name": "pick", "layers": [{"bank": "sfx", "sample": "sine", "param": "intensity", "points": [[0, 0.2], [1, 0.2]]}]},
          {"name": "pick", "layers": [{"bank": "sfx", "sample": "sine", "param": "intensity", "points": [[0, 0.4], [1, 0.4]]}]},
          {"name": "pick", "layers": [{"bank": "sfx", "sample": "sine", "param": "intensity", "points": [[0, 0.6], [1, 0.6]]}]},
          {"name": "other", "layers": [{"bank": "sfx", "sample": "sine", "param": "intensity", "points": [[0, 0], [1, 1]]}]}]}})";
    writeFile(m_temp.Path() / "res" / "Media" / "Audio" / "Extra.sndproj", extra);
    TavSoundEventProject second;
    ASSERT_EQ(TavSoundEvent::LoadProject(&second, "Media\\Audio\\", "Extra.sndproj"), 1);
    // Plays a cue and returns its gain relative to the full-level sine: a cue at 0.4 measures
    // about 0.141, and 0.141 / 0.354 = 0.4. The last Render lets the cue fall silent, so it does
    // not leak into the next measurement.
    auto level = [this](TavSoundMusicCue* cue) {
        TavSoundMusic::BeginCuePrompt(cue);
        Render(1024);
        const double rms = Rms(Render(4800), 0) / (0.5 / std::sqrt(2.0));
        TavSoundMusic::EndCuePrompt(cue);
        Render(1024);
        return rms;
    };
    bool seen[3] = {};
    for (int i = 0; i < 24; ++i) {
        TavSoundMusicCue* cue = TavSoundMusic::CreateCue("pick");
        const double gain = level(cue);
        TavSoundMusic::DestroyCue(cue);
        // Turns the gain into an index: 0.2 gives 0, 0.4 gives 1 and 0.6 gives 2. Silence would
        // give -1, which the assertion stops before it is used on the array.
        const int which = static_cast<int>(std::lround(gain / 0.2)) - 1;
        ASSERT_TRUE(which >= 0 && which < 3) << gain;
        seen[which] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
    // "intensity" first names the game project's parameter: the second
    // project's cue keeps following its own, still 1.
    TavSoundMusic::SetParameter("intensity", 0.0f);
    TavSoundMusicCue* other = TavSoundMusic::CreateCue("other");
    // The curve of "other" runs from 0 to 1 with its parameter. Had the 0 set above reached the
    // second project, the level would be 0 instead of 1.
    EXPECT_NEAR(level(other), 1.0, 1e-3);
    TavSoundMusic::DestroyCue(other);
    TavSoundEvent::UnloadProject(&second);
    // The game project's bank of the same name still plays.
    TavSoundEventHandle* r = TavSoundEvent::CreateEvent(&m_project, "sfx/single");
    TavSoundEvent::Start(r);
    EXPECT_NEAR(Rms(Render(4800), 0), 0.5 / std::sqrt(2.0), 1e-3);
}

TEST_F(SoundFixture, HostileProjectsAreRefusedWhole)
{
    // TearDown unloads m_project again, so unloading has to accept a project that is already
    // unloaded.
    TavSoundEvent::UnloadProject(&m_project);
    // Builds banks "b0" to "b8", one more than the limit of 8. They are stream banks, so no
    // missing memory bank can be the cause of the refusal.
    std::string nine = R"({"project": "Nine", "banks": [)";
    for (int i = 0; i < 9; ++i)
        nine += std::string(i ? "," : "") + R"({"name": "b)" + std::to_string(i) + R"(", "load": 0})";
    nine += "]}";
    struct Case {
        const char* name;
        std::string project;
        std::string folder;
    };
    // Each case isolates one cause. For load type 2 the file sfx.fsb does exist, and only "gone"
    // lacks its bank file. The long folder is 12 + 1100 + 1 = 1113 bytes before the file name is
    // added.
    const Case cases[] = {
        {"more than 8 banks", nine, "Media/Audio/"},
        {"load type 2", R"({"project": "T", "banks": [{"name": "sfx", "load": 2}]})", "Media/Audio/"},
        {"missing memory bank", R"({"project": "M", "banks": [{"name": "gone", "load": 1}]})", "Media/Audio/"},
        {"not JSON", "{\"project\": ", "Media/Audio/"},
        {"path over 1024 bytes", R"({"project": "L"})", "Media/Audio/" + std::string(1100, 'a') + "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(m_temp.Path() / "res" / "Media" / "Audio" / "Hostile.sndproj", c.project);
        TavSoundEventProject project;
        EXPECT_EQ(TavSoundEvent::LoadProject(&project, c.folder.c_str(), "Hostile.sndproj"), 0);
        EXPECT_FALSE(project.loaded);
        // A refusal must leave nothing half loaded: no bank may still hold memory, whichever step
        // failed.
        for (const auto& bank : project.banks)
            EXPECT_EQ(bank.memory, nullptr);
    }
}

// A plain test without the fixture, because SetUp would already have started the kit with the
// right version. The death test runs its block in a child process, so the override does not reach
// other tests.
TEST(SoundStartUp, AWrongKitVersionStopsStartUp)
{
    EXPECT_DEATH(
        {
            TavSoundEvent::SetKitVersionOverride(0x44424);
            TavSoundEventInit init;
            init.output = pa::OutputKind::Capture;
            TavSoundEvent::Initialise(init);
        },
        "sound kit version 0x44424");
}

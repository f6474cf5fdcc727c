/*
 * Drives the event system through its public calls and compares rendered samples, RMS levels,
 * result codes and callbacks with values worked out by hand from synthesised tones. Most tests run
 * on the capture output, where Render alone moves time forward; the last two create the system
 * directly, to have a settable clock or SDL's thread move it instead. A sound's end is reported in
 * two steps: rendering passes its last frame, then the next Update calls the callback. Gain
 * changes are spread over a block, so many tests render one block and drop it before they measure.
 */
#include "AudioTestKit.h"

#include "platform/audio/Testing.h"

#include <vorbis/vorbisfile.h>

#include "TempDir.h"
#include "VorbisLibrary.h"

#include <cstring>
#include <fstream>

#include <chrono>
#include <thread>

using namespace audiotest;
namespace aw = audiowriter;

namespace {

// The order of the events matters: a test below looks up system id 2 and expects the 100 ms length
// of tones/short, the third entry, so ids count from 0 in this order.
const char* const kProject = R"({"project": "Test",
  "banks": [{"name": "sfx", "load": "memory"}],
  "categories": [{"name": "SFX"}, {"name": "UI", "parent": "SFX", "volume": 1}],
  "events": [
    {"path": "tones/sine", "category": "UI", "sounds": [{"bank": "sfx", "sample": "sine"}], "volume": 0.8},
    {"path": "tones/loop", "category": "SFX", "sounds": [{"bank": "sfx", "sample": "sine"}], "loop": true},
    {"path": "tones/short", "sounds": [{"bank": "sfx", "sample": "short"}]},
    {"path": "tones/steal", "sounds": [{"bank": "sfx", "sample": "sine"}], "loop": true, "maxPlaybacks": 2},
    {"path": "tones/fail", "sounds": [{"bank": "sfx", "sample": "sine"}], "loop": true, "maxPlaybacks": 1,
     "onLimit": "fail"},
    {"path": "tones/space", "sounds": [{"bank": "sfx", "sample": "sine"}], "loop": true, "3d": {"min": 1, "max": 100}},
    {"path": "tones/param", "sounds": [{"bank": "sfx", "sample": "sine"}], "loop": true,
     "parameters": [{"name": "level", "min": 0, "max": 1, "value": 1}],
     "curves": [{"param": "level", "target": "volume", "points": [[0, 0], [1, 1]]}]}]})";

// 1 kHz at 48 kHz: 48 frames a period, so whole periods fit every 4800 frames.
struct AudioEvents : ::testing::Test {
    Kit kit;
    ProjectHandle project;
    void SetUp() override
    {
        // At 48 kHz the sine lasts 48000 frames and the short tone 4800, both with amplitude 0.5.
        // The frame counts and expected levels in the tests rest on these numbers.
        kit.AddBank("sfx", {aw::WavSample("sine", aw::Tone(1000.0f, 1.0f, 0.5f), 32),
                            aw::WavSample("short", aw::Tone(1000.0f, 0.1f, 0.5f), 32)});
        project = kit.Load(kProject);
    }
};

// Keeps callbacks in order of arrival. Record casts the user pointer unchecked, so SetCallback
// must be given the address of a CallbackLog along with it.
struct CallbackLog {
    std::vector<std::pair<EventHandle, CallbackType>> calls;
    static void Record(EventHandle h, CallbackType t, void* user)
    {
        static_cast<CallbackLog*>(user)->calls.emplace_back(h, t);
    }
};

}  // namespace

TEST_F(AudioEvents, SineRmsIsAmplitudeOverRootTwoTimesEveryGain)
{
    CategoryHandle ui, sfx;
    ASSERT_EQ(kit.system->GetCategory("UI", &ui), Result::Ok);
    ASSERT_EQ(kit.system->GetCategory("SFX", &sfx), Result::Ok);
    // UI is a child of SFX, so a sound in UI is scaled by both volumes. They are set before the
    // first Render, as the tight tolerance leaves no room for a ramp in the measured frames.
    kit.system->SetCategoryVolume(ui, 0.5f);
    kit.system->SetCategoryVolume(sfx, 0.5f);
    const EventHandle h = kit.Play(project, "tones/sine");
    kit.system->SetVolume(h, 0.5f);
    const auto out = kit.Render(4800);
    // The sine's RMS is 0.5 / sqrt(2) = 0.35355. Event volume 0.8, the two categories and the
    // instance at 0.5 each multiply to 0.1, which gives 0.03536 on both channels.
    const double expected = 0.5 / std::sqrt(2.0) * 0.8 * 0.5 * 0.5 * 0.5;
    EXPECT_NEAR(Rms(out, 0), expected, 1e-4);
    EXPECT_NEAR(Rms(out, 1), expected, 1e-4);
}

TEST_F(AudioEvents, MuteGivesExactZerosAfterOneRampedBlock)
{
    kit.Play(project, "tones/loop");
    kit.Render(kBlockFrames);
    CategoryHandle master;
    kit.system->GetCategory("master", &master);
    kit.system->SetCategoryMute(master, true);
    // This block holds the fade down to zero and is dropped; only what follows must be exactly
    // silent.
    kit.Render(kBlockFrames);
    const auto silent = kit.Render(3 * kBlockFrames);
    for (float s : silent)
        ASSERT_EQ(s, 0.0f);
}

TEST_F(AudioEvents, CategoryVolumeStepRampsOverOneBlock)
{
    kit.Play(project, "tones/loop");
    const auto before = kit.Render(kBlockFrames);
    CategoryHandle sfx;
    kit.system->GetCategory("SFX", &sfx);
    kit.system->SetCategoryVolume(sfx, 0.5f);
    const auto ramp = kit.Render(kBlockFrames);
    const auto after = kit.Render(kBlockFrames);
    for (int i = 0; i < kBlockFrames; ++i) {
        // The sine carries on from frame kBlockFrames, since the first block has been played. The
        // gain falls in a straight line from 1 towards 0.5: it is still 1 at i = 0 and 0.75
        // halfway through the block.
        const double source = 0.5 * std::sin(2.0 * M_PI * 1000.0 * (kBlockFrames + i) / 48000.0);
        ASSERT_NEAR(ramp[2 * i], source * (1.0 - 0.5 * i / kBlockFrames), 2e-5) << i;
    }
    // The gain now rests at 0.5, so the amplitude is 0.25. The limit of 0.07 below lies just above
    // the steepest step of the full sine, 0.5 * 2 * pi * 1000 / 48000 = 0.0654, so a jump in gain
    // at the block edge would show.
    EXPECT_NEAR(Rms(after, 0), 0.25 / std::sqrt(2.0), 2e-3);
    // No step: neighbouring samples never jump more than the sine itself does.
    EXPECT_LT(std::fabs(ramp[0] - before[2 * (kBlockFrames - 1)]), 0.07f);
}

TEST_F(AudioEvents, PauseAndResumeContinueSampleExactly)
{
    // A second kit with the same content plays without a pause and supplies the samples to match.
    Kit reference;
    reference.AddBank("sfx", {aw::WavSample("sine", aw::Tone(1000.0f, 1.0f, 0.5f), 32),
                              aw::WavSample("short", aw::Tone(1000.0f, 0.1f, 0.5f), 32)});
    reference.Play(reference.Load(kProject), "tones/loop");
    const auto whole = reference.Render(2000);

    const EventHandle h = kit.Play(project, "tones/loop");
    auto first = kit.Render(1000);
    // The pause has to act at once: the very next frame must be zero, with no fade.
    kit.system->SetPaused(h, true);
    for (float s : kit.Render(500))
        ASSERT_EQ(s, 0.0f);
    kit.system->SetPaused(h, false);
    const auto second = kit.Render(1000);
    // The silent 500 frames are left out, so the two halves must join into the unbroken 2000. If
    // the sound had moved on while paused, it would resume at frame 1500, which is 12 frames into
    // a period, and not at frame 1000, which is 40 frames in.
    first.insert(first.end(), second.begin(), second.end());
    for (size_t i = 0; i < whole.size(); ++i)
        ASSERT_EQ(first[i], whole[i]) << i;
}

TEST_F(AudioEvents, SpatialisationFollowsRollOffPanAndNearestListener)
{
    struct Case {
        const char* name;
        Vec3 source;
        int listeners;
        double left, right;
    };
    // a is the RMS of the sine at full gain, 0.3536. c is the share each channel gets when the
    // source is straight ahead, 0.7071, so that the two channels' powers add up to that of the
    // unpanned sound.
    const double a = 0.5 / std::sqrt(2.0), c = std::cos(M_PI / 4);
    // The event has min 1 and max 100. Gain is min over distance, so 5 m gives 1/5; nearer than 1
    // m it stays at 1, and beyond 100 m it stays at 1/100, so the source at 400 m is still heard.
    // In the last case the first listener is about 10 m away, so full gain split evenly shows that
    // the second one was used for both distance and direction.
    const Case cases[] = {
        {"on +x (left in a right-handed frame), 5 m", {5, 0, 0}, 1, a / 5, 0.0},
        {"on -x (right), inside min distance", {-0.5f, 0, 0}, 1, 0.0, a},
        {"ahead, 4 m", {0, 0, 4}, 1, a * c / 4, a * c / 4},
        {"beyond max distance", {0, 0, 400}, 1, a * c / 100, a * c / 100},
        {"nearest of two listeners, 1 m ahead of the second", {10, 0, 1}, 2, a * c, a * c},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Kit local;
        local.AddBank("sfx", {aw::WavSample("sine", aw::Tone(1000.0f, 1.0f, 0.5f), 32),
                              aw::WavSample("short", aw::Tone(1000.0f, 0.1f, 0.5f), 32)});
        const ProjectHandle p = local.Load(kProject);
        local.system->Set3DNumListeners(k.listeners);
        const Vec3 second{10, 0, 0};
        // Set in the single-listener cases too, where the expected levels take no account of it.
        local.system->Set3DListenerAttributes(1, &second, nullptr, nullptr, nullptr);
        EventHandle h;
        ASSERT_EQ(local.system->GetEvent(p, "tones/space", EventMode::Normal, &h), Result::Ok);
        // The position is given between GetEvent and Start, so the first rendered frame already
        // has its final gain and pan.
        local.system->Set3DAttributes(h, &k.source, nullptr, nullptr);
        ASSERT_EQ(local.system->Start(h), Result::Ok);
        const auto out = local.Render(4800);
        EXPECT_NEAR(Rms(out, 0), k.left, 2e-4);
        EXPECT_NEAR(Rms(out, 1), k.right, 2e-4);
    }
}

TEST_F(AudioEvents, StealingTakesTheOldestAndItsHandleGoesStale)
{
    CallbackLog log;
    const EventHandle a = kit.Play(project, "tones/steal");
    kit.system->SetCallback(a, CallbackLog::Record, &log);
    const EventHandle b = kit.Play(project, "tones/steal");
    kit.system->SetCallback(b, CallbackLog::Record, &log);
    EventHandle c;
    // With maxPlaybacks at 2 and both a and b alive, asking for a third instance is what steals a;
    // Start is not needed. The Stolen callback has arrived by the time GetEvent returns, with no
    // Update in between.
    ASSERT_EQ(kit.system->GetEvent(project, "tones/steal", EventMode::Normal, &c), Result::Ok);
    ASSERT_EQ(log.calls.size(), 1u);
    EXPECT_EQ(log.calls[0].first, a);
    EXPECT_EQ(log.calls[0].second, CallbackType::Stolen);
    // The stolen handle is refused by each call tried here, while b, the younger one, still works.
    EXPECT_EQ(kit.system->Start(a), Result::InvalidHandle);
    EXPECT_EQ(kit.system->SetVolume(a, 0.5f), Result::InvalidHandle);
    EXPECT_EQ(kit.system->Start(c), Result::Ok);
    EXPECT_EQ(kit.system->SetVolume(b, 0.5f), Result::Ok);
}

TEST_F(AudioEvents, LimitsAndMissingEventsAnswerTheirCodes)
{
    // This instance uses up the event's single playback. Since onLimit is "fail", the next
    // GetEvent is refused and nothing is stolen.
    kit.Play(project, "tones/fail");
    EventHandle h;
    EXPECT_EQ(kit.system->GetEvent(project, "tones/fail", EventMode::Normal, &h), Result::EventLimitReached);
    EXPECT_EQ(kit.system->GetEvent(project, "tones/none", EventMode::Normal, &h), Result::EventNotFound);
    EXPECT_EQ(kit.system->GetEventBySystemId(0x00000999u, EventMode::Normal, &h), Result::EventNotFound);
    // Information-only handles take no instance and cannot start.
    const int32_t living = platform::audio::testing::LivingInstances(*kit.system);
    // Id 2 is tones/short: 4800 frames at 48 kHz are the 100 ms expected below.
    ASSERT_EQ(kit.system->GetEventBySystemId(2, EventMode::InfoOnly, &h), Result::Ok);
    EventInfo info;
    ASSERT_EQ(kit.system->GetInfo(h, &info), Result::Ok);
    EXPECT_EQ(info.systemId, 2u);
    EXPECT_EQ(info.lengthMs, 100);
    EXPECT_EQ(kit.system->Start(h), Result::InvalidParam);
    EXPECT_EQ(platform::audio::testing::LivingInstances(*kit.system), living);
}

TEST_F(AudioEvents, OneShotFinishesAtItsLengthAndReportsInTheNextUpdate)
{
    CallbackLog log;
    const EventHandle h = kit.Play(project, "tones/short");
    kit.system->SetCallback(h, CallbackLog::Record, &log);
    int32_t oneShot = 0;
    kit.system->GetProperty(h, EventProperty::OneShot, &oneShot);
    EXPECT_EQ(oneShot, 1);
    // One frame short of the sound's 4800, so this Update must not report an end yet.
    const auto sound = kit.Render(4799);
    kit.system->Update();
    EXPECT_TRUE(log.calls.empty());
    // The last frame rendered is number 4798, 46 frames into a 48-frame period, where the sine is
    // about -0.13. It must not be cut off or faded early.
    EXPECT_NE(sound[2 * 4798], 0.0f);
    const auto tail = kit.Render(100);
    EXPECT_TRUE(log.calls.empty()) << "callbacks come only inside Update";
    // Frame 0 of the tail is the sound's last frame, so the check for silence starts at element 2,
    // past both of its channels.
    for (size_t i = 2; i < tail.size(); ++i)
        ASSERT_EQ(tail[i], 0.0f);
    // The end was passed in the Render above, but the callback waits for this call. After it the
    // handle is stale.
    kit.system->Update();
    ASSERT_EQ(log.calls.size(), 1u);
    EXPECT_EQ(log.calls[0].second, CallbackType::Finished);
    EXPECT_EQ(kit.system->Start(h), Result::InvalidHandle);
}

TEST_F(AudioEvents, LoopRunsUntilStopped)
{
    CallbackLog log;
    const EventHandle h = kit.Play(project, "tones/loop");
    kit.system->SetCallback(h, CallbackLog::Record, &log);
    // Three seconds of a one-second sample cross the loop point twice. The level is measured in
    // the last second only, after both crossings.
    const auto out = kit.Render(3 * 48000);
    kit.system->Update();
    EXPECT_TRUE(log.calls.empty());
    EXPECT_NEAR(Rms(out, 0, 2 * 48000, 3 * 48000), 0.5 / std::sqrt(2.0), 1e-3);
    // Finished arrives with the next Update although nothing is rendered after the stop.
    kit.system->Stop(h, true);
    kit.system->Update();
    ASSERT_EQ(log.calls.size(), 1u);
    EXPECT_EQ(log.calls[0].second, CallbackType::Finished);
}

TEST_F(AudioEvents, ParameterCurveScalesTheSound)
{
    EventHandle h = kit.Play(project, "tones/param");
    int32_t index = -1;
    ASSERT_EQ(kit.system->GetParameter(h, "level", &index), Result::Ok);
    EXPECT_EQ(kit.system->GetParameter(h, "absent", &index), Result::InvalidParam);
    // The curve runs straight from (0, 0) to (1, 1), so the value 0.25 is also the gain: 0.25 *
    // 0.35355 = 0.0884. The block after it is dropped to keep a change of gain out of the
    // measurement.
    kit.system->SetParameterValue(h, index, 0.25f);
    kit.Render(kBlockFrames);
    EXPECT_NEAR(Rms(kit.Render(4800), 0), 0.25 * 0.5 / std::sqrt(2.0), 1e-4);
}

TEST(AudioVoices, TheMostAudibleVoicesAreMixed)
{
    Kit kit(8u << 20, 32, 64);
    kit.AddBank("sfx", {aw::WavSample("sine", aw::Tone(1000.0f, 1.0f, 0.01f), 32)});
    const ProjectHandle p = kit.Load(R"({"project": "V", "banks": [{"name": "sfx"}],
        "events": [{"path": "v", "sounds": [{"bank": "sfx", "sample": "sine"}], "loop": true}]})");
    // The quiet voice starts first, so a mixer that simply took the first 32 voices would include
    // it and fail.
    const EventHandle quiet = kit.Play(p, "v");
    kit.system->SetVolume(quiet, 0.5f);
    for (int i = 0; i < 32; ++i)
        kit.Play(p, "v");
    // The 32 equal voices start together and add in phase to an amplitude of 0.32, well below full
    // scale. Their RMS is 0.2263; with the quiet voice in place of a loud one it would be 31.5 *
    // 0.01 / sqrt(2) = 0.2227, far outside the tolerance.
    const auto out = kit.Render(4800);
    EXPECT_EQ(platform::audio::testing::LastPlayingVoices(*kit.system), 33);
    EXPECT_EQ(platform::audio::testing::LastMixedVoices(*kit.system), 32);
    EXPECT_NEAR(Rms(out, 0), 32 * 0.01 / std::sqrt(2.0), 1e-4) << "the quiet voice is not heard";
}

TEST(AudioStreams, AStreamedOggEqualsOvReadOfTheSameData)
{
    tavtest::TempDir dir;
    aw::Pcm pcm = aw::Chirp(200.0f, 4000.0f, 0.5f, 0.6f);
    const aw::BankSample sample = aw::OggSample("chirp", pcm);
    const auto bank = aw::WriteBank({sample});
    // The temporary stream is closed at the end of this statement, so the whole bank is on disk
    // before the kit opens it. The file name has to be the project's bank name plus ".fsb".
    std::ofstream(dir.Path() / "music.fsb", std::ios::binary)
        .write(reinterpret_cast<const char*>(bank.data()), static_cast<std::streamsize>(bank.size()));
    Kit kit;
    kit.system->SetMediaPath((dir.Str() + "/").c_str());
    const ProjectHandle p = kit.Load(R"({"project": "S", "banks": [{"name": "music", "load": "stream"}],
        "events": [{"path": "m", "sounds": [{"bank": "music", "sample": "chirp"}]}]})");
    kit.Play(p, "m");
    // The chirp is 0.5 s, or 24000 frames; the extra 100 show that silence follows it.
    const auto out = kit.Render(24000 + 100);

    OggVorbis_File vf;
    FILE* f = std::fopen((dir.Path() / "music.fsb").c_str(), "rb");
    ASSERT_TRUE(f);
    std::vector<uint8_t> bytes(sample.bytes);
    // The reference is decoded from the sample's own bytes in memory, with m as the read position,
    // and so does not depend on the bank layout or the streaming code.
    struct M { const std::vector<uint8_t>* b; size_t at; } m{&bytes, 0};
    // Works like fread: copies as many whole items as are left and returns their number, 0 at the
    // end. Without a seek function libvorbisfile treats the data as a stream it can only read
    // forwards, and without a close function ov_clear leaves m alone.
    ov_callbacks cb{[](void* p, size_t s, size_t n, void* src) -> size_t {
                        auto* mm = static_cast<M*>(src);
                        const size_t k = std::min(s * n, mm->b->size() - mm->at) / s;
                        std::memcpy(p, mm->b->data() + mm->at, k * s);
                        mm->at += k * s;
                        return k;
                    },
                    nullptr, nullptr, nullptr};
    std::fclose(f);
    ASSERT_EQ(ov_open_callbacks(&m, &vf, nullptr, 0, cb), 0);
    std::vector<float> reference;
    char buffer[4096];
    int bitstream = 0;
    long got;
    // The arguments ask for little-endian, signed 16-bit samples. Each pair of bytes is joined low
    // byte first and divided by 32768: 0x00, 0xC0 becomes -16384 and then -0.5. An error ends the
    // loop just as the end of data does, and the size check below then catches a short result.
    while ((got = ov_read(&vf, buffer, sizeof buffer, 0, 2, 1, &bitstream)) > 0)
        for (long i = 0; i + 1 < got; i += 2)
            reference.push_back(static_cast<float>(static_cast<int16_t>((static_cast<uint8_t>(buffer[i])) |
                                                                        (static_cast<uint8_t>(buffer[i + 1]) << 8))) /
                                32768.0f);
    ov_clear(&vf);
    ASSERT_EQ(reference.size(), 24000u);
    for (size_t i = 0; i < reference.size(); ++i) {
        // The chirp is mono and plays at full gain on both channels, so one reference value serves
        // for left and right, and the match has to be exact.
        ASSERT_EQ(out[2 * i], reference[i]) << i;
        ASSERT_EQ(out[2 * i + 1], reference[i]) << i;
    }
    EXPECT_EQ(out[2 * 24000], 0.0f);
}

// libvorbisfile is opened with the first Ogg Vorbis voice: without it an Ogg
// sound does not start (its decoder is as good as a missing file) and stays
// silent while WAV sounds play on; once it can be opened the Ogg sound plays.
TEST(AudioStreams, WithoutLibvorbisfileOggSoundsAreSilentAndWavSoundsPlay)
{
    Kit kit;
    kit.AddBank("sfx", {aw::OggSample("chirp", aw::Chirp(200.0f, 4000.0f, 0.5f, 0.6f)),
                        aw::WavSample("sine", aw::Tone(1000.0f, 0.5f, 0.25f), 16)});
    const ProjectHandle p = kit.Load(R"({"project": "O", "banks": [{"name": "sfx"}],
        "events": [{"path": "ogg", "sounds": [{"bank": "sfx", "sample": "chirp"}]},
                   {"path": "wav", "sounds": [{"bank": "sfx", "sample": "sine"}]}]})");
    // Has to come before the Ogg event is started, since that is when the library is opened.
    platform::vorbis::SetLibraryName("libtav_no_such_vorbisfile.so");
    EventHandle ogg;
    ASSERT_EQ(kit.system->GetEvent(p, "ogg", EventMode::Normal, &ogg), Result::Ok);
    EXPECT_EQ(kit.system->Start(ogg), Result::FileNotFound);
    EXPECT_EQ(Rms(kit.Render(4800), 0), 0.0);
    EXPECT_NE(platform::vorbis::OpenError(), nullptr);
    kit.Play(p, "wav");
    EXPECT_GT(Rms(kit.Render(4800), 0), 0.1);
    platform::vorbis::SetLibraryName(nullptr);
    // The WAV sound lasts 24000 frames, so this plays it out. Whatever is measured next comes from
    // the Ogg sound alone.
    kit.Render(24000);
    kit.Play(p, "ogg");
    EXPECT_GT(Rms(kit.Render(4800), 0), 0.1);
    EXPECT_EQ(platform::vorbis::OpenError(), nullptr);
}

TEST(AudioPool, ExhaustionAnswersOutOfMemoryAndDisturbsNothing)
{
    Kit kit(1u << 20);
    kit.AddBank("sfx", {aw::WavSample("sine", aw::Tone(1000.0f, 0.5f, 0.5f), 16)});
    const ProjectHandle p = kit.Load(R"({"project": "A", "banks": [{"name": "sfx"}],
        "events": [{"path": "a", "sounds": [{"bank": "sfx", "sample": "sine"}], "loop": true}]})");
    std::string big = R"({"project": "B", "banks": [{"name": "sfx"}], "events": [)";
    // Builds a valid project of 4000 events, meant to need more memory than the 1 MiB kit can
    // give. The comma goes before each entry but the first.
    for (int i = 0; i < 4000; ++i)
        big += std::string(i ? "," : "") + R"({"path": "e)" + std::to_string(i) +
               R"(", "sounds": [{"bank": "sfx", "sample": "sine"}]})";
    big += "]}";
    const size_t used = platform::audio::testing::PoolBytesUsed(*kit.system);
    ProjectHandle q;
    EXPECT_EQ(kit.system->LoadProject(big.data(), big.size(), &q), Result::OutOfMemory);
    // The load fails partway, so it must give back all it took, down to the byte. The project
    // loaded earlier must then still play at its full level.
    EXPECT_EQ(platform::audio::testing::PoolBytesUsed(*kit.system), used);
    kit.Play(p, "a");
    EXPECT_NEAR(Rms(kit.Render(4800), 0), 0.5 / std::sqrt(2.0), 1e-3);
}

TEST(AudioMusic, CuesBeginEndAndFollowTheirParameter)
{
    Kit kit;
    kit.AddBank("music", {aw::WavSample("pad", aw::Tone(1000.0f, 1.0f, 0.5f), 32)});
    const ProjectHandle p = kit.Load(R"({"project": "M", "banks": [{"name": "music"}],
        "categories": [{"name": "music"}],
        "music": {"parameters": [{"name": "intensity", "min": 0, "max": 1, "value": 1}],
                  "cues": [{"name": "theme", "layers": [{"bank": "music", "sample": "pad",
                             "param": "intensity", "points": [[0, 0], [1, 1]]}]},
                           {"name": "theme", "layers": [{"bank": "music", "sample": "pad"}]},
                           {"name": "other", "layers": [{"bank": "music", "sample": "pad"}]}]}})");
    (void)p;
    MusicIterator it;
    MusicEntry entry;
    // Two cues share the name "theme", and the iterator has to return both.
    kit.system->MusicGetCues("theme", &it);
    int matches = 0;
    uint32_t first = 0;
    // matches++ is 0 only on the first pass, so first keeps the id of the first cue, the one whose
    // layer follows the parameter, while the loop goes on counting.
    while (kit.system->MusicNextCue(&it, &entry) == Result::Ok)
        first = matches++ ? first : entry.id;
    EXPECT_EQ(matches, 2);
    kit.system->MusicGetParameters("intensity", &it);
    ASSERT_EQ(kit.system->MusicNextParameter(&it, &entry), Result::Ok);
    // The layer's curve is a straight line from 0 to 1, so 0.5 halves the pad: 0.5 * 0.35355 =
    // 0.1768.
    kit.system->MusicSetParameterValue(entry.id, 0.5f);
    PromptHandle prompt;
    // Preparing a cue must not make it heard; it stays exactly silent until PromptBegin.
    ASSERT_EQ(kit.system->MusicPrepareCue(first, &prompt), Result::Ok);
    for (float s : kit.Render(kBlockFrames))
        ASSERT_EQ(s, 0.0f);
    ASSERT_EQ(kit.system->PromptBegin(prompt), Result::Ok);
    kit.Render(kBlockFrames);
    EXPECT_NEAR(Rms(kit.Render(4800), 0), 0.5 * 0.5 / std::sqrt(2.0), 1e-3);
    kit.system->MusicSetMute(true);
    kit.Render(kBlockFrames);
    EXPECT_EQ(Rms(kit.Render(4800), 0), 0.0);
    // The mute is lifted before the cue ends, so the silence measured next is due to PromptEnd and
    // not to the mute.
    kit.system->MusicSetMute(false);
    kit.system->PromptEnd(prompt);
    kit.Render(kBlockFrames);
    EXPECT_EQ(Rms(kit.Render(4800), 0), 0.0);
    EXPECT_EQ(kit.system->PromptRelease(prompt), Result::Ok);
    EXPECT_EQ(kit.system->PromptBegin(prompt), Result::InvalidHandle);
}

namespace {
// Time in microseconds as the system sees it; it moves only when a test changes it.
uint64_t s_testClock = 0;
uint64_t testClock() { return s_testClock; }
}  // namespace

TEST(AudioNullOutput, TheEngineClockDrivesRenderingAndFinishes)
{
    std::vector<uint64_t> pool((4u << 20) / 8);
    SystemSettings s;
    s.pool = pool.data();
    s.poolSize = pool.size() * 8;
    s.output = OutputKind::Null;
    s.clockMicroseconds = testClock;
    // Starts far from zero on purpose for the check below: if the system took this reading as time
    // gone by, 5 s would pass in the first Update and end the 100 ms sound at once.
    s_testClock = 5000000;
    EventSystem* kit = nullptr;
    ASSERT_EQ(EventSystem::Create(s, &kit), Result::Ok);
    const auto bank = aw::WriteBank({aw::WavSample("short", aw::Tone(1000.0f, 0.1f, 0.5f))});
    SoundHandle sound;
    ASSERT_EQ(kit->CreateSound(bank.data(), bank.size(), &sound), Result::Ok);
    kit->PreloadBank("sfx", sound);
    const std::string json = R"({"project": "N", "banks": [{"name": "sfx"}],
        "events": [{"path": "e", "sounds": [{"bank": "sfx", "sample": "short"}]}]})";
    ProjectHandle p;
    ASSERT_EQ(kit->LoadProject(json.data(), json.size(), &p), Result::Ok);
    CallbackLog log;
    EventHandle h;
    kit->GetEvent(p, "e", EventMode::Normal, &h);
    kit->SetCallback(h, CallbackLog::Record, &log);
    kit->Start(h);
    float out[2];
    EXPECT_EQ(kit->Render(out, 1), Result::InvalidParam) << "only the capture output renders on demand";
    // 90 ms are 4320 of the sound's 4800 frames.
    s_testClock += 90000;  // 90 ms: not yet at the end
    kit->Update();
    EXPECT_TRUE(log.calls.empty());
    // 110 ms in total are 5280 frames, past the end.
    s_testClock += 20000;
    kit->Update();  // renders to 110 ms, then reports the finish
    ASSERT_EQ(log.calls.size(), 1u);
    EXPECT_EQ(log.calls[0].second, CallbackType::Finished);
    // Has to come before the local pool and bank are destroyed, since the system uses both.
    EventSystem::Release(kit);
}

TEST(AudioSdlOutput, RendersOnSdlsThreadOrFallsBackToNull)
{
    // The dummy driver pulls audio on SDL's thread without a device.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::vector<uint64_t> pool((4u << 20) / 8);
    SystemSettings s;
    s.pool = pool.data();
    s.poolSize = pool.size() * 8;
    s.output = OutputKind::Sdl;
    EventSystem* kit = nullptr;
    ASSERT_EQ(EventSystem::Create(s, &kit), Result::Ok);
    // Either kind is accepted, so the test also passes where SDL audio cannot be opened.
    EXPECT_TRUE(kit->GetOutputKind() == OutputKind::Sdl || kit->GetOutputKind() == OutputKind::Null);
    const auto bank = aw::WriteBank({aw::WavSample("tap", aw::Chirp(1800.0f, 600.0f, 0.06f, 0.3f))});
    SoundHandle sound;
    BusHandle bus;
    ASSERT_EQ(kit->CreateSound(bank.data(), bank.size(), &sound), Result::Ok);
    ASSERT_EQ(kit->CreateBus("taps", &bus), Result::Ok);
    // An unknown sample name must not use up a voice: the first round below still fits
    // kMaxBusVoices sounds on the bus.
    EXPECT_EQ(kit->PlayOnBus(bus, sound, "absent", 1.0f), Result::BadData);
    for (int round = 0; round < 3; ++round) {
        // Fills the bus to its limit, and the next sound is refused. That this works again in
        // rounds two and three shows that finished sounds give their voices back.
        for (int i = 0; i < kMaxBusVoices; ++i)
            ASSERT_EQ(kit->PlayOnBus(bus, sound, "tap", 1.0f), Result::Ok) << round << " " << i;
        EXPECT_EQ(kit->PlayOnBus(bus, sound, "tap", 1.0f), Result::EventLimitReached);
        // The later rounds count on SDL's thread to play the sounds out during the sleep, so with
        // the null output one round is enough.
        if (kit->GetOutputKind() != OutputKind::Sdl)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the 60 ms sounds end on SDL's thread and free their voices
        kit->Update();
    }
    EventSystem::Release(kit);
    // The variable belongs to the whole process and would otherwise affect tests that run later.
    unsetenv("SDL_AUDIODRIVER");
}

/*
 * Checks the writer from single sounds up to whole descriptions. Synthesised PCM is measured
 * sample by sample, encoded WAV and Ogg bytes are read back through SampleFromFile, and a
 * description is written to a temporary folder whose bank and project the audio kit itself must
 * then load. The last test feeds names that point outside the given folders and expects a refusal.
 */
#include "AudioBankWriter.h"

#include "TempDir.h"
#include "platform/audio/Audio.h"
#include "platform/audio/Formats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

namespace aw = audiowriter;
namespace pa = platform::audio;

namespace {
// A file that cannot be opened gives an empty vector, so a missing output shows up later as a
// failed load.
std::vector<uint8_t> readAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
// Root mean square over the half-open range [from, to); to must be greater than from, as the sum
// is divided by their difference.
double rms(const std::vector<float>& s, size_t from, size_t to)
{
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += double(s[i]) * s[i];
    return std::sqrt(sum / double(to - from));
}
}  // namespace

TEST(AudioBankWriter, SynthesisedSoundsHaveTheirShape)
{
    const aw::Pcm tone = aw::Tone(1000.0f, 0.1f, 0.5f);
    ASSERT_EQ(tone.Frames(), 4800u);
    EXPECT_NEAR(tone.samples[12], 0.5f, 1e-6f);  // a quarter period of 48 frames
    EXPECT_NEAR(tone.samples[24], 0.0f, 1e-6f);

    const aw::Pcm noise = aw::NoiseBurst(0.1f, 0.25f, 3);
    EXPECT_EQ(noise.samples.front(), 0.0f) << "fades in from silence";
    for (float s : noise.samples)
        ASSERT_LE(std::fabs(s), 0.25f);
    // The range leaves out the 240-frame fades (5 ms at 48000 Hz) at both ends. Uniform noise of
    // amplitude 0.25 has an RMS near 0.25 / sqrt(3) = 0.144, comfortably above 0.1.
    EXPECT_GT(rms(noise.samples, 480, 4320), 0.1);

    // A chirp from 100 Hz to 10 kHz crosses zero far more often at its end.
    const aw::Pcm chirp = aw::Chirp(100.0f, 10000.0f, 1.0f, 0.5f);
    // Counts sign changes between neighbouring samples. The first 0.1 s sweeps 100 to 1090 Hz,
    // about 119 crossings; the last sweeps 9010 to 10000 Hz, about 1900, so a factor of ten holds.
    auto crossings = [&](size_t from, size_t to) {
        int n = 0;
        for (size_t i = from + 1; i < to; ++i)
            n += (chirp.samples[i - 1] < 0) != (chirp.samples[i] < 0);
        return n;
    };
    EXPECT_LT(crossings(0, 4800), crossings(43200, 48000) / 10);

    const aw::Pcm thud = aw::Thud(0.5f, 0.8f);
    // Compares the first 10 ms with the last 10 ms of the 24000 frames.
    EXPECT_GT(rms(thud.samples, 0, 480), 10 * rms(thud.samples, 23520, 24000));
}

TEST(AudioBankWriter, OggAndWavSamplesKeepTheirFrameCounts)
{
    // Stereo at an uncommon rate, so that a mix-up of samples with frames, or a fixed 48000, would
    // show in the counts below.
    const aw::Pcm pcm = aw::Tone(440.0f, 0.25f, 0.5f, 22050, 2);
    aw::BankSample fromOgg, fromWav;
    std::string error;
    ASSERT_TRUE(aw::SampleFromFile("o", aw::EncodeOgg(pcm), &fromOgg, &error)) << error;
    EXPECT_EQ(fromOgg.codec, 1);
    EXPECT_EQ(fromOgg.frames, pcm.Frames());
    EXPECT_EQ(fromOgg.channels, 2);
    EXPECT_EQ(fromOgg.rate, 22050u);
    ASSERT_TRUE(aw::SampleFromFile("w", aw::EncodeWav(pcm, 24), &fromWav, &error)) << error;
    EXPECT_EQ(fromWav.codec, 0);
    EXPECT_EQ(fromWav.frames, pcm.Frames());
    // Three bytes are too few for either format, and the message has to name the sample that
    // failed.
    EXPECT_FALSE(aw::SampleFromFile("junk", {1, 2, 3}, &fromWav, &error));
    EXPECT_NE(error.find("junk"), std::string::npos);
}

TEST(AudioBankWriter, DescriptionsWriteBanksAndProjectsTheKitAccepts)
{
    tavtest::TempDir in, out;
    const auto wav = aw::EncodeWav(aw::Tone(300.0f, 0.05f, 0.5f), 16);
    std::ofstream(in.Path() / "door.wav", std::ios::binary)
        .write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
    // "beep" gives no codec and "door" comes from a file, so defaults, an explicit codec and file
    // input are covered in one bank.
    const std::string description = R"({
      "banks": [{"name": "sfx", "samples": [
        {"name": "beep", "synth": {"kind": "tone", "frequency": 880, "seconds": 0.1}},
        {"name": "hiss", "codec": "ogg", "synth": {"kind": "noise", "seconds": 0.2, "seed": 9}},
        {"name": "door", "file": "door.wav"}]}],
      "projects": [{"file": "Game.sndproj", "project": {"project": "Game", "banks": [{"name": "sfx"}],
        "events": [{"path": "ui/beep", "sounds": [{"bank": "sfx", "sample": "beep"}]}]}}],
      "files": [{"file": "FilesList.json", "json": {"FEV_FILES": ["Game.sndproj"]}}]})";
    std::string error;
    ASSERT_TRUE(aw::BuildFromDescription(description, in.Str(), out.Str(), &error)) << error;

    // uint64_t elements give the pool 8-byte alignment; 2 MiB / 8 elements times 8 is the byte
    // size passed on below.
    std::vector<uint64_t> pool((2u << 20) / 8);
    pa::SystemSettings settings;
    settings.pool = pool.data();
    settings.poolSize = pool.size() * 8;
    settings.output = pa::OutputKind::Capture;
    pa::EventSystem* kit = nullptr;
    ASSERT_EQ(pa::EventSystem::Create(settings, &kit), pa::Result::Ok);
    const auto bank = readAll(out.Path() / "sfx.fsb");
    const auto project = readAll(out.Path() / "Game.sndproj");
    pa::SoundHandle sound;
    pa::ProjectHandle p;
    char message[200] = {};
    EXPECT_EQ(kit->CreateSound(bank.data(), bank.size(), &sound, message, sizeof message), pa::Result::Ok) << message;
    EXPECT_EQ(kit->LoadProject(project.data(), project.size(), &p, message, sizeof message), pa::Result::Ok) << message;
    EXPECT_TRUE(std::filesystem::exists(out.Path() / "FilesList.json"));
    // The kit is released while the pool it was given is still in scope.
    pa::EventSystem::Release(kit);
}

TEST(AudioBankWriter, InputNamesStayInsideTheInputFolder)
{
    tavtest::TempDir out;
    std::string error;
    EXPECT_FALSE(aw::BuildFromDescription(R"({"banks": [{"name": "b", "samples": [{"name": "x", "file": "../x.wav"}]}]})",
                                          out.Str(), out.Str(), &error));
    EXPECT_NE(error.find("plain name"), std::string::npos);
    // Bank and project names become output file names, so a parent step or an absolute path must
    // be refused there too.
    EXPECT_FALSE(aw::BuildFromDescription(R"({"banks": [{"name": "../b"}]})", out.Str(), out.Str(), &error));
    EXPECT_FALSE(aw::BuildFromDescription(R"({"projects": [{"file": "/etc/x", "project": {}}]})", out.Str(), out.Str(),
                                          &error));
}

/*
 * Gives tests an event system on the capture output, where sound is produced only when a test
 * calls Render. A test adds its banks first, then loads a project that names them, plays events by
 * path and measures the returned samples with Rms. The helpers check results with EXPECT, so a
 * failed call is reported but the test runs on with whatever handle it got.
 */
#pragma once

// A kit on the capture output over a heap pool, with helpers to load banks
// and projects written by the bank writer.

#include "AudioBankWriter.h"
#include "platform/audio/Audio.h"
#include "platform/audio/Testing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace audiotest {

using namespace platform::audio;

struct Kit {
    explicit Kit(size_t poolBytes = 4u << 20, int32_t softwareChannels = 32, int32_t eventChannels = 64)
        : pool(poolBytes / 16 + 1)
    {
        SystemSettings s;
        s.pool = pool.data();
        s.poolSize = poolBytes;
        s.output = OutputKind::Capture;
        s.softwareChannels = softwareChannels;
        s.eventChannels = eventChannels;
        EXPECT_EQ(EventSystem::Create(s, &system), Result::Ok);
    }
    // The body runs before the member vectors are destroyed, so the pool and bank bytes still
    // exist while the system shuts down.
    ~Kit()
    {
        EventSystem::Release(system);
    }
    // A copy would release the same system a second time.
    Kit(const Kit&) = delete;
    Kit& operator=(const Kit&) = delete;

    SoundHandle AddBank(const std::string& name, const std::vector<audiowriter::BankSample>& samples)
    {
        // Growing the outer vector moves the inner ones, which keep their buffers, so pointers
        // handed out for earlier banks stay valid.
        banks.push_back(audiowriter::WriteBank(samples));
        SoundHandle sound;
        char error[200] = {};
        EXPECT_EQ(system->CreateSound(banks.back().data(), banks.back().size(), &sound, error, sizeof error), Result::Ok)
            << error;
        EXPECT_EQ(system->PreloadBank(name.c_str(), sound), Result::Ok);
        return sound;
    }
    ProjectHandle Load(const std::string& json)
    {
        ProjectHandle p;
        char error[200] = {};
        EXPECT_EQ(system->LoadProject(json.data(), json.size(), &p, error, sizeof error), Result::Ok) << error;
        return p;
    }
    EventHandle Play(ProjectHandle p, const char* path)
    {
        EventHandle h;
        EXPECT_EQ(system->GetEvent(p, path, EventMode::Normal, &h), Result::Ok) << path;
        EXPECT_EQ(system->Start(h), Result::Ok) << path;
        return h;
    }
    std::vector<float> Render(int32_t frames)
    {
        std::vector<float> out(2 * static_cast<size_t>(frames));
        EXPECT_EQ(system->Render(out.data(), frames), Result::Ok);
        return out;
    }

    size_t Used() const { return platform::audio::testing::PoolBytesUsed(*system); }

    std::vector<uint64_t> pool;
    std::vector<std::vector<uint8_t>> banks;  // the kit plays them in place
    EventSystem* system = nullptr;
};

// Takes stereo frames, with from and to counted in frames and to = 0 meaning the end. Frame 3 of
// channel 1 is element 7. The range must not be empty, or the mean divides by zero.
inline double Rms(const std::vector<float>& interleaved, int channel, size_t from = 0, size_t to = 0)
{
    const size_t frames = interleaved.size() / 2;
    if (to == 0 || to > frames)
        to = frames;
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += static_cast<double>(interleaved[2 * i + channel]) * interleaved[2 * i + channel];
    return std::sqrt(sum / static_cast<double>(to - from));
}

}  // namespace audiotest

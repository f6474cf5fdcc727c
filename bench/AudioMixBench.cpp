// Mixing 32 voices (16 streamed Ogg Vorbis, 16 PCM in memory) for one second
// of 48 kHz stereo, against a plain baseline in the same run: summing 32
// float sources of the same length into a stereo buffer. The "core" counter
// is the fraction of one core the mix takes (seconds per second of audio).

#include "AudioBankWriter.h"
#include "platform/audio/Audio.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace platform::audio;
namespace aw = audiowriter;

// Times one-second Render calls on an event system playing looping events, then a bare summing
// loop over as many sources. The Scene constructor writes one bank to a temporary directory, keeps
// the other in memory, names both in a JSON project and starts the events, so the timed loop holds
// just the render. kVoices sizes the baseline alone; the scene spells out its split as 16 and 16.
constexpr int kVoices = 32;
constexpr int kFrames = kSampleRate;

std::string name(const char* prefix, int i)
{
    char text[64];
    std::snprintf(text, sizeof text, "%s%d", prefix, i);
    return text;
}

struct Scene {
    Scene()
    {
        dir = std::filesystem::temp_directory_path() / name("tav_audio_bench_", ::getpid());
        std::filesystem::create_directories(dir);
        std::vector<aw::BankSample> streamed;
        for (int i = 0; i < 16; ++i)
            streamed.push_back(aw::OggSample(name("s", i), aw::Chirp(100.0f + 50.0f * i, 3000.0f, 2.0f, 0.05f)));
        const auto bytes = aw::WriteBank(streamed);
        // The temporary ofstream closes at the end of this statement, so the bank is flushed to
        // disk before the project that streams it is loaded.
        std::ofstream(dir / "music.fsb", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        std::vector<aw::BankSample> memory;
        for (int i = 0; i < 16; ++i)
            memory.push_back(aw::WavSample(name("m", i), aw::Tone(200.0f + 20.0f * i, 2.0f, 0.05f, 44100), 16));
        bank = aw::WriteBank(memory);

        // The pool is 8 MiB, held as 1,048,576 uint64_t so that it starts on an 8-byte boundary;
        // poolSize turns the count back into bytes.
        pool.resize((8u << 20) / 8);
        SystemSettings s;
        s.pool = pool.data();
        s.poolSize = pool.size() * 8;
        s.output = OutputKind::Capture;
        EventSystem::Create(s, &kit);
        kit->SetMediaPath((dir.string() + "/").c_str());
        SoundHandle sound;
        kit->CreateSound(bank.data(), bank.size(), &sound);
        kit->PreloadBank("sfx", sound);
        std::string project = R"({"project": "B", "banks": [{"name": "sfx"}, {"name": "music", "load": "stream"}], "events": [)";
        for (int i = 0; i < 16; ++i) {
            // Each pass adds two events, and only the first omits the leading comma, which keeps
            // the array valid JSON. The longest text, about 155 characters, fits; snprintf would
            // cut a longer one short.
            char event[256];
            std::snprintf(event, sizeof event,
                          R"(%s{"path": "s%d", "loop": true, "sounds": [{"bank": "music", "sample": "s%d"}]},)"
                          R"({"path": "m%d", "loop": true, "sounds": [{"bank": "sfx", "sample": "m%d"}]})",
                          i ? "," : "", i, i, i, i);
            project.append(event);
        }
        project.append("]}");
        ProjectHandle p;
        kit->LoadProject(project.data(), project.size(), &p);
        for (int i = 0; i < 16; ++i)
            for (const char* prefix : {"s", "m"}) {
                EventHandle h;
                kit->GetEvent(p, name(prefix, i).c_str(), EventMode::Normal, &h);
                kit->Start(h);
            }
        out.resize(2 * kFrames);
        kit->Render(out.data(), kBlockFrames);  // warm-up: decoders primed
    }
    ~Scene()
    {
        // The kit goes first, while the pool and bank it was handed still exist: members are
        // destroyed after this body ends.
        EventSystem::Release(kit);
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir;
    std::vector<uint8_t> bank;
    std::vector<uint64_t> pool;
    std::vector<float> out;
    EventSystem* kit = nullptr;
};

void BM_MixOneSecond32Voices(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state) {
        scene.kit->Render(scene.out.data(), kFrames);
        benchmark::DoNotOptimize(scene.out.data());
    }
    // kIsRate divides iterations by elapsed time and kInvert flips the result, leaving seconds per
    // iteration: 200 iterations in 2 s give 0.01.
    state.counters["core"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MixOneSecond32Voices)->Unit(benchmark::kMillisecond)->UseRealTime();

// Baseline: the sum the mixer must at least do, with no decoding, resampling
// or gains.
void BM_BaselineSum32Sources(benchmark::State& state)
{
    std::vector<std::vector<float>> sources(kVoices, std::vector<float>(kFrames));
    // Values stay within 0 to 96/97: source 2 at frame 50 gets 150 % 97 = 53, or about 0.55.
    for (int v = 0; v < kVoices; ++v)
        for (int i = 0; i < kFrames; ++i)
            sources[v][i] = static_cast<float>((i * (v + 1)) % 97) / 97.0f;
    std::vector<float> out(2 * kFrames);
    for (auto _ : state) {
        // The sums below accumulate, so without this they would carry over between iterations; the
        // clearing is part of the timed cost.
        std::fill(out.begin(), out.end(), 0.0f);
        for (const auto& s : sources)
            for (int i = 0; i < kFrames; ++i) {
                out[2 * i] += s[i];
                out[2 * i + 1] += s[i];
            }
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["core"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BaselineSum32Sources)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

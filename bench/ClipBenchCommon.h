/*
 * Builds one synthetic clip, puts its written form in memory the sampler can use, and times
 * sampling it against plain arrays of the same keys. A caller writes the result of makeClip in
 * some format, hands the bytes and a matching rig map to LocatedClip, and passes that to
 * sampleLoop, which looks at ok before it touches the clip. plainSlerpLoop needs none of this: it
 * calls makeClip itself and interpolates the keys directly. Both loops wrap their time at the
 * clip's two seconds, so the constants here and that limit belong together.
 */
#pragma once

// The 60-joint, 2-second clip the clip sampling benchmarks share, and the loop
// that samples it.

#include "ClipWriter.h"
#include "KR/AnimSource.h"
#include "KR/RigToAnimMap.h"
#include "QMP/DataBuffer.h"
#include "QMP/HeapAllocator.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace clipbench {

constexpr uint32_t kJoints = 60;
// 61 keys bound 60 intervals, and 60 / 30 gives the 2.0 seconds at which the loops wrap.
constexpr uint32_t kFrames = 61;
constexpr float kRate = 30.0f;

inline KinetraTools::ClipDesc makeClip()
{
    KinetraTools::ClipDesc desc;
    desc.sampleFrequency = kRate;
    desc.numFrames = kFrames;
    // The second section starts at frame 30, one second in, so each pass through the clip crosses
    // a section boundary.
    desc.sectionStarts = {0, 30};
    desc.channelsPerGroup = 16;
    desc.channels.resize(kJoints);
    for (uint32_t j = 0; j < kJoints; ++j)
        for (uint32_t f = 0; f < kFrames; ++f)
        {
            const float a = 0.05f * f + 0.1f * j;
            // Length of the axis (1, 0.5, 0.2). Dividing by it leaves an xyz part of length |sin
            // a|, which with w = cos a makes a unit quaternion; a = 0 gives (0, 0, 0, 1).
            const float n = std::sqrt(1.0f + 0.25f + 0.04f);
            desc.channels[j].attitudes.push_back({std::sin(a) / n, 0.5f * std::sin(a) / n, 0.2f * std::sin(a) / n,
                                                  std::cos(a)});
            desc.channels[j].positions.push_back({0.01f * f, 0.1f * j, std::sin(a) * 0.1f, 0.0f});
        }
    return desc;
}

using LocateClipFn = bool (*)(KR::AnimSourceBase* source, uint32_t size);

// A written clip and rig-to-anim map copied to 16-byte aligned blocks and
// located, with an output buffer for every joint.
struct LocatedClip
{
    LocatedClip(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& map, LocateClipFn locate)
    {
        clip = copy(bytes, clipSize);
        mapBlock = copy(map, mapSize);
        // The order matters: empty bytes are never located, and the map is located only once the
        // clip was accepted. Both work in place on the copies, not on the caller's vectors.
        ok = !bytes.empty() && locate(reinterpret_cast<KR::AnimSourceBase*>(clip), clipSize) &&
             reinterpret_cast<KR::RigToAnimMap*>(mapBlock)->locate(mapSize);
        // One channel more than there are joints, because the rig maps put clip joint j on channel
        // j + 1, so joint 59 needs channel 60.
        buffer = QMP::DataBuffer::createPosQuat(allocator, QMP::DataBuffer::getPosQuatMemoryRequirements(kJoints + 1),
                                                kJoints + 1);
    }
    ~LocatedClip()
    {
        // The buffer goes back to the allocator it came from, which as a member is still alive
        // here; the two blocks came from aligned_alloc and go to std::free.
        allocator.free(buffer);
        std::free(clip);
        std::free(mapBlock);
    }
    // A copy would free the same blocks a second time.
    LocatedClip(const LocatedClip&) = delete;
    LocatedClip& operator=(const LocatedClip&) = delete;

    static uint8_t* copy(const std::vector<uint8_t>& bytes, uint32_t& size)
    {
        size = static_cast<uint32_t>(bytes.size());
        // aligned_alloc wants a size that is a multiple of the alignment, so 100 bytes take a
        // block of 112, while the size handed out stays 100.
        auto* p = static_cast<uint8_t*>(std::aligned_alloc(16, (bytes.size() + 15) & ~size_t(15)));
        std::memcpy(p, bytes.data(), bytes.size());
        return p;
    }
    uint8_t* clip = nullptr;
    uint8_t* mapBlock = nullptr;
    uint32_t clipSize = 0, mapSize = 0;
    bool ok = false;
    QMP::HeapAllocator allocator;
    QMP::DataBuffer* buffer = nullptr;
};

// Samples the whole clip once an iteration, stepping the time through its two
// seconds. False (and the benchmark skipped) when the clip was refused.
inline bool sampleLoop(benchmark::State& state, LocatedClip& fixture, QMP::MemoryAllocator* allocator)
{
    if (!fixture.ok)
    {
        state.SkipWithError("clip refused");
        return false;
    }
    const auto* source = reinterpret_cast<const KR::AnimSourceBase*>(fixture.clip);
    const auto* map = reinterpret_cast<const KR::RigToAnimMap*>(fixture.mapBlock);
    float time = 0.0f;
    for (auto _ : state)
    {
        source->sampleTransforms(time, nullptr, map, 0, nullptr, fixture.buffer, allocator);
        benchmark::DoNotOptimize(fixture.buffer->getPosQuatChannelQuat(5)->w);
        // About 0.37 of a key interval, so successive samples land at varying fractions between
        // keys.
        time += 0.0123f;
        if (time > 2.0f)
            time -= 2.0f;
    }
    return true;
}

// The baseline: the same keys as plain arrays, a slerp and a lerp per joint.
inline void plainSlerpLoop(benchmark::State& state, float step)
{
    const KinetraTools::ClipDesc desc = makeClip();
    std::vector<QMP::Quat> attitudes;
    std::vector<QMP::Vector3> positions;
    // Keys are stored frame by frame, so joint j of key k is at k * kJoints + j and a sample reads
    // two neighbouring runs.
    for (uint32_t f = 0; f < kFrames; ++f)
        for (uint32_t j = 0; j < kJoints; ++j)
        {
            const auto& q = desc.channels[j].attitudes[f];
            const auto& p = desc.channels[j].positions[f];
            attitudes.push_back({q[0], q[1], q[2], q[3]});
            positions.push_back({p[0], p[1], p[2], 0.0f});
        }
    std::vector<QMP::Quat> outQ(kJoints);
    std::vector<QMP::Vector3> outP(kJoints);
    float time = 0.0f;
    for (auto _ : state)
    {
        const float frame = time * kRate;
        uint32_t key = static_cast<uint32_t>(frame);
        // At time 2.0 the frame is 60, and key + 1 would be 61, past the last key. Clamping the
        // key to 59 makes t = 1, which gives the last key exactly.
        if (key >= kFrames - 1)
            key = kFrames - 2;
        const float t = frame - static_cast<float>(key);
        for (uint32_t j = 0; j < kJoints; ++j)
        {
            outQ[j].slerp(attitudes[key * kJoints + j], attitudes[(key + 1) * kJoints + j], t);
            const QMP::Vector3& a = positions[key * kJoints + j];
            const QMP::Vector3& b = positions[(key + 1) * kJoints + j];
            outP[j] = a + (b - a) * t;
        }
        benchmark::DoNotOptimize(outQ[5].w);
        time += step;
        if (time > 2.0f)
            time -= 2.0f;
    }
}

} // namespace clipbench

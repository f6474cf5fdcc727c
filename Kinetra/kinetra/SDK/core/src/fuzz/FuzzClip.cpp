// One clip format's locate on hostile bytes (the format is fixed per target by
// KINETRA_FUZZ_FORMAT). A refused clip must keep its bytes; an accepted one is
// sampled at the edges of its range and in between, its trajectory too, and
// must dislocate back to the bytes that were read.

#include "FuzzAsset.h"
#include "FuzzSeeds.h"
#include "KR/AnimSource.h"
#include "KR/RigToAnimMap.h"
#include "QMP/DataBuffer.h"
#include "QMP/HeapAllocator.h"
#include "QMP/Quat.h"
#include "QMP/Vector3.h"

using namespace kinetrafuzz;

namespace {

struct Sampling
{
    Sampling()
        : mapBytes(seeds::rigToAnimMapFor(KINETRA_FUZZ_FORMAT)),
          map(mapBytes.data(), mapBytes.size())
    {
        reinterpret_cast<KR::RigToAnimMap*>(map.data)->locate(map.size);
        const QMP::Memory::Requirements req = QMP::DataBuffer::getPosQuatMemoryRequirements(seeds::kRigChannels);
        buffer = QMP::DataBuffer::createPosQuat(allocator, req, seeds::kRigChannels);
    }
    std::vector<uint8_t> mapBytes;
    ExactBlock map;
    QMP::HeapAllocator allocator;
    QMP::DataBuffer* buffer = nullptr;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    startRuntime();
    static Sampling sampling;
    ExactBlock clip(data, size);
    KR::AnimSourceBase* source = reinterpret_cast<KR::AnimSourceBase*>(clip.data);
    const KR::Manager::AnimFormatEntry* format = KR::Manager::findAnimFormatByID(KINETRA_FUZZ_FORMAT);
    if (!format->locate(source, clip.size))
    {
        clip.expectUnchanged("refused clip");
        return 0;
    }
    const KR::RigToAnimMap* map = reinterpret_cast<const KR::RigToAnimMap*>(sampling.map.data);
    const float duration = source->m_duration;
    for (float time : {0.0f, 0.05f, duration * 0.5f, duration * 0.999f, duration, duration + 1.0f, -1.0f})
    {
        source->sampleTransforms(time, nullptr, map, 0, nullptr, sampling.buffer, &sampling.allocator);
        if (const KR::TrajectorySourceBase* trajectory = source->getTrajectorySource())
        {
            QMP::Quat attitude;
            QMP::Vector3 position;
            trajectory->sample(time, &attitude, &position);
        }
    }
    format->dislocate(source);
    clip.expectUnchanged("dislocated clip");
    return 0;
}

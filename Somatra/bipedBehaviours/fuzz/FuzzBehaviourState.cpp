// Restores all 25 biped behaviours, in ID order, from hostile bytes, as a
// character restores its behaviours, then reads module blocks from what is
// left. Every restore must either take a block whole or refuse it and keep
// the state it had; a taken one must store back to exactly the bytes it came
// from.

#include "QMBipedBehaviours/Behaviours/Behaviours.h"
#include "QMBipedBehaviours/Network/Blocks.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

template <class T>
bool readBlock(KR::PhysicsSerialisationBuffer& buffer)
{
    static T block;
    const uint8_t* start = buffer.getCurrent();
    if (!buffer.getValue(block))
    {
        if (buffer.getCurrent() != start)
            std::abort(); // a refusal must not move the cursor
        return false;
    }
    if (std::memcmp(&block, start, sizeof(T)) != 0)
        std::abort();
    return true;
}

void readBlocks(KR::PhysicsSerialisationBuffer& buffer)
{
    using namespace QMBipedBehaviours;
    // The kinds with the most flag bytes first.
    readBlock<EnvironmentAwarenessData>(buffer) && readBlock<BodyBalanceFeedbackInputs>(buffer)
        && readBlock<GrabInputs>(buffer) && readBlock<ApplyImpulseInputs>(buffer)
        && readBlock<ArmBraceInputs>(buffer) && readBlock<EdgeBuffer>(buffer) && readBlock<BodyPoseData>(buffer);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QMBipedBehaviours::BipedBehaviourDefs defs;
    std::vector<uint8_t> bytes(data, data + size);
    KR::PhysicsSerialisationBuffer buffer(bytes.data(), uint32_t(bytes.size()));
    std::vector<uint8_t> fresh(4096);
    std::vector<uint8_t> again(4096);
    for (uint32_t i = 0; i < defs.getNumBehaviourDefs(); ++i)
    {
        std::unique_ptr<SR::Behaviour> behaviour(defs.getBehaviourDef(i)->newInstance());
        KR::PhysicsSerialisationBuffer before(fresh.data(), uint32_t(fresh.size()));
        if (!behaviour->saveState(before))
            std::abort();

        uint8_t* start = buffer.getCurrent();
        if (!behaviour->loadState(buffer))
        {
            // Refused: the state is still the fresh one.
            KR::PhysicsSerialisationBuffer after(again.data(), uint32_t(again.size()));
            if (!behaviour->saveState(after) || after.getUsed() != before.getUsed()
                || std::memcmp(fresh.data(), again.data(), before.getUsed()) != 0)
                std::abort();
            readBlocks(buffer);
            return 0;
        }
        const uint32_t consumed = uint32_t(buffer.getCurrent() - start);
        KR::PhysicsSerialisationBuffer after(again.data(), uint32_t(again.size()));
        if (!behaviour->saveState(after) || after.getUsed() != consumed)
            std::abort();
        // Padding between members is carried as it came; compare the whole
        // but the spare byte of a behaviour without animation inputs, which
        // loading skips and saving writes as 0.
        const auto* params = static_cast<QMBipedBehaviours::ParamBehaviour*>(behaviour.get());
        const uint32_t compared = params->getNumAnimationInputs() == 0 ? consumed - 1 : consumed;
        if (std::memcmp(start, again.data(), compared) != 0)
            std::abort();
        for (uint32_t index = 0; index < 3; ++index)
            (void)behaviour->isAnimationInputWanted(index);
    }
    readBlocks(buffer);
    return 0;
}

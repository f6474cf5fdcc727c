// Writes the stored state of all 25 fresh biped behaviours, and of a set
// given parameters, as seeds.

#include "QMBipedBehaviours/Behaviours/Behaviours.h"
#include "QMBipedBehaviours/Network/Blocks.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Saves a new instance of each behaviour definition, in index order, into one buffer, the order in
// which the fuzz target loads them. The program writes three such byte strings to the given
// folder: the plain state, the state after parameters were applied, and the latter with module
// blocks appended for the reads that follow the behaviours.
template <class T>
void append(std::vector<uint8_t>& bytes)
{
    // Static storage is zeroed before any constructor runs, so a member the constructor leaves
    // alone is written as 0, not as stack garbage.
    static const T block{};
    const auto* p = reinterpret_cast<const uint8_t*>(&block);
    bytes.insert(bytes.end(), p, p + sizeof(T));
}

std::vector<uint8_t> withBlocks(std::vector<uint8_t> bytes)
{
    using namespace QMBipedBehaviours;
    // Keep the order of readBlocks in FuzzBehaviourState.cpp: it stops at the first refused block,
    // so a swap could hide the later ones.
    append<EnvironmentAwarenessData>(bytes);
    append<BodyBalanceFeedbackInputs>(bytes);
    append<GrabInputs>(bytes);
    append<ApplyImpulseInputs>(bytes);
    append<ArmBraceInputs>(bytes);
    append<EdgeBuffer>(bytes);
    append<BodyPoseData>(bytes);
    return bytes;
}

std::vector<uint8_t> storeAll(bool withParams)
{
    QMBipedBehaviours::BipedBehaviourDefs defs;
    std::vector<uint8_t> bytes(64 * 1024);
    KR::PhysicsSerialisationBuffer buffer(bytes.data(), uint32_t(bytes.size()));
    std::vector<int32_t> ints(64, 1);
    std::vector<float> floats(128, 0.5f);
    for (uint32_t i = 0; i < defs.getNumBehaviourDefs(); ++i)
    {
        std::unique_ptr<SR::Behaviour> behaviour(defs.getBehaviourDef(i)->newInstance());
        if (withParams)
        {
            auto* params = static_cast<QMBipedBehaviours::ParamBehaviour*>(behaviour.get());
            params->applyControlArrays({ints.data(), 64, floats.data(), 128});
            params->applyMessageArrays({ints.data(), 64, floats.data(), 128});
        }
        if (!behaviour->saveState(buffer))
            return {};
    }
    // Drops the unused tail of the 64 KiB, so that appended blocks start right after the last
    // behaviour's state.
    bytes.resize(buffer.getUsed());
    return bytes;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s folder\n", argv[0]);
        return 2;
    }
    const struct
    {
        const char* name;
        std::vector<uint8_t> bytes;
    } seeds[] = {{"fresh", storeAll(false)}, {"with_params", storeAll(true)}, {"with_blocks", withBlocks(storeAll(true))}};
    for (const auto& seed : seeds)
    {
        std::ofstream out(std::string(argv[1]) + "/" + seed.name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(seed.bytes.data()), std::streamsize(seed.bytes.size()));
        if (!out)
        {
            std::fprintf(stderr, "cannot write %s\n", seed.name);
            return 1;
        }
    }
    return 0;
}

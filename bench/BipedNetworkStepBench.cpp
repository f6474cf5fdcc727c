// One full step of the biped behaviour network (the character's update step
// then its feedback step: the block clears around the root's passes) with the
// Balance, IdleAwake, Protect and Hold behaviours active, for a character
// over a generated 15-part biped. The modules' own logic comes later, so this
// measures the framework: enable tests, pass order, wiring calls and the
// per-kind clears. Baseline: zeroing the same six data areas with memset,
// which the step does in any case.
//
// Heap allocations are counted per step (global operator new and the
// platform's counted allocator); the step must make none after warm-up.

#include "BodyDefFixtures.h"
#include "CountingNew.h"
#include "FakeRig.h"
#include "QMBipedBehaviours/Network/Blocks.h"
#include "QMBipedBehaviours/Network/Library.h"
#include "SR/Body.h"
#include "SR/BodyDef.h"
#include "SR/Character.h"

#include "QMP/Memory.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

const SR::BodyDef* g_bodyDef = nullptr;
const SR::BodyDef* lookup(const KR::NetworkDef*, uint32_t)
{
    return g_bodyDef;
}
uint32_t animSetZero(const KR::NetworkDef*, const KR::AnimRigDef*)
{
    return 0;
}

struct BipedNetwork
{
    BipedNetwork()
        : bytes(SomatraTesting::writeBodyDef(SomatraTesting::bipedLayout().body)),
          rig(SomatraTesting::bipedRigDesc(), &scene)
    {
        g_bodyDef = reinterpret_cast<SR::BodyDef*>(bytes.data);
        if (!reinterpret_cast<SR::BodyDef*>(bytes.data)->locate(bytes.size))
            std::abort();
        SR::CharacterDef::setBodyDefLookup(&lookup);
        SR::CharacterDef::setAnimSetLookup(&animSetZero);
        if (!library.init())
            std::abort();
        network = library.createNetwork(7u);
        def.init(nullptr, library.getBehaviourDefs());
        character = def.createInstance(nullptr, &rig, network, 9, nullptr);
        if (!character)
            std::abort();
        for (int32_t id : {5, 16, 20, 14})
            character->getBehaviour(id)->activate();
    }
    ~BipedNetwork()
    {
        def.destroyInstance(character);
        library.destroyNetwork(&network);
        library.term();
    }
    SomatraTesting::AlignedBytes bytes;
    SomatraTesting::FakeScene scene;
    SomatraTesting::FakeRig rig;
    QMBipedBehaviours::QMBehaviourLibrary library;
    QMBipedBehaviours::MyNetwork* network = nullptr;
    SR::CharacterDef def;
    SR::Character* character = nullptr;
};

void BM_BipedNetworkStep(benchmark::State& state)
{
    BipedNetwork biped;
    constexpr float dt = 1.0f / 60.0f;
    for (int i = 0; i < 4; ++i)
    {
        biped.character->updateModules(dt);
        biped.character->feedbackModules(dt, false);
    }
    // Counted outside the timed loop, so that the benchmark library's own
    // bookkeeping is not taken for the network's.
    constexpr int kCountedSteps = 100;
    const uint64_t newCalls = TavTest::newCalls();
    const int64_t counted = QMP::Memory::allocatedBytes();
    for (int i = 0; i < kCountedSteps; ++i)
    {
        biped.character->updateModules(dt);
        biped.character->feedbackModules(dt, false);
    }
    const uint64_t allocations = TavTest::newCalls() - newCalls;
    const int64_t countedBytes = QMP::Memory::allocatedBytes() - counted;
    state.counters["allocs_per_step"] = double(allocations) / kCountedSteps;
    state.counters["counted_bytes_per_step"] = double(countedBytes) / kCountedSteps;
    if (allocations != 0 || countedBytes != 0)
    {
        state.SkipWithError("the network step allocated");
        return;
    }
    for (auto _ : state)
    {
        biped.character->updateModules(dt);
        biped.character->feedbackModules(dt, false);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BipedNetworkStep);

void BM_ClearAreasBaseline(benchmark::State& state)
{
    BipedNetwork biped;
    QMBipedBehaviours::MyNetworkDataAllocator& allocator = biped.network->dataAllocator();
    for (auto _ : state)
    {
        for (uint32_t kind : {1u, 5u, 4u, 3u})
            std::memset(allocator.getArea(kind), 0, allocator.getSize(kind));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ClearAreasBaseline);

} // namespace

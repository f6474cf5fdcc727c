// The behaviour character's per-step work around the physics step for a
// 15-part biped: prePhysicsStep then postPhysicsStep, with the module passes
// of a root module that does nothing (the biped network is not here) and a
// fake rig (the articulation rig is not here either). Baseline: a plain loop
// reading what the post step reads of every part (transform, velocities,
// mass, centre of mass, inertia) into an array, once per step.

#include "BodyDefFixtures.h"
#include "FakeRig.h"

#include "SR/Body.h"
#include "SR/BodyDef.h"
#include "SR/Character.h"
#include "SR/Module.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

class IdleRoot : public SR::RootModule
{
public:
    IdleRoot() { setModuleTable(m_modules, m_enables, 1); }
    void clearBlocks() override {}
    void setStartValues() override {}
    int32_t getNumChildren() const override { return 0; }
    SR::Module* getChild(int32_t) const override { return nullptr; }
    const char* getChildLabel(int32_t) const override { return nullptr; }
    bool saveState(KR::PhysicsSerialisationBuffer&) override { return true; }
    bool loadState(KR::PhysicsSerialisationBuffer&) override { return true; }
    void runUpdateStep(float dt) override { benchmark::DoNotOptimize(dt); }
    void runFeedbackStep(float dt) override { benchmark::DoNotOptimize(dt); }
    void bindLimbs() override {}
    DataAllocator* getDataAllocator() override { return nullptr; }
    void runUpdatePass(float) override {}
    void runFeedbackPass(float) override {}

private:
    SR::Module* m_modules[1] = {this};
    EnableRecord m_enables[1];
};

class NoDefs : public SR::BehaviourDefs
{
public:
    uint32_t getNumBehaviourDefs() const override { return 0; }
    const SR::BehaviourDef* getBehaviourDef(uint32_t) const override { return nullptr; }
};

const SR::BodyDef* g_bodyDef = nullptr;
const SR::BodyDef* lookup(const KR::NetworkDef*, uint32_t)
{
    return g_bodyDef;
}
uint32_t animSetZero(const KR::NetworkDef*, const KR::AnimRigDef*)
{
    return 0;
}

struct Biped
{
    Biped()
        : bytes(SomatraTesting::writeBodyDef(SomatraTesting::bipedLayout().body)),
          rig(SomatraTesting::bipedRigDesc(), &scene)
    {
        g_bodyDef = reinterpret_cast<SR::BodyDef*>(bytes.data);
        if (!reinterpret_cast<SR::BodyDef*>(bytes.data)->locate(bytes.size))
            std::abort();
        SR::CharacterDef::setBodyDefLookup(&lookup);
        SR::CharacterDef::setAnimSetLookup(&animSetZero);
        def.init(nullptr, &defs);
        character = def.createInstance(nullptr, &rig, &root, 9, nullptr);
        if (!character)
            std::abort();
    }
    ~Biped() { def.destroyInstance(character); }

    SomatraTesting::AlignedBytes bytes;
    SomatraTesting::FakeScene scene;
    SomatraTesting::FakeRig rig;
    IdleRoot root;
    NoDefs defs;
    SR::CharacterDef def;
    SR::Character* character = nullptr;
};

void BM_CharacterStep(benchmark::State& state)
{
    Biped biped;
    for (auto _ : state)
    {
        biped.character->prePhysicsStep(1.0f / 60);
        biped.character->postPhysicsStep(1.0f / 60);
        benchmark::DoNotOptimize(biped.character->getBody()->m_centreOfMass);
    }
}
BENCHMARK(BM_CharacterStep);

struct PartState
{
    QMP::Matrix34 transform;
    QMP::Vector3 vel, angVel, com;
    float mass, inertia;
};

void BM_ReadPartsBaseline(benchmark::State& state)
{
    Biped biped;
    std::vector<PartState> parts(biped.rig.getNumParts());
    for (auto _ : state)
    {
        for (uint32_t p = 0; p < biped.rig.getNumParts(); ++p)
        {
            const KR::PhysicsRig::Part* part = biped.rig.getPart(int32_t(p));
            parts[p].transform = part->getTransform();
            parts[p].vel = part->getVel();
            parts[p].angVel = part->getAngVel();
            parts[p].com = part->getCOMPosition();
            parts[p].mass = part->getMass();
            parts[p].inertia = part->getWorldInertiaTensor().xAxis.x;
        }
        benchmark::DoNotOptimize(parts.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ReadPartsBaseline);

} // namespace

// 20 chickens on the shipped chicken network, each stepped as the animal
// object steps it (its AI manager, then its character before and after the
// physics and its timed update), against the same 20 networks stepped alone
// in the same run. Goal: the AI adds at most 30 %.
//
// The chickens are the animal kit's scriptable bodies with their requests,
// node flags and sampled events going to their own network instance, as
// the animal object's do; the world is the kit's, with no one else in it
// and the chickens' sleep timer running. They start past their entrance (a
// walk home that needs ground and physics), in their animated behaviour,
// and are warmed for ten seconds.

#include "AnimalTestKit.h"
#include "AnimNetworkIdsChicken.h"
#include "Character/AnimalCharacter.h"
#include "Chicken/AI/ChickenAiManager.h"
#include "Chicken/AI/ChickenAnimEventHandler.h"
#include "Chicken/AI/ChickenFsm.h"

#include "AI/AnimalFsm.h"
#include "AnimNetworkInstance.h"
#include "CharacterController.h"
#include "AnimNetworkTypeManager.h"
#include "AnimationRequest.h"
#include "TavFile.h"
#include "TavKinetra.h"

#include <benchmark/benchmark.h>

#include <deque>
#include <memory>
#include <vector>

namespace {

constexpr int kChickens = 20;
constexpr float kStep = 1.0f / 30.0f;

class ChickenTypes final : public AnimNetworkTypeManager {
public:
    int32_t GetNumTypes() const override { return 1; }
    const char* GetFolder(int32_t) const override { return "Media/RuntimeNetwork/Chicken/"; }
    const char* GetBundleFileName(int32_t) const override { return "Chicken.qmb"; }
    AnimNetworkCache* CreateAnimNetworkCache(int32_t) override { return ChickenAnimEventHandler::Create(); }
};

// A chicken whose body talks to its own network, as the animal object does.
class NetworkChicken final : public TestAnimal {
public:
    NetworkChicken() : TestAnimal("Chicken") {}
    void SendAnimationRequest(const AnimationRequest& request) override
    {
        if (AnimNetworkInstance* instance = character ? character->GetNetworkInstance() : nullptr)
            request.Send(instance);
    }
    bool IsNodeFlagSet(int32_t index) const override
    {
        const AnimNetworkInstance* instance = character ? character->GetNetworkInstance() : nullptr;
        return instance && index >= 0 &&
               instance->HasFlag(AnimNetworkInstance::kMainFlags, static_cast<uint32_t>(index));
    }
    bool HasSampledEvent(int32_t first, int32_t second) const override
    {
        const AnimNetworkInstance* instance = character ? character->GetNetworkInstance() : nullptr;
        return instance && instance->GetSampledEvents().Find(first, second, nullptr) != 0;
    }
    const AnimNetworkCache* GetAnimationCache() const override
    {
        return character ? character->GetNetworkCache() : nullptr;
    }
    void ResetNetworkState() override
    {
        if (character)
            character->SetInitialNetworkState();
    }
    // The pose is the character controller's, as the animal object's is.
    QMP::Vector3 GetPosition() const override { return GetCharacterPosition(); }
    QMP::Vector3 GetCharacterPosition() const override
    {
        const CharacterController* controller = character ? character->GetController() : nullptr;
        QMP::Vector3 position = controller ? controller->GetPosition() : characterPosition;
        position.w = 1.0f;
        return position;
    }
    QMP::Quat GetCharacterOrientation() const override
    {
        const CharacterController* controller = character ? character->GetController() : nullptr;
        return controller ? controller->GetOrientation() : characterOrientation;
    }
    void SetCharacterPosition(const QMP::Vector3& position) override
    {
        TestAnimal::SetCharacterPosition(position);
        if (CharacterController* controller = character ? character->GetController() : nullptr)
            controller->SetPosition(characterPosition);
    }
    void SetCharacterOrientation(const QMP::Quat& orientation) override
    {
        TestAnimal::SetCharacterOrientation(orientation);
        if (CharacterController* controller = character ? character->GetController() : nullptr)
            controller->SetOrientation(orientation);
    }
    void StepNetwork(float dt)
    {
        character->UpdatePrePhysics(dt);
        character->UpdatePostPhysics(dt);
        character->UpdateIfTimePassed(dt);
    }

    AnimalCharacter* character = nullptr;
};

struct Coop {
    ChickenTypes types;
    AnimNetworkDef* definition = nullptr;
    TestWorld world;
    std::deque<NetworkChicken> chickens;
    std::vector<ChickenAiManager*> managers;

    explicit Coop(bool withAi)
    {
        TavFile::SetResourceDirectory(TAV_BUNDLE_DIR);
        TavFile::InitialiseFileSystem();
        TavKinetra::Initialise(nullptr);
        TavKinetra::CreatePhysicsScene();
        // The chickens' sleep timer runs: they are awake.
        world.timerName = ChickenAiManager::kSleepTimerName;
        world.timerRemaining = 1800.0f;
        if (TavKinetra::LoadNetworkDefinitions(types) != 0 || !(definition = TavKinetra::GetNetworkDefinition(0)))
            return;
        for (int i = 0; i < kChickens; ++i) {
            NetworkChicken& chicken = chickens.emplace_back();
            chicken.world = &world;
            chicken.characterPosition = QMP::Vector3(0.5f * static_cast<float>(i), 0.0f, 0.0f, 1.0f);
            chicken.character = AnimalCharacter::Create(definition, 0);
            if (!chicken.character)
                return;
            chicken.character->SetInitialState(&AnimNetworkIds::ChickenNode_5,
                                               &AnimNetworkIds::ChickenNode_Idle__20001_Idle);
            chicken.character->SetInitialNetworkState();
            if (CharacterController* controller = chicken.character->GetController())
                controller->SetPositionAndOrientation(chicken.characterPosition, chicken.characterOrientation);
            world.animals.push_back(&chicken);
        }
        if (withAi) {
            for (NetworkChicken& chicken : chickens) {
                managers.push_back(ChickenAiManager::Create(&chicken, ChickenAiManager::Settings()));
                // Past its entrance (a walk home the kit's world has no
                // ground for): at its casual actions.
                if (AnimalFsm* machine = managers.back()->machine)
                    machine->RequestState(ChickenFsm::kAnimatedBehaviour, 1);
            }
        }
        // Ten seconds in: out of the entrance, into their casual actions.
        for (int i = 0; i < 300; ++i)
            Step(kStep);
    }
    ~Coop()
    {
        for (ChickenAiManager* manager : managers)
            manager->Destroy();
        for (NetworkChicken& chicken : chickens)
            if (chicken.character)
                Character::Destroy(chicken.character);
        TavKinetra::UnloadNetworkDefinitions();
        TavKinetra::Shutdown();
        TavFile::ShutdownFileSystem();
    }
    bool Ready() const { return definition && chickens.size() == kChickens && chickens.back().character; }
    void Step(float dt)
    {
        for (size_t i = 0; i < chickens.size(); ++i) {
            if (i < managers.size())
                managers[i]->Update(dt);
            chickens[i].StepNetwork(dt);
        }
    }
};

void Run(benchmark::State& state, bool withAi)
{
    Coop coop(withAi);
    if (!coop.Ready()) {
        state.SkipWithError("the chicken bundle did not load");
        return;
    }
    for (auto _ : state)
        coop.Step(kStep);
    if (withAi) {
        // Where the machines are, to see that they run.
        int animated = 0;
        for (ChickenAiManager* manager : coop.managers)
            animated += manager->machine && manager->machine->GetCurrentState() ==
                                                manager->machine->GetState(ChickenFsm::kAnimatedBehaviour);
        state.counters["animated"] = animated;
    }
}

void BM_ChickensWithAi(benchmark::State& state)
{
    Run(state, true);
}
BENCHMARK(BM_ChickensWithAi)->Unit(benchmark::kMicrosecond);

void BM_ChickenNetworksAlone(benchmark::State& state)
{
    Run(state, false);
}
BENCHMARK(BM_ChickenNetworksAlone)->Unit(benchmark::kMicrosecond);

} // namespace

// 100 animals (and 10, whose machines stay in the nearest cache), each with a three-level machine (top: two composites; each
// composite's child: a composite and a plain state; that composite's child:
// two wait-frames states in a loop), stepped once per world step, with the
// top state switched by a forced request every 60 steps. The baseline is a
// plain switch-based state loop over the same shape making the same
// requests, with the same timers and the same enter and exit calls.

#include "AI/AnimalFsm.h"
#include "AI/AnimalFsmState.h"
#include "AI/AnimalFsmStates.h"
#include "AnimalTestKit.h"
#include "CountingNew.h"

#include <benchmark/benchmark.h>

#include <array>
#include <deque>
#include <vector>

namespace {

constexpr int kRequestEvery = 60;
constexpr float kStep = 1.0f / 60.0f;

FsmStateTransition* Join(AnimalFsm* machine, uint32_t from, uint32_t to)
{
    FsmStateTransition* transition = FsmStateTransition::Create(AnimalFsm::GetMemoryId(), false);
    machine->AddTransition(machine->GetState(from), machine->GetState(to), transition);
    return transition;
}

AnimalFsmState* Composite(const char* name, AnimalFsm* machine, AnimalBody* animal)
{
    AnimalFsmState* state = AnimalFsmState::Create(name, machine);
    state->child = AnimalFsm::Create(name, animal);
    return state;
}

AnimalFsm* BuildTree(AnimalBody* animal)
{
    AnimalFsm* top = AnimalFsm::Create("Top", animal);
    top->SetStateCount(2);
    for (uint32_t i = 0; i < 2; ++i) {
        AnimalFsmState* behaviour = Composite(i == 0 ? "Animated" : "Physical", top, animal);
        top->AddState(i, behaviour);
        AnimalFsm* mid = behaviour->child;
        mid->SetStateCount(2);
        AnimalFsmState* actions = Composite("Actions", mid, animal);
        mid->AddState(0, actions);
        mid->AddState(1, AnimalFsmStates::CreatePlainState("End", mid));
        Join(mid, 0, 1);
        AnimalFsm* leaf = actions->child;
        leaf->SetStateCount(2);
        leaf->AddState(0, AnimalFsmStates::CreateWaitFramesState("Idle", leaf, 3));
        leaf->AddState(1, AnimalFsmStates::CreateWaitFramesState("Peck", leaf, 3));
        Join(leaf, 0, 1);
        Join(leaf, 1, 0);
    }
    return top;
}

// The same shape as a switch: a top index, a middle index, a leaf index with
// its frame counter, a timer per level.
struct SwitchAnimal {
    int top = -1, pendingTop = -1;
    int mid = 0, leaf = 0, counter = 0;
    std::array<IntervalTimer, 3> timers;
    int enters = 0, exits = 0;

    void Enter(int level)
    {
        timers[level].Start();
        ++enters;
    }
    void Exit(int level)
    {
        timers[level].Stop();
        ++exits;
    }
    void Request(int state)
    {
        if (state == top)
            return;
        if (top >= 0) {
            Exit(2);
            Exit(1);
            Exit(0);
        }
        top = -1;
        pendingTop = state;
    }
    void Update(float dt)
    {
        if (pendingTop >= 0) {
            top = pendingTop;
            pendingTop = -1;
            mid = 0;
            leaf = 0;
            counter = 0;
            Enter(0);
            Enter(1);
            Enter(2);
        }
        if (top < 0)
            return;
        for (IntervalTimer& timer : timers)
            timer.Update(dt);
        switch (mid) {
        case 0:
            switch (leaf) {
            case 0:
            case 1:
                // As in the machine, the leaf entered in place of a finished
                // one has its first update (its time and its count) in the
                // same step, so each leaf lasts three steps.
                if (counter >= 3) {
                    Exit(2);
                    leaf = 1 - leaf;
                    counter = 0;
                    Enter(2);
                    timers[2].Update(dt);
                }
                ++counter;
                break;
            default:
                break;
            }
            break;
        default:
            break;
        }
    }
};

void BM_AnimalFsmStep(benchmark::State& state)
{
    std::deque<TestAnimal> animals;
    std::vector<AnimalFsm*> machines;
    for (int64_t i = 0; i < state.range(0); ++i) {
        animals.emplace_back();
        machines.push_back(BuildTree(&animals.back()));
        machines.back()->RequestState(0, 1);
    }
    int64_t step = 0;
    const auto run = [&] {
        const int request = (step / kRequestEvery) % 2;
        for (AnimalFsm* machine : machines) {
            if (step % kRequestEvery == 0)
                machine->RequestState(request, 1);
            benchmark::DoNotOptimize(machine->Update(kStep));
        }
        ++step;
    };
    // Entries per animal and step, to be compared with the baseline's: the
    // leaves' transitions taken, and three per top state changed.
    const auto entries = [&] {
        int64_t taken = 0;
        for (AnimalFsm* machine : machines) {
            for (uint32_t i = 0; i < machine->GetStateCount(); ++i) {
                AnimalFsm* leaf = machine->GetState(i)->child->GetState(0)->child;
                for (uint32_t t = 0; t < leaf->GetTransitionCount(); ++t)
                    taken += leaf->GetTransition(t)->useCount;
            }
        }
        return taken + 3 * int64_t(machines.size()) * ((step - 1) / kRequestEvery);
    };
    for (int i = 0; i < 4 * kRequestEvery; ++i)
        run();
    const uint64_t before = TavTest::newCalls();
    const int64_t entriesBefore = entries();
    int64_t steps = 0;
    for (auto _ : state) {
        run();
        ++steps;
    }
    state.counters["allocs_per_step"] = steps ? double(TavTest::newCalls() - before) / double(steps) : 0.0;
    state.counters["entries_per_animal_step"] =
        steps ? double(entries() - entriesBefore) / double(steps * int64_t(machines.size())) : 0.0;
    for (AnimalFsm* machine : machines)
        machine->Destroy();
}
BENCHMARK(BM_AnimalFsmStep)->Arg(100)->Arg(10)->Unit(benchmark::kMicrosecond);

void BM_SwitchLoopBaseline(benchmark::State& state)
{
    std::vector<SwitchAnimal> animals(static_cast<size_t>(state.range(0)));
    for (SwitchAnimal& animal : animals)
        animal.Request(0);
    int64_t step = 0;
    const auto run = [&] {
        const int request = (step / kRequestEvery) % 2;
        for (SwitchAnimal& animal : animals) {
            if (step % kRequestEvery == 0)
                animal.Request(request);
            animal.Update(kStep);
            benchmark::DoNotOptimize(animal.enters);
        }
        ++step;
    };
    const auto entries = [&] {
        int64_t entered = 0;
        for (const SwitchAnimal& animal : animals)
            entered += animal.enters;
        return entered;
    };
    for (int i = 0; i < 4 * kRequestEvery; ++i)
        run();
    const uint64_t before = TavTest::newCalls();
    const int64_t entriesBefore = entries();
    int64_t steps = 0;
    for (auto _ : state) {
        run();
        ++steps;
    }
    state.counters["allocs_per_step"] = steps ? double(TavTest::newCalls() - before) / double(steps) : 0.0;
    state.counters["entries_per_animal_step"] =
        steps ? double(entries() - entriesBefore) / double(steps * int64_t(animals.size())) : 0.0;
}
BENCHMARK(BM_SwitchLoopBaseline)->Arg(100)->Arg(10)->Unit(benchmark::kMicrosecond);

} // namespace

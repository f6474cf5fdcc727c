// Two cases, each a machine bench against a plain switch-based state loop
// making the same requests in the same run; per step, 100 animals (and 10,
// whose machines stay in the nearest cache) are stepped once.
//
// "Walk": each animal runs the library's own states and rules as a species
// machine does. Top: "AnimatedBehaviour" and "PhysicalBehaviour" composites,
// the animated one left by an interrupting disturbed rule, the physical one
// leading back to it when it ends. Animated: the path-finding walk to a
// point drawn from a target volume (its mover pacing with the pace clip,
// steering towards the path's points and stopped by the reached-target
// rule, the path found again every 0.5 s) and then a peck clip until the
// network raises its done flag, in a loop. Physical: curl clip, 30 frames'
// rest, uncurl clip. A push (a forced request of the physical behaviour)
// every 600 steps. A fake network plays the requested clips (active flag
// on the next step, done flag after the clip's length, the pace clip
// carrying the animal forward). The baseline's switch makes the same calls
// on the animal and the world (the same path query, target draw, animation
// request step, steering and path-point step, the same rule tests inline)
// and keeps the same timers.
//
// "Trivial": the same top, whose composites' children are a composite and a
// plain state, that composite's child two wait-frames states in a loop, the
// top switched by a forced request every 60 steps: next to no work in the
// states, so it measures the machine's own overhead against a loop that
// does nothing else.

#include "AI/AnimalFsm.h"
#include "AI/AnimalFsmState.h"
#include "AI/AnimalFsmStateAnimation.h"
#include "AI/AnimalFsmStateGoToTarget.h"
#include "AI/AnimalFsmStateTransitionRules.h"
#include "AI/AnimalFsmStates.h"
#include "AI/AnimalPathStates.h"
#include "AnimalTestKit.h"
#include "Scene/Volumes/TargetVolume.h"
#include "CountingNew.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <memory>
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

void BM_AnimalFsmStepTrivial(benchmark::State& state)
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
BENCHMARK(BM_AnimalFsmStepTrivial)->Arg(100)->Arg(10)->Unit(benchmark::kMicrosecond);

void BM_SwitchLoopBaselineTrivial(benchmark::State& state)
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
BENCHMARK(BM_SwitchLoopBaselineTrivial)->Arg(100)->Arg(10)->Unit(benchmark::kMicrosecond);

// ---- the walk case -------------------------------------------------------------------

constexpr int kPushEvery = 600;
constexpr float kPaceDistance = 0.5f;
constexpr float kPaceDuration = 1.0f;
constexpr float kReachRadius = 0.3f;
constexpr float kPathRefresh = 0.5f;
constexpr float kPaceSpeed = 1.0f;
constexpr int32_t kRestFrames = 30;

// A clip of the fake network: its request, active and done flags (-1: none)
// and its length in steps.
struct Clip {
    int32_t request, active, done, length;
};
constexpr Clip kClips[] = {{1, 0, -1, 0}, {2, 1, 2, 40}, {3, 3, 4, 20}, {5, 5, 6, 20}};
constexpr const Clip& kPace = kClips[0];
constexpr const Clip& kPeck = kClips[1];
constexpr const Clip& kCurl = kClips[2];
constexpr const Clip& kUncurl = kClips[3];

AnimationRequest RequestOf(const Clip& clip)
{
    return MakeRequest(clip.request, clip.active, clip.done);
}

// An animal whose network takes a request on the next step (raising the
// clip's active flag), raises the done flag after the clip's length, and
// whose pace clip carries it forward. Nothing is recorded.
class WalkingAnimal : public TestAnimal {
public:
    void SendAnimationRequest(const AnimationRequest& request) override
    {
        pending = request.GetRequest();
        ++sends;
    }
    void PlayAudioEvent(TavHashId) override {}
    void StopAudioEvent(TavHashId) override {}

    // The network's step, before the animal's behaviour.
    void Play(float dt)
    {
        if (pending >= 0) {
            playing = nullptr;
            for (const Clip& clip : kClips)
                if (clip.request == pending)
                    playing = &clip;
            pending = -1;
            frames = 0;
            std::fill(std::begin(flags), std::end(flags), uint8_t(0));
            if (playing && playing->active >= 0)
                SetFlag(playing->active, true);
        } else if (playing && ++frames >= playing->length && playing->done >= 0) {
            SetFlag(playing->done, true);
        }
        if (playing == &kPace) {
            characterPosition = characterPosition + AnimalForward(characterOrientation) * (kPaceSpeed * dt);
            characterPosition.w = 1.0f;
        }
    }

    int32_t pending = -1;
    const Clip* playing = nullptr;
    int32_t frames = 0;
    int64_t sends = 0;
};

// Its path query answers a straight walk: halfway, then the aim.
class WalkingWorld : public TestWorld {
public:
    uint32_t FindPath(const AnimalBody*, const QMP::Vector3& from, const QMP::Vector3& target,
                      QMP::Vector3* outPoints, uint32_t capacity) const override
    {
        if (capacity < 2)
            return 0;
        outPoints[0] = (from + target) * 0.5f;
        outPoints[1] = target;
        return 2;
    }
};

// The animals, their world and the walks' target volume (8 m square).
struct WalkingField {
    explicit WalkingField(int64_t count) : volume(TargetVolume::Create())
    {
        volume->pose.position = Vector4(0.0f, 0.0f, 0.0f, 1.0f);
        volume->bounds.min = Vector4(-4.0f, 0.0f, -4.0f, 0.0f);
        volume->bounds.max = Vector4(4.0f, 0.0f, 4.0f, 0.0f);
        for (int64_t i = 0; i < count; ++i) {
            animals.emplace_back();
            animals.back().world = &world;
        }
    }
    // Network steps sent and requests sent, per animal step.
    double Sends() const
    {
        int64_t sends = 0;
        for (const WalkingAnimal& animal : animals)
            sends += animal.sends;
        return double(sends);
    }

    WalkingWorld world;
    std::unique_ptr<TargetVolume> volume;
    std::deque<WalkingAnimal> animals;
};

AnimalFsm* BuildWalkTree(AnimalBody* animal, TargetVolume* volume, FsmStateTransition** outArrive)
{
    AnimalFsm* top = AnimalFsm::Create("Top", animal);
    top->SetStateCount(2);
    AnimalFsmState* animated = Composite("AnimatedBehaviour", top, animal);
    AnimalFsmState* physical = Composite("PhysicalBehaviour", top, animal);
    top->AddState(0, animated);
    top->AddState(1, physical);
    FsmStateTransition* pushed = FsmStateTransition::Create(AnimalFsm::GetMemoryId(), true);
    pushed->AddRule(AnimalFsmStateTransitionRules::CreateRule3());
    top->AddTransition(animated, physical, pushed);
    Join(top, 1, 0);

    AnimalFsm* behaviour = animated->child;
    behaviour->SetStateCount(2);
    AnimalFsmStateGoToTargetNoTurning* mover = AnimalFsmStateGoToTargetNoTurning::Create(
        "Walk", behaviour, RequestOf(kPace), kPaceDistance, kPaceDuration, kReachRadius);
    *outArrive = mover->child->GetTransition(0);
    AnimalFsmStateGoToTargetPathfinding* walk = AnimalFsmStateGoToTargetPathfinding::Create("GoToTarget", behaviour, mover);
    walk->volume = volume;
    walk->pathRefresh.SetDuration(kPathRefresh);
    behaviour->AddState(0, walk);
    behaviour->AddState(1, AnimalFsmStateAnimation::CreateWithRequest("Peck", behaviour, RequestOf(kPeck)));
    Join(behaviour, 0, 1);
    Join(behaviour, 1, 0);

    AnimalFsm* reaction = physical->child;
    reaction->SetStateCount(3);
    reaction->AddState(0, AnimalFsmStateAnimation::CreateWithRequest("Curl", reaction, RequestOf(kCurl)));
    reaction->AddState(1, AnimalFsmStates::CreateWaitFramesState("Rest", reaction, kRestFrames));
    reaction->AddState(2, AnimalFsmStateAnimation::CreateWithRequest("Uncurl", reaction, RequestOf(kUncurl)));
    Join(reaction, 0, 1);
    Join(reaction, 1, 2);
    return top;
}

// The same behaviour as a switch over the three levels, making the same
// calls on the animal and the world in the same order.
class SwitchWalker {
public:
    enum { kAnimated, kPhysical };
    enum { kWalking, kPecking };
    enum { kCurlUp, kRest, kUncurlUp };

    SwitchWalker(WalkingAnimal* inAnimal, const TargetVolume* inVolume)
        : animal(inAnimal), volume(inVolume), pace(RequestOf(kPace)), peck(RequestOf(kPeck)),
          curl(RequestOf(kCurl)), uncurl(RequestOf(kUncurl))
    {
        pathRefresh.SetDuration(kPathRefresh);
    }

    // A forced request of a top state.
    void Request(int state)
    {
        if (state == top)
            return;
        if (top >= 0)
            ExitTop();
        top = -1;
        pendingTop = state;
    }

    void Update(float dt)
    {
        if (pendingTop >= 0) {
            top = pendingTop;
            pendingTop = -1;
            EnterTop();
        }
        while (top >= 0) {
            if (top == kAnimated) {
                if (Disturbed()) {
                    ExitTop();
                    top = kPhysical;
                    EnterTop();
                    continue;
                }
                topTimer.Update(dt);
                StepBehaviour(dt);
                return;
            }
            topTimer.Update(dt);
            if (!StepReaction(dt))
                return;
            ExitTop();
            top = kAnimated;
            EnterTop();
        }
    }

    int64_t walks = 0;

private:
    bool Disturbed() const
    {
        AnimalAiManager* manager = animal->aiManager;
        return (manager && manager->touched) || AnimalBody::HasSeveralBalloons(animal) ||
               AnimalFsmStateTransitionRules::IsInContact(animal);
    }
    // An animation request's step, as the animation states make it.
    bool Play(const AnimationRequest& request)
    {
        const bool done = AnimalFsmStateAnimation::Step(animal, request, active);
        benchmark::DoNotOptimize(static_cast<AnimalBody*>(animal)->GetWorld());
        return done;
    }

    void EnterTop()
    {
        topTimer.Start();
        midEntered = false;
    }
    void ExitTop()
    {
        if (midEntered) {
            if (top == kAnimated && behaviour == kWalking)
                ExitWalk();
            active = 0;
            midTimer.Stop();
        }
        topTimer.Stop();
    }

    void EnterWalk()
    {
        Vector4 point;
        TargetVolume::GetRandomPoint(*volume, &point);
        target = QMP::Vector3(point.x, point.y, point.z, point.w);
        FindPath();
        moverTimer.Start();
        paceEntered = false;
        pathRefresh.Start();
    }
    void FindPath()
    {
        count = AnimalFsmStateGoToTargetPathfinding::FindPathPoints(*animal, target, kReachRadius, points);
        current = 0;
        walkTarget = count ? points[count - 1] : AnimalUnsetPoint();
    }
    void ExitWalk()
    {
        if (paceEntered) {
            active = 0;
            leafTimer.Stop();
        }
        current = 0;
        count = 0;
        walkTarget = AnimalUnsetPoint();
        moverTimer.Stop();
        target = AnimalUnsetPoint();
    }
    bool Reached() const
    {
        if (!AnimalIsPointSet(walkTarget))
            return false;
        const QMP::Vector3 position = animal->GetCharacterPosition();
        const float dx = walkTarget.x - position.x;
        const float dz = walkTarget.z - position.z;
        return dx * dx + dz * dz < kReachRadius * kReachRadius;
    }
    // True when the walk has ended.
    bool StepWalk(float dt)
    {
        moverTimer.Update(dt);
        current = AnimalFsmStateFollowPath::NextPathPoint(points, count, current, kPaceDistance, *animal);
        if (current < count)
            paceTarget = points[current];
        if (count > 0) {
            if (!paceEntered) {
                leafTimer.Start();
                paceEntered = true;
            }
            if (paceEntered && Reached()) {
                // The pace clip is left for "Stop", which ends at once.
                active = 0;
                leafTimer.Stop();
                leafTimer.Start();
                leafTimer.Update(dt);
                leafTimer.Stop();
                paceEntered = false;
                return true;
            }
            leafTimer.Update(dt);
            Play(pace);
            if (active && AnimalIsPointSet(paceTarget))
                AnimalFsmStatePaceToTargetAnimation::SteerTowards(*animal, paceTarget, dt, kPaceDistance, kPaceDuration);
        }
        pathRefresh.Update(dt);
        if (pathRefresh.HasElapsed()) {
            pathRefresh.Restart();
            FindPath();
        }
        return false;
    }
    void StepBehaviour(float dt)
    {
        if (!midEntered) {
            midEntered = true;
            behaviour = kWalking;
            midTimer.Start();
            EnterWalk();
        }
        for (;;) {
            midTimer.Update(dt);
            if (behaviour == kWalking) {
                if (!StepWalk(dt))
                    return;
                ExitWalk();
                ++walks;
                midTimer.Stop();
                behaviour = kPecking;
                midTimer.Start();
                continue;
            }
            if (!Play(peck))
                return;
            active = 0;
            midTimer.Stop();
            behaviour = kWalking;
            midTimer.Start();
            EnterWalk();
        }
    }
    // True when the reaction has ended.
    bool StepReaction(float dt)
    {
        if (!midEntered) {
            midEntered = true;
            reaction = kCurlUp;
            midTimer.Start();
        }
        for (;;) {
            midTimer.Update(dt);
            switch (reaction) {
            case kCurlUp:
                if (!Play(curl))
                    return false;
                active = 0;
                midTimer.Stop();
                reaction = kRest;
                restCounter = 0;
                midTimer.Start();
                continue;
            case kRest:
                if (restCounter < kRestFrames) {
                    ++restCounter;
                    return false;
                }
                midTimer.Stop();
                reaction = kUncurlUp;
                midTimer.Start();
                continue;
            default:
                if (!Play(uncurl))
                    return false;
                active = 0;
                midTimer.Stop();
                midEntered = false;
                return true;
            }
        }
    }

    WalkingAnimal* animal;
    const TargetVolume* volume;
    AnimationRequest pace, peck, curl, uncurl;
    int top = -1, pendingTop = -1;
    int behaviour = kWalking, reaction = kCurlUp;
    bool midEntered = false, paceEntered = false;
    uint8_t active = 0;
    int32_t restCounter = 0;
    IntervalTimer topTimer, midTimer, leafTimer, moverTimer, pathRefresh;
    QMP::Vector3 target = AnimalUnsetPoint(), walkTarget = AnimalUnsetPoint(), paceTarget = AnimalUnsetPoint();
    QMP::Vector3 points[AnimalFsmStateGoToTargetPathfinding::kMaxPathPoints];
    uint32_t count = 0, current = 0;
};

// Warm-up, the timed steps, then the counters both sides report: requests
// sent, walks ended and allocations per animal step.
template <typename Step, typename Walks>
void RunWalkingSteps(benchmark::State& state, WalkingField& field, Step&& step, Walks&& walks)
{
    int64_t n = 0;
    const auto run = [&] {
        const bool push = n % kPushEvery == kPushEvery - 1;
        for (WalkingAnimal& animal : field.animals)
            animal.Play(kStep);
        step(push);
        ++n;
    };
    for (int i = 0; i < 2 * kPushEvery; ++i)
        run();
    const uint64_t before = TavTest::newCalls();
    const double sendsBefore = field.Sends();
    const int64_t walksBefore = walks();
    int64_t steps = 0;
    for (auto _ : state) {
        run();
        ++steps;
    }
    const double animalSteps = double(steps) * double(field.animals.size());
    state.counters["allocs_per_step"] = steps ? double(TavTest::newCalls() - before) / double(steps) : 0.0;
    state.counters["sends_per_animal_step"] = steps ? (field.Sends() - sendsBefore) / animalSteps : 0.0;
    state.counters["walks_per_1k_animal_steps"] = steps ? 1000.0 * double(walks() - walksBefore) / animalSteps : 0.0;
}

void BM_AnimalFsmStepWalk(benchmark::State& state)
{
    WalkingField field(state.range(0));
    std::vector<AnimalFsm*> machines;
    std::vector<FsmStateTransition*> arrivals;
    for (WalkingAnimal& animal : field.animals) {
        FsmStateTransition* arrive = nullptr;
        machines.push_back(BuildWalkTree(&animal, field.volume.get(), &arrive));
        arrivals.push_back(arrive);
        machines.back()->RequestState(0, 1);
    }
    RunWalkingSteps(
        state, field,
        [&](bool push) {
            for (AnimalFsm* machine : machines) {
                if (push)
                    machine->RequestState(1, 1);
                benchmark::DoNotOptimize(machine->Update(kStep));
            }
        },
        [&] {
            int64_t walks = 0;
            for (const FsmStateTransition* arrive : arrivals)
                walks += arrive->useCount;
            return walks;
        });
    for (AnimalFsm* machine : machines)
        machine->Destroy();
}
BENCHMARK(BM_AnimalFsmStepWalk)->Arg(100)->Arg(10)->Unit(benchmark::kMicrosecond);

void BM_SwitchLoopBaselineWalk(benchmark::State& state)
{
    WalkingField field(state.range(0));
    std::vector<SwitchWalker> walkers;
    walkers.reserve(field.animals.size());
    for (WalkingAnimal& animal : field.animals) {
        walkers.emplace_back(&animal, field.volume.get());
        walkers.back().Request(SwitchWalker::kAnimated);
    }
    RunWalkingSteps(
        state, field,
        [&](bool push) {
            for (SwitchWalker& walker : walkers) {
                if (push)
                    walker.Request(SwitchWalker::kPhysical);
                walker.Update(kStep);
            }
        },
        [&] {
            int64_t walks = 0;
            for (const SwitchWalker& walker : walkers)
                walks += walker.walks;
            return walks;
        });
}
BENCHMARK(BM_SwitchLoopBaselineWalk)->Arg(100)->Arg(10)->Unit(benchmark::kMicrosecond);


} // namespace

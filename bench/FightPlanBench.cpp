// One fight-planning frame of the dummy routine: the choice among 40 moves
// (eligibility, reach test, predicted point, recency) and the plan of the
// attack with its face-depth search, against a plain loop computing the
// same 40 scores from arrays. Goal: at most 4 times the plain loop.

#include "FightingRoutines.h"
#include "RoutineFactory.h"
#include "testing/FakeFightingWorld.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

constexpr int32_t kMoves = 40;
constexpr float kStep = 1.0f / 60.0f;

// Answers no to every question, so no flag or event from outside steers the director during the
// run.
class Senses final : public AIDirectorSenses {
public:
    bool HasUnionFlag(uint32_t) const override { return false; }
    bool HasSampledEvent(int32_t) const override { return false; }
    void SetAlternateCollisionFilter(bool) override {}
};

// Both benchmarks take their moves from here, which keeps their inputs the same. Offsets and times
// vary with i: move 10 has joint 1, offset (0.1, 0.6, 0.4) and strike time 0.4.
FightMove MakeMove(int32_t i)
{
    FightMove move;
    move.joint = i % 9;
    move.dummyMove = true;
    move.unlocked = true;
    move.slideAmount = 1.0f;
    move.normal.strikeOffset = {0.1f * static_cast<float>(i % 3), 0.4f + 0.02f * static_cast<float>(i),
                                0.3f + 0.01f * static_cast<float>(i)};
    move.normal.strikeTime = 0.3f + 0.01f * static_cast<float>(i);
    return move;
}

// Member order matters: the director is given the senses by reference and the routine factory by
// pointer, so it is declared after them and destroyed before them.
struct Fight {
    fightingtesting::FakeWorld world;
    fightingtesting::FakeObject dummy;
    Senses senses;
    RoutineFactory routines;
    AIDirector director{nullptr, senses, nullptr, 1.5f};
    Routine_Dummy* routine = nullptr;

    Fight()
    {
        // The position in this list is the move's number, which NoteAttackStarted uses below.
        for (int32_t i = 0; i < kMoves; ++i)
            world.moves.push_back(MakeMove(i));
        // The factory gets its world, and the director its factory, before Initialise; the routine
        // is fetched only after it.
        routines.worlds.fighting = &world;
        AIDirector::Hooks hooks;
        hooks.routineMaker = &routines;
        director.SetHooks(hooks);
        director.Initialise();
        // The cast is unchecked: the factory must make a Routine_Dummy for kDummy. The director
        // hands out the pointer and this struct does not free it.
        routine = static_cast<Routine_Dummy*>(director.GetRoutine(RoutineKind::kDummy));
        dummy.position = {0.3f, 0.6f, 1.2f, 1.0f};
        routine->AddDummy(dummy.Ptr());
        routine->SetDummy(dummy.Ptr());
        routine->Activate();
        routine->SetLevel(0.6f);
        // Recency is kept per class, not per routine, so what an earlier Fight noted must be
        // cleared first. The benchmark library may call the function several times to settle its
        // iteration count.
        Routine_Fighting::ResetMoveRecency();
        // Marks moves 0, 3, 6 up to 39 as just used, 14 in all; the plain loop's recency array
        // marks the same ones.
        for (int32_t i = 0; i < kMoves; i += 3)
            Routine_Fighting::NoteAttackStarted(i);
    }
    ~Fight()
    {
        // Runs before any member is destroyed, so the world, the senses and the factory are still
        // there while the director shuts down.
        director.Shutdown();
    }
};

void BM_FightPlanningFrame(benchmark::State& state)
{
    Fight fight;
    for (auto _ : state) {
        int32_t move = 0;
        const Routine_Fighting::Plan plan = fight.routine->PlanFrame(kStep, true, true, 0.5f, &move);
        // Both the chosen move and the plan are kept observable, so the compiler cannot drop the
        // work behind either.
        benchmark::DoNotOptimize(move);
        benchmark::DoNotOptimize(plan.forward);
    }
}
BENCHMARK(BM_FightPlanningFrame);

// The baseline: the same 40 scores from plain arrays.
void BM_PlainScores(benchmark::State& state)
{
    float offsetY[kMoves];
    float offsetZ[kMoves];
    float recency[kMoves];
    for (int32_t i = 0; i < kMoves; ++i) {
        const FightMove move = MakeMove(i);
        offsetY[i] = move.normal.strikeOffset.y;
        offsetZ[i] = move.normal.strikeOffset.z;
        // 1 for a move noted as used in Fight, otherwise 0: move 3 gets 1, move 4 gets 0.
        recency[i] = static_cast<float>(i % 3 == 0);
    }
    // The same point as the dummy's position in Fight; move both together.
    const float target[3] = {0.3f, 0.6f, 1.2f};
    for (auto _ : state) {
        int32_t best = 0;
        float bestScore = 1e30f;
        for (int32_t i = 0; i < kMoves; ++i) {
            const float dx = target[0];
            const float dy = target[1] - offsetY[i];
            const float dz = target[2] - offsetZ[i];
            float score = dx * dx + dy * dy + dz * dz;
            // Recency 1 adds (1 - 0.5) / 3.5 * 36, about 5.14, and recency 0 clamps to nothing.
            // That outweighs the distances here: move 26 wins with about 0.602, while move 24,
            // nearly as close at 0.604, ends near 5.75.
            score += std::clamp((recency[i] - 0.5f) / 3.5f, 0.0f, 1.0f) * 36.0f;
            if (recency[i] > 3.0f)
                score += 1000.0f;
            // Strictly less, so the lowest-numbered move wins a tie.
            if (score < bestScore) {
                bestScore = score;
                best = i;
            }
        }
        benchmark::DoNotOptimize(best);
    }
}
BENCHMARK(BM_PlainScores);

} // namespace

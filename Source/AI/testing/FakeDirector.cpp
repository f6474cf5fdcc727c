/*
 * Supplies routines that do no work but count the calls made to them, and a fixture that runs a
 * real director over them. Each routine registers itself with the director on construction, and
 * tests then set its public fields to steer it and read its counters.
 */
#include "FakeDirector.h"

namespace {

// Kinds 0 and 3 to 33, each once; 1 and 2 are not used.
const int32_t kAllKinds[AIDirector::kNumRoutines] = {6,  7,  13, 9,  18, 14, 15, 16, 17, 8,  5,
                                                     12, 10, 24, 28, 4,  19, 21, 20, 23, 22, 11,
                                                     27, 29, 25, 26, 30, 31, 33, 32, 3,  0};

class FakeMaker final : public RoutineMaker {
public:
    void CreateRoutines(AIDirector& director) override
    {
        // No pointer is kept here, since the constructor registers the routine.
        for (int32_t kind : kAllKinds)
            new FakeRoutine(director, kind);
    }
};

} // namespace

FakeRoutine::FakeRoutine(AIDirector& director, int32_t kind) : m_director(director), m_kind(kind)
{
    director.RegisterRoutine(this);
}

FakeRoutine::~FakeRoutine()
{
    // The director must still be alive at this point.
    m_director.UnregisterRoutine(this);
}

void FakeRoutine::Activate()
{
    active = true;
    ++activations;
}

void FakeRoutine::Deactivate()
{
    // `started` and the counters survive, so a test can still read them afterwards.
    active = done = stop = false;
    ++deactivations;
}

void FakeRoutine::RequestStop()
{
    // Repeated requests count once until Deactivate clears the flag.
    if (!stop)
        ++stopRequests;
    stop = true;
}

void FakeRoutine::CallUpdate(float)
{
    ++updates;
    started = true;
    if (endEveryUpdate || finishNow || stop)
        done = true;
}

void FakeRoutine::Prepare(const RoutineRequest& request)
{
    ++prepares;
    last = request;
    // A request without an object keeps the earlier target.
    if (request.object)
        targetObject = request.object;
    if (request.operation != RoutineRequest::kHighPlaceTarget) {
        hasTarget = true;
        target = request.position;
    }
}

int32_t DirectorFixture::tickles = 0;

DirectorFixture::DirectorFixture()
{
    AIDirector::Hooks hooks;
    // Stateless: one for the test process.
    static FakeMaker fakes;
    hooks.routineMaker = &fakes;
    struct Tickles final : AIDirector::Game {
        int32_t TickleInteractionCount() override { return tickles; }
    };
    static Tickles game;
    hooks.game = &game;
    director.SetHooks(hooks);
    // The count is static and shared by all fixtures, so each one starts it afresh.
    tickles = 0;
    director.Initialise();
}

std::vector<int32_t> DirectorFixture::Stack() const
{
    std::vector<int32_t> kinds;
    for (AIRoutine* routine : director.GetStack())
        kinds.push_back(routine->GetKind());
    return kinds;
}

void DirectorFixture::Run(int32_t kind, DynamicObject* target)
{
    if (target)
        R(kind).targetObject = target;
    director.PushRoutine(kind);
    // Gives up after three updates without reporting it.
    for (int32_t i = 0; i < 3 && director.GetCurrentRoutineKind() != kind; ++i)
        director.Update(1.0f / 60.0f);
}

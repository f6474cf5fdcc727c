/*
 * Stands in for routines that have no class of their own and decides, per kind, when each one
 * ends. Create walks a fixed table and lets the factory build each routine or makes a placeholder,
 * which the base constructor registers with the director. Prepare then stores what a request asks
 * for, and Update ends most kinds on their first frame.
 */
#include "PlaceholderRoutine.h"

#include "RoutineFactory.h"

namespace {

// The body is out of action (AnimationStateFlag).
constexpr uint32_t kFlagOutOfAction = 41;

bool IsFlaggedKind(int32_t kind)
{
    return kind == RoutineKind::kBeingTickled || kind == RoutineKind::kOnHighPlace ||
           kind == RoutineKind::kRecovery;
}

// Kinds whose request gives a place to go to (w = 1) and a facing.
bool HasTarget(int32_t kind)
{
    switch (kind) {
    case RoutineKind::kSleep:
    case RoutineKind::kMeditate:
    case RoutineKind::kPressups:
    case RoutineKind::kScrubFloor:
    case RoutineKind::kCustomize:
    case RoutineKind::kCelebrate:
    case RoutineKind::kBackflip:
    case RoutineKind::kIdle:
        return true;
    default:
        return false;
    }
}

} // namespace

PlaceholderRoutine::PlaceholderRoutine(AIDirector& director, int32_t kind, const char* name)
    : Routine(director), m_kind(kind), m_name(name)
{
}

bool PlaceholderRoutine::IsFlagged() const
{
    return IsFlaggedKind(m_kind);
}

void PlaceholderRoutine::OnObjectRemoved(DynamicObject* object)
{
    // Drops the pointer so that nothing here reaches the object after its removal; the removal of
    // another object leaves it alone.
    if (object && object == m_object)
        m_object = nullptr;
}

void PlaceholderRoutine::Prepare(const RoutineRequest& request)
{
    ++m_prepareCount;
    m_lastRequest = request;
    // Such a request is counted and kept as the last one, but the object and any earlier target
    // stay as they were.
    if (request.operation == RoutineRequest::kHighPlaceTarget)
        return;
    m_object = request.object;
    if (HasTarget(m_kind)) {
        m_hasTarget = true;
        m_target = request.position;
        m_facing = request.direction;
    }
}

bool PlaceholderRoutine::Accepts(const RoutineRequest& request) const
{
    // Idle does not walk off while the character sleeps.
    if (m_kind == RoutineKind::kIdle && request.operation == RoutineRequest::kMoveTo)
        return GetDirector()->GetCurrentRoutineKind() != RoutineKind::kSleep;
    return true;
}

void PlaceholderRoutine::OnActivate()
{
    // Deactivate leaves the started flag as it was, so the value of the previous run is cleared
    // here. Between activation and the first Update the routine therefore counts as not started.
    SetStarted(false);
}

void PlaceholderRoutine::Update(float)
{
    SetStarted(true);
    switch (m_kind) {
    case RoutineKind::kIdle:
        // Idle has no end of its own: it runs until RequestStop has been called in this
        // activation.
        if (IsStopRequested())
            SetDone();
        break;
    case RoutineKind::kRecovery:
        // Polled every frame, so a recovery that begins with the flag already clear ends on its
        // first Update. A stop request is not looked at here.
        if (!GetDirector()->GetSenses().HasUnionFlag(kFlagOutOfAction))
            SetDone();
        break;
    default:
        SetDone();
        break;
    }
}

namespace {

// `own` makes the kinds that have a class of their own; null: placeholders only.
void Create(AIDirector& director, const RoutineFactory* own)
{
    // The array below has a fixed size: an entry too many fails to compile, while one too few
    // leaves a zeroed entry with a null name.
    struct Entry {
        int32_t kind;
        const char* name;
    };
    // The order the routines are made and registered in.
    static const Entry kRoutines[AIDirector::kNumRoutines] = {
        {RoutineKind::kIdle, "Idle"},
        {RoutineKind::kPanic, "Panic"},
        {RoutineKind::kPunchBag, "PunchBag"},
        {RoutineKind::kTrampoline, "Trampoline"},
        {RoutineKind::kDummy, "Dummy"},
        {RoutineKind::kHitDynamicObject, "HitDynamicObject"},
        {RoutineKind::kDeflect, "Deflect"},
        {RoutineKind::kBallTap, "BallTap"},
        {RoutineKind::kSparring, "Sparring"},
        {RoutineKind::kSleep, "Sleep"},
        {RoutineKind::kEnterWorld, "EnterWorld"},
        {RoutineKind::kOpenFloorTraining, "OpenFloorTraining"},
        {RoutineKind::kMeditate, "Meditate"},
        {RoutineKind::kScrubFloor, "ScrubFloor"},
        {RoutineKind::kCelebrate, "Celebrate"},
        {RoutineKind::kInterestingObject, "InterestingObject"},
        {RoutineKind::kHighFive, "HighFive"},
        {RoutineKind::kPressups, "Pressups"},
        {RoutineKind::kTapScreen, "TapScreen"},
        {RoutineKind::kBored, "Bored"},
        {RoutineKind::kInvestigate, "Investigate"},
        {RoutineKind::kSneeze, "Sneeze"},
        {RoutineKind::kObjectInteract, "ObjectInteract"},
        {RoutineKind::kOnHighPlace, "OnHighPlace"},
        {RoutineKind::kCustomize, "Customize"},
        {RoutineKind::kBucketOnHead, "BucketOnHead"},
        {RoutineKind::kYoga, "Yoga"},
        {RoutineKind::kBackflip, "Backflip"},
        {RoutineKind::kCustomBehaviour, "CustomBehaviour"},
        {RoutineKind::kSkating, "Skating"},
        {RoutineKind::kBeingTickled, "Tickled"},
        {RoutineKind::kRecovery, "Recovery"},
    };
    // The new object is not stored here, since its constructor hands it to the director. A false
    // result from CreateOwn means the kind still needs a placeholder.
    for (const Entry& entry : kRoutines)
        if (!own || !own->CreateOwn(director, entry.kind))
            new PlaceholderRoutine(director, entry.kind, entry.name);
}

} // namespace

void RoutineFactory::CreateRoutines(AIDirector& director)
{
    Create(director, this);
}

void RoutineFactory::CreatePlaceholders(AIDirector& director)
{
    Create(director, nullptr);
}

/*
 * Turns a fixed kind into answers and an ending rule. Prepare stores the object, position and
 * facing that the getters hand back, while Update reads none of them and decides from the kind,
 * the stop request and the director's senses.
 */
#include "PlaceholderRoutine.h"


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

PlaceholderRoutine::PlaceholderRoutine(AIDirector& director, int32_t kind) : Routine(director), m_kind(kind) {}

bool PlaceholderRoutine::IsFlagged() const
{
    return IsFlaggedKind(m_kind);
}

void PlaceholderRoutine::OnObjectRemoved(DynamicObject* object)
{
    // Drops the pointer so that GetTargetObject does not go on returning a removed object; the
    // removal of another object changes nothing.
    if (object && object == m_object)
        m_object = nullptr;
}

void PlaceholderRoutine::Prepare(const RoutineRequest& request)
{
    ++m_prepareCount;
    m_lastRequest = request;
    // A high-place request is counted and recorded, but the object, position and facing of an
    // earlier request stay in force.
    if (request.operation == RoutineRequest::kHighPlaceTarget)
        return;
    m_object = request.object;
    // For other kinds, such as Recovery, m_hasTarget stays false and GetTargetPosition returns
    // null.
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
    SetStarted(false);
}

void PlaceholderRoutine::Update(float)
{
    // Set ahead of the switch, so a kind that ends in its first update has still been marked as
    // started.
    SetStarted(true);
    switch (m_kind) {
    case RoutineKind::kIdle:
        if (IsStopRequested())
            SetDone();
        break;
    case RoutineKind::kRecovery:
        if (!GetDirector()->GetSenses().HasUnionFlag(kFlagOutOfAction))
            SetDone();
        break;
    default:
        SetDone();
        break;
    }
}

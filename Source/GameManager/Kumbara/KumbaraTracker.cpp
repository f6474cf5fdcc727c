/*
 * Turns game events and per-frame readings of the world into reports, and hands those to the
 * requirements registered with each tracker. Event trackers ignore an event whose arguments are
 * missing or of another type; frame trackers read through World() and skip a body that isn't
 * there. Distance, Flip and Land carry state from frame to frame, so their results depend on
 * Update being called steadily with the true frame time. Land works in two halves: Update detects
 * the landing and broadcasts it, and OnGameEvent does the counting.
 */
#include "Kumbara/KumbaraTracker.h"

#include "Kumbara/KumbaraRequirement.h"
#include "Kumbara/KumbaraWorld.h"

#include "GameEvents.h"
#include "TavHashId.h"

#include <cmath>
#include <cstring>

namespace {

// Stands in while no world is installed, so trackers can use World() without a null test.
KumbaraWorld g_nothing;
KumbaraWorld* g_world = nullptr;

} // namespace

KumbaraWorld& KumbaraTracker::World()
{
    return g_world ? *g_world : g_nothing;
}

void KumbaraTracker::InstallWorld(KumbaraWorld* world)
{
    g_world = world;
}

void KumbaraTracker::ReportValue(int32_t value, KumbaraReport report)
{
    // AsInt gives null for a float requirement, which is then skipped. The active flag is read
    // afresh for each report, because AddValue can complete a "Closed" requirement and switch it
    // off between two reports of the same frame.
    for (KumbaraRequirement* r : m_requirements) {
        KumbaraRequirementInt* i = r->AsInt();
        if (i && i->IsActive() && i->Accepts(report))
            i->AddValue(value);
    }
}

void KumbaraTracker::ReportMeasure(float value, KumbaraReport report)
{
    for (KumbaraRequirement* r : m_requirements) {
        KumbaraRequirementFloat* f = r->AsFloat();
        if (f && f->IsActive() && f->Accepts(report))
            f->AddValue(value);
    }
}

size_t KumbaraTracker::AppendLabels(std::span<const uint32_t> labels, uint32_t key, std::span<KumbaraUserData> out,
                                    size_t count)
{
    for (uint32_t label : labels) {
        // Labels beyond the room in out are dropped without notice; the returned count never
        // passes out.size() unless it came in larger.
        if (count >= out.size())
            break;
        out[count++] = {key, label, false};
    }
    return count;
}

const char* KumbaraTracker::StringArg(GameEventValue* const* args, int32_t count, int32_t index)
{
    // Indexes start at 0, while the event list in the header numbers arguments from 1: the punched
    // object, argument 2, is index 1. A negative index is not caught.
    if (!args || index >= count)
        return nullptr;
    const auto* s = dynamic_cast<const GameEventString*>(args[index]);
    return s ? s->value.CStr() : nullptr;
}

bool KumbaraTracker::PointerArg(GameEventValue* const* args, int32_t count, int32_t index, const void*& out)
{
    out = nullptr;
    if (!args || index >= count)
        return false;
    const auto* p = dynamic_cast<const GameEventPointer*>(args[index]);
    if (!p)
        return false;
    out = p->value;
    // True means that the argument is a pointer value, even a null one; false means that it is
    // missing or of another type.
    return true;
}

uint32_t KumbaraTracker::Hash(const char* text)
{
    return TavHashId(text).GetId();
}

void KumbaraTrackerNamedEvent::OnGameEvent(int32_t id, GameEventValue* const* args, int32_t count)
{
    if (id != m_eventId)
        return;
    const char* name = StringArg(args, count, 0);
    if (!name)
        return;
    const KumbaraUserData report[] = {{KumbaraIds::Get().userData, Hash(name), false}};
    ReportValue(1, report);
}

void KumbaraTrackerPunchedEntity::OnGameEvent(int32_t id, GameEventValue* const* args, int32_t count)
{
    if (id != KumbaraEvents::kPunched)
        return;
    const char* who = StringArg(args, count, 0);
    const void* object = nullptr;
    if (!who || !PointerArg(args, count, 1, object))
        return;
    const KumbaraIds& ids = KumbaraIds::Get();
    const KumbaraUserData report[] = {{ids.userData, Hash(who), false},
                                      {ids.hitObject, Hash(World().GetName(object)), false}};
    ReportValue(1, report);
}

void KumbaraTrackerWaypoints::OnGameEvent(int32_t id, GameEventValue* const* args, int32_t count)
{
    if (id != KumbaraEvents::kWaypoints)
        return;
    const char* route = StringArg(args, count, 0);
    const char* who = StringArg(args, count, 1);
    if (!route || !who)
        return;
    const KumbaraIds& ids = KumbaraIds::Get();
    uint32_t key = 0;
    // The walker chooses the key and the route is the value, so the same route walked by the
    // squirrel doesn't count towards a "UserData" filter. The names must match byte for byte.
    if (std::strcmp(who, "Tumbo") == 0)
        key = ids.userData;
    else if (std::strcmp(who, "SK_Squirrel") == 0)
        key = ids.squirrel;
    else if (std::strcmp(who, "SK_Chicken") == 0)
        key = ids.chicken;
    else
        return;
    const KumbaraUserData report[] = {{key, Hash(route), false}};
    ReportValue(1, report);
}

void KumbaraTrackerBalance::Update(float dt)
{
    KumbaraWorld& world = World();
    if (!world.GetTumbo() || !world.TumboHasFlag(KumbaraWorld::kActiveStates, KumbaraStateFlags::kFollowAnimation))
        return;
    const KumbaraUserData report[] = {{KumbaraIds::Get().userData, KumbaraIds::Get().tumbo, false}};
    ReportMeasure(dt, report);
}

void KumbaraTrackerDistance::Measure(Body& body, const float position[3], uint32_t who)
{
    // The first sighting only stores the position, as there is nothing to measure from. After
    // that, a move from (0, 0, 0) to (3, 0, 4) reports 5.
    if (body.hasPrevious) {
        const float dx = position[0] - body.previous[0];
        const float dy = position[1] - body.previous[1];
        const float dz = position[2] - body.previous[2];
        const KumbaraUserData report[] = {{KumbaraIds::Get().userData, who, false}};
        ReportMeasure(std::sqrt(dx * dx + dy * dy + dz * dz), report);
    } else {
        body.hasPrevious = true;
    }
    for (int i = 0; i < 3; ++i)
        body.previous[i] = position[i];
}

void KumbaraTrackerDistance::Update([[maybe_unused]] float dt)
{
    KumbaraWorld& world = World();
    const KumbaraIds& ids = KumbaraIds::Get();
    float position[3];
    float orientation[4];
    // GetJoint also fills an orientation, which is not used here. Each body has its own slot, so
    // one that is absent doesn't disturb the others.
    if (world.GetTumbo() && world.GetJoint("Hip", position, orientation))
        Measure(m_bodies[0], position, ids.tumbo);
    if (world.GetAnimalPosition(KumbaraWorld::kChicken, position))
        Measure(m_bodies[1], position, ids.chicken);
    if (world.GetAnimalPosition(KumbaraWorld::kSquirrel, position))
        Measure(m_bodies[2], position, ids.squirrel);
}

void KumbaraTrackerHandGrab::Update(float dt)
{
    KumbaraWorld& world = World();
    if (!world.GetTumbo())
        return;
    // Rounds to the nearest whole number before comparing: 1.6 becomes 2 and 0.4 becomes 0.
    const float hands = std::floor(world.GetControlParameter("ControlParameters|NumHandsHolding") + 0.5f);
    if (!(hands > 0.0f))
        return;
    const KumbaraIds& ids = KumbaraIds::Get();
    const KumbaraUserData count[] = {{ids.userData, hands >= 2.0f ? ids.two : ids.one, false}};
    ReportMeasure(dt, count);
    // A second report of the same time, so a filter on "Either" adds up both grips: 0.5 s with one
    // hand and 0.5 s with two make 1.0 s, while "One" and "Two" get 0.5 s each.
    const KumbaraUserData either[] = {{ids.userData, ids.either, false}};
    ReportMeasure(dt, either);
}

void KumbaraTrackerFlip::Update(float dt)
{
    KumbaraWorld& world = World();
    if (!world.GetTumbo())
        return;
    if (world.TumboHasFlag(KumbaraWorld::kAllStates, KumbaraStateFlags::kNoAnimation)) {
        float hip[3], cowl[3], orientation[4];
        float y = 0.0f;
        if (world.GetJoint("Hip", hip, orientation) && world.GetJoint("Cowl", cowl, orientation)) {
            // The height part of the unit vector from hip to cowl: 1 is upright, 0 level, -1
            // upside down. If a joint is missing or both coincide, y stays 0, which crosses
            // neither threshold.
            const float up[3] = {cowl[0] - hip[0], cowl[1] - hip[1], cowl[2] - hip[2]};
            const float lengthSq = up[0] * up[0] + up[1] * up[1] + up[2] * up[2];
            y = lengthSq > 0.0f ? up[1] / std::sqrt(lengthSq) : 0.0f;
        }
        if (!m_inverted) {
            // The gap between -0.65 and 0.65 keeps a body wobbling around level from counting.
            // Each end is about 49 degrees from the vertical, so a flip must go well over and come
            // well back.
            if (y < -0.65f) {
                m_inverted = true;
                m_timer = 0.0f;
            }
        } else if (y > 0.65f) {
            m_inverted = false;
            m_timer = 0.0f;
            const KumbaraUserData report[] = {{KumbaraIds::Get().userData, KumbaraIds::Get().tumbo, false}};
            ReportValue(1, report);
        }
    }
    // Runs outside the flag test, so time spent in other states still uses up the limit. It comes
    // after the posture check, so righting on the frame that would reach the limit still counts.
    // When the limit passes while still head-down, the next inverted frame starts a new attempt.
    m_timer += dt;
    if (m_timer >= m_limit) {
        m_inverted = false;
        m_timer = 0.0f;
    }
}

void KumbaraTrackerLand::Update(float dt)
{
    KumbaraWorld& world = World();
    if (!world.GetTumbo())
        return;
    // Freefall arms the tracker, and the first frame without it opens one watch of m_window
    // seconds. Clearing m_airborne keeps the following frames from restarting the timer.
    if (world.TumboHasFlag(KumbaraWorld::kAllStates, KumbaraStateFlags::kFreefall)) {
        m_airborne = true;
    } else if (m_airborne) {
        m_watching = true;
        m_airborne = false;
        m_timer = 0.0f;
    }
    if (!m_watching)
        return;
    m_timer += dt;
    if (m_timer >= m_window) {
        m_watching = false;
        return;
    }
    // Under this flag the landing must be proved by standing for 0.35 s; otherwise the blendback
    // or land flag is enough at once.
    if (world.TumboHasFlag(KumbaraWorld::kAllStates, KumbaraStateFlags::kNoAnimation)) {
        const float standing = world.GetControlParameter("ControlParameters|StandingStillTime");
        const float fallen = world.GetControlParameter("ControlParameters|FallenTime");
        // Tested before standing, so 0.1 s of having fallen ends the watch for this landing,
        // whatever the standing time says.
        if (fallen >= 0.1f) {
            m_watching = false;
            return;
        }
        // Not standing long enough yet: the watch stays open and the next frame tries again until
        // the window ends.
        if (!(standing >= m_standThreshold))
            return;
    } else if (!world.TumboHasFlag(KumbaraWorld::kAllStates, KumbaraStateFlags::kBlendback) &&
               !world.TumboHasFlag(KumbaraWorld::kAllStates, KumbaraStateFlags::kLand)) {
        return;
    }
    // Closed before the broadcast, so one fall posts one landing. Nothing is counted here: a
    // ReportValue at this point would count the landing twice once the event comes back through
    // OnGameEvent.
    m_watching = false;
    GameEventString who("Tumbo");
    GameEventString how("OnFeet");
    GameEvents::Broadcast2(KumbaraEvents::kLanded, &who, &how);
}

void KumbaraTrackerLand::OnGameEvent(int32_t id, GameEventValue* const* args, int32_t count)
{
    if (id != KumbaraEvents::kLanded)
        return;
    const char* who = StringArg(args, count, 0);
    const char* how = StringArg(args, count, 1);
    if (!who || !how)
        return;
    const KumbaraIds& ids = KumbaraIds::Get();
    // Both pairs travel in one report, so a feat can filter on who landed and how at the same
    // time.
    const KumbaraUserData report[] = {{ids.userData, Hash(who), false}, {ids.landType, Hash(how), false}};
    ReportValue(1, report);
}

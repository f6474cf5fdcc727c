/*
 * Turns throw, launch and contact events into reports by holding them in lists that Update works
 * through frame by frame. OnGameEvent filters an event and then adds an entry, or finds the one
 * already there for the same thing or pair; Update ages the entries, reports and erases the
 * expired ones. Launched takes a detour: its Update broadcasts a second event, and the report is
 * made when OnGameEvent receives that one. Entries hold raw world pointers, so OnObjectRemoved has
 * to run before a later Update hands a removed object's pointer back to KumbaraWorld.
 */
#include "Kumbara/KumbaraTrackerContacts.h"

#include "Kumbara/KumbaraWorld.h"

#include "GameEvents.h"

#include <cstdio>
#include <cstring>

namespace {

// The z axis of the orientation (x, y, z, w).
void ForwardAxis(const float q[4], float out[3])
{
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    // This is the third column of the rotation matrix, so it has length 1 for a unit quaternion.
    // The identity (0, 0, 0, 1) gives (0, 0, 1).
    out[0] = 2.0f * (x * z + w * y);
    out[1] = 2.0f * (y * z - w * x);
    out[2] = 1.0f - 2.0f * (x * x + y * y);
}

// (point − joint position) · the joint's forward axis; false without the joint.
bool SideOfJoint(KumbaraWorld& world, const char* joint, const float point[3], float& outDot)
{
    float position[3], orientation[4], forward[3];
    if (!world.GetJoint(joint, position, orientation))
        return false;
    ForwardAxis(orientation, forward);
    // The sign tells the side of the plane through the joint: positive in front, negative behind.
    // With the joint at (0, 1, 0) and forward (0, 0, 1), the point (0, 1, 0.1) gives 0.1.
    outDot = (point[0] - position[0]) * forward[0] + (point[1] - position[1]) * forward[1] +
             (point[2] - position[2]) * forward[2];
    return true;
}

} // namespace

void KumbaraTrackerAirtime::OnGameEvent(int32_t id, GameEventValue* const* args, int32_t count)
{
    if (id != KumbaraEvents::kThrow)
        return;
    const char* name = StringArg(args, count, 0);
    if (!name)
        return;
    Entry entry;
    if (std::strcmp(name, "Tumbo") == 0) {
        // A Tumbo that is not in the world cannot be followed.
        entry.character = World().GetTumbo();
        if (!entry.character)
            return;
    } else {
        PointerArg(args, count, 1, entry.object);
    }
    // A second throw of something still followed adds nothing, otherwise its air time would be
    // reported twice per frame. The existing entry keeps the ground time it has gathered.
    for (const Entry& e : m_flights)
        if (e.character == entry.character && e.object == entry.object)
            return;
    entry.nameId = Hash(name);
    m_flights.push_back(entry);
}

void KumbaraTrackerAirtime::Update(float dt)
{
    KumbaraWorld& world = World();
    const uint32_t userData = KumbaraIds::Get().userData;
    for (Entry& e : m_flights) {
        bool airborne = false;
        if (e.character) {
            // The Tumbo must still be the one that was thrown, be in one of the two states and be
            // more than 0.75 from the ground. Once it is replaced or gone, the entry gathers
            // ground time and expires; OnObjectRemoved does not look at character.
            airborne = world.GetTumbo() == e.character &&
                       (world.TumboHasFlag(KumbaraWorld::kActiveStates, KumbaraStateFlags::kOutOfAction) ||
                        world.TumboHasFlag(KumbaraWorld::kActiveStates, KumbaraStateFlags::kFreefall)) &&
                       world.GetControlParameter("ControlParameters|FreefallDistanceToGround") > 0.75f;
        } else {
            airborne = !world.IsInContact(e.object);
        }
        if (airborne) {
            const KumbaraUserData report[] = {{userData, e.nameId, false}};
            ReportMeasure(dt, report);
        } else {
            // Ground time adds up over the whole flight and a bounce does not clear it: 0.3 s of
            // contact, a hop, then 0.25 s more passes kGroundedSeconds and ends the entry.
            e.groundTime += dt;
        }
    }
    std::erase_if(m_flights, [](const Entry& e) { return e.groundTime >= kGroundedSeconds; });
}

void KumbaraTrackerAirtime::OnObjectRemoved(const void* object)
{
    // The entry of a thrown Tumbo has a null object, so a null argument would match and erase it.
    if (object)
        std::erase_if(m_flights, [object](const Entry& e) { return e.object == object; });
}

void KumbaraTrackerLaunched::OnGameEvent(int32_t id, GameEventValue* const* args, int32_t count)
{
    if (id == KumbaraEvents::kLaunch) {
        const void* actor = nullptr;
        const void* launcher = nullptr;
        if (!PointerArg(args, count, 0, actor) || !PointerArg(args, count, 1, launcher) || !actor)
            return;
        KumbaraWorld& world = World();
        // Entries store whole entities, not physics actors. Every articulation link stands for the
        // Tumbo, so launches through different links share an entry.
        const void* launched = world.IsArticulationLink(actor) ? world.GetTumbo() : world.GetActorEntity(actor);
        if (!launched)
            return;
        // The pair matches in both orders, and the entry keeps the order of its first launch. A
        // relaunch restarts the clock and allows another examination but leaves count alone, so
        // launch numbers go on rising while the entry lives.
        for (Entry& e : m_launches)
            if ((e.launched == launched && e.launcher == launcher) ||
                (e.launched == launcher && e.launcher == launched)) {
                e.reported = false;
                e.timer = 0.0f;
                return;
            }
        m_launches.push_back({launched, launcher, 0.0f, 0, false});
        return;
    }
    if (id == KumbaraEvents::kLaunched) {
        const char* launched = StringArg(args, count, 0);
        const char* launcher = StringArg(args, count, 1);
        // The cast yields null for a null value or one of another type, which the check below then
        // rejects.
        const auto* number = count > 2 && args ? dynamic_cast<const GameEventInt*>(args[2]) : nullptr;
        if (!launched || !launcher || !number)
            return;
        char text[16];
        // User data carries hashes, so the count becomes decimal text first: a third launch is
        // reported as the hash of "3". The longest possible text, "-2147483648", needs 12 bytes
        // with its terminator.
        std::snprintf(text, sizeof text, "%d", number->value);
        const KumbaraIds& ids = KumbaraIds::Get();
        const KumbaraUserData report[] = {{ids.launchedObject, Hash(launched), false},
                                          {ids.launchingObject, Hash(launcher), false},
                                          {ids.launchCount, Hash(text), false}};
        ReportValue(1, report);
    }
}

void KumbaraTrackerLaunched::Update(float dt)
{
    // All clocks advance before the scan, because the scan returns as soon as it has examined one
    // launch.
    for (Entry& e : m_launches)
        e.timer += dt;
    size_t i = 0;
    while (i < m_launches.size()) {
        Entry& e = m_launches[i];
        // At most one launch is examined per update; others that are due wait for a later frame.
        // The count rises and the entry is marked even when the body proves too slow, so a slow
        // launch still uses up a number.
        if (!e.reported && e.timer >= kExamineSeconds) {
            KumbaraWorld& world = World();
            float v[3] = {};
            const int32_t launchNumber = e.count + 1;
            // Copied out because the erase below can shift the elements and leave e referring to a
            // different entry.
            const void* launched = e.launched;
            const void* launcher = e.launcher;
            e.count += 1;
            e.reported = true;
            // The launcher examined now takes the body over: the first other entry with the same
            // body and a different launcher is dropped, and its count with it.
            for (size_t j = 0; j < m_launches.size(); ++j)
                if (j != i && m_launches[j].launched == launched && m_launches[j].launcher != launcher) {
                    m_launches.erase(m_launches.begin() + static_cast<std::ptrdiff_t>(j));
                    break;
                }
            // Posted last: a listener may reach this tracker again.
            if (world.GetLinearVelocity(launched, v) && v[0] * v[0] + v[1] * v[1] + v[2] * v[2] > kFastSpeedSq) {
                // The limit is a squared speed, so 6.25 means faster than 2.5: velocity (2, 0, 2)
                // gives 8 and is posted, (1, 2, 1) gives 6 and is not.
                GameEventString launchedName(world.GetName(launched));
                GameEventString launcherName(world.GetName(launcher));
                GameEventInt number(launchNumber);
                GameEvents::Broadcast3(KumbaraEvents::kLaunched, &launchedName, &launcherName, &number);
            }
            // The erase and the broadcast may both have changed the list, so index i can no longer
            // be relied on and the scan stops.
            return;
        }
        // Only examined launches get this far, even after one very long frame, because the branch
        // above catches a due launch first.
        if (e.timer >= kForgetSeconds) {
            m_launches.erase(m_launches.begin() + static_cast<std::ptrdiff_t>(i));
            i = 0;
            continue;
        }
        ++i;
    }
}

void KumbaraTrackerLaunched::OnObjectRemoved(const void* object)
{
    // A launch may be stored with a null launcher, which a null argument would match.
    if (object)
        std::erase_if(m_launches, [object](const Entry& e) { return e.launched == object || e.launcher == object; });
}

void KumbaraTrackerHit::OnGameEvent(int32_t id, GameEventValue* const* args, int32_t count)
{
    if (id != KumbaraEvents::kContact)
        return;
    const void* record = nullptr;
    if (!PointerArg(args, count, 0, record) || !record)
        return;
    KumbaraWorld& world = World();
    KumbaraContact contact;
    if (!world.ReadContact(record, contact))
        return;
    // The negated comparison also rejects a NaN impulse; exactly 1 is not enough.
    if (!(contact.flags & KumbaraContact::kTouchBegins) || !contact.betweenDifferentBodies || !(contact.impulse > 1.0f))
        return;
    Side sides[2];
    for (int s = 0; s < 2; ++s) {
        // One side belonging to another rig discards the whole contact. Body parts are stored
        // under the Tumbo's entity, so touches by different limbs count as the same pair.
        const KumbaraActorInfo info = world.DescribeActor(contact.actors[s]);
        if (info.kind == KumbaraActorInfo::kOtherRig)
            return;
        sides[s].actor = contact.actors[s];
        if (info.kind == KumbaraActorInfo::kBodyPart) {
            sides[s].entity = world.GetTumbo();
            sides[s].isBodyPart = true;
            sides[s].limb = info.limb;
            sides[s].part = info.part;
        } else {
            sides[s].entity = info.entity;
        }
    }
    // A repeat, in either order, only resets the timer. The record keeps the position, impulse and
    // body part of the first touch.
    for (Record& r : m_hits)
        if ((r.sideA.entity == sides[0].entity && r.sideB.entity == sides[1].entity) ||
            (r.sideA.entity == sides[1].entity && r.sideB.entity == sides[0].entity)) {
            r.timer = 0.0f;
            return;
        }
    Record r;
    r.sideA = sides[0];
    r.sideB = sides[1];
    for (int i = 0; i < 3; ++i)
        r.position[i] = contact.position[i];
    r.impulse = contact.impulse;
    m_hits.push_back(r);
}

void KumbaraTrackerHit::ReportRecord(const Record& r)
{
    KumbaraWorld& world = World();
    const KumbaraIds& ids = KumbaraIds::Get();
    KumbaraUserData report[3];
    size_t n = 0;
    for (const Side* side : {&r.sideA, &r.sideB})
        report[n++] = {ids.hitObject, side->entity ? Hash(world.GetName(side->entity)) : ids.environment, false};
    // Side A wins when both sides are body parts. If the joint cannot be read, the report goes out
    // without a struck part.
    const Side* part = r.sideA.isBodyPart ? &r.sideA : r.sideB.isBodyPart ? &r.sideB : nullptr;
    if (part) {
        float dot = 0.0f;
        if (part->limb == 2 && part->part == 2) {
            if (SideOfJoint(world, "head_top", r.position, dot))
                report[n++] = {ids.hitPart, dot >= 0.0f ? ids.face : ids.head, false};
        } else if ((part->limb == 3 || part->limb == 4 || part->limb == 5) && part->part == 0) {
            // A point in front of the hip's plane adds no part, so such a hit carries the two
            // names alone.
            if (SideOfJoint(world, "Hip", r.position, dot) && dot <= 0.0f)
                report[n++] = {ids.hitPart, ids.bum, false};
        }
    }
    ReportValue(1, KumbaraReport(report, n));
}

void KumbaraTrackerHit::ReportHits(const void* first, const void* second)
{
    KumbaraWorld& world = World();
    const KumbaraIds& ids = KumbaraIds::Get();
    KumbaraUserData report[2 * (kMaxLabels + 1)];
    size_t n = 0;
    if (first) {
        report[n++] = {ids.hitObjectA, world.GetLabelKind(first), false};
        // The span ends kMaxLabels past n, which keeps room for the second entity. With 16 labels
        // each, n goes from 1 to 17, then 18 for the second kind, then 34, the size of the array.
        n = AppendLabels(world.GetLabels(first), ids.hitObjectGroupA, std::span(report, n + kMaxLabels), n);
    }
    if (second) {
        report[n++] = {ids.hitObjectB, world.GetLabelKind(second), false};
        n = AppendLabels(world.GetLabels(second), ids.hitObjectGroupB, std::span(report, n + kMaxLabels), n);
    }
    ReportValue(1, KumbaraReport(report, n));
}

void KumbaraTrackerHit::Update(float dt)
{
    // Index loop: a report may not add records, but stay safe if it ever does.
    for (size_t i = 0; i < m_hits.size(); ++i) {
        if (m_hits[i].reported) {
            m_hits[i].timer += dt;
            continue;
        }
        // Marked and copied before reporting, so that code reached from a report can neither
        // repeat this hit nor invalidate r.
        m_hits[i].reported = true;
        const Record r = m_hits[i];
        ReportRecord(r);
        // Both orders are sent, so each entity appears once as A and once as B.
        ReportHits(r.sideA.entity, r.sideB.entity);
        ReportHits(r.sideB.entity, r.sideA.entity);
    }
    std::erase_if(m_hits, [](const Record& r) { return r.timer > 1.0f; });
}

void KumbaraTrackerHit::OnObjectRemoved(const void* object)
{
    // A null entity stands for the environment, so a null argument would erase every hit against
    // it.
    if (object)
        std::erase_if(m_hits,
                      [object](const Record& r) { return r.sideA.entity == object || r.sideB.entity == object; });
}

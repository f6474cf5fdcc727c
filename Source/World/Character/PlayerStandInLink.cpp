/*
 * Stands in for the player's own systems by writing most requests to a record, under a name and
 * with formatted arguments, instead of acting on them. The root pose still comes from the engine
 * character, and trackers, control parameters and support come from static Tumbo functions.
 * Director callbacks and the contact reaction are file-wide and optional: each is tested before it
 * is called, and some requests fall back to the record when theirs is not set.
 */
#include "Character/PlayerStandInLink.h"

#include "PhysicsContact.h"

#include "Character.h"
#include "StandInRecord.h"
#include "Tumbo.h"

namespace {

// Gives the record's %f conversions the double they read.
double D(float value)
{
    return static_cast<double>(value);
}

void (*g_contactReaction)(int32_t, const PhysicsContact&) = nullptr;
// Held by value, so each member can be tested on its own and a partly filled set of callbacks
// works.
PlayerStandInLink::DirectorLink g_directorLink;

} // namespace

void PlayerStandInLink::SetContactReaction(void (*react)(int32_t side, const PhysicsContact& contact))
{
    g_contactReaction = react;
}

void PlayerStandInLink::SetDirectorLink(const DirectorLink* link)
{
    // The callbacks are copied, so the caller's struct need not outlive this call, but later
    // changes to it have no effect until it is installed again. Null puts back an empty set.
    g_directorLink = link ? *link : DirectorLink();
}

void PlayerStandInLink::ReactToContact(int32_t side, const PhysicsContact& contact)
{
    if (g_contactReaction)
        g_contactReaction(side, contact);
}

QMP::Vector3 PlayerStandInLink::GetBodyPosition() const
{
    return GetRootPosition();
}

QMP::Quat PlayerStandInLink::GetBodyOrientation() const
{
    // Without a player the answer is a default-constructed quaternion.
    return m_player ? m_player->GetRootOrientation() : QMP::Quat();
}

QMP::Vector3 PlayerStandInLink::GetRootPosition() const
{
    if (!m_player)
        return QMP::Vector3();
    const QMP::Vector3& root = m_player->GetRootPosition();
    return QMP::Vector3(root.x, root.y, root.z);
}

void PlayerStandInLink::ApplyImpulseToAllParts(const QMP::Vector3& impulse)
{
    // Recorded at the length given, rounded to three decimals: an x of 1.23456 reads 1.235, and
    // 0.0004 reads 0.000.
    standins::RecordF("Tumbo::ApplyImpulseToAllParts", "%.3f,%.3f,%.3f", D(impulse.x), D(impulse.y), D(impulse.z));
}

bool PlayerStandInLink::FindBodyPart(const platform::physics::Shape*, const platform::physics::RigidActor* actor,
                                     int32_t* outLimb, int32_t* outPart) const
{
    // Decided by the actor alone; the shape plays no part.
    return PhysicsContact::ClassifyRigPart(actor, outLimb, outPart) != kNotRigPart;
}

int32_t PlayerStandInLink::GetRunningRoutineKind() const
{
    return g_directorLink.currentKind ? g_directorLink.currentKind() : 0;
}

void PlayerStandInLink::CustomizeSelect(const char* item, const char* category)
{
    // Either the callback or the record gets the selection, not both, so an installed callback
    // leaves no entry.
    if (g_directorLink.customizeSelect)
        g_directorLink.customizeSelect(item, category);
    else
        standins::RecordF("Routine_Customize::Select", "%s,%s", item, category);
}

void PlayerStandInLink::ApplyEmotionStimulus(int32_t emotion, float amount)
{
    // Two decimals are kept, so an amount of 0.126 is recorded as 0.13.
    standins::RecordF("EmotionManager::ApplyStimulus", "%d,%.2f", emotion, D(amount));
}

void PlayerStandInLink::RaiseStruckInterest()
{
    standins::Record("InterestDirector::RaiseStruck");
}

// The entry does not tell which object was asked for; requests against two objects look the same.
void PlayerStandInLink::RequestHitObject(DynamicObject*)
{
    standins::Record("AIDirector::RequestHitDynamicObject");
}

void PlayerStandInLink::RequestPanic()
{
    if (g_directorLink.requestPanic)
        g_directorLink.requestPanic();
    else
        standins::Record("AIDirector::RequestPanic");
}

void PlayerStandInLink::RequestMoveTo(const QMP::Vector3& position, const QMP::Vector3& facing, float, float b, float)
{
    // Unlike the panic request, a move without a callback leaves no record. Only the middle float
    // is passed on.
    if (g_directorLink.requestMoveTo)
        g_directorLink.requestMoveTo(position, facing, b);
}

void PlayerStandInLink::RaiseLandingFlag()
{
    standins::Record("Tumbo::RaiseLandingFlag");
}

void PlayerStandInLink::AddLandingPoint(const QMP::Vector3& position, float weight)
{
    standins::RecordF("Tumbo::AddLandingPoint", "%.3f,%.3f,%.3f,%.3f", D(position.x), D(position.y), D(position.z),
                      D(weight));
}

QMP::Vector3 PlayerStandInLink::GetTrackerPosition(Tracker tracker) const
{
    float position[3];
    // True means that the array has been filled; otherwise it stays uninitialised and the root
    // gives the estimate below.
    if (Tumbo::GetJointTrackerPosition(tracker, position))
        return QMP::Vector3(position[0], position[1], position[2]);
    // No trackers: the hip a metre, the upper spine 1.4 m above the root.
    const QMP::Vector3 root = GetRootPosition();
    return QMP::Vector3(root.x, root.y + (tracker == kTrackerHip ? 1.0f : 1.4f), root.z);
}

bool PlayerStandInLink::BroadcastRequest(const char* request)
{
    Tumbo::BroadcastRequest(request);
    // The stand-in's network tells no handler back: the request counts as
    // not taken, so no deflection starts.
    return false;
}

float PlayerStandInLink::GetControlParameter(const char* name) const
{
    return Tumbo::GetControlParameter(name);
}

void PlayerStandInLink::SetControlParameter(const char* name, float value)
{
    Tumbo::SetControlParameter(name, value);
    // The value goes to two setters, so both must be kept in step when a parameter is written.
    Tumbo::SetStandInControlParameter(name, value);
}

bool PlayerStandInLink::HasStandingSupport() const
{
    return Tumbo::HasStandingSupport();
}

void PlayerStandInLink::ApplyImpulseOverTime(const QMP::Vector3& direction, float strength, float rate,
                                             int32_t bodyPart)
{
    // The fields are the direction, the strength, the rate at one decimal and the body part, in
    // that order.
    standins::RecordF("Tumbo::ApplyImpulseOverTime", "%.3f,%.3f,%.3f,%.3f,%.1f,%d", D(direction.x), D(direction.y),
                      D(direction.z), D(strength), D(rate), bodyPart);
}

void* PlayerStandInLink::RegisterProjectileInterest(ProjectileComponent*, float priority)
{
    // Written without decimals, so a priority of 2.6 reads 3.
    standins::RecordF("InterestDirector::RegisterProjectile", "%.0f", D(priority));
    ++m_interests;
    // The counter's address serves as a non-null token. Repeated registrations on one link get the
    // same token, so it cannot tell them apart.
    return &m_interests;
}

void PlayerStandInLink::UnregisterInterest(void*)
{
    standins::Record("InterestDirector::Unregister");
    // The token is not looked at: each call lowers the count by one, so calls must pair with
    // registrations for it to return to its start.
    --m_interests;
}

void PlayerStandInLink::SetRadarTracked(DynamicObject*, bool on)
{
    // Only the switch is recorded, as 1 or 0, not the object it was meant for.
    standins::RecordF("TumboRadar::SetObjectTracked", "%d", on ? 1 : 0);
}

void PlayerStandInLink::SetRadarIgnored(DynamicObject*, bool on)
{
    standins::RecordF("TumboRadar::SetObjectIgnored", "%d", on ? 1 : 0);
}

/*
 * Answers questions about the player and passes requests on, mostly by testing whether the source
 * behind a call exists and otherwise returning a neutral value or doing nothing. Pose and network
 * questions read the engine character directly. The body's systems are reached through Linked(),
 * which needs both a player and an installed character link, while routine requests need only the
 * director link. The installed pointers are file-wide, so all PlayerLink objects share them,
 * though each keeps its own player. Values bound for the body, the landing record or the emotions
 * are dropped when they are not finite.
 */
#include "Character/PlayerLink.h"

#include "PhysicsContact.h"

#include "AnimNetworkInstance.h"
#include "AnimationStateFlag.h"
#include "Character.h"
#include "PlayerSource.h"

#include <cmath>
#include <cstdint>

namespace {

// Only x, y and z are tested; a bad w passes, so callers that send a direction on rebuild it with
// w 0.
bool Finite(const QMP::Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The game's links; null: none.
PlayerLink::ContactReaction* g_contactReaction = nullptr;
// Read afresh at each call, so installing or clearing a link takes effect at once for links
// already made.
PlayerLink::DirectorLink* g_directorLink = nullptr;
PlayerLink::CharacterLink* g_characterLink = nullptr;

// The player's running network; null without one.
const AnimNetworkInstance* Network(const Character* player)
{
    return player ? player->GetNetworkInstance() : nullptr;
}

// The network's flag set a projectile names.
AnimNetworkInstance::FlagSet NetworkSet(ProjectileTarget::FlagSet set)
{
    // A value outside the two named sets falls to the union of all flags.
    switch (set) {
    case ProjectileTarget::kFlagSetMain: return AnimNetworkInstance::kMainFlags;
    case ProjectileTarget::kFlagSetDestination: return AnimNetworkInstance::kDestinationFlags;
    default: return AnimNetworkInstance::kAllFlags;
    }
}

// The animation-state flag behind each ProjectileTarget::Flag bit, bit i
// at index i.
constexpr AnimationStateFlag kProjectileFlags[] = {
    NO_ANIMATION,  FOLLOW_ANIMATION, DEFLECT_LEFT,    DEFLECT_RIGHT,        DEFLECT_IDLE,
    DEFLECT_PASSIVE, DEFLECT_SPECIAL, DEFLECT_SKILLED, DEFLECT_SKILLED_LEFT, DEFLECT_SKILLED_RIGHT,
};
// Catches an entry added or removed on one side only at the last bit: DEFLECT_SKILLED_RIGHT is at
// index 9, so its bit must be 512. Two entries swapped in the middle would still compile, so keep
// the order by hand.
static_assert(ProjectileTarget::kFlagDeflectSkilledRight == 1u << 9);

// An interest handle travels as the opaque pointer the projectile keeps;
// 0 (no interest) is null.
void* HandleToken(uint32_t handle)
{
    // The handle is widened to pointer size before the cast, so TokenHandle gets the same 32 bits
    // back. The result is a number in disguise and must not be dereferenced.
    return reinterpret_cast<void*>(static_cast<uintptr_t>(handle));
}

uint32_t TokenHandle(const void* token)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(token));
}

} // namespace

void PlayerLink::SetContactReaction(ContactReaction* reaction)
{
    g_contactReaction = reaction;
}

void PlayerLink::SetDirectorLink(DirectorLink* link)
{
    g_directorLink = link;
}

void PlayerLink::SetCharacterLink(CharacterLink* link)
{
    g_characterLink = link;
}

// A non-null answer proves that g_characterLink is set as well, which is why callers use the link
// without testing it again.
Character* PlayerLink::Linked() const
{
    return g_characterLink ? m_player : nullptr;
}

void PlayerLink::ReactToContact(int32_t side, const PhysicsContact& contact)
{
    if (g_contactReaction)
        g_contactReaction->OnContact(side, contact);
}

QMP::Vector3 PlayerLink::GetBodyPosition() const
{
    return GetRootPosition();
}

QMP::Quat PlayerLink::GetBodyOrientation() const
{
    return m_player ? m_player->GetRootOrientation() : QMP::Quat();
}

QMP::Vector3 PlayerLink::GetBodyVelocity() const
{
    if (!m_player)
        return QMP::Vector3();
    const QMP::Vector3& v = m_player->GetLinearVelocity();
    // Rebuilt by component so that w is 0 whatever the source vector carries there.
    return QMP::Vector3(v.x, v.y, v.z, 0.0f);
}

QMP::Vector3 PlayerLink::GetRootPosition() const
{
    if (!m_player)
        return QMP::Vector3();
    const QMP::Vector3& root = m_player->GetRootPosition();
    return QMP::Vector3(root.x, root.y, root.z);
}

void PlayerLink::ApplyImpulseToAllParts(const QMP::Vector3& impulse)
{
    if (!Finite(impulse))
        return;
    const float magnitude = std::sqrt(impulse.x * impulse.x + impulse.y * impulse.y + impulse.z * impulse.z);
    Character* player = Linked();
    if (!player)
        return;
    // Finite components can still give an unusable length: 1e20 squared overflows a float to
    // infinity, and 1e-30 squared underflows to 0. Both are dropped here, before the division
    // below could turn them into zeros or NaN.
    if (!(magnitude > 0.0f) || !std::isfinite(magnitude))
        return;
    // The link takes a unit direction and a separate magnitude: an impulse of (3, 0, 4) goes on as
    // (0.6, 0, 0.8) with 5.
    const QMP::Vector3 direction(impulse.x / magnitude, impulse.y / magnitude, impulse.z / magnitude, 0.0f);
    g_characterLink->ApplyImpulseToAllParts(*player, direction, magnitude);
}

// The shape is ignored and the actor alone decides, so two shapes on one actor get the same limb
// and part.
bool PlayerLink::FindBodyPart(const platform::physics::Shape*, const platform::physics::RigidActor* actor,
                                     int32_t* outLimb, int32_t* outPart) const
{
    return PhysicsContact::ClassifyRigPart(actor, outLimb, outPart) != kNotRigPart;
}

int32_t PlayerLink::GetRunningRoutineKind() const
{
    return g_directorLink ? g_directorLink->GetCurrentKind() : 0;
}

bool PlayerLink::HasOnHighPlaceRoutine() const
{
    return g_directorLink && g_directorLink->HasOnHighPlace();
}

// Like the other director requests, this does not look at m_player: it reaches the installed
// director even when this link has no character.
void PlayerLink::OnHighPlaceRelease(Entity* other)
{
    if (g_directorLink)
        g_directorLink->OnHighPlaceRelease(other);
}

void PlayerLink::OnHighPlaceHideMarker()
{
    if (g_directorLink)
        g_directorLink->OnHighPlaceHideMarker();
}

void PlayerLink::CustomizeSelect(const char* item, const char* category)
{
    if (g_directorLink)
        g_directorLink->CustomizeSelect(item, category);
}

void PlayerLink::ApplyEmotionStimulus(int32_t emotion, float amount)
{
    if (!std::isfinite(amount))
        return;
    if (Character* player = Linked())
        g_characterLink->ApplyEmotionStimulus(*player, emotion, amount);
}

float PlayerLink::GetEmotionLevel(int32_t emotion) const
{
    const Character* player = Linked();
    return player ? g_characterLink->GetEmotionLevel(*player, emotion) : 0.0f;
}

void PlayerLink::RaiseStruckInterest()
{
    // The interest director keeps no struck flag.
}

void PlayerLink::RequestHitObject(DynamicObject* object)
{
    if (g_directorLink)
        g_directorLink->RequestHitObject(object);
}

void PlayerLink::RequestPanic()
{
    if (g_directorLink)
        g_directorLink->RequestPanic();
}

// Only the middle of the three floats reaches the director, as its move parameter; the first and
// last are dropped.
void PlayerLink::RequestMoveTo(const QMP::Vector3& position, const QMP::Vector3& facing, float, float b, float)
{
    if (g_directorLink)
        g_directorLink->RequestMoveTo(position, facing, b);
}

bool PlayerLink::IsEnteringFollowAnimation() const
{
    const AnimNetworkInstance* network = Network(m_player);
    return network && network->HasFlag(AnimNetworkInstance::kDestinationFlags, FOLLOW_ANIMATION);
}

bool PlayerLink::HasNodeFlag(NodeFlag flag) const
{
    const AnimNetworkInstance* network = Network(m_player);
    if (!network)
        return false;
    // Any flag but kFlagLand is read as the trampoline one, so a new NodeFlag value needs its own
    // case here.
    return network->HasFlag(AnimNetworkInstance::kAllFlags, flag == kFlagLand ? LAND : LAND_TRAMPOLINE_PHYSICS);
}

void PlayerLink::RaiseLandingFlag()
{
    if (Character* player = Linked())
        g_characterLink->RaiseLandingFlag(*player);
}

void PlayerLink::AddLandingPoint(const QMP::Vector3& position, float weight)
{
    if (Character* player = Linked())
        if (Finite(position) && std::isfinite(weight))
            g_characterLink->AddLandingPoint(*player, position, weight);
}

bool PlayerLink::IsTouchedByPlayer() const
{
    const Character* player = Linked();
    return player && g_characterLink->IsTouchedByPlayer(*player);
}

QMP::Vector3 PlayerLink::GetTrackerPosition(Tracker tracker) const
{
    float position[3];
    // The array is uninitialised and is read only when the call reports success.
    if (m_tumbo->GetJointTrackerPosition(tracker, position))
        return QMP::Vector3(position[0], position[1], position[2]);
    // No trackers: the hip a metre, the upper spine 1.4 m above the root.
    const QMP::Vector3 root = GetRootPosition();
    // The offset runs along world y and ignores the body's tilt: with the root at y 2 the hip is
    // at 3, any other tracker at 3.4.
    return QMP::Vector3(root.x, root.y + (tracker == kTrackerHip ? 1.0f : 1.4f), root.z);
}

QMP::Quat PlayerLink::GetTrackerOrientation(Tracker tracker) const
{
    const Character* player = Linked();
    return player ? g_characterLink->GetTrackerOrientation(*player, tracker) : GetBodyOrientation();
}

QMP::Vector3 PlayerLink::GetHipAveragedVelocity() const
{
    const Character* player = Linked();
    return player ? g_characterLink->GetHipAveragedVelocity(*player) : QMP::Vector3();
}

uint32_t PlayerLink::GetNetworkFlags(FlagSet set) const
{
    const AnimNetworkInstance* network = Network(m_player);
    if (!network)
        return 0;
    // Translated once, before the loop, since the set is the same for each flag asked.
    const AnimNetworkInstance::FlagSet networkSet = NetworkSet(set);
    uint32_t bits = 0;
    for (uint32_t i = 0; i < sizeof(kProjectileFlags) / sizeof(kProjectileFlags[0]); ++i)
        if (network->HasFlag(networkSet, kProjectileFlags[i]))
            bits |= 1u << i;
    return bits;
}

bool PlayerLink::HasSampledEvent(uint32_t userData) const
{
    const AnimNetworkInstance* network = Network(m_player);
    return network && network->GetSampledEvents().Find(-1, static_cast<int32_t>(userData), nullptr) != 0;
}

bool PlayerLink::BroadcastRequest(const char* request)
{
    // With the link installed its answer is final: a request that no node took returns false and
    // is not offered to m_tumbo as well. A null request is refused before it is sent.
    if (Character* player = Linked())
        return request && g_characterLink->SendRequest(*player, request);
    // The player's Tumbo hears it but tells no handler back: the request
    // counts as not taken, so no deflection starts.
    m_tumbo->BroadcastRequest(request);
    return false;
}

// m_tumbo is used without a null test because the constructor takes it from a reference.
float PlayerLink::GetControlParameter(const char* name) const
{
    return m_tumbo->GetControlParameter(name);
}

void PlayerLink::SetControlParameter(const char* name, float value)
{
    m_tumbo->SetControlParameter(name, value);
}

bool PlayerLink::HasStandingSupport() const
{
    return m_tumbo->HasStandingSupport();
}

// The direction goes on at the length given, not normalised as in ApplyImpulseToAllParts; only its
// w is forced to 0.
void PlayerLink::ApplyImpulseOverTime(const QMP::Vector3& direction, float strength, float rate,
                                             int32_t bodyPart)
{
    if (!Finite(direction) || !std::isfinite(strength) || !std::isfinite(rate))
        return;
    if (Character* player = Linked())
        g_characterLink->ApplyImpulseOverTime(*player, QMP::Vector3(direction.x, direction.y, direction.z, 0.0f),
                                              strength, rate, bodyPart);
}

void* PlayerLink::RegisterProjectileInterest(ProjectileComponent* component, float priority)
{
    // A handle of 0 becomes a null token, so the caller sees a refusal and a missing link alike.
    if (Character* player = Linked())
        return HandleToken(g_characterLink->RegisterProjectileInterest(*player, component, priority));
    return nullptr;
}

void PlayerLink::UnregisterInterest(void* interest)
{
    // Null stands for handle 0, which names no interest, so a caller may pass back a failed
    // registration unchecked.
    if (!interest)
        return;
    if (Character* player = Linked())
        g_characterLink->UnregisterInterest(*player, TokenHandle(interest));
}

void PlayerLink::SetRadarTracked(DynamicObject* object, bool on)
{
    // The radar calls carry no player, yet Linked() still gates them: without a character the
    // radar is not told, even with the link installed.
    if (Linked())
        g_characterLink->SetRadarTracked(object, on);
}

void PlayerLink::SetRadarIgnored(DynamicObject* object, bool on)
{
    if (Linked())
        g_characterLink->SetRadarIgnored(object, on);
}

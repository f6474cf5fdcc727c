// The player character's consumable effects: the experience boost, the
// freeze, falling unconscious, the drunken stagger, the dizzy spin, the
// float, the fit of anger and the juice. The character counts each down in
// its frame, keeps the effect's request alive in the network, shows the time
// left in the boost display and ends it.

#include "Character/Tumbo/Tumbo.h"
#include "RoutineKind.h"
#include "Consumables/TumboConsumableWorld.h"

#include "AnimNetworkDef.h"
#include "AnimNetworkInstance.h"
#include "AnimationStateFlag.h"
#include "DynamicObject/DynamicObject.h"
#include "DynamicObject/DynamicObjectSpecification.h"
#include "GameEvents.h"
#include "TavDebug.h"
#include "TavRandom.h"

#include "KR/Network.h"
#include "KR/NetworkDef.h"
#include "PhysicsLayer/PhysicsLayer.h"
#include "PhysicsLayer/PhysicsRig.h"
#include "SR/Body.h"
#include "SR/Character.h"

#include "platform/physics/RigidBody.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>

namespace pp = platform::physics;

namespace {

constexpr int32_t kXp = Tumbo::kConsumableXpBoost - 1;
constexpr int32_t kBumblo = Tumbo::kConsumableBumblo - 1;
constexpr int32_t kUnconscious = Tumbo::kConsumableUnconscious - 1;
constexpr int32_t kFreeze = Tumbo::kConsumableFreeze - 1;
constexpr int32_t kDizzy = Tumbo::kConsumableDizzy - 1;
constexpr int32_t kAntigravity = Tumbo::kConsumableAntigravity - 1;
constexpr int32_t kAngry = Tumbo::kConsumableAngry - 1;
constexpr int32_t kJuice = Tumbo::kConsumableTumboJuice - 1;

struct EffectInfo {
    const char* start;
    const char* end;
    int32_t story; // the photo story's id; 0: none
};
// By index (type - 1).
constexpr EffectInfo kEffects[Tumbo::kNumConsumableEffects] = {
    {nullptr, nullptr, 0},              // experience boost
    {"Drunk", "Sober", 17},             // Bumblo
    {"Dead", "Undead", 19},             // unconscious
    {"Freeze", "Thaw", 18},             // freeze
    {"Spin", "Unspin", 21},             // dizzy
    {"Antigravity", "BackToEarth", 16}, // antigravity
    {nullptr, nullptr, 20},             // angry
    {nullptr, nullptr, 0},              // juice
};
// The order an item id is looked for in (the boost last: ending it by its
// item is the sub-screen's way of clearing it).
constexpr int32_t kEndOrder[] = {kFreeze, kUnconscious, kBumblo, kJuice, kAntigravity, kDizzy, kAngry, kXp};

constexpr uint32_t kNoMessage = KR::NetworkDef::kMessageIDNotFound;
constexpr int32_t kEventConsumableEnded = 83;
constexpr float kAntigravityHeight = 1.5f;
constexpr float kAntigravityFade = 5.0f;
constexpr float kGravity = 9.81f;
// The Bumblo stagger's push on the upper body (m/s²) and how fast its
// heading turns to a new target (per second).
constexpr float kDrunkLurch = 1.0f;
constexpr float kDrunkTurn = 1.5f;
constexpr const char* kStandeeSpec = "Media/Objects/Fluff/Standee/Tumbo/StandeeTumbo.spec";

// The character's physics rig and the body whose actors are its parts, which
// the effects that move the body push; false without either.
bool RigAndBody(const Tumbo& tumbo, const KR::PhysicsRig** outRig, const SR::Body** outBody)
{
    const AnimNetworkInstance* instance = tumbo.GetNetworkInstance();
    const SR::Character* character = tumbo.GetSomatraCharacter();
    *outRig = instance ? KR::getPhysicsRig(instance->GetNetwork()) : nullptr;
    *outBody = character ? character->getBody() : nullptr;
    return *outRig && *outBody;
}

// What the effects see with no game installed: the system clock, a boost
// display that refuses nothing, no routines, rewards or sharing.
class NoConsumableWorld final : public TumboConsumableWorld {
public:
    int64_t GetCurrentTime() const override { return static_cast<int64_t>(std::time(nullptr)); }
    bool ShowBoost(const char*, int32_t) override { return true; }
    void UpdateBoost(const char*, int32_t) override {}
    void HideBoost(const char*, int32_t) override {}
    void RequestHitAllObjects() override {}
    void CancelHitObjects() override {}
    void ClearHitTargets() override {}
    bool GetHitTargetPosition(QMP::Vector3&) const override { return false; }
    // Nothing says that nothing can be hit: no standees.
    bool AnyHittableBesidesAnimals() const override { return true; }
    bool IsRoutineStacked(int32_t) const override { return false; }
    void StopRoutineIfActive(int32_t) override {}
    void SetRecoveryGetUpVariation(float) override {}
    void AbortActiveMinigame() override {}
    int32_t GetItemExperience(const char*) const override { return 0; }
    void AddExperience(int32_t) override {}
    int32_t GetExperienceTotal() const override { return 0; }
    void QueueHighFiveInRange(int32_t, int32_t) override {}
    bool MayPostStory() const override { return false; }
    bool IsOffScreen() const override { return false; }
    void PublishPhotoStory(int32_t) override {}
};

NoConsumableWorld g_noWorld;
TumboConsumableWorld* g_world = &g_noWorld;

TumboConsumableWorld& W()
{
    return *g_world;
}

bool ShowBoost(const char* id)
{
    return W().ShowBoost(id, 1);
}

void HideBoost(const char* id)
{
    W().HideBoost(id, 1);
}

void QueueHighFive()
{
    W().QueueHighFiveInRange(2, W().GetExperienceTotal());
}

// The turn by `degrees` about the vertical axis: its X axis is
// (cos a, 0, -sin a), its Z axis (sin a, 0, cos a).
pp::Quat TurnAboutY(float degrees)
{
    const float half = 0.5f * degrees * 3.14159265f / 180.0f;
    return pp::Quat{0.0f, std::sin(half), 0.0f, std::cos(half)};
}

} // namespace

void Tumbo::SetConsumableWorld(TumboConsumableWorld* world)
{
    g_world = world ? world : &g_noWorld;
}

void Tumbo::InitialiseConsumables()
{
    for (int32_t i = 0; i < kNumConsumableEffects; ++i) {
        m_effectStart[i] = kEffects[i].start ? Message(kEffects[i].start) : kNoMessage;
        m_effectEnd[i] = kEffects[i].end ? Message(kEffects[i].end) : kNoMessage;
    }
    m_dizzyness = Node("ControlParameters|Dizzyness");
    m_drunkTarget = Node("ControlParameters|DrunkTarget");
    m_drunkState = Node("PhysicsStates|Physics|Drunk|LayeredBehaviourCompositor1|BehaviourGrouper");
    m_standingStillTime = Node("ControlParameters|StandingStillTime");
    m_freezeDrive = Node("PhysicsStates|Physics|Freeze|ActiveAnimation1");
}

// --- Applying.

void Tumbo::StartEffect(int32_t index, float duration, const char* itemId, bool request)
{
    const char* id = itemId ? itemId : "";
    if (!ShowBoost(id) && m_effectTimers[index] > 0.0f)
        EndEffectAt(index, 1, false, false, false);
    if (request)
        SendRequestId(m_effectStart[index], true);
    m_effectTimers[index] = duration;
    m_effectDurations[index] = duration;
    m_effectItems[index].AssignCString(id);
}

void Tumbo::ApplyConsumableXPBoostPercent(float duration, float percentage, const char* itemId)
{
    // A running boost is never ended by a new one: the new one replaces it.
    const char* id = itemId ? itemId : "";
    ShowBoost(id);
    m_effectTimers[kXp] = duration;
    m_effectDurations[kXp] = duration;
    m_effectItems[kXp].AssignCString(id);
    m_boostPercentage = percentage;
}

void Tumbo::ApplyConsumableBumblo(float duration, const char* itemId)
{
    // A potion without a name keeps the item of the stagger that runs.
    if (itemId && *itemId) {
        m_effectItems[kBumblo].AssignCString(itemId);
        if (!ShowBoost(itemId) && m_effectTimers[kBumblo] > 0.0f)
            EndEffectAt(kBumblo, 1, false, false, false);
    }
    SendRequestId(m_effectStart[kBumblo], true);
    SetParameterId(m_dizzyness, 1.0f);
    m_effectTimers[kBumblo] = duration;
    m_effectDurations[kBumblo] = duration;
}

void Tumbo::ApplyConsumableUnconscious(float duration, const char* itemId)
{
    StartEffect(kUnconscious, duration, itemId, true);
}

void Tumbo::ApplyConsumableFreeze(float duration, const char* itemId)
{
    StartEffect(kFreeze, duration, itemId, true);
}

void Tumbo::ApplyConsumableDizzy(float duration, const char* itemId)
{
    StartEffect(kDizzy, duration, itemId, true);
}

void Tumbo::ApplyConsumableAntigravity(float duration, const char* itemId)
{
    StartEffect(kAntigravity, duration, itemId, true);
}

void Tumbo::ApplyConsumableAngry(float duration, const char* itemId)
{
    W().RequestHitAllObjects();
    W().AbortActiveMinigame();
    StartEffect(kAngry, duration, itemId, false);
    m_standeesMade = false;
}

void Tumbo::ApplyConsumableTumboJuice(float duration, const char* itemId)
{
    StartEffect(kJuice, duration, itemId, false);
}

float Tumbo::GetConsumableTimeLeft(int32_t type) const
{
    return type >= 1 && type <= kNumConsumableEffects ? m_effectTimers[type - 1] : 0.0f;
}

// --- Ending.

void Tumbo::EndConsumableEffect(const char* itemId, int32_t value, bool natural, bool keepPose)
{
    const char* id = itemId ? itemId : "";
    // An effect that never had an item is no effect of this one.
    for (const int32_t index : kEndOrder) {
        if (*id && std::strcmp(m_effectItems[index].CStr(), id) == 0) {
            EndEffectAt(index, value, natural, keepPose, true);
            return;
        }
    }
    RewardEnd(-1, id);
}

void Tumbo::EndEffectAt(int32_t index, int32_t value, bool natural, bool keepPose, bool rewarded)
{
    m_effectTimers[index] = 0.0f;
    const bool posed = index == kDizzy || index == kAntigravity;
    if (natural && !(posed && keepPose))
        SendRequestId(m_effectEnd[index], true);
    if (index == kAngry && natural)
        W().CancelHitObjects();
    // The item's copy: a listener may apply another effect over it.
    const TavStringT item(m_effectItems[index]);
    GameEventString name(item);
    GameEventInt zero(0);
    GameEvents::Broadcast2(kEventConsumableEnded, &name, &zero);
    if (index == kAngry)
        W().ClearHitTargets();
    if (index == kBumblo)
        SetParameterId(m_dizzyness, 0.0f);
    if (index == kXp)
        m_boostPercentage = 0.0f;
    // A new dose replacing a running one is the same consumption: it is
    // neither rewarded nor told again.
    if (!rewarded)
        return;
    if (index == kJuice) {
        QueueHighFive();
        return;
    }
    const int32_t story = kEffects[index].story;
    if (value == 1 && story != 0 && W().MayPostStory() && W().IsOffScreen())
        W().PublishPhotoStory(story);
    RewardEnd(index, item.CStr());
}

void Tumbo::RewardEnd(int32_t index, const char* itemId)
{
    const int32_t experience = W().GetItemExperience(itemId);
    if (experience > 0)
        W().AddExperience(experience);
    if (index < 0 || index == kUnconscious || index == kAntigravity || index == kDizzy || index == kAngry)
        QueueHighFive();
}

// --- The frame.

void Tumbo::CountDownEffect(int32_t index, float dt, bool refresh)
{
    float& left = m_effectTimers[index];
    left = std::max(0.0f, left - dt);
    if (left <= 0.0f) {
        const TavStringT item(m_effectItems[index]);
        EndEffectAt(index, 1, true, false, true);
        HideBoost(item.CStr());
    } else if (refresh) {
        const float duration = m_effectDurations[index];
        const int32_t percent = duration > 0.0f ? static_cast<int32_t>(100.0f * left / duration) : 0;
        W().UpdateBoost(m_effectItems[index].CStr(), percent);
    }
}

void Tumbo::UpdateStateAndConsumables(float dt)
{
    const int64_t second = W().GetCurrentTime();
    const bool refresh = m_lastBoostSecond == -1 || m_lastBoostSecond != second;
    // One keep-alive re-send a frame: the first effect that needs one.
    bool resent = false;
    const auto keepAlive = [&](int32_t index) {
        if (resent)
            return;
        SendRequestId(m_effectStart[index], true);
        resent = true;
    };
    const bool teleported = HasFlag(AnimNetworkInstance::kSourceFlags, PHYSICS_TELEPORT);

    if (m_effectTimers[kXp] > 0.0f) {
        float& left = m_effectTimers[kXp];
        left = std::max(0.0f, left - dt);
        if (left > 0.0f) {
            if (refresh) {
                const float duration = m_effectDurations[kXp];
                W().UpdateBoost(m_effectItems[kXp].CStr(),
                                duration > 0.0f ? static_cast<int32_t>(100.0f * left / duration) : 0);
            }
        } else {
            m_boostPercentage = 0.0f;
            GameEventString name(m_effectItems[kXp].CStr());
            GameEventInt one(1);
            GameEvents::Broadcast2(kEventConsumableEnded, &name, &one);
            HideBoost(m_effectItems[kXp].CStr());
        }
    }

    // A constant table: a list built on the stack each frame made the timer
    // reads wait on its stores.
    static constexpr int32_t kCountedDown[] = {kFreeze, kUnconscious};
    for (const int32_t index : kCountedDown) {
        if (m_effectTimers[index] <= 0.0f)
            continue;
        if (teleported)
            keepAlive(index);
        CountDownEffect(index, dt, refresh);
    }

    if (m_effectTimers[kBumblo] > 0.0f) {
        const AnimNetworkInstance* instance = GetNetworkInstance();
        float weight = 0.0f;
        const bool staggerEvent = instance && instance->GetSampledEvents().Find(-1, 54, &weight);
        const bool standingStill = m_standingStillTime != 0xFFFF && instance &&
                                   instance->GetControlParameterFloat(m_standingStillTime) > 0.01f;
        if (teleported || staggerEvent || HasFlag(AnimNetworkInstance::kMainFlags, FOLLOW_ANIMATION) ||
            (HasFlag(AnimNetworkInstance::kMainFlags, NO_ANIMATION) && standingStill))
            keepAlive(kBumblo);
        W().SetRecoveryGetUpVariation(2.0f);
        if (refresh && m_drunkTarget != 0xFFFF && GetNetworkInstance()) {
            QMP::Vector3 target;
            const bool angryTarget = m_effectTimers[kAngry] > 0.0f && W().GetHitTargetPosition(target);
            if (!angryTarget) {
                const float r1 = TavRandom::GlobalGetFloatSigned();
                const float r2 = TavRandom::GlobalGetFloatSigned();
                target = GetRootPosition() + QMP::Vector3(100.0f * r1, 0.0f, 100.0f * r2);
            }
            GetNetworkInstance()->SetControlParameterVector3(m_drunkTarget, target);
            m_drunkAim = target;
        }
        // The state's balance holds the body up as long as it can; the push
        // makes it lurch and step after its target. A body the network holds
        // in any other state (getting up after a fall) is left to that state.
        if (m_drunkState != 0xFFFF && instance && instance->IsNodeActive(m_drunkState) > 0)
            DriveDrunk(dt);
        else
            m_drunkHeading = QMP::Vector3();
        CountDownEffect(kBumblo, dt, refresh);
    }

    if (m_effectTimers[kJuice] > 0.0f)
        CountDownEffect(kJuice, dt, refresh);

    const bool outOfAction = HasFlag(AnimNetworkInstance::kAllFlags, OUT_OF_ACTION);
    if (m_effectTimers[kAntigravity] > 0.0f) {
        if (teleported || !outOfAction)
            keepAlive(kAntigravity);
        // The keyframe drive holds the body to its pose on the floor; the
        // body's behaviours drive it while it floats, so the lift takes it up.
        m_drive.Request(DriveMode::Bit(DriveMode::kDriveSomatra));
        DriveAntigravity();
        CountDownEffect(kAntigravity, dt, refresh);
    }

    if (m_effectTimers[kDizzy] > 0.0f) {
        if (teleported || !outOfAction)
            keepAlive(kDizzy);
        // The spin turns a body the network holds in its dizzy state, whose
        // balance keeps it turning on its feet. A body lying in any other
        // state (the spin never taken, or knocked out of it) would only be
        // rolled over and over across the floor, with nothing to end it
        // before the potion does.
        if (HasFlag(AnimNetworkInstance::kAllFlags, DIZZY))
            DriveDizzy();
        CountDownEffect(kDizzy, dt, refresh);
    }

    if (m_effectTimers[kAngry] > 0.0f) {
        const bool tickled = W().IsRoutineStacked(RoutineKind::kBeingTickled);
        const bool panic = W().IsRoutineStacked(RoutineKind::kPanic);
        if (!tickled && !panic) {
            W().RequestHitAllObjects();
        } else if (panic) {
            W().StopRoutineIfActive(RoutineKind::kPanic);
        }
        if (!m_standeesMade && !W().AnyHittableBesidesAnimals())
            MakeStandees();
        CountDownEffect(kAngry, dt, refresh);
    }

    if (refresh)
        m_lastBoostSecond = second;
}

void Tumbo::DriveAntigravity()
{
    const KR::PhysicsRig* rig = nullptr;
    const SR::Body* body = nullptr;
    if (!RigAndBody(*this, &rig, &body))
        return;
    // Lifted towards a height that sinks over the last seconds.
    const float height = kAntigravityHeight * std::min(1.0f, m_effectTimers[kAntigravity] / kAntigravityFade);
    const float y = rig->calculateCOMPosition().y;
    const float vy = rig->calculateCOMVelocity().y;
    const pp::Vec3 lift(0.0f, kGravity + 0.5f * (height - y - vy), 0.0f);
    for (uint32_t p = 0; p < rig->getNumParts(); ++p) {
        pp::RigidActor* actor = body->getPhysicsRigPartActor(static_cast<int32_t>(p));
        if (actor && actor->isRigidBody())
            static_cast<pp::RigidBody*>(actor)->addForce(lift, pp::ForceMode::Acceleration, true);
    }
}

void Tumbo::DriveDizzy()
{
    // The spin is about the body's own spine.
    QMP::Vector3 axis = m_trackers[kTrackerSpineHi].GetPosition() - m_trackers[kTrackerHip].GetPosition();
    axis.w = 0.0f;
    const float length = axis.magnitude();
    axis = length > 0.0f ? axis * (1.0f / length) : QMP::Vector3();
    // Spun towards the screen, the body is pulled back into the yard.
    const QMP::Vector3 back(0.0f, 0.0f, -10.0f, 0.0f);
    PartSpin spin;
    spin.full = 500.0f;
    spin.fade = 450.0f;
    spin.fadeSpeed = 35.0f;
    spin.push = GetRootPosition().z > 3.0f ? &back : nullptr;
    SpinRigidParts(axis, spin);
}

void Tumbo::DriveDrunk(float dt)
{
    const KR::PhysicsRig* rig = nullptr;
    const SR::Body* body = nullptr;
    if (!RigAndBody(*this, &rig, &body))
        return;
    const QMP::Vector3& hip = m_trackers[kTrackerHip].GetPosition();
    QMP::Vector3 to = m_drunkAim - hip;
    to.y = 0.0f;
    to.w = 0.0f;
    const float distance = to.magnitude();
    if (distance < 1.0e-3f)
        return;
    to = to * (1.0f / distance);
    // The heading swings round to each new target over a second or so: the
    // body sways from one lurch into the next rather than being jerked.
    m_drunkHeading = m_drunkHeading + (to - m_drunkHeading) * std::min(1.0f, kDrunkTurn * dt);
    m_drunkHeading.w = 0.0f;
    // Above the hips only: the push tips the body over its feet, which must
    // step to catch it.
    const pp::Vec3 push(m_drunkHeading.x * kDrunkLurch, 0.0f, m_drunkHeading.z * kDrunkLurch);
    for (uint32_t p = 0; p < rig->getNumParts(); ++p) {
        pp::RigidActor* actor = body->getPhysicsRigPartActor(static_cast<int32_t>(p));
        if (!actor || !actor->isRigidBody() || actor->globalPose().p.y < hip.y)
            continue;
        static_cast<pp::RigidBody*>(actor)->addForce(push, pp::ForceMode::Acceleration, true);
    }
}

void Tumbo::SpinRigidParts(const QMP::Vector3& axis, const PartSpin& spin)
{
    const KR::PhysicsRig* rig = nullptr;
    const SR::Body* body = nullptr;
    if (!RigAndBody(*this, &rig, &body))
        return;
    for (uint32_t p = 0; p < rig->getNumParts(); ++p) {
        if (spin.skip && std::find(spin.skip, spin.skip + spin.skipCount, static_cast<int32_t>(p)) !=
                             spin.skip + spin.skipCount)
            continue;
        pp::RigidActor* actor = body->getPhysicsRigPartActor(static_cast<int32_t>(p));
        if (!actor || !actor->isRigidBody())
            continue;
        auto* part = static_cast<pp::RigidBody*>(actor);
        const pp::Vec3 w = part->angularVelocity();
        const float speed = std::sqrt(w.x * w.x + w.y * w.y + w.z * w.z);
        const float strength = spin.full - spin.fade * std::min(1.0f, speed / spin.fadeSpeed);
        part->addTorque(pp::Vec3(axis.x * strength, axis.y * strength, axis.z * strength), pp::ForceMode::Acceleration,
                        true);
        if (spin.push)
            part->addForce(pp::Vec3(spin.push->x, spin.push->y, spin.push->z), pp::ForceMode::Acceleration, true);
    }
}

void Tumbo::MakeStandees()
{
    // Made once a fit: a standee that is not a target at once must not make
    // four more every frame.
    m_standeesMade = true;
    DynamicObjectSpecification* spec = DynamicObjectSpecification::GetSpecification(kStandeeSpec);
    if (!spec) {
        if (!m_standeesMissingLogged)
            TavDebug::Printf("Tumbo: no standees to be angry at: %s is missing", kStandeeSpec);
        m_standeesMissingLogged = true;
        return;
    }
    const QMP::Vector3& hip = m_trackers[kTrackerHip].GetPosition();
    const float bx = std::clamp(hip.x, -4.0f, 4.0f);
    const float bz = std::clamp(hip.z, 0.0f, 2.0f);
    struct Place {
        float x, y, z, degrees;
    };
    constexpr Place kPlaces[] = {{-3.0f, 4.0f, -1.5f, 45.0f},
                                 {-1.5f, 4.0f, -3.0f, 22.5f},
                                 {0.0f, 4.0f, -2.0f, 0.0f},
                                 {1.5f, 4.0f, -3.0f, -45.0f}};
    for (const Place& place : kPlaces)
        DynamicObject::CreateFromSpecification(
            spec, pp::Transform(pp::Vec3(bx + place.x, place.y, bz + place.z), TurnAboutY(place.degrees)));
}

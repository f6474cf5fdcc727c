/*
 * Turns the host's readings of a frame into a mask of drive requests and a stiffness for each
 * limb. AddLimbImpulse gathers impulses between frames; Update weighs them with the other
 * readings, sends the mask to the host, follows the object stood on, then halves the impulses and
 * restores the default thresholds. Impulses and raised thresholds must therefore arrive before the
 * Update they are meant for. Update reaches the character through RadarHost alone, while the two
 * static functions work directly on an object's physics.
 */
#include "TumboRadar.h"

#include "AnimationStateFlag.h"
#include "DriveMode.h"
#include "Entity/Entity.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "TavDebug.h"

#include "platform/physics/RigidActor.h"
#include "platform/physics/Shape.h"

#include <algorithm>
#include <span>

namespace pp = platform::physics;

namespace {

constexpr const char* kTimeToImpact = "ControlParameters|TimeToImpact";
constexpr const char* kHazardFreeTime = "ControlParameters|Hazard_free_time";
constexpr const char* kSleepyTumbo = "ControlParameters|SleepyTumbo";

// The OnHighPlace routine keeps the body calm too.
constexpr int32_t kOnHighPlaceKind = 29;
// Holds back DriveSK alone; unlike kOnHighPlaceKind it doesn't make the body calm.
constexpr int32_t kMeditateKind = 10;

float Clamp(float value, float low, float high)
{
    return std::min(std::max(value, low), high);
}

} // namespace

// The position in this list is the limb's index, which pairs each parameter with its entry in
// m_limbImpulse.
const char* const TumboRadar::kProDriveLimbParameters[kNumLimbs] = {
    "ControlParameters|ProDriveLimb0", "ControlParameters|ProDriveLimb1", "ControlParameters|ProDriveLimb2",
    "ControlParameters|ProDriveLimb3", "ControlParameters|ProDriveLimb4", "ControlParameters|ProDriveLimb5"};

void TumboRadar::Initialise()
{
    std::fill(m_limbImpulse, m_limbImpulse + kNumLimbs, 0.0f);
    m_ignoredObject = nullptr;
}

void TumboRadar::AddLimbImpulse(int32_t limb, float impulse)
{
    if (limb >= 0 && limb < kNumLimbs)
        m_limbImpulse[limb] += impulse;
}

// Drops the pointer without asking the host to unmark the object. If it stayed, the next change of
// standing object would hand the host a pointer to an entity that has left the world.
void TumboRadar::ForgetObject(Entity* object)
{
    if (object && object == m_ignoredObject)
        m_ignoredObject = nullptr;
}

void TumboRadar::Update(float dt)
{
    m_host.SetIgnoreMasks(kContactIgnoreBit, static_cast<int32_t>(kGrabIgnoreBit));
    const float timeToImpact = m_host.GetControlParameter(kTimeToImpact);
    const float hazardFree = m_host.GetControlParameter(kHazardFreeTime);
    const float spin = m_host.GetSceneKineticEnergy();
    const bool near = m_host.CountNearbyShapes() != 0;

    // The thresholds apply to the whole body: six limbs with 6 each make 36 and pass the default
    // 30, though no single limb comes near it.
    float total = 0.0f;
    for (float impulse : m_limbImpulse)
        total += impulse;

    // Calm mutes the spin, the time to impact and the minor impulses. The large impulse test and
    // the split body request ignore it.
    const bool calm = m_host.HasUnionFlag(FIGHTING) || m_host.HasUnionFlag(DEFLECT_SPECIAL) ||
                      m_host.HasUnionFlag(TRAMPOLINE_NO_GRAVITY) || m_host.HasUnionFlag(SKATING) ||
                      m_host.HasUnionFlag(SPIN_SLOW) || m_host.HasUnionFlag(SLEEPING) ||
                      m_host.GetCurrentRoutineKind() == kOnHighPlaceKind;

    uint32_t requests = DriveMode::Bit(DriveMode::kDriveHK);
    // Not held back by calm, so a hard enough knock makes even a sleeping body physical.
    if (total > m_impulseThreshold)
        requests |= DriveMode::Bit(DriveMode::kDriveSomatra);
    if (!calm && spin > m_kineticThreshold)
        requests |= DriveMode::Bit(DriveMode::kDriveSomatra);
    // The lower bound keeps a zero or negative time from being read as an impact about to happen.
    if (!calm && timeToImpact > 0.01f && timeToImpact < m_impactTimeThreshold)
        requests |= DriveMode::Bit(DriveMode::kDriveSomatra);
    if (m_host.HasUnionFlag(SPLIT_BODY) && hazardFree < 1.0f)
        requests |= DriveMode::Bit(DriveMode::kDriveSplitBody);
    // With the default thresholds this is the test that decides for a body that isn't calm: a
    // total of 12 asks for DriveSomatra when awake but not when sleeping, where more than 30 is
    // needed.
    if (!calm && total > m_minorImpulseThreshold)
        requests |= DriveMode::Bit(DriveMode::kDriveSomatra);
    // Not asked for on the way past an object: the walk's own drive keeps
    // the body up by itself, and a switch mid-stride would hand the walk to
    // a looser hold. Nor while the correction that ends a walk or a step on
    // its spot still turns the character: the looser hold would leave the
    // body behind the turning root. A fight always has its object near and
    // would stand still in its stance. Nor for the meditation, sitting down
    // or seated: its pose hovers clear of the floor, and the looser hold
    // would let the body sink onto it, tilted and pressed off its pose.
    const bool walking = m_host.HasUnionFlag(LOCOMOTION) || m_host.HasUnionFlag(TO_LOCOMOTION) ||
                         m_host.HasUnionFlag(TO_IDLE) || m_host.IsRootMotionRunning();
    if (near && !walking && !m_host.HasUnionFlag(SLEEPING) && !m_host.HasUnionFlag(FORWARD_FLIP) &&
        !m_host.HasUnionFlag(FIGHTING) && !m_host.HasUnionFlag(MEDITATE_IDLE) &&
        m_host.GetCurrentRoutineKind() != kMeditateKind)
        requests |= DriveMode::Bit(DriveMode::kDriveSK);

    const float sleepy = m_host.GetControlParameter(kSleepyTumbo);
    const float fade = 0.15f * dt;
    // Moves the value towards zero from either side at 0.15 per second, and the max and min stop
    // it there instead of letting it swing past. A value of 0.3 is gone after two seconds.
    m_host.SetControlParameter(kSleepyTumbo, sleepy > 0.0f ? std::max(0.0f, sleepy - fade)
                                                           : std::min(0.0f, sleepy + fade));

    // Runs before the impulses are halved, so it uses the same total as the requests, and before
    // RequestDrive, so it goes by the drive state from before this frame's requests.
    UpdateLimbStiffness(total, dt);
    m_host.RequestDrive(requests);
    m_lastRequests = requests;
    UpdateStandingObject();

    // Old knocks fade instead of vanishing: a single 40 reads 40, 20, 10 and 5 on successive
    // updates, above the default 30 once and above the minor 5 three times.
    for (float& impulse : m_limbImpulse)
        impulse *= 0.5f;
    // A routine that wants other thresholds for longer has to set them again before each Update.
    m_impulseThreshold = kDefaultImpulseThreshold;
    m_kineticThreshold = kDefaultKineticThreshold;
    m_impactTimeThreshold = kDefaultImpactTimeThreshold;
}

void TumboRadar::UpdateLimbStiffness(float total, float dt)
{
    // Outside ProDrive the limbs go back to full stiffness at once, without the gradual recovery
    // below, so no softness is carried into the next ProDrive.
    if (m_host.GetDriveState() != DriveMode::kProDrive) {
        for (const char* name : kProDriveLimbParameters)
            m_host.SetControlParameter(name, 1.0f);
        return;
    }
    // The share every limb loses to the body's total, at most 0.8. With a total of 15 it is 0.4; a
    // limb with an impulse of 10 loses another 0.25, and a mean speed of 0.2 takes 0.2 more, which
    // leaves a target of 0.15.
    const float w = 0.8f * Clamp((total - 5.0f) / 20.0f, 0.0f, 1.0f);
    float target[kNumLimbs];
    for (int32_t i = 0; i < kNumLimbs; ++i) {
        const float a = Clamp((m_limbImpulse[i] - 5.0f) / 20.0f, 0.0f, 1.0f);
        const float b = Clamp(m_host.GetLimbMeanSpeed(i), 0.0f, 0.5f);
        target[i] = Clamp(1.0f - w - a - b, 0.0f, 1.0f);
    }
    // The last limb keeps at least half its stiffness, however hard the knocks.
    target[5] = std::max(target[5], 0.5f);
    // Stiffness drops at once and recovers at 3 per second.
    for (int32_t i = 0; i < kNumLimbs; ++i) {
        // The parameter itself holds the state between frames. From 0.2 with dt 0.02, a target of
        // 1 gives 0.26, while a target of 0.1 is taken immediately.
        const float current = m_host.GetControlParameter(kProDriveLimbParameters[i]);
        m_host.SetControlParameter(kProDriveLimbParameters[i], std::min(current + 3.0f * dt, target[i]));
    }
}

void TumboRadar::UpdateStandingObject()
{
    Entity* standing = m_host.GetStandingObject();
    // Filters are rewritten when the object changes, not every frame. Stepping off onto nothing
    // gives null, which releases the old object and marks no new one.
    if (standing == m_ignoredObject)
        return;
    if (m_ignoredObject) {
        m_host.SetObjectIgnored(m_ignoredObject, false);
        m_host.SetObjectTracked(m_ignoredObject, false);
    }
    if (standing) {
        m_host.SetObjectIgnored(standing, true);
        m_host.SetObjectTracked(standing, true);
    }
    m_ignoredObject = standing;
}

void TumboRadar::SetObjectIgnored(Entity* object, bool ignored)
{
    PhysicsEntity* physics = object ? object->GetPhysics() : nullptr;
    if (!physics)
        return;
    // One slot more than the limit, so that a count of 17 can reveal an object with too many
    // actors.
    pp::RigidActor* actors[kMaxActors + 1] = {};
    uint32_t count = physics->GetActors(actors);
    if (count > kMaxActors) {
        TavDebug::Printf("TumboRadar: an object has more than %u physics actors; the rest keep their filters",
                         kMaxActors);
        count = kMaxActors;
    }
    for (uint32_t a = 0; a < count; ++a) {
        pp::Shape* shapes[kMaxShapesPerActor] = {};
        const uint32_t shapeCount = actors[a]->getShapes(shapes, 0);
        // The second bound keeps the loop inside the array whatever count the actor returns.
        for (uint32_t s = 0; s < shapeCount && s < kMaxShapesPerActor; ++s) {
            // Both filters are copied, changed in one bit and written back, so the other bits and
            // words survive. The simulation filter governs contacts and the query filter governs
            // rays and overlaps, hence the mark on both.
            pp::FilterData simulation = shapes[s]->simulationFilterData();
            pp::FilterData query = shapes[s]->queryFilterData();
            if (ignored) {
                simulation.word0 |= kContactIgnoreBit;
                query.word0 |= kContactIgnoreBit;
            }
            else {
                simulation.word0 &= ~kContactIgnoreBit;
                query.word0 &= ~kContactIgnoreBit;
            }
            shapes[s]->setSimulationFilterData(simulation);
            shapes[s]->setQueryFilterData(query);
        }
    }
}

void TumboRadar::SetObjectTracked(Entity* object, bool tracked)
{
    // The sense is inverted: tracking an object makes it non-grabbable.
    if (PhysicsEntity* physics = object ? object->GetPhysics() : nullptr)
        physics->SetGrabbableAll(!tracked);
}

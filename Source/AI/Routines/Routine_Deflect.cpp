/*
 * Walks the character to a spot on the line at m_spotZ and steers its deflecting animations until
 * the minigame ends. Setup chooses the spot separately from activation, which resets the skill and
 * its recovery rate. Update then goes from walking to deflecting to leaving, and deflecting begins
 * when the network's flag shows, not when it is requested. Skill falls through ReduceSkill and
 * recovers over time; it decides when the character leaves the passive pose and how far it leans.
 * A background pass fades the parameters that nothing is raising.
 */
#include "Routine_Deflect.h"

#include "AIHelpers.h"
#include "GameEvents.h"
#include "RoutineSteps.h"
#include "TavDebug.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Animation-state flags of the main network.
constexpr uint32_t kFlagIdle = 11;
constexpr uint32_t kFlagFollowAnimation = 34;
constexpr uint32_t kFlagDeflect = 85;
constexpr uint32_t kFlagDeflectLeft = 86;
constexpr uint32_t kFlagDeflectRight = 87;
constexpr uint32_t kFlagDeflectIdle = 88;
constexpr uint32_t kFlagPassive = 89;
constexpr uint32_t kFlagPassiveIdle = 90;
constexpr uint32_t kFlagPassiveTransition = 91;
constexpr uint32_t kFlagSpecial = 92;
constexpr uint32_t kFlagSpecialLeft = 93;
constexpr uint32_t kFlagProjectileReact = 98;

constexpr float kRadToDeg = 57.2957795f;
constexpr float kSpotClearance = 1.0f;
constexpr float kTurnDegrees = 10.0f;
constexpr float kLineTolerance = 0.1f;
constexpr float kTrailDuration = 0.3f;
// "DeflectActive" is asked for only above this skill.
constexpr float kActiveSkill = -0.5f;

// Left first, then right; m_lastAnticipation is indexed the same way.
const char* const kAnticipation[2] = {"ControlParameters|DeflectAnticipationLeft",
                                      "ControlParameters|DeflectAnticipationRight"};


// Moves value towards target by at most step and never past it: 0.49 towards 0.5 by 0.015 gives
// 0.5. The step must not be negative, or the value moves away from the target.
float MoveTowards(float value, float target, float step)
{
    if (value < target)
        return std::min(target, value + step);
    return std::max(target, value - step);
}

// A special's joint name as a tracker, for a special to the left (mirrored
// otherwise); -1 for a name the character has no tracker for.
int32_t TrackerOf(const char* joint, bool left)
{
    // Joint names fit a special to the left, so with left false "lf_hand" gives the right hand's
    // tracker. Hip and cowl have no side and are not swapped.
    const int32_t leftHand = left ? DeflectWorld::kLeftHand : DeflectWorld::kRightHand;
    const int32_t rightHand = left ? DeflectWorld::kRightHand : DeflectWorld::kLeftHand;
    const int32_t leftAnkle = left ? DeflectWorld::kLeftAnkle : DeflectWorld::kRightAnkle;
    const int32_t rightAnkle = left ? DeflectWorld::kRightAnkle : DeflectWorld::kLeftAnkle;
    if (!joint)
        return -1;
    if (!std::strcmp(joint, "lf_middle_a") || !std::strcmp(joint, "lf_hand"))
        return leftHand;
    if (!std::strcmp(joint, "rt_middle_a") || !std::strcmp(joint, "rt_hand"))
        return rightHand;
    if (!std::strcmp(joint, "lf_ball"))
        return leftAnkle;
    if (!std::strcmp(joint, "rt_ball"))
        return rightAnkle;
    if (!std::strcmp(joint, "Hip"))
        return DeflectWorld::kHip;
    if (!std::strcmp(joint, "Cowl_end"))
        return DeflectWorld::kCowl;
    return -1;
}

} // namespace

// --- The routine.

Routine_Deflect::Routine_Deflect(AIDirector& director, const RoutineWorlds& worlds)
    : Routine(director), m_worlds(worlds)
{
}

Routine_Deflect::~Routine_Deflect() = default;

// Searches outwards along x from the character for the first point with enough clearance. A try
// also fails when the world gives no distance for it.
void Routine_Deflect::Setup()
{
    const QMP::Vector3 position = Services().GetPosition();
    m_spot = QMP::Vector3(position.x, 0.0f, m_spotZ, 1.0f);
    m_spotFacing = QMP::Vector3(0.0f, 0.0f, 1.0f, 1.0f);
    for (int32_t i = 0; i < kSpotTries; ++i) {
        // 0, -1, +1, -2, +2, ...
        const float step = static_cast<float>((i + 1) / 2);
        // Odd tries go to the negative side: i = 3 gives step 2 and offset -2, then i = 4 gives
        // step 2 and offset +2.
        const float offset = (i % 2 == 1) ? -step : step;
        const QMP::Vector3 point(position.x + offset, 0.0f, m_spotZ, 1.0f);
        float distance = 0.0f;
        if (GetWorld() && GetWorld()->GetNearestPointDistance(point, &distance) && distance >= kSpotClearance) {
            m_spot = point;
            return;
        }
    }
    // No try had room, or there is no world: fall back to x = 0, still on the deflect line.
    m_spot.x = 0.0f;
}

void Routine_Deflect::ReduceSkill(float amount)
{
    // A negative amount raises the skill, still within the same limits.
    m_skill = std::clamp(m_skill - amount, kMinSkill, kMaxSkill);
}

void Routine_Deflect::GetPosition(float out[4]) const
{
    // The caller must provide room for four floats.
    out[0] = m_spot.x;
    out[1] = m_spot.y;
    out[2] = m_spot.z;
    out[3] = 1.0f;
}

void Routine_Deflect::OnActivate()
{
    m_state = kWalking;
    m_skill = kMaxSkill;
    m_timeInRoutine = 0.0f;
    m_competency = 0.0f;
    if (GetWorld() && GetWorld()->IsMinigameActive())
        m_competency = GetWorld()->GetMinigameCompetency();
    // The competency is clamped only for this blend: 0.5 gives a rate halfway between the two
    // limits, and without an active minigame it is 0 and gives kSkillRateMin.
    m_skillRate = kSkillRateMin + (kSkillRateMax - kSkillRateMin) * std::clamp(m_competency, 0.0f, 1.0f);
}

void Routine_Deflect::OnDeactivate()
{
    StopTrails();
}

void Routine_Deflect::Update(float dt)
{
    switch (m_state) {
    case kWalking:
        WalkStep(dt);
        break;
    case kDeflecting:
        DeflectStep(dt);
        break;
    case kLeaving:
        // DeflectStep no longer runs in this state, so trails still being drawn are ended here.
        // "Stop" is sent again on each update until the idle flag shows.
        StopTrails();
        if (InMain(kFlagIdle))
            m_state = kDone;
        else
            Services().SendRequest("Stop");
        break;
    default:
        SetDone();
        break;
    }
    SetStarted(true);
}

void Routine_Deflect::WalkStep(float dt)
{
    if (!GetWorld() || !GetWorld()->IsMinigameActive()) {
        m_state = kLeaving;
        RequestStop();
        return;
    }
    // Checked before the navigator, so a deflect that starts during the walk ends the walk at
    // once.
    if (InUnion(kFlagDeflect)) {
        m_state = kDeflecting;
        Services().StopNavigator();
        return;
    }
    if (Services().GetNavigatorState() == -1) {
        GetWorld()->MoveTargetZone(m_spot);
        Services().GoTo(m_spot, m_spotFacing, 0);
        return;
    }
    Services().UpdateNavigator(dt);
    if (Services().GetNavigatorState() != 2)
        return;
    // Not getting to the spot: no deflecting from wherever the walk ended.
    if (MoveOutcome(m_spot, m_spotFacing) == RoutineSteps::WalkResult::kFailed) {
        Services().StopNavigator();
        RequestStop();
        return;
    }
    if (InMain(kFlagIdle)) {
        // Sent again on each update while the character is idle; the state stays kWalking until
        // the deflect flag is seen at the top of this method.
        Services().SendRequest("DoRoutine");
        Services().SetParameter("ControlParameters|RoutineType", 5.0f);
    }
}

void Routine_Deflect::DeflectStep(float dt)
{
    RoutineServices& s = Services();
    m_timeInRoutine += dt;
    if (!GetWorld() || !GetWorld()->IsMinigameActive()) {
        // The rest of the step still runs this once; leaving begins with the next Update.
        m_state = kLeaving;
        RequestStop();
    }

    // Keep to the spot on the deflect line, facing down the line.
    const QMP::Vector3 root = s.GetPosition();
    // While the body follows the animation, its sideways movement is accepted as the new spot, but
    // z stays on the line so that drift from it is still corrected below.
    if (InUnion(kFlagFollowAnimation))
        m_spot = QMP::Vector3(root.x, root.y, m_spotZ, 1.0f);
    if (InUnion(kFlagDeflectIdle)) {
        QMP::Vector3 forward = s.GetForward();
        QMP::Vector3 facing(m_spotFacing.x, m_spotFacing.y, m_spotFacing.z, 0.0f);
        forward.w = 0.0f;
        const float fl = std::sqrt(forward.x * forward.x + forward.y * forward.y + forward.z * forward.z);
        const float sl = std::sqrt(facing.x * facing.x + facing.y * facing.y + facing.z * facing.z);
        // A zero-length vector counts as facing the right way, which avoids a division by zero and
        // asks for no turn.
        const float dot = fl > 0.0f && sl > 0.0f
                              ? (forward.x * facing.x + forward.y * facing.y + forward.z * facing.z) / (fl * sl)
                              : 1.0f;
        // Rounding can push the dot product just past 1, where acos would give NaN.
        const float angle = std::acos(std::clamp(dot, -1.0f, 1.0f)) * kRadToDeg;
        // Turning comes first: the shuffle is adjusted only once the body faces within 10 degrees
        // of the line.
        if (angle > kTurnDegrees) {
            // The turn goes back round the short way: to the left (negative,
            // as the network's turns take it) when the facing lies to the
            // body's left, +x, else to the right.
            const float left = forward.z * facing.x - forward.x * facing.z;
            // With forward (0, 0, 1) and facing (1, 0, 0), left is 1 and the angle sent is -90.
            s.SetParameter("ControlParameters|AngleIn", left > 0.0f ? -angle : angle);
            s.SendRequest("Turn");
        }
        else if (std::fabs(m_spotZ - root.z) <= kLineTolerance) {
            s.SetParameter("ControlParameters|ShuffleAmount", 0.0f);
        }
        else {
            s.SetParameter("ControlParameters|ShuffleDirection", root.z <= m_spotZ ? 1.0f : -1.0f);
            // The amount grows from zero at the edge of the tolerance, so the shuffle starts
            // without a jump: 0.3 off the line gives (0.3 - 0.1) * 4 = 0.8.
            s.SetParameter("ControlParameters|ShuffleAmount", (std::fabs(m_spot.z - root.z) - kLineTolerance) * 4.0f);
        }
    }

    SpecialTrails();

    m_skill = std::clamp(m_skill + m_skillRate * dt, kMinSkill, kMaxSkill);

    const bool passive = InUnion(kFlagPassive);
    // A projectile reaction brings the character out of the passive pose even when its skill is
    // still too low.
    if (passive && (m_skill > kActiveSkill || s.HasFlag(RoutineServices::kSource, kFlagProjectileReact)))
        s.SendRequest("DeflectActive");

    if (!passive) {
        // Redrawn on each update outside the passive pose, so a random cower is already in place
        // when the pose begins.
        s.SetParameter("ControlParameters|DeflectCowerType", static_cast<float>(s.RandomNext() % kCowerTypes));
    }
    else if (InMain(kFlagPassiveIdle)) {
        const int32_t current = static_cast<int32_t>(s.GetParameter("ControlParameters|DeflectCowerType"));
        // Always another cower: 1 to 4 on from the current one.
        const int32_t next = (current + static_cast<int32_t>(s.RandomNext() & 3u) + 1) % kCowerTypes;
        s.SetParameter("ControlParameters|DeflectCowerTypeNext", static_cast<float>(next));
        s.SetParameter("ControlParameters|DeflectCowerTypePrevious", static_cast<float>(current));
    }
    else if (InMain(kFlagPassiveTransition)) {
        // The next cower is redrawn throughout the passive idle; the one in place when the
        // transition starts becomes current, and the following idle picks from there.
        s.SetParameter("ControlParameters|DeflectCowerType", s.GetParameter("ControlParameters|DeflectCowerTypeNext"));
    }

    // The forward and back lean follows half the skill in small steps, so a sudden loss of skill
    // does not snap the body; the sideways lean returns to zero.
    s.SetParameter("ControlParameters|DeflectLeanFB",
                   MoveTowards(s.GetParameter("ControlParameters|DeflectLeanFB"), m_skill * 0.5f, 0.015f));
    s.SetParameter("ControlParameters|DeflectLeanLR",
                   MoveTowards(s.GetParameter("ControlParameters|DeflectLeanLR"), 0.0f, 0.025f));
}

void Routine_Deflect::SpecialTrails()
{
    if (!GetWorld() || !GetWorld()->HasSampledEvent(kEventSpecialTrail) || !InUnion(kFlagSpecial) ||
        InUnion(kFlagDeflectLeft) || InUnion(kFlagDeflectRight)) {
        // Ending the trails whenever a condition fails makes the next special start fresh ones
        // instead of extending the old.
        StopTrails();
        return;
    }
    const float type = Services().GetParameter("ControlParameters|DeflectSpecialType");
    const int32_t count = GetWorld()->GetSpecialCount();
    // A type the data does not list draws nothing and tells nothing.
    if (!(type >= 0.0f) || type >= static_cast<float>(count)) {
        if (!m_specialTypeReported)
            TavDebug::Printf("Routine_Deflect: special deflect type %g is not among the %d specials; no trail",
                             static_cast<double>(type), count);
        // Set so that the message is not printed on every frame the bad type lasts.
        m_specialTypeReported = true;
        return;
    }
    const int32_t k = static_cast<int32_t>(type);
    GameEventString name(GetWorld()->GetSpecialName(k));
    // Sent on each update in which the trail event is sampled, not once per special. The name is a
    // local, so its address is valid only during this call.
    GameEvents::Broadcast1(kEventSpecialMove, &name);
    const char* joints[2] = {nullptr, nullptr};
    const int32_t n = std::min(2, GetWorld()->GetSpecialJoints(k, joints));
    const bool left = InUnion(kFlagSpecialLeft);
    for (int32_t i = 0; i < n; ++i) {
        const int32_t tracker = TrackerOf(joints[i], left);
        if (tracker < 0)
            continue;
        const QMP::Vector3 at = GetWorld()->GetTrackerPosition(tracker);
        // The first position starts a trail and later ones extend it; if StartTrail returns null,
        // the next update tries again.
        if (!m_trails[i])
            m_trails[i] = GetWorld()->StartTrail(m_trailColour, kTrailDuration, at);
        else
            GetWorld()->AddTrailPoint(m_trails[i], at);
    }
}

void Routine_Deflect::StopTrails()
{
    // Taken by reference so that the stored handles themselves are cleared, even without a world.
    // Calling this again with no trails does nothing.
    for (void*& trail : m_trails) {
        if (trail && GetWorld())
            GetWorld()->StopTrail(trail);
        trail = nullptr;
    }
}

void Routine_Deflect::BackgroundUpdate(float)
{
    RoutineServices& s = Services();
    // The minigame raises these; left alone they fade.
    for (int32_t i = 0; i < 2; ++i) {
        float value = s.GetParameter(kAnticipation[i]);
        // A value unchanged since the last pass is not being raised, so it fades. The faded value
        // is what gets remembered, so the fade goes on: 0.5, 0.45, 0.4. A value newly raised to
        // 0.8 is kept for one pass and then drops to 0.75.
        if (std::fabs(value - m_lastAnticipation[i]) <= 0.001f) {
            value = std::max(0.0f, value - 0.05f);
            s.SetParameter(kAnticipation[i], value);
        }
        m_lastAnticipation[i] = value;
    }
    const float competency = s.GetParameter("ControlParameters|DeflectIdleCompetency");
    // Unlike the anticipation values, this one falls on every pass, even just after it was raised,
    // and it is held to the range 0 to 1.
    s.SetParameter("ControlParameters|DeflectIdleCompetency",
                   std::clamp(MoveTowards(competency, 0.0f, 0.05f), 0.0f, 1.0f));
}

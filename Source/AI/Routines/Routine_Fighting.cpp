/*
 * Runs a fight against one target: it brings the character into its stance, picks a move, steps
 * round the target until the strike would land, and reports the attack as a hit or a miss. Update
 * goes through set-up, fight, stop and done; Fight calls PlanFrame, which scores the moves in
 * ChooseMove and tests the geometry in PlanAttack, and then uses StartAttack or StepTowards.
 * Physics contacts arrive separately through OnPhysicsContact and leave flags that the next Fight
 * turns into a registered strike. The tuning table and the move recency are shared by all routines
 * of this class.
 */
#include "Routine_Fighting.h"

#include "AIDirector.h"
#include "Routine_Recovery.h"

#include "GameEvents.h"
#include "DriveMode.h"
#include "JsonHelpers.h"
#include "MinigameType.h"
#include "TavDebug.h"
#include "TavJSON.h"
#include "TavRandom.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace {

// Animation-state flags the fight reads.
constexpr uint32_t kFlagWalking = 3;
constexpr uint32_t kFlagLocomotion = 4;
constexpr uint32_t kFlagIdle = 11;
constexpr uint32_t kFlagToIdle = 13;
constexpr uint32_t kFlagFollowAnimation = 34;
constexpr uint32_t kFlagFightingIdle = 64;
constexpr uint32_t kFlagFightingMiss = 65;
constexpr uint32_t kFlagFightingPunch = 66;
constexpr uint32_t kFlagFightingFail = 68;
constexpr uint32_t kFlagFightingTaunting = 71;

// Sampled event values.
constexpr int32_t kEventStrike = 46;
constexpr int32_t kEventLungeWindow = 64;
constexpr int32_t kEventTrail = 65;

// Fighting stance, short off-mesh moves, end exactly at the destination;
// and with the shuffle variant.
constexpr uint32_t kMoveFlagsFight = 0x68;
// Differs from the plain fight flags by the bit 0x10 alone.
constexpr uint32_t kMoveFlagsShuffle = 0x78;

constexpr float kFrameTime = 1.0f / 60.0f;
// A joint slower than this (squared speed) gives no impulse.
constexpr float kRestSpeedSquared = 1.0e-6f;

Routine_Fighting::ParameterRecord g_parameters[Routine_Fighting::kNumParameters];
float g_recency[Routine_Fighting::kRecencySlots];

float Clamp01(float v)
{
    // Written as a negated comparison so that a NaN becomes 0 too.
    if (!(v > 0.0f))
        return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

float FlatDot(const QMP::Vector3& a, const QMP::Vector3& b)
{
    return a.x * b.x + a.z * b.z;
}

float FlatLength(const QMP::Vector3& v)
{
    return std::sqrt(v.x * v.x + v.z * v.z);
}

// The horizontal unit direction of v; zero without horizontal length. The
// horizontal length in *length.
QMP::Vector3 FlatUnit(const QMP::Vector3& v, float* length)
{
    *length = FlatLength(v);
    // Two points above each other, or a NaN, give the zero vector instead of a division by zero;
    // callers then work with a direction that adds nothing.
    if (!(*length > 0.0f))
        return {};
    return {v.x / *length, 0.0f, v.z / *length};
}

QMP::Vector3 FlatUnit(const QMP::Vector3& v)
{
    float length = 0.0f;
    return FlatUnit(v, &length);
}

// The recency part of each slot's score, kept with the recency itself so
// the move choice reads it.
float RecencyPenaltyOf(float recency)
{
    // Nothing is charged up to a recency of 0.5, then the penalty rises evenly to 36 at 4. It is
    // added to a squared distance, so 36 weighs as much as a strike point 6 units off. A recency
    // of 1 costs about 5.1; above 3 the extra 1000 leaves the move as a last resort.
    float penalty = Clamp01((recency - 0.5f) / 3.5f) * 36.0f;
    if (recency > 3.0f)
        penalty += 1000.0f;
    return penalty;
}

// Always RecencyPenaltyOf of the same slot in g_recency: whoever writes one table has to refresh
// the other, or the choice scores with stale values.
float g_recencyPenalty[Routine_Fighting::kRecencySlots];

} // namespace

// The position of a name is the index of its record in g_parameters, so the order must follow the
// parameter indices.
const char* const Routine_Fighting::kParameterNames[kNumParameters] = {
    "ShuffleSlide", "AttackSlide", "FramePrediction", "AttackPower", "JumpHeight", "RehitFraction"};

// --- The tuning table.

int32_t Routine_Fighting::LoadFightingData(const char* path)
{
    TavJSON document;
    if (!path || !JsonHelpers::LoadFile(path, &document, 0, nullptr) || !document.GetRoot()) {
        TavDebug::Printf("Routine_Fighting: \"%s\" could not be read; the fight parameters are unchanged",
                         path ? path : "");
        return 0;
    }
    // A readable document counts as success even if it names no parameter; those it leaves out
    // keep their records.
    ReadFightingData(document.GetRoot());
    return 1;
}

void Routine_Fighting::ReadFightingData(const TavJSONValue* root)
{
    for (int32_t i = 0; i < kNumParameters; ++i) {
        const TavJSONValue* member = nullptr;
        if (!JsonHelpers::GetObject(root, kParameterNames[i], &member))
            continue;
        ParameterRecord& record = g_parameters[i];
        JsonHelpers::GetFloat(member, "MinLevel", &record.minLevel);
        JsonHelpers::GetFloat(member, "MaxLevel", &record.maxLevel);
        JsonHelpers::GetFloat(member, "MinValue", &record.minValue);
        JsonHelpers::GetFloat(member, "MaxValue", &record.maxValue);
    }
}

void Routine_Fighting::ResetFightingData()
{
    for (ParameterRecord& record : g_parameters)
        record = ParameterRecord();
}

const Routine_Fighting::ParameterRecord& Routine_Fighting::GetParameter(int32_t index)
{
    // The index is a precondition here: it must lie in 0 to kNumParameters - 1.
    return g_parameters[index];
}

void Routine_Fighting::SetParameter(int32_t index, const ParameterRecord& record)
{
    g_parameters[index] = record;
}

float Routine_Fighting::FightParameterValue(int32_t index, float level)
{
    if (index < 0 || index >= kNumParameters)
        return 0.0f;
    const ParameterRecord& p = g_parameters[index];
    // The value goes straight from minValue to maxValue across the level range and stays flat
    // outside it. Levels 0.2 to 0.8 with values 1 to 3 give 2 at level 0.5. If both levels are
    // equal, a fighter at or above that level gets maxValue and one below it minValue.
    const float f = (level - p.minLevel) / (p.maxLevel - p.minLevel);
    // An empty level range (NaN or infinite fraction) takes the full value.
    const float t = std::isnan(f) ? 1.0f : Clamp01(f);
    return p.minValue + (p.maxValue - p.minValue) * t;
}

// --- Move recency.

float Routine_Fighting::GetMoveRecency(int32_t move)
{
    return move >= 0 && move < kRecencySlots ? g_recency[move] : 0.0f;
}

void Routine_Fighting::ResetMoveRecency()
{
    std::fill(std::begin(g_recency), std::end(g_recency), 0.0f);
    std::fill(std::begin(g_recencyPenalty), std::end(g_recencyPenalty), RecencyPenaltyOf(0.0f));
}

void Routine_Fighting::NoteAttackStarted(int32_t move)
{
    if (move < 0 || move >= kRecencySlots) {
        TavDebug::Printf("Routine_Fighting: move %d lies outside the recency table of %d", move, kRecencySlots);
        return;
    }
    // Recency fades by attacks, not by time: each attack takes 0.1 from every other move, down to
    // 0, and adds 1 to its own. A move used four times running from 0 holds 4 and pays 36 + 1000;
    // it takes about ten attacks with other moves to bring it back to 3.
    for (int32_t i = 0; i < kRecencySlots; ++i)
        if (i != move)
            g_recency[i] = std::max(0.0f, g_recency[i] - 0.1f);
    g_recency[move] += 1.0f;
    for (int32_t i = 0; i < kRecencySlots; ++i)
        g_recencyPenalty[i] = RecencyPenaltyOf(g_recency[i]);
}

float Routine_Fighting::RecencyPenalty(int32_t move)
{
    return move >= 0 && move < kRecencySlots ? g_recencyPenalty[move] : RecencyPenaltyOf(0.0f);
}

// --- The strike.

QMP::Vector3 Routine_Fighting::StrikeImpulse(const QMP::Vector3& velocity, const QMP::Vector3& normal, float power)
{
    // The squared speed serves twice: it turns the velocity into a direction and later sets the
    // strength.
    const float q = velocity.magnitudeSquared();
    // A joint at rest strikes nothing (and v / |v|^2 has no value there).
    if (!(q >= kRestSpeedSquared))
        return {};
    QMP::Vector3 u = velocity * (1.0f / q);
    // u has the length 1 / speed, so the normal weighs more in a fast strike. At speed 2 the parts
    // are 0.4 along the velocity and 0.2 along a unit normal; at speed 4 both are 0.2.
    u = u + (normal - u) * 0.2f;
    // Tested after the blend, so a joint drifting slightly away from the normal still strikes,
    // while one clearly moving against it gives nothing.
    if (u.dot(normal) < 0.0f)
        return {};
    u.normalise();
    // Only the squared speed within 5 to 10 counts: speed 2 gives 5, speed 3 gives 9 and speed 4
    // gives 10, each times power.
    const float k = q < 5.0f ? 5.0f : std::min(q, 10.0f);
    return u * (k * power);
}

int32_t Routine_Fighting::TrackerOfJoint(int32_t joint, bool mirrored)
{
    // 0 left hand, 1 right hand, 2 left foot, 3 right foot, 4 head.
    int32_t tracker = 0;
    // Joints are numbered as in RigPartOfJoint. Elbows use the tracker of their hand and knees
    // that of their foot, since they have none of their own here.
    switch (joint) {
    case 0:
    case 6:
        tracker = 0;
        break;
    case 1:
    case 7:
        tracker = 1;
        break;
    case 2:
    case 4:
        tracker = 2;
        break;
    case 3:
    case 5:
        tracker = 3;
        break;
    case 8:
        return 4;
    default:
        return 0;
    }
    // Left and right trackers are neighbours, even and odd, so flipping the lowest bit swaps the
    // sides: joint 4, the left knee, gives tracker 2, or 3 when mirrored. The head returns earlier
    // because it has no other side.
    return mirrored ? (tracker ^ 1) : tracker;
}

const char* Routine_Fighting::RigPartOfJoint(int32_t joint, bool mirrored)
{
    static const char* const kParts[] = {"lf_hand", "rt_hand", "lf_ankle", "rt_ankle", "lf_knee",
                                         "rt_knee", "lf_elbow", "rt_elbow", "head"};
    if (joint < 0 || joint > 8)
        return kParts[0];
    // The table keeps left parts on even and right parts on odd places for this swap. The head at
    // 8 is left out, as 8 ^ 1 would be 9, past the end.
    if (mirrored && joint < 8)
        joint ^= 1;
    return kParts[joint];
}

// --- The routine.

Routine_Fighting::Routine_Fighting(AIDirector& director, const RoutineWorlds& worlds)
    : Routine(director), m_worlds(worlds)
{
    // The recency table belongs to the class, so making any fighting routine clears the history of
    // the others too.
    ResetMoveRecency();
    SetStarted(true);
}

void Routine_Fighting::ResetTargetHitState()
{
    if (GetWorld() && m_target)
        GetWorld()->ResetTargetMotion(m_target);
}

void Routine_Fighting::PostKindEvent(int32_t id, const char* name)
{
    // The event goes out only while the director's current routine is of this kind; otherwise it
    // is dropped, not kept for later.
    if (GetDirector()->GetCurrentRoutineKind() != GetKind())
        return;
    GameEventString value(name);
    GameEvents::Broadcast1(id, &value);
}

bool Routine_Fighting::IsTargetUsable() const
{
    if (!m_target || !GetWorld() || GetWorld()->IsDestroyed(m_target))
        return false;
    // Outside a minigame any target that still exists will do; within one it must also lie inside
    // the zone, or Fight walks back to the zone instead of following it out.
    return GetWorld()->GetActiveMinigame() == kMinigameNone ||
           GetWorld()->IsInsideMinigameZone(GetWorld()->GetObjectPosition(m_target));
}

void Routine_Fighting::OnActivate()
{
    m_state = 0;
    m_hitThisFrame = false;
    if (GetWorld()) {
        GetWorld()->StopNavigator();
        // The unlock answers are stored in the moves here, so the scoring in ChooseMove reads a
        // flag instead of asking the world for each move on each frame.
        m_moveCount = GetWorld()->GetMoveCount();
        for (int32_t i = 0; i < m_moveCount; ++i)
            if (FightMove* move = GetWorld()->GetMove(i))
                move->unlocked = GetWorld()->IsMoveUnlocked(*move);
    } else {
        m_moveCount = 0;
    }
    // Runs before the check below, which depends on the target it may set.
    UpdateTargets(0.0f);
    const int32_t minigame = GetWorld() ? GetWorld()->GetActiveMinigame() : 0;
    // In minigames 1 and 2 the routine may go on without a target, because Fight then waits in the
    // zone. Anywhere else there is nothing to do.
    if (!m_target && minigame != 1 && minigame != 2)
        RequestStop();
}

void Routine_Fighting::OnDeactivate()
{
    // Takes back what SetUp may have asked of the recovery routine, which would otherwise still
    // return the character to a fighting stance after this fight is over.
    SetRecoveryReturn(0);
    if (GetWorld()) {
        GetWorld()->SetControlParameter("ControlParameters|Grab0Activate", 0.0f);
        GetWorld()->SetControlParameter("ControlParameters|Grab1Activate", 0.0f);
        GetWorld()->SetControlParameter("ControlParameters|DoRoutine", 0.0f);
        GetWorld()->SetControlParameter("ControlParameters|ShuffleAmount", 0.0f);
        // Event 14 is held back while the network shows the failed strike or follows an animation;
        // event 16 is posted in every case.
        if (!GetWorld()->HasFlag(FightingWorld::kUnionSet, kFlagFightingFail) &&
            !GetWorld()->HasFlag(FightingWorld::kUnionSet, kFlagFollowAnimation))
            PostRoutineEvent(14);
    }
    PostRoutineEvent(16);
    ClearTarget();
    StopTrail();
}

void Routine_Fighting::StopTrail()
{
    if (m_strikeTrail && GetWorld())
        GetWorld()->StopTrail(m_strikeTrail);
    // The handle is forgotten even without a world, so a later call cannot use it again.
    m_strikeTrail = nullptr;
    m_trailColour = 1;
}

void Routine_Fighting::UpdateTrail()
{
    FightingWorld* w = GetWorld();
    const FightMove* move = w->GetMove(m_currentMove);
    // A trail needs a quality move, a running attack and the trail event together; losing any of
    // them ends it. The first frame with all three starts the trail and the following ones add
    // points.
    if (!move || !move->qualityMove || !m_attacking || !w->HasSampledEvent(kEventTrail, nullptr)) {
        StopTrail();
        return;
    }
    QMP::Vector3 position;
    QMP::Vector3 velocity;
    w->GetTracker(TrackerOfJoint(move->joint, m_mirrored), &position, &velocity);
    if (m_strikeTrail)
        w->AddTrailPoint(m_strikeTrail, position);
    else
        m_strikeTrail = w->StartTrail(m_trailColour, position);
}

void Routine_Fighting::Update(float dt)
{
    // Comes first so that the state code below works with this frame's target.
    UpdateTargets(dt);
    FightingWorld* w = GetWorld();
    if (!w) {
        SetDone();
        return;
    }
    switch (m_state) {
    case 0:
        SetUp();
        break;
    case 1:
        Fight(dt);
        break;
    case 2:
        // The request is repeated each frame until the main set shows the idle, so the routine
        // does not finish while the character is still in its stance.
        if (w->HasFlag(FightingWorld::kMainSet, kFlagIdle)) {
            m_state = 3;
            SetDone();
        } else {
            w->Broadcast("Stop");
        }
        break;
    case 3:
        SetDone();
        break;
    default:
        break;
    }

    auto inMainOrDestination = [w](uint32_t flag) {
        return w->HasFlag(FightingWorld::kMainSet, flag) || w->HasFlag(FightingWorld::kDestinationSet, flag);
    };
    // Whether an attack runs is read from the animation, not from StartAttack. The first frame
    // with one of these flags marks its start and notes the move's recency once; the countdown to
    // a miss begins on the following frame, so a delay before the network reacts costs no strike
    // time.
    if (!inMainOrDestination(kFlagFightingMiss) && !inMainOrDestination(kFlagFightingPunch) &&
        !inMainOrDestination(kFlagFightingTaunting)) {
        m_attacking = false;
    } else if (m_attacking) {
        m_attackTimeLeft -= dt;
    } else {
        m_attacking = true;
        m_recencyMove = m_currentMove;
        NoteAttackStarted(m_currentMove);
    }
    // Must follow the update of m_attacking, which decides whether the trail lives.
    UpdateTrail();

    if (!IsStopRequested()) {
        // Between strikes the feet hold; a strike stiffens the whole body, and
        // a punch bag's swing knocks the character only when it is hard.
        const bool striking =
            w->HasFlag(FightingWorld::kUnionSet, kFlagFightingPunch) || w->HasSampledEvent(kEventStrike, nullptr);
        w->RequestDrive(DriveMode::Bit(striking ? DriveMode::kDriveSK : DriveMode::kDriveHKFeet));
        if (GetKind() == RoutineKind::kPunchBag)
            w->SetRadarKnockThreshold(striking ? 250.0f : 150.0f);
    }
    // Cleared at the end, not at the start: contacts that arrive between two updates must still be
    // there when the next Fight looks.
    m_hitThisFrame = false;
}

// A step or turn towards the target must not outlive the fight: the stance
// ends from its idle only, and a turn still asked for would keep it turning.
void Routine_Fighting::OnStopRequested()
{
    // The state only asks for the way out; Update then sends the stop and waits for the idle.
    m_state = 2;
    if (GetWorld())
        GetWorld()->StopNavigator();
}

// The get-up variation the recovery routine starts from: with it the
// Tumbo, back on its feet, returns to the fight's stance instead of the idle.
void Routine_Fighting::SetRecoveryReturn(int32_t variation)
{
    AIDirector* director = GetDirector();
    AIRoutine* routine = director ? director->GetRoutine(RoutineKind::kRecovery) : nullptr;
    if (auto* recovery = dynamic_cast<Routine_Recovery*>(routine))
        recovery->SetGetUpVariation(variation);
}

void Routine_Fighting::SetUp()
{
    FightingWorld* w = GetWorld();
    // For a competency from 0 to 1 the level runs from 0.15 to 1, so even a beginner keeps some
    // skill. Competency 0.5 gives 0.575, enough for the quick get-up below.
    m_level = w->GetCompetency() * 0.85f + 0.15f;
    w->SetControlParameter("ControlParameters|Expertise", m_level);
    if (w->HasFlag(FightingWorld::kMainSet, kFlagWalking) && w->HasFlag(FightingWorld::kMainSet, kFlagLocomotion)) {
        w->Broadcast("BeginFighting");
        float sync = 0.0f;
        // Coming out of a walk, the phase of the step decides the side of the stance; from the
        // idle a random draw does.
        if (!(w->GetNodeTime("AnimationStates|Walk|_02001_Walk", &sync) && sync > 1.0f))
            m_mirrored = true;
    } else if (!w->HasFlag(FightingWorld::kMainSet, kFlagIdle) && !w->HasFlag(FightingWorld::kMainSet, kFlagToIdle)) {
        // In neither walk nor idle the stance is on its way or reached. The early return then
        // leaves the mirror parameter alone, so the side does not change during the entry, and the
        // fight begins once the fighting idle shows.
        if (w->HasFlag(FightingWorld::kUnionSet, kFlagFightingIdle)) {
            m_state = 1;
            PostRoutineEvent(10);
            // A skilled fighter knocked down gets up straight into its guard.
            if (m_level > 0.5f)
                SetRecoveryReturn(Routine_Recovery::kGetUpIntoTheFight);
        }
        return;
    } else {
        w->Broadcast("BeginFighting");
        if (TavRandom::GlobalGetFloat() > 0.5f)
            m_mirrored = true;
    }
    w->SetControlParameter("ControlParameters|MirrorFightingStance", m_mirrored ? 1.0f : 0.0f);
}

void Routine_Fighting::WalkToZone(float dt)
{
    FightingWorld* w = GetWorld();
    const QMP::Vector3 centre = w->GetMinigameZoneCentre();
    const float radius = w->GetMinigameZoneRadius();
    const QMP::Vector3 character = w->GetRootPosition();
    const QMP::Vector3 north(0.0f, 0.0f, 1.0f);
    if (w->IsNavigatorIdle()) {
        w->GoTo(centre, north, kMoveFlagsFight);
    } else if (m_target && !w->IsDestroyed(m_target)) {
        const QMP::Vector3 u = FlatUnit(w->GetObjectPosition(m_target) - centre);
        // The waiting spot lies half a unit from the centre, on the side away from the target.
        // With the centre at 0 and the target at x = 3 the character waits at x = -0.5 and faces
        // +x. While still farther off than the radius it faces the way it walks.
        QMP::Vector3 d = centre - u * 0.5f;
        d.w = 1.0f;
        const QMP::Vector3 facing = FlatLength(d - character) <= radius ? u : FlatUnit(d - character);
        w->SetDestination(d, facing);
        w->SetMoveFlags(kMoveFlagsShuffle);
    } else {
        const QMP::Vector3 facing = FlatLength(centre - character) <= radius ? north : FlatUnit(centre - character);
        w->SetDestination(centre, facing);
        w->SetMoveFlags(kMoveFlagsFight);
    }
    // Asked again because GoTo above may just have started the navigator, which then moves in this
    // same frame.
    if (!w->IsNavigatorIdle())
        w->UpdateNavigator(dt);
    if (m_tauntTimer > 0.0f) {
        m_tauntTimer -= dt;
        if (m_tauntTimer < 0.0f) {
            w->Broadcast("PunchBagTaunt");
            const float r = TavRandom::GlobalGetFloat();
            // The next taunt comes 13 to 27 s later; a draw of 0.5 gives 20 s. The draw is limited
            // to 0 to 1 to keep that range.
            m_tauntTimer = r < 0.0f ? 13.0f : 13.0f + 14.0f * std::min(r, 1.0f);
        }
    }
}

void Routine_Fighting::Fight(float dt)
{
    FightingWorld* w = GetWorld();
    if (!IsTargetUsable()) {
        const int32_t minigame = w->GetActiveMinigame();
        // These two minigames outlast their target: the character returns to the zone until there
        // is a usable one again.
        if (minigame == 1 || minigame == 2)
            WalkToZone(dt);
        else
            RequestStop();
        return;
    }
    // Set on each frame with a usable target, so the first taunt falls due about 5 s after the
    // target is lost.
    m_tauntTimer = 5.0f;

    const bool idleNow = w->HasFlag(FightingWorld::kMainSet, kFlagFightingIdle) ||
                         w->HasFlag(FightingWorld::kDestinationSet, kFlagFightingIdle);
    const bool punching = w->HasFlag(FightingWorld::kMainSet, kFlagFightingPunch) ||
                          w->HasFlag(FightingWorld::kDestinationSet, kFlagFightingPunch);
    // A new attack may start from the fighting idle, or earlier, during the way back to it, once
    // the tuned fraction of that transition has played. If that transition is not playing and the
    // character has fallen back to the normal idle, the stance is asked for again.
    bool canRehit = w->HasFlag(FightingWorld::kMainSet, kFlagFightingIdle);
    if (!canRehit) {
        float fraction = 0.0f;
        if (w->GetNodeTime("AnimationStates|Fighting|Fighting|Action_To_Idle", &fraction))
            canRehit = fraction >= FightParameterValue(kRehitFraction, m_level);
        else if (w->HasFlag(FightingWorld::kMainSet, kFlagIdle) || w->HasFlag(FightingWorld::kMainSet, kFlagToIdle))
            w->Broadcast("BeginFighting");
    }
    const bool noMiss = !w->HasFlag(FightingWorld::kUnionSet, kFlagFightingMiss);

    if (dt > 0.0f)
        w->UpdateTargetMotion(m_target, dt);

    // A strike comes either from a contact during the strike event or from a touch just before it,
    // which counts as soon as the event opens. RegisterStrike itself sees to it that one attack
    // counts once.
    if (m_hitThisFrame || (m_strikingPartTouched && w->HasSampledEvent(kEventStrike, nullptr))) {
        RegisterStrike();
    } else if (punching) {
        m_shuffleTimer = 0.0f;
        float weight = 0.0f;
        if (w->HasSampledEvent(kEventLungeWindow, &weight)) {
            // The event's weight is the progress through the slide window, so rest is the time it
            // still has. With a window of 0.2 s, weight 0.5 and dt 0.02 the rest is 0.1 s and k is
            // 0.2: a slide of 0.5 shrinks to 0.4. At weight 1 nothing is left and no root motion
            // is set.
            const float rest = (1.0f - weight) * m_slideDuration;
            const float k = rest > 0.0f ? std::min(1.0f, dt / rest) : 1.0f;
            m_attackSlide = m_attackSlide - m_attackSlide * k;
            w->ClearRootMotion();
            if (rest > 0.0f)
                w->SetRootMotion(m_attackSlide, rest);
        }
        // A step begun before the punch is carried on, but without the shuffle flag.
        if (!w->IsNavigatorIdle()) {
            w->SetMoveFlags(kMoveFlagsFight);
            w->UpdateNavigator(dt);
        }
    } else if (idleNow || (canRehit && noMiss)) {
        int32_t move = m_chosenMove;
        // The random number is drawn here and passed in, so the plan itself depends only on its
        // inputs.
        const Plan plan = PlanFrame(dt, canRehit, noMiss, TavRandom::GlobalGetFloat(), &move);
        m_chosenMove = move;
        if (plan.start) {
            StartAttack(move, plan.aim, plan.slide, plan.jumpBlend);
            m_shuffleTimer = 0.0f;
        } else if (idleNow) {
            // After a strike the character holds still for 0.15 s in its idle before it steps
            // again; punches and new attacks set the timer back to 0.
            if (m_shuffleTimer > 0.15f)
                StepTowards(plan, move, dt);
            m_shuffleTimer += dt;
        }
    }
    // Comes after the strike handling, so an attack that lands on its last frame already has its
    // result and is not also reported as a miss.
    CheckMiss();
}

void Routine_Fighting::ReadFrame(FrameView* view) const
{
    // Shape, position, heading and moves are read once per frame, so the choice of the move and
    // its plan rest on the same data.
    GetWorld()->GetTargetShape(m_target, &view->shape);
    view->root = GetWorld()->GetRootPosition();
    view->forward = GetWorld()->GetForward();
    view->moves = GetWorld()->GetMoves(&view->moveCount);
    view->kind = GetKind();
}

Routine_Fighting::Plan Routine_Fighting::PlanFrame(float dt, bool canRehit, bool noMiss, float scatter, int32_t* move)
{
    if (!GetWorld() || !m_target) {
        *move = m_chosenMove;
        // An empty plan starts nothing; the chosen move stays as it was.
        return Plan();
    }
    FrameView view;
    ReadFrame(&view);
    *move = ChooseMove(view, dt);
    return PlanAttack(view, *move, dt, canRehit, noMiss, scatter);
}

Routine_Fighting::Plan Routine_Fighting::PlanAttack(int32_t moveIndex, float dt, bool canRehit, bool noMiss,
                                                    float scatter)
{
    if (!GetWorld() || !m_target)
        return Plan();
    FrameView view;
    ReadFrame(&view);
    return PlanAttack(view, moveIndex, dt, canRehit, noMiss, scatter);
}

Routine_Fighting::Plan Routine_Fighting::PlanAttack(const FrameView& view, int32_t moveIndex, float dt,
                                                    bool canRehit, bool noMiss, float scatter)
{
    // A positive dt is required because the strike time is divided by it; the negated test turns
    // away a NaN too.
    if (!view.moves || moveIndex < 0 || moveIndex >= view.moveCount || !(dt > 0.0f))
        return Plan();
    const FightMove* move = view.moves + moveIndex;
    const FightTargetShape& shape = view.shape;
    const QMP::Vector3& T = view.root;
    const QMP::Vector3& f = view.forward;
    const QMP::Vector3 r(-f.z, 0.0f, f.x);
    const QMP::Vector3& Pc = shape.centreOfMass;
    const QMP::Vector3& Cb = shape.boundsCentre;

    QMP::Vector3 n = move->normal.strikeOffset;
    // A move without a jump variation jumps to its normal strike.
    QMP::Vector3 j = move->hasJump ? move->jump.strikeOffset : n;
    const float jumpRange = j.y - n.y;
    // jf is the share of the jump needed to bring the strike to the height of the target's bounds
    // centre. With strikes at 1.0 and 1.5 above the root and the centre 1.25 above it, jf is 0.5.
    // Equal heights would divide by zero, hence the test.
    const float jf = jumpRange != 0.0f ? Clamp01((Cb.y - T.y - n.y) / jumpRange) : 0.0f;
    // Only the side offset changes its sign with the stance, and it must do so before the blend
    // below uses it.
    if (m_mirrored) {
        n.x = -n.x;
        j.x = -j.x;
    }
    QMP::Vector3 o = n;
    float s = move->slideAmount;
    float t = move->normal.strikeTime;
    float jy = n.y;
    if (move->hasJump) {
        // Offset, slide and strike time follow the same share: at jf = 0.5 strike times of 0.4 and
        // 0.6 s give 0.5 s. jy keeps the full jump height, since the height test asks what the
        // move can reach, not what it aims at.
        o = n + (j - n) * jf;
        s = move->slideAmount + (move->jumpSlideAmount - move->slideAmount) * jf;
        t = move->normal.strikeTime + (move->jump.strikeTime - move->normal.strikeTime) * jf;
        jy = j.y;
    }
    const float jumpBlend = move->hasJump ? jf : 0.0f;
    const float allowed = FightParameterValue(kAttackSlide, m_level) * s;

    // A still target is struck at its centre of mass: only a moving one
    // needs the frames to the strike.
    QMP::Vector3 P = Pc;
    if (shape.moving) {
        // The strike time becomes whole frames, rounded to the nearest: 0.3 s at 60 frames a
        // second gives 18. The tuned prediction, cut to a whole number, comes on top.
        const int32_t frames = static_cast<int32_t>(t / dt + 0.5f) +
                               static_cast<int32_t>(FightParameterValue(kFramePrediction, m_level));
        P = shape.PredictedPoint(frames, dt, T.y + o.y - Pc.y);
    }
    // The hit axis: from the predicted point to where the strike's side
    // offset puts the character.
    const QMP::Vector3 q0 = FlatUnit((T - r * o.x) - P);
    QMP::Vector3 q = q0;
    const bool hitObject = view.kind == RoutineKind::kHitDynamicObject;
    if (hitObject) {
        // An object is struck where it stands, along the line the strike's
        // side offset gives through its centre: the line through the
        // character's own centre would move with every step taken towards
        // it, and the approach would circle the object without arriving.
        P = Cb;
        q = FlatUnit((T - r * o.x) - Cb);
    }
    float D = 0.0f;
    const QMP::Vector3 dir = FlatUnit(P - T, &D);
    if (!hitObject) {
        // From level 0.5 up m is 1 and the aim is exact. Below that the aim falls short of the
        // target: at level 0.15 m is 0.3, and a scatter of 0.5 pulls the point 0.28 towards the
        // character. D was measured before this and stays the true distance.
        const float m = std::min(2.0f * m_level, 1.0f);
        P = P + dir * ((m - 1.0f) * (0.2f + 0.4f * scatter));
    }

    // The object's depth towards the character: the box face the ray from P
    // back along dir meets first (horizontally).
    float depth = FLT_MAX;
    float nearest = FLT_MAX;
    const float extents[3] = {shape.halfExtents.x, shape.halfExtents.y, shape.halfExtents.z};
    for (int32_t axis = 0; axis < 3; ++axis) {
        for (const float side : {1.0f, -1.0f}) {
            // Q is the centre of one face and normal points from it inwards to P. All six faces
            // are tried, as the box may be turned any way.
            const QMP::Vector3 Q = P + shape.axes[axis] * (side * extents[axis]);
            QMP::Vector3 normal = P - Q;
            // The ray is horizontal (dir has no y): a face looking straight
            // up or down is never met, and is left before its normalisation.
            if (normal.x == 0.0f && normal.z == 0.0f)
                continue;
            if (!(normal.normalise() > 0.0f))
                continue;
            // (Q - P) . normal is never positive, so a face is in front
            // only with a negative denominator: the others skip the division.
            const float denominator = (-dir).dot(normal);
            if (!(denominator < 0.0f))
                continue;
            const float distance = (Q - P).dot(normal) / denominator;
            if (!(distance > 0.0f))
                continue;
            const QMP::Vector3 hit = P - dir * distance;
            const float along = FlatLength(hit - P);
            // The face is picked by the way along the ray, but the depth kept is the horizontal
            // distance from P to that face's centre. A slanting approach to a face 0.3 away
            // travels farther than 0.3 and still yields a depth of 0.3.
            if (along < nearest) {
                nearest = along;
                depth = FlatLength(Q - P);
            }
        }
    }

    const float hs = T.y + o.y;
    const float hj = T.y + jy;
    // Half the height of the turned box: each axis adds the upright part of its half extent.
    const float halfHeight = std::fabs(shape.halfExtents.x * shape.axes[0].y) +
                             std::fabs(shape.halfExtents.y * shape.axes[1].y) +
                             std::fabs(shape.halfExtents.z * shape.axes[2].y);
    const float e = std::fabs((hs + hj) * 0.5f - Cb.y);
    // The span from normal to jump strike must overlap the box's height, with 0.1 to spare. For
    // strikes at 1.0 to 1.4 and a half height of 0.3 the reach is 0.6 around 1.2, so a bounds
    // centre from 0.6 to 1.8 passes.
    const bool heightOk = e <= (hj - hs) * 0.5f + halfHeight + 0.1f;

    // The hit axis has to lead from the target back to the character. The scatter or the side
    // offset can turn it over when the two are close, so it is flipped here; q0 keeps its own
    // sense for the facing test.
    if (FlatDot(dir, q) > 0.0f)
        q = -q;
    // The point to strike lies 0.1 inside the near face, but at least 0.05 out from P: a depth of
    // 0.3 gives 0.2. The same length serves below as the sideways tolerance.
    const float m1 = std::max(0.05f, depth - 0.1f);
    QMP::Vector3 S = P + q * m1;

    // Farther than 3 units away the character looks straight at the target, within 2 units along
    // the hit axis, and at 2.5 halfway between.
    const float w3 = Clamp01(3.0f - D);
    const QMP::Vector3 facing = FlatUnit(dir + ((-q) - dir) * w3);

    // Where the strike lands without moving: the offset turned by the
    // character's heading.
    const QMP::Vector3 side(f.z, 0.0f, -f.x);
    const QMP::Vector3 W = T + side * o.x + QMP::Vector3(0.0f, o.y, 0.0f) + f * o.z;
    const QMP::Vector3 delta = S - W;
    // The gap from the strike's landing point to the surface point, split into the part along the
    // heading, which a slide can close, and the part across it, which it cannot.
    const float fwd = f.x * delta.x + f.z * delta.z;
    const float lat = -f.z * delta.x + f.x * delta.z;
    // Standing too close is forgiven by 0.3 more than standing too far off: with 0.4 allowed, an
    // attack may start with fwd from -0.7 to 0.4. A negative fwd makes the slide go backwards.
    const float limit = fwd <= 0.0f ? allowed + 0.3f : allowed;
    // Within 45 degrees of the hit axis. The absolute value is needed because q0 points from the
    // target to the character, against the heading.
    const bool facingOk = std::fabs(FlatDot(f, q0)) > 0.70710677f;
    // How far the landing point lies beyond the centre of mass along the heading; once it reaches
    // the depth, the strike would come down behind the target.
    const float past = f.x * (W - Pc).x + f.z * (W - Pc).z;
    const bool start = facingOk && heightOk && canRehit && noMiss && std::fabs(lat) <= m1 &&
                 std::fabs(fwd) <= limit && past < depth;
    // Built whole: a plan is made each frame of the fight.
    return Plan{.start = start,
                .aim = P,
                .slide = f * std::min(allowed, fwd),
                .facing = facing,
                .hitAxis = q,
                .surface = S,
                .jumpBlend = jumpBlend,
                .depth = depth,
                .forward = fwd,
                .lateral = lat,
                .heightOk = heightOk,
                .facingOk = facingOk};
}

void Routine_Fighting::StepTowards(const Plan& plan, int32_t moveIndex, float dt)
{
    FightingWorld* w = GetWorld();
    const FightMove* move = w->GetMove(moveIndex);
    if (!move)
        return;
    FightTargetShape shape;
    w->GetTargetShape(m_target, &shape);
    const QMP::Vector3 T = w->GetRootPosition();
    const QMP::Vector3 f = w->GetForward();
    const QMP::Vector3 r(-f.z, 0.0f, f.x);
    const QMP::Vector3& Pc = shape.centreOfMass;
    const QMP::Vector3& q = plan.hitAxis;
    const QMP::Vector3 p(q.z, 0.0f, -q.x);
    QMP::Vector3 o = move->normal.strikeOffset;
    if (m_mirrored)
        o.x = -o.x;
    const float jy = move->hasJump ? move->jump.strikeOffset.y : o.y;
    const float d = plan.depth;

    QMP::Vector3 S = plan.surface;
    const float ahead = FlatDot(q, S - Pc);
    // A surface point behind the centre of mass, seen along the hit axis, is moved up level with
    // it, so the goal is not set on the far side.
    if (ahead < 0.0f)
        S = S - q * ahead;
    const float Dt = FlatLength(Pc - T);
    const float nearEdge = (d + 0.1f) * (d + 0.1f);
    const float farEdge = (d + 0.25f) * (d + 0.25f);
    // Full weight at a distance of d + 0.1 or less, none from d + 0.25 on. It compares squares,
    // which keeps both ends and only bends the way between them.
    const float w1 = Clamp01((Dt * Dt - farEdge) / (nearEdge - farEdge));
    const float hs = T.y + o.y;
    const float hj = T.y + jy;
    const float halfHeight = std::fabs(shape.halfExtents.x * shape.axes[0].y) +
                             std::fabs(shape.halfExtents.y * shape.axes[1].y) +
                             std::fabs(shape.halfExtents.z * shape.axes[2].y);
    const float e = std::fabs((hs + hj) * 0.5f - shape.boundsCentre.y);
    const float Ah = (hj - hs) + 2.0f * halfHeight;
    // Starts once the height error passes three quarters of the reachable span and is full at the
    // whole span, when the move cannot touch the target at its present height.
    const float w2 = Ah > 0.0f ? Clamp01((e - 0.75f * Ah) / (0.25f * Ah)) : 0.0f;
    // The stand-off is the move's own reach, drawn out towards 1.5 when the character is too
    // close, and again when the height is out of reach, so it backs away instead of pressing on.
    const float R1 = o.z + (1.5f - o.z) * w1;
    const float R2 = R1 + (1.5f - R1) * w2;
    QMP::Vector3 G = S + q * R2;
    // The side offset goes to whichever side the character's right lies on relative to the hit
    // axis, so the limb and not the body lines up with the surface point.
    G = FlatDot(p, r) >= 0.0f ? G + r * o.x : G - r * o.x;
    const QMP::Vector3 g = FlatUnit(G - Pc);
    const QMP::Vector3 u = Dt > 0.0f ? FlatUnit(T - Pc) : QMP::Vector3();
    // The angle, seen from the target, between the wanted place and the present one. The clamp
    // matters: rounding could push the product just over 1, for which acos gives NaN.
    const float phi = std::acos(std::clamp(FlatDot(g, u), -1.0f, 1.0f));
    // Up to 15 degrees the goal is taken directly; from there to 45 degrees up to 80 percent of
    // the present direction is kept, for instance 40 percent at 30 degrees. The character thus
    // goes round the target in stages instead of through it.
    const float beta = Clamp01((phi - 0.2617994f) / 0.5235988f) * 0.8f;
    QMP::Vector3 h = g + (u - g) * beta;
    if (w->GetActiveMinigame() == kMinigameDummy && f.z > 0.78f) {
        const QMP::Vector3 v = FlatUnit(Pc - T);
        // Of the two directions square to the line to the target this takes the one whose z is not
        // positive, so a character facing close to +z is led out to the side.
        h = v.x >= 0.0f ? QMP::Vector3(v.z, 0.0f, -v.x) : QMP::Vector3(-v.z, 0.0f, v.x);
    }
    QMP::Vector3 goal = Pc + h * FlatLength(G - Pc);
    // The goal is a point on the ground plane, whatever height the target's centre has.
    goal.y = 0.0f;
    goal.w = 1.0f;
    // While going round, the facing turns towards the target by the same share as the goal.
    const QMP::Vector3 facing = plan.facing + ((-u) - plan.facing) * beta;
    // A walk already running only gets a new goal; GoTo is kept for starting one.
    if (w->IsNavigatorIdle())
        w->GoTo(goal, facing, kMoveFlagsFight);
    else
        w->SetDestination(goal, facing);
    w->UpdateNavigator(dt);
}

int32_t Routine_Fighting::ChooseMove(float dt)
{
    if (!GetWorld() || !m_target || !(dt > 0.0f))
        return m_chosenMove;
    FrameView view;
    ReadFrame(&view);
    return ChooseMove(view, dt);
}

int32_t Routine_Fighting::ChooseMove(const FrameView& view, float dt)
{
    FightingWorld* w = GetWorld();
    if (!(dt > 0.0f))
        return m_chosenMove;
    const FightTargetShape& shape = view.shape;
    const QMP::Vector3& T = view.root;
    const QMP::Vector3& f = view.forward;
    const float vx = shape.halfExtents.x * shape.axes[0].y;
    const float vy = shape.halfExtents.y * shape.axes[1].y;
    const float vz = shape.halfExtents.z * shape.axes[2].y;
    // Twice the root of the summed squares of the upright parts: an upright box with a half height
    // of 0.5 gives 1.0. For a tilted box this is smaller than the sum PlanAttack uses, so the
    // choice is stricter about height than the plan.
    const float V = 2.0f * std::sqrt(vx * vx + vy * vy + vz * vz);
    const float cy = shape.boundsCentre.y;
    const bool boosted = w->GetConsumableTimeLeft(0) > 0.0f;
    const int32_t kind = view.kind;
    const bool inMinigame = w->GetActiveMinigame() != kMinigameNone;
    const bool qualityStrike = inMinigame && w->IsQualityStrikeAllowed();
    // Quality moves open up through a running boost, through the minigame's consent, or, outside
    // minigames, for a loose object whose usage is at most 1.
    bool qualityAllowed = boosted;
    if (inMinigame)
        qualityAllowed = qualityAllowed || qualityStrike;
    else if (kind == RoutineKind::kHitDynamicObject)
        qualityAllowed = qualityAllowed || w->GetObjectUsage(m_target) <= 1.0f;
    const char* forced = qualityStrike ? w->GetForcedUnlock() : nullptr;
    if (forced && !*forced)
        forced = nullptr;
    // The strike that unlocks something draws the gold trail.
    if (forced)
        m_trailColour = 0;
    const float J = FightParameterValue(kJumpHeight, m_level);
    const FightMove* moves = view.moves;
    // The count stored at activation and the one in this view may differ, so the smaller one
    // bounds the scan.
    const int32_t count = moves ? std::min(m_moveCount, view.moveCount) : 0;
    if (count > kRecencySlots) {
        static bool told = false;
        if (!told)
            TavDebug::Printf("Routine_Fighting: %d moves; those from %d on are never chosen", count, kRecencySlots);
        told = true;
    }
    // Each scored move reads its slot in g_recencyPenalty, so the scan must not go past that
    // table.
    const int32_t scored = std::min(count, kRecencySlots);

    // The routine's kind of move.
    bool FightMove::*const kindFlag = kind == RoutineKind::kDummy              ? &FightMove::dummyMove
                                      : kind == RoutineKind::kPunchBag         ? &FightMove::punchbagMove
                                      : kind == RoutineKind::kHitDynamicObject ? &FightMove::dynamicObjectMove
                                                                               : nullptr;
    int32_t best = -1;
    float bestScore = 0.0f;
    // Read once for the 40 moves.
    const float level = m_level;
    // The height reach of a move without a jump.
    const float stillReach = (V + 0.0f * J) * 0.5f;
    const bool finiteReach = std::isfinite(stillReach);
    const QMP::Vector3& Pc = shape.centreOfMass;
    // `plain`: no boost, no quality strike and no forced unlock, as in most
    // frames; the eligibility is then an unlocked move of the kind that is no
    // quality move, and no unlock is asked about. `moving`: the target has a
    // motion estimate; without one every move aims at its centre of mass.
    auto scan = [&](auto plainTag, auto movingTag) {
        constexpr bool plain = decltype(plainTag)::value;
        constexpr bool moving = decltype(movingTag)::value;
        for (int32_t i = 0; i < scored; ++i) {
            const FightMove& move = moves[i];
            bool unlockMatch = false;
            bool forcedMatch = false;
            if constexpr (plain) {
                // The caller has a kind flag for a plain scan.
                if (!(move.unlocked && move.*kindFlag && !move.qualityMove))
                    continue;
            } else {
                // A boost stands in for the unlock but not for the kind. For a routine without a
                // kind flag only a forced unlock can make a move eligible.
                bool eligible = (move.unlocked || boosted) && kindFlag && move.*kindFlag;
                // Only a quality move or a quality strike asks about the unlock.
                unlockMatch =
                    boosted || ((move.qualityMove || qualityAllowed) && w->IsTrainingUnlockForTarget(move));
                // A quality move needs both the permission and an unlock it could bring; the boost
                // supplies both. The forced match comes after this test and overrides it, along
                // with the kind and the locked state.
                if (move.qualityMove && !(qualityAllowed && unlockMatch))
                    eligible = false;
                forcedMatch = forced && std::strcmp(move.unlockName, forced) == 0;
                if (forcedMatch)
                    eligible = true;
                if (!eligible)
                    continue;
            }
            const QMP::Vector3& offset = move.normal.strikeOffset;
            const float hs = T.y + offset.y;
            if (!move.hasJump && finiteReach) {
                // hj = hs: hj - hs is 0 for a finite hs (and a height that is
                // not finite is out of a finite reach either way).
                if (!(std::fabs((hs + hs) * 0.5f - cy) <= stillReach))
                    continue;
            } else {
                // The height gate drops a move before any distance is worked out. The tuned jump
                // height J says how much of the jump counts: with V = 1.0, strikes at 1.0 and 1.6
                // and J = 0.5 the reach is 0.65 around 1.3.
                const float hj = move.hasJump ? T.y + move.jump.strikeOffset.y : hs;
                if (!(std::fabs((hs + hj) * 0.5f - cy) <= (V + (hj - hs) * J) * 0.5f))
                    continue;
            }
            QMP::Vector3 predicted = Pc;
            if constexpr (moving)
                predicted = shape.PredictedPoint(static_cast<int32_t>(move.normal.strikeTime / dt + 0.5f), dt, NAN);
            // The strike point T + f * oz + (0, oy, 0); the zero terms of x and z
            // are left out, which changes no square.
            const float dx = predicted.x - (T.x + f.x * offset.z);
            const float dy = predicted.y - ((T.y + f.y * offset.z) + offset.y);
            const float dz = predicted.z - (T.z + f.z * offset.z);
            // The lowest score wins: the squared distance from strike point to target plus the
            // penalty for recent use.
            float score = dx * dx + dy * dy + dz * dz + g_recencyPenalty[i];
            if (!plain && qualityAllowed && !move.qualityMove && !unlockMatch)
                score += 1000.0f;
            // The steps of 1000 put a move behind the unpenalised ones at any normal distance
            // without barring it, so there is still a choice when every eligible move has a
            // drawback.
            if (!(level >= move.minSkillLevel && level <= move.maxSkillLevel))
                score += 1000.0f;
            if (!plain && forced && !forcedMatch)
                score += 1000.0f;
            // The strict comparison keeps the earlier move on equal scores.
            if (best < 0 || score < bestScore) {
                best = i;
                bestScore = score;
            }
        }
    };
    const bool plain = !boosted && !qualityAllowed && !forced;
    if (plain && !kindFlag) {
        // No move is of this routine's kind.
    } else if (plain) {
        if (shape.moving)
            scan(std::true_type(), std::true_type());
        else
            scan(std::true_type(), std::false_type());
    } else {
        if (shape.moving)
            scan(std::false_type(), std::true_type());
        else
            scan(std::false_type(), std::false_type());
    }
    // With nothing eligible the former choice stays, so the approach still has a move to measure
    // its distance by.
    return best < 0 ? m_chosenMove : best;
}

void Routine_Fighting::StartAttack(int32_t moveIndex, const QMP::Vector3& aim, const QMP::Vector3& slide,
                                   float jumpBlend)
{
    FightingWorld* w = GetWorld();
    const FightMove* move = w ? w->GetMove(moveIndex) : nullptr;
    // An unknown move changes nothing: the fields of the last attack stay as they are.
    if (!move)
        return;
    w->Broadcast("PunchBagAction");
    // The network has its own numbering of the moves, which is not the index in the table.
    w->SetControlParameter("ControlParameters|PunchbagAction", static_cast<float>(move->networkIndex));
    float strikeTime = move->normal.strikeTime;
    float window = move->normal.lungeWindow;
    if (jumpBlend > 0.0f) {
        w->SetControlParameter("ControlParameters|JumpHeight", jumpBlend);
        // The times must follow the same blend as the animation: strike times of 0.4 and 0.6 s at
        // a blend of 0.25 give 0.45 s.
        strikeTime += (move->jump.strikeTime - strikeTime) * jumpBlend;
        window += (move->jump.lungeWindow - window) * jumpBlend;
    } else {
        w->SetControlParameter("ControlParameters|JumpHeight", 0.0f);
    }
    m_currentMove = moveIndex;
    m_chosenMove = moveIndex;
    m_attackTarget = aim;
    // One frame beyond the strike time is allowed, so a strike on the very last frame is not
    // called a miss.
    m_attackTimeLeft = m_attackDuration = strikeTime + kFrameTime;
    m_slideDuration = window;
    m_attackSlide = slide;
    // The result is 0 while open, 1 once the strike is registered and 2 after a miss. Clearing all
    // three fields here keeps a touch or result of the last attack from settling this one.
    m_attackResult = 0;
    m_strikeRegistered = false;
    m_strikingPartTouched = false;
}

bool Routine_Fighting::OnContact(const void* characterShape, const void* otherShape, const QMP::Vector3& normal,
                                 const QMP::Vector3& position)
{
    FightingWorld* w = GetWorld();
    if (!w || !m_target)
        return m_hitThisFrame;
    const FightMove* move = w->GetMove(m_currentMove);
    // Only the limb of the current move strikes, on the side the stance gives it; contacts of
    // other body parts leave the frame's result unchanged.
    if (!move || !w->IsRigPart(characterShape, RigPartOfJoint(move->joint, m_mirrored)))
        return m_hitThisFrame;
    if (!w->HasSampledEvent(kEventStrike, nullptr)) {
        // A limb that arrives before the strike event gives no impulse yet. The touch is
        // remembered only for a running attack without a result, so brushing the target in the
        // idle counts for nothing.
        if (m_attacking && m_attackResult == 0)
            m_strikingPartTouched = true;
        return m_hitThisFrame;
    }
    QMP::Vector3 trackerPosition;
    QMP::Vector3 velocity;
    w->GetTracker(TrackerOfJoint(move->joint, m_mirrored), &trackerPosition, &velocity);
    const QMP::Vector3 impulse = StrikeImpulse(velocity, normal, FightParameterValue(kAttackPower, m_level));
    w->StrikeObject(m_target, otherShape, characterShape, impulse, normal, position);
    m_hitThisFrame = true;
    return true;
}

int32_t Routine_Fighting::OnPhysicsContact(AIDirector& director, const void* characterShape, const void* otherShape,
                                           const QMP::Vector3& normal, const QMP::Vector3& position)
{
    const int32_t kind = director.GetCurrentRoutineKind();
    // Contacts count only while one of the three fighting kinds is current; the cast below then
    // confirms that the director's routine really is a fighting one.
    if (kind != RoutineKind::kDummy && kind != RoutineKind::kPunchBag && kind != RoutineKind::kHitDynamicObject)
        return 0;
    auto* fighting = dynamic_cast<Routine_Fighting*>(director.GetRoutine(kind));
    return fighting && fighting->OnContact(characterShape, otherShape, normal, position) ? 1 : 0;
}

void Routine_Fighting::RegisterStrike()
{
    FightingWorld* w = GetWorld();
    // All three conditions guard against double counting: contacts can go on for several frames of
    // one strike, but its sounds and events go out once.
    if (!m_attacking || m_strikeRegistered || !w->HasSampledEvent(kEventStrike, nullptr))
        return;
    // Both marks are set before any event is sent, and CheckMiss reads the result later in the
    // same frame.
    m_strikeRegistered = true;
    m_attackResult = 1;
    const FightMove* move = w->GetMove(m_currentMove);
    const bool quality = move && move->qualityMove;
    const char* unlockName = move ? move->unlockName : "";
    w->PlayImpactSound(quality);
    int32_t strikes = 0;
    const int32_t minigame = w->GetActiveMinigame();
    // Only the routine that belongs to the running minigame scores in it: the dummy in 2 and the
    // punch bag in 1. Other strikes still send the events below.
    const bool ownMinigame = (GetKind() == RoutineKind::kDummy && minigame == 2) ||
                             (GetKind() == RoutineKind::kPunchBag && minigame == 1);
    if (ownMinigame && move) {
        QMP::Vector3 point;
        QMP::Vector3 velocity;
        w->GetTracker(TrackerOfJoint(move->joint, m_mirrored), &point, &velocity);
        // Points back against the limb's motion, from the target towards where the strike came
        // from.
        QMP::Vector3 direction = -velocity;
        direction.normalise();
        strikes = w->OnMinigameStrike(minigame, m_target, point, direction, *move);
    }
    w->OnStrikeLanded(m_target, GetKind() != RoutineKind::kPunchBag);
    PostRoutineEvent(11);
    PostRoutineEventName(19, unlockName);
    GameEventString name(unlockName);
    GameEventBool qualityValue(quality);
    GameEventBool hit(true);
    GameEvents::Broadcast3(kEventAttackEnded, &name, &qualityValue, &hit);
    if (strikes > 1)
        PostRoutineEvent(46);
    GameEventString who("Tumbo");
    GameEventPointer object(m_target);
    GameEvents::Broadcast2(kEventStruck, &who, &object);
}

void Routine_Fighting::CheckMiss()
{
    // The countdown must have gone below 0 with the result still open; setting the result to 2
    // below makes this happen once for each attack.
    if (!m_attacking || m_attackResult != 0 || !(m_attackTimeLeft < 0.0f))
        return;
    FightingWorld* w = GetWorld();
    const FightMove* move = w->GetMove(m_currentMove);
    const bool quality = move && move->qualityMove;
    w->PlayImpactSound(quality);
    w->Broadcast("Fail");
    m_attackResult = 2;
    PostRoutineEvent(47);
    GameEventString name(move ? move->unlockName : "");
    // A miss ends with the same event as a hit, the last value false, so listeners get one ending
    // for each attack that reached a result.
    GameEventBool qualityValue(quality);
    GameEventBool hit(false);
    GameEvents::Broadcast3(kEventAttackEnded, &name, &qualityValue, &hit);
}

#include "Routine_Recovery.h"
#include "Routine_Skating.h"
#include "Routine_Trampoline.h"

#include "AnimNetworkInstance.h"
#include "AnimationStateFlag.h"
#include "Character/Tumbo/Tumbo.h"
#include "GameEvents.h"
#include "MinigameType.h"
#include "VariationTracker.h"

#include "TavRandom.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint32_t kMain = AnimNetworkInstance::kMainFlags;
constexpr uint32_t kUnion = AnimNetworkInstance::kAllFlags;
constexpr uint32_t kSource = AnimNetworkInstance::kSourceFlags;

// Consumable effects that hold the body in a state of their own, which
// their own end request leaves: their timer slots (type - 1), and the flag
// by which the network shows that state (0: the timer alone says so). A
// dizzy body lies in the plain lying state when the network never took it
// into its spin (a "Spin" no state accepts, or a knock that took it out):
// nothing of the effect holds it there, and waiting out the effect's time
// would leave it lying for the rest of the potion.
struct HoldingEffect {
    int32_t slot;
    uint32_t shownBy;
};
constexpr HoldingEffect kHoldingEffects[] = {
    {3 /* Freeze */, 0}, {2 /* Unconscious */, 0}, {4 /* Dizzy */, DIZZY}, {5 /* Antigravity */, 0}};

// The Bumblo potion's timer slot: its body staggers on its feet in a state
// of its own, and falls and gets up in the plain ones.
constexpr int32_t kBumbloSlot = 1;

// The poses a finger holds the body in: no other state of the network
// keeps a body held.
constexpr uint32_t kHeldPoses[] = {GRABBEDPOSE, GRABBEDNOPOSE, GRABBEDWRIGGLE, GRABBEDREACH, GRABBEDHEAD};

constexpr float kLongRay = 10.0f;
// Hips within this of what is under them: the body is down on it, on its
// feet or lying, not in the air (m).
constexpr float kOverTheGround = 1.0f;
// The ground under a lying body is flat when it lies this level (m).
constexpr float kFlatGround = 0.05f;
// Shapes of awnings and the like: the body is nudged off them.
constexpr uint32_t kNudgeGroupBit = 0x80000;
// The get-up clips by "ControlParameters|GetUpType": up from the front, up
// from the back, and the steadying of a body still on its feet.
constexpr float kGetUpFromTheFront = 0.0f;
constexpr float kGetUpFromTheBack = 1.0f;
constexpr float kGetUpOnItsFeet = 2.0f;
// The trunk upright within this many degrees, the hips higher over the
// floor than a lying or crouching body has them, and the body not carried
// off faster than this along the ground (m/s; a poke on the head sets it
// going at over half that, a knock that fells it at metres a second): the
// body still stands.
constexpr float kStandingTilt = 45.0f;
constexpr float kStandingSpeed = 1.0f;
// A body already being steadied keeps its steadying while its trunk bends
// no further over than a knocked-over body's: a poke on the head bends the
// trunk of a body that stands to some 55 degrees for a moment, hips still at
// standing height, and the get-up from the ground laid it down.
constexpr float kSteadiedTilt = Tumbo::kKnockedOverDegrees;
// The lying body's roll: the shapes within this reach of the hips steer it.
constexpr float kRollReach = 2.0f;
constexpr int32_t kMaxRollShapes = 128;
constexpr float kRollHysteresis = 0.35f;
// A body curled up on a trampoline's bed and at rest this long (s) is
// rolled off it.
constexpr float kCurledUpOnTheBed = 0.25f;

void PostKind(int32_t id, int32_t kind)
{
    GameEventInt value(kind);
    GameEvents::Broadcast1(id, &value);
}

void PostPhase(int32_t kind, GameEventString& phase)
{
    GameEventInt value(kind);
    GameEvents::Broadcast2(Routine_Recovery::kEventRecoveryPhase, &value, &phase);
}

QMP::Vector3 Horizontal(const QMP::Vector3& v)
{
    return QMP::Vector3(v.x, 0.0f, v.z, 0.0f);
}

} // namespace

Routine_Recovery::Routine_Recovery(AIDirector& director)
    : Routine(director), m_body(RoutineCharacter::For(director))
{
    RoutineGame* const game = Game();
    m_perfectLandingsLevel = game ? game->GetUnlockLevel("PerfectLandings") : -1;
}

RoutineCharacter& Routine_Recovery::Body() const
{
    RoutineCharacter* override = RoutineCharacter::GetOverride();
    return override ? *override : *m_body;
}

float Routine_Recovery::LandingChance(int32_t playerLevel, int32_t unlockLevel)
{
    // An unlock at level 1 is open from the start (the ratio would be 0/0).
    const float span = static_cast<float>(unlockLevel - 1);
    const float l = span != 0.0f ? static_cast<float>(playerLevel - 1) / span : (playerLevel >= 1 ? 1.0f : -1.0f);
    if (l < 0.0f)
        return 0.0f;
    if (l > 1.0f)
        return 0.5f;
    return 0.5f * l;
}

float Routine_Recovery::TimeToGround(float height, float v, float g)
{
    const float h = height - 0.2f;
    if (!(h > 0.0f) || g >= 0.0f)
        return 0.0f;
    const float root = -2.0f * h / g + (v * v) / (g * g);
    return std::sqrt(std::max(0.0f, root)) - v / g;
}

void Routine_Recovery::Prepare(const RoutineRequest& request)
{
    Setup(static_cast<int32_t>(request.values[0]), static_cast<int32_t>(request.values[1]),
          static_cast<int32_t>(request.values[2]));
}

void Routine_Recovery::Setup(int32_t a, int32_t b, int32_t c)
{
    m_setup[0] = a;
    m_setup[1] = b;
    m_setup[2] = c;
    Body().SetControlParameter("ControlParameters|GetUpVariation", static_cast<float>(m_getUpVariation));
}

void Routine_Recovery::OnActivate()
{
    m_getUpTimer = 0.0f;
    m_armFixSign = 0.0f;
    m_perfectLanding = false;
    m_wasFreefalling = false;
    m_landingRewarded = false;
    m_groundlessTime = 0.0f;
    m_steadying = false;
    m_wayToRiseSettled = false;
    RoutineCharacter& body = Body();
    body.SendRequest("ForceToIdle", true);
    body.SetControlParameter("ControlParameters|HoldEverything", 0.5f);
    PostKind(kEventRoutineActivated, GetKind());
}

void Routine_Recovery::OnDeactivate()
{
    m_getUpVariation = 0;
    RoutineCharacter& body = Body();
    body.SetControlParameter("ControlParameters|HoldEverything", 0.0f);
    body.SetControlParameter("ControlParameters|GetUpVariation", 0.0f);
    PostKind(kEventRecoveryEnded, GetKind());
}

Routine_Recovery::ReturnState Routine_Recovery::GetReturnState() const
{
    const RoutineCharacter& body = Body();
    if (body.GetControlParameter("ControlParameters|GetUpVariation") == static_cast<float>(kGetUpIntoTheFight))
        return ReturnState::kFighting;
    if (body.GetControlParameter("ControlParameters|GetUpSuperVariation") == 1.0f)
        return ReturnState::kSkating;
    return ReturnState::kIdle;
}

bool Routine_Recovery::IsReturnStateShown() const
{
    const RoutineCharacter& body = Body();
    if (body.HasFlag(kUnion, IDLE_IDLE))
        return true;
    switch (GetReturnState()) {
    case ReturnState::kFighting:
        return body.HasFlag(kUnion, FIGHTING_IDLE);
    case ReturnState::kSkating:
        return body.HasFlag(kUnion, SKATING_IDLE);
    default:
        return false;
    }
}

void Routine_Recovery::SetReturnState()
{
    RoutineCharacter& body = Body();
    const char* target = "AnimationStates|Idle";
    const ReturnState state = GetReturnState();
    if (state == ReturnState::kFighting) {
        body.SetStateMachineTarget("AnimationStates|Fighting|Fighting",
                                   "AnimationStates|Fighting|Fighting|Idle|PassThroughTaunt");
        target = "AnimationStates|Fighting|MirrorIfNeeded";
    }
    else if (state == ReturnState::kSkating) {
        body.SetStateMachineTarget("AnimationStates|Skating", "AnimationStates|Skating|SkatingIdle|SingleFrame1");
    }
    body.SetStateMachineTarget("AnimationStates", target);
}

bool Routine_Recovery::PredictLanding()
{
    RoutineCharacter& body = Body();
    const QMP::Vector3 hip = body.GetJointPosition(Tumbo::kTrackerHip);
    float c = 0.0f;
    float t = 0.0f;
    const bool hit = body.CastDown(hip, kLongRay, &c);
    if (hit)
        t = TimeToGround(c, body.GetJointVelocity(Tumbo::kTrackerHip).y, body.GetGravityY());
    else
        c = 0.0f;
    body.SetControlParameter("ControlParameters|FreefallDistanceToGround", c);
    body.SetControlParameter("ControlParameters|FreefallTimeToGround", t);

    bool flat = false;
    if (t > 0.0f) {
        flat = true;
        const float offsets[4][2] = {{0.3f, 0.3f}, {0.3f, -0.3f}, {-0.3f, -0.3f}, {-0.3f, 0.3f}};
        for (const auto& offset : offsets) {
            float d = 0.0f;
            const QMP::Vector3 from(hip.x + offset[0], hip.y, hip.z + offset[1], 1.0f);
            if (!body.CastDown(from, kLongRay, &d) || std::fabs(d - c) > 0.1f) {
                flat = false;
                break;
            }
        }
    }
    const bool freefall = body.HasFlag(kMain, FREEFALL);
    if (freefall && !m_wasFreefalling) {
        RoutineGame* const game = Game();
        const int32_t level = game ? game->GetPlayerLevel() : 1;
        m_perfectLanding = LandingChance(level, m_perfectLandingsLevel) > TavRandom::GlobalGetFloat();
    }
    if (freefall)
        body.SendRequest("LandIt", flat && m_perfectLanding);
    m_wasFreefalling = freefall;
    return hit;
}

bool Routine_Recovery::BringBackIfLost(bool groundUnder, float dt)
{
    m_groundlessTime = groundUnder ? 0.0f : m_groundlessTime + dt;
    if (m_groundlessTime < kLostAfter)
        return false;
    m_groundlessTime = 0.0f;
    QMP::Vector3 entry = GetDirector()->GetPlacement().entryPosition;
    RoutineGame* const game = Game();
    if (game)
        game->GetLevelEntry(&entry);
    // Let down a little above the ground there, to land and get up.
    entry.y += kLetDownHeight;
    entry.w = 1.0f;
    Body().PlaceBody(entry);
    return true;
}

QMP::Vector3 Routine_Recovery::ObstacleDirection(const QMP::Vector3& hip, const RoutineCharacter::NearbyShape* shapes,
                                                 int32_t count)
{
    QMP::Vector3 sum(0.0f, 0.0f, 0.0f, 0.0f);
    for (int32_t i = 0; i < count; ++i) {
        QMP::Vector3 toward = shapes[i].centre - hip;
        toward.w = 0.0f;
        const float distance = toward.magnitude();
        if (distance < 1e-6f)
            continue;
        const float d = std::max(0.0f, distance - shapes[i].halfDiagonal);
        const float weight = d >= 1.9f ? 0.1f : 2.0f - d;
        sum = sum + toward * (weight / distance);
    }
    const float length = sum.magnitude();
    return length > 1e-6f ? sum * (1.0f / length) : QMP::Vector3(0.0f, 0.0f, 0.0f, 0.0f);
}

QMP::Vector3 Routine_Recovery::RollAxis(const QMP::Vector3& p, const QMP::Vector3& s, float* sign)
{
    if (p.dot(s) < kRollHysteresis * *sign) {
        *sign = 1.0f;
        return -s;
    }
    *sign = -1.0f;
    return s;
}

float Routine_Recovery::ArmFix(float d)
{
    return std::clamp(-2.0f * (d + 0.2f), 0.0f, 1.0f);
}

void Routine_Recovery::RollLyingBody()
{
    RoutineCharacter& body = Body();
    RoutineGame* const game = Game();
    if ((game && game->IsCharacterHeld()) || !body.HasPhysicalBody())
        return;
    const QMP::Vector3 hip = body.GetJointPosition(Tumbo::kTrackerHip);
    const bool overTrampoline = game && game->IsOverTrampoline(hip);
    QMP::Vector3 spine = body.GetJointPosition(Tumbo::kTrackerSpineHi) - hip;
    spine.w = 0.0f;
    const float length = spine.magnitude();
    if (length < 1e-6f)
        return;
    spine = spine * (1.0f / length);
    RoutineCharacter::NearbyShape shapes[kMaxRollShapes];
    const int32_t count = body.FindNearbyShapes(hip, kRollReach, shapes, kMaxRollShapes);
    const QMP::Vector3 obstacles = ObstacleDirection(hip, shapes, count);
    body.RollBody(RollAxis(obstacles, spine, &m_armFixSign), overTrampoline);
}

bool Routine_Recovery::OutOfActionStep()
{
    RoutineCharacter& body = Body();
    if (!body.HasFlag(kUnion, OUT_OF_ACTION) || body.HasFlag(kSource, OUT_OF_ACTION))
        return false;
    if (!body.HasFlag(kUnion, FOLLOW_ANIMATION) && !IsReturnStateShown())
        SetReturnState();
    const float fallen = body.GetControlParameter("ControlParameters|FallenTime");
    const float standingStill = body.GetControlParameter("ControlParameters|StandingStillTime");
    const QMP::Vector3 hip = body.GetJointPosition(Tumbo::kTrackerHip);
    // Something moving under the hips (an object the body lies on) blocks
    // the get-up; the ground itself does not.
    bool hipBlocked = body.CastDownOnBody(hip, fallen > 0.0f ? 1.5f : 1.0f);
    bool canGetUp = false;
    if (fallen > 0.0f) {
        // Lying on flat ground: the hips lie low over it, and the ground
        // under the hands, the ankles and the cowl lies on the hips' level.
        // The parts' own heights over the ground differ however flat the
        // body lies (hands and ankles 2 to 4 cm, the hips 11 cm on the back
        // and more on a side), so the heights of the ground under them are
        // compared, not the rays' lengths. A hand with nothing at all under
        // it has been pressed into a solid (flung against a wall, into the
        // corner where the wall stands on the floor's end; a ray from inside
        // the wall or the floor finds neither): it bears none of the body's
        // weight and tells nothing of the ground the body lies on, and
        // waiting for it would keep the body down until a roll happened to
        // draw the arm out.
        float c = 0.0f;
        if (body.CastDown(hip, kLongRay, &c) && c <= Tumbo::kLyingHipHeight) {
            const float ground = hip.y - c;
            bool agree = true;
            for (const int32_t tracker : {Tumbo::kTrackerLeftHandAttachment, Tumbo::kTrackerRightHandAttachment,
                                          Tumbo::kTrackerLeftAnkle, Tumbo::kTrackerRightAnkle, Tumbo::kTrackerCowl}) {
                const QMP::Vector3 from = body.GetJointPosition(tracker);
                const bool hand =
                    tracker == Tumbo::kTrackerLeftHandAttachment || tracker == Tumbo::kTrackerRightHandAttachment;
                float d = 0.0f;
                if (!body.CastDown(from, kLongRay, &d)) {
                    if (hand)
                        continue;
                    agree = false;
                    break;
                }
                if (std::fabs((from.y - d) - ground) > kFlatGround) {
                    agree = false;
                    break;
                }
            }
            canGetUp = agree && !hipBlocked;
        }
        // Lying still on flat ground and not on its side: no need to roll.
        const bool settled =
            canGetUp && std::fabs(body.GetControlParameter("ControlParameters|CharaterVerticality")) <= 0.35f;
        if (!settled && body.GetControlParameter("ControlParameters|OnGroundTime") > 0.0f)
            RollLyingBody();
    }
    else if (hipBlocked && LiesOnATrampoline(hip)) {
        // A body curled up on a trampoline's bed with its feet on the mat
        // reads as balanced (the centre of mass over the feet), but it lies
        // there all the same, on a bed that moves under it and blocks every
        // get-up: once it has come to rest there it is rolled off as a
        // fallen body is. One still landing is left to come to rest (or to
        // tumble off by itself).
        if (standingStill > kCurledUpOnTheBed && body.GetControlParameter("ControlParameters|OnGroundTime") > 0.0f)
            RollLyingBody();
    }
    else {
        // On its feet or crouched: off awnings, and steady on both feet.
        const auto nudge = [&body]() { body.ApplyImpulse(QMP::Vector3(0.0f, 0.0f, -1.0f, 0.0f), 0.1f); };
        if (body.CastDown(hip, 1.0f, nullptr, kNudgeGroupBit)) {
            QMP::Vector3 entry = GetDirector()->GetPlacement().entryPosition;
            RoutineGame* const game = Game();
            if (game)
                game->GetLevelEntry(&entry);
            QMP::Vector3 toward = Horizontal(entry - hip);
            const float length = toward.magnitude();
            if (length > 1e-6f)
                body.ApplyImpulse(toward * (1.0f / length), 0.05f);
            hipBlocked = true;
        }
        const QMP::Vector3 left = body.GetJointPosition(Tumbo::kTrackerLeftAnkle);
        const QMP::Vector3 right = body.GetJointPosition(Tumbo::kTrackerRightAnkle);
        if (std::fabs(left.y - right.y) > 0.05f) {
            if (standingStill > 0.6f)
                nudge();
            canGetUp = false;
        }
        else if (!hipBlocked) {
            canGetUp = body.CastDown(left, 0.35f, nullptr) && body.CastDown(right, 0.35f, nullptr);
            if (!canGetUp && standingStill > 0.6f)
                nudge();
        }
    }
    // A body a finger holds hangs from it: asked for while the finger takes
    // it (its feet still on the ground, the grabbed pose not yet playing), a
    // get-up took it straight back out of the grab, again each time.
    RoutineGame* const holder = Game();
    if (holder && holder->IsCharacterHeld())
        canGetUp = false;
    if (canGetUp && !hipBlocked) {
        // The get-up's clip is chosen as it starts: the steadying for a body
        // still on its feet, from the first frame.
        m_steadying = fallen <= 0.0f && StandsOnItsFeet(kStandingTilt);
        if (m_steadying)
            body.SetControlParameter("ControlParameters|GetUpType", kGetUpOnItsFeet);
        body.SendRequest("GetUp", true);
        m_wayToRiseSettled = false;
        RoutineGame* const game = Game();
        const int32_t type = game ? game->GetMinigameType() : -1;
        const bool fast = type == kMinigamePunchbag || type == kMinigameDummy;
        if (fast)
            body.SendRequest("FastGetUp", true);
        // The get-up's hard phase plays the punch bag's quick clips at the
        // fast speed, the ordinary ones otherwise.
        body.SetControlParameter("ControlParameters|GetUpSpeed", fast ? 1.0f : 0.0f);
        m_getUpTimer = 0.0f;
        body.SetControlParameter("ControlParameters|GetUpLArmFix", 0.0f);
        body.SetControlParameter("ControlParameters|GetUpRArmFix", 0.0f);
    }
    return true;
}

bool Routine_Recovery::LiesOnATrampoline(const QMP::Vector3& hip) const
{
    RoutineGame* const game = Game();
    return game && game->IsOverTrampoline(hip) && !StandsOnItsFeet(kStandingTilt);
}

bool Routine_Recovery::HipsOverFooting(float reach, float* height) const
{
    const RoutineCharacter& body = Body();
    const QMP::Vector3 hip = body.GetJointPosition(Tumbo::kTrackerHip);
    float c = 0.0f;
    if (!body.CastDown(hip, reach, &c))
        return false;
    // The feet on the ground beside a low object (a trampoline's frame, a
    // step) with the hips over its edge: the hips stand at their height
    // over the feet's ground, however little lies between them and the
    // object. The higher of the two feet's grounds is taken: a foot up on
    // the object bears the body there.
    float footing = -1.0e9f;
    for (const int32_t ankle : {Tumbo::kTrackerLeftAnkle, Tumbo::kTrackerRightAnkle}) {
        const QMP::Vector3 from = body.GetJointPosition(ankle);
        float d = 0.0f;
        if (!body.CastDown(from, kLongRay, &d)) {
            *height = c;
            return true;
        }
        footing = std::max(footing, from.y - d);
    }
    *height = std::max(c, hip.y - footing);
    return true;
}

bool Routine_Recovery::StandsOnItsFeet(float tilt) const
{
    const RoutineCharacter& body = Body();
    float c = 0.0f;
    if (!HipsOverFooting(kLongRay, &c) || c <= Tumbo::kLyingHipHeight)
        return false;
    const QMP::Vector3 v = body.GetCentreOfMassVelocity();
    if (v.x * v.x + v.z * v.z > kStandingSpeed * kStandingSpeed)
        return false;
    return body.TrunkTiltDegrees() < tilt;
}

bool Routine_Recovery::StaggersOnItsFeet() const
{
    const RoutineCharacter& body = Body();
    if (body.GetEffectTime(kBumbloSlot) <= 0.0f || !body.HasFlag(kMain, OUT_OF_ACTION) ||
        !body.HasFlag(kMain, USEPHYSICSFACE))
        return false;
    // As StandsOnItsFeet, without its speed: the stagger carries the body
    // along faster than a standing one is ever pushed.
    float c = 0.0f;
    if (!HipsOverFooting(kLongRay, &c) || c <= Tumbo::kLyingHipHeight)
        return false;
    return body.TrunkTiltDegrees() < kStandingTilt;
}

bool Routine_Recovery::LiesDown() const
{
    // A body a finger holds hangs as the finger takes it, and one in the
    // air has not come down yet: neither lies.
    RoutineGame* const game = Game();
    if (game && game->IsCharacterHeld())
        return false;
    const RoutineCharacter& body = Body();
    float c = 0.0f;
    if (!HipsOverFooting(kOverTheGround, &c))
        return false;
    if (c <= Tumbo::kLyingHipHeight)
        return true;
    return body.TrunkTiltDegrees() > Tumbo::kKnockedOverDegrees;
}

void Routine_Recovery::SetGetUpPose(bool settled)
{
    RoutineCharacter& body = Body();
    // A body the behaviours kept on its feet (a push it staggered under) is
    // steadied where it stands: pulled onto a get-up's lying start it would
    // be laid on the ground only to stand up again. One that leaves its
    // feet on the way (a knock that fells it) gets the get-up from the
    // ground for the rest of this one.
    m_steadying = m_steadying && StandsOnItsFeet(kSteadiedTilt);
    if (m_steadying) {
        body.SetControlParameter("ControlParameters|GetUpType", kGetUpOnItsFeet);
        body.SetControlParameter("ControlParameters|GetUpLArmFix", 0.0f);
        body.SetControlParameter("ControlParameters|GetUpRArmFix", 0.0f);
        if (VariationTracker::IsTouchReactionDue())
            VariationTracker::ResetReactionTime();
        return;
    }
    const QMP::Vector3 hip = body.GetJointPosition(Tumbo::kTrackerHip);
    const QMP::Vector3 spine = body.GetJointPosition(Tumbo::kTrackerSpineHi);
    const QMP::Vector3 z = body.GetJointOrientation(Tumbo::kTrackerHip).rotateVector(QMP::Vector3(0, 0, 1));
    const QMP::Vector3 x = body.GetJointOrientation(Tumbo::kTrackerSpineHi).rotateVector(QMP::Vector3(1, 0, 0));
    const QMP::Vector3 front = 0.5f * (z + x);
    QMP::Vector3 direction = Horizontal(spine - hip);
    const float length = direction.magnitude();
    direction = length > 1e-6f ? direction * (1.0f / length) : QMP::Vector3(0.0f, 0.0f, 1.0f, 0.0f);
    if (front.y > -0.15f) {
        body.SetControlParameter("ControlParameters|GetUpType", kGetUpFromTheBack);
        body.SetControlParameter("ControlParameters|GetUpLArmFix", 0.0f);
        body.SetControlParameter("ControlParameters|GetUpRArmFix", 0.0f);
        direction = -direction;
    }
    else {
        // Face down: an elbow bent back against the get-up's direction is
        // straightened by its fix.
        body.SetControlParameter("ControlParameters|GetUpType", kGetUpFromTheFront);
        const QMP::Vector3 left =
            body.GetJointOrientation(Tumbo::kTrackerLeftElbow).rotateVector(QMP::Vector3(1, 0, 0));
        const QMP::Vector3 right =
            body.GetJointOrientation(Tumbo::kTrackerRightElbow).rotateVector(QMP::Vector3(1, 0, 0));
        body.SetControlParameter("ControlParameters|GetUpLArmFix", ArmFix(left.dot(direction)));
        body.SetControlParameter("ControlParameters|GetUpRArmFix", ArmFix(right.dot(direction)));
    }
    if (VariationTracker::IsTouchReactionDue())
        VariationTracker::ResetReactionTime();
    // Once the body has come calm the way to rise holds against its
    // wobbles (within some 37 degrees, a cosine of 0.8), and against the
    // stir the soft phase's own pull into the get-up's first pose gives it,
    // so the get-up's pick of a turn does not flick between its clips. While
    // the body still rolls from its fall the way follows it: taken as the
    // body first touched down, it would keep a way the body rolled on from
    // (a Tumbo flung onto its back at -126 degrees came to rest at -155, and
    // rose 30 degrees short of facing the camera).
    const QMP::Vector3 current = body.GetControlParameterVector("ControlParameters|GetUpDirection");
    if (!settled || current.dot(direction) < 0.8f) {
        body.SetControlParameterVector("ControlParameters|GetUpDirection", direction);
        const float cosine = std::clamp(direction.z, -1.0f, 1.0f);
        float angle = std::acos(cosine) * 180.0f / 3.14159265f;
        if (direction.x > 0.0f)
            angle = -angle;
        body.SetControlParameter("ControlParameters|GetUpAngle", angle);
    }
}

void Routine_Recovery::Finish()
{
    RoutineCharacter& body = Body();
    // A walk taken over on its way into its stop waits in that stop for the
    // request once more, or the character never reaches its idle.
    if (body.HasFlag(kMain, LOCOMOTION) || body.HasFlag(kUnion, TO_IDLE)) {
        body.SendRequest("Stop", true);
        return;
    }
    if (body.HasFlag(kUnion, LAND)) {
        if (!m_landingRewarded) {
            m_landingRewarded = true;
            RoutineGame* const game = Game();
            if (game) {
                const QMP::Vector3 left = body.GetJointPosition(Tumbo::kTrackerLeftAnkle);
                const QMP::Vector3 right = body.GetJointPosition(Tumbo::kTrackerRightAnkle);
                game->AwardXp(kLandingXp, kLandingXpReason, 0.5f * (left + right), kLandingXpFlags);
            }
        }
        return;
    }
    for (const uint32_t flag : {OUT_OF_ACTION, GETUP_SK, GETUP_HK, FREEFALL, LAND})
        if (body.HasFlag(kUnion, flag))
            return;
    if (!IsReturnStateShown())
        return;
    // The network back in its idle does not stand the body up: a get-up
    // whose drives could not lift it (against an object, or its balance
    // lost as the get-up hands it back) leaves it lying while the network
    // idles, and ended there the routine would leave it lying. It is given
    // back to its behaviours at once, to get up from where it lies.
    if (LiesDown()) {
        body.SendRequest("React", true);
        return;
    }
    SetDone();
    body.SendRequest("DefaultBalance", true);
}

void Routine_Recovery::LetGoIfNoLongerHeld()
{
    RoutineGame* const game = Game();
    if (!game || game->IsCharacterHeld())
        return;
    RoutineCharacter& body = Body();
    for (const uint32_t flag : kHeldPoses)
        if (body.HasFlag(kUnion, flag)) {
            body.SendRequest("Released", true);
            return;
        }
}

void Routine_Recovery::Update(float dt)
{
    static GameEventString s_freefall("Freefall");
    static GameEventString s_getup("Getup");
    SetStarted(true);
    RoutineCharacter& body = Body();
    if (BringBackIfLost(PredictLanding(), dt))
        return;
    LetGoIfNoLongerHeld();
    // A fall may end on a trampoline, whose routine then takes over.
    if (auto* trampoline = dynamic_cast<Routine_Trampoline*>(GetDirector()->GetRoutine(RoutineKind::kTrampoline)))
        trampoline->UpdateLandingPrediction();
    for (const HoldingEffect& effect : kHoldingEffects)
        if (body.GetEffectTime(effect.slot) > 0.0f && (effect.shownBy == 0 || body.HasFlag(kUnion, effect.shownBy)))
            return;
    if (StaggersOnItsFeet())
        return;
    // On a usable ice rink the get-up is the skater's, with a random pick
    // among its clips.
    const auto* skating = dynamic_cast<Routine_Skating*>(GetDirector()->GetRoutine(RoutineKind::kSkating));
    if (skating && skating->IsRinkUsable()) {
        body.SetControlParameter("ControlParameters|GetUpSuperVariation", 1.0f);
        body.SetControlParameter("ControlParameters|AnimationRandom", TavRandom::GlobalGetFloat());
    }
    else {
        body.SetControlParameter("ControlParameters|GetUpSuperVariation", 0.0f);
    }
    if (OutOfActionStep())
        return;
    const bool fighting = GetReturnState() == ReturnState::kFighting;
    if (body.HasFlag(kMain, FREEFALL)) {
        const QMP::Vector3 v = body.GetCentreOfMassVelocity();
        if (v.x * v.x + v.z * v.z >= 5.0f)
            body.SendRequest("React", true);
        PostPhase(GetKind(), s_freefall);
    }
    else if (body.HasFlag(kMain, GETUP_HK)) {
        if (body.GetSceneKineticEnergy() > (fighting ? 100.0f : 40.0f))
            body.SendRequest("React", true);
        body.SetControlParameter("ControlParameters|GetUpLArmFix", 0.0f);
        body.SetControlParameter("ControlParameters|GetUpRArmFix", 0.0f);
        PostPhase(GetKind(), s_getup);
    }
    else if (body.HasFlag(kMain, GETUP_SK)) {
        const float energy = body.GetSceneKineticEnergy();
        // A body steadied on its feet is held on the standing clip from the
        // soft phase on, still enough that no part spins at all: nothing to
        // wait for. One lying waits until its balance stirs it.
        const bool stirring = energy > 0.0f || m_steadying;
        const bool calm = energy < (fighting ? 350.0f : 175.0f);
        m_wayToRiseSettled = m_wayToRiseSettled || calm;
        if (stirring && calm && m_getUpTimer > 0.15f) {
            body.SendRequest("GetUp", true);
            body.SendRequest("BalloonReleaseRight", true);
            body.SendRequest("BalloonReleaseLeft", true);
        }
        else if (m_getUpTimer > kGetUpPatience) {
            body.SendRequest("React", true);
        }
        else {
            SetGetUpPose(m_wayToRiseSettled);
        }
        m_getUpTimer += dt;
    }
    else {
        Finish();
    }
}

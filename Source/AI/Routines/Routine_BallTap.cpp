/*
 * Runs the game as a state machine stepped by Update, with taps coming in between through
 * HandlesGesture. TakeBall lays a line from a strike point to a far point; Juggle moves
 * m_ballPoint along it on the ground plane and derives the height from the progress. OnTap turns
 * the ball round and picks the strike, which Juggle then asks for and tests for a hit. m_returns
 * selects the final kick, the arc height and the end reaction.
 */
#include "Routine_BallTap.h"

#include "RoutineSteps.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint32_t kFlagIdle = 11;
constexpr uint32_t kFlagBallTap = 100;
constexpr uint32_t kFlagBallTapIdle = 101;

constexpr float kSpotDepth = 8.0f;
constexpr float kCountdown = 3.0f;
constexpr float kMissedShare = 0.95f;
constexpr int32_t kFinalKick = 5;

// Per tap kind: the strike request, when k falls below which it is asked
// for, the hit window in k and the highest the ball may be struck at, and
// the strike point's sideways offset with its side value.
struct Strike {
    const char* request;
    float askBelow;
    float window;
    float maxHeight;
    float offsetX;
    float side;
};
// Indexed by m_tapKind: OnTap draws 0 to 4 at random, and the last row is kFinalKick.
constexpr Strike kStrikes[6] = {
    {"BeatBack_Head", 0.5f, 0.225f, 1.8f, 0.0f, 0.0f},   {"BeatBack_Hand", 0.35f, 0.25f, 1.0f, 0.3f, 0.0f},
    {"BeatBack_Hand", 0.35f, 0.25f, 1.0f, -0.3f, 1.0f},  {"BeatBack_Foot", 0.3f, 0.25f, 0.4f, 0.15f, 0.0f},
    {"BeatBack_Foot", 0.3f, 0.25f, 0.4f, -0.15f, 1.0f},  {"BeatBack_FinalKick", 0.3f, 0.25f, 0.4f, -0.15f, 1.0f},
};


float HorizontalDistance(const QMP::Vector3& a, const QMP::Vector3& b)
{
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

} // namespace

float Routine_BallTap::ArcProgressForHeight(float height)
{
    // Above the arc's top or below its foot the ball is taken at the
    // nearest end of the arc.
    const float s = std::clamp((height - kArcBase) / kArcHeight, -1.0f, 1.0f);
    // Inverts the height formula in Juggle on the rising half of the arc. A height of 1.05 gives s
    // = 0.5 and a progress of about 0.167, and 0.3 + 1.5 * sin(pi * 0.167) is 1.05 again.
    return std::asin(s) / kPi;
}

void Routine_BallTap::OnActivate()
{
    m_state = kWalking;
    m_returning = false;
    m_strikeAsked = false;
    m_returns = 0;
    m_ballSpeed = 5.5f;
}

void Routine_BallTap::OnDeactivate()
{
    Services().DropHeldItem(0, 3.0f);
    // Miss clears m_ball after starting the countdown, so a ball already let go does not get a
    // second one here.
    if (m_ball && GetWorld())
        GetWorld()->StartDestroyCountdown(m_ball, kCountdown);
    m_ball = nullptr;
}

void Routine_BallTap::OnStopRequested()
{
    if (m_state == kWalking) {
        Services().StopNavigator();
        m_state = kFinished;
    }
    else if (m_state == kJuggling || m_state == kEnding) {
        m_state = kFinished;
    }
}

bool Routine_BallTap::HandlesGesture(int32_t) const
{
    // The base declares this hook const, yet a touch has to change the game, hence the cast. The
    // touch is claimed even when OnTap ignores it.
    const_cast<Routine_BallTap*>(this)->OnTap();
    return true;
}

void Routine_BallTap::OnTap()
{
    // A tap counts only while the ball flies out, and no longer once five returns are made.
    if (m_state != kJuggling || !m_ball || m_returning || m_returns > 4)
        return;
    m_returning = true;
    m_strikeAsked = false;
    m_tapKind = m_returns >= 4 ? kFinalKick : static_cast<int32_t>(Services().RandomNext() % 5u);
    const Strike& strike = kStrikes[m_tapKind];
    // TakeBall set m_spot 0.5 ahead of the character, so the ball comes back to 0.8 ahead, nearer
    // than the 1.5 it started from.
    m_strikePoint = QMP::Vector3(m_spot.x + strike.offsetX, 0.0f, m_spot.z + 0.3f, 1.0f);
    Services().SetParameter("ControlParameters|BallTap_Side", strike.side);
    if (GetWorld())
        GetWorld()->PlayAudioEvent(m_ball, "CollisionObject");
}

void Routine_BallTap::Update(float dt)
{
    RoutineServices& services = Services();
    switch (m_state) {
    case kWalking:
        // Tested before the walk, so the navigator is no longer stepped once the network has
        // entered ball-tap. Until then the request below is repeated on each frame that finds the
        // character arrived and idle.
        if (InUnion(kFlagBallTap)) {
            m_state = kTaking;
            break;
        }
        {
            const QMP::Vector3 camera = services.GetCameraPosition();
            m_spot = QMP::Vector3(camera.x, 0.0f, camera.z - kSpotDepth, 1.0f);
            m_facing = QMP::Vector3(0.0f, 0.0f, 1.0f, 0.0f);
        }
    {
        const RoutineSteps::WalkResult walk = Walk(m_spot, m_facing, 0, dt, GetKind());
        if (walk == RoutineSteps::WalkResult::kFailed) {
            m_state = kFinished;
        } else if (walk == RoutineSteps::WalkResult::kArrived && InMain(kFlagIdle)) {
            Send("DoRoutine");
            services.SetParameter("ControlParameters|RoutineType", 7.0f);
        }
        break;
    }
    case kTaking:
        TakeBall();
        break;
    case kJuggling:
        Juggle(dt);
        break;
    case kEnding:
        if (InMain(kFlagIdle)) {
            m_state = kFinished;
            break;
        }
        services.SetParameter("ControlParameters|BallTap_EndReaction",
                              m_returns == 0 ? 0.0f : (m_returns <= 2 ? 1.0f : 2.0f));
        Send("Stop");
        break;
    default:
        // kFinished lands here, so the routine is reported done on the update after the state was
        // set.
        SetDone();
        break;
    }
    SetStarted(true);
}

void Routine_BallTap::TakeBall()
{
    RoutineServices& services = Services();
    const QMP::Vector3 at = services.GetPosition();
    m_strikePoint = QMP::Vector3(at.x, 0.0f, at.z + 1.5f, 1.0f);
    m_cameraDepth = std::fabs(services.GetCameraPosition().z - m_strikePoint.z);
    // Puts the far point level with a camera in front: with the character at z = 0 and the camera
    // at 8, the strike point is at 1.5, the depth 6.5 and the far point at 8.
    m_farPoint = QMP::Vector3(at.x, 0.0f, m_strikePoint.z + m_cameraDepth, 1.0f);
    m_returning = false;
    if (!GetWorld())
        return;
    m_ball = GetWorld()->ReleaseHeldItem(0, -1.0f);
    if (!m_ball)
        return;
    m_state = kJuggling;
    m_spot = QMP::Vector3(at.x, 0.0f, at.z + 0.5f, 1.0f);
    // On its arc where its height is.
    const float progress = ArcProgressForHeight(GetWorld()->GetBallPosition(m_ball).y);
    m_ballPoint = QMP::Vector3(m_strikePoint.x + (m_farPoint.x - m_strikePoint.x) * progress, 0.0f,
                               m_strikePoint.z + (m_farPoint.z - m_strikePoint.z) * progress, 1.0f);
    const float h = m_returns < 5 ? kArcHeight : kHighArcHeight;
    GetWorld()->MoveBall(m_ball, QMP::Vector3(m_ballPoint.x, kArcBase + h * std::fabs(std::sin(kPi * progress)),
                                           m_ballPoint.z, 1.0f),
                      0.0f);
}

float Routine_BallTap::Progress() const
{
    const float total = HorizontalDistance(m_farPoint, m_strikePoint);
    // A line of no length counts as fully flown, which avoids dividing by zero.
    return total > 0.0f ? std::clamp(HorizontalDistance(m_ballPoint, m_strikePoint) / total, 0.0f, 1.0f) : 1.0f;
}

void Routine_BallTap::Miss()
{
    // The flag is set first: its hook would end the game without a reaction.
    RequestStop();
    m_state = kEnding;
    if (m_ball && GetWorld())
        GetWorld()->StartDestroyCountdown(m_ball, kCountdown);
    m_ball = nullptr;
}

void Routine_BallTap::Juggle(float dt)
{
    if (!m_ball || !GetWorld()) {
        Miss();
        return;
    }
    // Flight along the line, the height from the arc.
    const QMP::Vector3& target = m_returning ? m_strikePoint : m_farPoint;
    const float toGo = HorizontalDistance(target, m_ballPoint);
    // Capping the step at the distance left keeps the ball from overshooting its target.
    const float step = std::min(toGo, m_ballSpeed * dt);
    if (toGo > 0.0f) {
        m_ballPoint.x += (target.x - m_ballPoint.x) * step / toGo;
        m_ballPoint.z += (target.z - m_ballPoint.z) * step / toGo;
    }
    const float progress = Progress();
    const float h = m_returns < 5 ? kArcHeight : kHighArcHeight;
    const float height = kArcBase + h * std::fabs(std::sin(kPi * progress));
    GetWorld()->MoveBall(m_ball, QMP::Vector3(m_ballPoint.x, height, m_ballPoint.z, 1.0f), dt);

    if (!m_returning) {
        // The fifth return ends here too: taps are ignored by then, so the ball flies out and Miss
        // leads to the strongest reaction.
        if (progress >= kMissedShare)
            Miss();
        return;
    }
    const float span = std::fabs(m_farPoint.z - m_strikePoint.z);
    const float k = span > 0.0f ? std::min(1.0f, std::fabs(m_ballPoint.z - m_strikePoint.z) / span) : 0.0f;
    const Strike& strike = kStrikes[std::clamp(m_tapKind, 0, kFinalKick)];
    // Still in the idle pose means no strike has begun. The request goes out once per tap, and a
    // ball that gets below k = 0.2 with the pose unchanged is lost.
    if (InMain(kFlagBallTapIdle)) {
        if (k < 0.2f) {
            Miss();
            return;
        }
        if (!m_strikeAsked && k < strike.askBelow) {
            Send(strike.request);
            m_strikeAsked = true;
        }
        return;
    }
    // Both limits must hold. For a hand the height decides: the arc drops under 1.0 only below a
    // progress of about 0.155, well inside the 0.25 window. For the head, 1.8 is the arc's top, so
    // the window decides.
    if (k < strike.window && height < strike.maxHeight) {
        m_returning = false;
        ++m_returns;
        if (m_returns >= 5) {
            // The last return flies off sideways, fast.
            m_farPoint.x += 10.5f;
            // Happens once per game, since no tap can bring the ball back after this; OnActivate
            // restores the speed.
            m_ballSpeed *= 2.0f;
        }
        GetWorld()->PlayAudioEvent(m_ball, "CollisionTumbo");
    }
}

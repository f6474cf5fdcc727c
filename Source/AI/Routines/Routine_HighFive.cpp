/*
 * Runs two routines as small state machines: each Update works on one state, and most steps wait
 * until the animation network shows an expected flag. Both routines stop the navigator before they
 * start; while it reports -1, the walk state picks a spot in view of the camera. Start requests
 * are sent again in each update until their flag appears or the wait expires. Taps reach the high
 * five through the static g_handHit, which its Update clears at the end.
 */
#include "Routine_HighFive.h"

#include "RoutineSteps.h"

#include "GameEvents.h"

#include <algorithm>
#include <cmath>

using namespace RoutineSteps;

namespace {

bool g_handHit[2] = {false, false};

} // namespace

// --- High five.

void Routine_HighFive::SetHandHit(int32_t hand)
{
    if (hand == 0 || hand == 1)
        g_handHit[hand] = true;
}

bool Routine_HighFive::IsHandHit(int32_t hand)
{
    return (hand == 0 || hand == 1) && g_handHit[hand];
}

int32_t Routine_HighFive::MaxHighFives(int32_t level, bool hasProfile)
{
    // Grows linearly from level 4 to level 40 and is clamped outside: level 4 gives floor(1.5) =
    // 1, level 22 gives floor(4.5) = 4, level 40 gives floor(7.5) = 7. Without a profile the level
    // is ignored and -3 clamps to 0, so the result is 1.
    const float a = hasProfile ? static_cast<float>(level - 4) : -3.0f;
    return static_cast<int32_t>(std::floor(1.5f + 6.0f * std::clamp(a / 36.0f, 0.0f, 1.0f)));
}

void Routine_HighFive::Prepare(const RoutineRequest&)
{
    m_state = 0;
    Services().StopNavigator();
}

void Routine_HighFive::OnActivate()
{
    RoutineServices& services = Services();
    m_state = 0;
    services.DetachAllBalloons();
    int32_t level = 0;
    const bool hasProfile = services.GetPlayerLevel(level);
    const int32_t n = MaxHighFives(level, hasProfile);
    // Squaring the draw favours small counts: with n = 7, a draw of 0.5 gives 1.75, cut to 1, so 2
    // high fives, while 0.9 gives 6.
    const float r = services.RandomFloat();
    // A draw of exactly 1 would ask for n + 1: the count stays within n.
    m_highFiveCount = std::min(static_cast<int32_t>(r * r * static_cast<float>(n)) + 1, n);
    m_waitTime = 0.0f;
    m_attentionTimer = 0.0f;
    m_highFivesDone = 0;
    m_pulseShown = false;
    m_succeeded = false;
    m_poseMode = static_cast<int32_t>(services.RandomNext() % 3u);
    m_startWait.Reset();
}

void Routine_HighFive::Update(float dt)
{
    RoutineServices& services = Services();
    switch (m_state) {
    case 0:
        // The spot is chosen only while the navigator reports -1. In other updates Walk gets the
        // same m_spot, so a moving camera does not shift the goal.
        if (services.GetNavigatorState() == -1) {
            const float depth = GetDirector()->GetPlacement().distance[TumboPositioning::kHighFiveZ];
            if (!services.GetCameraFacingPosition(depth, m_spot))
                m_spot = services.GetPosition();
            m_spot.w = 1.0f;
            m_spotFacing = QMP::Vector3(0.0f, 0.0f, 1.0f, 0.0f);
        }
        switch (Walk(m_spot, m_spotFacing, kMoveWalkToSpot, dt, GetKind())) {
        case WalkResult::kArrived:
            services.StopNavigator();
            m_state = 1;
            break;
        case WalkResult::kFailed:
            m_state = 5;
            break;
        case WalkResult::kWalking:
            break;
        }
        break;
    case 1:
        // The timeout is tested before the flag and ends the routine without a reaction or a
        // lowering step.
        if (m_startWait.Expired(dt, GetKind()))
            m_state = 5;
        else if (InUnion(Flag::kHighFive))
            m_state = 2;
        else
            Send("StartHighFive");
        break;
    case 2:
        UpdateWaiting(dt);
        break;
    case 3:
        if (InMain(Flag::kHighFive))
            Send(m_succeeded ? "HappyReaction" : "SadReaction");
        else if (InMain(Flag::kEmotionReaction))
            m_state = 4;
        break;
    case 4:
        if (InMain(Flag::kHighFive))
            Send("StopHighFive");
        else if (InMain(Flag::kIdleIdle))
            m_state = 5;
        break;
    default:
        SetDone();
        break;
    }
    SetStarted(true);
    // A tap counts only in the update that follows it.
    g_handHit[0] = g_handHit[1] = false;
}

void Routine_HighFive::UpdateWaiting(float dt)
{
    RoutineServices& services = Services();
    if (InMain(Flag::kIdleIdle) || services.HasFlag(RoutineServices::kDestination, Flag::kIdleIdle)) {
        // The pose was lost.
        m_state = 4;
        return;
    }
    const bool left = InMain(Flag::kHighFivePoseIdleLeft);
    const bool right = InMain(Flag::kHighFivePoseIdleRight);
    // With neither pose flag up the timers stand still, and a tap made now is lost because Update
    // clears the flags.
    if (!left && !right)
        return;
    const bool tapped = (left && g_handHit[0]) || (right && g_handHit[1]);
    const QMP::Vector3 hand = services.GetHandPosition(left ? 0 : 1);
    if (!tapped) {
        // Time stands still while the character asks for attention.
        if (InUnion(Flag::kHighFiveGetAttention))
            return;
        m_waitTime += dt;
        m_attentionTimer += dt;
        // m_pulseShown limits the pulse to one per attention round: it shows at 2 s, the character
        // asks at 3 s, then both start over.
        if (m_attentionTimer >= 2.0f && !m_pulseShown) {
            services.ShowPulse(QMP::Vector3(hand.x - 0.2f, hand.y - 0.2f, hand.z - 0.2f, 1.0f),
                               QMP::Vector3(hand.x + 0.2f, hand.y + 0.2f, hand.z + 0.2f, 1.0f));
            m_pulseShown = true;
        }
        // m_waitTime runs on across the attention rounds; within a run only a counted tap resets
        // it. It pauses during the attention animation, so the 15 s can last longer on the clock.
        if (m_waitTime >= 15.0f) {
            m_state = 3;
            Post(kEventFailed, GetKind());
        }
        if (m_attentionTimer >= 3.0f) {
            m_attentionTimer = 0.0f;
            m_pulseShown = false;
            Send("HighFiveGetAttention");
        }
        return;
    }
    m_waitTime = 0.0f;
    m_attentionTimer = 0.0f;
    m_pulseShown = false;
    ++m_highFivesDone;
    GameEvents::Broadcast(kEventHighFiveGiven, nullptr, 0);
    // With a count of 3, the first two taps ask for another pose and the third one succeeds.
    if (m_highFivesDone < m_highFiveCount) {
        // Mode 0 or 1 repeats until a draw above 0.5 moves to 2. Mode 2 goes back to 0 or 1 at
        // once, so HighFiveSwitch is not sent for two taps in a row.
        switch (m_poseMode) {
        case 0:
            Send("HighFiveNext");
            if (services.RandomFloat() > 0.5f)
                m_poseMode = 2;
            break;
        case 1:
            Send("HighFivePrevious");
            if (services.RandomFloat() > 0.5f)
                m_poseMode = 2;
            break;
        default:
            Send("HighFiveSwitch");
            m_poseMode = services.RandomFloat() <= 0.5f ? 0 : 1;
            break;
        }
    } else {
        m_succeeded = true;
        m_state = 3;
        Post(kEventSucceeded, GetKind());
    }
    services.PlayAudioEvent("HiFive");
    services.AwardAchievement(QMP::Vector3(hand.x, hand.y + 0.2f, hand.z, 1.0f), false, 1);
}

void Routine_HighFive::BackgroundUpdate(float)
{
    AIDirector* director = GetDirector();
    if (director->GetCurrentRoutineKind() != RoutineKind::kIdle)
        return;
    if (Services().QuestAsksForRoutine(RoutineKind::kHighFive))
        director->RequestHighFive();
}

void Routine_HighFive::OnStopRequested()
{
    // Walking and raising go straight to the end; the other states pass through 4, which waits for
    // the idle flag.
    switch (m_state) {
    case 0:
        Services().StopNavigator();
        m_state = 5;
        break;
    case 1:
        m_state = 5;
        break;
    case 2:
        Send("StopHighFive");
        m_state = 4;
        break;
    default:
        m_state = 4;
        break;
    }
}

// --- Tap on the screen.

void Routine_TapScreen::OnActivate()
{
    m_spot = Services().GetPosition();
    m_spotFacing = QMP::Vector3(0.0f, 0.0f, 1.0f, 0.0f);
    m_state = 0;
    Services().StopNavigator();
    m_startWait.Reset();
}

void Routine_TapScreen::Update(float dt)
{
    RoutineServices& services = Services();
    // Attached balloons end this routine, whereas the high five detaches them when it activates.
    if (!IsStopRequested() && services.CountAttachedBalloons() > 0) {
        RequestStop();
        return;
    }
    switch (m_state) {
    case 0:
        if (services.GetNavigatorState() == -1) {
            const float depth = GetDirector()->GetPlacement().distance[TumboPositioning::kTapScreenZ];
            if (!services.GetCameraFacingPosition(depth, m_spot)) {
                const QMP::Vector3 camera = services.GetCameraPosition();
                m_spot = QMP::Vector3(camera.x, 0.0f, camera.z - 2.5f, 1.0f);
            }
            m_spot.w = 1.0f;
            // Never through the fourth wall: just in front of it.
            const float wall = services.GetFourthWallDepth();
            // With the wall at 2, a spot at 2.5 is pulled back to 1.75.
            if (m_spot.z > wall)
                m_spot.z = wall - 0.25f;
            m_spotFacing = QMP::Vector3(0.0f, 0.0f, 1.0f, 0.0f);
        }
        switch (Walk(m_spot, m_spotFacing, kMoveWalkToSpot, dt, GetKind())) {
        case WalkResult::kArrived:
            services.StopNavigator();
            m_state = 1;
            break;
        case WalkResult::kFailed:
            m_state = 3;
            break;
        case WalkResult::kWalking:
            break;
        }
        break;
    case 1:
        if (m_startWait.Expired(dt, GetKind()))
            m_state = 3;
        else if (InUnion(Flag::kTappingScreen))
            m_state = 2;
        else
            Send("TapScreen");
        break;
    case 2:
        if (!InUnion(Flag::kTappingScreen))
            m_state = 3;
        break;
    default:
        SetDone();
        break;
    }
    SetStarted(true);
}

void Routine_TapScreen::OnStopRequested()
{
    // A stop only cuts the walk short. From state 1 on the state is kept, and Update takes the tap
    // to its own end.
    if (m_state != 0)
        return;
    Services().StopNavigator();
    m_state = 3;
}

/*
 * Plays the sparring game by keeping two poses: the one shown, against which taps are tested, and
 * the next one, which becomes the shown one when Update sends it to the animation network. Update
 * walks to the spot, raises the first pose and waits; HandlesGesture passes each touch to OnTap,
 * which counts hits and either has ChooseNextPose start a change or ends the game. Elapsed time,
 * hits and the target then decide the closing reaction.
 */
#include "Routine_Sparring.h"

#include "RoutineSteps.h"

namespace {

constexpr uint32_t kFlagIdle = 11;
constexpr uint32_t kFlagSparringIdle = 102;
constexpr uint32_t kFlagShow = 104;
constexpr uint32_t kFlagStartChangePose = 105;
constexpr uint32_t kFlagStartChangePoseHit = 106;
constexpr uint32_t kFlagShowToIdle = 107;

// The spot's distance in front of the camera.
constexpr float kSpotDepth = 3.5f;
constexpr int32_t kPoseTries = 32;

} // namespace

// The record is kept by reference and must outlive the routine. GetWorld reads it on each call, so
// a change to its sparring world takes effect at once.
Routine_Sparring::Routine_Sparring(AIDirector& director, const RoutineWorlds& worlds)
    : Routine(director), m_worlds(worlds)
{
}

void Routine_Sparring::OnActivate()
{
    m_state = kWalking;
    m_attentionTimer = 1.0f + 3.0f * m_random.GetFloat();
    m_attentionRequested = false;
    // The low three bits give 0 to 7, so a game asks for 2 to 9 hits.
    m_targetHits = static_cast<int32_t>(m_random.GetUInt16() & 7u) + 2;
    m_hits = 0;
    // One second is allowed per hit: with a target of 5, finishing in 4.2 s of waiting earns the
    // best reaction, and exactly 5 s does not.
    m_timeLimit = static_cast<float>(m_targetHits);
    m_elapsed = 0.0f;
    m_ignoredTime = 0.0f;
}

void Routine_Sparring::OnDeactivate()
{
    if (GetWorld())
        GetWorld()->DeleteHeldItems();
}

void Routine_Sparring::OnStopRequested()
{
    if (m_state == kWalking) {
        Services().StopNavigator();
        m_state = kDone;
    }
    else if (m_state >= kWaiting) {
        m_state = kDone;
    }
}

bool Routine_Sparring::HandlesGesture(int32_t gesture) const
{
    // The pads take every touch; only a shown hand or the head answers.
    const_cast<Routine_Sparring*>(this)->OnTap(gesture);
    return true;
}

void Routine_Sparring::OnTap(int32_t gesture)
{
    if (!InMain(kFlagShow))
        return;
    RoutineServices& services = Services();
    // The head comes before the hand, so a touch that meets both ends the game and scores nothing.
    if (services.GestureHitsHead(gesture)) {
        m_state = kEnding;
        return;
    }
    const QMP::Vector3 hand = services.GetHandPosition(m_shownSide);
    if (!GetWorld() || !GetWorld()->GestureHitsSphere(gesture, hand, kHandRadius))
        return;
    GetWorld()->PlayHeldItemAudio(m_shownSide == 1 ? 1 : 0, "InteractionProd");
    ++m_hits;
    // With a target of 2, the first hit brings a new pose and the second ends the game.
    if (m_hits < m_targetHits)
        ChooseNextPose();
    else
        m_state = kEnding;
}

void Routine_Sparring::ChooseNextPose()
{
    m_attentionTimer = 1.0f + 3.0f * m_random.GetFloat();
    m_ignoredTime = 0.0f;
    m_attentionRequested = false;
    // Results 0 and 1 out of ten take this branch.
    if (Rand() % 10 < 2) {
        // One time in five any pose, the shown one included.
        m_nextSide = Rand() % 2;
        m_nextHeight = Rand() % 3;
    }
    else {
        // Two sides and three heights make six poses, so a draw repeats the shown one about one
        // time in six. The bound on tries ensures the loop ends; if all of them repeat, the last
        // draw is used.
        for (int32_t i = 0; i < kPoseTries; ++i) {
            m_nextSide = Rand() % 2;
            m_nextHeight = Rand() % 3;
            if (m_nextSide != m_shownSide || m_nextHeight != m_shownHeight)
                break;
        }
    }
    if (InMain(kFlagShow)) {
        RoutineServices& services = Services();
        m_holdTimer = kHoldTime;
        m_state = kChangingPose;
        // The cached parameters carry the pose being left; the new one is sent from kChangingPose,
        // and only then becomes the shown pose.
        services.SetParameter("ControlParameters|SparringHandSideCached", static_cast<float>(m_shownSide));
        services.SetParameter("ControlParameters|SparringHeightLevelCached", static_cast<float>(m_shownHeight));
        Send("SparringStartChangePoseHit");
    }
}

void Routine_Sparring::Update(float dt)
{
    RoutineServices& services = Services();
    switch (m_state) {
    case kWalking:
        if (InUnion(kFlagSparringIdle)) {
            m_state = kFirstPose;
            break;
        }
        // The spot is taken from the camera once, when no move is under way, so a camera that
        // moves later does not shift it. A camera at z = 5 gives z = 1.5, on the ground at y = 0.
        if (services.GetNavigatorState() == -1) {
            const QMP::Vector3 camera = services.GetCameraPosition();
            m_spot = QMP::Vector3(camera.x, 0.0f, camera.z - kSpotDepth, 1.0f);
            m_spotFacing = QMP::Vector3(0.0f, 0.0f, 1.0f, 0.0f);
            services.GoTo(m_spot, m_spotFacing, RoutineSteps::kMoveFixedWalk);
        }
        else {
            services.UpdateNavigator(dt);
            if (services.GetNavigatorState() != 2)
                break;
            if (MoveOutcome(m_spot, m_spotFacing) == RoutineSteps::WalkResult::kFailed) {
                services.StopNavigator();
                RequestStop();
                break;
            }
            // Sent again on each update until the network leaves its idle; the sparring idle
            // tested at the top then starts the game.
            if (InMain(kFlagIdle)) {
                Send("DoRoutine");
                services.SetParameter("ControlParameters|RoutineType", 8.0f);
            }
        }
        break;
    case kFirstPose:
        // Shown and next are set alike, so every game opens with side 0 at the middle height.
        m_shownSide = m_nextSide = 0;
        m_shownHeight = m_nextHeight = 1;
        m_state = kRaising;
        break;
    case kWaiting:
        // Only waiting is timed, so raising the pads and changing pose do not count against the
        // player.
        m_elapsed += dt;
        if (m_attentionRequested)
            m_ignoredTime += dt;
        if (m_ignoredTime > kIgnoredLimit) {
            m_state = kEnding;
            break;
        }
        m_attentionTimer -= dt;
        // Attention is asked for once per pose, 1 to 4 s into the wait; ChooseNextPose clears the
        // request after a hit. The ignored time runs only from that request.
        if (m_attentionTimer < 0.0f && !m_attentionRequested) {
            m_attentionTimer = 1.0f + 3.0f * m_random.GetFloat();
            Send("SparringGetAttention");
            m_attentionRequested = true;
        }
        break;
    case kRaising:
        if (InMain(kFlagShow)) {
            m_state = kWaiting;
        }
        else if (InMain(kFlagSparringIdle) || (InUnion(kFlagSparringIdle) && InUnion(kFlagShowToIdle))) {
            services.SetParameter("ControlParameters|SparringHandSide", static_cast<float>(m_nextSide));
            services.SetParameter("ControlParameters|SparringHeightLevel", static_cast<float>(m_nextHeight));
            Send("SparringIdleToShow");
            m_shownSide = m_nextSide;
            m_shownHeight = m_nextHeight;
        }
        break;
    case kChangingPose:
        m_holdTimer -= dt;
        // The hold gives the network time to leave the old pose, whose flag would otherwise be
        // taken for the new one below. At 0.033 s a frame the timer goes 0.037, 0.004, -0.029, so
        // the third update moves on.
        if (m_holdTimer >= 0.0f)
            break;
        if (InMain(kFlagShow)) {
            m_state = kWaiting;
        }
        else if (InUnion(kFlagStartChangePose) || InUnion(kFlagStartChangePoseHit) ||
                 services.HasFlag(RoutineServices::kSource, kFlagShow)) {
            services.SetParameter("ControlParameters|SparringHandSide", static_cast<float>(m_nextSide));
            services.SetParameter("ControlParameters|SparringHeightLevel", static_cast<float>(m_nextHeight));
            Send("SparringBackToShow");
            m_shownSide = m_nextSide;
            m_shownHeight = m_nextHeight;
        }
        break;
    case kEnding:
        // The reaction is set before "Stop" and both are repeated until the network is back in its
        // idle, which alone ends this state.
        if (InMain(kFlagIdle)) {
            m_state = kDone;
            break;
        }
        // Sad when unfinished, great when faster than a second a hit.
        services.SetParameter("ControlParameters|Sparring_EndReaction",
                              m_hits < m_targetHits ? 0.0f : (m_elapsed < m_timeLimit ? 2.0f : 1.0f));
        Send("Stop");
        break;
    default:
        SetDone();
        break;
    }
    SetStarted(true);
}

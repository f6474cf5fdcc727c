/*
 * Runs looping activities through the shared states walk, start, loop and stop, with what each
 * activity changes in them. Update handles one state per call: the walk reaches the spot,
 * UpdateStart asks until the activity's flag shows, UpdateLoop spends m_timeLeft and UpdateStop
 * asks for the end until the activity has left. OnActivate puts the state back to the walk, so it
 * has to come before the first Update. A stop request after the walk only empties m_timeLeft, and
 * the loop and stop states still play out. The scrubbing time is one value for the whole program,
 * loaded ahead of the activation that reads it.
 */
#include "Routine_Exercise.h"

#include "Routine_ScrubFloor.h"
#include "RoutineSteps.h"

#include "JsonHelpers.h"
#include "TavDebug.h"
#include "TavJSON.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace RoutineSteps;

namespace {

constexpr const char* kRoutineType = "ControlParameters|RoutineType";
constexpr const char* kMeditateHeight = "ControlParameters|MeditateHeight";
constexpr const char* kPressupEnergy = "ControlParameters|PressupEnergy";

// Seconds of scrubbing; at 0, its value until data is read, the loop ends on its first counted
// frame.
float g_scrubFloorTime = 0.0f;

float Clamp01(float value)
{
    return std::clamp(value, 0.0f, 1.0f);
}

// One activation in four gets a fall: at a random point of `range`.
float DrawFailAt(RoutineServices& services, float range)
{
    // The value -1 means no fall: the loops compare a falling quantity with it, and that quantity
    // never gets so low while a fall is possible. With a range of 15 and a second draw of 0.5 the
    // fall is due at 7.5 s left.
    if (services.RandomFloat() >= 0.25f)
        return -1.0f;
    return services.RandomFloat() * range;
}

} // namespace

// --- The shared shape.

void Routine_Exercise::Prepare(const RoutineRequest& request)
{
    m_destination = QMP::Vector3(request.position.x, request.position.y, request.position.z, 1.0f);
    m_facing = QMP::Vector3(request.direction.x, request.direction.y, request.direction.z, 1.0f);
}

void Routine_Exercise::OnDeactivate()
{
    ReleaseInterest(m_interest);
}

void Routine_Exercise::Update(float dt)
{
    switch (m_state) {
    case kWalk:
        switch (Walk(m_destination, m_facing, WalkFlags(), dt, GetKind())) {
        case WalkResult::kArrived:
            // The wait restarts on arrival, so the time spent walking does not count against the
            // start.
            m_startWait.Reset();
            OnArrived();
            m_state = kStart;
            break;
        case WalkResult::kFailed:
            m_state = kDone;
            break;
        case WalkResult::kWalking:
            break;
        }
        break;
    case kStart:
        // This bounds the start: if the network never shows the activity, the routine ends instead
        // of asking for good.
        if (m_startWait.Expired(dt, GetKind()))
            m_state = kDone;
        else
            UpdateStart();
        break;
    case kLoop:
        UpdateLoop(dt);
        break;
    case kStop:
        UpdateStop();
        break;
    default:
        SetDone();
        break;
    }
    SetStarted(true);
}

void Routine_Exercise::UpdateStart()
{
    // Between leaving the idle and showing the loop neither branch acts, so a request under way is
    // not sent twice.
    if (InMain(Flag::kIdle))
        SendStart();
    else if (LoopShows())
        m_state = kLoop;
}

void Routine_Exercise::UpdateLoop(float dt)
{
    // Time stands still while the loop flag is away, so a disturbed activity still gets its full
    // time.
    if (!LoopShows())
        return;
    m_timeLeft -= dt;
    if (m_timeLeft <= 0.0f)
        m_state = kStop;
}

void Routine_Exercise::UpdateStop()
{
    if (ActivityShows())
        Send("Stop");
    else if (InMain(Flag::kIdle))
        m_state = kDone;
}

void Routine_Exercise::OnStopRequested()
{
    if (m_state == kWalk) {
        Services().StopNavigator();
        m_state = kDone;
    } else {
        // In kStart the entry goes on; the loop is then reached, its first counted frame finds no
        // time left, and the network is left through kStop like any other ending.
        m_timeLeft = 0.0f;
    }
}

// --- Meditate.

float Routine_Meditate::HeightAt(float t)
{
    constexpr float T = kTime;
    // The three pieces meet at height 1. The rise runs from 15 s left (0) to 12.75 s left (1), and
    // the descent from 2.25 s left (1) to 0 s left (0).
    if (t >= 0.85f * T)
        return Clamp01((t - T) / (0.85f * T - T));
    if (t >= 0.15f * T) {
        // c runs from 0 to 1 over the middle 10.5 s, in which the cosine makes four full turns.
        // Each dips from 1 to 0.5 and back: at c = 1/8, about 11.44 s left, the height is 0.5.
        const float c = Clamp01((t - 0.85f * T) / (0.15f * T - 0.85f * T));
        return 1.0f - 0.5f * Clamp01((1.0f - std::cos(8.0f * std::numbers::pi_v<float> * c)) / 2.0f);
    }
    return 1.0f - Clamp01((0.15f * T - t) / (0.15f * T));
}

void Routine_Meditate::OnActivate()
{
    // The levitation belongs to the temple.
    if (!IsLevel("Temple")) {
        m_state = kDone;
        return;
    }
    m_state = kWalk;
    m_timeLeft = kTime;
    m_failAt = DrawFailAt(Services(), kTime);
    m_fell = false;
    m_interest = RegisterLookInterest(kInterestNone);
}

void Routine_Meditate::OnStopRequested()
{
    Routine_Exercise::OnStopRequested();
    m_failAt = -1.0f;
}

void Routine_Meditate::SendStart()
{
    Send("DoRoutine");
    Services().SetParameter(kRoutineType, 4.0f);
    // The hover starts at 0, the height HeightAt gives for the full 15 s, so the first loop frame
    // brings no jump.
    Services().SetParameter(kMeditateHeight, 0.0f);
}

bool Routine_Meditate::LoopShows() const
{
    return InMain(Flag::kMeditateIdle);
}

void Routine_Meditate::UpdateLoop(float dt)
{
    if (!LoopShows()) {
        // The crash takes the character out of the hover, and its time no
        // longer runs: waiting for the hover would keep the routine in its
        // loop for good once the crash has left for the idle. Whichever way
        // the crash leaves, the meditation is over.
        if (m_fell)
            m_state = kStop;
        return;
    }
    m_timeLeft -= dt;
    const float h = HeightAt(m_timeLeft);
    Services().SetParameter(kMeditateHeight, h);
    // A fall needs nearly full height as well as its time. Drawn at 14 s left it waits until about
    // 12.86 s, where the rise reaches 0.95; drawn at 1 s left it never comes, because the descent
    // is already below 0.95.
    if (h >= 0.95f && m_timeLeft < m_failAt) {
        // One fall: asked for again on every frame it would crash the
        // character each time the hover came back.
        Send("MeditateFail");
        m_fell = true;
        m_failAt = -1.0f;
    }
    if (m_timeLeft <= 0.0f)
        m_state = kStop;
}

// --- Open-floor training.

void Routine_OpenFloorTraining::OnActivate()
{
    m_state = kWalk;
    m_timeLeft = 15.0f + 5.0f * Services().RandomFloat();
    const QMP::Vector3 here = Services().GetPosition();
    // Its own position is the destination, replacing any spot Prepare stored, so the walk has only
    // the facing left to settle.
    m_destination = QMP::Vector3(here.x, here.y, here.z, 1.0f);
    m_facing = QMP::Vector3(0.0f, 0.0f, 1.0f, 0.0f);
    m_interest = RegisterLookInterest(kInterestNone);
}

void Routine_OpenFloorTraining::SendStart()
{
    Send("DoRoutine");
    Services().SetParameter(kRoutineType, 2.0f);
}

bool Routine_OpenFloorTraining::LoopShows() const
{
    return InMain(Flag::kOpenFloorTrainingIdle);
}

bool Routine_OpenFloorTraining::ActivityShows() const
{
    // The stop must also be sent while only the On flag shows, although the loop time runs on the
    // idle flag alone.
    return InMain(Flag::kOpenFloorTrainingOn) || InMain(Flag::kOpenFloorTrainingIdle);
}

// --- Press-ups: the loop runs on an energy that falls from 1 by 0.05 a
// second; the network's energy follows it smoothly.

void Routine_Pressups::OnActivate()
{
    m_state = kWalk;
    Services().StopNavigator();
    m_interest = RegisterLookInterest(kInterestNone);
}

void Routine_Pressups::Update(float dt)
{
    // A balloon tied to the character stops the press-ups.
    if (!IsStopRequested() && Services().CountAttachedBalloons() > 0) {
        RequestStop();
        return;
    }
    Routine_Exercise::Update(dt);
}

void Routine_Pressups::OnStopRequested()
{
    Routine_Exercise::OnStopRequested();
    m_failAt = -1.0f;
}

void Routine_Pressups::OnArrived()
{
    Services().StopNavigator();
}

void Routine_Pressups::UpdateStart()
{
    if (LoopShows()) {
        // A stop asked for while the press-ups were still starting holds:
        // they end at once instead of running on a fresh energy.
        if (IsStopRequested()) {
            m_state = kStop;
            return;
        }
        m_state = kLoop;
        m_timeLeft = 1.0f;
        // The mark is an energy between 0 and 1 here, not a time in seconds.
        m_failAt = DrawFailAt(Services(), 1.0f);
    } else {
        Send("StartPressup");
    }
}

bool Routine_Pressups::LoopShows() const
{
    return InUnion(Flag::kPressup);
}

void Routine_Pressups::UpdateLoop(float dt)
{
    RoutineServices& services = Services();
    m_timeLeft -= 0.05f * dt;
    const float current = services.GetParameter(kPressupEnergy);
    // A fifth of the gap closes on each call, whatever dt is: an energy of 0.5 with 1.0 left goes
    // to 0.6.
    const float c = current + 0.2f * (m_timeLeft - current);
    if (c < m_failAt)
        Send("FailPressup");
    services.SetParameter(kPressupEnergy, c);
    if (m_timeLeft <= 0.0f)
        m_state = kStop;
}

void Routine_Pressups::UpdateStop()
{
    // The main flag decides whether to ask; the union must lose the flag too before the routine is
    // done, so the blend out of the press-ups is waited for.
    if (InMain(Flag::kPressup))
        Send("StopPressup");
    else if (!InUnion(Flag::kPressup))
        m_state = kDone;
}

// --- Scrubbing the floor.

void Routine_ScrubFloor::LoadData(const char* path)
{
    TavJSON document;
    if (!path || !JsonHelpers::LoadFile(path, &document, 0, nullptr) || !document.GetRoot()) {
        TavDebug::Printf("Routine_ScrubFloor: \"%s\" could not be read; the scrubbing ends at once",
                         path ? path : "");
        g_scrubFloorTime = 0.0f;
        return;
    }
    ReadData(document.GetRoot());
}

void Routine_ScrubFloor::ReadData(const TavJSONValue* root)
{
    float seconds = 0.0f;
    // A NaN would never compare as run out and an infinite time would never end, so both count as
    // no number.
    if (!JsonHelpers::GetFloat(root, "ScrubFloorTime", &seconds) || !std::isfinite(seconds)) {
        TavDebug::Printf("Routine_ScrubFloor: no number \"ScrubFloorTime\"; the scrubbing ends at once");
        seconds = 0.0f;
    }
    g_scrubFloorTime = seconds;
}

float Routine_ScrubFloor::GetScrubFloorTime()
{
    return g_scrubFloorTime;
}

void Routine_ScrubFloor::OnActivate()
{
    m_state = kWalk;
    m_timeLeft = g_scrubFloorTime;
    m_interest = RegisterLookInterest(kInterestNone);
}

void Routine_ScrubFloor::OnDeactivate()
{
    // Dropping here also covers a routine that goes from the walk straight to kDone and never
    // passes kStop.
    Services().DropHeldItem(0, 3.0f);
    Services().DropHeldItem(1, 3.0f);
    Routine_Exercise::OnDeactivate();
}

void Routine_ScrubFloor::SendStart()
{
    Send("DoRoutine");
    Services().SetParameter(kRoutineType, 0.0f);
}

bool Routine_ScrubFloor::LoopShows() const
{
    return InMain(Flag::kScrubFloor);
}

/*
 * Runs the sleep as a state machine whose numbers are not in running order: 2, 1, 3, 4, then 5 and
 * 6. Update moves it on by reading the animation network's flags and sending messages, repeating a
 * message while the flag that calls for it still shows. OnStopRequested picks the state from which
 * the next Update wakes the character or finishes. The variations, their interval and the sleep
 * length are file-wide and shared by the instances; OnActivate draws its first variation from
 * them, so loading comes before it.
 */
#include "Routine_Sleep.h"

#include "RoutineSteps.h"

#include "DriveMode.h"
#include "GameMetadata.h"
#include "JsonHelpers.h"
#include "TavDebug.h"
#include "TavDictionaryUtils.h"
#include "TavJSON.h"

#include <cmath>
#include <limits>

using namespace RoutineSteps;

namespace {

std::vector<int32_t> g_sleepVariations;
float g_timeBetweenSleepAnimations = 0.0f;
// Eight hours until the metadata says otherwise.
int32_t g_sleepTime = 28800;

// Hands later metadata updates to the same ReadMetadata that takes the first read, so both are
// clamped alike.
void OnSleepSection(const TavDictionaryEntry* root)
{
    Routine_Sleep::ReadMetadata(root);
}

} // namespace

void Routine_Sleep::LoadData(const char* path)
{
    TavJSON document;
    // The path is tested first, so a null one is reported without reaching LoadFile.
    if (!path || !JsonHelpers::LoadFile(path, &document, 0, nullptr) || !document.GetRoot()) {
        TavDebug::Printf("Routine_Sleep: \"%s\" could not be read; no sleep animation plays", path ? path : "");
        return;
    }
    ReadData(document.GetRoot());
}

// Adds to the shared list rather than replacing it; ClearData is what empties it. An entry that is
// not an object, or has no numeric KinetraIndex, is skipped and the rest still load.
void Routine_Sleep::ReadData(const TavJSONValue* root)
{
    const TavJSONValue* variations = nullptr;
    if (JsonHelpers::GetArray(root, "SleepVariations", &variations)) {
        for (size_t i = 0; i < variations->count; ++i) {
            const TavJSONValue* entry = variations->values[i];
            const TavJSONValue* index = nullptr;
            // The loop does not stop at a match, so the last KinetraIndex wins if the key is
            // repeated.
            for (size_t k = 0; entry && entry->type == kTavJSONObject && k < entry->count; ++k)
                if (std::string_view(entry->keys[k]) == "KinetraIndex")
                    index = entry->values[k];
            if (!index || index->type != kTavJSONNumber)
                continue;
            // An integer as it is, a real number truncated (within range).
            double value = (index->numberFlags & TavJSONValue::kIntValid) ? static_cast<double>(index->integer)
                                                                          : std::trunc(index->floating);
            // Negating the range test also skips NaN, which fails both comparisons. The cast below
            // is defined only within this range: 2.9 was cut to 2 and passes, 3000000000 does not.
            if (!(value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max()))
                continue;
            g_sleepVariations.push_back(static_cast<int32_t>(value));
        }
    }
    float seconds = 0.0f;
    if (JsonHelpers::GetFloat(root, "TimeBetweenSleepAnimations", &seconds) && std::isfinite(seconds) &&
        seconds >= 0.0f)
        g_timeBetweenSleepAnimations = seconds;
    if (g_sleepVariations.empty())
        TavDebug::Printf("Routine_Sleep: no sleep variations; no sleep animation plays");
}

void Routine_Sleep::ClearData()
{
    // Only the list goes; the interval and the sleep length keep their values. A routine still
    // asleep then finds a count of 0 and starts no more variations.
    g_sleepVariations.clear();
}

void Routine_Sleep::RegisterMetadataListener()
{
    ReadMetadata(GameMetadata::GetSection(kMetadataSection, OnSleepSection));
}

void Routine_Sleep::ReadMetadata(const TavDictionaryEntry* root)
{
    int32_t seconds = 0;
    // Without the section or its key the last value stays, at first 28800 s.
    if (!root || !TavDictionaryUtils::GetInt(root, "Sleep Time", &seconds))
        return;
    int32_t experience = 0;
    TavDictionaryUtils::GetInt(root, "Sleep XP", &experience);
    if (seconds < kMinSleepTime || seconds > kMaxSleepTime) {
        // The value is known to be outside the range, so one test picks the bound: 0 becomes 1,
        // 100000 becomes 86400.
        const int32_t clamped = seconds < kMinSleepTime ? kMinSleepTime : kMaxSleepTime;
        TavDebug::Printf("Routine_Sleep: \"Sleep Time\" %d is out of range; %d s is used", seconds, clamped);
        seconds = clamped;
    }
    g_sleepTime = seconds;
}

const std::vector<int32_t>& Routine_Sleep::GetSleepVariations()
{
    return g_sleepVariations;
}

float Routine_Sleep::GetTimeBetweenSleepAnimations()
{
    return g_timeBetweenSleepAnimations;
}

int32_t Routine_Sleep::GetSleepTime()
{
    return g_sleepTime;
}

void Routine_Sleep::Prepare(const RoutineRequest& request)
{
    SetBed(request.position, request.direction);
}

void Routine_Sleep::SetBed(const QMP::Vector3& position, const QMP::Vector3& facing)
{
    m_bedPosition = position;
    m_bedFacing = facing;
}

// The interval timer starts part-way. With an interval of 20 s it starts at 15, leaving 5 s to the
// first animation; with 3 s it is held at 0 and the full 3 s pass.
void Routine_Sleep::OnActivate()
{
    RoutineServices& services = Services();
    m_state = 2;
    // The first sleep animation comes 5 s after falling asleep.
    m_animationTimer = std::fmax(0.0f, g_timeBetweenSleepAnimations - 5.0f);
    const uint32_t draw = services.RandomUInt8();
    const size_t count = g_sleepVariations.size();
    // Only the first variation is random, the later ones follow in list order. An empty list must
    // not reach the modulo, which would divide by zero.
    m_variationIndex = count > 0 ? static_cast<int32_t>(draw % count) : 0;
    m_interest = 0;
    m_tired = false;
    m_startWait.Reset();
    services.ReleaseAllBalloons();
    // The social handler posts only with the player's own consent.
    services.EnableSleepStories(services.IsStorySharingAllowed());
}

// Repeats the clean-up of state 5, for a sleep that ends without passing through it.
void Routine_Sleep::OnDeactivate()
{
    Services().EnableSleepStories(false);
    ReleaseInterest(m_interest);
    EndTimerEarly();
}

// A timer that has already run out is left in place.
void Routine_Sleep::EndTimerEarly()
{
    RoutineServices& services = Services();
    if (services.HasSleepTimer() && services.GetSleepTimerRemaining() > 0.0f)
        services.DestroySleepTimer();
}

void Routine_Sleep::Update(float dt)
{
    RoutineServices& services = Services();
    switch (m_state) {
    case 2:
        switch (Walk(m_bedPosition, m_bedFacing, kMoveWalkToSpot, dt, GetKind())) {
        case WalkResult::kArrived:
            m_state = 1;
            break;
        case WalkResult::kFailed:
            m_state = 6;
            break;
        case WalkResult::kWalking:
            break;
        }
        break;
    case 1:
        // The tired idle ends: it leaves for the idle (the transition's
        // source), or, where the network does not report a transition's
        // source, it is gone from the state it played in.
        if (services.HasFlag(RoutineServices::kSource, Flag::kTiredIdle) ||
            (m_tired && !InMain(Flag::kTiredIdle))) {
            m_state = 3;
            m_startWait.Reset();
            break;
        }
        // Tiring already: the network took the request up, however long
        // its tired idle plays.
        if (InMain(Flag::kTiredIdle)) {
            m_tired = true;
            m_startWait.Reset();
        }
        else if (m_startWait.Expired(dt, GetKind())) {
            m_state = 6;
            break;
        }
        // Asked again while it tires, the network would hold its tired idle
        // for good.
        if (InMain(Flag::kIdle) && !InMain(Flag::kTiredIdle))
            Send("TiredVariant");
        break;
    case 3:
        if (m_startWait.Expired(dt, GetKind())) {
            m_state = 6;
        } else if (InMain(Flag::kIdle)) {
            Send("DoRoutine");
            services.SetParameter("ControlParameters|RoutineType", 3.0f);
        } else if (InMain(Flag::kSleepingIdle)) {
            // Moving to state 4 in this same branch makes the reward and both events happen once
            // per sleep. Success is posted on falling asleep, not on waking.
            services.ProcessSleepRewards();
            m_interest = RegisterLookInterest(kInterestNone);
            m_state = 4;
            Post(kEventStarted, GetKind());
            Post(kEventSucceeded, GetKind());
            // A timer that already exists is kept, not started over.
            if (!services.HasSleepTimer())
                services.StartSleepTimer(g_sleepTime);
        }
        break;
    case 4: {
        services.SuppressDrive(DriveMode::Bit(DriveMode::kDriveSplitBody));
        // Time counts towards the interval only while the sleeping idle is the main state.
        if (!InMain(Flag::kSleepingIdle))
            break;
        m_animationTimer += dt;
        // The shared list may have changed since OnActivate, so the index is wrapped by the
        // current count. With 5 entries, index 4 plays the last one and the next index is (4 + 1)
        // % 5 = 0.
        const size_t count = g_sleepVariations.size();
        if (m_animationTimer >= g_timeBetweenSleepAnimations && count > 0) {
            m_animationTimer = 0.0f;
            services.SetParameter("ControlParameters|IdleType",
                                  static_cast<float>(g_sleepVariations[static_cast<size_t>(m_variationIndex) % count]));
            Send("IdleVariant");
            m_variationIndex = static_cast<int32_t>((static_cast<size_t>(m_variationIndex) + 1) % count);
        }
        break;
    }
    case 5:
        // "Stop" is repeated until the network leaves the sleeping idle; between that and the idle
        // nothing is sent and the state holds.
        if (InMain(Flag::kSleepingIdle)) {
            Send("Stop");
            ReleaseInterest(m_interest);
            EndTimerEarly();
        } else if (InMain(Flag::kIdle)) {
            m_state = 6;
        }
        break;
    default:
        SetDone();
        break;
    }
    SetStarted(true);
}

void Routine_Sleep::OnStopRequested()
{
    // Before lying down (states 2 and 1) there is nothing to wake from, so the routine goes
    // straight to done. From state 3 on it must pass through 5 to bring the network back to its
    // idle.
    if (m_state < 3 && m_state != 0) {
        Services().StopNavigator();
        m_state = 6;
    } else if (m_state < 6) {
        m_state = 5;
    }
}

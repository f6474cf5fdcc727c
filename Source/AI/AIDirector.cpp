#include "AIDirector.h"

#include "AIHelpers.h"
#include "CharacterNavigator.h"
#include "GameWorld.h"
#include "JsonHelpers.h"
#include "TavDebug.h"
#include "TavDevice.h"
#include "TavJSON.h"

#include "QMP/Quat.h"

#include <algorithm>
#include <cmath>

namespace {

// Sampled event values that switch the controller's alternate filter.
constexpr int32_t kEventFilterOn = 39;
constexpr int32_t kEventFilterOff = 38;

// Animation-state flags the selection reads.
constexpr uint32_t kFlagTickle = 74;
constexpr uint32_t kFlagOutOfAction = 41;
constexpr uint32_t kFlagSkating = 126;

// The ObjectInteract routine's step that takes over at once.
constexpr int32_t kObjectInteractTakeOver = 3;

// The distance within which a stacked routine's target counts as "at" a
// position.
constexpr float kTargetAtDistance = 0.01f;

QMP::Vector3 WithW(const QMP::Vector3& v, float w)
{
    return QMP::Vector3(v.x, v.y, v.z, w);
}

} // namespace

// --- Positioning.

const char* const TumboPositioning::kDistanceKeys[kNumDistances] = {
    "OnBoardingZFromCamera",        "DefaultMinZFromCamera", "DefaultMaxZFromCamera",
    "TapScreenZFromCamera",         "HighFiveZFromCamera",   "DefaultDepthFromCameraForObjectPlacement",
    "DefaultXOffsetFromCameraForObjectPlacement"};

int32_t TumboPositioning::Read(const TavJSONValue* root, bool reportMissing)
{
    int32_t taken = 0;
    char key[96];
    auto readFloat = [&](const char* name, float* out) {
        if (JsonHelpers::GetFloat(root, name, out)) {
            ++taken;
            return;
        }
        if (reportMissing)
            TavDebug::Printf("TumboPositioning: \"%s\" is missing; the built-in value is kept", name);
    };
    auto readVector = [&](const char* name, QMP::Vector3* out) {
        float v[3];
        if (JsonHelpers::GetVector3(root, name, v)) {
            *out = QMP::Vector3(v[0], v[1], v[2], 1.0f);
            ++taken;
            return;
        }
        if (reportMissing)
            TavDebug::Printf("TumboPositioning: \"%s\" is missing; the built-in value is kept", name);
    };
    readFloat("MinDeviceXResolution", &minDeviceX);
    readFloat("MinDeviceYResolution", &minDeviceY);
    readFloat("MaxDeviceXResolution", &maxDeviceX);
    readFloat("MaxDeviceYResolution", &maxDeviceY);
    readVector("EntryPosition_deviceMin", &entryMin);
    readVector("EntryPosition_deviceMax", &entryMax);
    for (int32_t i = 0; i < kNumDistances; ++i) {
        std::snprintf(key, sizeof key, "%s_deviceMin", kDistanceKeys[i]);
        readFloat(key, &distanceMin[i]);
        std::snprintf(key, sizeof key, "%s_deviceMax", kDistanceKeys[i]);
        readFloat(key, &distanceMax[i]);
    }
    return taken;
}

int32_t TumboPositioning::Load(const char* path)
{
    TavJSON document;
    if (!path || !JsonHelpers::LoadFile(path, &document, 0, nullptr) || !document.GetRoot()) {
        TavDebug::Printf("TumboPositioning: \"%s\" could not be read; the built-in values are used",
                         path ? path : "");
        return 0;
    }
    Read(document.GetRoot(), true);
    return 1;
}

float TumboPositioning::BlendFactor(float aspect) const
{
    const float aMin = minDeviceX / minDeviceY;
    const float aMax = maxDeviceX / maxDeviceY;
    const float t = (aspect - aMin) / (aMax - aMin);
    if (std::isnan(t) || t < 0.0f)
        return 0.0f;
    return t > 1.0f ? 1.0f : t;
}

void AIDirector::ApplyAspectRatio(float aspect)
{
    const float t = m_positioning.BlendFactor(aspect);
    const QMP::Vector3& a = m_positioning.entryMin;
    const QMP::Vector3& b = m_positioning.entryMax;
    m_placement.entryPosition =
        QMP::Vector3(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z), 1.0f);
    for (int32_t i = 0; i < TumboPositioning::kNumDistances; ++i)
        m_placement.distance[i] =
            m_positioning.distanceMin[i] + t * (m_positioning.distanceMax[i] - m_positioning.distanceMin[i]);
}

// --- Life cycle.

AIDirector::AIDirector(Tumbo* character, AIDirectorSenses& senses, const char* positioningPath, float aspect)
    : m_character(character), m_senses(senses)
{
    if (positioningPath)
        m_positioning.Load(positioningPath);
    if (aspect < 0.0f) {
        const int32_t width = TavDevice::GetScreenWidth();
        const int32_t height = TavDevice::GetScreenHeight();
        aspect = static_cast<float>(width) / static_cast<float>(height);
    }
    ApplyAspectRatio(aspect);
}

AIDirector::~AIDirector()
{
    Shutdown();
    if (m_ownsSenses)
        delete &m_senses;
}

void AIDirector::Initialise()
{
    m_routines.reserve(kNumRoutines);
    if (m_hooks.routineMaker && m_routines.empty())
        m_hooks.routineMaker->CreateRoutines(*this);
    Reset();
}

void AIDirector::StopNavigator()
{
    if (m_navigator)
        m_navigator->Stop();
}

void AIDirector::EndOfRun()
{
    StopNavigator();
    m_previousKind = m_currentKind;
    m_previous = m_current;
    m_currentKind = -1;
    m_current = nullptr;
}

void AIDirector::Reset()
{
    if (AIRoutine* routine = m_current) {
        if (routine->HasStarted() && !routine->IsStopRequested())
            routine->RequestStop();
        routine->Deactivate();
        if (m_current == routine)
            EndOfRun();
        RemoveFromStack(routine);
    }
    m_stackCount = 0;
    PushRoutine(RoutineKind::kIdle);
    StopNavigator();
}

void AIDirector::Shutdown()
{
    m_current = m_previous = nullptr;
    m_currentKind = m_previousKind = -1;
    m_stackCount = 0;
    // Each routine unregisters itself as it goes.
    while (!m_routines.empty()) {
        AIRoutine* routine = m_routines.back();
        delete routine;
        if (!m_routines.empty() && m_routines.back() == routine)
            m_routines.pop_back();
    }
}

// --- Per frame.

void AIDirector::Update(float dt)
{
    if (m_senses.HasSampledEvent(kEventFilterOn))
        m_senses.SetAlternateCollisionFilter(true);
    else if (m_senses.HasSampledEvent(kEventFilterOff))
        m_senses.SetAlternateCollisionFilter(false);
    m_activatedThisFrame = 0;
    m_deferredLogged = false;
    SelectRoutine();
    UpdateRoutines(dt);
}

bool AIDirector::Start(AIRoutine* routine)
{
    const int32_t kind = routine->GetKind();
    const uint64_t bit = kind >= 0 && kind < 64 ? (uint64_t{1} << kind) : 0;
    if (m_activatedThisFrame & bit) {
        if (!m_deferredLogged)
            TavDebug::Printf("AIDirector: %s would start a second time this frame; it waits for the next",
                             AIHelpers::GetRoutineKindName(kind));
        m_deferredLogged = true;
        return false;
    }
    m_activatedThisFrame |= bit;
    StopNavigator();
    m_currentKind = kind;
    m_current = routine;
    routine->Activate();
    return true;
}

void AIDirector::SelectRoutine()
{
    AIRoutine* candidate = nullptr;
    if (AIRoutine* trampoline = GetRoutine(RoutineKind::kTrampoline); trampoline && trampoline->WantsToRun())
        candidate = trampoline;
    if (!candidate && m_senses.HasUnionFlag(kFlagTickle) && m_hooks.game &&
        m_hooks.game->TickleInteractionCount() > 0)
        candidate = RequestBeingTickled();
    if (!candidate) {
        AIRoutine* interact = GetRoutine(RoutineKind::kObjectInteract);
        if (interact && interact->IsActive() && interact->GetState() == kObjectInteractTakeOver)
            candidate = interact;
    }
    if (!candidate && m_currentKind != RoutineKind::kRecovery) {
        if (m_senses.HasUnionFlag(kFlagOutOfAction))
            candidate = RequestRecovery(-1.0f, -1.0f, -1.0f);
        if (!candidate && m_currentKind != RoutineKind::kSkating && m_senses.HasUnionFlag(kFlagSkating))
            candidate = RequestSkating();
    }
    if (!candidate || candidate == m_current)
        return;
    const int32_t kind = candidate->GetKind();
    if (kind >= 0 && kind < 64 && (m_activatedThisFrame & (uint64_t{1} << kind)))
        return;
    if (AIRoutine* running = m_current) {
        running->Deactivate();
        if (m_current == running)
            EndOfRun();
        RemoveFromStack(running);
    }
    MoveToTop(candidate);
    Start(candidate);
}

void AIDirector::EndRoutine(AIRoutine* routine)
{
    RemoveFromStack(routine);
    routine->Deactivate();
    if (m_current == routine)
        EndOfRun();
    RemoveFromStack(routine);
}

void AIDirector::UpdateRoutines(float dt)
{
    for (AIRoutine* routine : m_routines)
        routine->CallBackgroundUpdate(dt);
    AIRoutine* top = m_stackCount > 0 ? m_stack[m_stackCount - 1] : nullptr;
    if (m_current && m_current != top && m_current->HasStarted() && !m_current->IsStopRequested())
        m_current->RequestStop();
    for (;;) {
        if (!m_current) {
            if (m_stackCount == 0 || !Start(m_stack[m_stackCount - 1]))
                return;
        }
        AIRoutine* routine = m_current;
        routine->CallUpdate(dt);
        if (!routine->IsDone() && !routine->IsInterrupted())
            return;
        EndRoutine(routine);
    }
}

void AIDirector::UpdateSupport()
{
    if (AIRoutine* trampoline = GetRoutine(RoutineKind::kTrampoline))
        trampoline->OnCharacterSupportUpdate();
}

void AIDirector::RequestStopCurrentRoutine()
{
    if (m_current && !m_current->IsStopRequested())
        m_current->RequestStop();
}

// --- Queries and notifications.

AIRoutine* AIDirector::GetRoutine(int32_t kind) const
{
    for (AIRoutine* routine : m_routines)
        if (routine->GetKind() == kind)
            return routine;
    return nullptr;
}

bool AIDirector::IsRoutineStacked(int32_t kind) const
{
    for (int32_t i = 0; i < m_stackCount; ++i)
        if (m_stack[i]->GetKind() == kind)
            return true;
    return false;
}

bool AIDirector::IsRoutineTargetAt(const QMP::Vector3& position) const
{
    for (int32_t i = 0; i < m_stackCount; ++i) {
        const QMP::Vector3* target = m_stack[i]->GetTargetPosition();
        if (target && AIHelpers::IsWithinDistanceXZ(*target, position, kTargetAtDistance))
            return true;
    }
    return false;
}

bool AIDirector::CurrentRoutineHandlesGesture(int32_t gesture) const
{
    return m_current && m_current->HandlesGesture(gesture);
}

void AIDirector::NotifyObjectRemoved(DynamicObject* object)
{
    for (AIRoutine* routine : m_routines)
        routine->OnObjectRemoved(object);
}

void AIDirector::NotifyActiveMinigame(int32_t message, const int32_t* values, int32_t count)
{
    if (m_hooks.game)
        m_hooks.game->TellMinigame(message, values, count);
}

void AIDirector::RegisterRoutine(AIRoutine* routine)
{
    if (routine && std::find(m_routines.begin(), m_routines.end(), routine) == m_routines.end())
        m_routines.push_back(routine);
}

void AIDirector::UnregisterRoutine(AIRoutine* routine)
{
    const auto it = std::find(m_routines.begin(), m_routines.end(), routine);
    if (it != m_routines.end())
        m_routines.erase(it);
    // A routine that goes away leaves no pointer behind.
    for (int32_t i = StackIndex(routine); i >= 0; i = StackIndex(routine)) {
        std::copy(m_stack + i + 1, m_stack + m_stackCount, m_stack + i);
        --m_stackCount;
    }
    if (m_current == routine) {
        m_current = nullptr;
        m_currentKind = -1;
    }
    if (m_previous == routine)
        m_previous = nullptr;
}

// --- The stack.

int32_t AIDirector::StackIndex(const AIRoutine* routine) const
{
    for (int32_t i = 0; i < m_stackCount; ++i)
        if (m_stack[i] == routine)
            return i;
    return -1;
}

void AIDirector::MoveToTop(AIRoutine* routine)
{
    if (!routine)
        return;
    const int32_t at = StackIndex(routine);
    if (at >= 0) {
        std::copy(m_stack + at + 1, m_stack + m_stackCount, m_stack + at);
        --m_stackCount;
    }
    if (m_stackCount < kStackCapacity)
        m_stack[m_stackCount++] = routine;
}

void AIDirector::PushRoutine(int32_t kind)
{
    MoveToTop(GetRoutine(kind));
}

void AIDirector::RemoveFromStack(AIRoutine* routine)
{
    if (m_stackCount <= 1)
        return;
    const int32_t at = StackIndex(routine);
    if (at < 0)
        return;
    if (routine->GetKind() != RoutineKind::kIdle) {
        std::copy(m_stack + at + 1, m_stack + m_stackCount, m_stack + at);
        --m_stackCount;
        return;
    }
    // Idle stays: what lies below it moves, in order, to the top, so that
    // Idle becomes the bottom entry.
    std::rotate(m_stack, m_stack + at, m_stack + m_stackCount);
}

bool AIDirector::CancelRoutine(int32_t kind, bool immediate)
{
    AIRoutine* routine = GetRoutine(kind);
    const int32_t at = StackIndex(routine);
    if (at < 0)
        return false;
    if (immediate)
        RemoveFromStack(routine);
    else if (at > 0)
        std::rotate(m_stack, m_stack + at, m_stack + m_stackCount);
    if (routine == m_current && routine->HasStarted()) {
        if (!routine->IsStopRequested())
            routine->RequestStop();
        return true;
    }
    return false;
}

// --- Requests.

AIRoutine* AIDirector::Push(int32_t kind, const RoutineRequest& request)
{
    AIRoutine* routine = GetRoutine(kind);
    if (!routine)
        return nullptr;
    routine->Prepare(request);
    MoveToTop(routine);
    return routine;
}

AIRoutine* AIDirector::PushAt(int32_t kind, const QMP::Vector3& position, const QMP::Vector3& direction)
{
    RoutineRequest request;
    request.position = WithW(position, 1.0f);
    request.direction = WithW(direction, 1.0f);
    return Push(kind, request);
}

AIRoutine* AIDirector::RequestRecovery(float a, float b, float c)
{
    RoutineRequest request;
    request.values[0] = a;
    request.values[1] = b;
    request.values[2] = c;
    return Push(RoutineKind::kRecovery, request);
}

AIRoutine* AIDirector::RequestBeingTickled()
{
    return Push(RoutineKind::kBeingTickled, RoutineRequest());
}

AIRoutine* AIDirector::RequestInterestingObject(DynamicObject* object)
{
    RoutineRequest request;
    request.object = object;
    return Push(RoutineKind::kInterestingObject, request);
}

AIRoutine* AIDirector::RequestPanic(const QMP::Vector3&, const QMP::Vector3&, int32_t mode)
{
    RoutineRequest request;
    request.values[0] = 3.0f;
    request.mode = mode;
    return Push(RoutineKind::kPanic, request);
}

AIRoutine* AIDirector::RequestSleep(const QMP::Vector3& direction)
{
    AIRoutine* routine = GetRoutine(RoutineKind::kSleep);
    if (!routine)
        return nullptr;
    MoveToTop(routine);
    float position[3];
    float orientation[4];
    GameWorld::GetSleepingBagTransform(position, orientation);
    const QMP::Quat bag(orientation[0], orientation[1], orientation[2], orientation[3]);
    RoutineRequest request;
    request.position = QMP::Vector3(position[0], position[1], position[2], 1.0f);
    request.direction = bag.rotateVector(direction);
    routine->Prepare(request);
    return routine;
}

AIRoutine* AIDirector::RequestTrampoline(DynamicObject* trampoline)
{
    AIRoutine* routine = GetRoutine(RoutineKind::kTrampoline);
    if (routine && routine->IsActive())
        return routine;
    RoutineRequest request;
    request.object = trampoline;
    return Push(RoutineKind::kTrampoline, request);
}

AIRoutine* AIDirector::RequestMeditate(const QMP::Vector3& position, const QMP::Vector3& direction)
{
    return PushAt(RoutineKind::kMeditate, position, direction);
}

AIRoutine* AIDirector::RequestSneeze()
{
    return Push(RoutineKind::kSneeze, RoutineRequest());
}

AIRoutine* AIDirector::RequestOpenFloorTraining()
{
    return Push(RoutineKind::kOpenFloorTraining, RoutineRequest());
}

AIRoutine* AIDirector::RequestPunchBag(DynamicObject* bag)
{
    if (m_currentKind == RoutineKind::kBored)
        return nullptr;
    RoutineRequest request;
    request.object = bag;
    return Push(RoutineKind::kPunchBag, request);
}

AIRoutine* AIDirector::RequestHitDynamicObject(DynamicObject* const* candidates, int32_t count)
{
    if (m_currentKind == RoutineKind::kPunchBag || m_currentKind == RoutineKind::kDummy ||
        m_currentKind == RoutineKind::kBored)
        return nullptr;
    RoutineRequest request;
    request.candidates = candidates;
    request.count = count;
    return Push(RoutineKind::kHitDynamicObject, request);
}

AIRoutine* AIDirector::RequestDeflect()
{
    return Push(RoutineKind::kDeflect, RoutineRequest());
}

AIRoutine* AIDirector::RequestDummy(DynamicObject* dummy)
{
    AIRoutine* routine = GetRoutine(RoutineKind::kDummy);
    RoutineRequest request;
    request.object = dummy;
    if (!routine || routine->IsActive() || !routine->Accepts(request))
        return routine;
    return Push(RoutineKind::kDummy, request);
}

AIRoutine* AIDirector::RequestHighFive()
{
    return Push(RoutineKind::kHighFive, RoutineRequest());
}

AIRoutine* AIDirector::RequestTapScreen()
{
    return Push(RoutineKind::kTapScreen, RoutineRequest());
}

AIRoutine* AIDirector::RequestPressups(const QMP::Vector3& position, const QMP::Vector3& direction)
{
    return PushAt(RoutineKind::kPressups, position, direction);
}

AIRoutine* AIDirector::RequestInvestigate()
{
    return Push(RoutineKind::kInvestigate, RoutineRequest());
}

AIRoutine* AIDirector::RequestScrubFloor(const QMP::Vector3& position, const QMP::Vector3& direction)
{
    return PushAt(RoutineKind::kScrubFloor, position, direction);
}

AIRoutine* AIDirector::RequestCustomize(const QMP::Vector3& position)
{
    if (m_currentKind != RoutineKind::kIdle)
        return nullptr;
    RoutineRequest request;
    request.position = position;
    request.direction = QMP::Vector3(0.0f, 0.0f, 1.0f, 0.0f);
    return Push(RoutineKind::kCustomize, request);
}

AIRoutine* AIDirector::RequestObjectInteract(DynamicObject* object)
{
    RoutineRequest request;
    request.object = object;
    return Push(RoutineKind::kObjectInteract, request);
}

AIRoutine* AIDirector::RequestCelebrate(const QMP::Vector3& position, const QMP::Vector3& direction)
{
    RoutineRequest request;
    request.position = position;
    request.direction = direction;
    return Push(RoutineKind::kCelebrate, request);
}

AIRoutine* AIDirector::RequestOnHighPlace()
{
    return Push(RoutineKind::kOnHighPlace, RoutineRequest());
}

AIRoutine* AIDirector::RequestYoga()
{
    return Push(RoutineKind::kYoga, RoutineRequest());
}

AIRoutine* AIDirector::RequestBackflip(const QMP::Vector3& position, const QMP::Vector3& direction)
{
    return PushAt(RoutineKind::kBackflip, position, direction);
}

AIRoutine* AIDirector::RequestSkating()
{
    return Push(RoutineKind::kSkating, RoutineRequest());
}

AIRoutine* AIDirector::RequestCustomBehaviour()
{
    return Push(RoutineKind::kCustomBehaviour, RoutineRequest());
}

AIRoutine* AIDirector::RequestMoveTo(const QMP::Vector3& position, const QMP::Vector3& facing, bool run, float,
                                     float duration)
{
    AIRoutine* idle = GetRoutine(RoutineKind::kIdle);
    RoutineRequest request;
    request.operation = RoutineRequest::kMoveTo;
    request.position = position;
    request.direction = facing;
    request.duration = duration;
    request.run = run;
    if (!idle || !idle->Accepts(request))
        return nullptr;
    idle->Prepare(request);
    MoveToTop(idle);
    if (AIRoutine* highPlace = GetRoutine(RoutineKind::kOnHighPlace)) {
        RoutineRequest target;
        target.operation = RoutineRequest::kHighPlaceTarget;
        target.position = position;
        highPlace->Prepare(target);
    }
    return idle;
}

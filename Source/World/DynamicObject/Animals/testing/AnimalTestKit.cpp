/*
 * Answers the animals' behaviour code from plain fields that a test sets, and logs what that code
 * asks for in counters, vectors and a text trace. Animal, held items, manager and recording states
 * can share one trace, so the order of calls across them can be compared as a list of strings. The
 * later part builds a small species machine: Initialise builds it when `buildSpecies` is set, and
 * the Request methods then address its states by index. Those indices must agree with the order in
 * which BuildTestSpecies adds the states.
 */
#include "AnimalTestKit.h"

#include "AI/AnimalFsm.h"
#include "AI/AnimalBehaviourComposites.h"
#include "AI/AnimalFsmStateAnimation.h"
#include "AI/AnimalFsmStateGoToTarget.h"
#include "AI/AnimalFsmStates.h"
#include "AI/AnimalReactionStates.h"
#include "TavString.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

bool Contains(const std::vector<TavHashId>& labels, TavHashId label)
{
    return std::find(labels.begin(), labels.end(), label) != labels.end();
}

// Without a trace the line is dropped, so a test that doesn't compare call order can leave the
// pointer null. The trace belongs to the test and must outlive whatever writes to it.
void Note(AnimalTrace* trace, std::string line)
{
    if (trace)
        trace->push_back(std::move(line));
}

} // namespace

bool TestEntity::HasLabel(TavHashId label) const
{
    return Contains(labels, label);
}

// On false both outputs keep what the caller had in them.
bool TestEntity::GetWorldBounds(QMP::Vector3& outCentre, QMP::Vector3& outSize) const
{
    if (!hasPhysics)
        return false;
    outCentre = boundsCentre;
    outSize = boundsSize;
    return true;
}

// The kind is also the first label, so HasLabel(kind) holds from the start. Removing that label
// later doesn't change GetKind.
TestAnimal::TestAnimal(const char* inKind) : kind(inKind)
{
    labels.push_back(kind);
}

bool TestAnimal::HasLabel(TavHashId label) const
{
    return Contains(labels, label);
}

// The centre is the physics root, not the character position, so a test can set the two apart and
// see which one the behaviour used.
bool TestAnimal::GetWorldBounds(QMP::Vector3& outCentre, QMP::Vector3& outSize) const
{
    if (!hasPhysics)
        return false;
    outCentre = rootPosition;
    outSize = boundsSize;
    return true;
}

// Removes the first match only: a label added twice is still carried once afterwards, which
// CountLabel shows. A label the animal lacks is ignored.
void TestAnimal::RemoveLabel(TavHashId label)
{
    auto it = std::find(labels.begin(), labels.end(), label);
    if (it != labels.end())
        labels.erase(it);
}

// Forces w to 1 whatever the caller passes, as in the field's initial value. The physics root
// stays where it is.
void TestAnimal::SetCharacterPosition(const QMP::Vector3& position)
{
    characterPosition = position;
    characterPosition.w = 1.0f;
}

void TestAnimal::SetCharacterOrientation(const QMP::Quat& orientation)
{
    characterOrientation = orientation;
}

bool TestAnimal::GetFirstActorMotion(AnimalActorMotion& outMotion) const
{
    if (!hasActor)
        return false;
    outMotion = motion;
    return true;
}

// Resets the linear velocity only; the rest of `motion` stays as the test set it.
void TestAnimal::StopMoving()
{
    ++stopMovingCalls;
    motion.linearVelocity = QMP::Vector3();
}

// Both vectors grow by one per request, so the same index in each describes the same request. A
// first value of 0 can mean either no setting or a setting of 0.
void TestAnimal::SendAnimationRequest(const AnimationRequest& request)
{
    sentRequests.push_back(request.GetRequest());
    sentFirstValues.push_back(request.GetSettings().IsEmpty() ? 0.0f : request.GetSettings()[0].value);
    Note(trace, "send " + std::to_string(request.GetRequest()));
}

bool TestAnimal::IsNodeFlagSet(int32_t index) const
{
    // The 16 flag bytes hold indices 0 to 127. Others, such as the -1 passed to MakeRequest, read
    // as not set.
    if (index < 0 || index >= static_cast<int32_t>(sizeof flags * 8))
        return false;
    return (flags[index / 8] >> (index % 8)) & 1;
}

void TestAnimal::SetFlag(int32_t index, bool set)
{
    // Same layout as IsNodeFlagSet: index 10 is bit 2 of byte 1, so setting it ORs 4 into
    // flags[1].
    const uint8_t bit = static_cast<uint8_t>(1u << (index % 8));
    if (set)
        flags[index / 8] |= bit;
    else
        flags[index / 8] &= static_cast<uint8_t>(~bit);
}

int TestAnimal::CountLabel(const char* label) const
{
    return static_cast<int>(std::count(labels.begin(), labels.end(), TavHashId(label)));
}

// Writes the event's numeric id, so a test builds the expected line from the hash of the event
// name.
void TestAnimal::PlayAudioEvent(TavHashId event)
{
    Note(trace, "play " + std::to_string(event.GetId()));
}

void TestAnimal::StopAudioEvent(TavHashId event)
{
    Note(trace, "stop " + std::to_string(event.GetId()));
}

QMP::Quat TestAnimal::GetTargetRotation(const QMP::Vector3& target) const
{
    return AnimalFacingTowards(characterPosition, characterOrientation, target);
}

bool TestAnimal::SubstituteTexture(const char* original, const char* replacement)
{
    const auto has = [this](const char* name) { return std::find(textures.begin(), textures.end(), name) != textures.end(); };
    // Both names must be among the model's textures; otherwise nothing is recorded and the caller
    // gets false.
    if (!has(original) || !has(replacement))
        return false;
    substitutions.push_back(std::string(original) + ">" + replacement);
    return true;
}

void TestAnimal::RemoveTextureSubstitution(const char* original)
{
    // The ">" is part of the prefix so that removing "body" leaves "body2>wet" alone. Every
    // substitution of that original goes, not just the latest.
    const std::string prefix = std::string(original) + ">";
    std::erase_if(substitutions, [&](const std::string& s) { return s.rfind(prefix, 0) == 0; });
}

// Logs the position even when `itemToSpawn` is null, so refused spawns are counted too. Repeated
// calls hand out the same item.
AnimalDroppedItem* TestWorld::SpawnResourceItem(AnimalBody*, const QMP::Vector3& position)
{
    spawnedAt.push_back(position);
    return itemToSpawn;
}

bool TestWorld::GetMainCamera(QMP::Vector3& outPosition, QMP::Quat& outOrientation, float& outFieldOfView,
                              float& outAspect) const
{
    if (!hasCamera)
        return false;
    outPosition = cameraPosition;
    outOrientation = cameraOrientation;
    outFieldOfView = cameraFieldOfView;
    outAspect = cameraAspect;
    return true;
}

// The request takes effect at once: with a camera, GetMainCameraStateIndex answers a non-negative
// index straight away. Index 3 with a stop is logged as "3!", without one as "3".
void TestWorld::RequestMainCameraState(int32_t index, bool stopCamera)
{
    cameraRequests.push_back(std::to_string(index) + (stopCamera ? "!" : ""));
    cameraState = index;
}

TargetVolume* TestWorld::FindTargetVolume(const char* name) const
{
    for (const auto& [volumeName, volume] : volumes)
        if (volumeName == name)
            return volume;
    return nullptr;
}

// The id is the number of timers started so far: 1 for the first, 2 for the second. Starting one
// doesn't make FindEventTimer find it, since that answers from `timerName`.
int32_t TestWorld::StartEventTimer(int32_t kind, const char* name, int32_t seconds)
{
    startedTimers.push_back(std::to_string(kind) + ":" + name + ":" + std::to_string(seconds));
    return static_cast<int32_t>(startedTimers.size());
}

uint32_t TestWorld::FindPath(const AnimalBody*, const QMP::Vector3& from, const QMP::Vector3& target,
                             QMP::Vector3* outPoints, uint32_t capacity) const
{
    ++pathQueries;
    lastPathFrom = from;
    lastPathTarget = target;
    // A path longer than the caller's buffer is cut off: five points with a capacity of three
    // writes three and returns 3. An empty path returns 0 and leaves the buffer untouched.
    const uint32_t count = std::min<uint32_t>(capacity, static_cast<uint32_t>(path.size()));
    for (uint32_t i = 0; i < count; ++i)
        outPoints[i] = path[i];
    return count;
}

AnimalBody* TestWorld::FindAnimalByKey(TavHashId key) const
{
    for (AnimalBody* animal : animals) {
        if (animal->GetKind() == key)
            return animal;
    }
    return nullptr;
}

// Null means either that the other side is the level or that the contact doesn't involve this
// entity; TouchesLevel tells the two apart.
const AnimalWorldEntity* TestWorld::GetContactOther(uint32_t index, const AnimalWorldEntity* entity) const
{
    const auto& contact = contacts[index];
    if (contact.first == entity)
        return contact.second;
    if (contact.second == entity)
        return contact.first;
    return nullptr;
}

// The level is the null side of a contact, in either position, so AddContact(animal, nullptr) and
// AddContact(nullptr, animal) both count.
bool TestWorld::TouchesLevel(const AnimalWorldEntity* entity) const
{
    for (const auto& contact : contacts) {
        if ((contact.first == entity && !contact.second) || (contact.second == entity && !contact.first))
            return true;
    }
    return false;
}

// Depends on `character`, while the head position and routine kind depend on `hasPlayer`; a test
// that needs all three sets both.
bool TestWorld::GetCharacterHipPosition(QMP::Vector3& outPosition) const
{
    if (!character)
        return false;
    outPosition = hip;
    return true;
}

bool TestWorld::GetCharacterHeadPosition(QMP::Vector3& outPosition) const
{
    if (!hasPlayer)
        return false;
    outPosition = head;
    return true;
}

bool TestWorld::GetPlayerRoutineKind(int32_t& outKind) const
{
    if (!hasPlayer)
        return false;
    outKind = routineKind;
    return true;
}

int32_t TestWorld::CountAttachedBalloons([[maybe_unused]] const AnimalBody* animal) const
{
    return balloons;
}

// Knows one timer, of kind 3, and answers the fixed id 7 for it. The emptiness check keeps an
// unset `timerName` from matching an empty name.
int32_t TestWorld::FindEventTimer(int32_t kind, const char* name) const
{
    return kind == 3 && !timerName.empty() && timerName == name ? 7 : -1;
}

float TestWorld::GetTimeRemaining([[maybe_unused]] int32_t timer) const
{
    return timerRemaining;
}

// A negative `cameraState`, the initial value, stands for a camera without a current state and
// fails like a missing camera.
bool TestWorld::GetMainCameraStateIndex(int32_t& outIndex) const
{
    if (!hasCamera || cameraState < 0)
        return false;
    outIndex = cameraState;
    return true;
}

bool TestWorld::ClassifyInCameraView([[maybe_unused]] const AnimalBody* animal, float fieldOfViewFactor,
                                     int32_t& outClass) const
{
    if (!hasCamera)
        return false;
    // Stored only when there is a camera, so after a failed call the field still holds the factor
    // of an earlier one.
    lastFieldOfViewFactor = fieldOfViewFactor;
    outClass = viewClass;
    return true;
}

void TestHeldItems::Update()
{
    Note(trace, "held update");
}

void TestHeldItems::DestroyHeldItems()
{
    Note(trace, "held destroy");
}

// Two fixed decimals keep the line comparable as text: slot 1 with 0.5 gives "drop 1 0.50".
void TestHeldItems::DropItem(int32_t slot, float countdown)
{
    char line[64];
    std::snprintf(line, sizeof line, "drop %d %.2f", slot, static_cast<double>(countdown));
    Note(trace, line);
}

RecordingState::RecordingState(const char* name, AnimalFsm* inMachine, AnimalTrace* inTrace)
    : AnimalFsmState(name, inMachine), trace(inTrace)
{
}

void RecordingState::Enter(FsmState* previous)
{
    // Noted before the base call, so anything the base call traces comes after this line. Exit and
    // LoadState keep the same order.
    Note(trace, std::string("enter ") + GetName());
    AnimalFsmState::Enter(previous);
}

int RecordingState::Update(float dt)
{
    ++updates;
    Note(trace, std::string("update ") + GetName());
    const int childResult = AnimalFsmState::Update(dt);
    // With a child machine the child's result decides and `updateResult` is ignored; the base
    // update runs in both cases.
    return child ? childResult : updateResult;
}

void RecordingState::Exit(FsmState* next)
{
    // The cast is unchecked, so `next` must be null or an AnimalFsmState.
    const auto* nextState = static_cast<AnimalFsmState*>(next);
    Note(trace, std::string("exit ") + GetName() + ">" + (nextState ? nextState->GetName() : "null"));
    AnimalFsmState::Exit(next);
}

bool RecordingState::LoadState(const TavDictionaryEntry* entry)
{
    Note(trace, std::string("load ") + GetName());
    return AnimalFsmState::LoadState(entry);
}

AnimationRequest MakeRequest(int32_t id, int32_t activeFlag, int32_t doneFlag, bool withSetting)
{
    AnimationRequest request;
    request.SetRequest(id);
    request.SetFlags(activeFlag, doneFlag);
    if (withSetting)
        request.AddControlParameter(3, 0.0f);
    return request;
}

TestAiManager::TestAiManager(AnimalBody* animal, AnimalTrace* inTrace) : AnimalAiManager(animal), trace(inTrace) {}

// With no name set, the caller's string is left as it was.
void TestAiManager::GetBehaviourTimerName(TavStringT* outName)
{
    if (!behaviourTimerName.empty())
        outName->AssignCString(behaviourTimerName.c_str());
}

AnimalFsmState* TestAiManager::CreateAnimationState(AnimalFsm* machine, const char* name)
{
    return AnimalFsmStateAnimation::Create(name, machine);
}

// A plain state stands in for turning, so the test species doesn't rotate the animal here. The
// go-and-stop state below is made the same way and ignores its distance.
AnimalFsmState* TestAiManager::CreateTurnToTargetState(AnimalFsm* machine, const char* name)
{
    return AnimalFsmState::Create(name, machine);
}

AnimalFsmState* TestAiManager::CreateGoToTargetAndStopState(AnimalFsm* machine, const char* name,
                                                            [[maybe_unused]] float number)
{
    return AnimalFsmState::Create(name, machine);
}

namespace {

// A walker whose path is its target point (the species' path finding is not
// part of the behaviour library).
class TestWalker : public AnimalFsmStateGoToTargetNoTurning {
public:
    using AnimalFsmStateGoToTargetNoTurning::AnimalFsmStateGoToTargetNoTurning;
    int Update(float dt) override
    {
        // Filled before the base update, so the walker has a point in the same frame its target is
        // set. With no target set the path stays empty.
        if (path.IsEmpty() && AnimalIsPointSet(target))
            AppendPoint(target);
        return AnimalFsmStateGoToTargetNoTurning::Update(dt);
    }
};

class TestAnimatedBehaviour : public AnimalFsmStateAnimatedBehaviour {
public:
    TestAnimatedBehaviour(AnimalFsm* machine, AnimalTrace* inTrace)
        : AnimalFsmStateAnimatedBehaviour(machine), trace(inTrace)
    {
    }
    // The result decides how long the state lasts: 1 finishes on the first update, 0 keeps it
    // running until something else moves the machine on.
    AnimalFsmState* Recording(AnimalFsm* machine, const char* name, int result)
    {
        auto* state = new RecordingState(name, machine, trace);
        state->updateResult = result;
        return state;
    }
    AnimalFsmState* CreateConfusedState(AnimalFsm* machine, const char* name) override
    {
        return Recording(machine, name, 1);
    }
    AnimalFsmState* CreateCasualActionsState(AnimalFsm* machine) override
    {
        return Recording(machine, "CasualActions", 0);
    }
    AnimalFsmState* CreateDropItemState(AnimalFsm* machine) override { return Recording(machine, "DropItem", 1); }
    AnimalFsmState* CreateDropXpOrbState(AnimalFsm* machine) override { return Recording(machine, "DropXpOrb", 1); }
    AnimalFsmState* CreateSleepingState(AnimalFsm* machine) override { return Recording(machine, "Sleeping", 0); }
    AnimalFsmState* CreatePokedState(AnimalFsm* machine) override { return Recording(machine, "Poked", 1); }
    AnimalFsmState* CreateScuttleState(AnimalFsm* machine, const char* name) override
    {
        return Recording(machine, name, 1);
    }
    AnimalTrace* trace;
};

// Both states keep RecordingState's default result of 1.
class TestPhysicalBehaviour : public AnimalFsmStatePhysicalBehaviour {
public:
    TestPhysicalBehaviour(AnimalFsm* machine, AnimalTrace* inTrace)
        : AnimalFsmStatePhysicalBehaviour(machine), trace(inTrace)
    {
    }
    AnimalFsmState* CreateCurlState(AnimalFsm* machine, const char* name) override
    {
        return new RecordingState(name, machine, trace);
    }
    AnimalFsmState* CreateUncurlState(AnimalFsm* machine, const char* name) override
    {
        return new RecordingState(name, machine, trace);
    }
    AnimalTrace* trace;
};

} // namespace

AnimalFsmState* TestAiManager::CreateGoToTargetWaypointsState(AnimalFsm* machine, const char* name, float number)
{
    auto* walker = new TestWalker(name, machine);
    // Initialise comes first, and the pace values are written after it so that they are the ones
    // that stand. The -1 flags give the pace request no flag that TestAnimal could report as set.
    walker->Initialise();
    walker->paceState->request = MakeRequest(kPaceRequest, -1, -1);
    walker->paceDistance = number;
    walker->paceDuration = 1.0f;
    walker->reachRadius = 0.3f;
    return walker;
}

AnimalFsmState* TestAiManager::CreateRandomActionFsm(AnimalFsm* machine, const char* name)
{
    AnimalFsmStateRandom* random = AnimalFsmStateRandom::Create(name, machine);
    random->child->SetStateCount(2);
    for (uint32_t i = 0; i < 2; ++i) {
        // The actions belong to the random state's own child machine, not to `machine`. Their
        // result of 0 replaces the default 1, which would finish each on its first update.
        auto* action = new RecordingState(i == 0 ? "Idle" : "Peck", random->child, trace);
        action->updateResult = 0;
        random->child->AddState(i, action);
    }
    return random;
}

// The state is initialised but not added to the machine; the caller does that.
AnimalFsmState* CreateTestPhysicalBehaviour(AnimalFsm* machine, AnimalTrace* trace)
{
    auto* physical = new TestPhysicalBehaviour(machine, trace);
    physical->Initialise();
    return physical;
}

// The state count is set before states are added, and the transitions come last because they need
// the states themselves. Static behaviour gets no transition here, so leaving it takes a request
// such as RequestAnimatedBehaviour.
void BuildTestSpecies(TestAiManager* manager)
{
    AnimalBody* animal = manager->GetAnimal();
    AnimalFsm* top = AnimalFsm::Create("Testbird", animal);
    manager->machine = top;
    top->SetStateCount(4);
    top->AddState(0, AnimalFsmStates::CreateEntrance(top));
    auto* animated = new TestAnimatedBehaviour(top, manager->trace);
    animated->Initialise();
    top->AddState(1, animated);
    auto* physical = new TestPhysicalBehaviour(top, manager->trace);
    physical->Initialise();
    top->AddState(2, physical);
    top->AddState(3, AnimalFsmStateStaticBehaviour::Create(top));
    top->AddTransition(top->GetState(0), animated, FsmStateTransition::Create(AnimalFsm::GetMemoryId(), false));
    top->AddTransition(physical, animated, FsmStateTransition::Create(AnimalFsm::GetMemoryId(), false));
}

int TestAiManager::RequestAnimatedBehaviour()
{
    return machine ? machine->RequestState(1, 1) : 0;
}

int TestAiManager::RequestPhysicalBehaviour()
{
    // Counted before the machine is checked, so a test without a machine can still see that the
    // request was made.
    ++physicalRequests;
    return machine ? machine->RequestState(2, 1) : 0;
}

int TestAiManager::RequestStaticBehaviour()
{
    return machine ? machine->RequestState(3, 1) : 0;
}

// Asks for sub-state 4 within top state 1 in a single request.
int TestAiManager::RequestResourceAction()
{
    return machine ? machine->RequestSubState(1, 4, 1) : 0;
}

int TestAiManager::RequestPhysicalBehaviourUnlessStatic()
{
    // The current state is checked for null first, so a machine that has none isn't taken for
    // static when GetState(3) is null too. A refusal returns before `physicalRequests` is raised.
    if (machine && machine->GetCurrentState() && machine->GetCurrentState() == machine->GetState(3))
        return 0;
    return RequestPhysicalBehaviour();
}

bool TestAiManager::Initialise()
{
    ++initialiseCalls;
    Note(trace, "initialise");
    // An existing machine is kept, so a second call raises the count and adds a trace line but
    // doesn't rebuild the species.
    if (buildSpecies && !machine)
        BuildTestSpecies(this);
    return true;
}

void TestAiManager::Deinitialise()
{
    Note(trace, "deinitialise");
}

void TestAiManager::UpdateSpecies([[maybe_unused]] float dt)
{
    Note(trace, "species update");
}

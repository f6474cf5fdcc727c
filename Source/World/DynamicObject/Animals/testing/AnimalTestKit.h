#pragma once

// Test machinery for the animals' behaviour: a scriptable animal (pose,
// physics, network flags, labels, a log of what it was asked), a scriptable
// world, a recording held-item manager and a state that writes its calls
// into a shared trace.

#include "AI/AnimalBody.h"
#include "AI/AnimalFsmState.h"
#include "AnimationRequest.h"

#include <algorithm>
#include <string>
#include <vector>

using AnimalTrace = std::vector<std::string>;

class TestEntity : public AnimalWorldEntity {
public:
    bool HasLabel(TavHashId label) const override;
    QMP::Vector3 GetPosition() const override { return position; }
    bool GetWorldBounds(QMP::Vector3& outCentre, QMP::Vector3& outSize) const override;
    bool IsDestroyed() const override { return destroyed; }

    std::vector<TavHashId> labels;
    QMP::Vector3 position;
    bool hasPhysics = true;
    QMP::Vector3 boundsCentre;
    QMP::Vector3 boundsSize;
    bool destroyed = false;
};

class TestAnimal : public AnimalBody {
public:
    explicit TestAnimal(const char* kind = "Testbird");
    virtual ~TestAnimal() = default;
    TestAnimal(const TestAnimal&) = delete;
    TestAnimal& operator=(const TestAnimal&) = delete;

    bool HasLabel(TavHashId label) const override;
    QMP::Vector3 GetPosition() const override { return characterPosition; }
    bool GetWorldBounds(QMP::Vector3& outCentre, QMP::Vector3& outSize) const override;
    TavHashId GetKind() const override { return kind; }
    void AddLabel(TavHashId label) override { labels.push_back(label); }
    void RemoveLabel(TavHashId label) override;
    QMP::Vector3 GetCharacterPosition() const override { return characterPosition; }
    QMP::Quat GetCharacterOrientation() const override { return characterOrientation; }
    void SetCharacterPosition(const QMP::Vector3& position) override;
    void SetCharacterOrientation(const QMP::Quat& orientation) override;
    QMP::Vector3 GetPhysicsRootPosition() const override { return rootPosition; }
    QMP::Quat GetPhysicsRootOrientation() const override { return rootOrientation; }
    void SetPhysicsRootPosition(const QMP::Vector3& position) override { rootPosition = position; }
    void SetPhysicsRootOrientation(const QMP::Quat& orientation) override { rootOrientation = orientation; }
    bool GetFirstActorMotion(AnimalActorMotion& outMotion) const override;
    void StopMoving() override;
    void ApplyForceToAllBodies(const QMP::Vector3& force) override { forces.push_back(force); }
    void SetTouchable(bool on) override { touchable = on; }
    void SetInPhysicsScene(bool on) override { inPhysicsScene = on; }
    void ResetNetworkState() override { ++networkResets; }
    const AnimNetworkCache* GetAnimationCache() const override { return cache; }
    bool HasSampledEvent(int32_t firstUserValue, int32_t secondUserValue) const override
    {
        for (const auto& [first, second] : sampledEvents)
            if ((firstUserValue == -1 || first == firstUserValue) && (secondUserValue == -1 || second == secondUserValue))
                return true;
        return false;
    }
    void SetDraggable(bool on) override { draggable = on; }
    bool SubstituteTexture(const char* original, const char* replacement) override;
    void RemoveTextureSubstitution(const char* original) override;
    float GetCollisionSphereRadius(uint32_t shapeIndex) const override { return shapeIndex == 0 ? sphereRadius : 0.0f; }
    void SendAnimationRequest(const AnimationRequest& request) override;
    bool IsNodeFlagSet(int32_t index) const override;
    void PlayAudioEvent(TavHashId event) override;
    void StopAudioEvent(TavHashId event) override;
    QMP::Quat GetTargetRotation(const QMP::Vector3& target) const override;
    AnimalWorld* GetWorld() const override { return world; }

    void SetFlag(int32_t index, bool set);
    // How many labels equal to `label` the animal carries.
    int CountLabel(const char* label) const;

    TavHashId kind;
    std::vector<TavHashId> labels;
    QMP::Vector3 characterPosition{0.0f, 0.0f, 0.0f, 1.0f};
    QMP::Quat characterOrientation;
    QMP::Vector3 rootPosition;
    QMP::Quat rootOrientation;
    bool hasActor = true;
    AnimalActorMotion motion;
    bool hasPhysics = true;
    QMP::Vector3 boundsSize{0.3f, 0.3f, 0.0f};
    bool touchable = true;
    bool inPhysicsScene = true;
    int networkResets = 0;
    const AnimNetworkCache* cache = nullptr;
    // This frame's sampled events (first and second user values).
    std::vector<std::pair<int32_t, int32_t>> sampledEvents;
    bool draggable = true;
    // The model's textures, and the substitutions made ("from>to").
    std::vector<std::string> textures;
    std::vector<std::string> substitutions;
    // The first shape's sphere radius; 0: no sphere.
    float sphereRadius = 0.0f;
    uint8_t flags[16] = {};
    // Requests sent, each with its first setting's value (0 without one).
    std::vector<int32_t> sentRequests;
    std::vector<float> sentFirstValues;
    std::vector<QMP::Vector3> forces;
    int stopMovingCalls = 0;
    AnimalTrace* trace = nullptr;
    AnimalWorld* world = nullptr;
};

class TestWorld : public AnimalWorld {
public:
    AnimalBody* FindAnimalByKey(TavHashId key) const override;
    uint32_t GetContactCount() const override { return static_cast<uint32_t>(contacts.size()); }
    const AnimalWorldEntity* GetContactOther(uint32_t index, const AnimalWorldEntity* entity) const override;
    bool TouchesLevel(const AnimalWorldEntity* entity) const override;
    uint32_t GetEntityCount() const override { return static_cast<uint32_t>(entities.size()); }
    const AnimalWorldEntity* GetEntity(uint32_t index) const override { return entities[index]; }
    const AnimalWorldEntity* GetCharacterEntity() const override { return character; }
    bool GetCharacterHipPosition(QMP::Vector3& outPosition) const override;
    bool GetCharacterHeadPosition(QMP::Vector3& outPosition) const override;
    bool GetPlayerRoutineKind(int32_t& outKind) const override;
    int32_t CountAttachedBalloons(const AnimalBody* animal) const override;
    int32_t FindEventTimer(int32_t kind, const char* name) const override;
    float GetTimeRemaining(int32_t timer) const override;
    int32_t GetActiveMinigameType() const override { return minigame; }
    bool GetMainCameraStateIndex(int32_t& outIndex) const override;
    bool ClassifyInCameraView(const AnimalBody* animal, float fieldOfViewFactor, int32_t& outClass) const override;
    bool IsFastForwarding() const override { return fastForward; }
    TargetVolume* FindTargetVolume(const char* name) const override;
    int32_t StartEventTimer(int32_t kind, const char* name, int32_t seconds) override;
    void DropResourceItem(AnimalBody* animal) override { drops.push_back(animal); }
    AnimalDroppedItem* SpawnResourceItem(AnimalBody* animal, const QMP::Vector3& position) override;
    QMP::Vector3 GetNavMeshPosition(const AnimalBody*) const override { return navPoint; }
    void PlayResourceAudio(AnimalBody*) override { ++resourceSounds; }
    AnimalDroppedItem* SpawnXpOrb(int32_t amount, const QMP::Vector3& position) override
    {
        orbAmounts.push_back(amount);
        spawnedAt.push_back(position);
        return itemToSpawn;
    }
    int32_t GetPlayerLevel() const override { return playerLevel; }
    bool GetMainCamera(QMP::Vector3& outPosition, QMP::Quat& outOrientation, float& outFieldOfView,
                       float& outAspect) const override;
    void RequestMainCameraState(int32_t index, bool stopCamera) override;
    void OfferPhotoBombStory(AnimalBody*) override { ++storiesOffered; }
    bool GetViewedMinigameZone(QMP::Vector3& outCentre, float& outRadius) const override
    {
        if (!hasZone)
            return false;
        outCentre = zoneCentre;
        outRadius = zoneRadius;
        return true;
    }
    // Answers `path`; counts the queries and keeps the last ends.
    uint32_t FindPath(const AnimalBody* animal, const QMP::Vector3& from, const QMP::Vector3& target,
                      QMP::Vector3* outPoints, uint32_t capacity) const override;

    // Contacts between two entities (either may be the level: null).
    void AddContact(const AnimalWorldEntity* a, const AnimalWorldEntity* b) { contacts.push_back({a, b}); }

    std::vector<AnimalBody*> animals;
    std::vector<std::pair<const AnimalWorldEntity*, const AnimalWorldEntity*>> contacts;
    std::vector<const AnimalWorldEntity*> entities;
    const AnimalWorldEntity* character = nullptr;
    QMP::Vector3 hip;
    QMP::Vector3 head;
    bool hasPlayer = false;
    int32_t routineKind = -1;
    int32_t balloons = 0;
    // One event timer: its name and seconds left; none when the name is empty.
    std::string timerName;
    float timerRemaining = 0.0f;
    int32_t minigame = 0;
    bool hasCamera = false;
    int32_t cameraState = -1;
    int32_t viewClass = 0;
    mutable float lastFieldOfViewFactor = 0.0f;
    bool fastForward = false;
    std::vector<std::pair<std::string, TargetVolume*>> volumes;
    // Timers started: "kind:name:seconds".
    std::vector<std::string> startedTimers;
    std::vector<AnimalBody*> drops;
    // What SpawnResourceItem hands out (null: nothing), and where it was asked.
    AnimalDroppedItem* itemToSpawn = nullptr;
    std::vector<QMP::Vector3> spawnedAt;
    QMP::Vector3 navPoint;
    int resourceSounds = 0;
    std::vector<int32_t> orbAmounts;
    int32_t playerLevel = 1;
    // The main camera (with hasCamera): pose and projection; the states
    // asked of its machine ("index" or "index!" when stopped first).
    QMP::Vector3 cameraPosition;
    QMP::Quat cameraOrientation;
    float cameraFieldOfView = 1.0f;
    float cameraAspect = 1.5f;
    std::vector<std::string> cameraRequests;
    int storiesOffered = 0;
    bool hasZone = false;
    QMP::Vector3 zoneCentre;
    float zoneRadius = 0.0f;
    std::vector<QMP::Vector3> path;
    mutable int pathQueries = 0;
    mutable QMP::Vector3 lastPathFrom;
    mutable QMP::Vector3 lastPathTarget;
};

// A laid item that records what it is told; its appear animation plays
// until `appearing` is cleared.
class TestItem : public AnimalDroppedItem {
public:
    bool IsVisible() const override { return visible; }
    void SetVisible(bool on) override { visible = on; }
    void SetInPhysicsScene(bool on) override { inScene = on; }
    void SetCollectable(bool on) override { collectable = on; }
    void PlayAppear() override
    {
        ++appears;
        appearing = true;
    }
    bool IsAppearing() const override { return appearing; }
    void SetRootPose(const QMP::Vector3& position, const QMP::Quat& orientation) override
    {
        rootPosition = position;
        rootOrientation = orientation;
    }
    void ApplyForce(const QMP::Vector3& force) override { forces.push_back(force); }
    void Forget() override { ++forgotten; }

    bool visible = true;
    bool inScene = true;
    bool collectable = true;
    bool appearing = false;
    int appears = 0;
    int forgotten = 0;
    QMP::Vector3 rootPosition;
    QMP::Quat rootOrientation{0.0f, 0.0f, 0.0f, 0.0f};
    std::vector<QMP::Vector3> forces;
};

class TestHeldItems : public AnimalHeldItems {
public:
    explicit TestHeldItems(AnimalTrace* inTrace) : trace(inTrace) {}
    void Update() override;
    void DestroyHeldItems() override;
    void DropItem(int32_t slot, float countdown) override;

    AnimalTrace* trace;
};

// A state that writes "enter NAME", "update NAME", "exit NAME>NEXT" (NEXT
// "null" for none) into the trace and answers `updateResult`.
class RecordingState : public AnimalFsmState {
public:
    RecordingState(const char* name, AnimalFsm* machine, AnimalTrace* trace);
    void Enter(FsmState* previous) override;
    int Update(float dt) override;
    void Exit(FsmState* next) override;
    // Writes "load NAME" and answers the base's result.
    bool LoadState(const TavDictionaryEntry* entry) override;

    AnimalTrace* trace;
    int updateResult = 1;
    int updates = 0;
};

// A rule answering a settable value and counting its evaluations.
class TestRule : public FsmStateTransitionRule {
public:
    explicit TestRule(bool inValue) : value(inValue) {}
    bool Evaluate() override
    {
        ++evaluations;
        return value;
    }
    bool value;
    int evaluations = 0;
};

// A request with an id, flags and optionally one setting.
AnimationRequest MakeRequest(int32_t id, int32_t activeFlag, int32_t doneFlag, bool withSetting = false);

#include "AI/AnimalAiManager.h"

class TargetVolume;

// The test species' manager: its factories make the shared states, its
// requests act on top states 1 to 3 and sub-state 4, and it counts what it
// was asked.
class TestAiManager : public AnimalAiManager {
public:
    explicit TestAiManager(AnimalBody* animal, AnimalTrace* trace = nullptr);

    TargetVolume* GetSharedTargetVolume() override { return sharedVolume; }
    TargetVolume* GetOwnTargetVolume() override { return ownVolume; }
    void GetBehaviourTimerName(TavStringT* outName) override;
    AnimalFsmState* CreateAnimationState(AnimalFsm* machine, const char* name) override;
    AnimalFsmState* CreateTurnToTargetState(AnimalFsm* machine, const char* name) override;
    AnimalFsmState* CreateGoToTargetAndStopState(AnimalFsm* machine, const char* name, float number) override;
    AnimalFsmState* CreateGoToTargetWaypointsState(AnimalFsm* machine, const char* name, float number) override;
    AnimalFsmState* CreateRandomActionFsm(AnimalFsm* machine, const char* name) override;
    int RequestAnimatedBehaviour() override;
    int RequestPhysicalBehaviour() override;
    int RequestStaticBehaviour() override;
    int RequestResourceAction() override;
    int RequestPhysicalBehaviourUnlessStatic() override;
    bool Initialise() override;
    void Deinitialise() override;
    void UpdateSpecies(float dt) override;

    AnimalTrace* trace;
    TargetVolume* sharedVolume = nullptr;
    TargetVolume* ownVolume = nullptr;
    std::string behaviourTimerName;
    int initialiseCalls = 0;
    int physicalRequests = 0;
    // Initialise builds the test species' machine.
    bool buildSpecies = false;
};

// The test species' machine, built by BuildTestSpecies: 0 "Entrance",
// 1 "AnimatedBehaviour", 2 "PhysicalBehaviour", 3 "StaticBehaviour";
// entrance and physical behaviour lead to the animated behaviour. Its
// sub-states are recording states (casual actions and sleeping never finish
// by themselves), "Curl" and "Uncurl" finish at once. Its walker (made for
// "GoToHabitat") walks straight to its target point with the pace request
// kPaceRequest.
inline constexpr int32_t kPaceRequest = 40;
void BuildTestSpecies(TestAiManager* manager);
// The test species' physical behaviour alone ("Curl" and "Uncurl" finish at once).
AnimalFsmState* CreateTestPhysicalBehaviour(AnimalFsm* machine, AnimalTrace* trace);

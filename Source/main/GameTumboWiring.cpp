#include "GameTumboWiring.h"
#include "Projectile/ProjectileComponent.h"
#include "GameRoutineWorlds.h"

#include "AIDirector.h"
#include "TumboDirector.h"
#include "BodyMotion.h"
#include "Character/Tumbo/Tumbo.h"
#include "Character/PlayerLink.h"
#include "Character/Tumbo/TumboAudio.h"
#include "Character/Tumbo/TumboCustomBehaviour.h"
#include "Character/Tumbo/TumboRadar.h"
#include "Character/Tumbo/Emotion/EmotionManager_Tumbo.h"
#include "Character/Tumbo/Emotion/InterestDirector.h"
#include "Character/Tumbo/Emotion/TumboInterestHost.h"
#include "CharacterNavigator.h"
#include "DynamicObject/DynamicObject.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "Trampoline/Trampoline.h"
#include "GameObjectRoutineWorld.h"
#include "GameRoutineServices.h"
#include "GameWorld.h"
#include "Minigames/Minigame.h"
#include "Minigames/MinigameManager.h"
#include "Minigames/MinigameZone.h"
#include "PhysicsContact.h"
#include "Routines/RoutineCharacter.h"
#include "Routines/Routine_Customize.h"
#include "Routines/Routine_Deflect.h"
#include "Routines/Routine_OnHighPlace.h"
#include "Routines/PlayerRoutines.h"
#include "Routines/RoutineFactory.h"
#include "Camera/Camera.h"
#include "CameraManager.h"
#include "GameWorldSpec.h"
#include "Interactions/InteractionList.h"
#include "Interactions/TickleInteraction.h"
#include "ObjectPlacement/ObjectPlacementManager.h"
#include "Progression.h"
#include "Quests/ResourceSources.h"
#include "UnlockManager.h"
#include "TavString.h"
#include "TumboNavCharacter.h"
#include "VariationTracker.h"
#include "Balloon/Balloon.h"
#include "FlowEvents.h"
#include "GameEvents.h"
#include "FlowManager.h"
#include "Tutorial/TutorialManager.h"

#include <memory>

namespace {

// Where the Tumbo walks is one of the things it looks at.
class TumboNavInterests final : public NavInterests {
public:
    explicit TumboNavInterests(Tumbo& tumbo) : m_tumbo(tumbo) {}
    uint32_t RegisterDestination(const QMP::Vector3& position) override
    {
        InterestDescriptor descriptor;
        descriptor.extra = position;
        return m_tumbo.GetInterests().RegisterInterest(kInterestDestination, descriptor).value;
    }
    void Unregister(uint32_t handle) override { m_tumbo.GetInterests().UnregisterInterest(InterestHandle{handle}); }

private:
    Tumbo& m_tumbo;
};

// The ring where the Tumbo walks to: a white zone of its own, so a
// minigame's ring keeps its place while the Tumbo heads somewhere.
class TumboNavMarker final : public NavMarker {
public:
    TumboNavMarker() { m_zone.SetMarker(true); }
    void Activate(const QMP::Vector3& centre, float radius, float period, int32_t fixed, int32_t snap) override
    {
        const float at[4] = {centre.x, centre.y, centre.z, 1.0f};
        m_zone.Activate(at, radius, period, fixed != 0, snap != 0);
    }
    void Deactivate() override { m_zone.Deactivate(); }
    bool IsActive() const override { return m_zone.IsActive(); }
    QMP::Vector3 GetCentre() const override
    {
        const float* c = m_zone.GetCentre();
        return QMP::Vector3(c[0], c[1], c[2]);
    }
    void SetCentre(const QMP::Vector3& centre) override
    {
        const float at[4] = {centre.x, centre.y, centre.z, 1.0f};
        m_zone.SetCentre(at);
    }

private:
    MinigameZone m_zone;
};

// The Tumbo's navigator, for the Tumbo's life: made on first use, let go
// with the Tumbo. The AI director reaches it through its own accessor.
struct Navigation {
    Tumbo* tumbo = nullptr;
    std::unique_ptr<TumboNavCharacter> character;
    std::unique_ptr<TumboNavInterests> interests;
    std::unique_ptr<TumboNavMarker> marker;
    std::unique_ptr<CharacterNavigator> navigator;

    void Release()
    {
        if (!navigator)
            return;
        if (AIDirector* director = AIDirector::Of(tumbo))
            director->SetNavigator(nullptr);
        navigator->Stop();
        navigator->ReleaseControllers();
        navigator.reset();
        interests.reset();
        marker.reset();
        character.reset();
        tumbo = nullptr;
    }
};

// The world's Tumbo is the player the systems below it ask; its navigator
// goes with it.
class TumboPlayerHost final : public GameWorld::PlayerHost {
public:
    Character* CreatePlayer(AnimNetworkDef& definition) override
    {
        Tumbo* tumbo = Tumbo::Create(&definition, 0);
        made = tumbo;
        return tumbo;
    }
    void DestroyPlayer(Character& player) override
    {
        auto& tumbo = static_cast<Tumbo&>(player);
        // Joints tying its hands to objects, and what it holds, go with the
        // character.
        GameObjectRoutineWorld::ReleaseAllJoints(*objectWorld);
        GameRoutineWorlds::ReleaseHeldItems(*routineWorlds, tumbo);
        if (navigation.tumbo == &tumbo)
            navigation.Release();
        if (made == &tumbo)
            made = nullptr;
        Tumbo::Destroy(&tumbo);
    }
    void BeforePhysics(Character& player, float step) override { static_cast<Tumbo&>(player).StepBeforePhysics(step); }
    void AfterPhysics(Character& player, float step) override
    {
        static_cast<Tumbo&>(player).StepAfterPhysics(step);
        GameRoutineWorlds::UpdateHeldItems(*routineWorlds, static_cast<Tumbo&>(player));
    }
    const PlayerSource& GetPlayerSource() const override { return GameTumboWiring::Player(); }

    // The Tumbo this host made, from its making until it starts to be
    // destroyed.
    Tumbo* made = nullptr;

    Navigation navigation;
    // The routines' worlds, which hold the Tumbo's items, and the object
    // routines' world, whose joints go with it: set by Install before the
    // host is.
    CompositionPart* routineWorlds = nullptr;
    ObjectRoutineWorld* objectWorld = nullptr;
};

// --- The player's mind.

// The minigames read a message's integers as game event values (the first
// is the routine's kind).
void TellMinigame(int32_t message, const int32_t* values, int32_t count)
{
    constexpr int32_t kMaxValues = 4;
    GameEventInt integers[kMaxValues] = {GameEventInt(0), GameEventInt(0), GameEventInt(0), GameEventInt(0)};
    GameEventValue* arguments[kMaxValues] = {};
    const int32_t n = count < 0 ? 0 : (count > kMaxValues ? kMaxValues : count);
    for (int32_t i = 0; i < n; ++i) {
        integers[i].value = values[i];
        arguments[i] = &integers[i];
    }
    MinigameManager::OnCharacterMessage(message, n > 0 ? arguments : nullptr,
                                        n > 0 ? static_cast<float>(values[0]) : 0.0f);
}

void AddLimbImpulse(int32_t limb, float impulse)
{
    if (Tumbo* tumbo = GameTumboWiring::GetTumbo())
        tumbo->GetRadar().AddLimbImpulse(limb, impulse);
}

// The part of the Tumbo's behaviour body an actor is: the limb's type (0-3)
// with its limb and part, or 4 (no part).
int32_t ClassifyRigPart(const void* actor, int32_t* outLimb, int32_t* outPart)
{
    int32_t limb = -1;
    int32_t part = -1;
    const Tumbo* tumbo = GameTumboWiring::GetTumbo();
    const int32_t kind = tumbo ? tumbo->ClassifyBodyActor(actor, limb, part) : kNotRigPart;
    if (outLimb)
        *outLimb = limb;
    if (outPart)
        *outPart = part;
    return kind;
}

// What the variation tracker reads of the game.
class ProgramVariationGame final : public VariationTracker::Game {
public:
    ~ProgramVariationGame() override { VariationTracker::SetGame(nullptr); }
    bool HasFlag(uint32_t set, uint32_t flag) override
    {
        const Tumbo* tumbo = GameTumboWiring::GetTumbo();
        return tumbo && tumbo->HasFlag(set, flag);
    }
    int32_t AttachedBalloons() override { return Balloon::CountAttachedBalloons(nullptr, ""); }
    bool IsTutorialRunning() override { return TutorialManager::IsRunning(); }
    int32_t CurrentRoutineKind() override
    {
        const AIDirector* director = AIDirector::Of(GameTumboWiring::GetTumbo());
        return director ? director->GetCurrentRoutineKind() : -1;
    }
    void QueueHighFive() override { FlowManager::QueueEvent(FlowEvents::CreateHi5Event()); }
};

bool CameraPosition(QMP::Vector3* out)
{
    const Camera* camera = CameraManager::GetActiveCamera();
    if (!camera)
        return false;
    *out = QMP::Vector3(camera->position.x, camera->position.y, camera->position.z, 1.0f);
    return true;
}

// What the Idle and Recovery routines ask of the game.
class ProgramRoutineGame final : public RoutineGame {
public:
    bool IsMinigameActive() const override { return MinigameManager::GetActiveMinigame() != nullptr; }
    int32_t GetMinigameType() const override
    {
        return MinigameManager::GetActiveMinigame() ? MinigameManager::GetActiveMinigameType() : -1;
    }
    bool IsTutorialCurrent() const override { return TutorialManager::GetCurrentTutorial() != nullptr; }
    bool IsPlacementActive() const override { return ObjectPlacementManager::HasSelected(); }
    bool GetCameraPosition(QMP::Vector3* out) const override { return CameraPosition(out); }
    bool IsCharacterHeld() const override
    {
        const Tumbo* tumbo = GameTumboWiring::GetTumbo();
        return tumbo && InteractionList::IsObjectInteracted(tumbo);
    }
    bool IsOverTrampoline(const QMP::Vector3& point) const override
    {
        for (const DynamicObject* object : DynamicObject::GetAllObjects()) {
            if (!object || object->GetType() != DynamicObject::Type::kTrampoline)
                continue;
            const auto* trampoline = static_cast<const Trampoline*>(object);
            const QMP::Vector3 centre = trampoline->GetPosition();
            const float dx = point.x - centre.x;
            const float dz = point.z - centre.z;
            const float radius = trampoline->GetOuterRadius();
            if (dx * dx + dz * dz <= radius * radius)
                return true;
        }
        return false;
    }
    bool GetLevelEntry(QMP::Vector3* out) const override
    {
        const LevelSpec* level = GameWorldSpec::GetCurrentLevel();
        if (!level)
            return false;
        *out = QMP::Vector3(level->entryPosition[0], level->entryPosition[1], level->entryPosition[2], 1.0f);
        return true;
    }
    int32_t GetPlayerLevel() const override { return Progression::GetLevel(); }
    int32_t GetUnlockLevel(const char* name) const override { return UnlockManager::GetUnlockLevel(TavStringT(name)); }
    void AwardXp(int32_t amount, int32_t reason, const QMP::Vector3& at, int32_t flags) override
    {
        const float position[3] = {at.x, at.y, at.z};
        ResourceSources::AwardXp(amount, reason, position, static_cast<uint32_t>(flags), 1);
    }
};

// The Tumbo looks at the camera, and at a deflect ball the more keenly the
// better its Deflect routine has become at them.
class ProgramInterestGame final : public TumboInterestHost::Game {
public:
    ~ProgramInterestGame() override { TumboInterestHost::SetGame(nullptr); }
    bool GetCameraPosition(QMP::Vector3* out) override { return CameraPosition(out); }
    float GetDeflectSkill() override
    {
        const AIDirector* director = AIDirector::Of(GameTumboWiring::GetTumbo());
        const auto* deflect =
            director ? dynamic_cast<const Routine_Deflect*>(director->GetRoutine(RoutineKind::kDeflect)) : nullptr;
        return deflect ? deflect->GetSkill() : 0.0f;
    }
};

// What the Tumbo's sounds ask of the game: the active minigame's
// intensity (its competency so far) and whether a finger holds the Tumbo.
// The Tumbo's sounds hear its contacts.
class ProgramContactReaction final : public PlayerLink::ContactReaction {
public:
    void OnContact(int32_t side, const PhysicsContact& contact) override
    {
        if (TumboAudio* audio = TumboAudio::GetPlayerAudio())
            audio->OnContact(side, contact);
    }
};

// The player's OnHighPlace routine; null without a director.
Routine_OnHighPlace* OnHighPlace()
{
    const AIDirector* director = GameTumboWiring::Routines().GetDirector();
    return director ? dynamic_cast<Routine_OnHighPlace*>(director->GetRoutine(RoutineKind::kOnHighPlace)) : nullptr;
}

// What the world asks of the player's director and routines.
class ProgramDirectorLink final : public PlayerLink::DirectorLink {
public:
    int32_t GetCurrentKind() const override { return GameTumboWiring::Routines().GetCurrentRoutineKind(); }
    void RequestMoveTo(const QMP::Vector3& target, const QMP::Vector3& facing, float moveParameter) override
    {
        if (AIDirector* director = GameTumboWiring::Routines().GetDirector())
            director->RequestMoveTo(target, facing, false, moveParameter, 0.0f);
    }
    void RequestPanic() override
    {
        if (AIDirector* director = GameTumboWiring::Routines().GetDirector())
            director->RequestPanic(QMP::Vector3(0.0f, 0.0f, 0.0f, 0.0f), QMP::Vector3(0.0f, 0.0f, 1.0f, 0.0f), 1);
    }
    void CustomizeSelect(const char* item, const char* category) override
    {
        AIDirector* director = GameTumboWiring::Routines().GetDirector();
        auto* dressing = director ? dynamic_cast<Routine_Customize*>(director->GetCurrentRoutine()) : nullptr;
        if (dressing)
            dressing->HandleCustomisationInput(category, item);
    }
    void RequestHitObject(DynamicObject* object) override
    {
        AIDirector* director = GameTumboWiring::Routines().GetDirector();
        if (director && object)
            director->RequestHitDynamicObject(&object, 1);
    }
    bool HasOnHighPlace() const override { return OnHighPlace() != nullptr; }
    void OnHighPlaceRelease(Entity* other) override
    {
        if (Routine_OnHighPlace* routine = OnHighPlace())
            routine->ReleaseObject(dynamic_cast<DynamicObject*>(other));
    }
    void OnHighPlaceHideMarker() override
    {
        if (Routine_OnHighPlace* routine = OnHighPlace())
            routine->HideMarker();
    }
};

Tumbo& AsTumbo(Character& player)
{
    return static_cast<Tumbo&>(player);
}

const Tumbo& AsTumbo(const Character& player)
{
    return static_cast<const Tumbo&>(player);
}

// What the world's entity and projectiles ask of the Tumbo's own systems.
class ProgramCharacterLink final : public PlayerLink::CharacterLink {
public:
    void ApplyImpulseToAllParts(Character& player, const QMP::Vector3& direction, float magnitude) override
    {
        AsTumbo(player).ApplyImpulseToAllParts(direction, magnitude);
    }
    void ApplyImpulseOverTime(Character& player, const QMP::Vector3& direction, float strength, float rate,
                              int32_t part) override
    {
        AsTumbo(player).ApplyImpulseOverTime(direction, strength, rate, part);
    }
    void ApplyEmotionStimulus(Character& player, int32_t emotion, float amount) override
    {
        EmotionStimulus stimulus;
        stimulus.amount = amount;
        AsTumbo(player).GetEmotions().ApplyStimulus(emotion, stimulus);
    }
    float GetEmotionLevel(const Character& player, int32_t emotion) const override
    {
        return AsTumbo(player).GetEmotions().GetEmotionLevel(emotion);
    }
    void RaiseLandingFlag(Character& player) override { AsTumbo(player).SetLandingFlag(true); }
    void AddLandingPoint(Character& player, const QMP::Vector3& position, float weight) override
    {
        AsTumbo(player).AddLandingContact(position, weight);
    }
    bool IsTouchedByPlayer(const Character& player) const override
    {
        return InteractionList::IsObjectInteracted(&AsTumbo(player));
    }
    uint32_t RegisterProjectileInterest(Character& player, ProjectileComponent* component, float maxPriority) override
    {
        InterestDescriptor descriptor;
        descriptor.subject = component;
        descriptor.maxPriority = maxPriority;
        return AsTumbo(player).GetInterests().RegisterInterest(kInterestProjectile, descriptor).value;
    }
    void UnregisterInterest(Character& player, uint32_t handle) override
    {
        AsTumbo(player).GetInterests().UnregisterInterest(InterestHandle{handle});
    }
    void SetRadarTracked(DynamicObject* object, bool on) override { TumboRadar::SetObjectTracked(object, on); }
    void SetRadarIgnored(DynamicObject* object, bool on) override { TumboRadar::SetObjectIgnored(object, on); }
    bool SendRequest(Character& player, const char* request) override
    {
        return AsTumbo(player).SendRequest(request) != 0;
    }
    QMP::Vector3 GetHipAveragedVelocity(const Character& player) const override
    {
        const QMP::Vector3 v = AsTumbo(player).GetJointTracker(Tumbo::kTrackerHip).GetVelocity();
        return QMP::Vector3(v.x, v.y, v.z, 0.0f);
    }
    QMP::Quat GetTrackerOrientation(const Character& player, ProjectileTarget::Tracker tracker) const override
    {
        const int32_t index = tracker == ProjectileTarget::kTrackerHip ? Tumbo::kTrackerHip : Tumbo::kTrackerSpineHi;
        return AsTumbo(player).GetJointTracker(index).GetOrientation();
    }
};

// The links the world's player link asks while the Tumbo is wired.
// What the Tumbo's sounds ask of the game.
class ProgramTumboAudioGame final : public TumboAudioGame {
public:
    ~ProgramTumboAudioGame() override { TumboAudio::SetGame(nullptr); }
    bool GetMinigameIntensity(float* out) override
    {
        const Minigame* minigame = MinigameManager::GetActiveMinigame();
        if (!minigame)
            return false;
        *out = minigame->GetCompetency();
        return true;
    }
    bool IsCharacterHeld() override
    {
        const Tumbo* tumbo = GameTumboWiring::GetTumbo();
        return tumbo && InteractionList::IsObjectInteracted(tumbo);
    }
};

// What the Tumbo asks of the game: the object placement and the player's
// routines.
class ProgramTumboGame final : public Tumbo::Game {
public:
    ~ProgramTumboGame() override { Tumbo::SetGame(nullptr); }
    bool IsBeingPlaced(const Entity* object) override
    {
        return ObjectPlacementManager::IsActive() && ObjectPlacementManager::GetSelected() == object;
    }
    int32_t CurrentRoutineKind() override
    {
        const AIDirector* director = GameTumboWiring::Routines().GetDirector();
        return director ? director->GetCurrentRoutineKind() : -1;
    }
    bool IsPunchBagInPlay() override { return GameTumboWiring::Routines().FindActivePunchBag() != nullptr; }
};

// The finger's gesture offered to the running routine through the routines'
// worlds, which keep it while the routine looks at it.
class ProgramGestureOffer final : public PlayerRoutines::GestureTarget {
public:
    bool OfferGesture(AIDirector& director, const void* touch) override
    {
        return worlds &&
               GameRoutineWorlds::OfferGesture(*worlds, director, static_cast<const ExtendedTouchEvent*>(touch));
    }
    CompositionPart* worlds = nullptr;
};

struct PlayerLinks {
    ProgramTumboGame tumboGame;
    ProgramGestureOffer gestures;
    ProgramTumboAudioGame audio;
    ProgramContactReaction contact;
    ProgramDirectorLink director;
    ProgramCharacterLink character;
};

void InstallAudioHooks(PlayerLinks& links)
{
    TumboAudio::SetGame(&links.audio);
    PlayerLink::SetContactReaction(&links.contact);
}

// What the character and the world ask of the player's routines.
void InstallRoutineQueries(PlayerLinks& links, CompositionPart& routineWorlds)
{
    Tumbo::SetGame(&links.tumboGame);
    PlayerLink::SetDirectorLink(&links.director);
    links.gestures.worlds = &routineWorlds;
    PlayerRoutines::SetGestureTarget(&links.gestures);
}

// What the world's entity and projectiles ask of the Tumbo's own systems.
void InstallCharacterLink(PlayerLinks& links)
{
    PlayerLink::SetCharacterLink(&links.character);
}

// What the player character's wiring installs: the world's player host, the
// routines' game, the player links, the routines' worlds and services, and
// the object routines' world.
// What the contacts ask of the player Tumbo.
class ProgramContactPlayer final : public PhysicsContactPlayer {
public:
    ~ProgramContactPlayer() override
    {
        if (PhysicsContacts::GetPlayer() == this)
            PhysicsContacts::SetPlayer(nullptr);
    }
    int32_t ClassifyRigPart(const void* actorOrShape, int32_t* outLimb, int32_t* outPart) override
    {
        return ::ClassifyRigPart(actorOrShape, outLimb, outPart);
    }
    // A ball tracked as a projectile is still flying at its target.
    bool IsLiveProjectile(const platform::physics::RigidActor* actor) override
    {
        return actor && ProjectileComponent::FindByActor(actor) != nullptr;
    }
    bool IsHeldActor(const platform::physics::RigidActor* actor) override
    {
        return InteractionList::IsActorHeld(BodyMotion::AsActor(actor));
    }
    void AddLimbImpulse(int32_t limb, float impulse) override { ::AddLimbImpulse(limb, impulse); }
};

// What the Tumbos' directors ask of the game: the tickles under way and the
// running minigame's ear.
class ProgramDirectorGame final : public AIDirector::Game {
public:
    int32_t TickleInteractionCount() override { return TickleController::GetLiveCount(); }
    void TellMinigame(int32_t message, const int32_t* values, int32_t count) override
    {
        ::TellMinigame(message, values, count);
    }
};

struct TumboParts final : public CompositionPart {
    TumboPlayerHost player;
    ProgramDirectorGame directorGame;
    ProgramVariationGame variations;
    ProgramContactPlayer contacts;
    ProgramInterestGame interests;
    ProgramRoutineGame routineGame;
    PlayerLinks links;
    CompositionPartPtr routineWorlds;
    CompositionPartPtr routineServices;
    CompositionPartPtr objectWorld;
    // The directors' routine maker, with the worlds its routines act in.
    RoutineFactory routines;
    // The Tumbos' minds, handed the routine game, services and object world.
    std::unique_ptr<TumboDirectorFactory> minds;
};

// The host that made the world's Tumbo, which the wiring's queries below
// answer from (its navigator is kept with it); null without a Tumbo.
TumboPlayerHost* WorldHost()
{
    return dynamic_cast<TumboPlayerHost*>(GameWorld::GetPlayerHost());
}

// The game's player: the Tumbo of the world now, asked of the world's host
// each time, so it follows the world made again.
class WorldPlayerSource final : public PlayerSource {
public:
    PlayerTumbo* Current() const override
    {
        const TumboPlayerHost* host = WorldHost();
        return host ? host->made : nullptr;
    }
};

// The game's player's director: the mind of the world's Tumbo now, so it
// follows the world made again.
class WorldPlayerRoutines final : public PlayerRoutines {
public:
    AIDirector* GetDirector() const override { return AIDirector::Of(GameTumboWiring::GetTumbo()); }
};

} // namespace

const PlayerSource& GameTumboWiring::Player()
{
    static const WorldPlayerSource source;
    return source;
}

const PlayerRoutines& GameTumboWiring::Routines()
{
    static const WorldPlayerRoutines routines;
    return routines;
}

RoutineServices& GameTumboWiring::Install(CompositionPartPtr& slot, const ProfileSource& profile,
                                          InteractionGame::World& game, InteractionCamera::View& camera)
{
    TumboParts& part = MadePart<TumboParts>(slot);
    part.player.routineWorlds = &GameRoutineWorlds::Install(part.routineWorlds, part.routines.worlds, game, camera);
    ObjectRoutineWorld& objectWorld = GameObjectRoutineWorld::Install(part.objectWorld, *part.player.routineWorlds);
    part.player.objectWorld = &objectWorld;
    GameWorld::SetPlayerHost(&part.player);

    AIDirector::Hooks director;
    director.routineMaker = &part.routines;
    director.game = &part.directorGame;
    VariationTracker::SetGame(&part.variations);
    TumboInterestHost::SetGame(&part.interests);
    InstallAudioHooks(part.links);
    RoutineServices& services = GameRoutineServices::Install(part.routineServices, *part.routineWorlds, objectWorld, profile);
    if (!part.minds)
        part.minds = std::make_unique<TumboDirectorFactory>(services, objectWorld, part.routineGame, director);
    Tumbo::SetMindFactory(part.minds.get());
    PhysicsContacts::SetPlayer(&part.contacts);
    InstallRoutineQueries(part.links, *part.player.routineWorlds);
    InstallCharacterLink(part.links);
    return services;
}

RoutineWorlds& GameTumboWiring::GetRoutineWorlds(CompositionPart& part)
{
    return static_cast<TumboParts&>(part).routines.worlds;
}

Tumbo* GameTumboWiring::GetTumbo()
{
    return WorldHost() ? static_cast<Tumbo*>(GameWorld::GetPlayerCharacter()) : nullptr;
}

CharacterNavigator* GameTumboWiring::GetNavigator()
{
    Tumbo* tumbo = GetTumbo();
    if (!tumbo)
        return nullptr;
    Navigation& navigation = WorldHost()->navigation;
    if (navigation.tumbo != tumbo) {
        navigation.Release();
        navigation.tumbo = tumbo;
        navigation.character = std::make_unique<TumboNavCharacter>(*tumbo);
        navigation.navigator = std::make_unique<CharacterNavigator>(navigation.character.get());
        navigation.navigator->InitialiseControllers(GameWorld::GetNavHeightMap());
        navigation.interests = std::make_unique<TumboNavInterests>(*tumbo);
        navigation.navigator->SetInterests(navigation.interests.get());
        navigation.marker = std::make_unique<TumboNavMarker>();
        navigation.navigator->SetMarker(navigation.marker.get());
    }
    // The director may be made after the navigator: hand it over each time.
    AIDirector* director = AIDirector::Of(tumbo);
    if (director && director->GetNavigator() != navigation.navigator.get())
        director->SetNavigator(navigation.navigator.get());
    return navigation.navigator.get();
}

void GameTumboWiring::UpdateNavigator(float dt)
{
    // Only a running move is stepped, as a routine steps it.
    CharacterNavigator* navigator = GetNavigator();
    if (navigator && navigator->GetState() == CharacterNavigator::kMoving) {
        navigator->Update(dt);
        navigator->UpdateController();
    }
}

void GameTumboWiring::NotifyObjectRemoved(DynamicObject* object)
{
    Tumbo* tumbo = GetTumbo();
    if (!tumbo)
        return;
    if (AIDirector* director = AIDirector::Of(tumbo))
        director->NotifyObjectRemoved(object);
    tumbo->GetRadar().ForgetObject(object);
    // What the Tumbo stands on going from under it (a trampoline worn out
    // under its feet spins away) takes its footing, as an object lifted
    // away from under it does: the animation that holds it up where it
    // stood would leave it standing on nothing until it walked off.
    // (The standing body is only compared: it may be an actor released
    // since the controller last reported it; the object's own are alive.)
    const platform::physics::RigidActor* standing = tumbo->GetStandingBody();
    const PhysicsEntity* physics = object ? object->GetPhysics() : nullptr;
    if (!standing || !physics)
        return;
    for (const auto& record : physics->GetActorRecords())
        if (record && record->actor == standing) {
            tumbo->RequestReact();
            return;
        }
}

void GameTumboWiring::AddRootOffset(const QMP::Vector3& offset, float yaw)
{
    if (Tumbo* tumbo = GetTumbo())
        tumbo->AddRootOffset(offset, yaw);
}

void GameTumboWiring::RequestReact()
{
    if (Tumbo* tumbo = GetTumbo())
        tumbo->RequestReact();
}

void GameTumboWiring::SetAlternateCollisionFilter(bool on)
{
    if (AIDirector* director = AIDirector::Of(GetTumbo()))
        director->GetSenses().SetAlternateCollisionFilter(on);
}

namespace {

uint32_t RegisterTumboInterest(int32_t type, const InterestDescriptor& descriptor)
{
    Tumbo* tumbo = GameTumboWiring::GetTumbo();
    return tumbo ? tumbo->GetInterests().RegisterInterest(type, descriptor).value : 0;
}

} // namespace

uint32_t GameTumboWiring::RegisterDestinationInterest(const QMP::Vector3& at, bool forced)
{
    InterestDescriptor descriptor;
    descriptor.forced = forced;
    descriptor.extra = at;
    return RegisterTumboInterest(kInterestDestination, descriptor);
}

uint32_t GameTumboWiring::RegisterObjectInterest(int32_t type, bool forced, float minPriority, float maxPriority,
                                                 const DynamicObject* object)
{
    InterestDescriptor descriptor;
    descriptor.forced = forced;
    descriptor.minPriority = minPriority;
    descriptor.maxPriority = maxPriority;
    descriptor.subject = object;
    return RegisterTumboInterest(type, descriptor);
}

void GameTumboWiring::UnregisterInterest(uint32_t handle)
{
    if (Tumbo* tumbo = GetTumbo())
        tumbo->GetInterests().UnregisterInterest(InterestHandle{handle});
}

#include "GameRenderWiring.h"

#include "GameBalloonWiring.h"
#include "GameSocialWiring.h"
#include "GameThoughtsWiring.h"
#include "GameTumboWiring.h"

#include "GameBoot.h"
#include "GameRender.h"
#include "GameRenderEnvironment.h"
#include "GameStates.h"
#include "ComparisonScene/Kardavo.h"
#include "MentorScene/MentorSceneManager.h"
#include "GameWorldSpec.h"
#include "Renderable/GameRenderable.h"
#include "Renderable/RenderObject/GameRenderCharacter.h"
#include "Renderable/RenderObject/GameRenderJointMapping.h"
#include "Renderable/RenderObject/GameRenderObject.h"
#include "Renderable/RenderObject/PunchBagRenderable.h"
#include "Renderable/RenderObject/BalloonRenderable.h"
#include "Awning/Awning.h"
#include "Balloon/Balloon.h"
#include "PunchBag/PunchBag.h"
#include "PunchBag/PunchBagCharacter.h"
#include "Trampoline/Trampoline.h"
#include "Trampoline/TrampolineCharacter.h"
#include "BallGun/BallGun.h"
#include "BallGun/BallGunCharacter.h"
#include "Animal.h"
#include "AnimalManager.h"
#include "RenderCatalogues.h"
#include "Renderable/RenderObject/RenderCartItem.h"
#include "Core/CoreItem.h"
#include "HeldItem/HeldItem.h"
#include "Shadow/RenderShadow.h"
#include "VFX/GameRenderMinigameTarget.h"
#include "Renderable/RenderObject/VFX/ParticleObjectEffects.h"
#include "Minigames/Minigame.h"
#include "Minigames/MinigameManager.h"
#include "Collectable.h"
#include "ObjectPlacement/ObjectPlacementManager.h"
#include "VFX/GameRenderGroundGlow.h"
#include "VFX/RenderParticle.h"
#include "TavParticleEffectInstance.h"
#include "Tav3dDatabase.h"
#include "XP/XpOrb.h"
#include "Minigames/MinigameZone.h"
#include "SuitRenderCalls.h"
#include "UICanvas.h"

#include "Camera/Camera.h"
#include "CameraManager.h"

#include "DynamicObject/DynamicObject.h"
#include "DynamicObject/DynamicObjectSpecification.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "GameWorld.h"
#include "Character.h"
#include "Character/Tumbo/Tumbo.h"

#include "AnimNetworkInstance.h"

#include "Tav3dAnimation.h"
#include "Tav3dInstance.h"
#include "TavGraphicsDevice.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr float kPi = 3.14159265358979f;
// Room for the objects a level places before the list grows.
constexpr size_t kReservedObjects = 256;

// A model posed by its object's own network each frame.
class NetworkPose final : public GameRenderable::JointDriver {
public:
    NetworkPose(GameRenderJointMapping* mapping, const AnimNetworkInstance& network)
        : m_mapping(mapping), m_network(network)
    {
    }
    ~NetworkPose() override { GameRenderJointMapping::Destroy(m_mapping); }
    NetworkPose(const NetworkPose&) = delete;
    NetworkPose& operator=(const NetworkPose&) = delete;
    void Drive(Tav3dInstance* instance) override { GameRenderJointMapping::Apply(m_mapping, instance, m_network); }

private:
    GameRenderJointMapping* m_mapping;
    const AnimNetworkInstance& m_network;
};

struct ObjectRenderer {
    const DynamicObject* object = nullptr;
    // Null: the object has no model (asked once).
    GameRenderObject* renderer = nullptr;
    // An orb's trail, following it while it is drawn (held while hidden).
    TavParticleEffectInstance* trail = nullptr;
    // An animal's hat, drawn with it while the player wears the winter suit
    // (null: the animal has none, or its model is missing).
    GameRenderObject* hat = nullptr;
    // The pose the renderer's model takes from its object's network (slot 0).
    std::unique_ptr<NetworkPose> pose;
    bool seen = false;
};

// The player character drawn in its suit: one renderable that also holds the
// character renderer's instances. The suit follows the player's root and its
// network's pose each frame.
class TumboRenderable final : public GameRenderable, public GameRenderCharacterBody {
public:
    TumboRenderable() : GameRenderable("Tumbo") {}

    Tav3dInstance* GetFirstInstance(int32_t pass) const override { return GameRenderable::GetFirstInstance(pass); }
    Tav3dInstance* GetFirstInstance(int32_t pass) override { return GameRenderable::GetFirstInstance(pass); }
    void DestroyFirstInstance() override { DestroyInstance(GameRenderable::GetFirstInstance(kOpaquePass)); }
    Tav3dInstance* AddInstance(Tav3dDatabase* asset, const char* node) override
    {
        return GameRenderable::AddInstance(asset, node);
    }
    void UpdateAnimations(float dt) override
    {
        GameRenderable::UpdateAnimations(dt);
        GameRenderCharacter::UpdateAnimations(renderer, dt);
    }

    GameRenderCharacter* renderer = nullptr;
};

// What the frame draws of the world: a renderer for each world object seen
// (in the order they were made), and the Tumbo in its suit while the world
// has a player.
struct DrawnWorld {
    std::vector<ObjectRenderer> renderers;
    TumboRenderable* tumbo = nullptr;
};

const AnimNetworkInstance* PlayerNetwork()
{
    const Character* player = GameWorld::GetPlayerCharacter();
    return player ? player->GetNetworkInstance() : nullptr;
}

void DestroyTumbo(DrawnWorld& drawn)
{
    if (!drawn.tumbo)
        return;
    GameRenderCharacter::Destroy(drawn.tumbo->renderer);
    delete drawn.tumbo;
    drawn.tumbo = nullptr;
}

// What the Tumbo's mind wrote into its network this frame, for its face.
GameRenderFace TumboFace()
{
    GameRenderFace face;
    const Tumbo* tumbo = GameTumboWiring::GetTumbo();
    if (!tumbo)
        return face;
    face.eyeLR = tumbo->GetControlParameterByName("ControlParameters|EyeLR");
    face.eyeUD = tumbo->GetControlParameterByName("ControlParameters|EyeUD");
    face.eyeWeight = tumbo->GetControlParameterByName("ControlParameters|EyeOverride");
    face.blink = tumbo->GetControlParameterByName("ControlParameters|Blink");
    // Before the first emotion the intensity is 0: no expression.
    face.currentEmotion = static_cast<int32_t>(tumbo->GetControlParameterByName("ControlParameters|CurrentEmotion"));
    face.nextEmotion = static_cast<int32_t>(tumbo->GetControlParameterByName("ControlParameters|NextEmotion"));
    face.crossFade = tumbo->GetControlParameterByName("ControlParameters|EmotionCrossFade");
    face.intensity = tumbo->GetControlParameterByName("ControlParameters|EmotionOverride");
    return face;
}

// Made with the player, placed at its root and posed each frame, gone with it.
void UpdateTumbo(DrawnWorld& drawn)
{
    const Character* player = GameWorld::GetPlayerCharacter();
    const AnimNetworkInstance* network = PlayerNetwork();
    if (!player || !network) {
        DestroyTumbo(drawn);
        return;
    }
    if (!drawn.tumbo) {
        drawn.tumbo = new TumboRenderable();
        drawn.tumbo->renderer = GameRenderCharacter::Create(*drawn.tumbo);
    }
    const QMP::Vector3& p = player->GetRootPosition();
    const QMP::Quat& q = player->GetRootOrientation();
    const float position[4] = {p.x, p.y, p.z, 1.0f};
    const float rotation[4] = {q.x, q.y, q.z, q.w};
    drawn.tumbo->SetTransform(position, rotation);
    GameRenderJointPose pose;
    pose.translations = network->GetLocalPositions();
    pose.rotations = network->GetLocalOrientations();
    pose.count = network->GetBoneCount();
    GameRenderCharacter::UpdateFace(drawn.tumbo->renderer, TumboFace());
    GameRenderCharacter::UpdateJointMappings(drawn.tumbo->renderer, pose);
}

// The world pass looks through the active camera; before the camera
// module has one, through the level's default view.
bool ActiveCameraView(GameRenderCamera& out)
{
    const Camera* camera = CameraManager::GetActiveCamera();
    if (!camera)
        return GameRenderWiring::DefaultView(TavGraphicsDevice::GetScreenWidth(),
                                             TavGraphicsDevice::GetScreenHeight(), out);
    out = GameRenderCamera();
    out.orientation[0] = camera->orientation.x;
    out.orientation[1] = camera->orientation.y;
    out.orientation[2] = camera->orientation.z;
    out.orientation[3] = camera->orientation.w;
    out.position[0] = camera->position.x;
    out.position[1] = camera->position.y;
    out.position[2] = camera->position.z;
    out.position[3] = 1.0f;
    out.fieldOfView = camera->projection.fieldOfView;
    out.viewportWidth = camera->viewportWidth > 0.0f ? camera->viewportWidth : 1.0f;
    out.viewportHeight = camera->viewportHeight > 0.0f ? camera->viewportHeight : 1.0f;
    out.nearClip = camera->projection.nearDistance;
    out.farClip = camera->projection.farDistance;
    return true;
}

// What the shadow pass reads: the active camera, the Tumbo in its suit and
// the world objects' renderers in the order they were made (the object
// list's).
class WorldShadowScene final : public RenderShadowScene {
public:
    explicit WorldShadowScene(const DrawnWorld& drawn) : m_drawn(drawn) {}

    bool GetCamera(RenderShadowCamera& out) override
    {
        GameRenderCamera view;
        if (!ActiveCameraView(view))
            return false;
        for (int i = 0; i < 3; ++i)
            out.position[i] = view.position[i];
        for (int i = 0; i < 4; ++i)
            out.orientation[i] = view.orientation[i];
        out.nearPlane = view.nearClip;
        return true;
    }
    bool GetCharacter(RenderShadowCaster& out) override
    {
        const Character* player = GameWorld::GetPlayerCharacter();
        if (!m_drawn.tumbo || !player)
            return false;
        const QMP::Vector3& p = player->GetRootPosition();
        Fill(*m_drawn.tumbo, out);
        out.position[0] = p.x;
        out.position[1] = p.y;
        out.position[2] = p.z;
        return true;
    }
    int32_t GetObjectCount() override { return static_cast<int32_t>(m_drawn.renderers.size()); }
    bool GetObject(int32_t index, RenderShadowCaster& out) override
    {
        const ObjectRenderer& entry = m_drawn.renderers[static_cast<size_t>(index)];
        if (!entry.renderer)
            return false;
        Fill(*entry.renderer, out);
        const DynamicObjectSpecification* spec = entry.object->GetSpecification();
        out.castsShadow = entry.renderer->castsShadow && (!spec || spec->castsShadow);
        // The centre of the body's bounds; an object without a body where
        // its renderer stands.
        if (const PhysicsEntity* physics = entry.object->GetPhysics()) {
            platform::physics::Vec3 centre, size;
            physics->GetWorldBounds(centre, size);
            out.position[0] = centre.x;
            out.position[1] = centre.y;
            out.position[2] = centre.z;
        } else {
            for (int i = 0; i < 3; ++i)
                out.position[i] = entry.renderer->GetMatrix().rows[3][i];
        }
        return true;
    }
    void RenderToShadowMap(const RenderShadowCaster& caster) override
    {
        static_cast<GameRenderable*>(caster.renderable)->RenderToShadowMap();
    }

private:
    static void Fill(GameRenderable& renderable, RenderShadowCaster& out)
    {
        out = RenderShadowCaster();
        out.shadowMapIndex = &renderable.shadowMapIndex;
        out.castsShadow = renderable.castsShadow != 0;
        out.visible = renderable.visible != 0;
        out.ready = renderable.ready != 0;
        out.renderable = &renderable;
    }

    const DrawnWorld& m_drawn;
};

bool HasBoundPiece(const GameRenderObject& renderer)
{
    for (const GameRenderObject::Binding& binding : renderer.GetBindings())
        if (binding.matrix)
            return true;
    return false;
}

void DeleteEntry(ObjectRenderer& entry)
{
    if (entry.renderer)
        entry.renderer->GetJointDriver(0) = nullptr;
    entry.pose.reset();
    if (entry.trail) {
        GameRenderParticle::Release(entry.trail);
        entry.trail = nullptr;
    }
    GameRenderObject::Release(entry.hat);
    GameRenderObject::Release(entry.renderer);
}

// The orb's trail at the orb: made on its first drawn frame, held while the
// orb is hidden (collected) and restarted when it shows again.
void UpdateOrbTrail(ObjectRenderer& entry, const XpOrb& orb)
{
    float at[4];
    orb.GetRootPosition(at);
    at[3] = 1.0f;
    if (!entry.trail) {
        static constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        entry.trail =
            GameRenderParticle::Emit(static_cast<int32_t>(ParticleEffectId::OrbTrail), kWhite, at, 1.0f, 0.5f, false);
        return;
    }
    entry.trail->SetPosition(at);
    const bool hidden = entry.renderer && !entry.renderer->visible;
    if (hidden && !entry.trail->IsHeld())
        entry.trail->Hold();
    else if (!hidden && entry.trail->IsHeld())
        entry.trail->Restart();
}

// A ball gun's barrels take the sizes its network gives them: the scale
// joints of its rig size the model's barrel nodes.
void ApplyBarrelScales(GameRenderObject& renderer, const BallGun& gun)
{
    const BallGunCharacter* character = gun.GetCharacter();
    Tav3dInstance* instance = renderer.GetFirstInstance(0);
    if (!character || !instance)
        return;
    bool scaled = false;
    for (int32_t barrel = 0; barrel < 3; ++barrel) {
        float scale[3];
        Tav3dSubInstance* node = instance->FindSubScene(BallGunCharacter::GetBarrelNode(barrel));
        if (!node || !character->GetBarrelScale(barrel, scale))
            continue;
        for (int c = 0; c < 3; ++c)
            node->scale[c] = scale[c];
        scaled = true;
    }
    if (scaled)
        instance->UpdateSubInstanceTransforms();
}

// The hat shows on the animal while the player wears the winter suit. It
// follows the animal's root body, as the animal's model does (the model's
// pieces are bound to the body, so its own world matrix stays put).
void UpdateHat(ObjectRenderer& entry, const GameRenderObject& renderer, Animal& animal, float dt)
{
    AnimalManager::UpdateSuit(&animal);
    if (!entry.hat)
        return;
    entry.hat->visible = animal.IsHatVisible() && renderer.visible ? 1 : 0;
    if (!entry.hat->visible)
        return;
    entry.hat->UpdateTransformFromActor();
    entry.hat->FrameUpdate(dt);
}

// The network an object plays of its own, whose pose its model takes; null
// for none.
const AnimNetworkInstance* OwnNetwork(const DynamicObject* object)
{
    const Character* character = nullptr;
    if (const auto* gun = dynamic_cast<const BallGun*>(object))
        character = gun->GetCharacter();
    else if (const auto* bag = dynamic_cast<const PunchBag*>(object))
        character = bag->GetCharacter();
    else if (const auto* trampoline = dynamic_cast<const Trampoline*>(object))
        character = trampoline->GetCharacter();
    return character ? character->GetNetworkInstance() : nullptr;
}

// The object's entry, made (with its renderer when the object has a model)
// on first sight.
ObjectRenderer* FindOrCreateEntry(DrawnWorld& drawn, DynamicObject* object)
{
    for (ObjectRenderer& entry : drawn.renderers)
        if (entry.object == object)
            return &entry;
    ObjectRenderer entry;
    entry.object = object;
    DynamicObjectSpecification* spec = object->GetSpecification();
    if (spec && DynamicObjectSpecification::GetRenderAsset(spec, false)) {
        // A punch bag draws its chain too.
        if (const auto* bag = dynamic_cast<const PunchBag*>(object))
            entry.renderer = PunchBagRenderable::Create(spec, object->GetPhysics(), object->GetName(), *bag);
        // A balloon grows, flaps, shows its colour and its string's ring.
        else if (const auto* balloon = dynamic_cast<const Balloon*>(object))
            entry.renderer = BalloonRenderable::Create(spec, object->GetPhysics(), object->GetName(), *balloon);
        // A core item shows its level's model, and nothing while hidden.
        else if (const auto* item = dynamic_cast<const CoreItem*>(object)) {
            RenderCartItem* cart = RenderCartItem::Create(spec, object->GetPhysics(), object->GetName(),
                                                          GameWorldSpec::GetCurrentLevelName());
            cart->ShowLevelModel(item->GetLevel());
            if (item->GetLockState() == 2)
                cart->visible = 0;
            entry.renderer = cart;
        } else
            entry.renderer = GameRenderObject::Create(spec, object->GetPhysics(), object->GetName());
        entry.renderer->SetWorldObject(object);
        // A ball gun's, a punch bag's and a trampoline's model take their
        // network's pose (slot 0, applied by the frame update).
        if (const AnimNetworkInstance* network = OwnNetwork(object))
            if (GameRenderJointMapping* mapping =
                    GameRenderJointMapping::Create(network, nullptr, entry.renderer->GetFirstInstance(0))) {
                entry.pose = std::make_unique<NetworkPose>(mapping, *network);
                entry.renderer->GetJointDriver(0) = entry.pose.get();
            }
        // A held item is drawn whole at its joint, scaled as it grows and
        // shrinks: no piece of it takes its matrix from its idle body.
        if (!dynamic_cast<const HeldItem*>(object))
            entry.renderer->CreateSubInstanceTransforms();
        // Without a body the object stays where it was placed.
        if (!object->GetPhysics()) {
            float position[4];
            object->GetRootPosition(position);
            static constexpr float kNoTurn[4] = {0.0f, 0.0f, 0.0f, 1.0f};
            position[3] = 1.0f;
            entry.renderer->SetTransform(position, kNoTurn);
        }
    }
    if (const auto* animal = dynamic_cast<const Animal*>(object); animal && entry.renderer && animal->HasHat()) {
        if (Tav3dDatabase* hat = RenderAssetCatalogue::Get(animal->GetHatPath()))
            entry.hat = new GameRenderObject(hat, object->GetPhysics(), false, animal->GetHatPath());
        else
            std::fprintf(stderr, "Animal %s: no hat model at %s\n", animal->GetName(), animal->GetHatPath());
    }
    drawn.renderers.push_back(std::move(entry));
    // An awning's corners are joints of its model, found from now on.
    if (auto* awning = dynamic_cast<Awning*>(object); awning && drawn.renderers.back().renderer)
        awning->BindCornerJoints();
    return &drawn.renderers.back();
}

// What the render manager asks of the game: the main camera, the state, the
// full-screen UI, the device, what is drawn over the world, the photos'
// files, what the object files forget of the catalogues' drops, and the
// scene states' drawing.
class ProgramRenderGame final : public GameRenderHooks {
public:
    bool GetCamera(GameRenderCamera& out) override { return ActiveCameraView(out); }
    int32_t GetGameState() override { return GameStates::GetCurrentState(); }
    bool IsFullScreenUI() override { return UICanvas::IsFullScreenUIActive(); }
    bool IsLowEndDevice() override { return GameBoot::IsLowEndDevice(); }
    int32_t GetDeviceClass() override { return GameBoot::GetDeviceClass(); }
    void RenderWorldPass() override { GameThoughtsWiring::RenderBubble(); }
    void RenderWorldStrips() override { GameBalloonWiring::DrawStrings(); }
    void GetPhotoPath(int32_t number, bool share, TavStringT& out) override { SocialPhotoPath(number, share, out); }
    void RendererDropped(Tav3dMaterialRenderer* renderer) override
    {
        DynamicObjectSpecification::ForgetRenderer(renderer);
    }
    void DatabaseDropped(Tav3dDatabase* database) override
    {
        DynamicObjectSpecification::MarkRenderAssetDirty(database);
    }
    // The scene states are entered before the frame that draws them and
    // left after the last.
    bool HasScene(int32_t state) override
    {
        return state == GameStates::kComparisonScene || state == GameStates::kLevelUpScene;
    }
    void RenderScene(int32_t state) override
    {
        if (state == GameStates::kComparisonScene)
            Kardavo::Render();
        else
            MentorSceneManager::Render();
    }
};

// What the character renderer asks: the render manager's catalogue, the
// player's rig, the device; the customisation and outfits as the renderer
// reads them itself.
class ProgramRenderCharacter final : public GameRenderCharacterServices {
public:
    Tav3dDatabase* GetAsset(const char* path, bool persistent) override
    {
        return GameRender::GetAsset(path, persistent);
    }
    void UnloadUnusedAssets() override { GameRender::UnloadUnusedAssets(); }
    const KR::AnimRigDef* GetCharacterRig() override
    {
        const AnimNetworkInstance* network = PlayerNetwork();
        return network ? network->GetRig() : nullptr;
    }
    bool GetCustomisation(SuitCustomisation& out) override { return GameRenderPlayerCustomisation(out); }
    int32_t GetProfileOutfit() override { return GameRenderProfileOutfit(); }
    bool IsLowEndDevice() override { return GameBoot::IsLowEndDevice(); }
    const OutfitEntry* FindOutfit(int32_t index) override { return Customisation::FindOutfitByIndex(index); }
    std::span<const OutfitEntry> GetOutfits() override { return GameRenderOutfits(); }
};

// The render manager's and the character renderer's game, what the frame
// draws of the world and what the shadow pass reads of it, and the thought
// bubble's display.
// The minigames' active zones, each drawn as a targeting ring (the zones
// know no other kind).
class ProgramRingZones final : public GameRenderMinigameTarget::ZoneSource {
public:
    ~ProgramRingZones() override { GameRenderMinigameTarget::SetZoneSource(nullptr); }
    int32_t Count() override { return MinigameZone::GetActiveCount(); }
    bool Get(int32_t index, MinigameRingZone& out) override
    {
        const MinigameZone* zone = MinigameZone::GetFirstActive();
        for (int32_t i = 0; zone && i < index; ++i)
            zone = zone->GetNextActive();
        if (!zone)
            return false;
        out.kind = 1;
        for (int k = 0; k < 4; ++k)
            out.colour[k] = zone->GetColour()[k];
        for (int k = 0; k < 3; ++k)
            out.position[k] = zone->GetCentre()[k];
        out.radius = zone->GetShownRadius();
        return true;
    }
};

// Every coin, gem and crafting item glows on the ground under it; the glow
// flashes out over half a second once it is collected.
class ProgramGroundGlows final : public GameRenderGroundGlow::Source {
public:
    ~ProgramGroundGlows() override { GameRenderGroundGlow::SetSource(nullptr); }
    int32_t Count() override { return static_cast<int32_t>(Collectable::GetAll().size()); }
    bool Get(int32_t index, GroundGlowQuad& out) override
    {
        const auto& all = Collectable::GetAll();
        if (index < 0 || static_cast<size_t>(index) >= all.size())
            return false;
        const Collectable* collectable = all[static_cast<size_t>(index)];
        // Orbs fly: no glow on the ground (spawned ones are made outside
        // the factory, so known by class).
        if (dynamic_cast<const XpOrb*>(collectable) || !collectable->GetPhysics())
            return false;
        float min[3];
        float max[3];
        collectable->GetWorldBounds(min, max);
        const float animation = collectable->IsDestroyed() ? collectable->GetDestroyedTime() / 0.5f : -1.0f;
        const Collectable::GroundGlow glow =
            Collectable::ComputeGroundGlow(min[1], collectable->GetGlowPhase(), animation);
        if (glow.intensity <= 0.0f)
            return false;
        out.centre[0] = 0.5f * (min[0] + max[0]);
        out.centre[1] = 0.5f * (min[2] + max[2]);
        out.halfSize = glow.halfSize;
        for (int i = 0; i < 4; ++i)
            out.colour[i] = glow.colour[i];
        return true;
    }
};

// A burst with orbs pays the training progress of the running minigame,
// else the object's own usage, as experience orbs.
class ProgramEffectGame final : public ParticleObjectEffectGame {
public:
    ~ProgramEffectGame() override { RenderObjectParticleEffect::SetGame(nullptr); }
    const ObjectUsage* MinigameUsage() override
    {
        Minigame* minigame = MinigameManager::GetActiveMinigame();
        return minigame ? minigame->GetTrainingProgress() : nullptr;
    }
    void SpawnXpOrbs(RenderObjectEffectOwner& owner, int32_t amount, int32_t mode) override
    {
        // Only object renderers own effect sets in the game.
        if (const DynamicObject* object = static_cast<GameRenderObject&>(owner).GetWorldObject())
            XpOrb::SpawnAtObject(object, amount, mode);
    }
};

// The object being placed pulses on its lit materials, and a replaced one is
// switched off before it goes.
class ProgramPlacementTarget final : public ObjectPlacementManager::RenderTarget {
public:
    explicit ProgramPlacementTarget(DrawnWorld& drawn) : m_drawn(drawn) {}
    ~ProgramPlacementTarget() override { ObjectPlacementManager::SetRenderTarget(nullptr); }
    void SetHighlight(DynamicObject* object, const float colour[4]) override
    {
        GameRenderObject* renderer = FindOrCreateEntry(m_drawn, object)->renderer;
        if (!renderer)
            return;
        for (int32_t pass = 0; pass < GameRenderable::kPassCount; ++pass)
            for (Tav3dInstance* instance : renderer->GetPassList(pass))
                for (const char* material : {"DS", "DSN", "D"})
                    instance->SetMaterialParameterVector(material, "HIGHLIGHT", colour);
    }
    void Hide(DynamicObject* object) override
    {
        if (GameRenderObject* renderer = FindOrCreateEntry(m_drawn, object)->renderer)
            renderer->visible = 0;
    }

private:
    DrawnWorld& m_drawn;
};

// The profile's outfit changes dress the Tumbo drawn now; one made later
// wears the outfit the profile stores.
class ProgramSuitTarget final : public SuitRender::Target {
public:
    explicit ProgramSuitTarget(DrawnWorld& drawn) : m_drawn(drawn) {}
    ~ProgramSuitTarget() override { SuitRender::SetTarget(nullptr); }
    void SetSuit(const char* asset) override
    {
        if (TumboRenderable* tumbo = m_drawn.tumbo)
            GameRenderCharacter::SetSuit(tumbo->renderer, asset);
    }
    void PreloadSuits() override { GameRenderCharacter::PreloadSuits(); }

private:
    DrawnWorld& m_drawn;
};

struct RenderGame final : public CompositionPart {
    // Before the render manager shuts down: what is drawn goes with it.
    void ReleaseDrawn()
    {
        DestroyTumbo(drawn);
        for (ObjectRenderer& entry : drawn.renderers)
            DeleteEntry(entry);
        drawn.renderers.clear();
    }

    ProgramRenderGame manager;
    ProgramRingZones rings;
    ProgramGroundGlows glows;
    ProgramEffectGame effects;
    ProgramRenderCharacter character;
    DrawnWorld drawn;
    WorldShadowScene shadowScene{drawn};
    ProgramPlacementTarget placement{drawn};
    ProgramSuitTarget suits{drawn};
    CompositionPartPtr thoughts;
};

// The part the calls below are given, which only Install makes; null (before
// Install): nothing is drawn.
RenderGame* Drawing(CompositionPart* render)
{
    return static_cast<RenderGame*>(render);
}

} // namespace

void GameRenderWiring::Install(CompositionPartPtr& slot)
{
    RenderGame& part = MadePart<RenderGame>(slot);
    GameRender::SetHooks(&part.manager);
    GameThoughtsWiring::Install(part.thoughts);
    GameRenderMinigameTarget::SetZoneSource(&part.rings);
    RenderObjectParticleEffect::SetGame(&part.effects);
    ObjectPlacementManager::SetRenderTarget(&part.placement);
    GameRenderGroundGlow::SetSource(&part.glows);
    RenderShadow::SetScene(&part.shadowScene);
    GameRenderCharacter::SetServices(&part.character);
    SuitRender::SetTarget(&part.suits);
}

bool GameRenderWiring::DefaultView(int32_t width, int32_t height, GameRenderCamera& out)
{
    const LevelSpec* level = GameWorldSpec::GetCurrentLevel();
    if (!level || !GameRenderEnvironment::HasEnvironment() || width <= 0 || height <= 0)
        return false;
    Tav3dAnimation* node = GameRenderEnvironment::FindNode("CAM_DEFAULTVIEW");
    if (!node || node->keyCount < 1)
        return false;
    const Tav3dTransformKey& key = node->Sample(0.0f, 0);
    out = GameRenderCamera();
    // Half a turn about y: the camera's look row is -z.
    out.orientation[0] = 0.0f;
    out.orientation[1] = 1.0f;
    out.orientation[2] = 0.0f;
    out.orientation[3] = 0.0f;
    out.position[0] = level->entryPosition[0];
    out.position[1] = key.translation[1];
    out.position[2] = key.translation[2];
    out.position[3] = 1.0f;
    const float fieldOfView = key.extra * kPi / 180.0f;
    out.fieldOfView = fieldOfView > 0.01f && fieldOfView < kPi - 0.01f ? fieldOfView : 50.0f * kPi / 180.0f;
    out.viewportWidth = static_cast<float>(width);
    out.viewportHeight = static_cast<float>(height);
    out.nearClip = level->nearClip > 0.0f ? level->nearClip : 0.1f;
    out.farClip = level->farClip > out.nearClip ? level->farClip : out.nearClip + 100.0f;
    return true;
}

void GameRenderWiring::PlaceOrbNodes(GameRenderObject& renderer, const XpOrb& orb, const float cameraRotation[4])
{
    // The nodes are placed in the world: the renderer's own matrix stays
    // the identity.
    renderer.SetMatrix(TavMatrix());
    float at[4];
    orb.GetRootPosition(at);
    float facing[4] = {cameraRotation[0], cameraRotation[1], cameraRotation[2], cameraRotation[3]};
    const float length =
        std::sqrt(facing[0] * facing[0] + facing[1] * facing[1] + facing[2] * facing[2] + facing[3] * facing[3]);
    if (length > 0.0f) {
        for (float& f : facing)
            f /= length;
    } else {
        facing[0] = facing[1] = facing[2] = 0.0f;
        facing[3] = 1.0f;
    }
    const float scale = orb.GetScale();
    const float glowScale = scale * XpOrb::GlowScaleAt(at[1]);
    for (int32_t pass = 0; pass < GameRenderable::kPassCount; ++pass) {
        for (Tav3dInstance* instance : renderer.GetPassList(pass)) {
            if (!instance->scene || !instance->children)
                continue;
            for (size_t c = 0; c < instance->scene->children.size(); ++c) {
                Tav3dSubInstance& node = instance->children[c];
                const bool glow = node.scene && node.scene->GetName() && std::strcmp(node.scene->GetName(), "ST_ORBGLOW") == 0;
                for (int i = 0; i < 3; ++i) {
                    node.translation[i] = at[i];
                    node.scale[i] = glow ? glowScale : scale;
                }
                for (int i = 0; i < 4; ++i)
                    node.rotation[i] = glow ? (i == 3 ? 1.0f : 0.0f) : facing[i];
                // The body's matrix copied into a bound node is replaced.
                node.transformDirty = 0;
            }
            instance->UpdateSubInstanceTransforms();
        }
    }
}

void GameRenderWiring::PlaceHeldItem(GameRenderObject& renderer, const HeldItem& item)
{
    float position[4];
    float rotation[4];
    item.GetHeldPose(position, rotation);
    position[3] = 1.0f;
    renderer.SetTransform(position, rotation);
    const float scale = item.GetScale();
    if (scale != 1.0f) {
        TavMatrix matrix = renderer.GetMatrix();
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                matrix.rows[row][column] *= scale;
        renderer.SetMatrix(matrix);
    }
}

void GameRenderWiring::ShowCoreItemLevel(CompositionPart* render, DynamicObject* object, int32_t level)
{
    RenderGame* part = Drawing(render);
    if (!part)
        return;
    for (ObjectRenderer& entry : part->drawn.renderers)
        if (entry.object == object)
            if (auto* cart = dynamic_cast<RenderCartItem*>(entry.renderer))
                cart->ShowLevelModel(level);
}

void GameRenderWiring::UpdateObjectRenderers(CompositionPart* render, float dt)
{
    RenderGame* part = Drawing(render);
    if (!part)
        return;
    DrawnWorld& drawn = part->drawn;
    UpdateTumbo(drawn);
    std::vector<ObjectRenderer>& renderers = drawn.renderers;
    if (renderers.capacity() < kReservedObjects)
        renderers.reserve(kReservedObjects);
    for (ObjectRenderer& entry : renderers)
        entry.seen = false;
    for (DynamicObject* object = DynamicObject::GetHead(); object; object = object->GetNextObject()) {
        ObjectRenderer* found = FindOrCreateEntry(drawn, object);
        found->seen = true;
        if (GameRenderObject* renderer = found->renderer) {
            // Objects without bound pieces follow their root body whole;
            // an item held follows its joint.
            const auto* held = dynamic_cast<const HeldItem*>(object);
            if (held && held->IsHeld())
                PlaceHeldItem(*renderer, *held);
            else if (!HasBoundPiece(*renderer) && object->GetPhysics())
                renderer->UpdateTransformFromActor();
            renderer->FrameUpdate(dt);
            if (const auto* gun = dynamic_cast<const BallGun*>(object))
                ApplyBarrelScales(*renderer, *gun);
            if (auto* animal = dynamic_cast<Animal*>(object))
                UpdateHat(*found, *renderer, *animal, dt);
            // An orb shows its colour on its ball and its halo, faces the
            // camera and leaves a trail.
            // (Spawned orbs are made outside the factory: known by class.)
            if (const auto* orb = dynamic_cast<const XpOrb*>(object)) {
                for (int32_t pass = 0; pass < GameRenderable::kPassCount; ++pass)
                    for (Tav3dInstance* instance : renderer->GetPassList(pass))
                        for (const char* material : {"ORB", "ORB_GLOW"})
                            instance->SetMaterialParameterVector(material, "DIFFUSECOL", orb->GetColour());
                const Camera* camera = CameraManager::GetActiveCamera();
                const float facing[4] = {camera ? camera->orientation.x : 0.0f, camera ? camera->orientation.y : 0.0f,
                                         camera ? camera->orientation.z : 0.0f, camera ? camera->orientation.w : 1.0f};
                PlaceOrbNodes(*renderer, *orb, facing);
                UpdateOrbTrail(*found, *orb);
            }
        }
    }
    // The renderers of objects that went without a word.
    for (size_t i = 0; i < renderers.size();) {
        if (!renderers[i].seen) {
            DeleteEntry(renderers[i]);
            renderers.erase(renderers.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    GameBalloonWiring::UpdateStrings();
}

void GameRenderWiring::SetObjectEffectActive(CompositionPart* render, DynamicObject* object, const char* name,
                                             int32_t state)
{
    RenderGame* part = Drawing(render);
    if (!object || !part)
        return;
    if (GameRenderObject* renderer = FindOrCreateEntry(part->drawn, object)->renderer)
        renderer->SetEffectActive(name, state);
}

void GameRenderWiring::SaveObjectEffects(CompositionPart* render, DynamicObject* object, TavDictionaryEntry* state)
{
    RenderGame* part = Drawing(render);
    if (!object || !part)
        return;
    if (GameRenderObject* renderer = FindOrCreateEntry(part->drawn, object)->renderer)
        renderer->GetEffects().Save(state);
}

void GameRenderWiring::LoadObjectEffects(CompositionPart* render, DynamicObject* object, const TavJSONValue* state)
{
    RenderGame* part = Drawing(render);
    if (!object || !part)
        return;
    if (GameRenderObject* renderer = FindOrCreateEntry(part->drawn, object)->renderer)
        renderer->GetEffects().Load(state);
}

void GameRenderWiring::ForgetObject(CompositionPart* render, DynamicObject* object)
{
    RenderGame* part = Drawing(render);
    if (!part)
        return;
    std::vector<ObjectRenderer>& renderers = part->drawn.renderers;
    for (size_t i = 0; i < renderers.size(); ++i)
        if (renderers[i].object == object) {
            DeleteEntry(renderers[i]);
            renderers.erase(renderers.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

void GameRenderWiring::DestroyObjectRenderers(CompositionPart* render)
{
    if (RenderGame* part = Drawing(render))
        part->ReleaseDrawn();
}

GameRenderObject* GameRenderWiring::FindObjectRenderer(CompositionPart* render, const DynamicObject* object)
{
    RenderGame* part = Drawing(render);
    if (!part)
        return nullptr;
    for (const ObjectRenderer& entry : part->drawn.renderers)
        if (entry.object == object)
            return entry.renderer;
    return nullptr;
}

GameRenderable* GameRenderWiring::GetTumboRenderable(CompositionPart* render)
{
    RenderGame* part = Drawing(render);
    return part ? part->drawn.tumbo : nullptr;
}

#include "GameRenderWiring.h"
#include "GameSocialWiring.h"

#include "GameBoot.h"
#include "GameRender.h"
#include "GameRenderEnvironment.h"
#include "GameStates.h"
#include "GameWorldSpec.h"
#include "Renderable/GameRenderable.h"
#include "Renderable/RenderObject/GameRenderCharacter.h"
#include "Renderable/RenderObject/GameRenderJointMapping.h"
#include "Renderable/RenderObject/GameRenderObject.h"
#include "UICanvas.h"

#include "DynamicObject/DynamicObject.h"
#include "DynamicObject/DynamicObjectSpecification.h"
#include "GameWorld.h"
#include "PlayerCharacter.h"

#include "AnimNetworkInstance.h"

#include "Tav3dAnimation.h"
#include "TavGraphicsDevice.h"

#include <cmath>
#include <vector>

namespace {

constexpr float kPi = 3.14159265358979f;
// Room for the objects a level places before the list grows.
constexpr size_t kReservedObjects = 256;

struct ObjectRenderer {
    const DynamicObject* object = nullptr;
    // Null: the object has no model (asked once).
    GameRenderObject* renderer = nullptr;
    bool seen = false;
};

std::vector<ObjectRenderer> g_renderers;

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

TumboRenderable* g_tumbo = nullptr;

const AnimNetworkInstance* PlayerNetwork()
{
    const PlayerCharacter* player = GameWorld::GetPlayerCharacter();
    return player ? player->GetNetworkInstance() : nullptr;
}

void DestroyTumbo()
{
    if (!g_tumbo)
        return;
    GameRenderCharacter::Destroy(g_tumbo->renderer);
    delete g_tumbo;
    g_tumbo = nullptr;
}

// Made with the player, placed at its root and posed each frame, gone with it.
void UpdateTumbo()
{
    const PlayerCharacter* player = GameWorld::GetPlayerCharacter();
    const AnimNetworkInstance* network = PlayerNetwork();
    if (!player || !network) {
        DestroyTumbo();
        return;
    }
    if (!g_tumbo) {
        g_tumbo = new TumboRenderable();
        g_tumbo->renderer = GameRenderCharacter::Create(*g_tumbo);
    }
    const QMP::Vector3& p = player->GetRootPosition();
    const QMP::Quat& q = player->GetRootOrientation();
    const float position[4] = {p.x, p.y, p.z, 1.0f};
    const float rotation[4] = {q.x, q.y, q.z, q.w};
    g_tumbo->SetTransform(position, rotation);
    GameRenderJointPose pose;
    pose.translations = network->GetLocalPositions();
    pose.rotations = network->GetLocalOrientations();
    pose.count = network->GetBoneCount();
    GameRenderCharacter::UpdateJointMappings(g_tumbo->renderer, pose);
}

bool Camera(GameRenderCamera& out)
{
    return GameRenderWiring::DefaultView(TavGraphicsDevice::GetScreenWidth(), TavGraphicsDevice::GetScreenHeight(),
                                         out);
}

bool HasBoundPiece(const GameRenderObject& renderer)
{
    for (const GameRenderObject::Binding& binding : renderer.GetBindings())
        if (binding.matrix)
            return true;
    return false;
}

void DeleteEntry(ObjectRenderer& entry)
{
    GameRenderObject::Release(entry.renderer);
}

} // namespace

void GameRenderWiring::Install()
{
    GameRenderHooks hooks;
    hooks.camera = Camera;
    hooks.gameState = GameStates::GetCurrentState;
    hooks.fullScreenUI = UICanvas::IsFullScreenUIActive;
    hooks.isLowEndDevice = GameBoot::IsLowEndDevice;
    hooks.photoPath = SocialPhotoPath;
    GameRender::SetHooks(hooks);
    GameRenderCharacterServices character;
    character.getAsset = GameRender::GetAsset;
    character.unloadUnusedAssets = GameRender::UnloadUnusedAssets;
    character.characterRig = []() -> const KR::AnimRigDef* {
        const AnimNetworkInstance* network = PlayerNetwork();
        return network ? network->GetRig() : nullptr;
    };
    character.isLowEndDevice = GameBoot::IsLowEndDevice;
    GameRenderCharacter::SetServices(character);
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

void GameRenderWiring::UpdateObjectRenderers(float dt)
{
    UpdateTumbo();
    if (g_renderers.capacity() < kReservedObjects)
        g_renderers.reserve(kReservedObjects);
    for (ObjectRenderer& entry : g_renderers)
        entry.seen = false;
    for (DynamicObject* object = DynamicObject::GetHead(); object; object = object->GetNextObject()) {
        ObjectRenderer* found = nullptr;
        for (ObjectRenderer& entry : g_renderers)
            if (entry.object == object) {
                found = &entry;
                break;
            }
        if (!found) {
            ObjectRenderer entry;
            entry.object = object;
            DynamicObjectSpecification* spec = object->GetSpecification();
            if (spec && DynamicObjectSpecification::GetRenderAsset(spec, false)) {
                entry.renderer = GameRenderObject::Create(spec, object->GetPhysics(), object->GetName());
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
            g_renderers.push_back(entry);
            found = &g_renderers.back();
        }
        found->seen = true;
        if (GameRenderObject* renderer = found->renderer) {
            // Objects without bound pieces follow their root body whole.
            if (!HasBoundPiece(*renderer) && object->GetPhysics())
                renderer->UpdateTransformFromActor();
            renderer->FrameUpdate(dt);
        }
    }
    // The renderers of objects that went without a word.
    for (size_t i = 0; i < g_renderers.size();) {
        if (!g_renderers[i].seen) {
            DeleteEntry(g_renderers[i]);
            g_renderers.erase(g_renderers.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

void GameRenderWiring::ForgetObject(DynamicObject* object)
{
    for (size_t i = 0; i < g_renderers.size(); ++i)
        if (g_renderers[i].object == object) {
            DeleteEntry(g_renderers[i]);
            g_renderers.erase(g_renderers.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

void GameRenderWiring::DestroyObjectRenderers()
{
    DestroyTumbo();
    for (ObjectRenderer& entry : g_renderers)
        DeleteEntry(entry);
    g_renderers.clear();
}

GameRenderObject* GameRenderWiring::FindObjectRenderer(const DynamicObject* object)
{
    for (const ObjectRenderer& entry : g_renderers)
        if (entry.object == object)
            return entry.renderer;
    return nullptr;
}

GameRenderable* GameRenderWiring::GetTumboRenderable()
{
    return g_tumbo;
}

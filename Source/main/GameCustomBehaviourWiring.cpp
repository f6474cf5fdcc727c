/*
 * Gives the objects' scripted actions their view of the running game. The actions call one
 * registered CustomBehaviourWorld, whose methods look up the Tumbo, its director or the active
 * camera afresh at each call, so a missing one gives a default answer or no effect. Snow passes
 * through as an untyped handle, which CreateSnow gives out and UpdateSnow and DestroySnow take
 * back.
 */
#include "GameCustomBehaviourWiring.h"

#include "AIDirector.h"
#include "AnimNetworkInstance.h"
#include "Camera/Camera.h"
#include "CameraManager.h"
#include "Character/Tumbo/Tumbo.h"
#include "DynamicObject/CustomBehaviour.h"
#include "GameTumboWiring.h"
#include "GameWorldSpec.h"
#include "Particle/ParticleEffectFalling.h"

namespace {

// The network's main active node flags that say the Tumbo may be handed
// over: both must be set.
constexpr uint32_t kHandOverFlags[2] = {11, 12};

} // namespace

void* GameCustomBehaviourWiring::CreateSnow(const FallingSnowDescription& description)
{
    ParticleEffectFallingDesc desc;
    desc.name.AssignCString(description.name);
    desc.maxParticles = description.particles;
    for (int i = 0; i < 3; ++i) {
        desc.centre[i] = description.centre[i];
        desc.extents[i] = description.extents[i];
    }
    desc.minScale = description.minScale;
    desc.maxScale = description.maxScale;
    desc.maxSpeed = description.maxSpeed;
    desc.maxSpinSpeed = description.minSpeed;
    return ParticleEffectFalling::CreateSnow(desc);
}

void GameCustomBehaviourWiring::DestroySnow(void* effect)
{
    // The cast from void* is unchecked, so the handle must be one that CreateSnow gave out and
    // that has not been destroyed yet.
    ParticleEffect::Destroy(static_cast<ParticleEffectFalling*>(effect));
}

namespace {

// The actions reach the Tumbo, its director, the falling snow and the
// active camera here.
class ProgramCustomBehaviourWorld final : public CustomBehaviourWorld {
public:
    bool IsCharacterReady() const override
    {
        const Tumbo* tumbo = GameTumboWiring::GetTumbo();
        return tumbo && tumbo->HasFlag(AnimNetworkInstance::kMainFlags, kHandOverFlags[0]) &&
               tumbo->HasFlag(AnimNetworkInstance::kMainFlags, kHandOverFlags[1]);
    }
    void SendStopGrab() override
    {
        if (Tumbo* tumbo = GameTumboWiring::GetTumbo())
            tumbo->SendRequest("StopGrab", true);
    }
    void RequestCustomBehaviour() override
    {
        // Without a director the request is dropped; nothing remembers it for a later frame.
        if (AIDirector* director = AIDirector::Of(GameTumboWiring::GetTumbo()))
            director->RequestCustomBehaviour();
    }
    void* CreateSnow(const FallingSnowDescription& description) override
    {
        return GameCustomBehaviourWiring::CreateSnow(description);
    }
    // The effect list steps every falling effect each frame; the action
    // keeps the snow over the camera.
    void UpdateSnow(void* effect, float, const float centre[3]) override
    {
        static_cast<ParticleEffectFalling*>(effect)->SetCentre(centre);
    }
    void DestroySnow(void* effect) override { GameCustomBehaviourWiring::DestroySnow(effect); }
    float GetCameraX() const override
    {
        const Camera* camera = CameraManager::GetRegistry().activeCamera;
        // Without an active camera the answer is 0, which a caller cannot tell from a camera
        // standing at x = 0.
        return camera ? camera->position.x : 0.0f;
    }
};
} // namespace

std::unique_ptr<CustomBehaviourWorld> GameCustomBehaviourWiring::MakeWorld()
{
    return std::make_unique<ProgramCustomBehaviourWorld>();
}

void GameCustomBehaviourWiring::Install(CustomBehaviourWorld& world)
{
    // Only the world's address is handed over. Ownership stays with the holder of the pointer from
    // MakeWorld, so Uninstall has to run before that pointer lets the world go.
    ICustomBehaviourAction::SetWorld(&world);
}

void GameCustomBehaviourWiring::Uninstall()
{
    ICustomBehaviourAction::SetWorld(nullptr);
}

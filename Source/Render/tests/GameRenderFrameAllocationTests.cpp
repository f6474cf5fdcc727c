// The per-frame paths of this library allocate nothing once warm: the joint
// mapping's apply, the character's material update with a flash running, and
// the world view's shadow pass on Mesa.

#include "Renderable/RenderObject/GameRenderCharacter.h"
#include "Renderable/RenderObject/GameRenderJointMapping.h"
#include "Shadow/RenderShadow.h"

#include "CountingNew.h"
#include "HeadlessScreen.h"
#include "Tav3dDatabase.h"
#include "Tav3dInstance.h"
#include "Tav3dLighting.h"
#include "Tav3dShadow.h"
#include "Tav3dSkeleton.h"
#include "Tav3dTestPointers.h"
#include "TavModelWriter.h"
#include "TavShadowMap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Both tests follow one pattern: they build the objects, run the per-frame calls once so that
// first-use allocations fall outside the measurement, read TavTest::newCalls(), repeat the calls
// in a loop and expect the count not to have moved. The first poses a three-joint model through a
// mapping and updates a character whose body and services are stubs. The second renders the shadow
// maps of a stub scene with one character and eight objects. The stubs are locals registered
// through static setters, so each test sets the pointer back to null before they go out of scope.
tav3dtest::DatabasePtr MakeSkeletonModel()
{
    tavmodel::Model model;
    tavmodel::Scene scene;
    scene.name = "ENVIRONMENT";
    for (const char* name : {"hips", "spine", "head"}) {
        tavmodel::Joint joint;
        joint.name = name;
        // The parent is the joint added just before, giving one chain: hips gets 0 - 1 = -1 (the
        // root), spine 0 and head 1. The cast comes before the subtraction so that the root's -1
        // is computed as a signed value.
        joint.parent = static_cast<int32_t>(scene.skeleton.size()) - 1;
        joint.translation[1] = 1.0f;
        scene.skeleton.push_back(joint);
    }
    model.scenes = {scene};
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(tavmodel::WriteModel(model, &bytes, &error)) << error;
    Tav3dLoadError loadError;
    return tav3dtest::DatabasePtr(
        Tav3dDatabase::CreateFromMemory(nullptr, "suit.bof", bytes, Tav3dDatabase::kFlagPlainFile, &loadError));
}

// Lends the test's instance to the character as the only one, in pass 0. It does not own it:
// DestroyFirstInstance does nothing because the test's InstancePtr frees the instance.
class OneInstanceBody : public GameRenderCharacterBody {
public:
    Tav3dInstance* GetFirstInstance(int32_t pass) override { return pass == 0 ? instance : nullptr; }
    void DestroyFirstInstance() override {}
    Tav3dInstance* AddInstance(Tav3dDatabase*, const char*) override { return nullptr; }
    Tav3dInstance* instance = nullptr;
};

UniformColour g_frameSuit;

TEST(GameRenderFrameAllocation, MappingAndCharacterMaterialsAllocateNothingPerFrame)
{
    tav3dtest::DatabasePtr db = MakeSkeletonModel();
    ASSERT_TRUE(db);
    tav3dtest::InstancePtr instance(db->CreateInstance(nullptr, "ENVIRONMENT", 0));
    ASSERT_TRUE(instance);
    // The mapping's entries point at these names instead of copying them, so the array's strings
    // must outlive the mapping.
    const char* rig[3] = {"hips", "spine", "head"};
    GameRenderJointMapping* mapping = GameRenderJointMapping::CreateFromNames(rig, instance.get());
    ASSERT_NE(mapping, nullptr);
    const float translations[12] = {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1};
    const float rotations[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    // Four floats per joint: each is one unit up from its parent with the identity quaternion (0,
    // 0, 0, 1). The pose only points at the two arrays, so reusing it in the loop costs no
    // allocation.
    const GameRenderJointPose pose{translations, rotations, 3};

    // The player wears the test's suit; there is no outfit table and no
    // model to load.
    class FrameServices final : public GameRenderCharacterServices {
    public:
        Tav3dDatabase* GetAsset(const char*, bool) override { return nullptr; }
        void UnloadUnusedAssets() override {}
        const KR::AnimRigDef* GetCharacterRig() override { return nullptr; }
        bool GetCustomisation(SuitCustomisation& out) override
        {
            out.suit = &g_frameSuit;
            out.outfit = 0;
            return true;
        }
        int32_t GetProfileOutfit() override { return GameRenderProfileOutfit(); }
        bool IsLowEndDevice() override { return false; }
        const OutfitEntry* FindOutfit(int32_t) override { return nullptr; }
        std::span<const OutfitEntry> GetOutfits() override { return GameRenderOutfits(); }
    };
    FrameServices services;
    GameRenderCharacter::SetServices(&services);
    OneInstanceBody body;
    body.instance = instance.get();
    GameRenderCharacter* renderer = GameRenderCharacter::Create(body);

    // Started before the warm-up frame, so the flash's own first update is not counted either.
    GameRenderCharacter::StartFlash();
    GameRenderJointMapping::Apply(mapping, instance.get(), pose);
    GameRenderCharacter::UpdateAnimations(renderer, 1.0f / 30.0f);
    const uint64_t before = TavTest::newCalls();
    for (int frame = 0; frame < 20; ++frame) {
        GameRenderJointMapping::Apply(mapping, instance.get(), pose);
        GameRenderCharacter::UpdateAnimations(renderer, 1.0f / 30.0f);
    }
    EXPECT_EQ(TavTest::newCalls() - before, 0u);
    // By now 21 updates of 1/30 s have run, 0.7 s in all, and the flash must be over.
    EXPECT_EQ(GameRenderCharacter::GetFlashPhase(), -1.0f);

    GameRenderCharacter::Destroy(renderer);
    GameRenderCharacter::SetServices(nullptr);
    GameRenderJointMapping::Destroy(mapping);
}

class StillWorld : public RenderShadowScene {
public:
    bool GetCamera(RenderShadowCamera& out) override
    {
        // Six units out on z and turned half a turn about y, the camera looks along -z towards the
        // origin. The w component is cleared to make (0, 1, 0, 0).
        out.position[2] = 6.0f;
        out.orientation[1] = 1.0f;
        out.orientation[3] = 0.0f;
        return true;
    }
    bool GetCharacter(RenderShadowCaster& out) override
    {
        out.shadowMapIndex = &characterIndex;
        return true;
    }
    int32_t GetObjectCount() override { return 8; }
    // The index is not checked, so it must stay below GetObjectCount(). The objects stand at x = 0
    // to 7, and each lends the address of its own map index, which ties the caster to this scene's
    // lifetime.
    bool GetObject(int32_t index, RenderShadowCaster& out) override
    {
        out.shadowMapIndex = &objectIndices[index];
        out.position[0] = static_cast<float>(index);
        return true;
    }
    // A caster asked for the ground map's print adds nothing (it stands
    // still) and is not drawn.
    void RenderToShadowMap(const RenderShadowCaster&) override
    {
        if (!Tav3dShadow::IsPrinting())
            ++drawn;
    }
    int32_t characterIndex = -1;
    int32_t objectIndices[8] = {};
    int32_t drawn = 0;
};

TEST(GameRenderFrameAllocation, TheShadowPassAllocatesNothingPerFrame)
{
    HeadlessScreen screen;
    // Skipping here, before any resource is created, leaves nothing to tear down.
    if (!screen.Start(16, 16))
        GTEST_SKIP() << "no headless GL context";
    TavShadowMap::CreateResources();
    Tav3dLighting::Initialise();
    StillWorld world;
    RenderShadow::SetScene(&world);
    TavShaderParameterBlock block;
    RenderShadowSettings settings;
    settings.deviceClass = 3;
    settings.parameters = &block;
    RenderShadow::Initialise(settings);
    // This warm-up frame draws as well: the character once here and ten times in the loop makes
    // the 11 expected below.
    RenderShadow::RenderShadowMaps();
    const uint64_t before = TavTest::newCalls();
    for (int frame = 0; frame < 10; ++frame) {
        RenderShadow::RenderShadowMaps();
        // Alternates between indices 0 and 1, so switching maps is measured too.
        RenderShadow::SetShadowMapIndex(frame % 2);
    }
    EXPECT_EQ(TavTest::newCalls() - before, 0u);
    // The character into its map every frame; the still objects into the
    // ground's map once.
    EXPECT_EQ(world.drawn, 11 + 8);
    // The scene is detached while it still exists, and the screen stops last because releasing GL
    // resources needs its context.
    RenderShadow::SetScene(nullptr);
    RenderShadow::Deinitialise();
    Tav3dInstance::SetCamera(nullptr);
    TavGraphicsDevice::ForgetRenderTargets();
    Tav3dLighting::Deinitialise();
    TavShadowMap::ReleaseResources();
    screen.Stop();
}

} // namespace

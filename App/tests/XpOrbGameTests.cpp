// Experience orbs drawn in the whole program, headless: each orb's ball
// faces the camera at the orb's scale, its halo stays unturned and shrinks
// as the orb rises, both drawn where the orb's body is, and every orb
// leaves one trail.

#include "HeadlessDriver.h"
#include "HeadlessGame.h"

#include "Camera/Camera.h"
#include "CameraManager.h"
#include "GameRenderWiring.h"
#include "Renderable/RenderObject/GameRenderObject.h"
#include "Tav3dDatabase.h"
#include "Tav3dInstance.h"
#include "TavParticleEffectInstance.h"
#include "VFX/RenderParticle.h"
#include "XP/XpOrb.h"
#include "Progression.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace xporbgame {

// The engine's live instances of the orbs' trail effect.
int LiveTrails()
{
    int trails = 0;
    for (int32_t n = 0; n < TavParticleEffectInstance::GetInstanceCount(); ++n)
        if (GameRenderParticle::GetEffectId(*TavParticleEffectInstance::GetInstance(n)) ==
            static_cast<int32_t>(ParticleEffectId::OrbTrail))
            ++trails;
    return trails;
}

Tav3dSubInstance* Node(GameRenderObject& renderer, const char* name)
{
    for (int32_t pass = 0; pass < GameRenderable::kPassCount; ++pass)
        for (Tav3dInstance* instance : renderer.GetPassList(pass))
            if (Tav3dSubInstance* node = instance->FindSubScene(name))
                return node;
    return nullptr;
}

TEST(XpOrbGameTest, OrbsFaceTheCameraTheirHaloShrinksAsTheyRiseAndEachLeavesATrail)
{
    tavtest::HeadlessGame game{{.pixelWidth = 480, .pixelHeight = 320, .overlay = false}};
    game.Launch();
    ASSERT_TRUE(tavtest::StepUntilMainGame(game.Driver(), 400));
    game.Driver().Step(10);
    ASSERT_EQ(LiveTrails(), 0);
    const float centre[4] = {0.0f, 1.0f, 2.0f, 1.0f};
    const float size[4] = {0.2f, 0.2f, 0.2f, 0.0f};
    XpOrb::SpawnOrbsAtPosition(centre, 10000, size);
    ASSERT_EQ(XpOrb::GetGroup().size(), 6u);
    game.Driver().Step(4);

    const Camera* camera = CameraManager::GetActiveCamera();
    ASSERT_NE(camera, nullptr);
    const float q[4] = {camera->orientation.x, camera->orientation.y, camera->orientation.z, camera->orientation.w};
    const float qLength = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    int drawn = 0;
    for (XpOrb* orb : XpOrb::GetGroup()) {
        GameRenderObject* renderer = GameRenderWiring::FindObjectRenderer(game.RenderPart(), orb);
        ASSERT_NE(renderer, nullptr);
        Tav3dSubInstance* ball = Node(*renderer, "Orb");
        Tav3dSubInstance* halo = Node(*renderer, "ST_ORBGLOW");
        ASSERT_TRUE(ball && halo);
        float at[4];
        orb->GetRootPosition(at);
        EXPECT_NEAR(orb->GetScale(), 0.75f, 1e-5f);
        // The ball turned as the camera is, at the orb's scale.
        const float dot =
            (ball->rotation[0] * q[0] + ball->rotation[1] * q[1] + ball->rotation[2] * q[2] + ball->rotation[3] * q[3]) /
            qLength;
        EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-4f);
        EXPECT_NEAR(ball->scale[0], 0.75f, 1e-5f);
        // The halo unturned, its scale falling with the orb's height (the
        // renderer drew the orb one frame's flight ago: within 10 cm).
        EXPECT_FLOAT_EQ(halo->rotation[3], 1.0f);
        EXPECT_NEAR(halo->scale[0], 0.75f * XpOrb::GlowScaleAt(halo->worldMatrix.rows[3][1]), 1e-4f);
        EXPECT_LT(halo->scale[0], 0.75f);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(halo->worldMatrix.rows[3][i], ball->worldMatrix.rows[3][i], 1e-4f);
            EXPECT_NEAR(ball->worldMatrix.rows[3][i], at[i], 0.1f);
        }
        ++drawn;
    }
    EXPECT_EQ(drawn, 6);
    EXPECT_EQ(LiveTrails(), 6);
    // The orbs go before they reach the Tumbo: the player's experience is
    // left as the next test finds it.
    const std::vector<XpOrb*> orbs = XpOrb::GetGroup();
    const int32_t xp = Progression::GetXp();
    const int32_t level = Progression::GetLevel();
    for (XpOrb* orb : orbs)
        orb->Destroy(0);
    game.Driver().Step(20);
    EXPECT_EQ(Progression::GetXp(), xp);
    EXPECT_EQ(Progression::GetLevel(), level);
}

} // namespace xporbgame

// The shipped suit drawn on Mesa through its renderer file and the game
// shader: the suit stands where the biped's bind pose puts it, and the
// "BASE_COLOUR" the character renderer writes tints the cotton and nothing
// else.

#include "HeadlessModelView.h"
#include "Renderable/RenderObject/GameRenderCharacter.h"
#include "Tav3d.h"
#include "Tav3dCamera.h"
#include "Tav3dDatabase.h"
#include "Tav3dInstance.h"
#include "Tav3dLighting.h"
#include "Tav3dMaterialsRenderManager.h"
#include "Tav3dTestPointers.h"
#include "TavFile.h"
#include "TavGraphicsDevice.h"
#include "TavShaderManager.h"
#include "TavShadowMap.h"
#include "TempDir.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kSuitSide = 64;

class SuitRenderHeadlessTest : public HeadlessModelView<kSuitSide> {
protected:
    void Draw(Tav3dInstance& suit) { DrawFront(suit, Tav3dInstance::kOpaque); }
    // The pixel of a point of the front view (x, y in metres).
    std::vector<int> At(float x, float y) const
    {
        const int px = kSuitSide / 2 + static_cast<int>(std::floor(x / kExtent * kSuitSide));
        const int py = kSuitSide / 2 + static_cast<int>(std::floor((y - kCentreY) / kExtent * kSuitSide));
        const uint8_t* p = m_pixels + (py * kSuitSide + px) * 4;
        return {p[0], p[1], p[2]};
    }

    static constexpr float kExtent = 1.2f;
    static constexpr float kCentreY = 0.5f;
};

TEST_F(SuitRenderHeadlessTest, TheSuitStandsInItsBindPoseAndItsCottonTakesTheBaseColour)
{
    Tav3dMaterialRenderer* renderer =
        Tav3dMaterialsRenderManager::CreateRendererFromFile("Media/Shaders/Tumbo/TumboSuit.json");
    ASSERT_NE(renderer, nullptr);
    {
        // The suit as the game's catalogue loads it, from the bundle.
        TavFile::SetResourceDirectory(TAV_BUNDLE_DIR);
        Tav3dLoadError loadError;
        tav3dtest::DatabasePtr db(
            Tav3dDatabase::Create(nullptr, "Media/Characters/Tumbo/SK_Tumbo_Suit01.bof", 0, &loadError));
        TavFile::SetResourceDirectory(TAV_CONTENT_DIR);
        ASSERT_TRUE(db) << loadError.text;
        for (const Tav3dMeshMaterial& m : db->meshes[0].materials)
            EXPECT_EQ(m.rendererInstance->renderer, renderer);
        tav3dtest::InstancePtr suit(db->CreateInstance(nullptr, GameRenderCharacter::kSuitNode, 0));
        ASSERT_TRUE(suit);

        Tav3dCamera camera;
        LookFromFront(&camera, 0.0f, kCentreY, kExtent);

        Draw(*suit);
        // The chest in cotton, the head in skin, the air beside the waist.
        const std::vector<int> chest = At(0.0f, 0.56f);
        EXPECT_NEAR(chest[0], 242, 3) << Messages();
        EXPECT_NEAR(chest[2], 237, 3);
        const std::vector<int> head = At(0.0f, 0.86f);
        EXPECT_NEAR(head[0], 245, 3);
        EXPECT_NEAR(head[1], 199, 3);
        EXPECT_EQ(At(0.3f, 0.45f), (std::vector<int>{0, 0, 255}));

        // The player's suit colour tints only the cotton.
        const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
        EXPECT_EQ(suit->SetMaterialParameterVector("COTTON_BASEMAT", "BASE_COLOUR", red), 1);
        Draw(*suit);
        EXPECT_NEAR(At(0.0f, 0.56f)[0], 242, 3);
        EXPECT_LE(At(0.0f, 0.56f)[1], 2);
        EXPECT_NEAR(At(0.0f, 0.86f)[1], 199, 3);
        EXPECT_TRUE(NothingReported()) << Messages();
    }
    Tav3dMaterialsRenderManager::DestroyRenderer(renderer);
}

} // namespace

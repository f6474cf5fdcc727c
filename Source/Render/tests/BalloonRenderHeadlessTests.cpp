// The shipped balloon model drawn on Mesa through the courtyard's renderer
// file and the game shader: its inflation shapes blend on the GPU by the
// weights the balloon's renderer sets, each about the sphere's middle, and
// the balloon shows the instance tint rather than white.

#include "HeadlessModelView.h"
#include "Balloon/BalloonShape.h"
#include "Tav3d.h"
#include "Tav3dCamera.h"
#include "Tav3dDatabase.h"
#include "Tav3dInstance.h"
#include "Tav3dLighting.h"
#include "Tav3dMaterialsRenderManager.h"
#include "Tav3dShaderBackend.h"
#include "Tav3dTestPointers.h"
#include "TavFile.h"
#include "TavGraphicsDevice.h"
#include "TavModelWriter.h"
#include "TavShaderManager.h"
#include "TavShadowMap.h"
#include "TempDir.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kSide = 96;
// The front view: kExtent metres across, centred kCentreY above the model's
// origin (the knot; the sphere's middle is 0.15 m above it).
constexpr float kExtent = 0.5f;
constexpr float kCentreY = 0.16f;

class BalloonRenderHeadlessTest : public HeadlessModelView<kSide> {
protected:
    void Draw(Tav3dInstance& balloon) { DrawFront(balloon, uint32_t{Tav3dInstance::kOpaque} | Tav3dMesh::kDrawNoCull); }
    const uint8_t* Pixel(int x, int y) const { return m_pixels + (y * kSide + x) * 4; }
    // The box of the drawn pixels (anything but the blue clear colour), in
    // metres of the front view: x about the knot, y above it.
    struct Box {
        float left = 1e9f, right = -1e9f, bottom = 1e9f, top = -1e9f;
        int count = 0;
    };
    Box Drawn() const
    {
        Box box;
        const float metres = kExtent / kSide;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const uint8_t* p = Pixel(x, y);
                if (p[0] == 0 && p[1] == 0 && p[2] == 255)
                    continue;
                ++box.count;
                const float mx = (static_cast<float>(x) - kSide / 2) * metres;
                const float my = (static_cast<float>(y) - kSide / 2) * metres + kCentreY;
                box.left = std::min(box.left, mx);
                box.right = std::max(box.right, mx + metres);
                box.bottom = std::min(box.bottom, my);
                box.top = std::max(box.top, my + metres);
            }
        return box;
    }
};

TEST_F(BalloonRenderHeadlessTest, TheInflationShapesBlendOnTheGpuFromTheKnotInTheTint)
{
    Tav3dMaterialRenderer* renderer =
        Tav3dMaterialsRenderManager::CreateRendererFromFile("Media/Environment/Courtyard/CourtyardRenderer.json");
    ASSERT_NE(renderer, nullptr) << Messages();
    {
        // The shipped balloon, written by the model writer from its
        // description as the build does.
        std::ifstream in(std::string(TAV_CONTENT_DIR) + "/objects/ST_Balloon.json", std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        tavmodel::Model model;
        std::string error;
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(tavmodel::ModelFromJSON(text.data(), text.size(), &model, &error) &&
                    tavmodel::WriteModel(model, &bytes, &error))
            << error;
        tav3dtest::DatabasePtr db(
            Tav3dDatabase::CreateFromMemory(nullptr, "ST_Balloon.bof", bytes, Tav3dDatabase::kFlagPlainFile));
        ASSERT_TRUE(db);
        tav3dtest::InstancePtr balloon(db->CreateInstance(nullptr, "ENVIRONMENT", 0));
        ASSERT_TRUE(balloon);
        Tav3dInstanceBlendTarget* targets[BalloonShape::kTargetCount] = {};
        for (int32_t t = 0; t < BalloonShape::kTargetCount; ++t) {
            targets[t] = balloon->FindBlendTarget(BalloonShape::kTargetNames[t]);
            ASSERT_NE(targets[t], nullptr) << BalloonShape::kTargetNames[t];
        }

        Tav3dCamera camera;
        LookFromFront(&camera, 0.0f, kCentreY, kExtent);

        // The balloon's renderer's weights for an inflation, and the width
        // and height of the shape they make: the shapes' scales (0.15, 0.6
        // and 1.0 across, 1.05 up at full) of a 0.3 m sphere.
        struct Case {
            float inflation;
            float width, height;
        };
        const Case cases[] = {
            {1.0f, 0.3f, 0.315f},
            {0.5f, 0.18f, 0.18f},
            {0.3f, 0.3f * (0.4f * 0.15f + 0.6f * 0.6f), 0.3f * (0.4f * 0.15f + 0.6f * 0.6f)},
            {0.75f, 0.3f * 0.8f, 0.3f * (0.5f * 0.6f + 0.5f * 1.05f)},
            {0.0f, 0.045f, 0.045f},
        };
        const float pixel = kExtent / kSide;
        for (const Case& c : cases) {
            float weights[BalloonShape::kTargetCount];
            BalloonShape::ComputeWeights(c.inflation, 1, 0.0f, nullptr, weights);
            for (int32_t t = 0; t < BalloonShape::kTargetCount; ++t)
                targets[t]->weight = weights[t];
            Draw(*balloon);
            const Box box = Drawn();
            SCOPED_TRACE(c.inflation);
            ASSERT_GT(box.count, 0) << Messages();
            EXPECT_NEAR(box.right - box.left, c.width, 2.0f * pixel);
            EXPECT_NEAR(box.top - box.bottom, c.height, 2.0f * pixel);
            // About the sphere's middle (the node the collision sphere
            // moves onto the knot).
            EXPECT_NEAR(0.5f * (box.bottom + box.top), 0.15f, 1.5f * pixel);
            EXPECT_NEAR(0.5f * (box.left + box.right), 0.0f, 1.5f * pixel);
        }
        // The deflating flaps swing the nearly empty balloon 4 cm to its
        // left and its right.
        for (const auto& [target, side] : {std::pair{BalloonShape::kLeftDeflate, -1.0f},
                                           std::pair{BalloonShape::kRightDeflate, 1.0f}}) {
            float weights[BalloonShape::kTargetCount];
            BalloonShape::ComputeWeights(0.1f, 1, 0.0f, nullptr, weights);
            weights[target] = 0.8f;
            for (int32_t t = 0; t < BalloonShape::kTargetCount; ++t)
                targets[t]->weight = weights[t];
            Draw(*balloon);
            const Box box = Drawn();
            ASSERT_GT(box.count, 0) << target;
            EXPECT_NEAR(0.5f * (box.left + box.right), side * 0.8f * 0.04f, 2.0f * pixel) << target;
        }

        // The instance tint: a red balloon is red, not the white of a model
        // drawn without its renderer.
        targets[BalloonShape::kLargeInflate]->weight = 1.0f;
        for (int32_t t = 0; t < BalloonShape::kTargetCount; ++t)
            if (t != BalloonShape::kLargeInflate)
                targets[t]->weight = 0.0f;
        Tav3dShaderBackend* backend = Tav3d::GetShaderBackend();
        TavShaderParameter* tint = backend ? backend->FindParameter(nullptr, "g_instanceDiffuse") : nullptr;
        ASSERT_NE(tint, nullptr);
        const float red[4] = {BalloonShape::kColours[0][0], BalloonShape::kColours[0][1], BalloonShape::kColours[0][2],
                              1.0f};
        backend->SetParameter(tint, red, 4, 0);
        Draw(*balloon);
        const uint8_t* middle = Pixel(kSide / 2, kSide / 2);
        EXPECT_GT(middle[0], 200) << Messages();
        EXPECT_LT(middle[1], 60);
        EXPECT_LT(middle[2], 60);
        const float none[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        backend->SetParameter(tint, none, 4, 0);
        EXPECT_TRUE(NothingReported()) << Messages();
    }
    Tav3dMaterialsRenderManager::DestroyRenderer(renderer);
}

} // namespace

// A held item's renderer: at the item's held pose, its axes scaled as the
// item grows in (0 at spawn, half its size 0.05 s in, whole from 0.1 s),
// the position never scaled by the matrix.

#include "GameRenderWiring.h"

#include "DynamicObject/DynamicObjectSpecification.h"
#include "HeldItem/HeldItem.h"
#include "Renderable/RenderObject/GameRenderObject.h"
#include "TestObjects.h"

#include "TavFile.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

TEST(GameRenderWiringTest, AHeldItemIsDrawnAtItsJointScaledAsItGrows)
{
    tavtest::TempDir resources;
    TavFile::SetResourceDirectory(resources.Str().c_str());
    TavFile::InitialiseFileSystem();
    {
        worldtest::TestObjects objects(resources.Path());
        worldtest::TestSpec spec;
        spec.name = "ST_Cup";
        spec.extra = R"(, "HAMMERSPACE_DATA": {"offset": [0, 0.2, 0]})";
        HeldItem* item = HeldItem::Create(objects.Register(spec), platform::physics::Transform());
        ASSERT_NE(item, nullptr);
        // A joint at (1, 1, 0) turned a quarter about z.
        const float half = std::sqrt(0.5f);
        const float position[3] = {1.0f, 1.0f, 0.0f};
        const float rotation[4] = {0.0f, 0.0f, half, half};
        item->SetAttachTransform(position, rotation);
        GameRenderObject renderer(nullptr, nullptr, true, "cup");
        const struct {
            float step;
            float scale;
        } kSteps[] = {{0.0f, 0.0f},    {0.025f, 0.0f},  {0.025f, 0.25f},
                      {0.025f, 0.5f}, {0.025f, 0.75f}, {0.025f, 1.0f}, {0.025f, 1.0f}};
        for (const auto& expected : kSteps) {
            if (expected.step > 0.0f)
                item->Update(expected.step);
            ASSERT_NEAR(item->GetScale(), expected.scale, 1e-5f);
            GameRenderWiring::PlaceHeldItem(renderer, *item);
            const TavMatrix& m = renderer.GetMatrix();
            for (int row = 0; row < 3; ++row) {
                const float length =
                    std::sqrt(m.rows[row][0] * m.rows[row][0] + m.rows[row][1] * m.rows[row][1] +
                              m.rows[row][2] * m.rows[row][2]);
                EXPECT_NEAR(length, expected.scale, 1e-5f) << "row " << row;
            }
            float held[3];
            float turn[4];
            item->GetHeldPose(held, turn);
            EXPECT_NEAR(m.rows[3][0], held[0], 1e-5f);
            EXPECT_NEAR(m.rows[3][1], held[1], 1e-5f);
            EXPECT_NEAR(m.rows[3][2], held[2], 1e-5f);
            EXPECT_FLOAT_EQ(m.rows[3][3], 1.0f);
        }
        // Fully grown, the offset (0, 0.2, 0) turned a quarter about z
        // points along -x from the joint.
        EXPECT_NEAR(renderer.GetMatrix().rows[3][0], 0.8f, 1e-4f);
        EXPECT_NEAR(renderer.GetMatrix().rows[3][1], 1.0f, 1e-4f);
    }
    TavFile::ShutdownFileSystem();
}

} // namespace

// Renderables: instances filed by the geometry they have, drawn once per
// pass with the pass's flag, the global lists, bounds and the per-frame
// transform. Drawing is recorded (no device).

#include "RenderFixtures.h"
#include "Renderable/GameRenderable.h"

#include "Tav3dDatabase.h"
#include "Tav3dInstance.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

std::vector<std::pair<const Tav3dInstance*, uint32_t>> g_draws;

void RecordDraw(Tav3dInstance* instance, uint32_t flags)
{
    g_draws.emplace_back(instance, flags);
}

// Roots: "SOLID" (opaque), "GLASS" (translucent), "BOTH" (one material of
// each).
Tav3dDatabase* LoadModel()
{
    tavmodel::Model model =
        rendertest::MakeModel({{"SOLID", false, {}}, {"GLASS", true, {}}, {"BOTH", false, {}}});
    tavmodel::Mesh& both = model.meshes[2];
    tavmodel::Material glass = both.materials[0];
    glass.name = "GLASS_PART";
    glass.translucent = true;
    both.materials.push_back(glass);
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(tavmodel::WriteModel(model, &bytes, &error)) << error;
    return Tav3dDatabase::CreateFromMemory(nullptr, "renderable.bof", bytes, Tav3dDatabase::kFlagPlainFile);
}

class Tinted : public GameRenderable {
public:
    uint32_t ExtraRenderFlags() const override { return 16; }
};

class GameRenderableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_database = LoadModel();
        ASSERT_NE(m_database, nullptr);
        g_draws.clear();
        GameRenderable::SetDrawFunction(RecordDraw);
    }
    void TearDown() override
    {
        GameRenderable::DestroyAll();
        GameRenderable::SetDrawFunction(nullptr);
        Tav3dDatabase::Destroy(m_database);
    }
    Tav3dDatabase* m_database = nullptr;
};

} // namespace

TEST_F(GameRenderableTest, InstancesAreFiledByTheirGeometryAndDrawnOncePerPassWithItsFlag)
{
    auto* renderable = new GameRenderable();
    Tav3dInstance* solid = renderable->AddInstance(m_database, "SOLID");
    Tav3dInstance* glass = renderable->AddInstance(m_database, "GLASS");
    Tav3dInstance* both = renderable->AddInstance(m_database, "BOTH");
    ASSERT_TRUE(solid && glass && both);
    EXPECT_EQ(renderable->GetPassList(0), (std::vector<Tav3dInstance*>{solid, both}));
    EXPECT_EQ(renderable->GetPassList(1), (std::vector<Tav3dInstance*>{glass, both}));
    // Registering again files nothing twice and links once.
    renderable->RegisterInstance(both);
    EXPECT_EQ(renderable->GetPassList(0).size(), 2u);
    EXPECT_EQ(renderable->GetPassList(1).size(), 2u);
    EXPECT_EQ(GameRenderable::GetPassListHead(0).count, 1);
    EXPECT_EQ(GameRenderable::GetPassListHead(1).count, 1);

    GameRenderable::RenderPass(renderable, 0);
    GameRenderable::RenderPass(renderable, 1);
    const std::vector<std::pair<const Tav3dInstance*, uint32_t>> expected = {
        {solid, 1u}, {both, 1u}, {glass, 2u}, {both, 2u}};
    EXPECT_EQ(g_draws, expected);

    // A renderable's extra flags go with every draw; any other pass is 3.
    auto* tinted = new Tinted();
    Tav3dInstance* tintedSolid = tinted->AddInstance(m_database, "SOLID");
    g_draws.clear();
    GameRenderable::RenderPass(tinted, 0);
    GameRenderable::RenderPass(tinted, 7);
    EXPECT_EQ(g_draws, (std::vector<std::pair<const Tav3dInstance*, uint32_t>>{{tintedSolid, 17u}, {tintedSolid, 19u}}));
}

// The world draws the opaque renderables ahead of the level and the
// translucent ones after it: each half draws its own pass list and only it.
TEST_F(GameRenderableTest, TheOpaqueAndTransparentHalvesDrawTheirOwnPassListsOnly)
{
    auto* renderable = new GameRenderable();
    Tav3dInstance* solid = renderable->AddInstance(m_database, "SOLID");
    Tav3dInstance* glass = renderable->AddInstance(m_database, "GLASS");
    Tav3dInstance* both = renderable->AddInstance(m_database, "BOTH");
    ASSERT_TRUE(solid && glass && both);
    GameRenderable::RenderOpaqueAll();
    EXPECT_EQ(g_draws, (std::vector<std::pair<const Tav3dInstance*, uint32_t>>{{solid, 1u}, {both, 1u}}));
    g_draws.clear();
    GameRenderable::RenderTransparentAll();
    EXPECT_EQ(g_draws, (std::vector<std::pair<const Tav3dInstance*, uint32_t>>{{glass, 2u}, {both, 2u}}));
    // Both halves together are the whole frame's draw, in the same order.
    g_draws.clear();
    GameRenderable::RenderAll();
    EXPECT_EQ(g_draws, (std::vector<std::pair<const Tav3dInstance*, uint32_t>>{
                           {solid, 1u}, {both, 1u}, {glass, 2u}, {both, 2u}}));
}

TEST_F(GameRenderableTest, ARenderableNotReadyOrNotVisibleIsNotDrawnButStillUpdated)
{
    auto* renderable = new GameRenderable();
    Tav3dInstance* solid = renderable->AddInstance(m_database, "SOLID");
    TavMatrix moved;
    moved.rows[3][0] = 4.0f;
    renderable->SetMatrix(moved);
    for (const auto& [visible, ready] : {std::pair{1, 0}, std::pair{0, 1}}) {
        renderable->visible = static_cast<uint8_t>(visible);
        renderable->ready = static_cast<uint8_t>(ready);
        g_draws.clear();
        GameRenderable::RenderPass(renderable, 0);
        EXPECT_TRUE(g_draws.empty());
    }
    GameRenderable::UpdateAll(0.1f);
    EXPECT_EQ(solid->renderMatrix.rows[3][0], 4.0f);
    EXPECT_EQ(solid->worldMatrix.rows[3][0], 4.0f);
}

TEST_F(GameRenderableTest, TheOffsetMatrixMovesTheDrawingAboutTheBoxCentreOnly)
{
    auto* renderable = new GameRenderable();
    Tav3dInstance* solid = renderable->AddInstance(m_database, "SOLID");
    TavMatrix world;
    world.rows[3][0] = 2.0f;
    renderable->SetMatrix(world);
    // Twice the size about the centre: a box centred on its origin keeps
    // its place and doubles its axes.
    TavMatrix& offset = renderable->OffsetMatrix();
    offset.rows[0][0] = offset.rows[1][1] = offset.rows[2][2] = 2.0f;
    GameRenderable::UpdateAll(0.0f);
    EXPECT_FLOAT_EQ(solid->renderMatrix.rows[0][0], 2.0f);
    EXPECT_FLOAT_EQ(solid->renderMatrix.rows[3][0], 2.0f + solid->boxCentre[0]);
    EXPECT_FLOAT_EQ(solid->worldMatrix.rows[0][0], 1.0f); // its own matrix is back
}

TEST_F(GameRenderableTest, BoundsListsAndDestroyingInstances)
{
    auto* renderable = new GameRenderable();
    GameRenderBounds bounds;
    renderable->ComputeBounds(bounds);
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(bounds.min[j], 3.4028235e38f);
        EXPECT_EQ(bounds.max[j], -3.4028235e38f);
        EXPECT_EQ(bounds.centre[j], 0.0f);
    }
    EXPECT_EQ(bounds.min[3], 1.0f);
    EXPECT_EQ(bounds.max[3], 1.0f);
    EXPECT_EQ(renderable->GetMaxInstanceValue(), 0.0f);
    // No such root scene: nothing made, nothing changed.
    EXPECT_EQ(renderable->AddInstance(m_database, "ABSENT"), nullptr);
    EXPECT_EQ(GameRenderable::GetPassListHead(0).count, 0);

    Tav3dInstance* solid = renderable->AddInstance(m_database, "SOLID");
    Tav3dInstance* glass = renderable->AddInstance(m_database, "GLASS");
    renderable->ComputeBounds(bounds);
    EXPECT_FLOAT_EQ(bounds.min[0], -0.5f);
    EXPECT_FLOAT_EQ(bounds.max[0], 0.5f);
    EXPECT_GT(renderable->GetMaxInstanceValue(), 0.8f); // half the box's diagonal
    // Removing keeps the link and the ownership; destroying the last opaque
    // instance leaves the opaque list only.
    renderable->RemoveInstance(solid);
    EXPECT_FALSE(renderable->HasInstance(solid));
    EXPECT_EQ(GameRenderable::GetPassListHead(0).count, 1);
    renderable->RegisterInstance(solid);
    renderable->DestroyInstance(solid);
    EXPECT_EQ(GameRenderable::GetPassListHead(0).count, 0);
    EXPECT_EQ(GameRenderable::GetPassListHead(1).count, 1);
    EXPECT_TRUE(renderable->HasInstance(glass));
    // An instance it does not hold changes nothing.
    auto* other = new GameRenderable();
    Tav3dInstance* foreign = other->AddInstance(m_database, "GLASS");
    renderable->DestroyInstance(foreign);
    EXPECT_TRUE(other->HasInstance(foreign));

    EXPECT_EQ(GameRenderable::GetAllList().count, 2);
    GameRenderable::DestroyAll();
    EXPECT_EQ(GameRenderable::GetAllList().count, 0);
    EXPECT_EQ(GameRenderable::GetPassListHead(1).count, 0);
    EXPECT_EQ(m_database->liveInstances, 0);
}

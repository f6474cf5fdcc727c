// Models drawn on Mesa through the 3D start-up, the shader manager and the
// content shaders: a cube through "DEFAULT", a skinned figure whose upper
// bone turns, and a cube's shadow on a ground plane. Each test reads the
// pixels back and checks where the model landed.

#include "HeadlessScreen.h"
#include "Tav3d.h"
#include "Tav3dCamera.h"
#include "Tav3dDatabase.h"
#include "Tav3dDeformedVertices.h"
#include "Tav3dInstance.h"
#include "Tav3dLighting.h"
#include "Tav3dLineResources.h"
#include "Tav3dMaterialsRenderManager.h"
#include "Tav3dPrimitives.h"
#include "Tav3dShadow.h"
#include "Tav3dSkeleton.h"
#include "TavFile.h"
#include "TavGraphicsDevice.h"
#include "TavModelWriter.h"
#include "TavShaderManager.h"
#include "TavShadowMap.h"
#include "TavVertexBuffer.h"
#include "TempDir.h"
#include "Tav3dTestPointers.h"
#include "TavGL.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSide = 64;

std::vector<std::string> g_sceneMessages;

void CollectScene(const char* text) { g_sceneMessages.emplace_back(text); }

std::string SceneMessages()
{
    std::string all;
    for (const std::string& m : g_sceneMessages)
        all += m + "\n";
    return all;
}

using tav3dtest::DatabasePtr;
using tav3dtest::InstancePtr;

Tav3dDatabase* SceneHeadlessLoad(const tavmodel::Model& model, int32_t flags = 0)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(tavmodel::WriteModel(model, &bytes, &error)) << error;
    Tav3dLoadError loadError;
    Tav3dDatabase* database =
        Tav3dDatabase::CreateFromMemory(nullptr, "scene.bof", bytes, Tav3dDatabase::kFlagPlainFile | flags, &loadError);
    EXPECT_NE(database, nullptr) << loadError.text;
    return database;
}

tavmodel::Model OneMesh(const tavmodel::Mesh& mesh, const char* sceneName)
{
    tavmodel::Model model;
    model.meshes.push_back(mesh);
    tavmodel::Scene scene;
    scene.name = sceneName;
    scene.mesh = 0;
    model.scenes.push_back(scene);
    return model;
}

// An orthographic view `extent` units square, from `position` along `look`
// with `up` toward the top of the screen; depth from 1 to 100.
void SetOrthographicCamera(Tav3dCamera& camera, const float position[3], const float look[3], const float up[3],
                           float extent)
{
    TavMatrix frame;
    const float right[3] = {look[1] * up[2] - look[2] * up[1], look[2] * up[0] - look[0] * up[2],
                            look[0] * up[1] - look[1] * up[0]};
    for (int j = 0; j < 3; ++j) {
        frame.rows[0][j] = right[j];
        frame.rows[1][j] = up[j];
        frame.rows[2][j] = look[j];
        frame.rows[3][j] = position[j];
    }
    TavMatrix projection;
    projection.rows[0][0] = 2.0f / extent;
    projection.rows[1][1] = 2.0f / extent;
    projection.rows[2][2] = 1.0f / (1.0f - 100.0f);
    projection.rows[3][2] = 1.0f / (1.0f - 100.0f);
    camera.SetFromMatrices(frame, projection);
}

class Tav3dSceneHeadlessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!m_screen.Start(kSide, kSide))
            GTEST_SKIP() << "no headless GL context";
        TavFile::SetResourceDirectory(TAV_CONTENT_DIR);
        TavFile::SetDocumentsDirectory(m_dir.Str().c_str());
        TavFile::SetCacheDirectory(m_dir.Str().c_str());
        ASSERT_EQ(TavFile::InitialiseFileSystem(), 1);
        g_sceneMessages.clear();
        TavShaderManager::SetMessageCallback(CollectScene);
        TavShaderManager::Initialise(1.0, 1.0);
        TavShadowMap::CreateResources();
        ASSERT_EQ(Tav3d::Initialise(), 1);
        m_started = true;
        // One white key light and a grey ambient.
        Tav3dLight4& key = Tav3dLighting::GetLight(0);
        key.colour[0] = key.colour[1] = key.colour[2] = 0.5f;
        Tav3dLighting::GetAmbient()[0] = Tav3dLighting::GetAmbient()[1] = Tav3dLighting::GetAmbient()[2] = 0.25f;
        Tav3dLighting::MarkChanged();
    }
    void TearDown() override
    {
        if (!m_started)
            return;
        Tav3dInstance::SetCamera(nullptr);
        TavGraphicsDevice::UnbindBuffers();
        TavGraphicsDevice::ForgetRenderTargets();
        Tav3d::Shutdown();
        TavShadowMap::ReleaseResources();
        TavShaderManager::Shutdown();
        TavShaderManager::SetMessageCallback(nullptr);
        TavFile::ShutdownFileSystem();
        m_screen.Stop();
    }

    // The screen bound, cleared to blue, culling back faces, no depth test.
    void BeginScreen()
    {
        TavGraphicsDevice::BeginRenderBlock();
        TavGraphicsDevice::SetRenderTarget(nullptr, TavGraphicsDevice::GetScreenTarget());
        TavGraphicsDevice::SetViewport(0, 0, kSide, kSide);
        TavGraphicsDevice::SetCullMode(0);
        TavGraphicsDevice::SetDepthTest(0);
        const float blue[4] = {0, 0, 1, 1};
        TavGraphicsDevice::ClearColour(blue);
    }
    void EndScreen()
    {
        glReadPixels(0, 0, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, m_pixels);
        TavGraphicsDevice::EndRenderBlock();
    }
    // Pixel (x, y) counted from the bottom left, as GL reads them.
    std::vector<int> At(int x, int y) const
    {
        const uint8_t* p = m_pixels + (y * kSide + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    bool IsBackground(int x, int y) const { return At(x, y) == std::vector<int>{0, 0, 255, 255}; }
    // A 2 m cube resting on an 8 m ground plane, the key light coming down
    // at 45 degrees toward +x, and a 256 x 256 shadow map for it (the test
    // destroys the map).
    struct CubeUnderTheLight {
        DatabasePtr db;
        InstancePtr ground;
        InstancePtr cube;
        float direction[4] = {};
        Tav3dShadow* shadow = nullptr;
    };
    void MakeCubeUnderTheLight(CubeUnderTheLight& out)
    {
        tavmodel::Model model;
        model.meshes.push_back(tavmodel::MakePlane("ground", 8.0f, 1.0f, -1));
        model.meshes.push_back(tavmodel::MakeCube("cube", 2.0f, -1));
        for (int i = 0; i < 2; ++i) {
            tavmodel::Scene scene;
            scene.name = i == 0 ? "GROUND" : "CUBE";
            scene.mesh = i;
            model.scenes.push_back(scene);
        }
        out.db.reset(SceneHeadlessLoad(model));
        ASSERT_TRUE(out.db);
        out.ground.reset(out.db->CreateInstance(nullptr, "GROUND", 0));
        out.cube.reset(out.db->CreateInstance(nullptr, "CUBE", 0));
        ASSERT_TRUE(out.ground && out.cube);
        out.cube->worldMatrix.rows[3][1] = 1.0f; // resting on the ground
        out.ground->UpdateRenderTransform();
        out.cube->UpdateRenderTransform();

        const float s = std::sqrt(0.5f);
        const float direction[4] = {s, -s, 0.0f, 0.0f};
        Tav3dLight4& key = Tav3dLighting::GetLight(0);
        for (int i = 0; i < 4; ++i)
            key.direction[i] = out.direction[i] = direction[i];
        key.shadowFlag = 1;
        Tav3dLighting::MarkChanged();

        out.shadow = Tav3dShadow::Create();
        out.shadow->CreateShadowMap(0, 256, 256);
        ASSERT_NE(out.shadow->cascades[0].shadowMap, nullptr);
        out.shadow->cascades[0].cullMode = 0;
        out.shadow->cascades[0].depthBias = -0.002f;
    }
    // The scene's light aimed at the origin, its map covering 16 x 16.
    static void AimLight(const CubeUnderTheLight& scene)
    {
        scene.shadow->SetLightDirection(0, scene.direction);
        const float focus[3] = {0, 0, 0};
        scene.shadow->UpdateShadowMatrix(0, focus, 25.0f);
        Tav3dShadow::SetOrthographicProjection(scene.shadow->cascades[0], 16.0f, 16.0f, 1.0f, 100.0f);
    }
    // The ground and the cube seen by `camera`, sampling the scene's map,
    // into the pixels.
    void DrawWithShadow(const CubeUnderTheLight& scene, Tav3dCamera& camera)
    {
        Tav3dInstance::SetCamera(&camera);
        BeginScreen();
        Tav3dShadow::SetActive(scene.shadow);
        scene.ground->Render(0, Tav3dInstance::kOpaque);
        scene.cube->Render(0, Tav3dInstance::kOpaque);
        Tav3dShadow::SetActive(nullptr);
        EndScreen();
        Tav3dInstance::SetCamera(nullptr);
    }


    HeadlessScreen m_screen;
    bool m_started = false;
    tavtest::TempDir m_dir;
    uint8_t m_pixels[kSide * kSide * 4] = {};
};

TEST_F(Tav3dSceneHeadlessTest, CubeDrawnByDefaultCoversItsSquareLitFromTheFront)
{
    DatabasePtr db(SceneHeadlessLoad(OneMesh(tavmodel::MakeCube("cube", 2.0f, -1), "CUBE")));
    ASSERT_TRUE(db);
    ASSERT_EQ(db->meshes[0].materials[0].rendererInstance->renderer, Tav3dMaterialsRenderManager::GetBuiltInDefault());
    InstancePtr cube(db->CreateInstance(nullptr, "CUBE", 0));
    ASSERT_TRUE(cube);
    // The key light shines along -z onto the face toward the camera.
    Tav3dLight4& key = Tav3dLighting::GetLight(0);
    key.direction[0] = 0.0f;
    key.direction[1] = 0.0f;
    key.direction[2] = -1.0f;
    Tav3dLighting::MarkChanged();

    Tav3dCamera camera;
    const float eye[3] = {0, 0, 5}, look[3] = {0, 0, -1}, up[3] = {0, 1, 0};
    SetOrthographicCamera(camera, eye, look, up, 8.0f);
    Tav3dInstance::SetCamera(&camera);
    cube->UpdateRenderTransform();
    BeginScreen();
    cube->Render(0, Tav3dInstance::kOpaque);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EndScreen();

    // 8 pixels a unit: the 2-unit cube covers pixels 24 to 39 both ways,
    // white x (ambient 0.25 + key 0.5).
    for (int y : {24, 31, 39})
        for (int x : {24, 32, 39}) {
            const std::vector<int> p = At(x, y);
            EXPECT_NEAR(p[0], 191, 2) << x << "," << y << "\n" << SceneMessages();
            EXPECT_EQ(p[0], p[1]);
            EXPECT_EQ(p[1], p[2]);
        }
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{23, 32}, {40, 32}, {32, 23}, {32, 40}, {2, 60}})
        EXPECT_TRUE(IsBackground(x, y)) << x << "," << y;

    // Each of the other three lights alone lights the face the same: the
    // four lights arrive as arrays.
    for (int32_t light = 1; light < Tav3dLighting::kLightCount; ++light) {
        Tav3dLight4& previous = Tav3dLighting::GetLight(light - 1);
        Tav3dLight4& next = Tav3dLighting::GetLight(light);
        for (int i = 0; i < 4; ++i) {
            next.colour[i] = previous.colour[i];
            next.direction[i] = previous.direction[i];
            previous.colour[i] = i == 3 ? 1.0f : 0.0f;
        }
        Tav3dLighting::MarkChanged();
        BeginScreen();
        cube->Render(0, Tav3dInstance::kOpaque);
        EndScreen();
        EXPECT_NEAR(At(32, 32)[0], 191, 2) << "light " << light;
    }
}

// Two upright quads facing +z, each 1 unit wide: the lower one (y from -1
// to 1) on bone 0 at the origin, the upper one (y from 1 to 3) on bone 1 at
// (0, 1, 0).
tavmodel::Model TwoBoneFigure()
{
    tavmodel::Mesh mesh;
    mesh.name = "figure";
    mesh.bones = {0, 1};
    tavmodel::Material material;
    material.name = "SKIN";
    for (int bone = 0; bone < 2; ++bone) {
        const float y0 = bone == 0 ? -1.0f : 1.0f;
        const float corners[4][2] = {{-0.5f, y0}, {0.5f, y0}, {0.5f, y0 + 2.0f}, {-0.5f, y0 + 2.0f}};
        const int32_t base = static_cast<int32_t>(material.vertices.size());
        for (const auto& c : corners) {
            tavmodel::Vertex v;
            v.position[0] = c[0];
            v.position[1] = c[1];
            v.normal[0] = 0;
            v.normal[1] = 0;
            v.normal[2] = 1;
            v.boneIndices[0] = static_cast<float>(bone);
            v.boneWeights[0] = 1.0f;
            material.vertices.push_back(v);
        }
        for (int32_t i : {0, 1, 2, 0, 2, 3})
            material.indices.push_back(base + i);
    }
    mesh.materials.push_back(material);
    tavmodel::Model model = OneMesh(mesh, "FIGURE");
    tavmodel::Joint root;
    root.name = "root";
    tavmodel::Joint upper;
    upper.name = "upper";
    upper.parent = 0;
    upper.translation[1] = 1.0f;
    upper.bindMatrix[13] = -1.0f; // from the model into the bone's space
    model.scenes[0].skeleton = {root, upper};
    return model;
}

TEST_F(Tav3dSceneHeadlessTest, SkinnedFigureFollowsItsBoneTurnedAQuarter)
{
    // A renderer that names one technique for every deformation kind, so the
    // skinned variant is built for the figure's material.
    const std::string text = R"({ "Name" : "Skin", "Materials" : [ "SKIN" ],
        "Shader" : { "Filename" : "shaders/default",
                     "Method" : { "ShaderTechnique" : "DefaultShader", "Deformation" : "auto" } } })";
    Tav3dMaterialRenderer* renderer = Tav3dMaterialsRenderManager::CreateRendererFromMemory("Skin", text.data(),
                                                                                            text.size());
    ASSERT_NE(renderer, nullptr);
    {
        DatabasePtr db(SceneHeadlessLoad(TwoBoneFigure()));
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->meshes[0].skinned);
        InstancePtr figure(db->CreateInstance(nullptr, "FIGURE", 0));
        ASSERT_TRUE(figure);
        ASSERT_NE(figure->skeletonInstance, nullptr);
        Tav3dLight4& key = Tav3dLighting::GetLight(0);
        key.direction[0] = 0.0f;
        key.direction[1] = 0.0f;
        key.direction[2] = -1.0f;
        Tav3dLighting::MarkChanged();

        Tav3dCamera camera;
        const float eye[3] = {0, 1, 5}, look[3] = {0, 0, -1}, up[3] = {0, 1, 0};
        SetOrthographicCamera(camera, eye, look, up, 8.0f);
        Tav3dInstance::SetCamera(&camera);

        // Pixel of a model point: 8 a unit, (0, 1) at the centre.
        auto pixel = [](float x, float y) {
            return std::pair<int, int>{32 + int(std::floor(x * 8)), 32 + int(std::floor((y - 1) * 8))};
        };
        const auto upperBefore = pixel(0.1f, 2.5f);
        const auto upperAfter = pixel(-1.5f, 1.1f);
        const auto lower = pixel(0.1f, 0.0f);

        figure->UpdateRenderTransform();
        BeginScreen();
        figure->Render(0, Tav3dInstance::kOpaque);
        EndScreen();
        EXPECT_FALSE(IsBackground(upperBefore.first, upperBefore.second)) << SceneMessages();
        EXPECT_TRUE(IsBackground(upperAfter.first, upperAfter.second));
        EXPECT_FALSE(IsBackground(lower.first, lower.second));

        // A quarter turn about +z swings the upper quad over to -x.
        Tav3dJointInstance& joint = figure->skeletonInstance->joints[1];
        const float s = std::sqrt(0.5f);
        joint.rotation[0] = 0.0f;
        joint.rotation[1] = 0.0f;
        joint.rotation[2] = s;
        joint.rotation[3] = s;
        figure->UpdateRenderTransform();
        BeginScreen();
        figure->Render(0, Tav3dInstance::kOpaque);
        EndScreen();
        EXPECT_TRUE(IsBackground(upperBefore.first, upperBefore.second));
        EXPECT_FALSE(IsBackground(upperAfter.first, upperAfter.second)) << SceneMessages();
        EXPECT_FALSE(IsBackground(lower.first, lower.second));
    }
    Tav3dMaterialsRenderManager::DestroyRenderer(renderer);
}

TEST_F(Tav3dSceneHeadlessTest, CubeCastsItsShadowOnThePlaneAwayFromTheLight)
{
    if (TavShadowMap::GetMode() == TavShadowMap::kModeNone)
        GTEST_SKIP() << "no shadow map format";
    CubeUnderTheLight scene;
    ASSERT_NO_FATAL_FAILURE(MakeCubeUnderTheLight(scene));
    const InstancePtr& ground = scene.ground;
    const InstancePtr& cube = scene.cube;
    const float s = std::sqrt(0.5f);
    Tav3dShadow* shadow = scene.shadow;

    TavGraphicsDevice::BeginRenderBlock();
    Tav3dShadow::SetShadowRenderStates();
    AimLight(scene);
    shadow->BeginShadowRender(0);
    ground->RenderToShadowMap(Tav3dInstance::kOpaque);
    cube->RenderToShadowMap(Tav3dInstance::kOpaque);
    shadow->EndShadowRender(0);
    Tav3dShadow::RestoreRenderStates();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << SceneMessages();
    TavGraphicsDevice::EndRenderBlock();

    // From above: screen right is +x, screen up is -z.
    Tav3dCamera camera;
    const float eye[3] = {0, 10, 0}, look[3] = {0, -1, 0}, up[3] = {0, 0, -1};
    SetOrthographicCamera(camera, eye, look, up, 8.0f);
    DrawWithShadow(scene, camera);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // Ground point (x, z) at pixel (32 + 8x, 32 - 8z). Lit ground: 0.25 +
    // 0.5 x cos 45; in the shadow (x from 1 to 3 beside the cube): 0.25.
    const int lit = static_cast<int>(std::lround((0.25f + 0.5f * s) * 255));
    const int dark = static_cast<int>(std::lround(0.25f * 255));
    EXPECT_NEAR(At(48, 32)[0], dark, 2) << "shadow beside the cube\n" << SceneMessages();
    EXPECT_NEAR(At(52, 36)[0], dark, 2) << "shadow beside the cube";
    EXPECT_NEAR(At(16, 32)[0], lit, 2) << "ground on the light's side";
    EXPECT_NEAR(At(48, 12)[0], lit, 2) << "ground past the shadow's side";
    EXPECT_NEAR(At(60, 32)[0], lit, 2) << "ground past the shadow's end";
    Tav3dShadow::Destroy(shadow);
}

TEST_F(Tav3dSceneHeadlessTest, LineShaftAndPrimitiveTechniquesBuildAndAPrimitiveTriangleDraws)
{
    const Tav3dLineResources& lines = Tav3dLineResources::Get();
    const Tav3dLightShaftResources& shafts = Tav3dLightShaftResources::Get();
    ASSERT_NE(lines.technique, nullptr) << SceneMessages();
    ASSERT_NE(shafts.shaft, nullptr) << SceneMessages();
    ASSERT_NE(shafts.mask, nullptr) << SceneMessages();
    EXPECT_NE(lines.technique->program, 0u);
    EXPECT_NE(shafts.shaft->program, 0u);
    EXPECT_NE(shafts.mask->program, 0u);
    ASSERT_NE(shafts.indices, nullptr);
    EXPECT_EQ(shafts.indices->GetIndexCount(), Tav3dLightShaftResources::kIndexCount);

    // A red triangle over the lower-left half of an 8-unit view, pulled
    // toward the viewer by the depth bias.
    Tav3dCamera camera;
    const float eye[3] = {0, 0, 5}, look[3] = {0, 0, -1}, up[3] = {0, 1, 0};
    SetOrthographicCamera(camera, eye, look, up, 8.0f);
    Tav3dInstance::SetCamera(&camera);
    Tav3dPrimitiveVertex triangle[3];
    const float corners[3][2] = {{-4, -4}, {4, -4}, {-4, 4}};
    for (int i = 0; i < 3; ++i) {
        triangle[i].x = corners[i][0];
        triangle[i].y = corners[i][1];
        triangle[i].green = 0.0f;
        triangle[i].blue = 0.0f;
    }
    TavMatrix world;
    BeginScreen();
    Tav3dPrimitives::Draw(Tav3dPrimitives::kTriangles, world, 3, triangle, nullptr, 0.001f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EndScreen();
    EXPECT_EQ(At(8, 8), (std::vector<int>{255, 0, 0, 255})) << SceneMessages();
    EXPECT_TRUE(IsBackground(56, 56));
    EXPECT_TRUE(g_sceneMessages.empty()) << SceneMessages();
}

// The same figure deformed on the processor into a ring of two buffers and
// drawn rigid by "DEFAULT".
TEST_F(Tav3dSceneHeadlessTest, FigureSkinnedOnTheProcessorFollowsItsBoneTurnedAQuarter)
{
    DatabasePtr db(SceneHeadlessLoad(TwoBoneFigure(), Tav3dDatabase::kFlagDeformable));
    ASSERT_TRUE(db);
    InstancePtr figure(
        db->CreateInstance(nullptr, "FIGURE", Tav3dInstance::kCreateDeformed | Tav3dInstance::kCreateDouble));
    ASSERT_TRUE(figure);
    ASSERT_NE(figure->deformedSet, nullptr);
    ASSERT_EQ(figure->deformedSet->bufferCount, 2);
    Tav3dLight4& key = Tav3dLighting::GetLight(0);
    key.direction[2] = -1.0f;
    key.direction[1] = 0.0f;
    Tav3dLighting::MarkChanged();
    Tav3dCamera camera;
    const float eye[3] = {0, 1, 5}, look[3] = {0, 0, -1}, up[3] = {0, 1, 0};
    SetOrthographicCamera(camera, eye, look, up, 8.0f);
    Tav3dInstance::SetCamera(&camera);
    auto pixel = [](float x, float y) {
        return std::pair<int, int>{32 + int(std::floor(x * 8)), 32 + int(std::floor((y - 1) * 8))};
    };
    const auto upperBefore = pixel(0.1f, 2.5f);
    const auto upperAfter = pixel(-1.5f, 1.1f);
    const auto lower = pixel(0.1f, 0.0f);

    figure->UpdateRenderTransform();
    figure->UpdateMeshVertices(Tav3dInstance::kDeformSkin);
    BeginScreen();
    figure->Render(0, Tav3dInstance::kOpaque);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EndScreen();
    EXPECT_FALSE(IsBackground(upperBefore.first, upperBefore.second)) << SceneMessages();
    EXPECT_TRUE(IsBackground(upperAfter.first, upperAfter.second));
    EXPECT_FALSE(IsBackground(lower.first, lower.second));
    const int32_t first = figure->deformedSet->current;

    const float s = std::sqrt(0.5f);
    Tav3dJointInstance& joint = figure->skeletonInstance->joints[1];
    joint.rotation[2] = s;
    joint.rotation[3] = s;
    figure->UpdateRenderTransform();
    figure->UpdateMeshVertices(Tav3dInstance::kDeformSkin);
    EXPECT_NE(figure->deformedSet->current, first); // the other buffer of the ring
    BeginScreen();
    figure->Render(0, Tav3dInstance::kOpaque);
    EndScreen();
    EXPECT_TRUE(IsBackground(upperBefore.first, upperBefore.second));
    EXPECT_FALSE(IsBackground(upperAfter.first, upperAfter.second)) << SceneMessages();
    EXPECT_FALSE(IsBackground(lower.first, lower.second));
}

// One quad with one blend target that moves it 2 units along x, blended on
// the GPU from stream 4 by a renderer with a method for every kind.
TEST_F(Tav3dSceneHeadlessTest, BlendTargetWeightMovesTheQuadOnTheGpu)
{
    const std::string text = R"({ "Name" : "Morph", "Materials" : [ "SKIN" ],
        "Shader" : { "Filename" : "shaders/default",
                     "Method" : { "ShaderTechnique" : "DefaultShader", "Deformation" : "auto" } } })";
    Tav3dMaterialRenderer* renderer =
        Tav3dMaterialsRenderManager::CreateRendererFromMemory("Morph", text.data(), text.size());
    ASSERT_NE(renderer, nullptr);
    {
        tavmodel::Mesh mesh;
        mesh.name = "quad";
        mesh.blendTargets = {"slide"};
        tavmodel::Material material;
        material.name = "SKIN";
        const float corners[4][2] = {{-0.5f, -1}, {0.5f, -1}, {0.5f, 1}, {-0.5f, 1}};
        for (const auto& c : corners) {
            tavmodel::Vertex v;
            v.position[0] = c[0];
            v.position[1] = c[1];
            v.normal[1] = 0;
            v.normal[2] = 1;
            v.deltas = {{2.0f, 0, 0, 0, 0, 0}};
            material.vertices.push_back(v);
        }
        material.indices = {0, 1, 2, 0, 2, 3};
        mesh.materials.push_back(material);
        DatabasePtr db(SceneHeadlessLoad(OneMesh(mesh, "QUAD")));
        ASSERT_TRUE(db);
        InstancePtr quad(db->CreateInstance(nullptr, "QUAD", 0));
        ASSERT_TRUE(quad);
        Tav3dCamera camera;
        const float eye[3] = {0, 0, 5}, look[3] = {0, 0, -1}, up[3] = {0, 1, 0};
        SetOrthographicCamera(camera, eye, look, up, 8.0f);
        Tav3dInstance::SetCamera(&camera);
        quad->UpdateRenderTransform();
        for (float weight : {0.0f, 1.0f}) {
            quad->FindBlendTarget("slide")->weight = weight;
            BeginScreen();
            quad->Render(0, uint32_t{Tav3dInstance::kOpaque} | Tav3dMesh::kDrawNoCull);
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
            EndScreen();
            // x = 0 at pixel 32, x = 2 at pixel 48.
            EXPECT_EQ(IsBackground(32, 32), weight != 0.0f) << weight << "\n" << SceneMessages();
            EXPECT_EQ(IsBackground(48, 32), weight == 0.0f) << weight;
        }
    }
    Tav3dMaterialsRenderManager::DestroyRenderer(renderer);
}

// Draws into the bound target counted on their way to the driver.
class DrawCounter {
public:
    DrawCounter()
    {
        m_functions = TavGLDefaultFunctions();
        m_functions.DrawElements = [](GLenum mode, GLsizei count, GLenum type, const void* indices) {
            ++s_draws;
            TavGLDefaultFunctions().DrawElements(mode, count, type, indices);
        };
        s_draws = 0;
        m_previous = TavGLSetFunctions(&m_functions);
    }
    ~DrawCounter() { TavGLSetFunctions(m_previous); }
    DrawCounter(const DrawCounter&) = delete;
    DrawCounter& operator=(const DrawCounter&) = delete;
    int Draws() const { return s_draws; }

private:
    static inline int s_draws = 0;
    TavGLFunctions m_functions{};
    const TavGLFunctions* m_previous = nullptr;
};

// A cube on a ground plane under a light coming down at 45 degrees toward
// +x, seen from above by a small square view at several places: the map is
// drawn once for the view's picture and once with every caster, and the
// two pictures must match pixel for pixel, while the cube costs the map no
// draw where neither it nor its shadow is in view.
TEST_F(Tav3dSceneHeadlessTest, ShadowMapLeavesOutOnlyCastersWhoseShadowTheViewCannotShow)
{
    if (TavShadowMap::GetMode() == TavShadowMap::kModeNone)
        GTEST_SKIP() << "no shadow map format";
    CubeUnderTheLight scene;
    ASSERT_NO_FATAL_FAILURE(MakeCubeUnderTheLight(scene));
    const InstancePtr& ground = scene.ground;
    const InstancePtr& cube = scene.cube;
    const float s = std::sqrt(0.5f);
    Tav3dShadow* shadow = scene.shadow;

    // The map drawn for `receiver` (null: every caster); the cube's draws.
    const auto drawMap = [&](const Tav3dCamera* receiver) {
        Tav3dShadow::SetReceiverCamera(receiver);
        TavGraphicsDevice::BeginRenderBlock();
        Tav3dShadow::SetShadowRenderStates();
        AimLight(scene);
        shadow->BeginShadowRender(0);
        ground->RenderToShadowMap(Tav3dInstance::kOpaque);
        int cubeDraws = 0;
        {
            DrawCounter counter;
            cube->RenderToShadowMap(Tav3dInstance::kOpaque);
            cubeDraws = counter.Draws();
        }
        shadow->EndShadowRender(0);
        Tav3dShadow::RestoreRenderStates();
        TavGraphicsDevice::EndRenderBlock();
        Tav3dShadow::SetReceiverCamera(nullptr);
        return cubeDraws;
    };
    const auto drawPicture = [&](Tav3dCamera& camera) {
        DrawWithShadow(scene, camera);
        return std::vector<uint8_t>(m_pixels, m_pixels + sizeof m_pixels);
    };

    const int lit = static_cast<int>(std::lround((0.25f + 0.5f * s) * 255));
    const int dark = static_cast<int>(std::lround(0.25f * 255));
    struct Case {
        const char* what;
        float centreX;
        float extent;
        int cubeDraws;
        int centreRed;
    };
    const Case cases[] = {
        {"the cube and its shadow in view", 0.0f, 8.0f, 1, -1},
        {"only the shadow in view, the cube outside it", 2.5f, 1.0f, 1, dark},
        {"the far end of the shadow in view", 2.8f, 0.25f, 1, dark},
        {"the lit ground on the light's side", -3.0f, 1.0f, 0, lit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tav3dCamera camera;
        const float eye[3] = {c.centreX, 10, 0}, look[3] = {0, -1, 0}, up[3] = {0, 0, -1};
        SetOrthographicCamera(camera, eye, look, up, c.extent);
        EXPECT_EQ(drawMap(&camera), c.cubeDraws);
        const std::vector<uint8_t> leanPicture = drawPicture(camera);
        if (c.centreRed >= 0) {
            EXPECT_NEAR(At(kSide / 2, kSide / 2)[0], c.centreRed, 2);
        }
        EXPECT_EQ(drawMap(nullptr), 1);
        const std::vector<uint8_t> fullPicture = drawPicture(camera);
        EXPECT_TRUE(leanPicture == fullPicture) << "the pictures differ";
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << SceneMessages();
    Tav3dShadow::Destroy(shadow);
}

// The map drawn through a print of its casters' draws: a still scene's map
// is neither cleared nor drawn again and keeps its shadow; a caster moved
// draws it again with the shadow where the caster now stands; a skinned
// caster's print is unstable, so its map is drawn every time.
TEST_F(Tav3dSceneHeadlessTest, AMapDrawnThroughAPrintIsDrawnAgainOnlyWhenACasterMoved)
{
    if (TavShadowMap::GetMode() == TavShadowMap::kModeNone)
        GTEST_SKIP() << "no shadow map format";
    CubeUnderTheLight scene;
    ASSERT_NO_FATAL_FAILURE(MakeCubeUnderTheLight(scene));
    const InstancePtr& ground = scene.ground;
    const InstancePtr& cube = scene.cube;
    Tav3dShadow* shadow = scene.shadow;

    // One pass: the print, then the draws when the map needs them.
    const auto pass = [&](std::initializer_list<Tav3dInstance*> casters, bool* stable) {
        TavGraphicsDevice::BeginRenderBlock();
        Tav3dShadow::SetShadowRenderStates();
        AimLight(scene);
        shadow->PlaceShadowCamera(0);
        Tav3dShadowPrint print;
        Tav3dShadow::BeginPrint(print);
        int draws = 0;
        {
            DrawCounter counter;
            for (Tav3dInstance* caster : casters)
                caster->RenderToShadowMap(Tav3dInstance::kOpaque);
            EXPECT_EQ(counter.Draws(), 0) << "a print draws nothing";
        }
        Tav3dShadow::EndPrint();
        {
            DrawCounter counter;
            if (shadow->BeginShadowRenderUnlessDrawn(0, print))
                for (Tav3dInstance* caster : casters)
                    caster->RenderToShadowMap(Tav3dInstance::kOpaque);
            draws = counter.Draws();
        }
        shadow->EndShadowRender(0);
        Tav3dShadow::RestoreRenderStates();
        TavGraphicsDevice::EndRenderBlock();
        if (stable)
            *stable = print.stable;
        return draws;
    };
    // The ground's red at (x, z), seen from above (pixel 32 + 8x, 32 - 8z).
    const auto groundRed = [&](float x, float z) {
        Tav3dCamera camera;
        const float eye[3] = {0, 10, 0}, look[3] = {0, -1, 0}, up[3] = {0, 0, -1};
        SetOrthographicCamera(camera, eye, look, up, 8.0f);
        DrawWithShadow(scene, camera);
        return At(32 + static_cast<int>(std::lround(8 * x)), 32 - static_cast<int>(std::lround(8 * z)))[0];
    };
    const int lit = static_cast<int>(std::lround((0.25f + 0.5f * std::sqrt(0.5f)) * 255));
    const int dark = static_cast<int>(std::lround(0.25f * 255));

    bool stable = false;
    EXPECT_EQ(pass({ground.get(), cube.get()}, &stable), 2) << SceneMessages();
    EXPECT_TRUE(stable);
    EXPECT_NEAR(groundRed(2.0f, 0.0f), dark, 2) << "the shadow beside the cube";
    for (int still = 0; still < 2; ++still) {
        EXPECT_EQ(pass({ground.get(), cube.get()}, nullptr), 0) << "nothing moved";
        EXPECT_NEAR(groundRed(2.0f, 0.0f), dark, 2) << "the map kept its shadow";
    }
    // The cube 2.5 units toward +z: its shadow goes with it.
    cube->worldMatrix.rows[3][2] = 2.5f;
    cube->UpdateRenderTransform();
    EXPECT_EQ(pass({ground.get(), cube.get()}, nullptr), 2);
    EXPECT_NEAR(groundRed(2.0f, 0.0f), lit, 2) << "the shadow left with the cube";
    EXPECT_NEAR(groundRed(2.0f, 2.5f), dark, 2) << "and fell where it now stands";
    EXPECT_EQ(pass({ground.get(), cube.get()}, nullptr), 0);
    // A plain BeginShadowRender in between leaves the map unknown.
    TavGraphicsDevice::BeginRenderBlock();
    shadow->BeginShadowRender(0);
    TavGraphicsDevice::EndRenderBlock();
    EXPECT_EQ(pass({ground.get(), cube.get()}, nullptr), 2);

    DatabasePtr figures(SceneHeadlessLoad(TwoBoneFigure()));
    ASSERT_TRUE(figures);
    InstancePtr figure(figures->CreateInstance(nullptr, "FIGURE", 0));
    ASSERT_TRUE(figure);
    figure->UpdateRenderTransform();
    for (int still = 0; still < 2; ++still) {
        pass({ground.get(), figure.get()}, &stable);
        EXPECT_FALSE(stable) << "a skinned caster's print";
        EXPECT_GE(pass({ground.get(), figure.get()}, nullptr), 1) << "drawn each time";
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << SceneMessages();
    Tav3dShadow::Destroy(shadow);
}

} // namespace

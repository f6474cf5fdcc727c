#include "Tav3dDatabase.h"
#include "Tav3dFakeShaderBackend.h"
#include "Tav3dMaterialsRenderManager.h"
#include "Tav3dTestDevice.h"
#include "Tav3dVertices.h"
#include "TavModelWriter.h"
#include "TavTexture.h"
#include "TavVertexBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct DatabaseDeleter {
    void operator()(Tav3dDatabase* d) const { Tav3dDatabase::Destroy(d); }
};
using DatabasePtr = std::unique_ptr<Tav3dDatabase, DatabaseDeleter>;

std::vector<uint8_t> Write(const tavmodel::Model& model)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(tavmodel::WriteModel(model, &bytes, &error)) << error;
    return bytes;
}

Tav3dDatabase* Load(const tavmodel::Model& model, Tav3dLoadError* error = nullptr)
{
    return Tav3dDatabase::CreateFromMemory(nullptr, "test.bof", Write(model), Tav3dDatabase::kFlagPlainFile, error);
}

void AddChecker(tavmodel::Model& model)
{
    const uint8_t a[4] = {255, 0, 0, 255}, b[4] = {0, 0, 255, 255};
    model.textures.push_back(tavmodel::MakeCheckerTexture("checker", 8, a, b));
}

// One mesh of the given materials (each one triangle, vertex n at x = n).
tavmodel::Model Materials(const std::vector<std::pair<std::string, bool>>& materials)
{
    tavmodel::Model model;
    tavmodel::Mesh mesh;
    mesh.name = "strip";
    float x = 0;
    for (const auto& [name, translucent] : materials) {
        tavmodel::Material m;
        m.name = name;
        m.translucent = translucent;
        for (int i = 0; i < 3; ++i) {
            tavmodel::Vertex v;
            v.position[0] = x++;
            m.vertices.push_back(v);
        }
        m.indices = {0, 1, 2};
        mesh.materials.push_back(m);
    }
    model.meshes.push_back(mesh);
    tavmodel::Scene scene;
    scene.name = "STRIP";
    scene.mesh = 0;
    model.scenes.push_back(scene);
    return model;
}

class Tav3dMeshDevice : public Tav3dDeviceTest {
protected:
    void SetUp() override
    {
        Tav3dDeviceTest::SetUp();
        Tav3dVertices::Initialise(false);
        Tav3dMaterialsRenderManager::Initialise(&backend);
    }
    void TearDown() override
    {
        for (Tav3dMaterialRenderer* r : m_renderers)
            Tav3dMaterialsRenderManager::DestroyRenderer(r);
        Tav3dMaterialsRenderManager::Shutdown();
        Tav3dDeviceTest::TearDown();
    }
    Tav3dMaterialRenderer* Renderer(const char* name, const std::string& text)
    {
        m_renderers.push_back(Tav3dMaterialsRenderManager::CreateRendererFromMemory(name, text.data(), text.size()));
        return m_renderers.back();
    }
    Tav3dFakeShaderBackend backend;
    std::vector<Tav3dMaterialRenderer*> m_renderers;
};

TEST_F(Tav3dMeshDevice, CubeGetsBuffersRendererAndItsVerticesOnTheDevice)
{
    tavmodel::Model model;
    const uint8_t a[4] = {255, 0, 0, 255}, b[4] = {0, 0, 255, 255};
    model.textures.push_back(tavmodel::MakeCheckerTexture("checker", 8, a, b));
    model.meshes.push_back(tavmodel::MakeCube("cube", 2.0f, 0));
    tavmodel::Scene scene;
    scene.name = "CUBE";
    scene.mesh = 0;
    model.scenes.push_back(scene);
    DatabasePtr db(Load(model));
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->HasDeviceResources());
    ASSERT_EQ(db->textures.size(), 1u);
    ASSERT_NE(db->textures[0].texture, nullptr);
    EXPECT_EQ(db->textures[0].texture->width, db->textures[0].width);

    const Tav3dMesh& mesh = db->meshes[0];
    ASSERT_NE(mesh.vertexSet, nullptr);
    ASSERT_NE(mesh.vertexSet->buffer, nullptr);
    ASSERT_NE(mesh.indexBuffer, nullptr);
    EXPECT_EQ(mesh.deformSource, nullptr); // a static mesh draws from the main set alone
    EXPECT_EQ(mesh.lineIndexBuffer, nullptr);
    for (const Tav3dMeshMaterial& m : mesh.materials) {
        ASSERT_NE(m.rendererInstance, nullptr);
        EXPECT_EQ(m.rendererInstance->renderer, Tav3dMaterialsRenderManager::GetBuiltInDefault());
    }
    EXPECT_EQ(mesh.hasOpaque, 1);
    EXPECT_EQ(mesh.hasTranslucent, 0);

    // Every vertex's position is in the uploaded main buffer at its offset.
    const std::vector<uint8_t>& bytes = gl.BufferContents(mesh.vertexSet->buffer->GetGLName());
    const int32_t offset = mesh.vertexSet->GetElementOffset(0);
    ASSERT_GE(offset, 0);
    ASSERT_EQ(bytes.size(), static_cast<size_t>(mesh.vertexCount * mesh.vertexSet->vertexSize));
    for (int32_t n = 0; n < mesh.vertexCount; ++n) {
        float p[3];
        std::memcpy(p, &bytes[static_cast<size_t>(n * mesh.vertexSet->vertexSize + offset)], sizeof p);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(p[i], mesh.vertices[static_cast<size_t>(n)].position[i]) << n;
    }
    // The indices as loaded.
    ASSERT_NE(mesh.indexBuffer, nullptr);
}

TEST_F(Tav3dMeshDevice, MaterialsOfOneRendererLieTogetherInFileOrderAndTranslucencyComesFromTheRenderer)
{
    Renderer("glass.json", R"({ "Name" : "Glass", "Materials" : [ { "Name" : "glass", "Translucent" : true } ] })");
    DatabasePtr db(Load(Materials({{"first", false}, {"glass", false}, {"second", false}})));
    ASSERT_TRUE(db);
    const Tav3dMesh& mesh = db->meshes[0];
    ASSERT_EQ(mesh.materials.size(), 3u);
    const Tav3dNameTable& names = db->GetNameTable(Tav3dNameTable::kMaterials);
    std::vector<std::string> order;
    for (const Tav3dMeshMaterial& m : mesh.materials)
        order.emplace_back(names.GetName(m.nameIndex));
    // "first" and "second" share a renderer: adjacent, file order kept.
    const auto first = std::find(order.begin(), order.end(), "first") - order.begin();
    const auto second = std::find(order.begin(), order.end(), "second") - order.begin();
    EXPECT_EQ(second, first + 1);
    // Each material keeps its own range, so its triangle is still its own.
    for (const Tav3dMeshMaterial& m : mesh.materials) {
        const float x = mesh.vertices[mesh.indices[static_cast<size_t>(m.firstIndex)]].position[0];
        EXPECT_EQ(x, static_cast<float>(m.materialIndex * 3)) << names.GetName(m.nameIndex);
    }
    EXPECT_EQ(mesh.hasOpaque, 1);
    EXPECT_EQ(mesh.hasTranslucent, 1);
}

TEST_F(Tav3dMeshDevice, DeformableSkinnedMeshFillsTheDeformationInputs)
{
    tavmodel::Model model;
    AddChecker(model);
    const std::vector<tavmodel::Joint> skeleton = tavmodel::MakeBiped15Skeleton();
    model.meshes.push_back(tavmodel::MakeCapsuleFigure("figure", skeleton, 0));
    tavmodel::Scene scene;
    scene.name = "FIGURE";
    scene.mesh = 0;
    scene.skeleton = skeleton;
    model.scenes.push_back(scene);
    DatabasePtr db(Tav3dDatabase::CreateFromMemory(nullptr, "figure.bof", Write(model),
                                                   Tav3dDatabase::kFlagPlainFile | Tav3dDatabase::kFlagDeformable));
    ASSERT_TRUE(db);
    const Tav3dMesh& mesh = db->meshes[0];
    ASSERT_NE(mesh.deformSource, nullptr);
    ASSERT_NE(mesh.deformSource->buffer, nullptr);
    ASSERT_NE(mesh.instanceLayout, nullptr);
    EXPECT_EQ(mesh.instanceLayout->buffer, nullptr);
    const std::vector<uint8_t>& bytes = gl.BufferContents(mesh.deformSource->buffer->GetGLName());
    const int32_t weights = mesh.deformSource->GetElementOffset(26);
    ASSERT_GE(weights, 0);
    ASSERT_EQ(bytes.size(), static_cast<size_t>(mesh.vertexCount * mesh.deformSource->vertexSize));
    for (int32_t n = 0; n < mesh.vertexCount; n += 7) {
        float w[4];
        std::memcpy(w, &bytes[static_cast<size_t>(n * mesh.deformSource->vertexSize + weights)], sizeof w);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(w[i], mesh.vertices[static_cast<size_t>(n)].boneWeights[i]) << n;
    }
}

// A layer's coordinates go to the slot of its renderer layer's "UVIndex",
// not to the slot of its position; under a default renderer every layer
// writes slot 0 (the last one read stays).
TEST_F(Tav3dMeshDevice, TextureCoordinatesGoToTheRendererLayersUVIndex)
{
    Renderer("swap.json", R"({ "Name" : "Swap", "Materials" : [ "swapped" ],
        "Layers" : [ { "Name" : "DIFFUSE", "Index" : 0, "UVIndex" : 1 },
                     { "Name" : "DETAIL", "Index" : 1, "UVIndex" : 0 } ] })");
    tavmodel::Model model = Materials({{"swapped", false}, {"plain", false}});
    for (tavmodel::Material& m : model.meshes[0].materials) {
        m.layers.resize(2);
        m.layers[0].name = "DIFFUSE";
        m.layers[1].name = "DETAIL";
        float k = 0;
        for (tavmodel::Vertex& v : m.vertices) {
            v.uv[0][0] = 1 + k; // layer 0: 1, 2, 3 ...
            v.uv[0][1] = 10 + k;
            v.uv[1][0] = 100 + k; // layer 1: 100, 101 ...
            v.uv[1][1] = 1000 + k;
            ++k;
        }
    }
    DatabasePtr db(Load(model));
    ASSERT_TRUE(db);
    const Tav3dMesh& mesh = db->meshes[0];
    EXPECT_EQ(mesh.GetUVSlotCount(), 2); // 1 + the highest UV index used
    const int32_t packed = mesh.vertexSet->GetElementOffset(19);
    ASSERT_GE(packed, 0);
    const std::vector<uint8_t>& bytes = gl.BufferContents(mesh.vertexSet->buffer->GetGLName());
    const Tav3dNameTable& names = db->GetNameTable(Tav3dNameTable::kMaterials);
    for (const Tav3dMeshMaterial& m : mesh.materials) {
        const bool swapped = std::string(names.GetName(m.nameIndex)) == "swapped";
        for (int32_t n = 0; n < m.vertexCount; ++n) {
            const float k = static_cast<float>(n);
            // Slot 0 then slot 1.
            const float want[4] = {100 + k, 1000 + k, swapped ? 1 + k : 0, swapped ? 10 + k : 0};
            float got[4];
            std::memcpy(got, &bytes[static_cast<size_t>((m.firstVertex + n) * mesh.vertexSet->vertexSize + packed)],
                        sizeof got);
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(got[i], want[i]) << names.GetName(m.nameIndex) << " vertex " << n << " value " << i;
        }
    }
}

// A block type the device lacks (this one has no S3TC) goes up as RGBA
// decoded in software instead of staying white.
TEST_F(Tav3dMeshDevice, BlockTexturesTheDeviceLacksGoUpDecoded)
{
    const std::vector<uint8_t> red = {0x00, 0xF8, 0x00, 0x00, 0, 0, 0, 0}; // DXT1, every pixel colour 0
    tavmodel::Model model;
    tavmodel::Texture t;
    t.name = "red";
    t.width = t.height = 4;
    t.storageType = 6;
    t.levels = {red};
    model.textures.push_back(t);
    const size_t before = gl.textureUploads.size();
    DatabasePtr db(Load(model));
    ASSERT_TRUE(db);
    ASSERT_NE(db->textures[0].texture, nullptr);
    EXPECT_EQ(db->textures[0].texture->format, 3);
    ASSERT_GT(gl.textureUploads.size(), before);
    const std::vector<uint8_t>& up = gl.textureUploads.back();
    ASSERT_EQ(up.size(), 64u);
    for (size_t p = 0; p < 16; ++p)
        EXPECT_EQ(std::vector<uint8_t>(up.begin() + 4 * p, up.begin() + 4 * p + 4), (std::vector<uint8_t>{255, 0, 0, 255}));
}

TEST(Tav3dMeshUV, WithoutRenderersALayerWritesTheSlotOfItsPosition)
{
    tavmodel::Model model;
    tavmodel::Mesh mesh;
    mesh.name = "m";
    tavmodel::Material m;
    m.layers.resize(5);
    for (size_t l = 0; l < m.layers.size(); ++l)
        m.layers[l].name = "L" + std::to_string(l);
    tavmodel::Vertex v;
    for (int l = 0; l < 4; ++l) {
        v.uv[l][0] = static_cast<float>(l);
        v.uv[l][1] = static_cast<float>(10 * l);
    }
    m.vertices = {v, v, v};
    m.indices = {0, 1, 2};
    mesh.materials.push_back(m);
    model.meshes.push_back(mesh);
    DatabasePtr db(Load(model));
    ASSERT_TRUE(db);
    const Tav3dMesh& loaded = db->meshes[0];
    EXPECT_EQ(loaded.GetUVSlotCount(), 5);
    for (int l = 0; l < 4; ++l) {
        EXPECT_EQ(loaded.vertices[1].uv[l][0], static_cast<float>(l));
        EXPECT_EQ(loaded.vertices[1].uv[l][1], static_cast<float>(10 * l));
    }
}

TEST(Tav3dMeshPalette, MeshesWithMoreBonesThanOnePaletteAreRefused)
{
    for (const size_t bones : {size_t{32}, size_t{33}}) {
        tavmodel::Model model;
        AddChecker(model);
        const std::vector<tavmodel::Joint> skeleton = tavmodel::MakeBiped15Skeleton();
        tavmodel::Mesh mesh = tavmodel::MakeCapsuleFigure("figure", skeleton, 0);
        mesh.bones.resize(bones, 0);
        model.meshes.push_back(mesh);
        tavmodel::Scene scene;
        scene.name = "FIGURE";
        scene.mesh = 0;
        scene.skeleton = skeleton;
        model.scenes.push_back(scene);
        Tav3dLoadError error;
        DatabasePtr db(Load(model, &error));
        EXPECT_EQ(db != nullptr, bones <= 32) << bones << ": " << error.text;
        if (!db) {
            EXPECT_NE(std::string(error.text).find("33 bones"), std::string::npos) << error.text;
        } else {
            EXPECT_FALSE(db->HasDeviceResources()); // no device: CPU records only
        }
    }
}

} // namespace

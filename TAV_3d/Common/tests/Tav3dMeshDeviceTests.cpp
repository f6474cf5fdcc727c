/*
 * Checks what a loaded mesh puts on the device and how its materials, layers and texture
 * coordinates are arranged for their renderers. Models are written to bytes and loaded back, then
 * the tests read the database's records and the buffers and uploads kept by the test device. The
 * order matters: the render manager comes up first, then a test creates its renderers, and the
 * load that follows matches materials to them by name. Databases have to go before the renderers
 * they use. Tests declared with plain TEST run without device and render manager and show what a
 * load does then.
 */
#include "Tav3dDatabase.h"
#include "Tav3dFakeShaderBackend.h"
#include "Tav3dMaterialsRenderManager.h"
#include "Tav3dTestDevice.h"
#include "Tav3dVertices.h"
#include "TavModelWriter.h"
#include "TavTexture.h"
#include "TavVertexBuffer.h"
#include "Tav3dTestPointers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using tav3dtest::DatabasePtr;

namespace {

// A failed write is reported by EXPECT and the bytes are still returned, so the load after it
// fails too or reports more.
std::vector<uint8_t> MeshDeviceWrite(const tavmodel::Model& model)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(tavmodel::WriteModel(model, &bytes, &error)) << error;
    return bytes;
}

// Returns a bare pointer that the caller must own; the tests wrap it in a DatabasePtr at once. The
// error may be left out where the test needs no text.
Tav3dDatabase* MeshDeviceLoad(const tavmodel::Model& model, Tav3dLoadError* error = nullptr)
{
    return Tav3dDatabase::CreateFromMemory(nullptr, "test.bof", MeshDeviceWrite(model), Tav3dDatabase::kFlagPlainFile, error);
}

// The texture lands at the end of the list, so in a model without textures it gets index 0, the
// index LayeredMaterials refers to.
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
    // Runs on across the materials, so material k starts at x = 3k and each vertex can be traced
    // to its material after the loader has reordered them.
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
        // Counted from the material's own first vertex, which is why every material can use the
        // same three numbers.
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

// Brings up the device, the vertex code and the render manager around each test and takes them
// down in reverse. The databases are locals of the test bodies and so are gone before TearDown
// destroys the renderers.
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
        // Renderers go while the manager still runs, and the manager goes before the device.
        for (Tav3dMaterialRenderer* r : m_renderers)
            Tav3dMaterialsRenderManager::DestroyRenderer(r);
        Tav3dMaterialsRenderManager::Shutdown();
        Tav3dDeviceTest::TearDown();
    }
    // Call this before loading the model, since materials get their renderer during the load. The
    // renderer is noted for TearDown; a test that destroys one itself must take it off the list.
    Tav3dMaterialRenderer* Renderer(const char* name, const std::string& text)
    {
        m_renderers.push_back(Tav3dMaterialsRenderManager::CreateRendererFromMemory(name, text.data(), text.size()));
        return m_renderers.back();
    }
    // A member, so that it outlives the manager, which holds on to it from SetUp until Shutdown.
    Tav3dFakeShaderBackend backend;
    std::vector<Tav3dMaterialRenderer*> m_renderers;
};

// A copy read for its scenes alone holds nothing on the device, so it may be
// destroyed after the renderers are gone.
TEST_F(Tav3dMeshDevice, ADataOnlyLoadTakesNothingOnTheDeviceButKeepsItsBounds)
{
    tavmodel::Model model;
    AddChecker(model);
    model.meshes.push_back(tavmodel::MakeCube("cube", 2.0f, 0));
    tavmodel::Scene scene;
    scene.name = "CUBE";
    scene.mesh = 0;
    model.scenes.push_back(scene);
    // Both databases come from the same model and differ only in kFlagNoDevice, so any difference
    // between them is due to the flag.
    DatabasePtr drawn(MeshDeviceLoad(model));
    DatabasePtr data(Tav3dDatabase::CreateFromMemory(nullptr, "test.bof", MeshDeviceWrite(model),
                                                     Tav3dDatabase::kFlagPlainFile | Tav3dDatabase::kFlagNoDevice));
    ASSERT_TRUE(drawn && data);
    ASSERT_EQ(data->meshes.size(), 1u);
    EXPECT_TRUE(drawn->HasDeviceResources());
    EXPECT_FALSE(data->HasDeviceResources());
    EXPECT_EQ(data->meshes[0].vertexSet, nullptr);
    for (const Tav3dMeshMaterial& m : data->meshes[0].materials)
        EXPECT_EQ(m.rendererInstance, nullptr);
    Tav3dBox a;
    Tav3dBox b;
    drawn->scenes[0]->GetBoundingBox(&a);
    data->scenes[0]->GetBoundingBox(&b);
    // Compared byte for byte: leaving out the device work must not change the box by even a
    // rounding step.
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
}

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
    DatabasePtr db(MeshDeviceLoad(model));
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
        // No renderer was created that names the cube's materials, so they fall back to the
        // built-in one.
        EXPECT_EQ(m.rendererInstance->renderer, Tav3dMaterialsRenderManager::GetBuiltInDefault());
    }
    EXPECT_EQ(mesh.hasOpaque, 1);
    EXPECT_EQ(mesh.hasTranslucent, 0);

    // Every vertex's position is in the uploaded main buffer at its offset.
    const std::vector<uint8_t>& bytes = gl.BufferContents(mesh.vertexSet->buffer->GetGLName());
    // Element 0 is the position. Its offset is added to the start of each vertex, so the check
    // below must rule out a negative one before any byte is read.
    const int32_t offset = mesh.vertexSet->GetElementOffset(0);
    ASSERT_GE(offset, 0);
    // The vertices are interleaved: vertex n starts at n * vertexSize, and nothing follows the
    // last one.
    ASSERT_EQ(bytes.size(), static_cast<size_t>(mesh.vertexCount * mesh.vertexSet->vertexSize));
    for (int32_t n = 0; n < mesh.vertexCount; ++n) {
        float p[3];
        // Copied out because a float at an arbitrary byte offset cannot be read through a float
        // pointer.
        std::memcpy(p, &bytes[static_cast<size_t>(n * mesh.vertexSet->vertexSize + offset)], sizeof p);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(p[i], mesh.vertices[static_cast<size_t>(n)].position[i]) << n;
    }
    // The indices as loaded.
    ASSERT_NE(mesh.indexBuffer, nullptr);
}

TEST_F(Tav3dMeshDevice, MaterialsOfOneRendererLieTogetherInFileOrderAndTranslucencyComesFromTheRenderer)
{
    // The renderer calls the material translucent while the model below says false for all three,
    // so hasTranslucent can only come from the renderer.
    Renderer("glass.json", R"({ "Name" : "Glass", "Materials" : [ { "Name" : "glass", "Translucent" : true } ] })");
    DatabasePtr db(MeshDeviceLoad(Materials({{"first", false}, {"glass", false}, {"second", false}})));
    ASSERT_TRUE(db);
    const Tav3dMesh& mesh = db->meshes[0];
    ASSERT_EQ(mesh.materials.size(), 3u);
    const Tav3dNameTable& names = db->GetNameTable(Tav3dNameTable::kMaterials);
    // The names in the order the loader left them, which may differ from the file's first, glass,
    // second.
    std::vector<std::string> order;
    for (const Tav3dMeshMaterial& m : mesh.materials)
        order.emplace_back(names.GetName(m.nameIndex));
    // "first" and "second" share a renderer: adjacent, file order kept.
    const auto first = std::find(order.begin(), order.end(), "first") - order.begin();
    const auto second = std::find(order.begin(), order.end(), "second") - order.begin();
    // This also fails if both names are missing, since both searches would then end at the same
    // position.
    EXPECT_EQ(second, first + 1);
    // Each material keeps its own range, so its triangle is still its own.
    for (const Tav3dMeshMaterial& m : mesh.materials) {
        // Loaded indices count through the whole mesh, so firstIndex leads straight to the vertex.
        // "glass" was material 1 in the file, so its triangle must begin at x = 1 * 3 = 3 wherever
        // the material now lies.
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
    DatabasePtr db(Tav3dDatabase::CreateFromMemory(nullptr, "figure.bof", MeshDeviceWrite(model),
                                                   Tav3dDatabase::kFlagPlainFile | Tav3dDatabase::kFlagDeformable));
    ASSERT_TRUE(db);
    const Tav3dMesh& mesh = db->meshes[0];
    // With kFlagDeformable the mesh gets a second vertex set that holds the input of the
    // deformation.
    ASSERT_NE(mesh.deformSource, nullptr);
    ASSERT_NE(mesh.deformSource->buffer, nullptr);
    ASSERT_NE(mesh.instanceLayout, nullptr);
    // The instance layout describes vertices without owning any: the shared mesh has no buffer for
    // it.
    EXPECT_EQ(mesh.instanceLayout->buffer, nullptr);
    const std::vector<uint8_t>& bytes = gl.BufferContents(mesh.deformSource->buffer->GetGLName());
    // Element 26 holds the four bone weights, as the comparison with boneWeights below shows.
    const int32_t weights = mesh.deformSource->GetElementOffset(26);
    ASSERT_GE(weights, 0);
    ASSERT_EQ(bytes.size(), static_cast<size_t>(mesh.vertexCount * mesh.deformSource->vertexSize));
    // A sample of every seventh vertex is enough to show a wrong stride or offset.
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
    // The UV indices are crossed on purpose: with equal numbers for position and slot the test
    // could not tell which of them the loader used.
    Renderer("swap.json", R"({ "Name" : "Swap", "Materials" : [ "swapped" ],
        "Layers" : [ { "Name" : "DIFFUSE", "Index" : 0, "UVIndex" : 1 },
                     { "Name" : "DETAIL", "Index" : 1, "UVIndex" : 0 } ] })");
    // "plain" is named by no renderer and shows the behaviour of the default one in the same
    // buffer.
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
    DatabasePtr db(MeshDeviceLoad(model));
    ASSERT_TRUE(db);
    const Tav3dMesh& mesh = db->meshes[0];
    EXPECT_EQ(mesh.GetUVSlotCount(), 2); // 1 + the highest UV index used
    // Element 19 packs two slots into four floats: u and v of slot 0, then u and v of slot 1.
    const int32_t packed = mesh.vertexSet->GetElementOffset(19);
    ASSERT_GE(packed, 0);
    const std::vector<uint8_t>& bytes = gl.BufferContents(mesh.vertexSet->buffer->GetGLName());
    const Tav3dNameTable& names = db->GetNameTable(Tav3dNameTable::kMaterials);
    for (const Tav3dMeshMaterial& m : mesh.materials) {
        const bool swapped = std::string(names.GetName(m.nameIndex)) == "swapped";
        // n counts within the material, and firstVertex is added when reading, because the
        // materials may have been reordered.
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
    // Four by four pixels are exactly one block, so the decoded result is small enough to check in
    // full.
    t.width = t.height = 4;
    t.storageType = 6;
    t.levels = {red};
    model.textures.push_back(t);
    const size_t before = gl.textureUploads.size();
    DatabasePtr db(MeshDeviceLoad(model));
    ASSERT_TRUE(db);
    ASSERT_NE(db->textures[0].texture, nullptr);
    EXPECT_EQ(db->textures[0].texture->format, 3);
    // Makes sure that the last upload comes from this load before its bytes are looked at.
    ASSERT_GT(gl.textureUploads.size(), before);
    const std::vector<uint8_t>& up = gl.textureUploads.back();
    // 16 pixels of 4 bytes; the block itself has only 8 bytes, so an undecoded upload fails here.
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
    // One layer more than the four coordinate pairs filled below, to show that the slot count
    // follows the layers.
    m.layers.resize(5);
    for (size_t l = 0; l < m.layers.size(); ++l)
        m.layers[l].name = "L" + std::to_string(l);
    tavmodel::Vertex v;
    for (int l = 0; l < 4; ++l) {
        v.uv[l][0] = static_cast<float>(l);
        v.uv[l][1] = static_cast<float>(10 * l);
    }
    // All three vertices are alike, so looking at vertex 1 is enough.
    m.vertices = {v, v, v};
    m.indices = {0, 1, 2};
    mesh.materials.push_back(m);
    model.meshes.push_back(mesh);
    DatabasePtr db(MeshDeviceLoad(model));
    ASSERT_TRUE(db);
    const Tav3dMesh& loaded = db->meshes[0];
    EXPECT_EQ(loaded.GetUVSlotCount(), 5);
    for (int l = 0; l < 4; ++l) {
        EXPECT_EQ(loaded.vertices[1].uv[l][0], static_cast<float>(l));
        EXPECT_EQ(loaded.vertices[1].uv[l][1], static_cast<float>(10 * l));
    }
}

// Global because the error callback is a plain function with no argument for its receiver. Tests
// clear it before the step whose reports they count.
std::vector<std::string> g_reports;
// Keeps a copy of the text, so the report stays readable whatever becomes of the caller's buffer.
void CollectReport(const char* message) { g_reports.emplace_back(message); }

// Layer l of every material: DIFFUSE, DETAIL, LIGHTMAP, ...; vertex n of a
// material carries (10 (l + 1) + n, -(10 (l + 1) + n)) for layer l.
tavmodel::Model LayeredMaterials(const std::vector<std::string>& materials, const std::vector<std::string>& layers)
{
    tavmodel::Model model = Materials([&] {
        std::vector<std::pair<std::string, bool>> list;
        for (const std::string& name : materials)
            list.emplace_back(name, false);
        return list;
    }());
    AddChecker(model);
    for (tavmodel::Material& m : model.meshes[0].materials) {
        m.layers.resize(layers.size());
        // The layer number also indexes the vertex's uv below, so layers must not be more than the
        // pairs a vertex has.
        for (size_t l = 0; l < layers.size(); ++l)
            m.layers[l].name = layers[l];
        // Only the first layer in the file has a texture, which lets a test recognise it after it
        // has moved. At least one layer name is needed for this.
        m.layers[0].texture = 0;
        for (size_t n = 0; n < m.vertices.size(); ++n)
            for (size_t l = 0; l < layers.size(); ++l) {
                // Layer 1 of vertex 2 gets u = 10 * 2 + 2 = 22: the tens tell the layer, the units
                // the vertex.
                m.vertices[n].uv[l][0] = static_cast<float>(10 * (l + 1) + n);
                m.vertices[n].uv[l][1] = -static_cast<float>(10 * (l + 1) + n);
            }
    }
    return model;
}

// Searches by name because the loader may change the order of the materials.
const Tav3dMeshMaterial& MaterialNamed(const Tav3dDatabase& db, const char* name)
{
    const Tav3dNameTable& names = db.GetNameTable(Tav3dNameTable::kMaterials);
    for (const Tav3dMeshMaterial& m : db.meshes[0].materials)
        if (std::string(names.GetName(m.nameIndex)) == name)
            return m;
    // A reference has to be returned, so after noting the failure the first material stands in and
    // the test runs on.
    ADD_FAILURE() << "no material " << name;
    return db.meshes[0].materials[0];
}

// Gives the layers in their present order, with "-" for a position that holds no layer. The kind
// is looked at first, so no name is asked for where a position is empty.
std::vector<std::string> LayerNames(const Tav3dDatabase& db, const Tav3dMeshMaterial& m)
{
    const Tav3dNameTable& names = db.GetNameTable(Tav3dNameTable::kMaterialLayers);
    std::vector<std::string> out;
    for (int32_t l = 0; l < m.layerCount; ++l)
        out.emplace_back(m.layers[l].kind == 3 ? "-" : names.GetName(m.layers[l].layerNameIndex));
    return out;
}

// The slot coordinates of vertex n of a material: u of slots 0 to 3.
std::vector<float> SlotUs(const Tav3dDatabase& db, const Tav3dMeshMaterial& m, int32_t n)
{
    const Tav3dMeshVertex& v = db.meshes[0].vertices[static_cast<size_t>(m.firstVertex + n)];
    return {v.uv[0][0], v.uv[1][0], v.uv[2][0], v.uv[3][0]};
}

// Adds the collecting of error reports to the device fixture. The callback is set before the
// manager starts and removed after it has shut down, so reports from both ends are caught too.
class Tav3dMeshLayers : public Tav3dMeshDevice {
protected:
    void SetUp() override
    {
        // The list outlives a single test, so reports of the one before must go first.
        g_reports.clear();
        Tav3dMaterialsRenderManager::SetErrorCallback(CollectReport);
        Tav3dMeshDevice::SetUp();
    }
    void TearDown() override
    {
        Tav3dMeshDevice::TearDown();
        Tav3dMaterialsRenderManager::SetErrorCallback(nullptr);
    }
};

// The draw reads material layer "Index" for each renderer layer, so the
// layers move there; their coordinates still go to their own UV slot. A
// material under the default renderer keeps its file order.
TEST_F(Tav3dMeshLayers, LayersMoveToTheirRendererPositionsAndTheirCoordinatesFollow)
{
    // Position 2 lies beyond the two layers of the material, so the loader has to add a position
    // and leave a hole at 1.
    Renderer("remap.json", R"({ "Name" : "Remap", "Materials" : [ "remapped" ],
        "Layers" : [ { "Name" : "DIFFUSE", "Index" : 2, "UVIndex" : 0 },
                     { "Name" : "DETAIL", "Index" : 0, "UVIndex" : 1 } ] })");
    tavmodel::Model model = LayeredMaterials({"remapped", "plain"}, {"DIFFUSE", "DETAIL"});
    tavmodel::PlacementAnimation scroll;
    scroll.name = "scroll";
    scroll.keys.push_back({0, 0, 0, 0, 1, 1, 1, 1, 0, 0});
    model.placementAnimations = {scroll};
    // The track hangs on DIFFUSE, the layer that moves from 0 to 2, and must travel with it.
    model.meshes[0].materials[0].layers[0].placementAnimations = {0};
    g_reports.clear(); // the renderer's own (it names no shader)
    DatabasePtr db(MeshDeviceLoad(model));
    ASSERT_TRUE(db);
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(g_reports.empty()) << g_reports.front();

    const Tav3dMeshMaterial& moved = MaterialNamed(*db, "remapped");
    EXPECT_EQ(LayerNames(*db, moved), (std::vector<std::string>{"DETAIL", "-", "DIFFUSE"}));
    // Texture and tracks moved along with the name, and the hole has no texture.
    EXPECT_EQ(moved.layers[2].textureIndex, 0);
    EXPECT_EQ(moved.layers[1].textureIndex, -1);
    EXPECT_EQ(moved.layers[2].placementAnimationCount, 1);
    ASSERT_NE(moved.layers[2].placementAnimations, nullptr);
    EXPECT_EQ(moved.layers[2].placementAnimations[0], 0);
    // DIFFUSE lies at position 2 but has UV index 0, so its 10 + n is in slot 0; DETAIL lies at 0
    // and its 20 + n is in slot 1.
    for (int32_t n = 0; n < moved.vertexCount; ++n)
        EXPECT_EQ(SlotUs(*db, moved, n), (std::vector<float>{10.0f + n, 20.0f + n, 0, 0})) << n;
    // The scene animates the layer where it now lies.
    ASSERT_EQ(db->scenes[0]->animatedLayers.size(), 1u);
    // Compares addresses: a pointer taken before the layers moved would name the wrong layer or
    // storage no longer used.
    EXPECT_EQ(db->scenes[0]->animatedLayers[0], &moved.layers[2]);

    const Tav3dMeshMaterial& plain = MaterialNamed(*db, "plain");
    EXPECT_EQ(plain.rendererInstance->renderer, Tav3dMaterialsRenderManager::GetBuiltInDefault());
    EXPECT_EQ(LayerNames(*db, plain), (std::vector<std::string>{"DIFFUSE", "DETAIL"}));
    EXPECT_EQ(plain.layers[0].textureIndex, 0);
    // Every layer of a default renderer writes slot 0; the last one stays.
    EXPECT_EQ(SlotUs(*db, plain, 1), (std::vector<float>{21, 0, 0, 0}));
}

TEST_F(Tav3dMeshLayers, TwoLayersOnOnePositionAreReportedAndTheLaterDropped)
{
    // DIFFUSE and LIGHTMAP both ask for position 1, while their UV indices differ, so the clash is
    // one of positions alone.
    Renderer("clash.json", R"({ "Name" : "Clash", "Materials" : [ "clashing" ],
        "Layers" : [ { "Name" : "DIFFUSE", "Index" : 1, "UVIndex" : 0 },
                     { "Name" : "DETAIL", "Index" : 0, "UVIndex" : 1 },
                     { "Name" : "LIGHTMAP", "Index" : 1, "UVIndex" : 2 } ] })");
    g_reports.clear(); // the renderer's own (it names no shader)
    DatabasePtr db(MeshDeviceLoad(LayeredMaterials({"clashing"}, {"DIFFUSE", "DETAIL", "LIGHTMAP"})));
    ASSERT_TRUE(db);
    // One report for the whole material, not one per layer; it lists all the layers, even DETAIL,
    // which clashes with nothing.
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_EQ(g_reports[0], "Illegal combination of layers for renderer 'Clash', material 'clashing':"
                            "\n      Material Layer: 0, Shader layer: 1, Name: DIFFUSE"
                            "\n      Material Layer: 1, Shader layer: 0, Name: DETAIL"
                            "\n      Material Layer: 2, Shader layer: 1, Name: LIGHTMAP");
    const Tav3dMeshMaterial& m = MaterialNamed(*db, "clashing");
    // The count stays at three: the highest position used is 1.
    EXPECT_EQ(LayerNames(*db, m), (std::vector<std::string>{"DETAIL", "DIFFUSE", "-"}));
    // Texture 0 belongs to the first layer in the file, so it was DIFFUSE that kept the position
    // and LIGHTMAP that gave way.
    EXPECT_EQ(m.layers[1].textureIndex, 0);
    // The dropped layer's coordinates are nowhere.
    for (int32_t n = 0; n < m.vertexCount; ++n)
        EXPECT_EQ(SlotUs(*db, m, n), (std::vector<float>{10.0f + n, 20.0f + n, 0, 0})) << n;
}

// A position the renderer gives that the material layers cannot hold (or
// none, for a name the renderer lacks) drops the layer with a report, so
// nothing is written outside the layers.
TEST_F(Tav3dMeshLayers, PositionsOutsideTheLayersDropTheLayer)
{
    // Each case swaps the renderer's second entry while the material keeps its two layers.
    // Position 15 is the last one allowed, 16 and -3 lie just past and before the range, and the
    // last case has no entry for DETAIL.
    struct Case {
        const char* detailLayer; // the renderer's second layer entry
        std::vector<std::string> layers;
        const char* report; // a part of the one report; null: none
    } const cases[] = {
        {R"({ "Name" : "DETAIL", "Index" : 15, "UVIndex" : 1 })",
         {"DIFFUSE", "DETAIL", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "DETAIL"},
         nullptr},
        {R"({ "Name" : "DETAIL", "Index" : 16, "UVIndex" : 1 })", {"DIFFUSE", "-"},
         "layer 'DETAIL' has the position 16, outside 0 to 15"},
        {R"({ "Name" : "DETAIL", "Index" : -3, "UVIndex" : 1 })", {"DIFFUSE", "-"},
         "layer 'DETAIL' has the position -3, outside 0 to 15"},
        {R"({ "Name" : "OTHER", "Index" : 1, "UVIndex" : 1 })", {"DIFFUSE", "-"},
         "unable to find layer called 'DETAIL'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.detailLayer);
        // The renderer text is put together around the entry of the case, so DIFFUSE stays at
        // position 0 throughout.
        Tav3dMaterialRenderer* r = Renderer("range.json", std::string(R"({ "Name" : "Range", "Materials" : [ "ranged" ],
            "Layers" : [ { "Name" : "DIFFUSE", "Index" : 0, "UVIndex" : 0 }, )") + c.detailLayer + " ] }");
        ASSERT_NE(r, nullptr);
        g_reports.clear(); // the renderer's own (it names no shader)
        {
            // The inner block ends the database before its renderer is destroyed below.
            DatabasePtr db(MeshDeviceLoad(LayeredMaterials({"ranged"}, {"DIFFUSE", "DETAIL"})));
            ASSERT_TRUE(db);
            const Tav3dMeshMaterial& m = MaterialNamed(*db, "ranged");
            // In the case with 16 layers the table still shows DETAIL at its old position 1 as
            // well; the copy is corrected here.
            std::vector<std::string> want = c.layers;
            if (want.size() == 16)
                want[1] = "-"; // DETAIL moved from 1 to 15
            EXPECT_EQ(LayerNames(*db, m), want);
            if (c.report) {
                ASSERT_EQ(g_reports.size(), 1u);
                // Looks for a part only, so the wording around it may change without breaking the
                // test.
                EXPECT_NE(g_reports[0].find(c.report), std::string::npos) << g_reports[0];
            } else {
                EXPECT_TRUE(g_reports.empty()) << g_reports.front();
                // A layer moved to position 15 still writes its coordinates to slot 1, so vertex 0
                // reads 10 and 20.
                EXPECT_EQ(SlotUs(*db, m, 0), (std::vector<float>{10, 20, 0, 0}));
            }
        }
        // Destroyed in every round, because the next one creates a renderer for the same material
        // name. It is also taken off the list, or TearDown would destroy it twice. If an ASSERT
        // leaves the test earlier, it is still listed and TearDown deals with it.
        Tav3dMaterialsRenderManager::DestroyRenderer(r);
        m_renderers.pop_back();
    }
}

// Without the render manager no material has a renderer instance: the
// layers and their coordinates stay by file position.
TEST(Tav3dMeshLayersWithoutRenderer, AMaterialWithoutARendererKeepsItsLayers)
{
    DatabasePtr db(MeshDeviceLoad(LayeredMaterials({"alone"}, {"DIFFUSE", "DETAIL"})));
    ASSERT_TRUE(db);
    Tav3dMesh& mesh = db->meshes[0];
    Tav3dMeshMaterial& m = mesh.materials[0];
    ASSERT_EQ(m.rendererInstance, nullptr);
    // Kept to show that AssignLayers leaves the very same layer storage in place, not an equal
    // copy.
    const Tav3dMeshMaterialLayer* before = m.layers;
    Tav3dMeshMaterial::AssignLayers(m, *db, mesh);
    EXPECT_EQ(m.layers, before);
    EXPECT_EQ(LayerNames(*db, m), (std::vector<std::string>{"DIFFUSE", "DETAIL"}));
    // Either form means that no layer of this material has moved: no records at all, or an empty
    // one for material 0.
    EXPECT_TRUE(mesh.layerSources.empty() || mesh.layerSources[0].empty());
    // Placing the coordinates again must change nothing here: vertex 2 keeps 12 from layer 0 in
    // slot 0 and 22 from layer 1 in slot 1.
    mesh.PlaceTextureCoordinates();
    EXPECT_EQ(SlotUs(*db, m, 2), (std::vector<float>{12, 22, 0, 0}));
}

TEST(Tav3dMeshPalette, MeshesWithMoreBonesThanOnePaletteAreRefused)
{
    // Both sides of the limit: 32 bones are the most that load, 33 the first count refused.
    for (const size_t bones : {size_t{32}, size_t{33}}) {
        tavmodel::Model model;
        AddChecker(model);
        const std::vector<tavmodel::Joint> skeleton = tavmodel::MakeBiped15Skeleton();
        tavmodel::Mesh mesh = tavmodel::MakeCapsuleFigure("figure", skeleton, 0);
        // Sets the exact bone count; entries added beyond the figure's own get joint 0, as just
        // the number matters here.
        mesh.bones.resize(bones, 0);
        model.meshes.push_back(mesh);
        tavmodel::Scene scene;
        scene.name = "FIGURE";
        scene.mesh = 0;
        scene.skeleton = skeleton;
        model.scenes.push_back(scene);
        Tav3dLoadError error;
        DatabasePtr db(MeshDeviceLoad(model, &error));
        EXPECT_EQ(db != nullptr, bones <= 32) << bones << ": " << error.text;
        if (!db) {
            // The message has to name the count found, so that whoever reads it can tell how far
            // the mesh is over the limit.
            EXPECT_NE(std::string(error.text).find("33 bones"), std::string::npos) << error.text;
        } else {
            EXPECT_FALSE(db->HasDeviceResources()); // no device: CPU records only
        }
    }
}

} // namespace

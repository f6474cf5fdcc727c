/*
 * Builds small models in memory, writes them to bytes, loads those as a database and creates
 * instances from it, then checks what reaches a fake shader backend and the instance's own state.
 * Most tests share a fixture that starts the vertex, material, shader parameter and instance
 * layers around that backend and a fixed camera, and shuts them down in reverse. Scene nodes carry
 * distinct x translations, so a list of x values shows which nodes were drawn and in what order.
 * Two mesh deformation tests and the quaternion test need no device and call the code directly. An
 * instance is declared after its database, so it is destroyed first.
 */
#include "Tav3d.h"
#include "Tav3dCamera.h"
#include "Tav3dDatabase.h"
#include "Tav3dDeformedVertices.h"
#include "Tav3dFakeShaderBackend.h"
#include "Tav3dInstance.h"
#include "Tav3dLighting.h"
#include "Tav3dMaterialsRenderManager.h"
#include "Tav3dShaderParameters.h"
#include "Tav3dSkeleton.h"
#include "Tav3dTestDevice.h"
#include "Tav3dVertices.h"
#include "TavGraphicsDevice.h"
#include "TavQuaternion.h"
#include "TavModelWriter.h"
#include "Tav3dTestPointers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using tav3dtest::DatabasePtr;
using tav3dtest::InstancePtr;

// Matrices here act on row vectors, with the translation in row 3. A point at view z gets w = -z
// and a depth from -1 at nearZ to 1 at farZ. With 0.5 and 100, z = -0.5 gives -0.5 / 0.5 = -1 and
// z = -100 gives 100 / 100 = 1. nearZ and farZ must differ, or the divisions are by zero.
TavMatrix InstancePerspective(float nearZ, float farZ)
{
    TavMatrix p;
    p.rows[2][2] = (nearZ + farZ) / (nearZ - farZ);
    p.rows[2][3] = -1.0f;
    p.rows[3][2] = 2.0f * nearZ * farZ / (nearZ - farZ);
    // Cleared so that w comes from -z alone; a 1 left here would make w = 1 - z and spoil the
    // divide.
    p.rows[3][3] = 0.0f;
    return p;
}

// One triangle around the origin; translucent or not.
tavmodel::Mesh Triangle(const char* name, bool translucent, int32_t blendTargets = 0)
{
    tavmodel::Mesh mesh;
    mesh.name = name;
    // The targets are called t0, t1 and so on, the names the tests later pass to FindBlendTarget.
    for (int32_t t = 0; t < blendTargets; ++t)
        mesh.blendTargets.push_back("t" + std::to_string(t));
    tavmodel::Material material;
    material.name = "paint";
    material.translucent = translucent;
    const float corners[3][2] = {{-1, -1}, {1, -1}, {0, 1}};
    for (const auto& c : corners) {
        tavmodel::Vertex v;
        v.position[0] = c[0];
        v.position[1] = c[1];
        // One record of six floats per target, with just the first set: at full weight a target
        // moves the vertex by 0.5 in x. With no targets the list stays empty.
        v.deltas.assign(static_cast<size_t>(blendTargets), {0.5f, 0, 0, 0, 0, 0});
        material.vertices.push_back(v);
    }
    material.indices = {0, 1, 2};
    mesh.materials.push_back(material);
    return mesh;
}

// The mesh argument is an index into the model's meshes, and -1 makes a node that draws nothing
// itself. Give nodes different x values when a test uses Record, because x is all it keeps of a
// draw.
tavmodel::Scene Node(const char* name, int32_t mesh, float x, float z)
{
    tavmodel::Scene s;
    s.name = name;
    s.mesh = mesh;
    s.translation[0] = x;
    s.translation[2] = z;
    return s;
}

class Tav3dInstanceTest : public Tav3dDeviceTest {
protected:
    void SetUp() override
    {
        // The device comes up first and the layers follow. Tests may load models and create
        // renderers as soon as this returns, so a derived fixture has to call it before doing
        // either.
        Tav3dDeviceTest::SetUp();
        Tav3dVertices::Initialise(false);
        Tav3dMaterialsRenderManager::Initialise(&backend);
        Tav3dShaderParameters::Initialise(&backend);
        Tav3dInstance::Initialise();
        TavMatrix eye;
        eye.rows[2][2] = -1.0f; // looking down -z from the origin
        camera.SetFromMatrices(eye, InstancePerspective(0.5f, 100.0f));
        // A pointer to the fixture's own camera is handed over, so it has to be withdrawn before
        // the fixture goes away.
        Tav3dInstance::SetCamera(&camera);
    }
    void TearDown() override
    {
        // Teardown mirrors SetUp: the camera pointer is dropped first, then the layers stop in the
        // opposite order, and the device goes last.
        Tav3dInstance::SetCamera(nullptr);
        Tav3dInstance::Deinitialise();
        Tav3dShaderParameters::Shutdown();
        Tav3dMaterialsRenderManager::Shutdown();
        Tav3dDeviceTest::TearDown();
    }
    // The caller owns the returned database and wraps it in a DatabasePtr. A failed write is
    // reported without stopping, so the load still runs on whatever bytes there are; callers
    // therefore assert the pointer before using it.
    Tav3dDatabase* Load(const tavmodel::Model& model, int32_t flags = 0)
    {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(tavmodel::WriteModel(model, &bytes, &error)) << error;
        return Tav3dDatabase::CreateFromMemory(nullptr, "test.bof", bytes, Tav3dDatabase::kFlagPlainFile | flags);
    }

    // The material and shader parameter layers are given this object's address. As a member it
    // outlives TearDown, where those layers are shut down.
    Tav3dFakeShaderBackend backend;
    Tav3dCamera camera;
};

// The x translation of every mesh drawn, in drawing order.
int32_t Record(Tav3dInstance*, Tav3dMesh*, const TavMatrix& matrix, uint32_t, void* user)
{
    // The user pointer must be a std::vector<float>, since the cast is unchecked. Row 3, column 0
    // is the x translation of the matrix the mesh is drawn with, parents included. With 1 returned
    // the draw still reaches the backend, as the tree test's count of four shows.
    static_cast<std::vector<float>*>(user)->push_back(matrix.rows[3][0]);
    return 1;
}

TEST_F(Tav3dInstanceTest, CreateInstanceBuildsTheTreeAndUnknownNamesGiveNone)
{
    tavmodel::Model model;
    model.meshes.push_back(Triangle("tri", false));
    tavmodel::Scene root = Node("ROOT", 0, 0, 0);
    tavmodel::Scene a = Node("a", 0, 1, 0), b = Node("b", 0, 2, 0);
    // a0 has to be added before a is copied into root.children below, because the copy would not
    // see a later change.
    a.children.push_back(Node("a0", 0, 3, 0));
    root.children = {a, b};
    model.scenes.push_back(root);
    DatabasePtr db(Load(model));
    ASSERT_TRUE(db);
    EXPECT_EQ(db->CreateInstance(nullptr, "nobody", 0), nullptr);
    // The scene was written as "ROOT", so this also checks that scene names match regardless of
    // case.
    InstancePtr instance(db->CreateInstance(nullptr, "root", 0));
    ASSERT_TRUE(instance);
    EXPECT_EQ(db->liveInstances, 1);
    // The root node is the instance itself and has no entry here, which leaves a, b and a0.
    ASSERT_EQ(instance->allSubInstances.size(), 3u);
    // Direct children first, then a's children block.
    EXPECT_STREQ(instance->allSubInstances[0].scene->GetName(), "a");
    EXPECT_STREQ(instance->allSubInstances[1].scene->GetName(), "b");
    EXPECT_STREQ(instance->allSubInstances[2].scene->GetName(), "a0");
    // Tree links are addresses of elements in this same array, so they hold just as long as the
    // elements stay where they are.
    EXPECT_EQ(instance->allSubInstances[0].children, &instance->allSubInstances[2]);
    EXPECT_EQ(instance->allSubInstances[2].parent, &instance->allSubInstances[0]);

    // Every visible node draws once, with its parent's transform applied.
    std::vector<float> drawn;
    instance->Render(0, uint32_t{Tav3dInstance::kOpaque} | Tav3dMesh::kDrawNoCull, Record, &drawn);
    // Drawing goes depth first, unlike the array order: root 0, a 1, a0 at 1 + 3 = 4, then b 2.
    EXPECT_EQ(drawn, (std::vector<float>{0, 1, 4, 2}));
    EXPECT_EQ(backend.draws.size(), 4u);
    // An invisible node hides its subtree.
    instance->allSubInstances[0].visible = 0;
    drawn.clear();
    instance->Render(0, uint32_t{Tav3dInstance::kOpaque} | Tav3dMesh::kDrawNoCull, Record, &drawn);
    // Hiding a removes both its own 1 and the 4 of a0, although a0 is still flagged visible.
    EXPECT_EQ(drawn, (std::vector<float>{0, 2}));
    // Released by hand so that the database's count can be checked while the database is still
    // alive.
    instance.reset();
    EXPECT_EQ(db->liveInstances, 0);
}

TEST_F(Tav3dInstanceTest, LevelOfDetailDrawsExactlyOneChild)
{
    tavmodel::Model model;
    model.meshes.push_back(Triangle("tri", false));
    // The root has no mesh, so whatever is recorded comes from the level chosen among its
    // children.
    tavmodel::Scene root = Node("ROOT", -1, 0, -5);
    // One threshold per child. A distance of 5 is beyond 1 but within 1000, which selects child 1,
    // the node at x = 20.
    root.thresholds = {1.0f, 1000.0f};
    root.children = {Node("near", 0, 10, 0), Node("far", 0, 20, 0)};
    model.scenes.push_back(root);
    DatabasePtr db(Load(model));
    ASSERT_TRUE(db);
    InstancePtr instance(db->CreateInstance(nullptr, "ROOT", 0));
    ASSERT_TRUE(instance);
    instance->worldMatrix.rows[3][2] = -5.0f; // 5 from the camera: past threshold 0
    // Follows the direct write to worldMatrix, so that the draws below work from the new position.
    instance->UpdateRenderTransform();
    // Deliberately at odds with the distance, which picks child 1. It is set once for the whole
    // loop: the stored case must still find 0 here after the distance case has drawn child 1.
    instance->lodChild = 0;
    struct Case {
        uint32_t flags;
        uint8_t visibleChosen;
        std::vector<float> expected;
    } cases[] = {
        {0, 1, {20}},                             // selected by distance
        {Tav3dInstance::kLodFirst, 1, {10}},      // always child 0
        {Tav3dInstance::kLodStored, 1, {10}},     // the stored choice, even against the distance
        {0, 0, {}},                               // an invisible choice draws nothing
    };
    for (const Case& c : cases) {
        // Child 1 is the one the distance selects. When it is hidden the expected list is empty,
        // so the nearer level does not step in for it.
        instance->allSubInstances[1].visible = c.visibleChosen;
        std::vector<float> drawn;
        instance->Render(0, uint32_t{Tav3dInstance::kOpaque} | Tav3dMesh::kDrawNoCull | c.flags, Record, &drawn);
        EXPECT_EQ(drawn, c.expected) << c.flags;
    }
}

TEST_F(Tav3dInstanceTest, SortedDrawGoesBackToFrontAndTheNewerOfEqualDepthsFirst)
{
    tavmodel::Model model;
    model.meshes.push_back(Triangle("glass", true));
    tavmodel::Scene root = Node("ROOT", -1, 0, 0);
    // The x values 1, 2 and 3 identify the nodes. a and c share depth 5, to test ties, while b
    // lies at depth 10.
    root.children = {Node("a", 0, 1, -5), Node("b", 0, 2, -10), Node("c", 0, 3, -5)};
    model.scenes.push_back(root);
    DatabasePtr db(Load(model));
    ASSERT_TRUE(db);
    InstancePtr instance(db->CreateInstance(nullptr, "ROOT", 0));
    ASSERT_TRUE(instance);
    std::vector<float> drawn;
    // The opaque pass draws nothing of a translucent mesh.
    instance->Render(0, uint32_t{Tav3dInstance::kOpaque} | Tav3dMesh::kDrawNoCull, Record, &drawn);
    // Since nothing was recorded, the list can be used for the sorted pass without clearing it.
    EXPECT_TRUE(drawn.empty());
    instance->Render(0, Tav3dInstance::kTranslucent | Tav3dInstance::kDepthSort | Tav3dMesh::kDrawNoCull, Record,
                     &drawn);
    // b is farthest; c was queued after a at the same depth.
    EXPECT_EQ(drawn, (std::vector<float>{2, 3, 1}));
}

TEST_F(Tav3dInstanceTest, FourHeaviestBlendWeightsAreUploadedInOrder)
{
    tavmodel::Model model;
    // Six targets against four weight slots in the shader, so two of them have to be left out.
    model.meshes.push_back(Triangle("morph", false, 6));
    model.scenes.push_back(Node("MORPH", 0, 0, -5));
    DatabasePtr db(Load(model));
    ASSERT_TRUE(db);
    InstancePtr instance(db->CreateInstance(nullptr, "MORPH", 0));
    ASSERT_TRUE(instance);
    // The weights are all different, which leaves one valid order: t1 0.9, t3 0.5, t4 0.3, t5 0.2,
    // t0 0.1, t2 0.
    const float weights[6] = {0.1f, 0.9f, 0.0f, 0.5f, 0.3f, 0.2f};
    for (int t = 0; t < 6; ++t) {
        // Groups are looked up by target name, and the weight is set on the instance rather than
        // on the shared mesh.
        Tav3dInstanceBlendTarget* group = instance->FindBlendTarget(("t" + std::to_string(t)).c_str());
        ASSERT_TRUE(group);
        group->weight = weights[t];
    }
    instance->Render(0, uint32_t{Tav3dInstance::kOpaque} | Tav3dMesh::kDrawNoCull);
    const Tav3dFakeShaderBackend::Parameter* p = backend.GetParameter(nullptr, "g_blendTargetWeights");
    ASSERT_TRUE(p);
    EXPECT_FLOAT_EQ(p->values[0], 0.9f);
    EXPECT_FLOAT_EQ(p->values[1], 0.5f);
    EXPECT_FLOAT_EQ(p->values[2], 0.3f);
    EXPECT_FLOAT_EQ(p->values[3], 0.2f);
    const Tav3dMesh& mesh = db->meshes[0];
    // The full order is kept, including the two targets that were not uploaded. It lives on the
    // mesh in the database while the weights belong to the instance, so it reflects the draw just
    // made.
    EXPECT_EQ(mesh.blendTargetOrder, (std::vector<int32_t>{1, 3, 4, 5, 0, 2}));
    // The same four targets' deltas feed streams 4 to 7.
    ASSERT_EQ(mesh.blendTargetSets.size(), 6u);
    const int32_t bound[4] = {1, 3, 4, 5};
    // Streams follow weight order, not target order: stream 4 carries target 1, stream 5 target 3,
    // stream 6 target 4 and stream 7 target 5. A set in the wrong stream would be blended with
    // another target's weight.
    for (int32_t i = 0; i < 4; ++i) {
        ASSERT_NE(mesh.blendTargetSets[static_cast<size_t>(bound[i])]->buffer, nullptr);
        const Tav3dVertices* set = mesh.blendTargetSets[static_cast<size_t>(bound[i])];
        EXPECT_EQ(TavGraphicsDevice::GetStreamSource(4 + i), set->buffer) << i;
    }
}

TEST_F(Tav3dInstanceTest, SkinnedFigureUploadsItsWholePaletteAndDrawsSkinned)
{
    tavmodel::Model model;
    const uint8_t a[4] = {255, 0, 0, 255}, b[4] = {0, 0, 255, 255};
    model.textures.push_back(tavmodel::MakeCheckerTexture("checker", 8, a, b));
    const std::vector<tavmodel::Joint> skeleton = tavmodel::MakeBiped15Skeleton();
    model.meshes.push_back(tavmodel::MakeCapsuleFigure("figure", skeleton, 0));
    tavmodel::Scene scene = Node("FIGURE", 0, 0, -5);
    // The scene gets the same joints the figure was built from, so the mesh's bone references and
    // the instance's palette agree.
    scene.skeleton = skeleton;
    model.scenes.push_back(scene);
    DatabasePtr db(Load(model));
    ASSERT_TRUE(db);
    InstancePtr instance(db->CreateInstance(nullptr, "FIGURE", 0));
    ASSERT_TRUE(instance);
    ASSERT_TRUE(instance->skeletonInstance);
    instance->UpdateRenderTransform();
    uint32_t seen = 0;
    // The callback captures nothing, so that it converts to a plain function pointer like Record;
    // the flags it sees travel out through the user pointer instead.
    instance->Render(
        0, Tav3dInstance::kOpaque,
        [](Tav3dInstance*, Tav3dMesh*, const TavMatrix&, uint32_t flags, void* user) {
            *static_cast<uint32_t*>(user) = flags;
            return 1;
        },
        &seen);
    EXPECT_TRUE(seen & Tav3dMesh::kDrawSkinned);
    const Tav3dFakeShaderBackend::Parameter* bones = backend.GetParameter(nullptr, "g_matBones");
    ASSERT_TRUE(bones);
    const Tav3dMesh& mesh = db->meshes[0];
    // Sixteen floats for each bone the mesh uses, which need not be the same number as the
    // skeleton's joints.
    ASSERT_EQ(bones->array.size(), static_cast<size_t>(16 * mesh.boneCount));
    // Bone i is the palette matrix of its joint.
    for (int32_t i = 0; i < mesh.boneCount; ++i) {
        // Entries of mesh.bones are byte offsets into the palette, where a matrix of sixteen
        // floats takes 64 bytes: an offset of 128 means palette entry 2. Using the entry directly
        // as an index would run far past the array.
        const TavMatrix& p = instance->skeletonInstance->palette[static_cast<size_t>(mesh.bones[i] / 64)];
        EXPECT_EQ(0, std::memcmp(&bones->array[static_cast<size_t>(16 * i)], &p.rows[0][0], 64)) << i;
    }
    ASSERT_FALSE(backend.draws.empty());
    // The backend counts triangles rather than indices, and this one draw covers the whole mesh.
    EXPECT_EQ(backend.draws.back().count, mesh.indexCount / 3);
}

} // namespace

namespace {

TEST_F(Tav3dInstanceTest, LightingSendsSharedValuesOnceAndAttenuatesPerObject)
{
    // The fixture does not start the lighting, so this test starts it here and stops it at the
    // end.
    Tav3dLighting::Initialise();
    // A reference to the live light, so the writes below change it in place. They are followed by
    // MarkChanged, which makes the next apply send the shared values.
    Tav3dLight4& light = Tav3dLighting::GetLight(0);
    light.position[0] = 10.0f;
    // Element 1 is the constant term and element 2 the linear one. At distance 10 the intensity is
    // 1 / (1 + 0.1 x 10) = 0.5.
    light.rangeAndAttenuation[1] = 1.0f;
    light.rangeAndAttenuation[2] = 0.1f;
    // Flags light 1 alone, which should show up as component 1 of the normalisation vector.
    Tav3dLighting::GetLight(1).normalisationFlag = 1;
    Tav3dLighting::MarkChanged();

    TavMatrix scaled;
    for (int i = 0; i < 3; ++i)
        scaled.rows[i][i] = 3.0f;
    Tav3dLighting::ApplyForObject(scaled);
    // Model space position of light 0 for an object at the origin. If the scale of 3 were divided
    // out, this would be 3.33 and the attenuation distance would be wrong too.
    const float* positions = backend.GetParameter(nullptr, "g_lightPositionMS")->values;
    EXPECT_FLOAT_EQ(positions[0], 10.0f); // the axes are normalised: scale does not change it
    const Tav3dFakeShaderBackend::Parameter* intensities = backend.GetParameter(nullptr, "g_lightIntensitiesForModel");
    EXPECT_FLOAT_EQ(intensities->values[0], 0.5f); // 1 / (1 + 0.1 x 10)
    EXPECT_FLOAT_EQ(intensities->values[2], 1.0f); // no attenuation terms
    const Tav3dFakeShaderBackend::Parameter* normalisation = backend.GetParameter(nullptr, "g_shadowNormalisation");
    EXPECT_EQ(std::vector<float>(normalisation->values, normalisation->values + 4),
              (std::vector<float>{0, 1, 0, 0}));
    const Tav3dFakeShaderBackend::Parameter* ambient = backend.GetParameter(nullptr, "g_lightAmbient");
    // The counts are copied because the parameter objects are live and the next apply changes
    // them.
    const int32_t ambientWrites = ambient->writes;
    const int32_t positionWrites = backend.GetParameter(nullptr, "g_lightPositionMS")->writes;
    // No MarkChanged comes before this call. The ambient value is the same for every object and is
    // not sent again, whereas the light positions depend on the object's matrix and are written
    // once more.
    Tav3dLighting::ApplyForObject(TavMatrix());
    EXPECT_EQ(ambient->writes, ambientWrites);
    EXPECT_EQ(backend.GetParameter(nullptr, "g_lightPositionMS")->writes, positionWrites + 1);

    // No light flagged: every component normalises.
    Tav3dLighting::GetLight(1).normalisationFlag = 0;
    // Needed after editing a light, since an apply without it leaves out the shared values, as the
    // ambient count above shows.
    Tav3dLighting::MarkChanged();
    Tav3dLighting::ApplyForObject(TavMatrix());
    EXPECT_EQ(std::vector<float>(normalisation->values, normalisation->values + 4),
              (std::vector<float>{1, 1, 1, 1}));
    // Pairs with the Initialise at the top of this test.
    Tav3dLighting::Deinitialise();
}

TEST_F(Tav3dInstanceTest, GlobalReplacementIsDrawnAndAnInstanceSubstitutionOverridesIt)
{
    tavmodel::Model model;
    const uint8_t a[4] = {255, 0, 0, 255}, b[4] = {0, 0, 255, 255};
    model.textures.push_back(tavmodel::MakeCheckerTexture("Checker", 8, a, b));
    model.meshes.push_back(Triangle("tri", false));
    model.scenes.push_back(Node("TRI", 0, 0, -5));
    // Made-up addresses serve as textures because the test compares pointers and nothing more.
    // Code on this path has to pass them along without reading through them.
    auto* replacement = reinterpret_cast<TavTexture*>(0x1000);
    auto* substitute = reinterpret_cast<TavTexture*>(0x2000);
    // Has to come before the load, which is when a texture looks up its replacement by name. The
    // upper case name also has to match "Checker".
    Tav3dRender::SetGlobalTextureReplacement("CHECKER", replacement);
    DatabasePtr db(Load(model));
    // The list is global, so it is emptied straight after the load. The database keeps the
    // replacement it has already taken, while the second load below finds none.
    Tav3dRender::ClearGlobalTextureReplacements();
    ASSERT_TRUE(db);
    EXPECT_EQ(db->textures[0].substitute, replacement);
    DatabasePtr plain(Load(model)); // the list is empty again: own textures kept
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->textures[0].substitute, nullptr);

    InstancePtr instance(db->CreateInstance(nullptr, "TRI", 0));
    ASSERT_TRUE(instance);
    instance->Render(0, uint32_t{Tav3dInstance::kOpaque} | Tav3dMesh::kDrawNoCull);
    // Render fills drawTextures, so this is the texture chosen for the draw and not merely the one
    // stored.
    EXPECT_EQ(instance->drawTextures[0], replacement);
    instance->SetTextureSubstitution(0, substitute);
    instance->Render(0, uint32_t{Tav3dInstance::kOpaque} | Tav3dMesh::kDrawNoCull);
    // The instance's own substitution comes before the database's replacement, which is still set
    // at this point.
    EXPECT_EQ(instance->drawTextures[0], substitute);
}

} // namespace

namespace {

// A palette of translations: bone i moves by (i + 1) x 10 along x.
std::vector<float> TranslationPalette(int32_t count)
{
    std::vector<float> bones(static_cast<size_t>(16 * count), 0.0f);
    for (int32_t i = 0; i < count; ++i) {
        float* m = &bones[static_cast<size_t>(16 * i)];
        // An identity matrix first, then the x translation in element 12, which is row 3, column
        // 0. Bone 0 moves by 10 and bone 3 by 40.
        m[0] = m[5] = m[10] = m[15] = 1.0f;
        m[12] = 10.0f * static_cast<float>(i + 1);
    }
    return bones;
}

TEST(Tav3dMeshDeform, SkinningWeightsByTheBlockInfluenceCount)
{
    // Weights are divided by the sum over the influences in use, so their scale does not matter.
    // 200 and 55 sum to 255 and give 1 + 7.84 + 4.31 = 13.16. Four equal weights average 10, 20,
    // 30 and 40 to 25. With one influence the second 0.5 is ignored, giving 11 and not 16. A sum
    // of zero must not become a division.
    struct Case {
        uint8_t blockInfluences;
        float weights[4];
        float expectedX; // the vertex sits at x = 1
    } cases[] = {
        {2, {200, 55, 0, 0}, 1 + 10 * 200.0f / 255 + 20 * 55.0f / 255},
        {1, {0.5f, 0.5f, 0, 0}, 1 + 10},     // one influence: only the first bone
        {4, {1, 1, 1, 1}, 1 + 25},           // four equal weights
        {2, {0, 0, 0, 0}, 1 + 10},           // weights summing to 0: rigid on the first bone
    };
    for (const Case& c : cases) {
        Tav3dMesh mesh;
        mesh.skinned = 1;
        mesh.boneCount = 4;
        mesh.vertexCount = 1;
        mesh.vertices.resize(1);
        mesh.vertices[0].position[0] = 1.0f;
        mesh.vertices[0].normal[1] = 1.0f;
        for (int i = 0; i < 4; ++i) {
            mesh.vertices[0].boneIndices[i] = i;
            mesh.vertices[0].boneWeights[i] = c.weights[i];
        }
        // One entry per block of vertices, and a single vertex makes a single block. This count,
        // not the number of non-zero weights, decides how many bones are read.
        mesh.skinBlockInfluences = {c.blockInfluences};
        const std::vector<float> bones = TranslationPalette(4);
        Tav3dDeformedVertex out{};
        // No blend flag is passed, so skinning is tested by itself on the bind position.
        mesh.DeformVertices(bones.data(), Tav3dMesh::kDeformSkin, &out);
        EXPECT_NEAR(out.position[0], c.expectedX, 1e-4f) << int(c.blockInfluences);
        EXPECT_TRUE(std::isfinite(out.position[0]));
        // Normals are packed into signed bytes, where 127 stands for 1.0.
        EXPECT_EQ(out.normal[1], 127); // translations leave the normal, renormalised
    }
}

TEST(Tav3dMeshDeform, BlendTargetsOfWeightZeroCopyAndHiddenBlocksAreNotWritten)
{
    Tav3dMesh mesh;
    // Blocks hold 16 vertices, so 20 vertices make a full block and one of 4.
    mesh.vertexCount = 20; // two blocks
    mesh.vertices.resize(20);
    for (int v = 0; v < 20; ++v)
        mesh.vertices[static_cast<size_t>(v)].position[0] = static_cast<float>(v);
    mesh.blendTargetCount = 1;
    mesh.blendTargets.resize(1);
    // Six floats per vertex. Index v * 6 + 1 below is the y part of the position delta, so x,
    // which holds the vertex number, stays unchanged.
    mesh.blendTargets[0].deltas.assign(20 * 6, 0.0f);
    for (int v = 0; v < 20; ++v)
        mesh.blendTargets[0].deltas[static_cast<size_t>(v * 6 + 1)] = 2.0f;
    mesh.blendTargets[0].blockCounters = {16, 4};
    std::vector<Tav3dDeformedVertex> out(20);
    // The bone pointer may be null because the skinning flag is not set. The target's weight is
    // still at its default, so the positions must come out exactly as they went in, with y = 0.
    mesh.DeformVertices(nullptr, Tav3dMesh::kDeformBlend, out.data());
    for (int v = 0; v < 20; ++v) {
        EXPECT_EQ(out[static_cast<size_t>(v)].position[0], static_cast<float>(v));
        EXPECT_EQ(out[static_cast<size_t>(v)].position[1], 0.0f);
    }
    mesh.blendTargets[0].weight = 0.5f;
    // One material over the first block only; the second block is hidden.
    mesh.materials.resize(1);
    // Vertices 0 to 15 belong to a material. Vertices 16 to 19 belong to none, so nothing visible
    // uses the second block.
    mesh.materials[0].firstVertex = 0;
    mesh.materials[0].vertexCount = 16;
    for (Tav3dDeformedVertex& v : out)
        v.position[1] = -7.0f;
    // The -7 filled in above is neither the source y of 0 nor the blended 0.5 x 2 = 1, so a vertex
    // that still has it was not written at all.
    mesh.DeformVertices(nullptr, Tav3dMesh::kDeformBlend | Tav3dMesh::kDeformVisibleOnly, out.data());
    EXPECT_EQ(out[0].position[1], 1.0f);
    EXPECT_EQ(out[15].position[1], 1.0f);
    EXPECT_EQ(out[16].position[1], -7.0f);
}

} // namespace

namespace {

TEST(TavQuaternion, FromMatrixCoversEveryBranchAndRoundTrips)
{
    const float h = std::sqrt(0.5f);
    // The identity has a matrix trace of 3. The three half turns have w = 0 and a trace of -1, so
    // a conversion cannot divide by w there; each has a different largest diagonal element. The
    // last two are ordinary turns with a positive trace.
    const float cases[][4] = {{0, 0, 0, 1}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {h, 0, 0, h}, {0, 0.6f, 0, 0.8f}};
    for (const auto& q : cases) {
        float r[3][3];
        Tav3dQuaternionToMatrix(q, r);
        TavMatrix m;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                m.rows[i][j] = r[i][j];
        float out[4];
        // For a half turn either sign is a correct answer, so the comparison first flips the
        // result if its dot product with the input is negative.
        TavQuaternion::FromMatrix(out, m);
        // q and -q are the same rotation.
        const float sign = out[0] * q[0] + out[1] * q[1] + out[2] * q[2] + out[3] * q[3] < 0 ? -1.0f : 1.0f;
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(sign * out[i], q[i], 1e-5f) << q[0] << q[1] << q[2] << q[3];
    }
}

TEST_F(Tav3dInstanceTest, SubSceneLookupWorldTransformsDirtyNodesAndBox)
{
    tavmodel::Model model;
    model.meshes.push_back(Triangle("tri", false));
    tavmodel::Scene root = Node("ROOT", -1, 0, 0);
    tavmodel::Scene arm = Node("arm", 0, 2, 0);
    // A quaternion in x, y, z, w order; for 90 degrees the y and w parts are both the square root
    // of one half.
    arm.rotation[1] = std::sqrt(0.5f); // 90 degrees about y
    arm.rotation[3] = std::sqrt(0.5f);
    arm.children.push_back(Node("hand", 0, 0, 3));
    root.children = {arm};
    model.scenes.push_back(root);
    DatabasePtr db(Load(model));
    ASSERT_TRUE(db);
    InstancePtr instance(db->CreateInstance(nullptr, "ROOT", 0));
    ASSERT_TRUE(instance);
    EXPECT_EQ(instance->FindSubScene("nothing"), nullptr);
    // Written as "hand", so the lookup by name also ignores case.
    Tav3dSubInstance* hand = instance->FindSubScene("HAND");
    ASSERT_TRUE(hand);
    instance->worldMatrix.rows[3][1] = 5.0f;
    // Carries the matrix just written to the instance down through arm to hand; until then their
    // world matrices do not include it.
    instance->UpdateSubInstanceTransforms();
    // The hand's (0,0,3) turned 90 degrees about y is (3,0,0), then the arm's offset.
    EXPECT_NEAR(hand->worldMatrix.rows[3][0], 5.0f, 1e-5f);
    // The height comes from the instance's own matrix alone, since neither node has a y offset.
    EXPECT_NEAR(hand->worldMatrix.rows[3][1], 5.0f, 1e-5f);
    EXPECT_NEAR(hand->worldMatrix.rows[3][2], 0.0f, 1e-5f);

    // A world matrix the game writes is turned back into the local transform.
    Tav3dSubInstance* arm0 = instance->FindSubScene("arm");
    TavMatrix written = arm0->worldMatrix;
    written.rows[3][0] += 1.0f;
    arm0->worldMatrix = written;
    // Tells the update that worldMatrix is now the source for this node. The update then derives
    // the local transform from it, instead of building the world matrix from the local one.
    arm0->transformDirty = 1;
    instance->UpdateSubInstanceTransforms();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(arm0->worldMatrix.rows[i][j], written.rows[i][j], 1e-5f) << i << j;
    // The local translation was 2 and the written matrix moved it by 1. The instance's height of 5
    // is taken out again on the way back.
    EXPECT_NEAR(arm0->translation[0], 3.0f, 1e-5f);

    // Both triangles, turned edge-on in x by the arm's rotation, sit at the
    // moved arm (x = 3) and hand (x = 6), in instance space.
    instance->ComputeBoundingBox();
    EXPECT_NEAR(instance->boxMin[0], 3.0f, 1e-5f);
    EXPECT_NEAR(instance->boxMax[0], 6.0f, 1e-5f);
    // The y range stays at -1 to 1 and not 4 to 6, because the instance's own world matrix is left
    // out of the box.
    EXPECT_NEAR(instance->boxMin[1], -1.0f, 1e-5f);
    EXPECT_NEAR(instance->boxMax[1], 1.0f, 1e-5f);

    // The triangle reader reads the mesh's CPU copy.
    Tav3dMeshTriangleReader reader;
    // Without a node Begin reports 0, so callers must check its result before asking for
    // triangles.
    EXPECT_EQ(reader.Begin(nullptr), 0);
    ASSERT_EQ(reader.Begin(hand), 1);
    ASSERT_EQ(reader.GetTriangleCount(), 1);
    int32_t stride = 0;
    // The stride is counted in floats, not bytes, as the indexing below relies on.
    const float* vertices = reader.GetVertices(&stride);
    int32_t tri[3];
    reader.GetTriangle(0, tri);
    EXPECT_EQ(vertices[stride * tri[2] + 1], 1.0f); // the apex (0, 1)
    reader.End();
}

} // namespace

namespace {

// Starts from the bare device fixture, because its test calls Tav3d::Initialise itself and the
// instance fixture would already have brought the same layers up. The test checks what that call
// sets up and that Shutdown releases it.
class Tav3dStartUp : public Tav3dDeviceTest {
protected:
    Tav3dFakeShaderBackend backend;
};

TEST_F(Tav3dStartUp, InitialiseMakesDefaultSendsIdentityUVTransformsAndShutdownUndoesIt)
{
    Tav3d::Initialise(&backend);
    EXPECT_EQ(Tav3dMaterialsRenderManager::GetBackend(), &backend);
    EXPECT_NE(Tav3dMaterialsRenderManager::GetBuiltInDefault(), nullptr);
    const Tav3dFakeShaderBackend::Parameter* uv = backend.GetParameter(nullptr, "g_matUVTransform0");
    ASSERT_TRUE(uv);
    // Elements 0 and 5 are the first two diagonal entries of a 4 x 4 matrix, the scale of u and v.
    // Left at zero they would collapse texture coordinates to a point.
    EXPECT_EQ(uv->values[0], 1.0f);
    EXPECT_EQ(uv->values[5], 1.0f);
    EXPECT_NE(backend.FindFile(Tav3dShaderParameters::kShadowFileName), nullptr);
    Tav3d::Shutdown();
    EXPECT_EQ(Tav3dMaterialsRenderManager::GetBuiltInDefault(), nullptr);
    // After shutdown no technique may remain alive in the backend, which outlives the layers using
    // it.
    EXPECT_EQ(backend.LiveTechniqueCount(), 0);
}

} // namespace

namespace {

TEST_F(Tav3dInstanceTest, ShadowDrawUsesTheDepthTechniqueOfWhatWasUploadedAndOneDrawWhenAllVisible)
{
    tavmodel::Model model;
    tavmodel::Mesh two = Triangle("two", false, 1);
    // The second material is a copy of the first, so the mesh has two materials of one triangle
    // each. It has a blend target but no skeleton, which decides the defines expected below.
    two.materials.push_back(two.materials[0]);
    model.meshes.push_back(two);
    model.scenes.push_back(Node("TWO", 0, 0, -5));
    DatabasePtr db(Load(model));
    ASSERT_TRUE(db);
    InstancePtr instance(db->CreateInstance(nullptr, "TWO", 0));
    ASSERT_TRUE(instance);
    // Draws recorded earlier would upset the count, so the list starts empty before each shadow
    // pass.
    backend.draws.clear();
    instance->RenderToShadowMap(Tav3dInstance::kOpaque);
    ASSERT_EQ(backend.draws.size(), 1u);
    EXPECT_EQ(backend.draws[0].technique->name, "ShadowDepthOnly");
    EXPECT_TRUE(backend.HasDefine(backend.draws[0].technique, "TAV_BLEND_VERTICES"));
    EXPECT_FALSE(backend.HasDefine(backend.draws[0].technique, "TAV_SKIN_VERTICES"));
    // With every material visible the two ranges are drawn as one, giving 2 triangles in a single
    // call.
    EXPECT_EQ(backend.draws[0].count, 2);
    // A hidden material: one draw per visible material.
    instance->SetMaterialVisible(0, 0);
    backend.draws.clear();
    instance->RenderToShadowMap(Tav3dInstance::kOpaque);
    ASSERT_EQ(backend.draws.size(), 1u);
    // With material 0 hidden the range can no longer start at the beginning; it starts at the
    // first index of material 1 and covers its one triangle.
    EXPECT_EQ(backend.draws[0].start, db->meshes[0].materials[1].firstIndex);
    EXPECT_EQ(backend.draws[0].count, 1);
}

} // namespace

namespace {

// Three one-triangle materials: "paint" and "trim" listed by a renderer with
// a vector and a float attribute, "glass" left to "DEFAULT"; "paint" reads
// texture "Checker", "Spare" is read by nothing.
class Tav3dInstanceControls : public Tav3dInstanceTest {
protected:
    void SetUp() override
    {
        // The base fixture must run first, since creating a renderer needs the material layer that
        // it starts.
        Tav3dInstanceTest::SetUp();
        // The renderer reads the paint's "Diffuse" layer: a layer it does not
        // name is dropped when the layers move to their renderer positions.
        const std::string text = R"({ "Name" : "Car", "Materials" : [ "paint", "trim" ],
            "Layers" : [ { "Name" : "Diffuse", "Index" : 0, "UVIndex" : 0 } ],
            "ExposedAttributes" : [
                { "Name" : "tint", "Type" : "Vector4", "ShaderParameter" : "g_tint", "Default" : "1, 1, 1, 1" },
                { "Name" : "gloss", "Type" : "float", "ShaderParameter" : "g_gloss", "Default" : "0.5" } ],
            "Shader" : { "Filename" : "shaders/car", "Method" : "Paint" } })";
        // Created before the model is loaded, so that "paint" and "trim" find the renderer that
        // lists them.
        renderer = Tav3dMaterialsRenderManager::CreateRendererFromMemory("Car", text.data(), text.size());
        // A fatal failure in SetUp makes the test framework skip the test body but still run
        // TearDown.
        ASSERT_NE(renderer, nullptr);
        tavmodel::Model model;
        const uint8_t a[4] = {255, 0, 0, 255}, b[4] = {0, 0, 255, 255};
        model.textures.push_back(tavmodel::MakeCheckerTexture("Checker", 8, a, b));
        model.textures.push_back(tavmodel::MakeCheckerTexture("Spare", 8, b, a));
        tavmodel::Mesh mesh = Triangle("body", false);
        // All three start as copies of one material, and the copies are made before the texture
        // layer is added. Only "paint" therefore reads "Checker", and nothing reads "Spare".
        mesh.materials.push_back(mesh.materials[0]);
        mesh.materials.push_back(mesh.materials[0]);
        const char* names[3] = {"paint", "trim", "glass"};
        for (int i = 0; i < 3; ++i)
            mesh.materials[static_cast<size_t>(i)].name = names[i];
        tavmodel::Layer layer;
        layer.name = "Diffuse";
        layer.texture = 0;
        mesh.materials[0].layers.push_back(layer);
        model.meshes.push_back(mesh);
        model.scenes.push_back(Node("BODY", 0, 0, -5));
        db.reset(Load(model));
        ASSERT_TRUE(db);
        instance.reset(db->CreateInstance(nullptr, "BODY", 0));
        ASSERT_TRUE(instance);
        ASSERT_EQ(instance->materialCount, 3);
    }
    void TearDown() override
    {
        // The order matters: the instance goes before its database, and the database, whose
        // materials refer to the renderer, goes before the renderer.
        instance.reset();
        db.reset();
        Tav3dMaterialsRenderManager::DestroyRenderer(renderer);
        Tav3dInstanceTest::TearDown();
    }
    // The instance's index of the material of that name.
    size_t Index(const char* name) const
    {
        // Searched by name, so the tests do not depend on the order of the materials in the loaded
        // mesh.
        for (size_t i = 0; i < db->meshes[0].materials.size(); ++i)
            if (db->meshes[0].materials[i].rendererInstance->materialName == name)
                return i;
        // Records a failure without stopping, and the 0 returned after it is still a usable index
        // for the caller.
        ADD_FAILURE() << name;
        return 0;
    }

    // Owned by the fixture as a plain pointer, so TearDown has to destroy it explicitly.
    Tav3dMaterialRenderer* renderer = nullptr;
    DatabasePtr db;
    InstancePtr instance;
};

TEST_F(Tav3dInstanceControls, MaterialVisibilityByPatternSkipsMaterialsOfDefaultRenderers)
{
    struct Case {
        const char* pattern;
        int32_t result;
        uint8_t paint, trim, glass;
    };
    // In a pattern "*" stands for any run of characters and "?" for one, and case is ignored, so
    // "T?IM" finds "trim". The result is 1 when some material matched. Naming "glass" exactly
    // still gives 0, since materials on the default renderer are passed over.
    const Case cases[] = {
        {"nothing", 0, 1, 1, 1},
        {"*", 1, 0, 0, 1}, // "glass" has no listing renderer
        {"T?IM", 1, 1, 0, 1},
        {"glass", 0, 1, 1, 1},
    };
    for (const Case& k : cases) {
        // Shows everything again, so that a case does not inherit what an earlier one hid.
        instance->materialVisible.assign(3, 1);
        EXPECT_EQ(instance->SetMaterialVisible(k.pattern, 0), k.result) << k.pattern;
        EXPECT_EQ(instance->materialVisible[Index("paint")], k.paint) << k.pattern;
        EXPECT_EQ(instance->materialVisible[Index("trim")], k.trim) << k.pattern;
        EXPECT_EQ(instance->materialVisible[Index("glass")], k.glass) << k.pattern;
    }
}

TEST_F(Tav3dInstanceControls, MaterialParametersByPatternWriteEachMatchsOwnPortion)
{
    const float red[4] = {1, 0, 0, 1};
    // The result is the number of materials written. "p*" reaches "paint" alone, while "*" reaches
    // "paint" and "trim" but not "glass", which has no such attribute.
    EXPECT_EQ(instance->SetMaterialParameterVector("p*", "tint", red), 1);
    EXPECT_EQ(instance->SetMaterialParameterFloat("*", "gloss", 0.25f), 2);
    EXPECT_EQ(instance->SetMaterialParameterFloat("*", "nosuch", 1.0f), 0);
    EXPECT_EQ(instance->SetMaterialParameterVector("*", "gloss", red), 0); // a float takes no vector
    const Tav3dExposedAttribute* tint = nullptr;
    const Tav3dExposedAttribute* gloss = nullptr;
    for (const Tav3dExposedAttribute& a : renderer->exposedAttributes) {
        // Attributes are identified by a name index, so the lookup goes through the same name
        // table as the renderer.
        if (a.nameId == Tav3dMaterialsRenderManager::GetAttributeNameIndex("tint", 0))
            tint = &a;
        if (a.nameId == Tav3dMaterialsRenderManager::GetAttributeNameIndex("gloss", 0))
            gloss = &a;
    }
    ASSERT_TRUE(tint && gloss);
    const uint8_t* paint = instance->materialParameters[Index("paint")];
    const uint8_t* trim = instance->materialParameters[Index("trim")];
    ASSERT_TRUE(paint && trim);
    float value[4];
    // The blocks are raw bytes with attributes at byte offsets, so values are copied out instead
    // of being read through a cast pointer.
    std::memcpy(value, paint + tint->offset, sizeof value);
    EXPECT_EQ(std::vector<float>(value, value + 4), std::vector<float>(red, red + 4));
    // "trim" shares the renderer and so the same offset, but has its own block. It must still hold
    // the default from the renderer text, because "p*" did not match it.
    std::memcpy(value, trim + tint->offset, sizeof value);
    EXPECT_EQ(std::vector<float>(value, value + 4), (std::vector<float>{1, 1, 1, 1}));
    float g = 0.0f;
    std::memcpy(&g, trim + gloss->offset, sizeof g);
    EXPECT_EQ(g, 0.25f);
}

TEST_F(Tav3dInstanceControls, MaterialParameterAddressesAreWhereTheSettersWrite)
{
    // The size is a number of floats: 4 selects the vector setter and 1 the float setter. Some
    // rows ask for an attribute with the wrong size or for one that does not exist, where both
    // calls have to agree on the count.
    const struct {
        const char* pattern;
        const char* parameter;
        int32_t size;
    } cases[] = {{"p*", "tint", 4}, {"*", "gloss", 1}, {"*", "nosuch", 1}, {"*", "gloss", 4}, {"T?IM", "tint", 4},
                 {"glass", "tint", 4}, {"*", "tint", 1}};
    // None of these numbers equals a default of 1 or 0.5, so the first float of each write shows
    // up as a change.
    const float marker[4] = {7, 8, 9, 10};
    for (const auto& c : cases) {
        // Every block from a known state; the setter's writes are the bytes
        // that change.
        std::vector<std::vector<uint8_t>> before;
        const size_t blockSize = static_cast<size_t>(renderer->attributeBlockSize);
        // A material without a block gets an empty copy rather than being skipped, which keeps
        // before[i] lined up with material i.
        for (uint8_t* block : instance->materialParameters)
            before.emplace_back(block, block + (block ? blockSize : 0));
        const int32_t written = c.size == 4 ? instance->SetMaterialParameterVector(c.pattern, c.parameter, marker)
                                            : instance->SetMaterialParameterFloat(c.pattern, c.parameter, marker[0]);
        std::vector<uint8_t*> changed;
        for (size_t i = 0; i < before.size(); ++i) {
            uint8_t* block = instance->materialParameters[i];
            // Compares one float at a time and stops at the first difference. A vector write
            // therefore counts once, at the address of its first float.
            for (size_t b = 0; block && b < blockSize; b += 4)
                if (std::memcmp(block + b, before[i].data() + b, 4) != 0) {
                    changed.push_back(block + b);
                    break;
                }
            // Puts the old bytes back, so the next case starts from the same state.
            if (block)
                std::memcpy(block, before[i].data(), blockSize);
        }
        std::vector<uint8_t*> addresses;
        EXPECT_EQ(instance->GetMaterialParameterAddresses(c.pattern, c.parameter, c.size, addresses), written)
            << c.pattern << " " << c.parameter;
        // The order counts as well as the contents: addresses must come in material order, the
        // order in which changed was filled.
        EXPECT_EQ(addresses, changed) << c.pattern << " " << c.parameter << " " << c.size;
    }
}

TEST_F(Tav3dInstanceControls, TextureSubstitutionsByNameTheOlderOfTwoIsDrawn)
{
    auto* first = reinterpret_cast<TavTexture*>(0x1000);
    auto* second = reinterpret_cast<TavTexture*>(0x2000);
    // The texture exists in the database, but having no reader is treated like an unknown name,
    // and neither attempt may leave an entry in the list.
    EXPECT_EQ(instance->CreateTextureSubstitution("Spare", first), nullptr); // no mesh reads it
    EXPECT_EQ(instance->CreateTextureSubstitution("Missing", first), nullptr);
    EXPECT_EQ(instance->substitutionList, nullptr);
    ASSERT_NE(instance->CreateTextureSubstitution("CHECKER", first), nullptr);
    ASSERT_NE(instance->CreateTextureSubstitution("checker", second), nullptr);
    instance->ComputeBoundingBox(); // applies the per-copy state
    // Adding a second substitution for the same texture does not displace the first.
    EXPECT_EQ(instance->drawTextures[0], first);

    // Removal takes the latest entry, the reverse of which one is drawn, so the visible texture
    // does not change until the second removal.
    EXPECT_EQ(instance->RemoveTextureSubstitution("Checker"), 1); // the newer one
    instance->ComputeBoundingBox();
    EXPECT_EQ(instance->drawTextures[0], first);
    EXPECT_EQ(instance->RemoveTextureSubstitution("Checker"), 1);
    instance->ComputeBoundingBox();
    EXPECT_EQ(instance->drawTextures[0], db->textures[0].texture);
    // With no entry left, removal reports 0.
    EXPECT_EQ(instance->RemoveTextureSubstitution("Checker"), 0);
}

} // namespace

namespace {

// Creation flags choose the ring: bit 1 double, bit 2 triple (bit 1 wins
// over it only when bit 2 is clear), none a single buffer; only deformable
// models with a skeleton or blend targets get sets.
TEST_F(Tav3dInstanceTest, DeformedSetsFollowTheCreationFlags)
{
    tavmodel::Model model;
    model.meshes.push_back(Triangle("morph", false, 2));
    model.meshes.push_back(Triangle("plain", false, 0));
    tavmodel::Scene root = Node("ROOT", 0, 0, -5);
    root.children.push_back(Node("STATIC", 1, 1, 0));
    root.children.push_back(Node("MORPHCHILD", 0, 2, 0));
    model.scenes.push_back(root);
    // Both databases come from the same model and differ in this flag alone, so the second shows
    // that the creation flags by themselves do not produce sets.
    DatabasePtr deformable(Load(model, Tav3dDatabase::kFlagDeformable));
    DatabasePtr plain(Load(model));
    ASSERT_TRUE(deformable && plain);
    struct Case {
        const char* name;
        bool deformable;
        int32_t flags;
        int32_t buffers; // 0: no sets
    };
    const Case cases[] = {
        {"not asked", true, 0, 0},
        {"model not deformable", false, Tav3dInstance::kCreateDeformed, 0},
        {"single", true, Tav3dInstance::kCreateDeformed, 1},
        {"double", true, Tav3dInstance::kCreateDeformed | Tav3dInstance::kCreateDouble, 2},
        {"triple", true, Tav3dInstance::kCreateDeformed | Tav3dInstance::kCreateTriple, 3},
        {"both", true, Tav3dInstance::kCreateDeformed | Tav3dInstance::kCreateDouble | Tav3dInstance::kCreateTriple, 3},
    };
    for (const Case& k : cases) {
        Tav3dDatabase* db = k.deformable ? deformable.get() : plain.get();
        InstancePtr instance(db->CreateInstance(nullptr, "ROOT", k.flags));
        ASSERT_TRUE(instance) << k.name;
        // Index 0 is the static child and index 1 the one with blend targets, as the checks below
        // assume.
        ASSERT_EQ(instance->allSubInstances.size(), 2u);
        if (k.buffers == 0) {
            EXPECT_EQ(instance->deformedSet, nullptr) << k.name;
            EXPECT_EQ(instance->allSubInstances[1].deformedSet, nullptr) << k.name;
            // Without sets there is no ring to advance, and the checks below would read through a
            // null pointer.
            continue;
        }
        ASSERT_NE(instance->deformedSet, nullptr) << k.name;
        EXPECT_EQ(instance->deformedSet->bufferCount, k.buffers) << k.name;
        EXPECT_EQ(instance->allSubInstances[0].deformedSet, nullptr) << k.name; // the static child
        ASSERT_NE(instance->allSubInstances[1].deformedSet, nullptr) << k.name;

        // Each update moves the ring on; a hidden child is skipped with
        // the visible-nodes flag.
        instance->allSubInstances[1].visible = 0;
        instance->UpdateMeshVertices(Tav3dInstance::kDeformBlend | Tav3dInstance::kDeformVisibleNodes);
        // One step from buffer 0, wrapped by the ring size: a single buffer stays at 0, while two
        // or three move to 1. The hidden child's ring has not moved.
        EXPECT_EQ(instance->deformedSet->current, 1 % k.buffers) << k.name;
        EXPECT_EQ(instance->allSubInstances[1].deformedSet->current, 0) << k.name;
        // Without the visible-nodes flag the child is deformed although it is still hidden, which
        // is its first step.
        instance->UpdateMeshVertices(Tav3dInstance::kDeformBlend);
        EXPECT_EQ(instance->allSubInstances[1].deformedSet->current, 1 % k.buffers) << k.name;
    }
}

// The blend deltas reach the ring: every vertex of the morph moves by the
// weighted 0.5 along x.
TEST_F(Tav3dInstanceTest, BlendWeightsMoveTheDeformedPositions)
{
    tavmodel::Model model;
    model.meshes.push_back(Triangle("morph", false, 1));
    model.scenes.push_back(Node("MORPH", 0, 0, -5));
    DatabasePtr db(Load(model, Tav3dDatabase::kFlagDeformable));
    ASSERT_TRUE(db);
    InstancePtr instance(db->CreateInstance(nullptr, "MORPH", Tav3dInstance::kCreateDeformed));
    ASSERT_TRUE(instance && instance->deformedSet);
    // The weight has to be set before the update, because the vertices are computed there and are
    // not refreshed by a later change.
    instance->FindBlendTarget("t0")->weight = 0.5f;
    instance->UpdateMeshVertices(Tav3dInstance::kDeformBlend);
    const Tav3dMesh& mesh = db->meshes[0];
    // The target's delta of 0.5 at weight 0.5 gives 0.25, so the corner at x = -1 ends at -0.75.
    for (int32_t v = 0; v < mesh.vertexCount; ++v)
        EXPECT_FLOAT_EQ(instance->deformedSet->scratch[static_cast<size_t>(v)].position[0],
                        mesh.vertices[static_cast<size_t>(v)].position[0] + 0.25f)
            << v;
}

} // namespace

namespace {

// A scene that uses only the second of two placement animations: its one
// placement matrix reaches the layer that names animation 1.
TEST_F(Tav3dInstanceTest, PlacementMatrixReachesTheLayerByItsAnimationIndex)
{
    const std::string text = R"({ "Name" : "Water", "Materials" : [ "paint" ],
        "Layers" : [ { "Name" : "Diffuse", "Index" : 0, "UVIndex" : 0 } ],
        "Shader" : { "Filename" : "shaders/water", "Method" : "Flow" } })";
    Tav3dMaterialRenderer* renderer =
        Tav3dMaterialsRenderManager::CreateRendererFromMemory("Water", text.data(), text.size());
    ASSERT_NE(renderer, nullptr);
    {
        // The model, database and instance live in an inner block so that they are gone before the
        // renderer they use is destroyed.
        tavmodel::Model model;
        const uint8_t a[4] = {255, 0, 0, 255}, b[4] = {0, 0, 255, 255};
        model.textures.push_back(tavmodel::MakeCheckerTexture("Ripples", 8, a, b));
        for (int i = 0; i < 2; ++i) {
            tavmodel::PlacementAnimation p;
            p.name = i == 0 ? "unused" : "flow";
            p.clipId = i;
            p.keys.push_back({});
            model.placementAnimations.push_back(p);
        }
        tavmodel::Mesh mesh = Triangle("water", false);
        tavmodel::Layer layer;
        layer.name = "Diffuse";
        layer.texture = 0;
        // Names the second animation by its index in the model, leaving animation 0 without a
        // user.
        layer.placementAnimations = {1};
        mesh.materials[0].layers.push_back(layer);
        model.meshes.push_back(mesh);
        model.scenes.push_back(Node("WATER", 0, 0, -5));
        DatabasePtr db(Load(model));
        ASSERT_TRUE(db);
        InstancePtr instance(db->CreateInstance(nullptr, "WATER", 0));
        ASSERT_TRUE(instance);
        // The instance has matrices just for the animations its scene uses, so the slot is not the
        // animation's index. Here animation 1 sits in slot 0, and the layer's index has to be
        // translated; used directly it would point past the end.
        ASSERT_EQ(instance->uvPlacementMatrices.size(), 1u);
        instance->uvPlacementMatrices[0].rows[2][0] = 0.25f; // a u offset
        instance->Render(0, uint32_t{Tav3dInstance::kOpaque} | Tav3dMesh::kDrawNoCull);
        const Tav3dFakeShaderBackend::Parameter* uv = backend.GetParameter(nullptr, "g_matUVTransform0");
        ASSERT_NE(uv, nullptr);
        // Element 8 of the sixteen is row 2, column 0, the entry written above.
        EXPECT_EQ(uv->values[8], 0.25f);
    }
    Tav3dMaterialsRenderManager::DestroyRenderer(renderer);
}

} // namespace

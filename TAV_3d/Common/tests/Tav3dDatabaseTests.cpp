/*
 * Builds small models in memory, turns them into file bytes with the tavmodel writer, loads those
 * bytes with Tav3dDatabase and compares the result with what was described. Most tests take the
 * same path: a model builder such as SmallModel or OneMeshModel, then Write, then Load, then
 * checks on the database's public fields. RawFile and PutI32 leave that path where a test needs
 * bytes the writer will not produce or a single damaged field. Load hands back an owning raw
 * pointer, so callers wrap it in DatabasePtr or pass it to Destroy, and the damage tests compare
 * the live count before and after to prove nothing is left behind.
 */
#include "Tav3dCamera.h"
#include "Tav3dDatabase.h"
#include "TavFile.h"
#include "TavModelWriter.h"
#include "TempDir.h"
#include "Tav3dTestPointers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

using tav3dtest::DatabasePtr;

namespace {

// Overwrites four bytes in place, in the machine's own byte order, and never grows the vector. The
// caller must make sure that at + 4 does not pass the end.
void PutI32(std::vector<uint8_t>& bytes, size_t at, int32_t v) { std::memcpy(&bytes[at], &v, 4); }

// ---- Fixtures built here with the model writer.

tavmodel::Model SmallModel()
{
    // Many tests index into this model by position, so its order is part of its contract: mesh and
    // scene 0 are the cube, mesh and scene 1 the skinned figure. The damage tests also count on
    // the order in which its chunks come out, so adding a mesh or a skeleton here can shift the
    // fields they patch.
    tavmodel::Model model;
    model.version = "test 1";
    const uint8_t a[4] = {255, 0, 0, 255}, b[4] = {0, 0, 255, 255};
    model.textures.push_back(tavmodel::MakeCheckerTexture("checker", 8, a, b));
    model.meshes.push_back(tavmodel::MakeCube("cube", 2.0f, 0));
    const std::vector<tavmodel::Joint> skeleton = tavmodel::MakeBiped15Skeleton();
    model.meshes.push_back(tavmodel::MakeCapsuleFigure("figure", skeleton, 0));
    tavmodel::Scene cube;
    cube.name = "CUBE";
    cube.mesh = 0;
    // Three different offsets, so that a swapped axis shows up when the world matrix and its
    // inverse are checked.
    cube.translation[0] = 1;
    cube.translation[1] = 2;
    cube.translation[2] = 3;
    tavmodel::Scene figure;
    figure.name = "FIGURE";
    figure.mesh = 1;
    figure.skeleton = skeleton;
    // Two thresholds split distance into three ranges, numbered 0, 1 and 2 by SelectThreshold.
    figure.thresholds = {10.0f, 20.0f};
    for (tavmodel::Animation& track : tavmodel::MakeBiped15Walk(skeleton, 1, 16, 15.0f)) {
        // The list's size before the push serves both as the joint number and as the index of the
        // track about to be added. Track 0 therefore goes to joint 0, track 1 to joint 1, and so
        // on. Pushing the track first would make each joint point one track too far.
        figure.skeleton[model.sceneAnimations.size()].animations.push_back(
            static_cast<int32_t>(model.sceneAnimations.size()));
        model.sceneAnimations.push_back(std::move(track));
    }
    tavmodel::Scene child;
    child.name = "child";
    // The child has no mesh and no translation of its own, which gives the figure one descendant
    // whose world matrix is the identity.
    figure.children.push_back(child);
    // The scenes are copied here, so the skeleton, tracks and child must already be in place in
    // figure.
    model.scenes = {cube, figure};
    return model;
}

std::vector<uint8_t> Write(const tavmodel::Model& model)
{
    // EXPECT is used rather than ASSERT because a gtest ASSERT returns without a value and so does
    // not compile in a function that returns one. If the writer fails, the test is marked failed
    // but goes on with whatever bytes there are.
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(tavmodel::WriteModel(model, &bytes, &error)) << error;
    return bytes;
}

Tav3dDatabase* Load(const std::vector<uint8_t>& bytes, int32_t flags = Tav3dDatabase::kFlagPlainFile,
                    Tav3dLoadError* error = nullptr)
{
    // The name test.bof belongs to no file on disk. It is there to be quoted in error messages,
    // and the bad field test looks for it. The result is null when the bytes are refused, and
    // otherwise belongs to the caller.
    return Tav3dDatabase::CreateFromMemory(nullptr, "test.bof", bytes, flags, error);
}

// A mesh of one material whose record has the given layers.
tavmodel::Model OneMeshModel(std::vector<tavmodel::Layer> layers, bool skinned, int32_t blendTargets)
{
    tavmodel::Model model;
    tavmodel::Mesh mesh;
    mesh.name = "m";
    for (int32_t t = 0; t < blendTargets; ++t)
        mesh.blendTargets.push_back("t" + std::to_string(t));
    // Four bones let the weight test use the indices 0 to 3, one for each of a vertex's four
    // influence slots. With skinned false the bone list stays empty, although the vertices below
    // still have a weight set.
    if (skinned)
        mesh.bones = {0, 1, 2, 3};
    tavmodel::Material material;
    material.layers = std::move(layers);
    for (int i = 0; i < 3; ++i) {
        tavmodel::Vertex v;
        // The vertices are (1, 0), (2, 10) and (3, 20) in x and y. No two share a value on either
        // axis, so a record read from the wrong offset cannot pass for a right one. The largest x,
        // 3, is also the base of the blend target bounds test.
        v.position[0] = static_cast<float>(i + 1);
        v.position[1] = 10.0f * static_cast<float>(i);
        // Each target holds six floats per vertex, and the first one moves x. With the default of
        // 0.5 the three vertices all count as moving.
        v.deltas.assign(static_cast<size_t>(blendTargets), {0.5f, 0, 0, 0, 0, 0});
        v.boneIndices[0] = 0;
        v.boneWeights[0] = 1.0f;
        material.vertices.push_back(v);
    }
    material.indices = {0, 1, 2};
    mesh.materials.push_back(material);
    model.meshes.push_back(mesh);
    return model;
}

// ---- Name tables, version, textures.

TEST(Tav3dNameTable, HashAddsTheNinthCharacterUnshiftedAndIgnoresCase)
{
    // The shift grows by 3 bits per character and starts again after eight: 'A' is shifted by 0,
    // 'B' by 3, 'H' by 21, and 'I' by (8 & 7) * 3 = 0. The sum is built from capitals, so the
    // match with the lower-case name below shows that Hash folds letters to upper case.
    int64_t expected = 0;
    const char* name = "ABCDEFGHI";
    for (int i = 0; name[i]; ++i)
        expected += static_cast<int64_t>(name[i]) << ((i & 7) * 3);
    EXPECT_EQ(Tav3dNameTable::Hash(name), static_cast<int32_t>(expected));
    EXPECT_EQ(Tav3dNameTable::Hash("abcdefghi"), Tav3dNameTable::Hash(name));
    // 'I' (ninth) adds 73 unshifted: differs from "ABCDEFGH" by exactly 73.
    EXPECT_EQ(Tav3dNameTable::Hash(name) - Tav3dNameTable::Hash("ABCDEFGH"), 'I');
    // Bytes above 127 count as signed bytes.
    EXPECT_EQ(Tav3dNameTable::Hash("\xE9"), -23);
}

TEST(Tav3dDatabase, FindReturnsTheFirstOfNamesDifferingInCaseAndVersionDefaultsToUnknown)
{
    // Env and ENV hash alike because case is ignored, so both match a search and the lower index
    // has to win. The lookup of Env among the lights shows that each kind of name has its own
    // table. The model sets no version, which is where Unknown comes from.
    tavmodel::Model model;
    tavmodel::Scene a, b;
    a.name = "Env";
    b.name = "ENV";
    model.scenes = {a, b};
    DatabasePtr db(Load(Write(model)));
    ASSERT_TRUE(db);
    EXPECT_STREQ(db->version, "Unknown");
    EXPECT_EQ(db->GetNameTable(Tav3dNameTable::kScenes).Find("env"), 0);
    EXPECT_EQ(db->GetNameTable(Tav3dNameTable::kScenes).Find("none"), -1);
    EXPECT_EQ(db->GetNameTable(Tav3dNameTable::kLights).Find("Env"), -1);
    EXPECT_EQ(db->FindScene("eNv"), db->scenes[0].get());
}

TEST(Tav3dDatabase, LongVersionTextIsCutTo255Bytes)
{
    tavmodel::Model model;
    // 300 characters are cut to 255, which with the terminating NUL makes 256 bytes.
    model.version = std::string(300, 'v');
    DatabasePtr db(Load(Write(model)));
    ASSERT_TRUE(db);
    EXPECT_EQ(std::strlen(db->version), 255u);
}

TEST(Tav3dTexture, WideTextureSkipsExactlyOneLevelAndSmallOnesKeepTheirOnlyLevel)
{
    tavmodel::Model model;
    tavmodel::Texture wide;
    wide.name = "wide";
    wide.width = 4096;
    wide.height = 8;
    for (int32_t l = 0; l < 12; ++l) {
        // Each side is halved per level but never drops below 1. At level 4 the height would be 8
        // >> 4 = 0, which would give an empty level. Each level is filled with its own number, so
        // the test can tell which one ended up first.
        const size_t w = static_cast<size_t>(std::max(1, 4096 >> l)), h = static_cast<size_t>(std::max(1, 8 >> l));
        wide.levels.emplace_back(w * h * 4, static_cast<uint8_t>(l));
    }
    tavmodel::Texture single;
    single.name = "Single";
    single.width = single.height = 4;
    single.levels.emplace_back(64, 7);
    model.textures = {wide, single};
    // The skip is a static setting that is read while a database loads, so it has to be set before
    // Load. The wide texture loses one level in spite of the 3 asked for here, and the
    // single-level one loses none, because a texture must keep at least one level.
    Tav3dTexture::SetDefaultMipSkip(3);
    DatabasePtr db(Load(Write(model)));
    // Cleared straight after the load and before the ASSERT, which may leave the test early.
    // Otherwise the setting would carry over into later tests in the same process.
    Tav3dTexture::ClearMipSkips();
    ASSERT_TRUE(db);
    const Tav3dTexture& t = db->textures[0];
    EXPECT_EQ(t.width, 2048);
    EXPECT_EQ(t.height, 4);
    EXPECT_EQ(t.levelCount, 11);
    ASSERT_EQ(t.levels.size(), 11u);
    // 2048 x 4 texels of 4 bytes each, which is the second level of the file.
    EXPECT_EQ(t.levels[0].size(), 2048u * 4u * 4u);
    EXPECT_EQ(t.levels[0][0], 1); // file level 0 was read and discarded
    EXPECT_EQ(db->textures[1].levelCount, 1);

    Tav3dTexture::SetMipSkip("WIDE", 0);
    Tav3dTexture::SetMipSkip("sInGlE", 5);
    // The entry for this texture asks for 0, yet one level is still skipped at a width of 4096. In
    // the next check 5 levels are asked for out of 4, and the answer is cut to 3 so that one
    // remains. Both names are found whatever their case.
    EXPECT_EQ(Tav3dTexture::LevelsToSkip("wide", 4096, 12), 1);
    EXPECT_EQ(Tav3dTexture::LevelsToSkip("single", 512, 4), 3);
    Tav3dTexture::ClearMipSkips();
}

TEST(Tav3dTexture, LevelLayouts)
{
    struct Case {
        int32_t type, w, h, bpp;
        int64_t rows, bytesPerRow;
    } cases[] = {{9, 4, 4, 0, 2, 16},  {0, 5, 3, 3, 3, 15}, {1, 2, 2, 0, 1, 16},  {1, 64, 64, 0, 16, 256},
                 {6, 64, 64, 0, 16, 128}, {7, 8, 8, 0, 2, 16}, {13, 16, 16, 4, 4, 0}};
    // Some types are laid out texel by texel, others in blocks. Type 0 at 5 x 3 with 3 bytes per
    // texel gives 3 rows of 15 bytes. Type 1 at 64 x 64 gives 64 / 4 = 16 rows of 16 blocks, 16
    // bytes each, so 256 bytes per row, and at 2 x 2 it still takes one whole block.
    for (const Case& c : cases) {
        int64_t rows = 0, bytes = 0;
        ASSERT_EQ(Tav3dTexture::LevelLayout(c.type, c.w, c.h, c.bpp, &rows, &bytes), 1);
        EXPECT_EQ(rows, c.rows) << c.type;
        EXPECT_EQ(bytes, c.bytesPerRow) << c.type;
    }
}

// ---- Mesh records.

TEST(Tav3dMesh, RecordLengthAndRecordsPerBlock)
{
    Tav3dMeshMaterialLayer tangentLayer;
    tangentLayer.kind = 2;
    tangentLayer.textureIndex = 0;
    EXPECT_EQ(Tav3dMesh::RecordWords(2, true, true, {&tangentLayer, 1}, 0), 35);
    // A block holds 4096 words: 117 x 35 = 4095 fits and a 118th record would not. A record of
    // 4096 words just fits once, and one word more gives 0, a length the loader has to refuse
    // because no record could be placed.
    EXPECT_EQ(Tav3dMesh::RecordsPerBlock(35), 117);
    EXPECT_EQ(Tav3dMesh::RecordsPerBlock(4096), 1);
    EXPECT_EQ(Tav3dMesh::RecordsPerBlock(4097), 0);
    // A kind-2 layer without a texture still carries its tangent words.
    tangentLayer.textureIndex = -1;
    // A bare record is 6 words long, so the layer adds 8 even though it has no texture. A reader
    // that left them out would start the next record 8 words too early.
    EXPECT_EQ(Tav3dMesh::RecordWords(0, false, false, {&tangentLayer, 1}, 0), 14);
}

TEST(Tav3dMesh, UntexturedTangentLayerKeepsTheRecordsAligned)
{
    // The tangent layer comes first and names no texture. If the writer and the loader disagreed
    // about its length, vertex 0 might still read well but vertex 1 would start at the wrong word,
    // which is why the positions of all three are checked.
    tavmodel::Layer plain;
    plain.name = "Diffuse";
    tavmodel::Layer tangent;
    tangent.kind = 2;
    tangent.name = "Normal";
    tavmodel::Model model = OneMeshModel({tangent, plain}, false, 0);
    DatabasePtr db(Load(Write(model)));
    ASSERT_TRUE(db);
    const Tav3dMesh& mesh = db->meshes[0];
    ASSERT_EQ(mesh.vertexCount, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(mesh.vertices[static_cast<size_t>(i)].position[0], static_cast<float>(i + 1));
        EXPECT_EQ(mesh.vertices[static_cast<size_t>(i)].position[1], 10.0f * static_cast<float>(i));
    }
}

// Builds chunks by hand, for files the writer refuses to make.
struct RawFile {
    // A chunk is a 32-byte name padded with NULs, a 4-byte payload size, then the payload. Begin
    // and End work as a pair, and chunks nest by calling Begin again before the outer End.
    std::vector<uint8_t> bytes;
    void I32(int32_t v)
    {
        uint8_t b[4];
        std::memcpy(b, &v, 4);
        bytes.insert(bytes.end(), b, b + 4);
    }
    size_t Begin(const char* name)
    {
        char header[32] = {};
        // At most 31 characters are copied into a zeroed buffer, so the name always keeps its
        // terminating NUL.
        std::strncpy(header, name, 31);
        bytes.insert(bytes.end(), header, header + 32);
        // The size is not known yet, so 0 holds its place until End. The value returned is where
        // the payload starts, which End needs to find this field again.
        I32(0);
        return bytes.size();
    }
    // Writes the payload length into the four bytes just before start. It counts up to the current
    // end of the file, so inner chunks must be ended first and nothing that belongs to the chunk
    // may be added after its End.
    void End(size_t start) { PutI32(bytes, start - 4, static_cast<int32_t>(bytes.size() - start)); }
    void Names(const char* chunk, int32_t count)
    {
        const size_t c = Begin(chunk);
        I32(count);
        // The second number is the size of the text: each name is the letter n and a NUL, two
        // bytes in all.
        I32(2 * count);
        for (int32_t i = 0; i < count; ++i) {
            bytes.push_back('n');
            bytes.push_back(0);
        }
        End(c);
    }
};

TEST(Tav3dMesh, RecordLongerThanABlockIsRefused)
{
    // 700 targets make a record of 6 + 6 x 700 = 4206 words, above the 4096 of a block. The writer
    // turns this down, so the loader's own check can only be reached with a file put together by
    // hand.
    tavmodel::Model model = OneMeshModel({}, false, 700);
    std::vector<uint8_t> written;
    std::string writerError;
    EXPECT_FALSE(tavmodel::WriteModel(model, &written, &writerError)); // the writer never makes one

    constexpr int32_t kTargets = 683; // 6 + 6 x 683 = 4104 words
    RawFile f;
    f.Names("NAME-MESHES", 1);
    f.Names("NAME-BLENDTARGETS", kTargets);
    f.Names("NAME-MATERIALS", 1);
    size_t meshes = f.Begin("MESHES");
    f.I32(1);
    size_t item = f.Begin("MESH");
    size_t c = f.Begin("MESH-HEADER");
    // The third value is the vertex count and the fifth the number of blend targets. The indices
    // of those targets follow in the same chunk, one for each, which is why it is ended only after
    // the loop.
    for (int32_t v : {0, 0, 1, 0, kTargets, 1, 0})
        f.I32(v);
    for (int32_t t = 0; t < kTargets; ++t)
        f.I32(t);
    f.End(c);
    c = f.Begin("MATERIALS-HEADER");
    for (int32_t v : {0, 0, 1, 0, 0})
        f.I32(v);
    f.End(c);
    c = f.Begin("MATERIALS-GEOMETRY");
    // One whole vertex of zeros, 4104 words of 4 bytes or 16416 bytes. The payload has its full
    // length so that the load fails over the record length and not because data runs out, which
    // the check on the error text confirms.
    f.bytes.resize(f.bytes.size() + (6 + 6 * kTargets) * 4, 0);
    f.End(c);
    f.End(item);
    f.End(meshes);
    Tav3dLoadError error;
    EXPECT_EQ(Load(f.bytes, Tav3dDatabase::kFlagPlainFile, &error), nullptr);
    EXPECT_NE(std::string(error.text).find("longer than a block"), std::string::npos) << error.text;
}

TEST(Tav3dMesh, WeightsAreSortedWithTheirIndicesBeforeCounting)
{
    struct Case {
        float weights[4];
        float expected[4];
        int32_t expectedIndices[4];
        int32_t influences;
    } cases[] = {{{0.2f, 0.5f, 0.3f, 0.0f}, {0.5f, 0.3f, 0.2f, 0.0f}, {1, 2, 0, 3}, 3},
                 {{0.0f, 0.5f, 0.3f, 0.0f}, {0.5f, 0.3f, 0.0f, 0.0f}, {1, 2, 0, 3}, 2},
                 {{0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 0.0f}, {3, 0, 1, 2}, 1}};
    // In the first case the weights 0.2, 0.5, 0.3, 0 become 0.5, 0.3, 0.2, 0 and their indices 0,
    // 1, 2, 3 move along to 1, 2, 0, 3. Equal weights keep their order: in the second case the
    // zeros of slots 0 and 3 stay in that order. The weights there add up to 0.8 and come back
    // unchanged, so sorting does not rescale them, and exact comparison is right.
    for (const Case& c : cases) {
        tavmodel::Model model = OneMeshModel({}, true, 0);
        for (tavmodel::Vertex& v : model.meshes[0].materials[0].vertices)
            for (int i = 0; i < 4; ++i) {
                v.boneIndices[i] = static_cast<float>(i);
                v.boneWeights[i] = c.weights[i];
            }
        DatabasePtr db(Load(Write(model)));
        ASSERT_TRUE(db);
        const Tav3dMesh& mesh = db->meshes[0];
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(mesh.vertices[0].boneWeights[i], c.expected[i]);
            EXPECT_EQ(mesh.vertices[0].boneIndices[i], c.expectedIndices[i]);
        }
        EXPECT_EQ(mesh.maxInfluences, c.influences);
        EXPECT_EQ(mesh.skinBlockInfluences[0], c.influences);
    }
}

TEST(Tav3dMesh, LineIndicesFromTriangles)
{
    tavmodel::Model model = OneMeshModel({}, false, 0);
    DatabasePtr db(Load(Write(model), Tav3dDatabase::kFlagPlainFile | Tav3dDatabase::kFlagLineIndices));
    ASSERT_TRUE(db);
    // The triangle 0, 1, 2 gives its three edges as pairs: 0-1, 0-2 and 1-2. The line list is
    // asked for with a flag of its own, added to the plain file flag.
    const std::vector<uint16_t> expected = {0, 1, 0, 2, 1, 2};
    EXPECT_EQ(db->meshes[0].lineIndices, expected);
    EXPECT_EQ(db->meshes[0].lineIndexCount, 6);
}

TEST(Tav3dMesh, BlendTargetCountersCountOnlyMovingVertices)
{
    struct Case {
        float delta;
        uint16_t counter;
    } cases[] = {{0.5f, 3}, {1e-6f, 0}, {0.0f, 0}};
    // A shift of 0.5 counts all three vertices, while one of 1e-6 is too small to count as
    // movement. The bounds do not use that cut-off: they are the largest x plus the shift, so 3 +
    // 0.5 = 3.5 in the first case.
    for (const Case& c : cases) {
        tavmodel::Model model = OneMeshModel({}, false, 1);
        for (tavmodel::Vertex& v : model.meshes[0].materials[0].vertices)
            v.deltas[0] = {c.delta, 0, 0, 0, 0, 0};
        DatabasePtr db(Load(Write(model)));
        ASSERT_TRUE(db);
        const Tav3dMeshBlendTarget& target = db->meshes[0].blendTargets[0];
        EXPECT_EQ(target.blockCounters[0], c.counter) << c.delta;
        EXPECT_FLOAT_EQ(target.boundsMax[0], 3.0f + c.delta);
    }
}

TEST(Tav3dMesh, MeshWithoutMaterialsLoadsAndTranslucencyIsNoted)
{
    // The single material is made translucent, so the mesh must report translucent and no opaque
    // parts. The second mesh has no vertices to measure, and its bounds must be marked as not
    // valid rather than taken from starting values.
    tavmodel::Model model = OneMeshModel({}, false, 0);
    model.meshes[0].materials[0].translucent = true;
    tavmodel::Mesh empty;
    empty.name = "empty";
    model.meshes.push_back(empty);
    DatabasePtr db(Load(Write(model)));
    ASSERT_TRUE(db);
    EXPECT_EQ(db->meshes[0].hasTranslucent, 1);
    EXPECT_EQ(db->meshes[0].hasOpaque, 0);
    EXPECT_EQ(db->meshes[1].materialCount, 0);
    EXPECT_EQ(db->meshes[1].boundsValid, 0);
}

TEST(Tav3dScene, FixUpGathersPlacementsOnceAndNumbersAnimatedLayers)
{
    tavmodel::Model model;
    model.uvPlacements = {"a", "b"};
    tavmodel::PlacementAnimation p;
    p.name = "scroll";
    // A key that changes nothing: the offsets are 0 and the scales 1. The test is about which
    // animations get gathered, not about their values.
    p.keys.push_back({0, 0, 0, 0, 1, 1, 1, 1, 0, 0});
    model.placementAnimations = {p, p};
    for (int m = 0; m < 2; ++m) {
        tavmodel::Layer layer;
        layer.name = "Diffuse";
        // Both layers use placement 1 while each has its own animation, 0 or 1. The scene must
        // therefore list the placement once and the animations as two entries. The layers also sit
        // on different nodes, root and child, so the root has to gather from below itself.
        layer.uvPlacement = 1;
        layer.placementAnimations = {m};
        tavmodel::Model one = OneMeshModel({layer}, false, 0);
        one.meshes[0].name = "m" + std::to_string(m);
        model.meshes.push_back(one.meshes[0]);
    }
    tavmodel::Scene root;
    root.name = "ROOT";
    root.mesh = 0;
    tavmodel::Scene child;
    child.name = "child";
    child.mesh = 1;
    root.children = {child};
    model.scenes = {root};
    DatabasePtr db(Load(Write(model)));
    ASSERT_TRUE(db);
    const Tav3dScene& scene = *db->scenes[0];
    EXPECT_EQ(scene.uvPlacements, std::vector<int16_t>{1});
    EXPECT_EQ(scene.placementAnimations, (std::vector<int16_t>{0, 1}));
    ASSERT_EQ(scene.animatedLayers.size(), 2u);
    // The scene keeps pointers into the meshes' own layer lists rather than copies. They stay
    // valid only as long as those lists, and the mesh list that holds them, are not resized.
    EXPECT_EQ(scene.animatedLayers[0], &db->meshes[0].materials[0].layers[0]);
    EXPECT_EQ(scene.animatedLayers[1]->currentPlacementAnimation, 1);
    EXPECT_EQ(db->placementAnimations[0].useCount, 1);
}

// ---- Skeletons, scenes, animations.

TEST(Tav3dSkeleton, OneRootJointAndExtraScale)
{
    tavmodel::Model model;
    tavmodel::Scene scene;
    scene.name = "S";
    tavmodel::Joint root;
    root.name = "root";
    root.translation[1] = 1.0f;
    tavmodel::Joint child;
    child.name = "child";
    child.parent = 0;
    child.translation[0] = 1.0f;
    scene.skeleton = {root, child};
    model.scenes = {scene};
    DatabasePtr db(Load(Write(model)));
    ASSERT_TRUE(db);
    Tav3dSkeleton& skeleton = *db->scenes[0]->skeleton;
    Tav3dSkeletonInstance* instance = skeleton.ConstructInstance();
    // Row 3 of a matrix holds its translation. The root stands at (0, 1, 0), and the child adds
    // (1, 0, 0) to it, which gives (1, 1, 0). ConstructInstance has worked these out already, with
    // no separate update call.
    const float row3[4] = {0, 1, 0, 1};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(instance->joints[0].worldMatrix.rows[3][i], row3[i]);
    EXPECT_EQ(instance->joints[1].worldMatrix.rows[3][0], 1.0f);
    EXPECT_EQ(instance->joints[1].worldMatrix.rows[3][1], 1.0f);
    for (int i = 0; i < 3; ++i)
        instance->joints[0].extraScale[i] = 2.0f;
    // A changed extraScale takes effect at the next update. It reaches the skinning matrix of that
    // one joint but not its world matrix, so the child, which is placed from the world matrix,
    // keeps a scale of 1.
    instance->UpdateWorldTransforms();
    EXPECT_EQ(instance->joints[0].skinWorldMatrix.rows[0][0], 2.0f);
    EXPECT_EQ(instance->joints[0].worldMatrix.rows[0][0], 1.0f);
    EXPECT_EQ(instance->joints[1].worldMatrix.rows[0][0], 1.0f);
    EXPECT_EQ(instance->FindJoint("CHILD"), 1);
    EXPECT_EQ(instance->FindJoint("absent"), -1);
    EXPECT_EQ(instance->GetJointMatrix("child"), &instance->joints[1]);
    EXPECT_EQ(instance->GetJointMatrix("absent"), nullptr);
    // No box joints: the bounds stay inverted and the centre at 0.
    EXPECT_EQ(instance->boundsMin[0], 3.4028235e38f);
    EXPECT_EQ(instance->boundsMax[0], -3.4028235e38f);
    EXPECT_EQ(instance->centre[0], 0.0f);
    Tav3dSkeletonInstance::Destroy(instance);

    // The bone from (0,1,0) to (1,1,0) widened by 0.5 along the parent's x
    // and z axes (mode 2).
    skeleton.joints[1].inBoundingBox = 1;
    skeleton.joints[1].boxRadius = 0.5f;
    instance = skeleton.ConstructInstance();
    const float expectedMin[3] = {-0.5f, 1.0f, -0.5f}, expectedMax[3] = {1.5f, 1.0f, 0.5f};
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(instance->boundsMin[i], expectedMin[i]);
        EXPECT_FLOAT_EQ(instance->boundsMax[i], expectedMax[i]);
    }
    // EXPECT_DEATH runs the call in a child process. The instance here is untouched and still has
    // to be destroyed afterwards.
    EXPECT_DEATH(instance->GenerateBoundingBox(4), "unknown bounding-box mode 4");
    Tav3dSkeletonInstance::Destroy(instance);
}

TEST(Tav3dScene, WorldMatrixAndInverseOfATranslatedNode)
{
    DatabasePtr db(Load(Write(SmallModel())));
    ASSERT_TRUE(db);
    const Tav3dScene& cube = *db->scenes[0];
    const float last[4] = {1, 2, 3, 1}, inverseLast[4] = {-1, -2, -3, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(cube.worldMatrix.rows[3][i], last[i]);
        EXPECT_FLOAT_EQ(cube.inverseWorldMatrix.rows[3][i], inverseLast[i]);
    }
    EXPECT_EQ(cube.worldIsIdentity, 0);
    EXPECT_EQ(db->scenes[1]->descendantCount, 1);
    EXPECT_EQ(db->scenes[1]->children[0]->worldIsIdentity, 1);
    // The adjugate of a uniform scale by 2 is 8 x the inverse.
    TavMatrix m;
    m.rows[0][0] = m.rows[1][1] = m.rows[2][2] = 2.0f;
    // Inverse does not divide by the determinant, here 2 x 2 x 2 = 8. The first element comes out
    // as 2 x 2 = 4, which is 0.5 x 8, and the last as 8. For a pure translation the determinant is
    // 1, so the result checked above is the true inverse. The same matrix serves as input and
    // output.
    TavMatrix::Inverse(&m, m);
    EXPECT_FLOAT_EQ(m.rows[0][0], 4.0f);
    EXPECT_FLOAT_EQ(m.rows[3][3], 8.0f);
}

TEST(Tav3dScene, ThresholdSelection)
{
    DatabasePtr db(Load(Write(SmallModel())));
    ASSERT_TRUE(db);
    const Tav3dScene& figure = *db->scenes[1];
    Tav3dCamera camera;
    // A scale of 2 doubles the effect of distance: 7.5 acts like 15 and passes the threshold of
    // 10, and 15 acts like 30 and passes 20 as well. With kIgnoreLodScale, 15 stays 15 and passes
    // just the first.
    camera.lodScale = 2.0f;
    struct Case {
        float distance;
        int32_t flags;
        int32_t expected;
    } cases[] = {{15, Tav3dScene::kIgnoreLodScale, 1}, {25, Tav3dScene::kIgnoreLodScale, 2},
                 {5, Tav3dScene::kIgnoreLodScale, 0},  {7.5f, 0, 1}, {15, 0, 2}};
    for (const Case& c : cases) {
        TavMatrix at;
        at.rows[3][2] = c.distance;
        EXPECT_EQ(figure.SelectThreshold(at, c.flags, camera), c.expected) << c.distance;
    }
}

TEST(Tav3dAnimation, LoopingPlayPositionsAndOneKeyTracks)
{
    Tav3dAnimation a;
    a.keyRate = 2.0f;
    a.keyCount = 3;
    a.keys.resize(3);
    for (int k = 0; k < 3; ++k)
        a.keys[static_cast<size_t>(k)].translation[0] = static_cast<float>(10 * k);
    // SetTiming works from the key rate and the key count, so both must be set first. Three keys
    // at 2 per second put the last key at (3 - 1) / 2 = 1 second.
    a.SetTiming();
    // Period 1 s (lastKeyTime); 2.5 periods -> 0.5 s -> key 1 exactly.
    Tav3dPlayPosition at{1, 2.5};
    EXPECT_EQ(a.GetLoopCount(at), 2);
    EXPECT_FLOAT_EQ(a.SampleAtPosition(at).translation[0], 10.0f);
    // Not looping: past the end and before the start clamp.
    EXPECT_FLOAT_EQ(a.SampleAtPosition({0, 9.0}).translation[0], 20.0f);
    EXPECT_FLOAT_EQ(a.SampleAtPosition({0, -1.0}).translation[0], 0.0f);
    EXPECT_FLOAT_EQ(a.Sample(a.duration, 0).translation[0], 20.0f);

    Tav3dAnimation one;
    one.keyRate = 30.0f;
    one.keyCount = 1;
    one.keys.resize(1);
    one.keys[0].translation[1] = 4.0f;
    // With one key the last key lies at (1 - 1) / 30 = 0 seconds, so there is no period to divide
    // the time by. Each position must give that key and a loop count of 0, even when looping is
    // on.
    one.SetTiming();
    for (double t : {0.0, 0.5, 3.0}) {
        EXPECT_EQ(one.SampleAtPosition({1, t}).translation[1], 4.0f);
        EXPECT_EQ(one.GetLoopCount({1, t}), 0);
    }
}

TEST(Tav3dAnimation, PlacementKeysFoldAndVisibilitySwitchesAtKeys)
{
    tavmodel::Model model;
    tavmodel::PlacementAnimation p;
    p.name = "scroll";
    // The file holds two offsets and two scales per axis, and loading folds each pair into one:
    // the u offset becomes 0.25 + 0.5 = 0.75 and the u scale 2 x 3 = 6.
    p.keys.push_back({0.25f, 0, 0.5f, 0, 2.0f, 1, 3.0f, 1, 0, 0});
    model.placementAnimations = {p};
    tavmodel::Animation a;
    a.name = "blink";
    a.keyRate = 1.0f;
    a.keys.resize(2);
    a.keys[1].visibility = 0;
    a.writeVisibility = true;
    model.animations = {a};
    DatabasePtr db(Load(Write(model)));
    ASSERT_TRUE(db);
    EXPECT_FLOAT_EQ(db->placementAnimations[0].keys[0].offsetU, 0.75f);
    EXPECT_FLOAT_EQ(db->placementAnimations[0].keys[0].scaleU, 6.0f);
    Tav3dAnimation& blink = db->animations[0];
    // Visibility is not blended between keys. At one key per second, key 0 still holds at 0.99 s,
    // and the hidden state of key 1 begins exactly at 1 s.
    EXPECT_EQ(blink.Sample(0.99f, 0).visibility, 1);
    EXPECT_EQ(blink.Sample(1.0f, 0).visibility, 0);
}

// ---- Round trip and files.

TEST(Tav3dDatabase, RoundTripKeepsMeshesSkeletonAndKeys)
{
    const tavmodel::Model model = SmallModel();
    DatabasePtr db(Load(Write(model)));
    ASSERT_TRUE(db);
    EXPECT_STREQ(db->version, "test 1");
    ASSERT_EQ(db->meshes.size(), 2u);
    for (size_t m = 0; m < 2; ++m) {
        // Each mesh has a single material, so the material's vertices and indices line up one to
        // one with the loaded mesh's. The counts are compared with ASSERT first because the loops
        // below index both sides by the written size.
        const tavmodel::Material& written = model.meshes[m].materials[0];
        const Tav3dMesh& mesh = db->meshes[m];
        ASSERT_EQ(mesh.vertexCount, static_cast<int32_t>(written.vertices.size()));
        ASSERT_EQ(mesh.indexCount, static_cast<int32_t>(written.indices.size()));
        for (size_t v = 0; v < written.vertices.size(); ++v)
            for (int k = 0; k < 3; ++k) {
                ASSERT_EQ(mesh.vertices[v].position[k], written.vertices[v].position[k]);
                ASSERT_EQ(mesh.vertices[v].normal[k], written.vertices[v].normal[k]);
            }
        for (size_t i = 0; i < written.indices.size(); ++i)
            ASSERT_EQ(mesh.indices[i], written.indices[i]);
        EXPECT_EQ(mesh.materials[0].layers[0].textureIndex, 0);
        EXPECT_TRUE(mesh.UsesTexture(0));
    }
    EXPECT_EQ(db->meshes[1].maxInfluences, 2);
    EXPECT_EQ(db->meshes[1].ownerNode, db->scenes[1].get());
    const Tav3dSkeleton& skeleton = *db->scenes[1]->skeleton;
    ASSERT_EQ(skeleton.jointCount, 15);
    EXPECT_EQ(skeleton.rootCount, 1);
    for (int32_t j = 0; j < 15; ++j) {
        const tavmodel::Joint& written = model.scenes[1].skeleton[static_cast<size_t>(j)];
        EXPECT_EQ(skeleton.joints[static_cast<size_t>(j)].parentIndex, written.parent);
        EXPECT_STREQ(db->GetNameTable(Tav3dNameTable::kJoints).GetName(skeleton.joints[static_cast<size_t>(j)].nameIndex),
                     written.name.c_str());
        ASSERT_EQ(skeleton.joints[static_cast<size_t>(j)].animations.size(), 1u);
    }
    ASSERT_EQ(db->sceneAnimations.size(), 15u);
    // SmallModel gives joint j track j, made for clip 1, so joint 3 finds track 3. No track
    // belongs to clip 2, and the answer is -1.
    EXPECT_EQ(skeleton.FindAnimation(3, db->sceneAnimations, 1), 3);
    EXPECT_EQ(skeleton.FindAnimation(3, db->sceneAnimations, 2), -1);
    for (size_t a = 0; a < 15; ++a) {
        ASSERT_EQ(db->sceneAnimations[a].keyCount, 16);
        for (size_t k = 0; k < 16; ++k)
            for (int c = 0; c < 4; ++c)
                ASSERT_EQ(db->sceneAnimations[a].keys[k].rotation[c], model.sceneAnimations[a].keys[k].rotation[c]);
    }
    // Palette of the bind pose: every joint's bind x world is the identity.
    Tav3dSkeletonInstance* instance = skeleton.ConstructInstance();
    // The instance stands in its bind pose when it is built. Each bind matrix therefore cancels
    // the joint's world matrix, and the tolerance covers rounding along the chain of parents.
    instance->UpdatePalette();
    for (const TavMatrix& m : instance->palette)
        for (int i = 0; i < 4; ++i)
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(m.rows[i][k], i == k ? 1.0f : 0.0f, 1e-5f);
    Tav3dSkeletonInstance::Destroy(instance);
}

// Gives file tests a directory of their own. The TavFile paths are set before the file system
// starts, and TearDown stops it while m_dir still exists, since the fixture's members are
// destroyed after TearDown. A failed ASSERT in SetUp makes gtest skip the test body.
class Tav3dDatabaseFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        TavFile::SetDocumentsDirectory(m_dir.Str().c_str());
        TavFile::SetResourceDirectory(m_dir.Str().c_str());
        ASSERT_EQ(TavFile::InitialiseFileSystem(), 1);
    }
    void TearDown() override { TavFile::ShutdownFileSystem(); }
    void Put(const char* name, const std::vector<uint8_t>& bytes)
    {
        // Binary mode stops newline bytes from being translated on some platforms. The stream
        // closes when the function returns, so the file is complete before a test opens it.
        std::ofstream out(m_dir.Path() / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    tavtest::TempDir m_dir;
};

TEST_F(Tav3dDatabaseFiles, PlainAndZlibFilesLoadAlike)
{
    const std::vector<uint8_t> plain = Write(SmallModel());
    std::vector<uint8_t> packed;
    ASSERT_TRUE(tavmodel::Deflate(plain, &packed));
    Put("plain.bof", plain);
    Put("packed.bof", packed);
    DatabasePtr a(Tav3dDatabase::Create(nullptr, "plain.bof", Tav3dDatabase::kFlagPlainFile));
    DatabasePtr b(Tav3dDatabase::Create(nullptr, "packed.bof", 0));
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    ASSERT_EQ(a->meshes.size(), b->meshes.size());
    // The same model read both ways must give identical vertex bytes. Sizes are compared with
    // ASSERT first, so memcmp does not run past the shorter array.
    for (size_t m = 0; m < a->meshes.size(); ++m) {
        ASSERT_EQ(a->meshes[m].vertexCount, b->meshes[m].vertexCount);
        EXPECT_EQ(0, std::memcmp(a->meshes[m].vertices.data(), b->meshes[m].vertices.data(),
                                 a->meshes[m].vertices.size() * sizeof(Tav3dMeshVertex)));
    }
    // The wrong mode, a missing file and a cut-off stream are refused by name.
    Tav3dLoadError error;
    // Flag 0 asks for a zlib stream, which the plain bytes are not.
    EXPECT_EQ(Tav3dDatabase::Create(nullptr, "plain.bof", 0, &error), nullptr);
    EXPECT_NE(std::string(error.text).find("plain.bof"), std::string::npos);
    EXPECT_EQ(Tav3dDatabase::Create(nullptr, "absent.bof", 0, &error), nullptr);
    // Half of a valid stream starts out well and then ends early, so the error must speak of a
    // cut-off file rather than of bad data.
    packed.resize(packed.size() / 2);
    Put("cut.bof", packed);
    EXPECT_EQ(Tav3dDatabase::Create(nullptr, "cut.bof", 0, &error), nullptr);
    EXPECT_NE(std::string(error.text).find("cut off"), std::string::npos) << error.text;
}

// A generated mesh's blend targets from its description: each moves every
// vertex by (p - pivot) * (scale - 1) + offset, and the loaded mesh carries
// them by name; malformed targets are refused with the mesh's name.
TEST(Tav3dDatabase, DescribedBlendTargetsMoveTheGeneratedVertices)
{
    const std::string text = R"({"textures": [{"name": "t", "generate": "checker", "size": 2}],
        "meshes": [{"name": "ball", "generate": "sphere", "radius": 0.5, "rings": 4, "segments": 4, "texture": "t",
                    "blendTargets": [{"name": "small", "scale": [0.2, 0.2, 0.2], "pivot": [0, -0.5, 0]},
                                     {"name": "left", "offset": [-0.1, 0, 0]}]}],
        "scenes": [{"name": "BALL", "mesh": "ball"}]})";
    tavmodel::Model model;
    std::string error;
    ASSERT_TRUE(tavmodel::ModelFromJSON(text.data(), text.size(), &model, &error)) << error;
    const tavmodel::Mesh& mesh = model.meshes.at(0);
    ASSERT_EQ(mesh.blendTargets, (std::vector<std::string>{"small", "left"}));
    for (const tavmodel::Vertex& v : mesh.materials.at(0).vertices) {
        // The top of the ball, at y 0.5, moves by (0.5 + 0.5) x (0.2 - 1) = -0.8 and ends at -0.3,
        // the same as -0.5 + 1 x 0.2. At the pivot height of -0.5 the difference is 0 and nothing
        // moves.
        ASSERT_EQ(v.deltas.size(), 2u);
        // The shrunk ball keeps its bottom (the pivot) where it is.
        EXPECT_NEAR(v.position[1] + v.deltas[0][1], -0.5f + (v.position[1] + 0.5f) * 0.2f, 1e-5f);
        EXPECT_NEAR(v.position[0] + v.deltas[0][0], v.position[0] * 0.2f, 1e-5f);
        EXPECT_FLOAT_EQ(v.deltas[1][0], -0.1f);
        EXPECT_FLOAT_EQ(v.deltas[1][1], 0.0f);
        EXPECT_FLOAT_EQ(v.deltas[0][4], 0.0f);
    }
    DatabasePtr db(Load(Write(model)));
    ASSERT_TRUE(db);
    ASSERT_EQ(db->meshes.at(0).blendTargets.size(), 2u);

    // In order: a target without a name, a scale with two numbers instead of three, and two
    // targets of the same name.
    const std::string bad[] = {
        R"({"textures": [{"name": "t", "generate": "checker", "size": 2}], "meshes": [{"name": "ball",
            "generate": "sphere", "texture": "t", "blendTargets": [{"scale": [1, 1, 1]}]}]})",
        R"({"textures": [{"name": "t", "generate": "checker", "size": 2}], "meshes": [{"name": "ball",
            "generate": "sphere", "texture": "t", "blendTargets": [{"name": "a", "scale": [1, 1]}]}]})",
        R"({"textures": [{"name": "t", "generate": "checker", "size": 2}], "meshes": [{"name": "ball",
            "generate": "sphere", "texture": "t", "blendTargets": [{"name": "a"}, {"name": "a"}]}]})",
    };
    for (const std::string& b : bad) {
        tavmodel::Model refused;
        std::string why;
        EXPECT_FALSE(tavmodel::ModelFromJSON(b.data(), b.size(), &refused, &why)) << b;
        EXPECT_NE(why.find("\"ball\""), std::string::npos) << why;
    }
}

// The round textures of the quads drawn by adding their light (sparkles,
// rings, glows): the described colour where the profile peaks, the edge
// colour (black adds nothing) from its width away and in the corners, so
// the quad's square never shows; the same a quarter turn round; a star's
// spokes reach further along the axes than between them. Bad profiles are
// refused by name.
TEST(Tav3dDatabase, DescribedRadialTexturesAreRoundGlowsRingsAndStars)
{
    const std::string text = R"({"textures": [
        {"name": "dot", "generate": "radial", "size": 32, "colourA": [255, 255, 255, 255], "colourB": [0, 0, 0, 0]},
        {"name": "ring", "generate": "radial", "size": 32, "colourA": [255, 200, 100, 255], "colourB": [0, 0, 0, 0],
         "peak": 0.75, "width": 0.25},
        {"name": "star", "generate": "radial", "size": 32, "colourA": [255, 255, 255, 255], "colourB": [0, 0, 0, 0],
         "width": 0.3, "rays": 4}]})";
    tavmodel::Model model;
    std::string error;
    ASSERT_TRUE(tavmodel::ModelFromJSON(text.data(), text.size(), &model, &error)) << error;
    ASSERT_EQ(model.textures.size(), 3u);
    // Reads one channel of the largest level, stored row by row at 32 texels a row and 4 bytes a
    // texel. Using at means a wrong coordinate throws instead of reading outside the level.
    auto texel = [](const tavmodel::Texture& t, int x, int y, int channel) {
        return static_cast<int>(t.levels.at(0).at((static_cast<size_t>(y) * 32 + static_cast<size_t>(x)) * 4 +
                                                  static_cast<size_t>(channel)));
    };
    for (const tavmodel::Texture& t : model.textures) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(t.width, 32);
        EXPECT_EQ(t.levels.size(), 6u);  // 32 down to 1
        for (int channel = 0; channel < 4; ++channel) {
            EXPECT_EQ(texel(t, 0, 0, channel), 0);
            EXPECT_EQ(texel(t, 31, 31, channel), 0);
        }
        // The middle of the image lies between texels 15 and 16. Texel (21, 16) has its centre at
        // (5.5, 0.5) from there, and a quarter turn takes that to (-0.5, 5.5), which is texel (15,
        // 21). The mirror of 16 is thus 15, not 16.
        EXPECT_EQ(texel(t, 16 + 5, 16, 0), texel(t, 15, 16 + 5, 0));
    }
    const tavmodel::Texture& dot = model.textures[0];
    // No texel centre lies exactly on the middle. This one is half a texel off on both axes, so it
    // is nearly but not fully 255.
    EXPECT_GT(texel(dot, 16, 16, 0), 220);
    EXPECT_GT(texel(dot, 16, 16, 0), texel(dot, 16 + 8, 16, 0));
    EXPECT_EQ(texel(dot, 16, 0, 0), 0);  // the rim
    // The ring: dark inside, bright at three quarters out, in its colour.
    const tavmodel::Texture& ring = model.textures[1];
    EXPECT_EQ(texel(ring, 16, 16, 0), 0);
    // Three quarters of the 16-texel radius is 12, where the profile peaks. The middle is 0.75
    // away from the peak, far more than the width of 0.25, and so it is dark.
    EXPECT_GT(texel(ring, 16 + 12, 16, 0), 180);
    EXPECT_GT(texel(ring, 16 + 12, 16, 0), texel(ring, 16 + 12, 16, 2));
    // The star: along an axis, past its core, brighter than between axes.
    const tavmodel::Texture& star = model.textures[2];
    EXPECT_GT(texel(star, 16 + 8, 16, 0), 40);
    // The two texels lie about equally far out: 8.5 along the axis, and 6.5 on each axis or about
    // 9.2 on the diagonal. The difference in brightness comes from the spokes and not from
    // distance. The max keeps the comparison meaningful when the diagonal texel is 0.
    EXPECT_GT(texel(star, 16 + 8, 16, 0), 4 * std::max(1, texel(star, 16 + 6, 16 + 6, 0)));

    for (const char* bad : {R"({"textures": [{"name": "r", "generate": "radial", "peak": 2}]})",
                            R"({"textures": [{"name": "r", "generate": "radial", "width": 0}]})",
                            R"({"textures": [{"name": "r", "generate": "radial", "rays": 40}]})"}) {
        tavmodel::Model refused;
        std::string why;
        EXPECT_FALSE(tavmodel::ModelFromJSON(bad, std::strlen(bad), &refused, &why)) << bad;
        EXPECT_NE(why.find("\"r\""), std::string::npos) << why;
    }
}

// A described skeleton and a grid skinned to it: the joints stand where
// their positions say (each translation relative to its parent, bound
// without rotation), every vertex follows the joints within reach of it with
// weights adding up to one, and a vertex at a joint follows that joint
// alone; the loaded model carries the skinned mesh and the named skeleton.
// Malformed skeletons and skins are refused by name.
TEST(Tav3dDatabase, ADescribedSkeletonSkinsAGeneratedCanvas)
{
    const std::string text = R"({"textures": [{"name": "t", "generate": "checker", "size": 2}],
        "skeletons": [{"name": "sheet", "joints": [{"name": "ROOT", "position": [0, 1, 0]},
                                                    {"name": "LEFT", "position": [-1, 1, 0], "parent": "ROOT"},
                                                    {"name": "RIGHT", "position": [1, 1, 0], "parent": "ROOT"}]}],
        "meshes": [{"name": "canvas", "generate": "grid", "size": [2, 1], "cells": [4, 2], "texture": "t",
                    "skin": {"skeleton": "sheet", "reach": 1.2}}],
        "scenes": [{"name": "SHEET", "mesh": "canvas", "skeleton": "sheet", "translation": [0, 1, 0]}]})";
    tavmodel::Model model;
    std::string error;
    ASSERT_TRUE(tavmodel::ModelFromJSON(text.data(), text.size(), &model, &error)) << error;
    const tavmodel::Mesh& mesh = model.meshes.at(0);
    EXPECT_EQ(mesh.bones, (std::vector<int32_t>{0, 1, 2}));
    const std::vector<tavmodel::Joint>& joints = model.scenes.at(0).skeleton;
    ASSERT_EQ(joints.size(), 3u);
    EXPECT_EQ(joints[1].parent, 0);
    // Positions are given in the skeleton's space and stored relative to the parent: LEFT at (-1,
    // 1, 0) minus ROOT at (0, 1, 0) leaves (-1, 0, 0).
    EXPECT_FLOAT_EQ(joints[1].translation[0], -1.0f);
    EXPECT_FLOAT_EQ(joints[1].translation[1], 0.0f);
    // Element 13 is row 3, column 1, the y translation. The bind matrix undoes the joint's
    // position, so a ROOT at height 1 gives -1.
    EXPECT_FLOAT_EQ(joints[0].bindMatrix[13], -1.0f);
    // Two sides of 5 x 3 vertices.
    const std::vector<tavmodel::Vertex>& vertices = mesh.materials.at(0).vertices;
    ASSERT_EQ(vertices.size(), 30u);
    EXPECT_EQ(mesh.materials.at(0).indices.size(), 2u * 4 * 2 * 6);
    for (const tavmodel::Vertex& v : vertices) {
        const float total = v.boneWeights[0] + v.boneWeights[1] + v.boneWeights[2] + v.boneWeights[3];
        // The total must be 1 even where no joint is within reach. The vertex at (-0.5, 0, 0.5) is
        // about 1.22 from both ROOT and LEFT, just beyond the reach of 1.2, and still needs
        // weights to be drawn in place.
        EXPECT_NEAR(total, 1.0f, 1e-5f);
        EXPECT_FLOAT_EQ(v.position[1], 0.0f);
    }
    // The grid lies at y 0 of its own space, a metre below the joints: the
    // left edge's middle is a metre from LEFT and 1.41 from ROOT, so it
    // follows LEFT most.
    const tavmodel::Vertex& leftMiddle = vertices[5];
    EXPECT_FLOAT_EQ(leftMiddle.position[0], -1.0f);
    EXPECT_FLOAT_EQ(leftMiddle.position[2], 0.0f);
    EXPECT_EQ(leftMiddle.boneIndices[0], 1.0f);
    EXPECT_GT(leftMiddle.boneWeights[0], 0.9f);
    // The top layer faces up, the bottom one down.
    EXPECT_FLOAT_EQ(vertices[0].normal[1], 1.0f);
    // The first side takes up vertices 0 to 14, so 15 is the first one of the other side.
    EXPECT_FLOAT_EQ(vertices[15].normal[1], -1.0f);
    DatabasePtr db(Load(Write(model)));
    ASSERT_TRUE(db);
    Tav3dScene* scene = db->FindScene("SHEET");
    ASSERT_TRUE(scene);
    ASSERT_TRUE(scene->mesh);
    EXPECT_TRUE(scene->mesh->skinned);
    ASSERT_TRUE(scene->skeleton);
    EXPECT_EQ(scene->skeleton->jointCount, 3);

    const std::string texture = R"("textures": [{"name": "t", "generate": "checker", "size": 2}],)";
    // A valid skeleton to go with the faulty meshes below, so that a refusal comes from the mesh
    // or scene under test. Each faulty item is named canvas, which lets one search in the loop fit
    // them all.
    const std::string sheet = R"("skeletons": [{"name": "s", "joints": [{"name": "A"}]}],)";
    const std::string bad[] = {
        // An unknown skeleton, for a skin and for a scene.
        R"({)" + texture + R"("meshes": [{"name": "canvas", "generate": "grid", "texture": "t",
            "skin": {"skeleton": "none"}}]})",
        R"({)" + texture + sheet + R"("scenes": [{"name": "canvas", "skeleton": "nothing"}]})",
        // A parent named before it is described, a joint twice, no joints.
        R"({"skeletons": [{"name": "canvas", "joints": [{"name": "A", "parent": "B"}, {"name": "B"}]}]})",
        R"({"skeletons": [{"name": "canvas", "joints": [{"name": "A"}, {"name": "A"}]}]})",
        R"({"skeletons": [{"name": "canvas", "joints": []}]})",
        R"({"skeletons": [{"name": "canvas", "joints": [{"name": "A", "position": [0, 1]}]}]})",
        // A skin and blend targets together, a reach of 0, a grid of no cells.
        R"({)" + texture + sheet + R"("meshes": [{"name": "canvas", "generate": "grid", "texture": "t",
            "blendTargets": [{"name": "b"}], "skin": {"skeleton": "s"}}]})",
        R"({)" + texture + sheet + R"("meshes": [{"name": "canvas", "generate": "grid", "texture": "t",
            "skin": {"skeleton": "s", "reach": 0}}]})",
        R"({)" + texture + R"("meshes": [{"name": "canvas", "generate": "grid", "texture": "t", "cells": [0, 2]}]})",
    };
    for (const std::string& b : bad) {
        tavmodel::Model refused;
        std::string why;
        EXPECT_FALSE(tavmodel::ModelFromJSON(b.data(), b.size(), &refused, &why)) << b;
        EXPECT_NE(why.find("\"canvas\""), std::string::npos) << why;
    }
}

TEST(Tav3dDatabase, SampleModelsLoad)
{
    struct Case {
        const char* file;
        const char* scene;
        int32_t joints;
        size_t sceneAnimations;
    } cases[] = {{"cube.json", "CUBE", 0, 0}, {"figure.json", "FIGURE", 15, 15}, {"ground.json", "GROUND", 0, 0}};
    for (const Case& c : cases) {
        std::ifstream in(std::string(TAV_CONTENT_DIR) + "/models/" + c.file, std::ios::binary);
        // A file that cannot be opened reads as empty text here. The file name in the messages
        // below then tells which sample it was.
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        tavmodel::Model model;
        std::string error;
        ASSERT_TRUE(tavmodel::ModelFromJSON(text.data(), text.size(), &model, &error)) << c.file << ": " << error;
        DatabasePtr db(Load(Write(model)));
        ASSERT_TRUE(db) << c.file;
        Tav3dScene* scene = db->FindScene(c.scene);
        ASSERT_TRUE(scene) << c.file;
        ASSERT_TRUE(scene->mesh);
        // A scene without a skeleton has a null pointer, which counts as 0 joints.
        EXPECT_EQ(scene->skeleton ? scene->skeleton->jointCount : 0, c.joints);
        EXPECT_EQ(db->sceneAnimations.size(), c.sceneAnimations);
        for (const Tav3dAnimation& track : db->sceneAnimations)
            EXPECT_EQ(track.clipId, 1);
        EXPECT_EQ(db->textures.size(), 1u);
    }
}

// ---- Hostile files.

// Offsets of a chunk's size field by name (first match), for patching.
size_t SizeFieldOf(const std::vector<uint8_t>& bytes, const char* name, int occurrence = 0)
{
    // The limit leaves room for a whole header, 32 bytes of name and 4 of size, so the reads below
    // stay inside the data.
    for (size_t i = 0; i + 36 <= bytes.size(); ++i) {
        // A header name starts the field (not "NAME-" before it) and is
        // NUL-padded to 32 bytes.
        const size_t n = std::strlen(name);
        // Without the look at the byte before, a search for MESHES would also stop inside
        // NAME-MESHES.
        bool padded = i == 0 || bytes[i - 1] != '-';
        for (size_t k = n; padded && k < 32; ++k)
            padded = bytes[i + k] == 0;
        // The occurrence is counted down only on a full match, because the tests before it cut the
        // expression short. With 1, the first match is passed over and the second returned. The
        // result 0 can stand for not found, since a real size field lies at 32 or later.
        if (padded && std::memcmp(&bytes[i], name, n) == 0 && occurrence-- == 0)
            return i + 32;
    }
    return 0;
}


TEST(Tav3dDatabase, BadFieldsAreRefusedNamingTheChunk)
{
    const std::vector<uint8_t> good = Write(SmallModel());
    // Each case breaks one field of a good file. SKELETON occurs twice: first as the figure mesh's
    // list of bones, then as its joint table, whose records are 140 bytes long. The index case
    // steps over the cube's 24 vertices of 8 four-byte words to reach the first index, and 99 is
    // beyond those vertices.
    struct Case {
        const char* what;
        const char* chunk;
        int occurrence;
        size_t offsetInPayload;
        int32_t value;
        const char* expected;
    } cases[] = {
        {"mesh index", "SCENE-DATA", 0, 4, 7, "mesh index 7"},
        {"joint parent", "SKELETON", 1, 8 + 4, 9, "parent 9"},
        {"joint slot", "SKELETON", 1, 8 + 140 + 8, 3, "slot 3"},
        {"bone joint", "SKELETON", 0, 4, 40, "joint 40 of 15"},
        {"chunk size", "MESHES", 0, static_cast<size_t>(-4), 0x7FFFFFF0, "bytes are left"},
        {"vertex count", "MESH-HEADER", 0, 8, 70000, "65536"},
        {"index", "MATERIALS-GEOMETRY", 0, 24 * 4 * 8, 99, "outside"},
        {"name count", "NAME-MESHES", 0, 0, 5, "not terminated"},
        {"key rate", "ANIMATION-HEADER", 0, 4, 0, "key rate"},
        {"texture", "MATERIALS-HEADER", 0, 28, 5, "texture 5"},
    };
    // The count is compared with its value at the start, not with 0, so the test does not depend
    // on other databases. It shows that a load refused halfway frees what it had built.
    const int32_t live = Tav3dDatabase::GetLiveCount();
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        const size_t size = SizeFieldOf(bytes, c.chunk, c.occurrence);
        ASSERT_NE(size, 0u) << c.chunk;
        // The payload starts 4 bytes after the size field. The chunk size case uses an offset of
        // -4 cast to size_t: the unsigned sum wraps round and lands on the size field itself.
        PutI32(bytes, size + 4 + c.offsetInPayload, c.value);
        Tav3dLoadError error;
        DatabasePtr db(Load(bytes, Tav3dDatabase::kFlagPlainFile, &error));
        EXPECT_FALSE(db) << c.what;
        const std::string text = error.text;
        EXPECT_NE(text.find("test.bof"), std::string::npos) << text;
        EXPECT_NE(text.find(c.expected), std::string::npos) << c.what << ": " << text;
    }
    EXPECT_EQ(Tav3dDatabase::GetLiveCount(), live);
}

TEST(Tav3dDatabase, TruncationsAndBitFlipsAreRefusedOrLoadWhole)
{
    const std::vector<uint8_t> good = Write(SmallModel());
    const int32_t live = Tav3dDatabase::GetLiveCount();
    int32_t refused = 0;
    // Every truncation on a stride, and bit flips spread over the file.
    for (size_t length = 0; length < good.size(); length += 7) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length));
        Tav3dLoadError error;
        Tav3dDatabase* db = Load(cut, Tav3dDatabase::kFlagPlainFile, &error);
        if (!db) {
            ++refused;
            EXPECT_NE(error.text[0], 0);
        }
        // Also reached with null after a refusal, so Destroy has to accept null.
        Tav3dDatabase::Destroy(db);
    }
    uint32_t state = 12345;
    for (int i = 0; i < 3000; ++i) {
        std::vector<uint8_t> bytes = good;
        // A fixed seed gives the same 3000 flips on each run, so a failure can be repeated. The
        // position is taken from the higher bits because the low bits of such a generator repeat
        // after a few steps.
        state = state * 1664525u + 1013904223u;
        const size_t at = (state >> 8) % bytes.size();
        // XOR with a single set bit always changes the byte, so no round tests the good file by
        // accident.
        bytes[at] ^= static_cast<uint8_t>(1u << (state & 7));
        Tav3dLoadError error;
        Tav3dDatabase* db = Load(bytes, Tav3dDatabase::kFlagPlainFile, &error);
        if (!db) {
            EXPECT_NE(error.text[0], 0);
        }
        Tav3dDatabase::Destroy(db);
    }
    // Counts refusals among the truncated files alone, and makes sure that the first loop did meet
    // the refusal path.
    EXPECT_GT(refused, 0);
    EXPECT_EQ(Tav3dDatabase::GetLiveCount(), live);
}

} // namespace

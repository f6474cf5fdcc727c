/*
 * Builds small models by hand and checks what the loaded database makes of blend targets, blended
 * bounds, placement tracks and its list of live databases. Each test fills a tavmodel::Model, has
 * WriteModel turn it into bytes and reads these back with CreateFromMemory, so writer and loader
 * are exercised together. Strip does this for the tests that need just a row of vertices. The test
 * of the live list counts databases for the whole process, so it needs the pointers of earlier
 * tests to be gone.
 */
#include "Tav3dDatabase.h"
#include "TavModelWriter.h"
#include "Tav3dTestPointers.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using tav3dtest::DatabasePtr;

namespace {

// One mesh of `count` vertices (vertex n at x = n) and one blend target
// whose delta for vertex n is `delta(n)` (position x and normal y).
DatabasePtr Strip(int32_t count, const std::function<float(int32_t)>& delta, int32_t flags)
{
    tavmodel::Model model;
    tavmodel::Mesh mesh;
    mesh.name = "strip";
    mesh.blendTargets = {"bend"};
    tavmodel::Material m;
    for (int32_t n = 0; n < count; ++n) {
        tavmodel::Vertex v;
        v.position[0] = static_cast<float>(n);
        // Six floats per vertex and target: position x, y, z, then normal x, y, z. The same value
        // goes to indices 0 and 4, which the compaction test reads back as d[0] and d[4].
        v.deltas = {{delta(n), 0, 0, 0, delta(n), 0}};
        m.vertices.push_back(v);
    }
    // The triangle names vertices 0 to 2, so count must be at least 3.
    m.indices = {0, 1, 2};
    mesh.materials.push_back(m);
    model.meshes.push_back(mesh);
    std::vector<uint8_t> bytes;
    std::string error;
    // EXPECT rather than ASSERT, because a gtest ASSERT returns without a value and cannot stand
    // in a function that returns one. Callers check the pointer themselves.
    EXPECT_TRUE(tavmodel::WriteModel(model, &bytes, &error)) << error;
    // The plain-file flag is added here, so callers pass just the flags their case is about.
    return DatabasePtr(Tav3dDatabase::CreateFromMemory(nullptr, "strip.bof", bytes,
                                                       Tav3dDatabase::kFlagPlainFile | flags, nullptr));
}

} // namespace

// Compaction keeps the blocks of 16 vertices that move, in block order, and
// every vertex's deltas stay where VertexDeltas finds them.
TEST(Tav3dMeshBlend, CompactionKeepsTheMovedBlocks)
{
    struct Case {
        const char* what;
        int32_t count;
        int32_t flags;
        std::function<float(int32_t)> delta;
        uint8_t compacted;
        // Counted in vertices of 6 floats each, so 16 here means 96 floats in the target.
        size_t storedVertices;
    };
    // Twenty vertices make block 0 (0 to 15) and a short block 1 (16 to 19). If only block 1
    // moves, a full 16 vertices are stored for its 4. If nothing moves, one vertex is stored
    // rather than none. Forty vertices with blocks 0 and 2 moving store 2 * 16 = 32. If every
    // block moves, nothing can be dropped, so the target stays full at 20 without rounding up.
    const Case cases[] = {
        {"second block of 20 moves", 20, Tav3dDatabase::kFlagBlendTargetBuffers,
         [](int32_t n) { return n >= 16 ? 0.5f + n : 0.0f; }, 1, 16},
        {"nothing moves", 20, Tav3dDatabase::kFlagBlendTargetBuffers, [](int32_t) { return 0.0f; }, 1, 1},
        {"first and third of 40 move", 40, Tav3dDatabase::kFlagBlendTargetBuffers,
         [](int32_t n) { return n < 16 || n >= 32 ? 1.0f + n : 0.0f; }, 1, 32},
        {"every block moves", 20, Tav3dDatabase::kFlagBlendTargetBuffers,
         [](int32_t n) { return n == 3 || n == 19 ? 1.0f : 0.0f; }, 0, 20},
        {"without the flag", 20, 0, [](int32_t n) { return n >= 16 ? 1.0f : 0.0f; }, 0, 20},
    };
    for (const Case& c : cases) {
        const int32_t count = c.count;
        DatabasePtr db = Strip(count, c.delta, c.flags);
        ASSERT_TRUE(db) << c.what;
        const Tav3dMeshBlendTarget& target = db->meshes[0].blendTargets[0];
        EXPECT_EQ(target.compacted, c.compacted) << c.what;
        EXPECT_EQ(target.deltas.size(), c.storedVertices * 6) << c.what;
        for (int32_t n = 0; n < count; ++n) {
            const float* d = target.VertexDeltas(n);
            // A block counts as moved when its counter is not 0; vertex 19 looks at counter 19 /
            // 16 = 1.
            const bool moves = target.blockCounters[static_cast<size_t>(n / 16)] != 0;
            // A compacted target has no deltas for a still block and answers null, so callers must
            // test the pointer. A full target answers with a pointer even where the deltas are 0.
            if (c.compacted && !moves) {
                EXPECT_EQ(d, nullptr) << c.what << " vertex " << n;
                continue;
            }
            // Must stop the test here, since the next lines read through the pointer.
            ASSERT_NE(d, nullptr) << c.what << " vertex " << n;
            // In the case of 40, vertex 32 must give 33, although block 1 before it is not stored;
            // a lookup that ignored the gap would miss it.
            EXPECT_EQ(d[0], c.delta(n)) << c.what << " vertex " << n;
            EXPECT_EQ(d[4], c.delta(n)) << c.what << " vertex " << n;
        }
    }
}

// Deforming on the processor gives the same vertices from compacted and
// full targets.
TEST(Tav3dMeshBlend, CompactedTargetsDeformAlike)
{
    // Of the blocks 0 to 15, 16 to 31 and 32 to 39 only the middle one moves, so still vertices
    // lie on both sides of the stored deltas.
    auto delta = [](int32_t n) { return n >= 16 && n < 32 ? 0.25f * static_cast<float>(n) : 0.0f; };
    DatabasePtr full = Strip(40, delta, 0);
    DatabasePtr compact = Strip(40, delta, Tav3dDatabase::kFlagBlendTargetBuffers);
    ASSERT_TRUE(full && compact);
    // Without this check the test could pass by comparing two full targets.
    ASSERT_EQ(compact->meshes[0].blendTargets[0].compacted, 1);
    // DeformVertices gets a bare pointer, so both arrays need room for all 40 vertices beforehand.
    std::vector<Tav3dDeformedVertex> a(40), b(40);
    // Loops over addresses so that the body can tell by the pointer which array the result belongs
    // in.
    for (DatabasePtr* db : {&full, &compact}) {
        Tav3dMesh& mesh = (*db)->meshes[0];
        mesh.blendTargetOrder = {0};
        mesh.blendTargets[0].weight = 0.5f;
        mesh.DeformVertices(nullptr, Tav3dMesh::kDeformBlend, (db == &full ? a : b).data());
    }
    for (int32_t n = 0; n < 40; ++n) {
        // Exact comparison: both forms must feed the same floats into the same sum, not merely
        // close ones.
        EXPECT_EQ(a[static_cast<size_t>(n)].position[0], b[static_cast<size_t>(n)].position[0]) << n;
        EXPECT_EQ(a[static_cast<size_t>(n)].normal[1], b[static_cast<size_t>(n)].normal[1]) << n;
        // Checks the result itself, as two equal arrays could both be wrong. Vertex 20 has the
        // delta 5 and ends at 20 + 0.5 * 5 = 22.5.
        EXPECT_FLOAT_EQ(b[static_cast<size_t>(n)].position[0], static_cast<float>(n) + 0.5f * delta(n)) << n;
    }
}

// Each weighted target moves the mesh box by its weight times the distance
// from the mesh's own box to the target's; weights of 0 or below count not.
TEST(Tav3dMeshBlend, BlendedBoundsWidenByTheWeightedTargets)
{
    tavmodel::Model model;
    tavmodel::Mesh mesh;
    mesh.name = "tri";
    mesh.blendTargets = {"stretch", "sink"};
    tavmodel::Material m;
    const float positions[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    for (int n = 0; n < 3; ++n) {
        tavmodel::Vertex v;
        for (int i = 0; i < 3; ++i)
            v.position[i] = positions[n][i];
        // One entry per blend target, in the order of mesh.blendTargets. "stretch" takes vertex 1
        // from x = 1 to 3, "sink" takes vertex 0 from y = 0 to -1.
        v.deltas = {{n == 1 ? 2.0f : 0.0f, 0, 0, 0, 0, 0}, {0, n == 0 ? -1.0f : 0.0f, 0, 0, 0, 0}};
        m.vertices.push_back(v);
    }
    m.indices = {0, 1, 2};
    mesh.materials.push_back(m);
    model.meshes.push_back(mesh);
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(tavmodel::WriteModel(model, &bytes, &error)) << error;
    DatabasePtr db(Tav3dDatabase::CreateFromMemory(nullptr, "tri.bof", bytes, Tav3dDatabase::kFlagPlainFile));
    ASSERT_TRUE(db);
    Tav3dMesh& tri = db->meshes[0];
    // A target's box is that of the mesh with the target at full weight, not the box of the
    // deltas: 1 + 2 = 3 in x, with the centre at (0 + 3) / 2 = 1.5.
    EXPECT_EQ(tri.blendTargets[0].boundsMax[0], 3.0f);
    EXPECT_EQ(tri.blendTargets[1].boundsMin[1], -1.0f);
    EXPECT_EQ(tri.blendTargets[0].centre[0], 1.5f);

    struct Case {
        float weights[2];
        float min[3], max[3];
    };
    // The mesh's own box is (0, 0, 0) to (1, 1, 0). Weight 0.5 of "stretch" adds 0.5 * (3 - 1) = 1
    // to the x maximum, giving 2. Weight 0.25 of "sink" adds 0.25 * (-1 - 0) to the y minimum. In
    // the last case the weight -1 would pull the x maximum to -1 if it counted; it stays at 1.
    const Case cases[] = {
        {{0, 0}, {0, 0, 0}, {1, 1, 0}},
        {{0.5f, 0}, {0, 0, 0}, {2, 1, 0}},
        {{0.5f, 0.25f}, {0, -0.25f, 0}, {2, 1, 0}},
        {{-1, 1}, {0, -1, 0}, {1, 1, 0}},
    };
    for (const Case& c : cases) {
        // Both weights are set every round, so nothing carries over from the case before.
        tri.blendTargets[0].weight = c.weights[0];
        tri.blendTargets[1].weight = c.weights[1];
        Tav3dBox box;
        tri.GetBlendedBounds(&box);
        for (int i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(box.min[i], c.min[i]) << c.weights[0] << ", " << c.weights[1] << " axis " << i;
            EXPECT_FLOAT_EQ(box.max[i], c.max[i]) << c.weights[0] << ", " << c.weights[1] << " axis " << i;
            // The centre has to follow the blended box, not stay at that of the mesh.
            EXPECT_FLOAT_EQ(box.centre[i], (c.min[i] + c.max[i]) / 2);
        }
    }
}

// A layer's placement track for a clip is the first in the layer's own list
// whose clip id matches, as the controller finds every track of a clip.
TEST(Tav3dMeshMaterial, FindPlacementAnimationTakesTheFirstOfTheClipInTheLayersOrder)
{
    tavmodel::Model model;
    // Clip 5 occurs twice, at tracks 0 and 2, so the result shows which order the search follows.
    for (int32_t clip : {5, 7, 5}) {
        tavmodel::PlacementAnimation p;
        p.name = "p" + std::to_string(model.placementAnimations.size());
        p.clipId = clip;
        p.keys.push_back({0, 0, 0, 0, 1, 1, 1, 1, 0, 0});
        model.placementAnimations.push_back(p);
    }
    tavmodel::Mesh mesh;
    mesh.name = "m";
    tavmodel::Material m;
    m.layers.resize(2);
    m.layers[0].name = "Diffuse";
    // The reverse of the file order: a search through the database's own list would give track 0
    // for clip 5, the layer's list gives track 2.
    m.layers[0].placementAnimations = {2, 1, 0};
    m.layers[1].name = "Detail";
    m.vertices.resize(3);
    m.indices = {0, 1, 2};
    mesh.materials.push_back(m);
    model.meshes.push_back(mesh);
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(tavmodel::WriteModel(model, &bytes, &error)) << error;
    DatabasePtr db(Tav3dDatabase::CreateFromMemory(nullptr, "p.bof", bytes, Tav3dDatabase::kFlagPlainFile));
    ASSERT_TRUE(db);
    const Tav3dMeshMaterial& material = db->meshes[0].materials[0];
    // Compares addresses, so the result must be the database's own element and not a copy.
    EXPECT_EQ(Tav3dMeshMaterial::FindPlacementAnimation(material.layers[0], *db, 5), &db->placementAnimations[2]);
    EXPECT_EQ(Tav3dMeshMaterial::FindPlacementAnimation(material.layers[0], *db, 7), &db->placementAnimations[1]);
    // An unknown clip gives null, and so does a layer without tracks, as the next check shows.
    EXPECT_EQ(Tav3dMeshMaterial::FindPlacementAnimation(material.layers[0], *db, 9), nullptr);
    EXPECT_EQ(Tav3dMeshMaterial::FindPlacementAnimation(material.layers[1], *db, 5), nullptr);
}

// Emptying the list at exit leaves the databases whole; destroying them
// afterwards touches the list no more.
TEST(Tav3dDatabaseList, UnlinkAllEmptiesTheListWithoutDestroying)
{
    const int32_t before = Tav3dDatabase::GetLiveCount();
    // The counts below are absolute, so a database left alive elsewhere would spoil them all.
    ASSERT_EQ(before, 0);
    DatabasePtr a = Strip(3, [](int32_t) { return 0.0f; }, 0);
    DatabasePtr b = Strip(3, [](int32_t) { return 0.0f; }, 0);
    DatabasePtr c = Strip(3, [](int32_t) { return 0.0f; }, 0);
    ASSERT_EQ(Tav3dDatabase::GetLiveCount(), 3);
    b.reset(); // unlinked from the middle while listed
    EXPECT_EQ(Tav3dDatabase::GetLiveCount(), 2);
    Tav3dDatabase::UnlinkAll();
    EXPECT_EQ(Tav3dDatabase::GetLiveCount(), 0);
    EXPECT_EQ(a->meshes[0].vertexCount, 3); // still whole
    a.reset();
    c.reset();
    // Still 0 and not -2: destroying a database that is no longer listed must not count down
    // again.
    EXPECT_EQ(Tav3dDatabase::GetLiveCount(), 0);
    // A database made after the emptying is listed as usual.
    DatabasePtr d = Strip(3, [](int32_t) { return 0.0f; }, 0);
    EXPECT_EQ(Tav3dDatabase::GetLiveCount(), 1);
    d.reset();
    EXPECT_EQ(Tav3dDatabase::GetLiveCount(), 0);
}

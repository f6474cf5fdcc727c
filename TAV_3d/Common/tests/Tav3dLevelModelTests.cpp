// The sample courtyard's level description, written by the model writer's
// level mode and read back through the 3D system: the model the game draws,
// the collision it stands on and the path finder's scenes come from one
// description and must agree.

#include "Tav3dDatabase.h"
#include "TavLevelWriter.h"
#include "TavModelWriter.h"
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

std::string ReadContent(const char* relative)
{
    std::ifstream in(std::string(TAV_CONTENT_DIR) + "/" + relative, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

DatabasePtr LoadModel(const tavmodel::Model& model)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(tavmodel::WriteModel(model, &bytes, &error)) << error;
    return DatabasePtr(Tav3dDatabase::CreateFromMemory(nullptr, "level.bof", bytes, Tav3dDatabase::kFlagPlainFile,
                                                       nullptr));
}

const Tav3dScene* Child(const Tav3dScene* parent, const std::string& name)
{
    for (const auto& child : parent->children)
        if (name == child->GetName())
            return child.get();
    return nullptr;
}

class CourtyardModel : public testing::Test {
protected:
    void SetUp() override
    {
        const std::string text = ReadContent("levels/Courtyard.json");
        ASSERT_FALSE(text.empty());
        std::string error;
        ASSERT_TRUE(tavmodel::LevelFromJSON(text.data(), text.size(), &level, &error)) << error;
        database = LoadModel(level.model);
        ASSERT_TRUE(database);
    }

    tavmodel::Level level;
    DatabasePtr database;
};

TEST_F(CourtyardModel, EveryShownCollisionBoxIsItsModelBox)
{
    const Tav3dScene* environment = database->FindScene("ENVIRONMENT");
    ASSERT_NE(environment, nullptr);
    ASSERT_EQ(level.collision.size(), 6u);
    int shown = 0;
    for (const tavmodel::LevelBox& box : level.collision) {
        const Tav3dScene* scene = Child(environment, box.name);
        if (box.name == "FourthWall") {
            EXPECT_EQ(scene, nullptr) << "the open side is collision only";
            continue;
        }
        ASSERT_NE(scene, nullptr) << box.name;
        ASSERT_NE(scene->mesh, nullptr) << box.name;
        ++shown;
        for (int k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(scene->translation[k], box.centre[k]) << box.name << " " << k;
            EXPECT_NEAR(scene->mesh->boundsMax[k] - scene->mesh->boundsMin[k], box.size[k], 1e-5f) << box.name;
            EXPECT_NEAR(scene->mesh->boundsMax[k] + scene->mesh->boundsMin[k], 0.0f, 1e-5f) << box.name;
        }
    }
    EXPECT_EQ(shown, 5);
    // Each shown box's material is named for the level's own renderer.
    for (const tavmodel::Mesh& mesh : level.model.meshes) {
        const bool isBox = std::any_of(level.collision.begin(), level.collision.end(),
                                       [&mesh](const tavmodel::LevelBox& box) { return box.name == mesh.name; });
        if (!isBox)
            continue;
        ASSERT_EQ(mesh.materials.size(), 1u) << mesh.name;
        EXPECT_EQ(mesh.materials[0].name, "LEVEL_UNTINTED_Box") << mesh.name;
    }
    // The collision file carries the same boxes in centimetres.
    const std::string collision = tavmodel::CollisionJSON(level.collision);
    EXPECT_NE(collision.find(R"({"Name": "Floor", "Type": "box", "Position": [0, -25, 0], "Size": [1600, 50, 1200]})"),
              std::string::npos)
        << collision;
    EXPECT_NE(collision.find(R"("Name": "FourthWall", "Type": "box", "Position": [0, 200, 625])"), std::string::npos);
}

TEST_F(CourtyardModel, RootScenesAndTheDefaultView)
{
    for (const char* root : {"ENVIRONMENT", "SKYDOME", "NAVIGATION", "CONNECTIONS", "TRIGGERS"})
        EXPECT_NE(database->FindScene(root), nullptr) << root;
    // The walkable floor and platform, at their boxes' places.
    const Tav3dScene* navigation = database->FindScene("NAVIGATION");
    ASSERT_EQ(navigation->children.size(), 2u);
    EXPECT_NE(Child(navigation, "NAV_Floor"), nullptr);
    const Tav3dScene* platform = Child(navigation, "NAV_PlatformFloorAwning");
    ASSERT_NE(platform, nullptr);
    EXPECT_FLOAT_EQ(platform->translation[0], -6.0f);
    // The sky is seen from inside: its faces look inwards.
    const Tav3dScene* sky = database->FindScene("SKYDOME")->children.at(0).get();
    ASSERT_NE(sky->mesh, nullptr);
    EXPECT_NEAR(sky->mesh->boundsMax[1] - sky->mesh->boundsMin[1], 120.0f, 1e-4f);
    // Its material is named for the sky's own renderer, which shades it
    // without the shadow maps.
    const auto dome = std::find_if(level.model.meshes.begin(), level.model.meshes.end(),
                                   [](const tavmodel::Mesh& mesh) { return mesh.name == "SKYDOME"; });
    ASSERT_NE(dome, level.model.meshes.end());
    ASSERT_EQ(dome->materials.size(), 1u);
    EXPECT_EQ(dome->materials[0].name, "SKY_NOSHADOW_Dome");

    const int32_t view = database->GetNameTable(Tav3dNameTable::kAnimations).Find("CAM_DEFAULTVIEW");
    ASSERT_GE(view, 0);
    Tav3dAnimation& animation = database->animations.at(static_cast<size_t>(view));
    ASSERT_EQ(animation.keyCount, 1);
    const Tav3dTransformKey& key = animation.Sample(0.0f, 0);
    EXPECT_FLOAT_EQ(key.translation[1], 1.8f);
    EXPECT_FLOAT_EQ(key.translation[2], 8.0f);
    EXPECT_FLOAT_EQ(key.extra, 50.0f);
}

// The pool's water and the sun ray are the environment scene's own mesh, so
// that the environment renderer reaches their materials by name.
TEST_F(CourtyardModel, TheWaterAndTheSunRayAreMaterialsOfTheEnvironmentScene)
{
    const Tav3dScene* environment = database->FindScene("ENVIRONMENT");
    ASSERT_NE(environment, nullptr);
    ASSERT_NE(environment->mesh, nullptr);
    const auto found = std::find_if(level.model.meshes.begin(), level.model.meshes.end(),
                                    [](const tavmodel::Mesh& mesh) { return mesh.name == "Surfaces"; });
    ASSERT_NE(found, level.model.meshes.end());
    ASSERT_EQ(found->materials.size(), 2u);
    const tavmodel::Material& water = found->materials[0];
    const tavmodel::Material& ray = found->materials[1];
    EXPECT_EQ(water.name, "WATER_DL_NOSHADOW_Fountain");
    EXPECT_FALSE(water.translucent);
    EXPECT_EQ(ray.name, "RAY_VC_D_NOLIGHTING_Sun");
    EXPECT_TRUE(ray.translucent);
    EXPECT_FLOAT_EQ(ray.diffuse[3], 0.25f);
    // The water lies in the paving around its place.
    float low[3] = {1e9f, 1e9f, 1e9f}, high[3] = {-1e9f, -1e9f, -1e9f};
    for (const tavmodel::Vertex& v : water.vertices)
        for (int k = 0; k < 3; ++k) {
            low[k] = std::min(low[k], v.position[k]);
            high[k] = std::max(high[k], v.position[k]);
        }
    const float centre[3] = {4.6f, 0.01f, -3.0f}, size[3] = {1.4f, 0.02f, 1.2f};
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR((low[k] + high[k]) / 2.0f, centre[k], 1e-4f) << k;
        EXPECT_NEAR(high[k] - low[k], size[k], 1e-4f) << k;
    }
    // The ray's end faces look along the sun's direction, up towards it and
    // down away from it.
    const float length = std::sqrt(0.3f * 0.3f + 1.0f + 0.4f * 0.4f);
    const float toSun[3] = {-0.3f / length, 1.0f / length, 0.4f / length};
    int up = 0, down = 0;
    for (const tavmodel::Vertex& v : ray.vertices) {
        const float along = v.normal[0] * toSun[0] + v.normal[1] * toSun[1] + v.normal[2] * toSun[2];
        up += along > 0.999f ? 1 : 0;
        down += along < -0.999f ? 1 : 0;
    }
    EXPECT_EQ(up, 4);
    EXPECT_EQ(down, 4);
}

// A combined mesh keeps each part's material, name and translucency, placed
// and turned as the part says.
TEST(ModelDescription, CombinedMeshesKeepTheirPartsMaterialsPlacedAndTurned)
{
    const char* text = R"({"meshes": [
        {"name": "A", "generate": "box", "size": [2, 1, 1], "material": "FIRST"},
        {"name": "B", "generate": "box", "size": [1, 4, 1], "material": "SECOND", "translucent": true},
        {"name": "Both", "generate": "combine", "combine": [
          {"mesh": "A", "translation": [10, 0, 0]},
          {"mesh": "B", "rotation": [0, 0, 0.70710678, 0.70710678]}]}]})";
    tavmodel::Model model;
    std::string error;
    ASSERT_TRUE(tavmodel::ModelFromJSON(text, std::strlen(text), &model, &error)) << error;
    ASSERT_EQ(model.meshes.size(), 3u);
    const tavmodel::Mesh& both = model.meshes[2];
    ASSERT_EQ(both.materials.size(), 2u);
    EXPECT_EQ(both.materials[0].name, "FIRST");
    EXPECT_FALSE(both.materials[0].translucent);
    EXPECT_EQ(both.materials[1].name, "SECOND");
    EXPECT_TRUE(both.materials[1].translucent);
    auto extent = [](const tavmodel::Material& m, int k, float* low, float* high) {
        *low = 1e9f;
        *high = -1e9f;
        for (const tavmodel::Vertex& v : m.vertices) {
            *low = std::min(*low, v.position[k]);
            *high = std::max(*high, v.position[k]);
        }
    };
    float low = 0.0f, high = 0.0f;
    extent(both.materials[0], 0, &low, &high);
    EXPECT_NEAR(low, 9.0f, 1e-5f);
    EXPECT_NEAR(high, 11.0f, 1e-5f);
    // B's 4 m side turned a quarter about z now lies along x.
    extent(both.materials[1], 0, &low, &high);
    EXPECT_NEAR(high - low, 4.0f, 1e-4f);
    extent(both.materials[1], 1, &low, &high);
    EXPECT_NEAR(high - low, 1.0f, 1e-4f);
}

TEST_F(CourtyardModel, TriggersAndStepMarkers)
{
    const Tav3dScene* triggers = database->FindScene("TRIGGERS");
    ASSERT_EQ(triggers->children.size(), 2u);
    const float sizes[2][3] = {{2, 2, 2}, {4, 2, 3}};
    for (size_t i = 0; i < 2; ++i) {
        Tav3dBox bounds;
        ASSERT_EQ(triggers->children[i]->GetBoundingBox(&bounds), 1);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(bounds.max[k] - bounds.min[k], sizes[i][k], 1e-5f) << i << " " << k;
    }
    // One STEPS node; its markers' indices follow the seven-character
    // prefix, in walking order from the floor up onto the platform.
    const Tav3dScene* connections = database->FindScene("CONNECTIONS");
    ASSERT_EQ(connections->children.size(), 1u);
    const Tav3dScene* steps = connections->children[0].get();
    EXPECT_EQ(std::strncmp(steps->GetName(), "STEPS", 5), 0);
    ASSERT_EQ(steps->children.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const std::string name = steps->children[i]->GetName();
        ASSERT_EQ(name.size(), 8u);
        EXPECT_EQ(std::stoi(name.substr(7)), static_cast<int>(i));
    }
    EXPECT_LT(steps->children[0]->translation[1], steps->children[2]->translation[1]);
}

// Hands `check` each shipped level, read and parsed, with its file.
template <typename Check>
void ForEachShippedLevel(Check check)
{
    for (const char* file : {"levels/Courtyard.json", "levels/Hills.json", "levels/Temple.json", "levels/Town.json"}) {
        const std::string text = ReadContent(file);
        ASSERT_FALSE(text.empty()) << file;
        tavmodel::Level level;
        std::string error;
        ASSERT_TRUE(tavmodel::LevelFromJSON(text.data(), text.size(), &level, &error)) << file << ": " << error;
        check(file, level);
    }
}

// The level's own renderer draws its boxes untinted and white, reading no
// colour: in every level each material named for it is white.
TEST(LevelWriter, EveryLevelsUntintedBoxesAreWhite)
{
    ForEachShippedLevel([](const char* file, const tavmodel::Level& level) {
        int named = 0;
        for (const tavmodel::Mesh& mesh : level.model.meshes)
            for (const tavmodel::Material& material : mesh.materials) {
                if (material.name != "LEVEL_UNTINTED_Box")
                    continue;
                ++named;
                for (int k = 0; k < 4; ++k)
                    EXPECT_EQ(material.diffuse[k], 1.0f) << file << " " << mesh.name << " " << k;
            }
        EXPECT_EQ(named, 5) << file;
    });
}

// The texels of every level of a texture that differ from its first; -1
// for a texture without four bytes a texel.
int TexelsOfAnotherColour(const tavmodel::Texture& texture)
{
    if (texture.bytesPerPixel != 4 || texture.levels.empty() || texture.levels[0].size() < 4)
        return -1;
    const uint8_t* first = texture.levels[0].data();
    int others = 0;
    for (const std::vector<uint8_t>& bytes : texture.levels) {
        if (bytes.size() % 4 != 0)
            return -1;
        for (size_t i = 0; i < bytes.size(); i += 4)
            others += std::equal(first, first + 4, bytes.data() + i) ? 0 : 1;
    }
    return others;
}

// The sky's renderer reads its texture's nearest texel of the largest level,
// unfiltered: the picture filtering gives only while the texture is one
// colour. In every level the dome's texture is one colour at every level
// (and a checker of two colours one step apart is seen as two).
TEST(LevelWriter, EveryLevelsSkyIsOneColour)
{
    ForEachShippedLevel([](const char* file, const tavmodel::Level& level) {
        int domes = 0;
        for (const tavmodel::Mesh& mesh : level.model.meshes)
            for (const tavmodel::Material& material : mesh.materials) {
                if (material.name != "SKY_NOSHADOW_Dome")
                    continue;
                ++domes;
                ASSERT_EQ(material.layers.size(), 1u) << file;
                const int32_t index = material.layers[0].texture;
                ASSERT_TRUE(index >= 0 && static_cast<size_t>(index) < level.model.textures.size()) << file;
                const tavmodel::Texture& texture = level.model.textures[static_cast<size_t>(index)];
                EXPECT_EQ(TexelsOfAnotherColour(texture), 0) << file << " " << texture.name;
            }
        EXPECT_EQ(domes, 1) << file;
    });
    const uint8_t a[4] = {150, 196, 236, 255}, b[4] = {150, 196, 237, 255};
    EXPECT_GT(TexelsOfAnotherColour(tavmodel::MakeCheckerTexture("sky", 8, a, b)), 0);
}

TEST(LevelWriter, RefusesADescriptionThatCannotMakeALevel)
{
    struct Case {
        const char* text;
        const char* reason;
    } cases[] = {
        {R"({"camera": {"position": [0, 1, 5], "fieldOfView": 50}})", "\"boxes\""},
        {R"({"boxes": []})", "\"camera\""},
        {R"({"boxes": [{"name": "Floor", "centre": [0, 0, 0], "size": [1, 0, 1]}]})", "positive"},
        {R"({"boxes": [{"name": "Floor", "centre": [0, 0], "size": [1, 1, 1]}]})", "\"centre\""},
        {R"({"boxes": [], "steps": {"name": "LADDER", "prefix": "STEPMRK", "points": [[0, 0, 0], [1, 1, 1]]}})",
         "STEPS"},
        {R"({"boxes": [], "steps": {"name": "STEPS_A", "prefix": "MRK", "points": [[0, 0, 0], [1, 1, 1]]}})",
         "seven"},
        {R"({"boxes": [], "camera": {"position": [0, 1, 5], "fieldOfView": 0.8}})", "degrees"},
        {R"({"boxes": [{"name": "Floor", "centre": [0, 0, 0], "size": [1, 1, 1], "texture": "none"}]})", "texture"},
        {R"({"boxes": [], "meshes": [{"name": "W", "generate": "box", "material": ""}]})", "names the material"},
        {R"({"boxes": [], "skydome": {"size": 10, "material": ""}})", "names the material"},
        {R"({"boxes": [{"name": "Floor", "centre": [0, 0, 0], "size": [1, 1, 1], "material": ""}]})",
         "names the material"},
        {R"({"boxes": [], "meshes": [{"name": "S", "generate": "combine", "combine": [{"mesh": "W"}]},)"
         R"({"name": "W", "generate": "box"}]})",
         "not described before it"},
        {R"({"boxes": [], "meshes": [{"name": "S", "generate": "combine", "combine": []}]})", "lists the meshes"},
        {R"({"boxes": [], "meshes": [{"name": "W", "generate": "box"}, {"name": "S", "generate": "combine",)"
         R"("combine": [{"mesh": "W", "rotation": [0, 0, 0, 0]}]}]})",
         "not a rotation"},
    };
    for (const Case& c : cases) {
        tavmodel::Level level;
        std::string error;
        EXPECT_FALSE(tavmodel::LevelFromJSON(c.text, std::strlen(c.text), &level, &error)) << c.text;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << ": " << error;
    }
}

TEST(ModelGenerators, ShapesHaveTheirSizesAndFaceTheirWay)
{
    const float sides[3] = {2.0f, 1.0f, 4.0f};
    struct Case {
        tavmodel::Mesh mesh;
        float extent[3];
        float outward; // +1: normals point away from the centre
    } cases[] = {
        {tavmodel::MakeBox("box", sides, -1), {2, 1, 4}, 1.0f},
        {tavmodel::MakeBox("room", sides, -1, true), {2, 1, 4}, -1.0f},
        {tavmodel::MakeSphere("ball", 0.5f, 6, 12, -1), {1, 1, 1}, 1.0f},
        {tavmodel::MakeCylinder("drum", 0.5f, 2.0f, 12, -1), {1, 2, 1}, 1.0f},
    };
    for (const Case& c : cases) {
        const tavmodel::Material& m = c.mesh.materials.at(0);
        float low[3] = {1e9f, 1e9f, 1e9f}, high[3] = {-1e9f, -1e9f, -1e9f};
        for (const tavmodel::Vertex& v : m.vertices)
            for (int k = 0; k < 3; ++k) {
                low[k] = std::min(low[k], v.position[k]);
                high[k] = std::max(high[k], v.position[k]);
            }
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(high[k] - low[k], c.extent[k], 1e-5f) << c.mesh.name << " " << k;
        // Every triangle winds anticlockwise seen from the side its normals
        // face: its geometric normal agrees with the vertices' normals.
        ASSERT_EQ(m.indices.size() % 3, 0u) << c.mesh.name;
        for (size_t t = 0; t < m.indices.size(); t += 3) {
            const tavmodel::Vertex& a = m.vertices[static_cast<size_t>(m.indices[t])];
            const tavmodel::Vertex& b = m.vertices[static_cast<size_t>(m.indices[t + 1])];
            const tavmodel::Vertex& d = m.vertices[static_cast<size_t>(m.indices[t + 2])];
            float e1[3], e2[3];
            for (int k = 0; k < 3; ++k) {
                e1[k] = b.position[k] - a.position[k];
                e2[k] = d.position[k] - a.position[k];
            }
            const float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                e1[0] * e2[1] - e1[1] * e2[0]};
            const float area = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            if (area < 1e-7f)
                continue; // a sliver at a pole
            float facing = 0.0f, away = 0.0f;
            for (int k = 0; k < 3; ++k) {
                facing += n[k] * (a.normal[k] + b.normal[k] + d.normal[k]);
                away += a.normal[k] * a.position[k];
            }
            EXPECT_GT(facing, 0.0f) << c.mesh.name << " triangle " << t / 3;
            EXPECT_GT(away * c.outward, 0.0f) << c.mesh.name << " triangle " << t / 3;
        }
    }
}

} // namespace

// The game's shadow pass on the GL call recorder: map sizes per device, the
// squares the two maps cover, which renderables cast into which map, the
// light flags and the three shader parameters.

#include "Renderable/GameRenderable.h"
#include "Shadow/RenderShadow.h"

#include "Tav3dInstance.h"
#include "Tav3dLighting.h"
#include "Tav3dShadow.h"
#include "TavAppStartUp.h"
#include "TavGLRecorder.h"
#include "TavGraphicsDevice.h"
#include "TavShaderManager.h"
#include "TavShadowMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// A world of one character and some objects, recording what is drawn.
class FakeShadowScene : public RenderShadowScene {
public:
    // One object of the fake world. GetObject hands out pointers into this struct (its index, and
    // its own address as the renderable), so an Object must not move in memory while a pass runs.
    struct Object {
        RenderShadowCaster caster;
        int32_t index = 7; // anything: the pass must reset it
        // When false, GetObject refuses before it hands out the index pointer, so a pass has no
        // way to write the index and it keeps its 7.
        bool hasRenderable = true;
        // A shape that moves on its own (a skeleton): its print is unstable.
        bool moving = false;
    };

    bool GetCamera(RenderShadowCamera& out) override
    {
        out = camera;
        return hasCamera;
    }
    // The address of characterIndex doubles as the character's identity: RenderToShadowMap
    // compares against it to tell the character from an Object, and it must not be cast to one.
    bool GetCharacter(RenderShadowCaster& out) override
    {
        if (!hasCharacter)
            return false;
        out = character;
        out.shadowMapIndex = &characterIndex;
        out.renderable = &characterIndex;
        return true;
    }
    int32_t GetObjectCount() override { return static_cast<int32_t>(objects.size()); }
    // The refusal comes before out is written, so a caller that gets false must not read out.
    bool GetObject(int32_t index, RenderShadowCaster& out) override
    {
        Object& object = objects[static_cast<size_t>(index)];
        if (!object.hasRenderable)
            return false;
        out = object.caster;
        // These two are set after the whole caster is copied, because the copy would overwrite
        // them. They point at the stored object rather than at a copy, which is how the index the
        // pass writes becomes visible to the test.
        out.shadowMapIndex = &object.index;
        out.renderable = &object;
        return true;
    }
    // Called in two modes that must stay apart. While printing, it only describes the caster and
    // returns, so drawn records real draws alone and a test can tell a skipped redraw from a
    // repeated one.
    void RenderToShadowMap(const RenderShadowCaster& caster) override
    {
        // While the pass takes its print, a caster adds what it would draw
        // (here its position, or nothing it can vouch for) and draws nothing.
        if (Tav3dShadow::IsPrinting()) {
            // The character is ruled out before the cast, since its renderable is the address of
            // an int32_t and reading moving through it would be invalid.
            if (caster.renderable != &characterIndex && static_cast<Object*>(caster.renderable)->moving)
                Tav3dShadow::MarkPrintUnstable();
            // The position is all this fake puts in the print, so moving a caster changes what it
            // adds, while a change to any other field of a caster adds nothing different here.
            Tav3dShadow::AddToPrint(caster.position, sizeof caster.position);
            return;
        }
        // An object's name is its place in the vector, found by pointer subtraction: the second
        // element gives "object 1". This needs renderable to point into the vector's current
        // storage.
        drawn.push_back(caster.renderable == &characterIndex
                            ? std::string("character")
                            : "object " + std::to_string(static_cast<Object*>(caster.renderable) - objects.data()));
    }
    // Adds an object on the ground at (x, z), leaving its height at the caster's default. The
    // returned reference lets a test change one flag in the same statement, and stays valid only
    // while the vector does not reallocate.
    Object& Add(float x, float z)
    {
        Object& object = objects.emplace_back();
        object.caster.position[0] = x;
        object.caster.position[2] = z;
        return object;
    }

    RenderShadowCamera camera;
    bool hasCamera = true;
    RenderShadowCaster character;
    int32_t characterIndex = 7;
    bool hasCharacter = true;
    std::vector<Object> objects;
    // Names in the order drawn. It grows across passes, so a test that runs several must clear it
    // before each one.
    std::vector<std::string> drawn;
};

// Brings up the device, shadow maps and lighting on the recorder, but makes no shadow set. A test
// calls Start for that, which leaves room for testing the pass without one.
class RenderShadowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The limits and extensions are filled in before the device and shadow maps are set up, so
        // anything they ask GL for at start-up finds these answers. On OpenGL ES 2, depth textures
        // exist only through the extension named here.
        gl.integers[GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS] = 8;
        gl.integers[GL_MAX_VERTEX_ATTRIBS] = 16;
        gl.extensions = "GL_OES_depth_texture GL_OES_packed_depth_stencil";
        TavBackBufferDesc desc;
        desc.framebuffer = 1;
        desc.colourRenderbuffer = 2;
        desc.depthFormat = 66;
        TavGraphicsDevice::Initialise(desc);
        TavShadowMap::CreateResources();
        Tav3dLighting::Initialise();
        // The sun straight down, so a map's light camera sits above its
        // square's centre.
        const float down[4] = {0.0f, -1.0f, 0.0f, 0.0f};
        // Only light 0 is aimed. Centre relies on this direction: with a slanted sun the light
        // camera would stand to the side of the square's centre.
        for (int i = 0; i < 4; ++i)
            Tav3dLighting::GetLight(0).direction[i] = down[i];
        // Room for 16 objects keeps the references from Add, and the pointers given to the pass,
        // valid while a test adds up to that many. Clearing a vector does not give its capacity
        // back.
        objects.objects.reserve(16);
        objects.objects.clear();
        RenderShadow::SetScene(&objects);
    }
    void TearDown() override
    {
        // The scene and caster pointers are dropped before the rest is taken down. Casters
        // registered by a test are locals of its body, which has already ended when TearDown runs.
        RenderShadow::SetScene(nullptr);
        RenderShadow::SetMentorSceneCasters(nullptr);
        RenderShadow::SetKardavoCasters(nullptr);
        RenderShadow::Deinitialise();
        // The limit is not part of the shadow set, so it is put back to 0 here, or the next test's
        // maps would be capped too.
        RenderShadow::SetMapSideLimit(0);
        Tav3dInstance::SetCamera(nullptr);
        TavGraphicsDevice::ForgetRenderTargets();
        // Lighting, shadow map resources and device go in the reverse of the order SetUp made
        // them.
        Tav3dLighting::Deinitialise();
        TavShadowMap::ReleaseResources();
        TavGraphicsDevice::Shutdown();
    }
    // The defaults give a 512 map 0 and a 1024 map 1. The assertion at the end leaves only this
    // helper when it fails, so callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop the test
    // as well.
    void Start(int32_t deviceClass = 3, bool lowEnd = false)
    {
        RenderShadowSettings settings;
        settings.deviceClass = deviceClass;
        settings.lowEndDevice = lowEnd;
        // The pass puts its shader parameters in this block, so a test can look them up there by
        // name and compare pointers.
        settings.parameters = &block;
        RenderShadow::Initialise(settings);
        ASSERT_NE(RenderShadow::GetShadowSet(), nullptr);
    }
    // Camera at (x, 2, z), near plane 1, looking along -z (a half turn
    // about y).
    void LookDownMinusZ(float x, float z)
    {
        objects.camera.position[0] = x;
        objects.camera.position[1] = 2.0f;
        objects.camera.position[2] = z;
        // Stored as x, y, z, w. A half turn has sin 90 = 1 on its axis and cos 90 = 0 in w, and it
        // turns the camera's own forward, +z, into -z.
        const float q[4] = {0.0f, 1.0f, 0.0f, 0.0f};
        for (int i = 0; i < 4; ++i)
            objects.camera.orientation[i] = q[i];
        // The near plane sets where map 1's square begins: one unit ahead of the camera, so a
        // camera at z = 6 gives a near edge at z = 5.
        objects.camera.nearPlane = 1.0f;
    }
    // Returns the side of a map's square after checking it against the projection. An orthographic
    // view of width side fills the clip range of 2, so its x scale is 2 / side: a side of 16 gives
    // 0.125.
    float Side(int32_t map)
    {
        float centre[2];
        float side = 0.0f;
        RenderShadow::GetMapSquare(map, centre, &side);
        // The projection the light camera draws with says the same.
        EXPECT_NEAR(RenderShadow::GetShadowSet()->cascades[map].projection.rows[0][0], 2.0f / side, 1e-6f);
        return side;
    }
    // Gives the square's centre as (x, z) after checking it against the light camera's
    // translation, which is row 3 of its matrix. The null argument skips the side.
    void Centre(int32_t map, float out[2])
    {
        RenderShadow::GetMapSquare(map, out, nullptr);
        // The light looks straight down at the centre from 25 units up.
        const TavMatrix& camera = RenderShadow::GetShadowSet()->cascades[map].cameraMatrix;
        EXPECT_NEAR(camera.rows[3][0], out[0], 1e-4f);
        // The height is measured from the ground and not from the caster: the same 25 is expected
        // with the character at y = -1 and at y = 9.
        EXPECT_NEAR(camera.rows[3][1], 25.0f, 1e-4f);
        EXPECT_NEAR(camera.rows[3][2], out[1], 1e-4f);
    }

    TavGLRecorder gl;
    TavShaderParameterBlock block;
    FakeShadowScene objects;
};

// What the shaders see while a renderable's pass draws.
class ObservedRenderable : public GameRenderable {
public:
    // The base call comes first because it puts the settings in force. What is read afterwards is
    // what this renderable would be drawn with.
    void ApplyShadowSettings(int32_t pass) override
    {
        GameRenderable::ApplyShadowSettings(pass);
        seenSet = Tav3dShadow::GetActive();
        seenIndex = RenderShadow::GetShadowMapIndexParameter()->Element(0)[0];
    }
    Tav3dShadow* seenSet = nullptr;
    // No case uses index 99, so if this hook is not reached the comparison fails instead of
    // passing by chance.
    float seenIndex = 99.0f;
};

// The sizes are worked out from the arguments alone, so this test needs neither a device nor the
// fixture.
TEST(RenderShadowSizes, MapSizesFollowTheDeviceClass)
{
    struct Case {
        int32_t deviceClass;
        bool lowEnd;
        int32_t map0;
        int32_t map1;
    };
    // The low-end flag does not shrink class 0, which keeps 2560, while classes 1 and 6 with the
    // flag get 512 for both maps. Classes 3 and 4 without it are the rows where the two maps
    // differ.
    const Case cases[] = {
        {0, false, 2560, 2560}, {5, false, 2560, 2560}, {0, true, 2560, 2560}, {1, true, 512, 512},
        {6, true, 512, 512},    {3, false, 512, 1024},  {4, false, 512, 1024},
    };
    for (const Case& c : cases) {
        // Zeroed, so a size that is not written shows up as a mismatch.
        int32_t sizes[2] = {};
        RenderShadow::ChooseMapSizes(c.deviceClass, c.lowEnd, sizes);
        EXPECT_EQ(sizes[0], c.map0) << c.deviceClass << " " << c.lowEnd;
        EXPECT_EQ(sizes[1], c.map1) << c.deviceClass << " " << c.lowEnd;
    }
}

TEST_F(RenderShadowTest, InitialiseMakesTwoMapsWithTheirSettingsAndDeinitialiseTwiceIsSafe)
{
    ASSERT_NO_FATAL_FAILURE(Start(3, false));
    const Tav3dShadow* set = RenderShadow::GetShadowSet();
    ASSERT_NE(set->cascades[0].shadowMap, nullptr);
    ASSERT_NE(set->cascades[1].shadowMap, nullptr);
    EXPECT_EQ(set->cascades[0].shadowMap->width, 512);
    EXPECT_EQ(set->cascades[1].shadowMap->width, 1024);
    EXPECT_EQ(set->cascades[1].shadowMap->height, 1024);
    EXPECT_EQ(set->cascades[0].cullMode, 0);
    EXPECT_EQ(set->cascades[1].cullMode, 0);
    EXPECT_FLOAT_EQ(set->cascades[0].depthBias, -0.00025f);
    EXPECT_FLOAT_EQ(set->cascades[1].depthBias, -0.000575f);
    // The set has more cascade slots than the pass uses; those after the second stay without a
    // map.
    EXPECT_EQ(set->cascades[2].shadowMap, nullptr);
    RenderShadow::Deinitialise();
    EXPECT_EQ(RenderShadow::GetShadowSet(), nullptr);
    // The second call finds no set and must leave it that way.
    RenderShadow::Deinitialise();
    EXPECT_EQ(RenderShadow::GetShadowSet(), nullptr);
}

// A side limit caps each map the next Initialise makes (never raises one);
// 0 and below leave the device's sizes.
TEST_F(RenderShadowTest, ASideLimitCapsTheMapsTheNextInitialiseMakes)
{
    struct Case {
        int32_t deviceClass;
        int32_t limit;
        int32_t map0;
        int32_t map1;
    };
    // The cap works on each map by itself: a limit of 600 on class 3 leaves map 0 at 512 and cuts
    // map 1 from 1024 to 600. A limit of 1000 is used as it is, not rounded to a power of two.
    const Case cases[] = {
        {0, 0, 2560, 2560}, {0, 512, 512, 512}, {0, 1000, 1000, 1000}, {3, 600, 512, 600},
        {3, 4096, 512, 1024}, {0, -5, 2560, 2560},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "class " << c.deviceClass << ", limit " << c.limit);
        // Must come before Start, because the limit takes effect only when maps are made.
        RenderShadow::SetMapSideLimit(c.limit);
        ASSERT_NO_FATAL_FAILURE(Start(c.deviceClass, false));
        const Tav3dShadow* set = RenderShadow::GetShadowSet();
        EXPECT_EQ(set->cascades[0].shadowMap->width, c.map0);
        EXPECT_EQ(set->cascades[0].shadowMap->height, c.map0);
        EXPECT_EQ(set->cascades[1].shadowMap->width, c.map1);
        EXPECT_EQ(set->cascades[1].shadowMap->height, c.map1);
        // Each case begins with no maps, so the sizes seen come from its own limit.
        RenderShadow::Deinitialise();
    }
}

TEST_F(RenderShadowTest, ParametersStartAtZeroAndAnUnchangedWriteDoesNothing)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    TavShaderParameterInternal* index = RenderShadow::GetShadowMapIndexParameter();
    TavShaderParameterInternal* ambient = RenderShadow::GetShadowAmbientParameter();
    TavShaderParameterInternal* threshold = RenderShadow::GetShadowLMThresholdParameter();
    ASSERT_NE(index, nullptr);
    ASSERT_NE(ambient, nullptr);
    ASSERT_NE(threshold, nullptr);
    // Looking a name up again in the same block must return the very same parameter, or writes
    // through RenderShadow would not reach a shader that found it by name.
    EXPECT_EQ(index, TavShaderManager::GetParameter("g_shadowMapIndex", &block, nullptr));
    EXPECT_EQ(ambient, TavShaderManager::GetParameter("g_shadowAmbient", &block, nullptr));
    EXPECT_EQ(threshold, TavShaderManager::GetParameter("g_shadowLMThreshold", &block, nullptr));
    for (TavShaderParameterInternal* p : {index, ambient, threshold})
        EXPECT_EQ(p->Element(0)[0], 0.0f) << p->name;

    // The counter is compared with its value at this point, as the start-up writes may already
    // have raised it. Going from 0 to -1 adds one; writing -1 again adds nothing.
    const int32_t before = index->changeCounter;
    RenderShadow::SetShadowMapIndex(-1);
    EXPECT_EQ(index->Element(0)[0], -1.0f);
    EXPECT_EQ(index->changeCounter, before + 1);
    RenderShadow::SetShadowMapIndex(-1);
    EXPECT_EQ(index->changeCounter, before + 1);
    RenderShadow::SetShadowAmbient(0.55f);
    RenderShadow::SetShadowLMThreshold(0.25f);
    EXPECT_EQ(ambient->Element(0)[0], 0.55f);
    EXPECT_EQ(threshold->Element(0)[0], 0.25f);
}

TEST_F(RenderShadowTest, MapZeroGrowsWithTheCharactersHeightAndFollowsIt)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    LookDownMinusZ(0.0f, 6.0f);
    struct Case {
        float y;
        float side;
    };
    // The side runs linearly from 2.5 at height 0.58 to 5.5 at height 3.0 and is held at those
    // ends outside. At 1.79, halfway between, it is 2.5 + 0.5 * 3 = 4.0.
    const Case cases[] = {{-1.0f, 2.5f}, {0.58f, 2.5f}, {1.79f, 4.0f}, {3.0f, 5.5f}, {9.0f, 5.5f}};
    for (const Case& c : cases) {
        objects.character.position[0] = 3.0f;
        objects.character.position[1] = c.y;
        objects.character.position[2] = -2.0f;
        // Without this the character's name would pile up from case to case and the one-entry
        // check below would fail from the second on.
        objects.drawn.clear();
        RenderShadow::RenderShadowMaps();
        EXPECT_NEAR(Side(0), c.side, 1e-5f) << c.y;
        float centre[2];
        Centre(0, centre);
        EXPECT_FLOAT_EQ(centre[0], 3.0f);
        EXPECT_FLOAT_EQ(centre[1], -2.0f);
        EXPECT_EQ(objects.characterIndex, 0);
        EXPECT_EQ(objects.drawn, std::vector<std::string>{"character"});
    }
}

TEST_F(RenderShadowTest, MapOneCoversTheGroundInFrontOfTheCamera)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    // P = (0, 2, 5): the square reaches from P to the plane z = -11.
    LookDownMinusZ(0.0f, 6.0f);
    RenderShadow::RenderShadowMaps();
    // From z = 5 to z = -11 is 16, and half of that back from the near edge puts the centre at 5 -
    // 8 = -3. Sideways the square is centred on the camera's x.
    EXPECT_NEAR(Side(1), 16.0f, 1e-5f);
    float centre[2];
    Centre(1, centre);
    EXPECT_NEAR(centre[0], 0.0f, 1e-5f);
    EXPECT_NEAR(centre[1], -3.0f, 1e-5f);

    // Looking straight down there is no forward direction: the square is
    // centred on the camera.
    objects.camera.position[0] = 4.0f;
    objects.camera.position[2] = 1.0f;
    // A quarter turn about x, with sin 45 and cos 45, takes the forward axis from +z to -y.
    const float s = std::sqrt(0.5f);
    const float down[4] = {s, 0.0f, 0.0f, s};
    for (int i = 0; i < 4; ++i)
        objects.camera.orientation[i] = down[i];
    RenderShadow::RenderShadowMaps();
    // Looking down, the near plane offset changes only the height, so the point stays at z = 1 and
    // its distance to the plane z = -11 is 12.
    EXPECT_NEAR(Side(1), 12.0f, 1e-5f);
    Centre(1, centre);
    EXPECT_NEAR(centre[0], 4.0f, 1e-5f);
    EXPECT_NEAR(centre[1], 1.0f, 1e-5f);
}

TEST_F(RenderShadowTest, MapOnesSideStaysInItsRangeAtAndFarFromTheGroundPlane)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    struct Case {
        float cameraZ;
        float side;
    };
    // P.z = camera z - 1.
    const Case cases[] = {{-10.0f, RenderShadow::kMinGroundSide},
                          {-9.0f, RenderShadow::kMinGroundSide},
                          {500.0f, RenderShadow::kMaxGroundSide}};
    // At camera z = -10 the near edge lies exactly on the plane z = -11 and the distance is 0, at
    // -9 it is 1, and at 500 it is 510. The first two are raised to the minimum side and the last
    // is cut to the maximum.
    for (const Case& c : cases) {
        LookDownMinusZ(0.0f, c.cameraZ);
        RenderShadow::RenderShadowMaps();
        const float side = Side(1);
        EXPECT_FLOAT_EQ(side, c.side) << c.cameraZ;
        // An unclamped side of 0 would make the scale 2 / 0, which is infinite.
        EXPECT_TRUE(std::isfinite(RenderShadow::GetShadowSet()->cascades[1].projection.rows[0][0]));
        float centre[2];
        Centre(1, centre);
        // Clamping moves the far edge only. The near edge stays one unit in front of the camera,
        // so the centre is always half the clamped side beyond it.
        EXPECT_NEAR(centre[1], c.cameraZ - 1.0f - side / 2.0f, 1e-3f) << c.cameraZ;
    }
}

TEST_F(RenderShadowTest, ObjectsCastIntoMapOneOnlyInsideTheSquareWhenTheyMay)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    // Map 1 spans x in [-8, 8], z in [-11, 5].
    LookDownMinusZ(0.0f, 6.0f);
    // Placed inside map 1's square on purpose, so that its absence from that map is not merely due
    // to its position.
    objects.character.position[0] = 0.0f;
    objects.character.position[2] = 0.0f;
    objects.Add(0.0f, 0.0f);         // 0: casts
    objects.Add(8.0f, -11.0f);       // 1: on the corner: casts
    objects.Add(8.001f, 0.0f);       // 2: just outside
    objects.Add(0.0f, 5.001f);       // 3: just outside
    // This object and the next three stand well inside the square, so position cannot be what
    // keeps them out.
    objects.Add(1.0f, 1.0f).caster.castsShadow = false; // 4: "CastsShadow" false
    objects.Add(1.0f, 1.0f).caster.visible = false;     // 5
    objects.Add(1.0f, 1.0f).caster.ready = false;       // 6
    objects.Add(1.0f, 1.0f).hasRenderable = false;      // 7: untouched
    RenderShadow::RenderShadowMaps();
    // -1 means no map. Object 7 still has its starting 7 because GetObject refused it, while the
    // others that cast nothing were reset.
    const int32_t expected[] = {1, 1, -1, -1, -1, -1, -1, 7};
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(objects.objects[i].index, expected[i]) << "object " << i;
    // The character only into map 0, the objects only into map 1, in list
    // order.
    EXPECT_EQ(objects.characterIndex, 0);
    EXPECT_EQ(objects.drawn, (std::vector<std::string>{"character", "object 0", "object 1"}));
}

// Map 1 holds the same drawing while its casters would draw the same: it is
// neither cleared nor drawn again then, and is as soon as one moves, the
// camera moves its square, a caster leaves it, a caster moves on its own or
// a cut scene drew into the map meanwhile.
TEST_F(RenderShadowTest, MapOneIsDrawnAgainOnlyWhenWhatItsCastersDrawChanges)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    LookDownMinusZ(0.0f, 6.0f);
    objects.Add(0.0f, 0.0f);
    objects.Add(1.0f, -2.0f);
    class FixedCasters final : public RenderShadowFixedScene {
    public:
        // Leaves the casters at their defaults; returning true is enough to let the cut-scene pass
        // go ahead and use the maps.
        bool GetCasters(RenderShadowFixedCaster[2]) const override { return true; }
    } fixedCasters;
    RenderShadow::SetMentorSceneCasters(&fixedCasters);
    struct Step {
        const char* what;
        // Applied to the scene before the pass. The lambdas capture nothing, so they convert to
        // plain function pointers.
        void (*change)(FakeShadowScene&);
        bool redrawn;
    };
    // The steps build on one another and their order matters: each is compared with the drawing
    // the step before left. "it stopped" still redraws because the previous print was unstable and
    // cannot be matched, and only the step after it can reuse the map.
    const Step steps[] = {
        {"the first pass", [](FakeShadowScene&) {}, true},
        {"nothing changed", [](FakeShadowScene&) {}, false},
        {"still nothing", [](FakeShadowScene&) {}, false},
        {"an object moved", [](FakeShadowScene& s) { s.objects[1].caster.position[0] = 1.5f; }, true},
        {"it stands again", [](FakeShadowScene&) {}, false},
        {"the camera moved", [](FakeShadowScene& s) { s.camera.position[2] = 7.0f; }, true},
        {"an object hid", [](FakeShadowScene& s) { s.objects[0].caster.visible = false; }, true},
        {"it showed again", [](FakeShadowScene& s) { s.objects[0].caster.visible = true; }, true},
        {"a shape moving on its own", [](FakeShadowScene& s) { s.objects[0].moving = true; }, true},
        {"it still moves", [](FakeShadowScene&) {}, true},
        {"it stopped", [](FakeShadowScene& s) { s.objects[0].moving = false; }, true},
        {"and stays", [](FakeShadowScene&) {}, false},
        {"a cut scene drew the maps", [](FakeShadowScene&) { RenderShadow::RenderMentorSceneShadows(); }, true},
    };
    for (const Step& step : steps) {
        // The change runs before the list is cleared and the clears are counted, so drawing done
        // by the change itself, as in the cut-scene step, is not taken for the pass's own.
        step.change(objects);
        objects.drawn.clear();
        const size_t clearsBefore = gl.Count("glClear");
        RenderShadow::RenderShadowMaps();
        std::vector<std::string> expected = {"character"};
        // When no redraw is expected the loop ends at once and only the character remains.
        // Otherwise the visible objects follow in list order; here they all stay inside the
        // square.
        for (size_t i = 0; step.redrawn && i < objects.objects.size(); ++i)
            if (objects.objects[i].caster.visible)
                expected.push_back("object " + std::to_string(i));
        EXPECT_EQ(objects.drawn, expected) << step.what;
        // Map 0 is cleared each pass, map 1 only when it is drawn again.
        EXPECT_EQ(gl.Count("glClear") - clearsBefore, step.redrawn ? 2u : 1u) << step.what;
        // Both keep their casters' indices either way.
        EXPECT_EQ(objects.objects[1].index, 1) << step.what;
    }
}

TEST_F(RenderShadowTest, LightFlagsAreClearAfterEveryPass)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    LookDownMinusZ(0.0f, 6.0f);
    // One flag starts set and the other clear, so the pass has to leave both at 0 and not just
    // restore what it found.
    Tav3dLighting::GetLight(0).shadowFlag = 1;
    Tav3dLighting::GetLight(1).shadowFlag = 0;
    RenderShadow::RenderShadowMaps();
    EXPECT_EQ(Tav3dLighting::GetLight(0).shadowFlag, 0);
    EXPECT_EQ(Tav3dLighting::GetLight(1).shadowFlag, 0);

    // The cut-scene passes draw each fixed caster's instance (here none)
    // in its own square and leave the flags clear too.
    class TwoCasters final : public RenderShadowFixedScene {
    public:
        bool GetCasters(RenderShadowFixedCaster casters[2]) const override
        {
            // Caster 0 goes to map 0 and caster 1 to map 1. The height of 9 would give the
            // character's square a side of 5.5, but a fixed caster's side does not depend on
            // height: it is 2.0 here and 1.5 for the other.
            casters[0].position[0] = 2.0f;
            casters[0].position[1] = 9.0f;
            casters[1].position[2] = -3.0f;
            return true;
        }
    } twoCasters;
    RenderShadow::SetMentorSceneCasters(&twoCasters);
    // Now light 1 starts set, the opposite of the first half.
    Tav3dLighting::GetLight(1).shadowFlag = 1;
    RenderShadow::RenderMentorSceneShadows();
    float centre[2];
    float side = 0.0f;
    RenderShadow::GetMapSquare(0, centre, &side);
    EXPECT_FLOAT_EQ(side, 2.0f);
    EXPECT_FLOAT_EQ(centre[0], 2.0f);
    RenderShadow::GetMapSquare(1, centre, &side);
    EXPECT_FLOAT_EQ(side, 1.5f);
    EXPECT_FLOAT_EQ(centre[1], -3.0f);
    EXPECT_EQ(Tav3dLighting::GetLight(0).shadowFlag, 0);
    EXPECT_EQ(Tav3dLighting::GetLight(1).shadowFlag, 0);
}

// Start is deliberately not called, so there is no set. The indices must still go from 7 to -1, or
// a renderable would keep asking for a map that does not exist.
TEST_F(RenderShadowTest, WithoutAShadowSetEveryIndexIsStillResetAndNothingIsDrawn)
{
    LookDownMinusZ(0.0f, 6.0f);
    objects.Add(0.0f, 0.0f);
    RenderShadow::RenderShadowMaps();
    EXPECT_EQ(objects.objects[0].index, -1);
    EXPECT_EQ(objects.characterIndex, -1);
    EXPECT_TRUE(objects.drawn.empty());
    class Unasked final : public RenderShadowFixedScene {
    public:
        bool GetCasters(RenderShadowFixedCaster*) const override
        {
            ADD_FAILURE() << "no set: the comparison scene's casters are not asked for";
            return false;
        }
    } unasked;
    // The object is a local, so it is registered only around the one call that must not ask it.
    RenderShadow::SetKardavoCasters(&unasked);
    RenderShadow::RenderKardavoShadows();
    RenderShadow::SetKardavoCasters(nullptr);
}

TEST_F(RenderShadowTest, ARenderableSamplesTheMapThePassGaveItAndRenderablesTakeNoAmbient)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    ObservedRenderable renderable;
    // No two neighbouring cases share an index, so a value left over from the case before would
    // fail the check. With -1 the set is still made current, and only the index says that no map
    // applies.
    for (int32_t index : {1, 0, -1}) {
        renderable.shadowMapIndex = index;
        GameRenderable::RenderPass(&renderable, GameRenderable::kOpaquePass);
        EXPECT_EQ(renderable.seenSet, RenderShadow::GetShadowSet()) << index;
        EXPECT_FLOAT_EQ(renderable.seenIndex, static_cast<float>(index));
        // The set is current only while the renderable draws.
        EXPECT_EQ(Tav3dShadow::GetActive(), nullptr) << index;
    }
    // A non-zero value is written first, so the 0 checked at the end can only come from RenderAll
    // resetting it.
    RenderShadow::SetShadowAmbient(0.55f);
    GameRenderable::RenderAll();
    EXPECT_FLOAT_EQ(RenderShadow::GetShadowAmbientParameter()->Element(0)[0], 0.0f);
}

} // namespace

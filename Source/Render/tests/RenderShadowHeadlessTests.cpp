// The ground shadow map on a headless GL context, judged by the picture:
// a box standing still is drawn into the map once and kept, so its shadow
// must follow it the moment it is moved, hidden or stops casting, and must
// stay put on the ground while the camera, and with it the map's square,
// moves; a box that moves every picture casts beside it.

#include "HeadlessModelView.h"
#include "Renderable/GameRenderable.h"
#include "Shadow/RenderShadow.h"

#include "TavModelWriter.h"
#include "Tav3dShadow.h"
#include "Tav3dTestPointers.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using tav3dtest::DatabasePtr;
using tav3dtest::InstancePtr;

constexpr int kPictureSide = 64;
// The picture looks straight down on a square of the ground this wide
// centred on (kLookX, kLookZ): screen right is +x, screen up is -z.
constexpr float kExtent = 8.0f;
constexpr float kLookX = 0.0f;
constexpr float kLookZ = -6.0f;

// The boxes on the ground: the world objects of the shadow pass.
class BoxScene final : public RenderShadowScene {
public:
    bool GetCamera(RenderShadowCamera& out) override
    {
        out = camera;
        return true;
    }
    bool GetCharacter(RenderShadowCaster&) override { return false; }
    int32_t GetObjectCount() override { return static_cast<int32_t>(boxes.size()); }
    bool GetObject(int32_t index, RenderShadowCaster& out) override
    {
        GameRenderable& box = *boxes[static_cast<size_t>(index)];
        out = RenderShadowCaster();
        out.shadowMapIndex = &box.shadowMapIndex;
        out.castsShadow = box.castsShadow != 0;
        out.visible = box.visible != 0;
        out.ready = box.ready != 0;
        out.renderable = &box;
        for (int i = 0; i < 3; ++i)
            out.position[i] = box.GetMatrix().rows[3][i];
        return true;
    }
    void RenderToShadowMap(const RenderShadowCaster& caster) override
    {
        for (size_t i = 0; i < boxes.size(); ++i)
            draws[i] += boxes[i] == caster.renderable ? 1 : 0;
        static_cast<GameRenderable*>(caster.renderable)->RenderToShadowMap();
    }
    uint64_t GetShadowShape(const RenderShadowCaster& caster) override
    {
        return static_cast<const GameRenderable*>(caster.renderable)->ShadowShape();
    }

    RenderShadowCamera camera;
    std::vector<GameRenderable*> boxes;
    // How often each box was drawn into a map.
    int draws[2] = {};
};

class RenderShadowHeadlessTest : public HeadlessModelView<kPictureSide> {
protected:
    void SetUp() override
    {
        HeadlessModelView::SetUp();
        if (!m_started)
            return;
        if (TavShadowMap::GetMode() == TavShadowMap::kModeNone)
            GTEST_SKIP() << "no shadow map format";
        tavmodel::Model model;
        model.meshes.push_back(tavmodel::MakePlane("ground", 24.0f, 1.0f, -1));
        model.meshes.push_back(tavmodel::MakeCube("box", 1.0f, -1));
        for (int i = 0; i < 2; ++i) {
            tavmodel::Scene scene;
            scene.name = i == 0 ? "GROUND" : "BOX";
            scene.mesh = i;
            model.scenes.push_back(scene);
        }
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(tavmodel::WriteModel(model, &bytes, &error)) << error;
        Tav3dLoadError loadError;
        m_db.reset(Tav3dDatabase::CreateFromMemory(nullptr, "boxes.bof", bytes, Tav3dDatabase::kFlagPlainFile,
                                                   &loadError));
        ASSERT_TRUE(m_db) << loadError.text;
        m_ground.reset(m_db->CreateInstance(nullptr, "GROUND", 0));
        ASSERT_TRUE(m_ground);
        m_ground->worldMatrix.rows[3][2] = kLookZ;
        m_ground->UpdateRenderTransform();
        for (GameRenderable& box : m_boxes) {
            ASSERT_NE(box.AddInstance(m_db.get(), "BOX"), nullptr);
            m_scene.boxes.push_back(&box);
        }

        // The sun comes down at 45 degrees towards +x: a 1 m box's shadow
        // reaches 1 m past its +x side. Light 0 places the maps; light 1,
        // which samples map 1, lights the picture.
        const float s = std::sqrt(0.5f);
        const float direction[4] = {s, -s, 0.0f, 0.0f};
        for (int light = 0; light < 2; ++light)
            for (int i = 0; i < 4; ++i)
                Tav3dLighting::GetLight(light).direction[i] = direction[i];
        for (int c = 0; c < 3; ++c) {
            Tav3dLighting::GetLight(1).colour[c] = 0.5f;
            Tav3dLighting::GetAmbient()[c] = 0.25f;
        }
        Tav3dLighting::MarkChanged();
        m_lit = static_cast<int>(std::lround((0.25f + 0.5f * s) * 255));
        m_dark = static_cast<int>(std::lround(0.25f * 255));

        RenderShadow::SetMapSideLimit(256);
        RenderShadow::Initialise();
        ASSERT_NE(RenderShadow::GetShadowSet(), nullptr);
        RenderShadow::SetScene(&m_scene);
        // Map 1's square: 10 m from z = -1 to z = -11 in front of a camera
        // at z = 0 looking along -z.
        LookFrom(0.0f);
        m_ready = true;
    }
    void TearDown() override
    {
        if (m_started) {
            RenderShadow::SetScene(nullptr);
            RenderShadow::Deinitialise();
            RenderShadow::SetMapSideLimit(0);
            Tav3dShadow::SetReceiverCamera(nullptr);
            Tav3dShadow::SetActive(nullptr);
        }
        m_ground.reset();
        for (GameRenderable& box : m_boxes)
            while (Tav3dInstance* instance = box.GetFirstInstance(GameRenderable::kOpaquePass))
                box.DestroyInstance(instance);
        m_db.reset();
        HeadlessModelView::TearDown();
    }

    // The world camera at (x, 2, 0) looking along -z.
    void LookFrom(float x)
    {
        m_scene.camera.position[0] = x;
        m_scene.camera.position[1] = 2.0f;
        m_scene.camera.position[2] = 0.0f;
        const float q[4] = {0.0f, 1.0f, 0.0f, 0.0f};
        for (int i = 0; i < 4; ++i)
            m_scene.camera.orientation[i] = q[i];
        m_scene.camera.nearPlane = 1.0f;
    }
    // A box resting on the ground, centred on (x, z).
    void Place(GameRenderable& box, float x, float z)
    {
        const float position[4] = {x, 0.5f, z, 1.0f};
        const float rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        box.SetTransform(position, rotation);
    }

    // One picture as the world pass draws it: the maps for the picture's
    // camera, then the ground looked at from above with the game's shadow
    // set, light 1 taking map 1's shadow.
    void DrawPicture()
    {
        GameRenderable::UpdateAll(0.0f);
        Tav3dCamera camera;
        LookFromAbove(camera);
        Tav3dShadow::SetReceiverCamera(&camera);
        TavGraphicsDevice::BeginRenderBlock();
        RenderShadow::RenderShadowMaps();
        TavGraphicsDevice::EndRenderBlock();
        Tav3dShadow::SetReceiverCamera(nullptr);

        Tav3dLighting::GetLight(1).shadowFlag = 1;
        Tav3dLighting::MarkChanged();
        Tav3dInstance::SetCamera(&camera);
        TavGraphicsDevice::BeginRenderBlock();
        TavGraphicsDevice::SetRenderTarget(nullptr, TavGraphicsDevice::GetScreenTarget());
        TavGraphicsDevice::SetViewport(0, 0, kSide, kSide);
        TavGraphicsDevice::SetCullMode(0);
        TavGraphicsDevice::SetDepthTest(0);
        const float blue[4] = {0, 0, 1, 1};
        TavGraphicsDevice::ClearColour(blue);
        Tav3dShadow::SetActive(RenderShadow::GetShadowSet());
        m_ground->Render(0, Tav3dInstance::kOpaque);
        Tav3dShadow::SetActive(nullptr);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << Messages();
        glReadPixels(0, 0, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, m_pixels);
        TavGraphicsDevice::EndRenderBlock();
        Tav3dInstance::SetCamera(nullptr);
        Tav3dLighting::GetLight(1).shadowFlag = 0;
        Tav3dLighting::MarkChanged();
    }
    static void LookFromAbove(Tav3dCamera& camera)
    {
        const float eye[3] = {kLookX, 10, kLookZ}, right[3] = {1, 0, 0}, up[3] = {0, 0, -1}, look[3] = {0, -1, 0};
        LookAlong(camera, eye, right, up, look, kExtent);
    }
    // The red of the ground at (x, z) in the last picture.
    int GroundRed(float x, float z) const
    {
        const float perMetre = static_cast<float>(kSide) / kExtent;
        const int px = static_cast<int>(std::floor(kSide / 2 + (x - kLookX) * perMetre));
        const int py = static_cast<int>(std::floor(kSide / 2 + (kLookZ - z) * perMetre));
        return m_pixels[(py * kSide + px) * 4];
    }
    // Shaded just past the +x side of a box standing at (x, z), and lit
    // ground a little further on and on its other side.
    void ExpectShadowOfBoxAt(float x, float z, const char* what)
    {
        SCOPED_TRACE(what);
        EXPECT_NEAR(GroundRed(x + 1.0f, z), m_dark, 3) << "the shadow past the box's sunlit side";
        EXPECT_NEAR(GroundRed(x + 1.0f, z + 0.8f), m_lit, 3) << "the ground beside the shadow";
        EXPECT_NEAR(GroundRed(x + 1.8f, z), m_lit, 3) << "the ground past the shadow's end";
    }
    void ExpectNoShadowPastBoxAt(float x, float z, const char* what)
    {
        SCOPED_TRACE(what);
        EXPECT_NEAR(GroundRed(x + 1.0f, z), m_lit, 3) << "the ground where the box's shadow was";
    }

    DatabasePtr m_db;
    InstancePtr m_ground;
    GameRenderable m_boxes[2];
    BoxScene m_scene;
    int m_lit = 0;
    int m_dark = 0;
    bool m_ready = false;
};

} // namespace

TEST_F(RenderShadowHeadlessTest, AStillBoxsShadowFollowsItWhenItIsMovedHiddenOrStopsCasting)
{
    ASSERT_TRUE(m_ready);
    GameRenderable& still = m_boxes[0];
    GameRenderable& moving = m_boxes[1];
    Place(still, -2.0f, -4.0f);
    // The moving box takes a step along z every picture, to and fro.
    int steps = 0;
    float movingZ = -8.0f;
    const auto step = [&] {
        ++steps;
        movingZ = -8.0f - 0.25f * static_cast<float>(steps % 3);
        Place(moving, -1.5f, movingZ);
    };
    // The first pictures draw both; once the still box has held still it
    // comes from its kept drawing, drawn no more, and the moving box is
    // drawn over it every picture.
    for (int picture = 0; picture < 6; ++picture) {
        if (picture == 3)
            m_scene.draws[0] = m_scene.draws[1] = 0;
        step();
        DrawPicture();
        ExpectShadowOfBoxAt(-2.0f, -4.0f, "the still box");
        ExpectShadowOfBoxAt(-1.5f, movingZ, "the moving box");
    }
    EXPECT_EQ(m_scene.draws[0], 0) << "the still box, drawn again";
    EXPECT_EQ(m_scene.draws[1], 3) << "the moving box, once a picture";

    struct Step {
        const char* what;
        // The still box's place (it casts where it stands when shown).
        float x, z;
        bool shown;
        bool casts;
        // The world camera's x: the map's square moves with it.
        float cameraX;
    };
    const Step changes[] = {
        {"moved to another place", 1.0f, -5.0f, true, true, 0.0f},
        {"kept there", 1.0f, -5.0f, true, true, 0.0f},
        {"hidden", 1.0f, -5.0f, false, true, 0.0f},
        {"shown again", 1.0f, -5.0f, true, true, 0.0f},
        {"no longer casting", 1.0f, -5.0f, true, false, 0.0f},
        {"casting again", 1.0f, -5.0f, true, true, 0.0f},
        {"the camera moved a little", 1.0f, -5.0f, true, true, 0.5f},
        {"moved back, the camera too", -2.0f, -4.0f, true, true, 0.0f},
    };
    float lastX = -2.0f, lastZ = -4.0f;
    for (const Step& change : changes) {
        SCOPED_TRACE(change.what);
        Place(still, change.x, change.z);
        still.visible = change.shown ? 1 : 0;
        still.castsShadow = change.casts ? 1 : 0;
        LookFrom(change.cameraX);
        // Twice: the picture it is changed in and the next, when it is
        // still again and drawn from its keeping.
        for (int picture = 0; picture < 2; ++picture) {
            step();
            DrawPicture();
            if (change.shown && change.casts)
                ExpectShadowOfBoxAt(change.x, change.z, "the still box");
            else
                ExpectNoShadowPastBoxAt(change.x, change.z, "the still box");
            if (lastX != change.x || lastZ != change.z)
                ExpectNoShadowPastBoxAt(lastX, lastZ, "the still box's old place");
            ExpectShadowOfBoxAt(-1.5f, movingZ, "the moving box");
        }
        lastX = change.x;
        lastZ = change.z;
    }
}

// The Tumbo's face in the whole program, headless, read off the rendered
// frame: a poke on the head shuts its eyes (the lids' skin covers the dark
// of the pupils) and they open again. The frame is large (2048 x 1536) so
// that an eye white is a dozen pixels across in the game's view.
// TUMBO_FACE_PNG_DIR=folder keeps the frames looked at.

#include "GLContext.h"
#include "HeadlessDriver.h"
#include "HeadlessGame.h"
#include "TumboBody.h"
#include "PngWriter.h"

#include "CameraManager.h"
#include "CameraUtilities.h"
#include "Character/Tumbo/Emotion/InterestDirector.h"
#include "Character/Tumbo/Tumbo.h"
#include "GameRenderWiring.h"
#include "GameWorld.h"
#include "Interactions/InteractionCamera.h"
#include "PhysicsLayer/PhysicsRig.h"
#include "Renderable/GameRenderable.h"
#include "SR/Body.h"
#include "SR/Character.h"
#include "SR/Limb.h"
#include "Tav3dInstance.h"
#include "Tav3dSkeleton.h"
#include "VariationTracker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

namespace tumboface {

constexpr int kWidth = 2048;
constexpr int kHeight = 1536;

Tumbo* Player()
{
    return dynamic_cast<Tumbo*>(GameWorld::GetPlayerCharacter());
}

// The game runs 1/30 s frames, one every two 60 Hz refreshes.
void Frames(platform::shell::HeadlessDriver& driver, int frames)
{
    driver.Step(2 * frames);
}

bool Pixel(float x, float y, float z, platform::shell::Point* out)
{
    return tavtest::ScreenPixel(QMP::Vector3(x, y, z), kWidth, kHeight, out);
}

// The end part of a limb of the behaviour body (2: the head).
QMP::Vector3 LimbEnd(int32_t limb)
{
    return tavtest::LimbEnd(*Player(), limb);
}

// Where the drawn suit's eye (its "lf_pupilScale" or "rt_pupilScale" joint,
// the middle of the eye white) is on the screen, and how many pixels wide
// the eye white is.
struct EyeOnScreen {
    platform::shell::Point centre{};
    float width = 0.0f;
};
bool FindEye(CompositionPart* render, const char* joint, EyeOnScreen* out)
{
    GameRenderable* tumbo = GameRenderWiring::GetTumboRenderable(render);
    Tav3dInstance* instance = tumbo ? tumbo->GetFirstInstance(GameRenderable::kOpaquePass) : nullptr;
    Tav3dSkeletonInstance* skeleton = instance ? instance->skeletonInstance : nullptr;
    const int32_t index = skeleton ? skeleton->FindJoint(joint) : -1;
    if (index < 0)
        return false;
    const TavMatrix& local = skeleton->joints[static_cast<size_t>(index)].worldMatrix;
    const TavMatrix& world = instance->worldMatrix;
    float at[3];
    for (int c = 0; c < 3; ++c)
        at[c] = local.rows[3][0] * world.rows[0][c] + local.rows[3][1] * world.rows[1][c] +
                local.rows[3][2] * world.rows[2][c] + world.rows[3][c];
    // The eye white is 5 cm across.
    platform::shell::Point side;
    if (!Pixel(at[0], at[1], at[2], &out->centre) || !Pixel(at[0], at[1] + 0.025f, at[2], &side))
        return false;
    out->width = 2.0f * std::hypot(side.x - out->centre.x, side.y - out->centre.y);
    return true;
}

// The dark (pupil) pixels within the eye white's box around the eye: those
// under two thirds of the box's median brightness (the light tints the
// eye, so the measure is relative), their count and mean column. The box
// is mostly eye white when the eye is open and mostly lid when it is shut,
// so the median is theirs; the brightest pixel is not, as the rim light
// puts a few far brighter pixels on the eye's edge and would make the lid
// itself count as dark. The brows above are left out. A pixel's brightness
// is its brightest channel: the pupil is dark in all three, while the
// headband's red, which the box's upper corner takes in when the head
// tilts, is dark only in green and blue and is no pupil.
struct Dark {
    int count = 0;
    float column = 0.0f;
};
Dark DarkIn(const platform::gl::PixelImage& image, const EyeOnScreen& eye)
{
    Dark dark;
    const int half = static_cast<int>(std::ceil(0.5f * eye.width));
    const int cx = static_cast<int>(eye.centre.x), cy = static_cast<int>(eye.centre.y);
    auto brightness = [&image](int x, int y) {
        const uint32_t p = image.PixelAt(x, y);
        return static_cast<int>(std::max({p & 0xFF, (p >> 8) & 0xFF, (p >> 16) & 0xFF}));
    };
    auto inside = [&image](int x, int y) { return x >= 0 && y >= 0 && x < image.width && y < image.height; };
    std::vector<int> levels;
    for (int y = cy - half / 2; y <= cy + half; ++y)
        for (int x = cx - half; x <= cx + half; ++x)
            if (inside(x, y))
                levels.push_back(brightness(x, y));
    if (levels.empty())
        return dark;
    const auto middle = levels.begin() + static_cast<std::ptrdiff_t>(levels.size() / 2);
    std::nth_element(levels.begin(), middle, levels.end());
    const int median = *middle;
    for (int y = cy - half / 2; y <= cy + half; ++y)
        for (int x = cx - half; x <= cx + half; ++x)
            if (inside(x, y) && 3 * brightness(x, y) < 2 * median) {
                ++dark.count;
                dark.column += static_cast<float>(x);
            }
    if (dark.count)
        dark.column /= static_cast<float>(dark.count);
    return dark;
}

class TumboFaceGameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        game.Launch();
        ASSERT_TRUE(tavtest::StepUntilPlayable(game.Driver(), 400));
        ASSERT_NE(Player(), nullptr);
        // The Tumbo stands and the camera frames it.
        Frames(game.Driver(), 90);
    }
    void TearDown() override { game.App().Terminate(); }

    // The frame as drawn, kept under TUMBO_FACE_PNG_DIR when it is set.
    platform::gl::PixelImage Frame(const char* name)
    {
        platform::gl::PixelImage image;
        EXPECT_TRUE(tavtest::ReadPicture(image));
        if (const char* folder = std::getenv("TUMBO_FACE_PNG_DIR")) {
            std::string error;
            WritePng(std::string(folder) + "/" + name + ".png", image, error);
        }
        return image;
    }
    // The dark pixels of both eyes in the frame now.
    bool Eyes(const platform::gl::PixelImage& image, Dark out[2], EyeOnScreen eyes[2])
    {
        const char* joints[2] = {"lf_pupilScale", "rt_pupilScale"};
        for (int e = 0; e < 2; ++e) {
            if (!FindEye(game.RenderPart(), joints[e], &eyes[e]))
                return false;
            out[e] = DarkIn(image, eyes[e]);
        }
        return true;
    }
    // Until the Tumbo is between two of its own blinks, none due soon.
    bool WaitBetweenBlinks()
    {
        const InterestDirector& director = Player()->GetInterests();
        auto quiet = [&director] {
            return director.GetBlinkPhase() < 0.0f && director.GetTimeSinceBlink() > 0.3f &&
                   director.GetBlinkInterval() - director.GetTimeSinceBlink() > 1.0f;
        };
        for (int i = 0; i < 300 && !quiet(); ++i)
            Frames(game.Driver(), 1);
        return quiet();
    }

    tavtest::HeadlessGame game{{.pixelWidth = kWidth, .pixelHeight = kHeight, .overlay = false}};
};

TEST_F(TumboFaceGameTest, APokeOnTheHeadShutsItsEyesAndTheyOpenAgain)
{
    // Once the start scene has played, a touch reaction is due: the Tumbo
    // answers the first prod with one of its own. The poke looked at comes
    // after it, when none is due and the eyes answer at once.
    platform::shell::Point at;
    ASSERT_TRUE(VariationTracker::IsTouchReactionDue());
    const QMP::Vector3 chest = Player()->GetJointTracker(Tumbo::kTrackerSpineHi).GetPosition();
    ASSERT_TRUE(Pixel(chest.x, chest.y, chest.z, &at));
    game.Driver().TouchBegan(1, at);
    Frames(game.Driver(), 1);
    game.Driver().TouchEnded(1);
    Frames(game.Driver(), 2);
    ASSERT_FALSE(VariationTracker::IsTouchReactionDue()) << "the prod got no reaction";
    // The reaction played, the body settles: its chest still for a second
    // but for the idle's own sway (about 6 mm a third of a second).
    int calm = 0;
    for (int i = 0; i < 120 && calm < 3; ++i) {
        const QMP::Vector3 before = Player()->GetJointTracker(Tumbo::kTrackerSpineHi).GetPosition();
        Frames(game.Driver(), 10);
        const QMP::Vector3 after = Player()->GetJointTracker(Tumbo::kTrackerSpineHi).GetPosition();
        const float dx = after.x - before.x;
        const float dy = after.y - before.y;
        const float dz = after.z - before.z;
        calm = dx * dx + dy * dy + dz * dz < 0.008f * 0.008f ? calm + 1 : 0;
    }
    ASSERT_GE(calm, 3) << "the body never settled";

    ASSERT_TRUE(WaitBetweenBlinks());
    Dark open[2];
    EyeOnScreen eyes[2];
    ASSERT_TRUE(Eyes(Frame("open"), open, eyes));
    for (int e = 0; e < 2; ++e) {
        // An eye white a dozen pixels or more across, its pupil showing.
        ASSERT_GT(eyes[e].width, 10.0f) << e;
        ASSERT_GT(open[e].count, 6) << e;
    }
    const QMP::Vector3 head = LimbEnd(2);
    ASSERT_TRUE(Pixel(head.x, head.y, head.z, &at));
    InteractionCamera::TouchedLimb limb;
    ASSERT_TRUE(tavtest::GameCamera().GetTouchedLimb(at.x, at.y, &limb));
    ASSERT_EQ(limb.limbIndex, 2);
    game.Driver().TouchBegan(2, at);
    Frames(game.Driver(), 1);
    game.Driver().TouchEnded(2);
    // The tap is decided as the finger lifts; the lids come down within the
    // next frames and cover the pupils, and within a fifth of a second the
    // eyes are open again. The poke also throws the body up and back, so
    // the face is soon turned away and further off: the eyes are seen open
    // in the frames after the shut one, not only in the last.
    int fewest[2] = {open[0].count, open[1].count};
    int reopened[2] = {0, 0};
    for (int i = 0; i < 6; ++i) {
        Frames(game.Driver(), 1);
        Dark now[2];
        ASSERT_TRUE(Eyes(Frame(("blink" + std::to_string(i)).c_str()), now, eyes));
        for (int e = 0; e < 2; ++e) {
            if (now[e].count < fewest[e]) {
                fewest[e] = now[e].count;
                reopened[e] = 0;
            }
            reopened[e] = std::max(reopened[e], now[e].count);
        }
    }
    for (int e = 0; e < 2; ++e) {
        EXPECT_LE(fewest[e], open[e].count / 4) << e << ": " << open[e].count << " dark pixels open";
        EXPECT_GT(reopened[e], open[e].count / 2) << e << ": " << open[e].count << " dark pixels open";
    }
}

} // namespace tumboface

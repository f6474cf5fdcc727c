// The Tumbo's face on a suit's skeleton: the pupils, lids, brows and mouth
// joints take the local transforms the mind's outputs ask for, a model
// without them is left alone, and on the shipped suit drawn front-on a blink
// covers the pupils with skin and a look aside moves them across the eyes.

#include "HeadlessModelView.h"
#include "Renderable/RenderObject/CharacterFace.h"
#include "Renderable/RenderObject/GameRenderCharacter.h"
#include "Renderable/RenderObject/GameRenderJointMapping.h"
#include "Tav3dCamera.h"
#include "Tav3dDatabase.h"
#include "Tav3dInstance.h"
#include "Tav3dSkeleton.h"
#include "Tav3dTestPointers.h"
#include "TavModelWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using tav3dtest::DatabasePtr;
using tav3dtest::InstancePtr;

constexpr float kLidOpen = 0.06f; // the lids' bind height: drawn open

// A head with the eight face joints under it (lids at their open scale),
// optionally without one of them.
InstancePtr MakeHead(DatabasePtr& db, const char* leaveOut = nullptr)
{
    tavmodel::Model model;
    tavmodel::Scene scene;
    scene.name = "ENVIRONMENT";
    tavmodel::Joint head;
    head.name = "head";
    head.translation[1] = 1.0f;
    scene.skeleton.push_back(head);
    for (const char* name : CharacterFace::kJointNames) {
        if (leaveOut && std::string(name) == leaveOut)
            continue;
        tavmodel::Joint joint;
        joint.name = name;
        joint.parent = 0;
        joint.translation[0] = name[0] == 'l' ? 0.03f : -0.03f;
        joint.translation[2] = 0.1f;
        if (std::string(name).find("Lid") != std::string::npos)
            joint.scale[1] = kLidOpen;
        scene.skeleton.push_back(joint);
    }
    model.scenes = {scene};
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(tavmodel::WriteModel(model, &bytes, &error)) << error;
    Tav3dLoadError loadError;
    db.reset(Tav3dDatabase::CreateFromMemory(nullptr, "head.bof", bytes, Tav3dDatabase::kFlagPlainFile, &loadError));
    if (!db)
        return nullptr;
    return InstancePtr(db->CreateInstance(nullptr, "ENVIRONMENT", 0));
}

const Tav3dJointInstance& Joint(const Tav3dInstance& instance, const char* name)
{
    const Tav3dSkeletonInstance& skeleton = *instance.skeletonInstance;
    return skeleton.joints[static_cast<size_t>(skeleton.FindJoint(name))];
}

// How far the joint's own x axis points up after its turn (sin of its roll).
float RollUp(const Tav3dInstance& instance, const char* name)
{
    const float* x = Joint(instance, name).worldMatrix.rows[0];
    return x[1] / std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
}

TEST(CharacterFaceTest, FaceJointsTakeTheLookTheBlinkAndTheEmotionsFace)
{
    DatabasePtr db;
    InstancePtr head = MakeHead(db);
    ASSERT_TRUE(head);
    CharacterFace face;
    ASSERT_TRUE(face.Bind(head.get()));
    const float nan = std::numeric_limits<float>::quiet_NaN();

    struct Case {
        const char* name;
        GameRenderFace in;
        float pupilX;   // the left pupil's move from its bind place (x, y)
        float pupilY;
        float lid;      // the left lid's height factor (1 shut)
        float browY;    // the left brow's move up
        float browRoll; // the left brow's outer end up (+) or down; the right one mirrors it
        float mouthRoll;
        float eye = 1.0f; // the eyes' height factor (shut 0.05)
    };
    const Case cases[] = {
        {"at rest", {}, 0, 0, kLidOpen, 0, 0, 0},
        // Looking to its right (-x) and down, full and at half weight.
        {"look right and down", {.eyeLR = 1, .eyeUD = 1, .eyeWeight = 1}, -0.009f, -0.010f, kLidOpen, 0, 0, 0},
        {"look left at half weight", {.eyeLR = -1, .eyeWeight = 0.5f}, 0.0045f, 0, kLidOpen, 0, 0, 0},
        {"the look without its weight", {.eyeLR = 1, .eyeUD = -1}, 0, 0, kLidOpen, 0, 0, 0},
        {"blink shut", {.blink = 1}, 0, 0, 1, 0, 0, 0, 0.05f},
        {"blink half", {.blink = 0.5f}, 0, 0, 0.5f * (1 + kLidOpen), 0, 0, 0, 0.525f},
        // Anger: a V of brows pulled down, a glare, a frown.
        {"anger", {.currentEmotion = 0, .nextEmotion = 0, .intensity = 1}, 0, 0, 4 * kLidOpen, -0.008f,
         std::sin(0.5f), std::sin(-0.45f)},
        // A prod's stirring (intensity 0.35) at 70 % of the full face.
        {"a little anger", {.currentEmotion = 0, .nextEmotion = 0, .intensity = 0.35f}, 0, 0,
         kLidOpen * (1 + 0.7f * 3), -0.0056f, std::sin(0.35f), std::sin(-0.315f)},
        {"surprise", {.currentEmotion = 4, .nextEmotion = 4, .intensity = 1}, 0, 0, 0.2f * kLidOpen, 0.012f, 0, 0},
        // Half-way from anger to surprise: half of each.
        {"anger to surprise", {.currentEmotion = 0, .nextEmotion = 4, .crossFade = 0.5f, .intensity = 1}, 0, 0,
         kLidOpen * (1 + 0.5f * 3 - 0.5f * 0.8f), 0.002f, std::sin(0.25f), std::sin(-0.225f)},
        // A blink shuts even the surprised wide-open lids.
        {"surprised blink", {.blink = 1, .currentEmotion = 4, .nextEmotion = 4, .intensity = 1}, 0, 0, 1, 0.012f, 0,
         0, 0.05f},
        {"an emotion without a face", {.currentEmotion = 1, .nextEmotion = 2, .intensity = 1}, 0, 0, kLidOpen, 0, 0, 0},
        {"no emotion yet", {.currentEmotion = -1, .nextEmotion = -1}, 0, 0, kLidOpen, 0, 0, 0},
        {"not numbers", {.eyeLR = nan, .eyeUD = 1, .eyeWeight = nan, .blink = nan, .currentEmotion = 0,
                         .intensity = nan},
         0, 0, kLidOpen, 0, 0, 0},
        {"out of range", {.eyeLR = 5, .eyeWeight = 3, .blink = 2}, -0.009f, 0, 1, 0, 0, 0, 0.05f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        face.Pose(head.get(), c.in);
        head->skeletonInstance->UpdateWorldTransforms();
        const Tav3dJointInstance& pupil = Joint(*head, "lf_pupil");
        const Tav3dJointInstance& otherPupil = Joint(*head, "rt_pupil");
        EXPECT_NEAR(pupil.translation[0], 0.03f + c.pupilX, 1e-6f);
        EXPECT_NEAR(pupil.translation[1], c.pupilY, 1e-6f);
        EXPECT_NEAR(pupil.translation[2], 0.1f, 1e-6f);
        // Both eyes look the same way.
        EXPECT_NEAR(otherPupil.translation[0], -0.03f + c.pupilX, 1e-6f);
        EXPECT_NEAR(otherPupil.translation[1], c.pupilY, 1e-6f);
        for (const char* lid : {"lf_upperLid", "rt_upperLid"}) {
            EXPECT_NEAR(Joint(*head, lid).scale[1], c.lid, 1e-5f) << lid;
            EXPECT_NEAR(Joint(*head, lid).scale[0], 1.0f, 1e-6f) << lid;
        }
        for (const char* eye : {"lf_eye", "rt_eye"})
            EXPECT_NEAR(Joint(*head, eye).scale[1], c.eye, 1e-5f) << eye;
        EXPECT_NEAR(Joint(*head, "lf_brow").translation[1], c.browY, 1e-6f);
        EXPECT_NEAR(Joint(*head, "rt_brow").translation[1], c.browY, 1e-6f);
        EXPECT_NEAR(RollUp(*head, "lf_brow"), c.browRoll, 1e-5f);
        EXPECT_NEAR(RollUp(*head, "rt_brow"), -c.browRoll, 1e-5f);
        EXPECT_NEAR(RollUp(*head, "lf_mouth"), c.mouthRoll, 1e-5f);
        EXPECT_NEAR(RollUp(*head, "rt_mouth"), -c.mouthRoll, 1e-5f);
        for (const char* name : CharacterFace::kJointNames)
            EXPECT_TRUE(Joint(*head, name).flags & GameRenderJointMapping::kLocalTransformSet) << name;
    }
}

TEST(CharacterFaceTest, AModelWithoutEveryFaceJointKeepsItsBuiltFace)
{
    for (const char* missing : CharacterFace::kJointNames) {
        SCOPED_TRACE(missing);
        DatabasePtr db;
        InstancePtr head = MakeHead(db, missing);
        ASSERT_TRUE(head);
        CharacterFace face;
        EXPECT_FALSE(face.Bind(head.get()));
        EXPECT_FALSE(face.IsBound());
        face.Pose(head.get(), {.eyeLR = 1, .eyeWeight = 1, .blink = 1});
        EXPECT_NEAR(Joint(*head, "head").translation[1], 1.0f, 1e-6f);
        const char* pupil = std::string(missing) == "lf_pupil" ? "rt_pupil" : "lf_pupil";
        EXPECT_NEAR(std::fabs(Joint(*head, pupil).translation[0]), 0.03f, 1e-6f);
        const char* lid = std::string(missing) == "lf_upperLid" ? "rt_upperLid" : "lf_upperLid";
        EXPECT_NEAR(Joint(*head, lid).scale[1], kLidOpen, 1e-6f);
    }
    CharacterFace face;
    EXPECT_FALSE(face.Bind(nullptr));
    face.Pose(nullptr, {});
}

// The shipped suit's head from the front, its eyes filling the view.
constexpr int kFaceSide = 96;

class CharacterFaceHeadlessTest : public HeadlessModelView<kFaceSide> {
protected:
    // Draws the suit posed with the face and counts the dark (pupil and
    // brow) pixels of each eye's box: their count and mean column.
    struct Eye {
        int dark = 0;
        float column = 0.0f;
    };
    void Draw(Tav3dInstance& suit, const CharacterFace& face, const GameRenderFace& in)
    {
        face.Pose(&suit, in);
        suit.skeletonInstance->UpdateWorldTransforms();
        DrawFront(suit, Tav3dInstance::kOpaque);
    }
    // The dark pixels of the box around an eye's world centre (x, y metres)
    // up to half an eye white's width either side and its height below the
    // centre, the brows above left out.
    Eye DarkIn(float x, float y) const
    {
        Eye eye;
        const int cx = Column(x), cy = Row(y);
        const int half = static_cast<int>(0.025f / kExtent * kFaceSide);
        const int below = static_cast<int>(0.03f / kExtent * kFaceSide);
        for (int py = cy - below; py <= cy + half / 2; ++py)
            for (int px = cx - half; px <= cx + half; ++px) {
                const uint8_t* p = m_pixels + (py * kFaceSide + px) * 4;
                if (p[0] < 80 && p[1] < 80 && p[2] < 80) {
                    ++eye.dark;
                    eye.column += static_cast<float>(px);
                }
            }
        if (eye.dark)
            eye.column /= static_cast<float>(eye.dark);
        return eye;
    }
    int Column(float x) const { return kFaceSide / 2 + static_cast<int>(std::floor((x - m_centre[0]) / kExtent * kFaceSide)); }
    int Row(float y) const { return kFaceSide / 2 + static_cast<int>(std::floor((y - m_centre[1]) / kExtent * kFaceSide)); }

    static constexpr float kExtent = 0.2f;
    float m_centre[2] = {};
};

TEST_F(CharacterFaceHeadlessTest, OnTheShippedSuitABlinkCoversThePupilsAndALookAsideMovesThem)
{
    Tav3dMaterialRenderer* renderer =
        Tav3dMaterialsRenderManager::CreateRendererFromFile("Media/Shaders/Tumbo/TumboSuit.json");
    ASSERT_NE(renderer, nullptr);
    {
        TavFile::SetResourceDirectory(TAV_BUNDLE_DIR);
        Tav3dLoadError loadError;
        tav3dtest::DatabasePtr db(
            Tav3dDatabase::Create(nullptr, "Media/Characters/Tumbo/SK_Tumbo_Suit01.bof", 0, &loadError));
        TavFile::SetResourceDirectory(TAV_CONTENT_DIR);
        ASSERT_TRUE(db) << loadError.text;
        tav3dtest::InstancePtr suit(db->CreateInstance(nullptr, GameRenderCharacter::kSuitNode, 0));
        ASSERT_TRUE(suit);
        CharacterFace face;
        ASSERT_TRUE(face.Bind(suit.get()));
        const TavMatrix& left = Joint(*suit, "lf_pupilScale").worldMatrix;
        const TavMatrix& right = Joint(*suit, "rt_pupilScale").worldMatrix;
        const float eyes[2][2] = {{left.rows[3][0], left.rows[3][1]}, {right.rows[3][0], right.rows[3][1]}};
        m_centre[0] = 0.5f * (eyes[0][0] + eyes[1][0]);
        m_centre[1] = 0.5f * (eyes[0][1] + eyes[1][1]);

        Tav3dCamera camera;
        LookFromFront(&camera, m_centre[0], m_centre[1], kExtent);

        Draw(*suit, face, {});
        Eye open[2];
        for (int e = 0; e < 2; ++e) {
            open[e] = DarkIn(eyes[e][0], eyes[e][1]);
            // A pupil about 2 cm by 3 cm: a few dozen pixels at this size.
            EXPECT_GT(open[e].dark, 20) << e << Messages();
        }
        // Shut, the skin of the lid covers them.
        Draw(*suit, face, {.blink = 1});
        for (int e = 0; e < 2; ++e)
            EXPECT_LT(DarkIn(eyes[e][0], eyes[e][1]).dark, open[e].dark / 10) << e;
        // Looking to its right, the pupils move to the view's left: the
        // character faces the camera.
        Draw(*suit, face, {.eyeLR = 1, .eyeWeight = 1});
        for (int e = 0; e < 2; ++e) {
            const Eye aside = DarkIn(eyes[e][0], eyes[e][1]);
            EXPECT_GT(aside.dark, open[e].dark / 2) << e;
            EXPECT_LT(aside.column, open[e].column - 2.0f) << e;
        }
        EXPECT_TRUE(NothingReported()) << Messages();
    }
    Tav3dMaterialsRenderManager::DestroyRenderer(renderer);
}

} // namespace

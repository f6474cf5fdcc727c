// The bag's and the mat's characters on the bundle's Sandbag and trampoline
// networks: the bag's idle state shows it at rest or leaning the way it
// swings, and a bag whose network did not load still swings; the mat's rig
// gives the trampoline its 17 mat joints, whose sag the trampoline writes
// into the network's output.

#include "PunchBag/PunchBag.h"
#include "PunchBag/PunchBagCharacter.h"
#include "Trampoline/Trampoline.h"
#include "Trampoline/TrampolineCharacter.h"
#include "TrainingItemWorld.h"

#include "AnimNetworkInstance.h"
#include "GameAnimNetworkTypeManager.h"
#include "TavFile.h"
#include "TavKinetra.h"

#include "KR/AnimRigDef.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

namespace pp = platform::physics;

constexpr float kFrame = 1.0f / 30.0f;

class TrainingCharacterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TavFile::SetResourceDirectory(TAV_BUNDLE_DIR);
        TavFile::InitialiseFileSystem();
        TavKinetra::Initialise(nullptr);
        TavKinetra::CreatePhysicsScene();
        m_networkTypes.UnbindAll();
        ASSERT_EQ(TavKinetra::LoadNetworkDefinitions(m_networkTypes), 0);
    }
    void TearDown() override
    {
        TavKinetra::UnloadNetworkDefinitions();
        TavKinetra::Shutdown();
        TavFile::ShutdownFileSystem();
    }
    static void Frame(Character& character)
    {
        character.UpdatePrePhysics(kFrame);
        character.UpdatePostPhysics(kFrame);
    }
    // The rotation of the bag's rig joint "Object" (below the rig's root)
    // in the last pose.
    static const float* ObjectRotation(const Character& character)
    {
        const AnimNetworkInstance* network = character.GetNetworkInstance();
        const uint32_t joint = network->GetRig()->getBoneIndexFromName("Object");
        EXPECT_LT(joint, network->GetBoneCount());
        return network->GetLocalOrientations() + 4 * joint;
    }

    // The game's network types, as the program's engine holds them.
    GameAnimNetworkTypeManager m_networkTypes;
};

TEST_F(TrainingCharacterTest, TheBagRestsInItsIdleStateAndLeansTheWayItSwings)
{
    EXPECT_EQ(PunchBagCharacter::Create(nullptr), nullptr);
    PunchBagCharacter* bag =
        PunchBagCharacter::Create(TavKinetra::GetNetworkDefinition(PunchBagCharacter::kNetworkType));
    ASSERT_NE(bag, nullptr);
    ASSERT_NE(bag->GetNetworkInstance(), nullptr);
    Frame(*bag);
    EXPECT_TRUE(bag->IsIdle());
    EXPECT_TRUE(bag->IsNodeActive("Idle|Sandbag"));
    EXPECT_FALSE(bag->IsNodeActive("Nothing|Here"));

    // Each direction of swing leans the bag's bottom behind it: about x for
    // a swing along z, about z for one along x (the lean clips turn by 0.2).
    const struct {
        float angle;
        const char* clip;
        int axis;
        float sign;
    } swings[] = {
        {0.0f, "Idle|Sandbag_punch_front", 0, 1.0f},
        {170.0f, "Idle|Sandbag_punch_back", 0, -1.0f},
        {80.0f, "Idle|Sandbag_punch_left", 2, 1.0f},
        {-100.0f, "Idle|Sandbag_punch_right", 2, -1.0f},
    };
    for (const auto& swing : swings) {
        bag->SetSwing(swing.angle, 0.6f);
        Frame(*bag);
        EXPECT_TRUE(bag->IsIdle()) << swing.clip;
        EXPECT_TRUE(bag->IsNodeActive(swing.clip)) << swing.clip;
        EXPECT_FLOAT_EQ(bag->GetSwingAngle(), swing.angle);
        const float* q = ObjectRotation(*bag);
        EXPECT_NEAR(q[swing.axis], swing.sign * std::sin(0.1f), 0.01f) << swing.clip;
        EXPECT_NEAR(q[2 - swing.axis], 0.0f, 1e-3f) << swing.clip;
    }
    // Nearly at rest it hangs straight again.
    bag->SetSwing(90.0f, 0.05f);
    Frame(*bag);
    EXPECT_TRUE(bag->IsNodeActive("Idle|Sandbag"));
    EXPECT_NEAR(ObjectRotation(*bag)[3], 1.0f, 1e-4f);
    PunchBagCharacter::Destroy(bag);
    PunchBagCharacter::Destroy(nullptr);
}

TEST_F(TrainingCharacterTest, TheMatRigGivesTheTrampolineItsJointsAndTheSagReachesTheNetwork)
{
    TrampolineCharacter* mat =
        TrampolineCharacter::Create(TavKinetra::GetNetworkDefinition(TrampolineCharacter::kNetworkType));
    ASSERT_NE(mat, nullptr);
    const std::vector<QMP::Vector3> bones = mat->GetBindTranslations();
    ASSERT_EQ(bones.size(), 18u); // the root and the 17 mat joints
    int32_t atRest = 0;
    for (const QMP::Vector3& bone : bones)
        atRest += bone.x > 0.39f && bone.x < 0.41f ? 1 : 0;
    EXPECT_EQ(atRest, 17);
    float out[3];
    mat->SetJointPosition(3, 0.3f, 0.1f, 0.2f);
    ASSERT_TRUE(mat->GetJointPosition(3, out));
    EXPECT_FLOAT_EQ(out[0], 0.3f);
    EXPECT_FLOAT_EQ(out[2], 0.2f);
    EXPECT_FALSE(mat->GetJointPosition(18, out));
    mat->SetJointPosition(18, 1.0f, 1.0f, 1.0f); // outside the rig: ignored
    TrampolineCharacter::Destroy(mat);

    // A trampoline (no body here) plays the network and finds the joints in
    // its rig; a push at the centre sags the middle joint by the full 0.15
    // in the network's output, the outer ones not at all.
    TrainingItemWorld world;
    auto trampoline = std::make_unique<Trampoline>(nullptr, world);
    ASSERT_NE(trampoline->GetCharacter(), nullptr);
    ASSERT_EQ(trampoline->GetMatJoints().size(), 17u);
    const Trampoline::MatJoint& centre = trampoline->GetMatJoints()[0];
    EXPECT_FLOAT_EQ(centre.planeX, 0.0f);
    EXPECT_FLOAT_EQ(centre.planeZ, 0.0f);
    trampoline->BeginBounce(1.0f, 0.5f, pp::Vec3{0.0f, 0.0f, 0.0f});
    trampoline->Update(kFrame);
    ASSERT_TRUE(trampoline->GetCharacter()->GetJointPosition(centre.jointIndex, out));
    EXPECT_NEAR(out[0], Trampoline::kMatRestHeight - 0.15f, 1e-5f);
    for (const Trampoline::MatJoint& joint : trampoline->GetMatJoints()) {
        ASSERT_TRUE(trampoline->GetCharacter()->GetJointPosition(joint.jointIndex, out));
        EXPECT_FLOAT_EQ(out[1], -joint.planeX);
        EXPECT_FLOAT_EQ(out[2], joint.planeZ);
        if (std::hypot(joint.planeX, joint.planeZ) >= trampoline->GetInnerRadius())
        {
            EXPECT_FLOAT_EQ(out[0], Trampoline::kMatRestHeight);
        }
    }
    // The mat rings back up half a period later.
    for (int i = 0; i < 8; ++i)
        trampoline->Update(kFrame);
    ASSERT_TRUE(trampoline->GetCharacter()->GetJointPosition(centre.jointIndex, out));
    EXPECT_GT(out[0], Trampoline::kMatRestHeight);
}

} // namespace

// The cut scenes' figures on the bundle's own cut-scene networks and models:
// the Tumbo's copy on the player's suit model, the mentor on its own.

#include "NIS/NISCharacter.h"
#include "NIS/NISTumbo.h"

#include "AnimNetworkIdsBumbloTumboNIS.h"
#include "AnimNetworkIdsMentor.h"
#include "AnimNetworkInstance.h"
#include "Customisation.h"
#include "GameAnimNetworkTypeManager.h"
#include "Renderable/RenderObject/GameRenderJointMapping.h"
#include "Tav3dDatabase.h"
#include "Tav3dInstance.h"
#include "Tav3dSkeleton.h"
#include "TavFile.h"
#include "TavKinetra.h"

#include "AnimNetworkDef.h"
#include "KR/Network.h"
#include "KR/NetworkDef.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

constexpr float kFrame = 1.0f / 30.0f;

class NISCharacterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TavFile::SetResourceDirectory(TAV_BUNDLE_DIR);
        TavFile::InitialiseFileSystem();
        TavKinetra::Initialise(nullptr);
        TavKinetra::CreatePhysicsScene();
        m_networkTypes.UnbindAll();
        ASSERT_EQ(TavKinetra::LoadNetworkDefinitions(m_networkTypes), 0);
        m_suit = Tav3dDatabase::Create(nullptr, "Media/Characters/Tumbo/SK_Tumbo_Suit01.bof",
                                       Tav3dDatabase::kFlagNoDevice);
        m_mentor = Tav3dDatabase::Create(nullptr, "Media/Characters/Mentor/SK_Mentor.bof", Tav3dDatabase::kFlagNoDevice);
        ASSERT_NE(m_suit, nullptr);
        ASSERT_NE(m_mentor, nullptr);
    }
    void TearDown() override
    {
        NISTumbo::SetJointMappingOverride(nullptr);
        GameRenderJointMapping::Destroy(m_mapping);
        Tav3dDatabase::Destroy(m_suit);
        Tav3dDatabase::Destroy(m_mentor);
        TavKinetra::UnloadNetworkDefinitions();
        TavKinetra::Shutdown();
        TavFile::ShutdownFileSystem();
    }

    static AnimNetworkDef* Network(int32_t type) { return TavKinetra::GetNetworkDefinition(type); }

    // The Tumbo's copy posed through a mapping of its own rig onto the suit,
    // standing in for the world Tumbo's renderer.
    NISTumbo* MakeTumbo()
    {
        NISTumbo* tumbo = NISTumbo::Create(m_suit, Network(GameAnimNetworkTypeManager::kCutSceneCharacter), 0);
        if (tumbo && !m_mapping) {
            m_mapping = GameRenderJointMapping::Create(tumbo->GetNetworkInstance(), m_suit, tumbo->GetInstance());
            NISTumbo::SetJointMappingOverride(m_mapping);
        }
        return tumbo;
    }

    Tav3dDatabase* m_suit = nullptr;
    Tav3dDatabase* m_mentor = nullptr;
    GameRenderJointMapping* m_mapping = nullptr;

    // The game's network types, as the program's engine holds them.
    GameAnimNetworkTypeManager m_networkTypes;
};

const Tav3dJointInstance& Joint(const Tav3dInstance& instance, const char* name)
{
    const int32_t index = instance.skeletonInstance->FindJoint(name);
    EXPECT_GE(index, 0) << name;
    return instance.skeletonInstance->joints[static_cast<size_t>(index < 0 ? 0 : index)];
}

} // namespace

// Its start and end parameters land in the network, and the chosen start and
// then the chosen end play.
TEST_F(NISCharacterTest, TheTumboPlaysTheStartAndEndItIsGiven)
{
    NISTumbo* tumbo = MakeTumbo();
    ASSERT_NE(tumbo, nullptr);
    AnimNetworkInstance* network = tumbo->GetNetworkInstance();
    ASSERT_NE(network, nullptr);
    tumbo->SetControlParameters(2.0f, 5.0f);
    EXPECT_FLOAT_EQ(network->GetControlParameterFloat(AnimNetworkIds::BumbloTumboNISNode_ControlParameters_startAnim),
                    2.0f);
    EXPECT_FLOAT_EQ(network->GetControlParameterFloat(AnimNetworkIds::BumbloTumboNISNode_ControlParameters_endAnim),
                    5.0f);
    tumbo->SetControlParameter(3.0f);
    EXPECT_FLOAT_EQ(network->GetControlParameterFloat(AnimNetworkIds::BumbloTumboNISNode_ControlParameters_startAnim),
                    3.0f);
    tumbo->SetControlParameter(2.0f);

    const KR::NetworkDef* def = network->GetDefinition()->GetNetworkDef();
    tumbo->Update(kFrame);
    EXPECT_EQ(network->IsNodeActive(def->getNodeIDFromNodeName("StartTree|_60021_LevelUp_Start_2")), 1);
    int frames = 0;
    while (frames < 120 && !network->IsNodeActive(AnimNetworkIds::BumbloTumboNISNode_EndTree_EndSwitch)) {
        tumbo->Update(kFrame);
        ++frames;
    }
    ASSERT_LT(frames, 120);
    for (int i = 0; i < 10; ++i)
        tumbo->Update(kFrame);
    EXPECT_EQ(network->IsNodeActive(def->getNodeIDFromNodeName("EndTree|_60028_LevelUp_End_6")), 1);
    NISTumbo::Destroy(tumbo);
}

// The end animation's markup events reach the copy's callbacks: each of the
// eight photo events once, then the end event.
TEST_F(NISCharacterTest, TheEndAnimationFiresThePhotoEventsThenTheEndEvent)
{
    NISTumbo* tumbo = MakeTumbo();
    ASSERT_NE(tumbo, nullptr);
    AnimNetworkInstance* network = tumbo->GetNetworkInstance();
    static std::vector<int32_t> s_heard;
    s_heard.clear();
    for (int32_t event = 100; event <= 108; ++event) {
        AnimEventFilter filter;
        filter.Set(event, 0);
        network->GetMarkupCallbacks().Add(
            filter, [](MarkupEventCallbackData&, const AnimSampledEvent& e) { s_heard.push_back(e.firstUserValue); },
            nullptr);
    }
    tumbo->SetControlParameters(1.0f, 4.0f);
    for (int frame = 0; frame < 150 && (s_heard.empty() || s_heard.back() != 100); ++frame)
        tumbo->Update(kFrame);
    ASSERT_EQ(s_heard.size(), 9u);
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(s_heard[static_cast<size_t>(i)], 101 + i);
    EXPECT_EQ(s_heard[8], 100);
    NISTumbo::Destroy(tumbo);
}

// Both pupils are 1.2 times wider and taller every frame, whatever the pose
// the mapping writes; the hip follows the network's pose.
TEST_F(NISCharacterTest, ThePupilsStayEnlargedWhateverTheAnimation)
{
    NISTumbo* tumbo = MakeTumbo();
    ASSERT_NE(tumbo, nullptr);
    ASSERT_NE(tumbo->GetInstance()->skeletonInstance, nullptr);
    for (int frame = 0; frame < 90; ++frame) {
        tumbo->Update(kFrame);
        if (frame % 15 != 0)
            continue;
        for (const char* pupil : {"lf_pupilScale", "rt_pupilScale"}) {
            const Tav3dJointInstance& joint = Joint(*tumbo->GetInstance(), pupil);
            EXPECT_FLOAT_EQ(joint.scale[0], 1.2f) << pupil << " frame " << frame;
            EXPECT_FLOAT_EQ(joint.scale[1], 1.2f) << pupil;
            EXPECT_FLOAT_EQ(joint.scale[2], 1.0f) << pupil;
            // The world matrix carries the scale: the x axis is 1.2 long.
            const float* x = joint.worldMatrix.rows[0];
            EXPECT_NEAR(x[0] * x[0] + x[1] * x[1] + x[2] * x[2], 1.44f, 0.01f) << pupil;
        }
    }
    float hip[4];
    tumbo->GetHipPosition(hip);
    EXPECT_NEAR(hip[1], 0.42f, 0.1f);
    EXPECT_FLOAT_EQ(hip[3], 1.0f);
    NISTumbo::Destroy(tumbo);
}

// A copy whose starting state was never named leaves its network as it is;
// once named, the state is set.
TEST_F(NISCharacterTest, AnUnsetStartingStateLeavesTheNetworkUntouched)
{
    NISTumbo* tumbo = MakeTumbo();
    ASSERT_NE(tumbo, nullptr);
    AnimNetworkInstance* network = tumbo->GetNetworkInstance();
    tumbo->SetControlParameters(1.0f, 1.0f);
    for (int i = 0; i < 60; ++i)
        tumbo->Update(kFrame);
    ASSERT_EQ(network->IsNodeActive(AnimNetworkIds::BumbloTumboNISNode_EndTree_EndSwitch), 1);
    tumbo->SetInitialNetworkState();
    EXPECT_EQ(network->IsNodeActive(AnimNetworkIds::BumbloTumboNISNode_EndTree_EndSwitch), 1);
    tumbo->SetInitialState(NISTumbo::kNoNode, 4);
    tumbo->SetInitialNetworkState();
    EXPECT_EQ(network->IsNodeActive(AnimNetworkIds::BumbloTumboNISNode_EndTree_EndSwitch), 1);
    NISTumbo::Destroy(tumbo);
}

// The mentor: its own joint mapping, its parameters, its placement, and a
// model without the scene gives no figure at all.
TEST_F(NISCharacterTest, TheMentorMapsItsRigAndAModelWithoutTheSceneGivesNoFigure)
{
    NISCharacter* mentor = NISCharacter::Create(Network(GameAnimNetworkTypeManager::kMentor), m_mentor);
    ASSERT_NE(mentor, nullptr);
    ASSERT_NE(mentor->GetJointMapping(), nullptr);
    EXPECT_GE(GameRenderJointMapping::FindBone(mentor->GetJointMapping(),
                                               mentor->GetInstance()->skeletonInstance->FindJoint("Hip")),
              0);
    mentor->SetControlParameter(AnimNetworkIds::MentorNode_ControlParameters_endAnim, 4.0f);
    EXPECT_FLOAT_EQ(mentor->GetNetworkInstance()->GetControlParameterFloat(
                        AnimNetworkIds::MentorNode_ControlParameters_endAnim),
                    4.0f);
    // The identity until placed.
    EXPECT_FLOAT_EQ(mentor->GetTransform()[0], 1.0f);
    EXPECT_FLOAT_EQ(mentor->GetTransform()[12], 0.0f);
    const float placed[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5f, 0, -1, 1};
    mentor->SetTransform(placed);
    EXPECT_FLOAT_EQ(mentor->GetTransform()[12], 0.5f);
    mentor->SetInitialNetworkState();
    mentor->Update(kFrame);
    // The rig's hip pose reaches the model's hip joint.
    float hip[4];
    mentor->GetHipPosition(hip);
    const Tav3dJointInstance& joint = Joint(*mentor->GetInstance(), "Hip");
    EXPECT_NEAR(joint.worldMatrix.rows[3][1], hip[1], 0.05f);
    NISCharacter::Destroy(mentor);

    // A model whose only scene has another name gives no figure (with a
    // message), as does no model.
    EXPECT_EQ(NISCharacter::Create(Network(GameAnimNetworkTypeManager::kMentor), nullptr), nullptr);
    Tav3dDatabase* cube = Tav3dDatabase::Create(nullptr, "models/cube.bof", Tav3dDatabase::kFlagNoDevice);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(NISCharacter::Create(Network(GameAnimNetworkTypeManager::kMentor), cube), nullptr);
    EXPECT_EQ(NISTumbo::Create(cube, Network(GameAnimNetworkTypeManager::kCutSceneCharacter), 0), nullptr);
    Tav3dDatabase::Destroy(cube);
    Tav3dDatabase* belt = Tav3dDatabase::Create(nullptr, "Media/Characters/Belt/SK_Belt.bof", Tav3dDatabase::kFlagNoDevice);
    ASSERT_NE(belt, nullptr);
    NISCharacter* beltFigure = NISCharacter::Create(Network(GameAnimNetworkTypeManager::kBelt), belt);
    EXPECT_NE(beltFigure, nullptr);
    NISCharacter::Destroy(beltFigure);
    Tav3dDatabase::Destroy(belt);
}

// Assigning a uniform colour to itself keeps its identifier and colours.
TEST(UniformColourTest, AssigningToItselfKeepsIt)
{
    UniformColour colour;
    colour.ID = TavStringT("YELLOW");
    colour.colour[0] = 0.5f;
    colour.specular[2] = 0.25f;
    colour.specularPower = 8.0f;
    UniformColour& same = colour;
    colour = same;
    EXPECT_STREQ(colour.ID.CStr(), "YELLOW");
    EXPECT_FLOAT_EQ(colour.colour[0], 0.5f);
    EXPECT_FLOAT_EQ(colour.specular[2], 0.25f);
    EXPECT_FLOAT_EQ(colour.specularPower, 8.0f);
    UniformColour copy;
    copy = colour;
    EXPECT_STREQ(copy.ID.CStr(), "YELLOW");
    EXPECT_FLOAT_EQ(copy.specularPower, 8.0f);
}

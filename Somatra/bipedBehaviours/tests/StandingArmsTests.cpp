// The game's biped standing on the Bullet-backed physics under the Balance
// behaviour uses its arms: with Animate fed the character's reach clip it
// holds the clip's arm pose, and with ReachForWorld it puts one hand on a
// point in front of its chest while the other arm stays where it was. Each
// run stays under four simulated seconds.

#include "StandingBiped.h"

#include "MotionLibrary.h"

#include "QMBipedBehaviours/Network/Blocks.h"
#include "QMBipedBehaviours/Behaviours/Behaviours.h"
#include "QMBipedBehaviours/Network/Modules.h"

#include "SR/Body.h"
#include "SR/BodyDef.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace QMBipedBehaviours;
namespace cm = KinetraTools::CharacterMath;

std::string readMotions()
{
    std::ifstream in(std::string(SOMATRA_CHARACTER_CONTENT_DIR) + "/biped_motions.json", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

cm::Vec3 toCm(const QMP::Vector3& v)
{
    return {v.x, v.y, v.z};
}
QMP::Vector3 toQmp(const cm::Vec3& v)
{
    return QMP::Vector3(float(v.x), float(v.y), float(v.z), 0.0f);
}

class StandingArms : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(biped.create(error)) << error;
        auto* balance = static_cast<BalanceBehaviour*>(biped.startWithStandingPose(BalanceBehaviour::kID));
        ASSERT_NE(balance, nullptr);
        BalanceBehaviourData& d = balance->getData();
        d.legSupportStrength[0] = d.legSupportStrength[1] = 1.0f;
        d.armSupportStrength[0] = d.armSupportStrength[1] = 1.0f;
        d.legStepStrength[0] = d.legStepStrength[1] = 1.0f;
    }

    const SR::LimbDef& armDef(uint32_t arm) const
    {
        return *biped.bodyDef->getLimbDef(uint32_t(biped.data().armLimbIndices[arm]));
    }
    // The hand's effector point in the world.
    QMP::Vector3 handPosition(uint32_t arm) const
    {
        QMP::Matrix34 end;
        end.multiply(armDef(arm).m_endOffset, biped.part(armDef(arm).m_endIndex).getTransform());
        return end.translation;
    }
    // The hand in its limb root's frame, from a set of part transforms.
    QMP::Vector3 handInRoot(uint32_t arm, const std::vector<QMP::Matrix34>& parts) const
    {
        QMP::Matrix34 end;
        armDef(arm).computeEndTransform(end, parts.data());
        return end.translation;
    }
    std::vector<QMP::Matrix34> currentParts() const
    {
        std::vector<QMP::Matrix34> parts(biped.rig->getNumParts());
        for (uint32_t p = 0; p < parts.size(); ++p)
            parts[p] = biped.part(p).getTransform();
        return parts;
    }
    float pelvisHeight() const { return biped.part(biped.pelvisPart()).getPosition().y; }

    standingbiped::StandingBiped biped;
};

// The rig's parts posed by one clip frame: each part moves rigidly with the
// joint it hangs on, from where that joint is in the bind pose to where the
// clip puts it. With `straightWrists` each hand turns with its forearm
// instead of with its own joint.
class ClipPoser
{
public:
    ClipPoser(const KinetraTools::BipedDescription& rig, const KinetraTools::MotionClip& clip,
              const std::vector<QMP::Matrix34>& standing, bool straightWrists)
        : m_rig(rig), m_clip(clip), m_standing(standing), m_straightWrists(straightWrists)
    {
        const KinetraTools::MotionClip bind = KinetraTools::bindPoseClip(rig, 1, clip.sampleFrequency);
        KinetraTools::clipFramePose(rig, bind, 0, m_bindPositions, m_bindRotations);
    }

    void pose(uint32_t frame, std::vector<QMP::Matrix34>& out) const
    {
        std::vector<cm::Vec3> positions;
        std::vector<cm::Quat> rotations;
        KinetraTools::clipFramePose(m_rig, m_clip, std::min(frame, m_clip.frames - 1), positions, rotations);
        out.resize(m_standing.size());
        for (size_t p = 0; p < m_standing.size(); ++p)
        {
            const size_t j = size_t(m_rig.parts[p].joint);
            const bool hand = m_rig.joints[j].name == "lf_hand" || m_rig.joints[j].name == "rt_hand";
            const size_t turnJoint = m_straightWrists && hand ? size_t(m_rig.joints[j].parent) : j;
            const cm::Quat turn =
                cm::normalised(rotations[turnJoint] * cm::conjugate(m_bindRotations[turnJoint]));
            const QMP::Matrix34& s = m_standing[p];
            QMP::Matrix34& t = out[p];
            t = s;
            t.xAxis = toQmp(cm::rotate(turn, toCm(s.xAxis)));
            t.yAxis = toQmp(cm::rotate(turn, toCm(s.yAxis)));
            t.zAxis = toQmp(cm::rotate(turn, toCm(s.zAxis)));
            t.translation = toQmp(positions[j] + cm::rotate(turn, toCm(s.translation) - m_bindPositions[j]));
            t.translation.w = 1.0f;
        }
    }

    const std::vector<cm::Vec3>& bindPositions() const { return m_bindPositions; }

private:
    const KinetraTools::BipedDescription& m_rig;
    const KinetraTools::MotionClip& m_clip;
    const std::vector<QMP::Matrix34>& m_standing;
    bool m_straightWrists;
    std::vector<cm::Vec3> m_bindPositions;
    std::vector<cm::Quat> m_bindRotations;
};

// Animate, fed the character's "reach" clip up to the frame at which its left
// hand meets the clip's target and then held there, drives the arms (arm
// poses on their own layer) while Balance keeps the legs under the body:
// after settling each hand is where the clip's pose puts it relative to the
// arm's root on the chest, the left one well away from where it hung, and the
// biped is still standing.
//
// The clip keeps the reaching hand's world attitude while the forearm rises,
// a wrist bend of about 2.5 rad that the ragdoll's wrist (0.6 rad) cannot
// take; the limb's IK then trades some of the hand's position for its
// attitude, and the hand stays about 7 cm low. With the wrist held straight
// (the hand turned with the forearm) the same pose is met to within 2 cm.
struct AnimateCase
{
    const char* name;
    bool straightWrists;
    float tolerance; // m, hand to the pose's hand
};
class StandingArmsAnimate : public StandingArms, public testing::WithParamInterface<AnimateCase>
{
};

TEST_P(StandingArmsAnimate, AnimateFollowsTheReachClipsArmPose)
{
    KinetraTools::MotionLibraryOutput motions;
    std::string error;
    ASSERT_TRUE(KinetraTools::buildMotionLibrary(biped.character, readMotions(), "biped_motions.json", motions, error))
        << error;
    const KinetraTools::MotionClip* clip = nullptr;
    for (const KinetraTools::MotionClip& c : motions.clips)
        if (c.name == "reach")
            clip = &c;
    ASSERT_NE(clip, nullptr);
    const uint32_t reachFrame = uint32_t(std::lround(0.7 * clip->sampleFrequency));
    ASSERT_LT(reachFrame, clip->frames);

    const AnimateCase& c = GetParam();
    {
        ClipPoser poser(biped.character, *clip, biped.standingPose, c.straightWrists);
        // The rig's parts sit on the joints the clip's bind pose names.
        for (size_t p = 0; p < biped.standingPose.size(); ++p)
        {
            const cm::Vec3 joint = poser.bindPositions()[size_t(biped.character.parts[p].joint)];
            ASSERT_LT(cm::length(toCm(biped.standingPose[p].translation) - joint), 0.01) << "part " << p;
        }
        std::vector<QMP::Matrix34> reachPose;
        poser.pose(reachFrame, reachPose);
        const QMP::Vector3 wanted[2] = {handInRoot(0, reachPose), handInRoot(1, reachPose)};
        ASSERT_GT((wanted[0] - handInRoot(0, biped.standingPose)).magnitude(), 0.2f)
            << "the clip's arm pose is the bind pose";

        biped.behaviourCharacter->startBehaviour(AnimateBehaviour::kID);
        auto* animate =
            static_cast<AnimateBehaviour*>(biped.behaviourCharacter->getBehaviour(AnimateBehaviour::kID));
        ASSERT_NE(animate, nullptr);
        // Both arms follow the animation; the head, spine and legs are left
        // to the balance.
        AnimateBehaviourData& a = animate->getData();
        for (float& w : a.limbWeight)
            w = 0.0f;
        a.limbWeight[0] = a.limbWeight[1] = 1.0f;

        const float standing = pelvisHeight();
        std::vector<QMP::Matrix34> frame;
        SR::AnimationInputRecord input;
        input.inputIndex = 0;
        input.isConnected = true;
        constexpr int kSteps = 60 * 3;
        for (int s = 0; s < kSteps; ++s)
        {
            // The clip plays at its own rate up to its reach and holds there.
            poser.pose(uint32_t(float(s) * standingbiped::StandingBiped::kStep * float(clip->sampleFrequency)),
                       frame);
            input.numTransforms = int32_t(frame.size());
            input.transforms = frame.data();
            animate->applyAnimationInput(input, biped.behaviourCharacter->getBody());
            biped.step();
            ASSERT_TRUE(biped.allPartsFinite()) << "step " << s;
        }
        const std::vector<QMP::Matrix34> now = currentParts();
        for (uint32_t arm = 0; arm < 2; ++arm)
        {
            const QMP::Vector3 hand = handInRoot(arm, now);
            EXPECT_LT((hand - wanted[arm]).magnitude(), c.tolerance)
                << "arm " << arm << ": hand at " << hand.x << " " << hand.y << " " << hand.z << ", the pose's at "
                << wanted[arm].x << " " << wanted[arm].y << " " << wanted[arm].z;
        }
        EXPECT_GT(pelvisHeight(), standing - 0.05f) << "the biped sank";
        EXPECT_GT(biped.part(biped.pelvisPart()).getTransform().yAxis.y, 0.97f) << "the pelvis tipped";
    }
}

INSTANTIATE_TEST_SUITE_P(Clip, StandingArmsAnimate,
                         testing::Values(AnimateCase{"AsWritten", false, 0.08f},
                                         AnimateCase{"WristsHeldStraight", true, 0.02f}),
                         [](const testing::TestParamInfo<AnimateCase>& info) { return std::string(info.param.name); });

// ReachForWorld with the left arm only, the target in front of the chest at
// its height: the left hand ends on the target, the right arm stays down by
// the side, the biped stands.
TEST_F(StandingArms, OneHandReachesAWorldTargetInFront)
{
    // The left shoulder: where the upper arm's part hangs from the chest.
    const int32_t upperArmJoint = biped.character.findJoint("lf_upArm");
    QMP::Vector3 shoulder;
    bool found = false;
    for (size_t p = 0; p < biped.character.parts.size(); ++p)
        if (biped.character.parts[p].joint == upperArmJoint)
        {
            shoulder = biped.standingPose[p].translation;
            found = true;
        }
    ASSERT_TRUE(found);
    const QMP::Vector3 leftHand = handPosition(0);
    const float armLength = (leftHand - shoulder).magnitude();
    ASSERT_GT(armLength, 0.2f);
    // In front (+z on this character) of the shoulder, a little below it, at
    // three quarters of the arm's length.
    const QMP::Vector3 target(shoulder.x, shoulder.y - 0.05f, shoulder.z + 0.75f * armLength, 0.0f);

    biped.behaviourCharacter->startBehaviour(ReachForWorldBehaviour::kID);
    auto* reach =
        static_cast<ReachForWorldBehaviour*>(biped.behaviourCharacter->getBehaviour(ReachForWorldBehaviour::kID));
    ASSERT_NE(reach, nullptr);
    ReachForWorldBehaviourData& r = reach->getData();
    r.controlFloat0 = 1.0f; // the left arm reaches
    r.controlFloat1 = 0.0f; // the right does not
    r.controlFloat4 = target.x;
    r.controlFloat5 = target.y;
    r.controlFloat6 = target.z;
    r.controlFloat18 = 1.0f; // position weight
    const QMP::Vector3 rightInRoot = handInRoot(1, biped.standingPose);

    const float standing = pelvisHeight();
    constexpr int kSteps = 60 * 3;
    for (int s = 0; s < kSteps; ++s)
    {
        biped.step();
        ASSERT_TRUE(biped.allPartsFinite()) << "step " << s;
    }
    const QMP::Vector3 hand = handPosition(0);
    EXPECT_LT((hand - target).magnitude(), 0.03f) << "left hand at " << hand.x << " " << hand.y << " " << hand.z
                                                  << ", target " << target.x << " " << target.y << " " << target.z;
    EXPECT_GT((hand - leftHand).magnitude(), 0.25f) << "the left hand hardly moved";
    const QMP::Vector3 right = handInRoot(1, currentParts());
    EXPECT_LT((right - rightInRoot).magnitude(), 0.03f) << "the right arm moved";
    EXPECT_GT((handPosition(1) - target).magnitude(), 0.25f) << "the right hand went to the target";
    EXPECT_GT(pelvisHeight(), standing - 0.05f) << "the biped sank";
    EXPECT_GT(biped.part(biped.pelvisPart()).getTransform().yAxis.y, 0.97f) << "the pelvis tipped";
}

} // namespace

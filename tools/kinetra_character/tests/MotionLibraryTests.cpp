// The motion library on the game's biped: a gait's root moves stride x steps
// per loop and planted feet stay put; footstep events fall on contact frames;
// a mirror of a mirror is the original; a reach meets its target at its
// marked time; key poses are met at their times; every sample clip samples on
// the generated rig through its own format and map kind.

#include "BipedGenerator.h"
#include "CharacterTestSupport.h"
#include "MotionLibrary.h"

#include "KR/AnimRigDef.h"
#include "KR/AnimSource.h"
#include "KR/CoreRegistration.h"
#include "KR/Dispatcher.h"
#include "KR/Manager.h"
#include "KR/RigToAnimMap.h"
#include "KR/SimpleBundleReader.h"
#include "QMP/DataBuffer.h"
#include "QMP/HeapAllocator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <map>
#include <set>

namespace {

using namespace charactertest;
using namespace KinetraTools::CharacterMath;
using KinetraTools::MotionClip;

std::vector<MotionClip> build(const KinetraTools::BipedDescription& rig, const std::string& json)
{
    KinetraTools::MotionLibraryOutput out;
    std::string error;
    EXPECT_TRUE(KinetraTools::buildMotionLibrary(rig, json, "motions.json", out, error)) << error;
    return out.clips;
}

Vec3 jointAt(const KinetraTools::BipedDescription& rig, const MotionClip& clip, uint32_t frame, const char* name)
{
    std::vector<Vec3> positions;
    std::vector<Quat> rotations;
    KinetraTools::clipFramePose(rig, clip, frame, positions, rotations);
    return positions[size_t(rig.findJoint(name))];
}

// Where a joint is from the trajectory, in the trajectory's frame (x the
// character's left, z ahead), whatever the trajectory's travel and turn.
Vec3 jointFromTrajectory(const KinetraTools::BipedDescription& rig, const MotionClip& clip, uint32_t frame,
                         const char* name)
{
    std::vector<Vec3> positions;
    std::vector<Quat> rotations;
    KinetraTools::clipFramePose(rig, clip, frame, positions, rotations);
    const size_t t = size_t(rig.trajectory);
    return rotate(conjugate(rotations[t]), positions[size_t(rig.findJoint(name))] - positions[t]);
}

// How far into its limits the body's most strained physical joint is at a
// frame: 1 on the edge of a swing's ellipse or at a twist limit. The joint's
// rotation is read in its own frame as the physics rig builds it (x along
// the child part's twist axis, the swings about y and z), from the bind pose.
// Without `legs`, the joints into the thighs, shins and feet are left out (a
// stepping motion's legs follow their feet by IK).
double jointLimitUse(const KinetraTools::BipedDescription& rig, const MotionClip& clip, uint32_t frame,
                     bool legs = true)
{
    std::vector<Vec3> positions, bindPositions;
    std::vector<Quat> rotations, bindRotations;
    KinetraTools::clipFramePose(rig, clip, frame, positions, rotations);
    rig.bindWorld(bindPositions, bindRotations);
    double most = 0;
    for (const KinetraTools::BipedPhysicalJoint& pj : rig.physicalJoints)
    {
        if (!pj.limited)
            continue;
        const size_t c = size_t(rig.parts[size_t(pj.childPart)].joint);
        const size_t p = size_t(rig.parts[size_t(pj.parentPart)].joint);
        const std::string& name = rig.joints[c].name;
        if (!legs && (name.find("Leg") != std::string::npos || name.find("knee") != std::string::npos ||
                      name.find("ankle") != std::string::npos))
            continue;
        const Quat axes = between({1, 0, 0}, KinetraTools::twistAxis(rig, rig.parts[size_t(pj.childPart)]));
        const Quat bind = conjugate(bindRotations[p]) * bindRotations[c] * axes;
        Quat q = conjugate(bind) * conjugate(rotations[p]) * rotations[c] * axes;
        if (q.w < 0)
            q = {-q.x, -q.y, -q.z, -q.w};
        const double twist = 2 * std::atan2(q.x, q.w);
        const Quat swing = q * conjugate(Quat{std::sin(twist / 2), 0, 0, std::cos(twist / 2)});
        const double angle = 2 * std::acos(std::clamp(swing.w, -1.0, 1.0));
        const double s = std::sin(angle / 2);
        const double about[2] = {s > 1e-9 ? angle * swing.y / s : 0, s > 1e-9 ? angle * swing.z / s : 0};
        const double limits[2] = {pj.swing1, pj.swing2};
        double swung = 0;
        for (int a = 0; a < 2; ++a)
            swung += limits[a] > 0 ? std::pow(about[a] / limits[a], 2) : (std::abs(about[a]) > 1e-6 ? 1e9 : 0);
        const double twistLimit = twist >= 0 ? pj.twistHigh : pj.twistLow;
        const double twisted = twistLimit != 0 ? twist / twistLimit : (std::abs(twist) > 1e-6 ? 1e9 : 0);
        most = std::max({most, swung, twisted * twisted});
    }
    return most;
}

const KinetraTools::MotionTrack* track(const MotionClip& clip, const char* name)
{
    for (const KinetraTools::MotionTrack& t : clip.tracks)
        if (t.name == name)
            return &t;
    return nullptr;
}

class BipedMotion : public testing::Test
{
protected:
    KinetraTools::BipedDescription rig = contentCharacter("biped.json");
};

TEST_F(BipedMotion, GaitRootMovesStrideTimesStepsAndPlantedFeetStayPut)
{
    struct Case
    {
        const char* kind;
        double stride;
        uint32_t steps;
    };
    for (const Case& c : {Case{"walk", 0.22, 2}, Case{"jog", 0.3, 4}, Case{"run", 0.45, 6}})
    {
        SCOPED_TRACE(c.kind);
        const std::vector<MotionClip> clips =
            build(rig, std::string(R"({"clips": [{"name": "g", "formats": ["qsa"], "gait": {"kind": ")") + c.kind +
                           R"(", "stride": )" + std::to_string(c.stride) + R"(, "steps": )" + std::to_string(c.steps) +
                           "}}]}");
        ASSERT_EQ(clips.size(), 1u);
        const MotionClip& clip = clips[0];
        const Vec3 start = jointAt(rig, clip, 0, "Trajectory");
        const Vec3 end = jointAt(rig, clip, clip.frames - 1, "Trajectory");
        EXPECT_NEAR(end.z - start.z, c.stride * c.steps, 1e-3);
        EXPECT_NEAR(end.x - start.x, 0.0, 1e-9);
        // While a foot is planted its ankle does not slide.
        for (const char* side : {"LeftFootPlant", "RightFootPlant"})
        {
            const KinetraTools::MotionTrack* plants = track(clip, side);
            ASSERT_NE(plants, nullptr);
            const char* ankle = side[0] == 'L' ? "lf_ankle" : "rt_ankle";
            for (const auto& plant : plants->events)
            {
                const Vec3 down = jointAt(rig, clip, plant.frame, ankle);
                for (uint32_t f = plant.frame; f <= plant.frame + plant.frames; ++f)
                {
                    const Vec3 p = jointAt(rig, clip, f, ankle);
                    EXPECT_LT(length(p - down), 1e-3) << ankle << " frame " << f;
                }
            }
        }
    }
}

TEST_F(BipedMotion, FootstepsFallOnContactFrames)
{
    const std::vector<MotionClip> clips =
        build(rig, R"({"clips": [{"name": "walk", "formats": ["qsa"], "gait": {"kind": "walk", "steps": 4}}]})");
    ASSERT_EQ(clips.size(), 1u);
    const MotionClip& clip = clips[0];
    const KinetraTools::MotionTrack* steps = track(clip, "Footsteps");
    ASSERT_NE(steps, nullptr);
    ASSERT_EQ(steps->events.size(), 4u);
    std::vector<Vec3> bindPositions;
    std::vector<Quat> bindRotations;
    rig.bindWorld(bindPositions, bindRotations);
    for (const auto& step : steps->events)
    {
        const char* ankle = step.userData == 0 ? "lf_ankle" : "rt_ankle";
        // The contact frame is the first at which the swinging foot is down
        // and still: it moved up to it, it is at its standing height, and it
        // stays there on the next frame.
        const uint32_t f = step.frame;
        const uint32_t before = f == 0 ? 0 : f - 1;
        const Vec3 down = jointAt(rig, clip, f, ankle);
        EXPECT_NEAR(down.y, bindPositions[size_t(rig.findJoint(ankle))].y, 1e-4) << ankle << " frame " << f;
        EXPECT_LT(length(jointAt(rig, clip, f + 1, ankle) - down), 1e-4) << ankle << " frame " << f;
        if (f > 0)
        {
            EXPECT_GT(length(jointAt(rig, clip, before, ankle) - down), 1e-5) << ankle << " frame " << f;
        }
        const KinetraTools::MotionTrack* plants = track(clip, step.userData == 0 ? "LeftFootPlant" : "RightFootPlant");
        ASSERT_NE(plants, nullptr);
        bool plantStarts = false;
        for (const auto& plant : plants->events)
            plantStarts = plantStarts || plant.frame == f;
        EXPECT_TRUE(plantStarts) << ankle << " frame " << f;
    }
}

TEST_F(BipedMotion, ATurningGaitKeepsItsRadiusAndSpeed)
{
    const double radius = 1.5, stride = 0.2;
    const std::vector<MotionClip> clips = build(rig, R"({"clips": [{"name": "turn", "formats": ["qsa"],
        "gait": {"kind": "walk", "stride": 0.2, "steps": 4, "turnRadius": 1.5}}]})");
    ASSERT_EQ(clips.size(), 1u);
    const MotionClip& clip = clips[0];
    // Every trajectory point lies on the circle about (radius, 0, 0), and the
    // arc walked per loop is stride x steps.
    double arc = 0;
    Vec3 previous = jointAt(rig, clip, 0, "Trajectory");
    for (uint32_t f = 0; f < clip.frames; ++f)
    {
        const Vec3 p = jointAt(rig, clip, f, "Trajectory");
        EXPECT_NEAR(length(p - Vec3{radius, p.y, 0}), radius, 1e-6) << f;
        arc += length(p - previous);
        previous = p;
    }
    EXPECT_NEAR(arc, stride * 4, 1e-3);
    // The heading turns by arc / radius, to the left.
    const Quat end = clip.rotations[clip.frames - 1][size_t(rig.trajectory)];
    EXPECT_NEAR(2 * std::atan2(end.y, end.w), stride * 4 / radius, 1e-5);
    // Planted feet stay put on the curve too.
    for (const char* side : {"LeftFootPlant", "RightFootPlant"})
    {
        const KinetraTools::MotionTrack* plants = track(clip, side);
        ASSERT_NE(plants, nullptr);
        const char* ankle = side[0] == 'L' ? "lf_ankle" : "rt_ankle";
        for (const auto& plant : plants->events)
            for (uint32_t f = plant.frame; f <= plant.frame + plant.frames; ++f)
                EXPECT_LT(length(jointAt(rig, clip, f, ankle) - jointAt(rig, clip, plant.frame, ankle)), 1e-3)
                    << ankle << " frame " << f;
    }
}

// The steps between standing and a gait: each move turns the trajectory's
// heading by its angle and carries the body its way (a step to its side,
// a stop's run-out, a start's build-up to the gait's speed); its feet stay
// put while planted; and a move that ends standing ends on both feet, side
// by side under the hips at the standing height, the hips at theirs, with
// the foot-plant track's last plant where the move comes to rest.
TEST_F(BipedMotion, FootworkTurnsByItsAngleAndStopsOnBothFeet)
{
    struct Case
    {
        const char* move;
        double turn;
        double direction;
        double distance;
        const char* lead;
        bool endsStanding;
        size_t plants; // the foot-plant events the game's samples count on
    };
    const double pi = 3.14159265358979;
    const Case cases[] = {
        // A half turn on the spot takes three steps: in two, the lead foot
        // stepping round by the half turn would land where the other stands.
        {"turn", pi / 2, 0, 0, "left", true, 4},        {"turn", -pi, 0, 0, "left", true, 5},
        {"turn", pi, 0, 0, "right", true, 5},
        {"turn", pi / 4, pi / 2, 0.3, "right", true, 4}, {"turn", 0, pi, 0.3, "left", true, 4},
        // And so does a half turn stepped across: in two, each foot swung
        // round by the half turn in its one step.
        {"turn", -pi, pi, 0.19, "left", true, 5},
        {"walkStop", 3 * pi / 4, 0, 0, "left", true, 3}, {"walkStop", 0, 0, 0, "right", true, 3},
        {"jogStop", -pi / 2, 0, 0, "left", true, 2},     {"cutTurn", -pi / 2, 0, 0, "right", false, 3},
        {"walkStart", pi / 4, 0, 0, "left", false, 4},   {"jogStart", pi, 0, 0, "right", false, 5},
    };
    std::vector<Vec3> bindPositions;
    std::vector<Quat> bindRotations;
    rig.bindWorld(bindPositions, bindRotations);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.move) + " " + std::to_string(c.turn) + " " + c.lead);
        const std::vector<MotionClip> clips = build(
            rig, std::string(R"({"clips": [{"name": "f", "formats": ["qsa"], "footwork": {"move": ")") + c.move +
                     R"(", "turn": )" + std::to_string(c.turn) + R"(, "direction": )" + std::to_string(c.direction) +
                     R"(, "distance": )" + std::to_string(c.distance) + R"(, "lead": ")" + c.lead + R"("}}]})");
        ASSERT_EQ(clips.size(), 1u);
        const MotionClip& clip = clips[0];
        const uint32_t last = clip.frames - 1;
        const Quat end = clip.rotations[last][size_t(rig.trajectory)];
        EXPECT_NEAR(std::remainder(2 * std::atan2(end.y, end.w) - c.turn, 2 * pi), 0.0, 1e-4);
        const Vec3 moved = jointAt(rig, clip, last, "Trajectory") - jointAt(rig, clip, 0, "Trajectory");
        if (c.distance > 0)
        {
            EXPECT_NEAR(moved.x, c.distance * std::sin(c.direction), 1e-4);
            EXPECT_NEAR(moved.z, c.distance * std::cos(c.direction), 1e-4);
        }
        else if (std::string(c.move) == "turn")
            EXPECT_LT(length(moved), 1e-6);
        else
            EXPECT_GT(length(moved), 0.05); // a stop runs out, a start sets off
        const KinetraTools::MotionTrack* plants = track(clip, "Footplant");
        ASSERT_NE(plants, nullptr);
        EXPECT_EQ(plants->userData, 0u);
        ASSERT_EQ(plants->events.size(), c.plants);
        EXPECT_EQ(plants->events[0].frame, 0u);
        for (const auto& plant : plants->events)
        {
            const char* ankle = plant.userData == 0 ? "lf_ankle" : "rt_ankle";
            const Vec3 down = jointAt(rig, clip, plant.frame, ankle);
            EXPECT_NEAR(down.y, bindPositions[size_t(rig.findJoint(ankle))].y, 1e-3) << ankle << " " << plant.frame;
            for (uint32_t f = plant.frame; f <= plant.frame + plant.frames; ++f)
                EXPECT_LT(length(jointAt(rig, clip, f, ankle) - down), 2e-3) << ankle << " frame " << f;
            // A foot comes down clear of the other.
            const Vec3 other = jointAt(rig, clip, plant.frame, plant.userData == 0 ? "rt_ankle" : "lf_ankle");
            EXPECT_GT(std::hypot(down.x - other.x, down.z - other.z), 0.06) << ankle << " lands on the other foot";
        }
        const KinetraTools::MotionTrack* steps = track(clip, "Footsteps");
        ASSERT_NE(steps, nullptr);
        EXPECT_GE(steps->events.size(), 2u);
        if (!c.endsStanding)
        {
            // Under way at the end, at the gait's speed.
            const double speed = length(jointAt(rig, clip, last, "Trajectory") -
                                        jointAt(rig, clip, last - 1, "Trajectory")) * clip.sampleFrequency;
            EXPECT_GT(speed, 0.3);
            continue;
        }
        // At rest from the last plant on, on both feet, each where it stands
        // in the bind pose about the trajectory.
        EXPECT_LT(length(jointAt(rig, clip, last, "Trajectory") -
                         jointAt(rig, clip, plants->events.back().frame, "Trajectory")), 1e-6);
        const Vec3 trajectory = jointAt(rig, clip, last, "Trajectory");
        // The hips back at their standing height.
        EXPECT_NEAR(jointAt(rig, clip, last, "Hip").y, bindPositions[size_t(rig.root)].y, 1e-3);
        for (const char* ankle : {"lf_ankle", "rt_ankle"})
        {
            const Vec3 home = bindPositions[size_t(rig.findJoint(ankle))] - bindPositions[size_t(rig.trajectory)];
            const Vec3 at = rotate(conjugate(end), jointAt(rig, clip, last, ankle) - trajectory);
            EXPECT_LT(length(at - home), 2e-3) << ankle;
        }
    }
}

TEST_F(BipedMotion, AMirroredMirrorIsTheOriginal)
{
    const std::vector<MotionClip> clips =
        build(rig, R"({"clips": [{"name": "walk", "formats": ["qsa"], "mirror": true, "gait": {"kind": "walk"}}]})");
    ASSERT_EQ(clips.size(), 2u);
    const MotionClip& walk = clips[0];
    const MotionClip& mirror = clips[1];
    EXPECT_EQ(mirror.name, "walk_mirror");
    // The mirror's right ankle follows the original's left one, reflected.
    for (uint32_t f = 0; f < walk.frames; f += 5)
    {
        const Vec3 left = jointAt(rig, walk, f, "lf_ankle");
        const Vec3 right = jointAt(rig, mirror, f, "rt_ankle");
        EXPECT_NEAR(right.x, -left.x, 1e-9);
        EXPECT_NEAR(right.y, left.y, 1e-9);
        EXPECT_NEAR(right.z, left.z, 1e-9);
    }
    ASSERT_NE(track(mirror, "Footsteps"), nullptr);
    EXPECT_EQ(track(mirror, "Footsteps")->events[0].userData, 1u);
    MotionClip again;
    std::string error;
    ASSERT_TRUE(KinetraTools::mirrorClip(rig, mirror, again, error)) << error;
    // Written out, the twice-mirrored clip is the same text as the original.
    std::vector<std::string> assetsA, clipsA, assetsB, clipsB;
    again.name = walk.name;
    KinetraTools::writeMotionLibraryJson(rig, {walk}, 1000, assetsA, clipsA);
    KinetraTools::writeMotionLibraryJson(rig, {again}, 1000, assetsB, clipsB);
    EXPECT_EQ(clipsA, clipsB);
    EXPECT_EQ(assetsA, assetsB);
}

TEST_F(BipedMotion, MirroringNeedsAPartnerForEverySideJoint)
{
    KinetraTools::BipedDescription lopsided;
    std::string error;
    ASSERT_TRUE(KinetraTools::readBipedDescription(R"({"joints": [{"name": "Trajectory"},
        {"name": "Hip", "parent": "Trajectory", "offset": [0, 1, 0]},
        {"name": "lf_arm", "parent": "Hip", "offset": [0.2, 0, 0]}]})", "lopsided.json", lopsided, error)) << error;
    const MotionClip clip = KinetraTools::bindPoseClip(lopsided, 2, 30);
    MotionClip out;
    EXPECT_FALSE(KinetraTools::mirrorClip(lopsided, clip, out, error));
    EXPECT_NE(error.find("rt_arm"), std::string::npos) << error;
}

TEST_F(BipedMotion, AReachMeetsItsTargetAtItsMarkedTime)
{
    const Vec3 target{0.15, 0.75, 0.2};
    const std::vector<MotionClip> clips = build(rig, R"({"clips": [{"name": "reach", "formats": ["qsa"],
        "reach": {"root": "lf_upArm", "mid": "lf_elbow", "end": "lf_hand", "target": [0.15, 0.75, 0.2],
                  "time": 0.5, "duration": 1.0}}]})");
    ASSERT_EQ(clips.size(), 1u);
    const KinetraTools::MotionTrack* marks = track(clips[0], "Reach");
    ASSERT_NE(marks, nullptr);
    ASSERT_EQ(marks->events.size(), 1u);
    EXPECT_EQ(marks->events[0].frame, 15u);
    EXPECT_LT(length(jointAt(rig, clips[0], 15, "lf_hand") - target), 1e-3);
    EXPECT_GT(length(jointAt(rig, clips[0], 0, "lf_hand") - target), 0.1); // it starts away from it
    // Upper arm and forearm keep their lengths.
    const double upper = length(jointAt(rig, clips[0], 15, "lf_elbow") - jointAt(rig, clips[0], 15, "lf_upArm"));
    EXPECT_NEAR(upper, 0.14, 1e-3);
}

TEST_F(BipedMotion, KeyPosesAreMetAtTheirTimesAndEasedBetween)
{
    const std::vector<MotionClip> clips = build(rig, R"({"sampleFrequency": 10, "clips": [{"name": "nod",
        "formats": ["asa"], "keyPoses": [{"time": 0}, {"time": 1, "joints": {"neck": [0.6, 0, 0]}}, {"time": 2}]}]})");
    ASSERT_EQ(clips.size(), 1u);
    const MotionClip& clip = clips[0];
    ASSERT_EQ(clip.frames, 21u);
    const size_t neck = size_t(rig.findJoint("neck"));
    auto angle = [&](uint32_t f) { return 2 * std::atan2(clip.rotations[f][neck].x, clip.rotations[f][neck].w); };
    EXPECT_NEAR(angle(0), 0.0, 1e-9);
    EXPECT_NEAR(angle(10), 0.6, 1e-6); // the description's 0.6 is read as a float
    EXPECT_NEAR(angle(20), 0.0, 1e-9);
    EXPECT_NEAR(angle(5), 0.3, 1e-6); // halfway, eased symmetrically
    EXPECT_LT(angle(1), 0.6 * 0.1);   // eased in: slower than linear at the start
}

// A pose reached linearly comes on at a steady rate from the pose before,
// turning, shifting the root and carrying the trajectory alike; the eased
// pose after it slows into its place as usual.
TEST_F(BipedMotion, APoseReachedLinearlyComesOnAtASteadyRate)
{
    const std::vector<MotionClip> clips = build(rig, R"({"sampleFrequency": 10, "clips": [{"name": "slide",
        "formats": ["qsa"], "keyPoses": [{"time": 0}, {"time": 1, "joints": {"neck": [0.6, 0, 0]},
        "rootOffset": [0, 0.1, 0], "trajectory": [0, 0, 1], "ease": "linear"}, {"time": 2, "ease": "smooth"}]}]})");
    ASSERT_EQ(clips.size(), 1u);
    const MotionClip& clip = clips[0];
    const size_t neck = size_t(rig.findJoint("neck"));
    const size_t root = size_t(rig.root), trajectory = size_t(rig.trajectory);
    auto angle = [&](uint32_t f) { return 2 * std::atan2(clip.rotations[f][neck].x, clip.rotations[f][neck].w); };
    for (uint32_t f = 0; f <= 10; ++f)
    {
        SCOPED_TRACE(f);
        EXPECT_NEAR(angle(f), 0.06 * f, 1e-6);
        EXPECT_NEAR(clip.positions[f][trajectory].z - rig.joints[trajectory].offset.z, 0.1 * f, 1e-6);
        EXPECT_NEAR(clip.positions[f][root].y - rig.joints[root].offset.y, 0.01 * f, 1e-6);
    }
    EXPECT_LT(0.6 - angle(11), 0.06 * 0.5); // eased out of the linear pose
}

// A key pose may move a joint off its bind position: the offset is met at its
// time and eased out again; a pose without it holds the joint at its bind
// position.
TEST_F(BipedMotion, KeyPoseOffsetsMoveAJointOffItsBindPosition)
{
    const std::vector<MotionClip> clips = build(rig, R"({"sampleFrequency": 10, "clips": [{"name": "stretch",
        "formats": ["asa"], "keyPoses": [{"time": 0}, {"time": 1, "offsets": {"neck": [0, 0.1, 0.2]}}, {"time": 2}]}]})");
    ASSERT_EQ(clips.size(), 1u);
    const MotionClip& clip = clips[0];
    const size_t neck = size_t(rig.findJoint("neck"));
    const Vec3 bind = rig.joints[neck].offset;
    for (const auto& [frame, share] : {std::pair{0u, 0.0}, std::pair{5u, 0.5}, std::pair{10u, 1.0}, std::pair{20u, 0.0}})
    {
        EXPECT_NEAR(clip.positions[frame][neck].x, bind.x, 1e-6) << frame;
        EXPECT_NEAR(clip.positions[frame][neck].y, bind.y + 0.1 * share, 1e-6) << frame;
        EXPECT_NEAR(clip.positions[frame][neck].z, bind.z + 0.2 * share, 1e-6) << frame;
    }
}

// A clip may carry event tracks of its own: events by time in seconds land on
// frames, and become the clip's event track assets (starts and lengths as
// fractions of the clip); a duration event that names a user value carries
// it (the game looks for it while the event plays), one that names none
// is written without.
TEST_F(BipedMotion, DescribedEventTracksLandOnFramesAndBecomeAssets)
{
    const std::vector<MotionClip> clips = build(rig, R"({"sampleFrequency": 10, "clips": [{"name": "nod",
        "formats": ["qsa"], "keyPoses": [{"time": 0}, {"time": 2}],
        "tracks": [{"kind": "duration", "name": "Hold", "userData": 0, "runtimeID": 26,
                    "events": [{"time": 0, "length": 0.5}, {"time": 1, "length": 1, "userData": 46}]},
                   {"kind": "discrete", "name": "Taps", "userData": 7, "runtimeID": 64,
                    "events": [{"time": 0.5, "userData": 2}, {"time": 2}]}]}]})");
    ASSERT_EQ(clips.size(), 1u);
    const KinetraTools::MotionTrack* hold = track(clips[0], "Hold");
    const KinetraTools::MotionTrack* taps = track(clips[0], "Taps");
    ASSERT_NE(hold, nullptr);
    ASSERT_NE(taps, nullptr);
    EXPECT_TRUE(hold->duration);
    EXPECT_EQ(hold->runtimeID, 26u);
    ASSERT_EQ(hold->events.size(), 2u);
    EXPECT_EQ(hold->events[1].frame, 10u);
    EXPECT_EQ(hold->events[1].frames, 10u);
    EXPECT_EQ(hold->events[1].userData, 46u);
    EXPECT_FALSE(taps->duration);
    EXPECT_EQ(taps->userData, 7u);
    ASSERT_EQ(taps->events.size(), 2u);
    EXPECT_EQ(taps->events[0].frame, 5u);
    EXPECT_EQ(taps->events[0].userData, 2u);
    EXPECT_EQ(taps->events[1].frame, 20u);

    std::vector<std::string> assets, clipJson;
    KinetraTools::writeMotionLibraryJson(rig, clips, 500, assets, clipJson);
    ASSERT_GE(assets.size(), 3u);
    EXPECT_NE(assets[0].find("\"kind\": \"duration\", \"name\": \"nod.Hold\", \"userData\": 0, \"runtimeID\": 26"),
              std::string::npos)
        << assets[0];
    EXPECT_NE(assets[0].find("{\"start\": 0, \"length\": 0.25}"), std::string::npos) << assets[0];
    EXPECT_NE(assets[0].find("{\"start\": 0.5, \"length\": 0.5, \"userData\": 46}"), std::string::npos) << assets[0];
    EXPECT_NE(assets[1].find("{\"start\": 0.25, \"userData\": 2}"), std::string::npos) << assets[1];
}

// A strike clip from its family's few words: the limb, the side, the path
// and the height. `strikeJson` writes one from the guard pose below.
std::string strikeJson(const std::string& strike)
{
    return R"({"strikePoses": {"guard": {"joints": {"lf_elbow": [-1.5, 0, 0], "rt_elbow": [-2.3, 0, 0],
                                                    "lf_knee": [0.45, 0, 0]}, "rootOffset": [0, -0.04, 0]}},
               "strikeEvents": {"hit": [{"kind": "duration", "name": "Hit", "userData": 26, "runtimeID": 26,
                                         "events": [{"at": "contact", "length": 0.1, "userData": 46}]},
                                        {"kind": "duration", "name": "Whole", "userData": 0, "runtimeID": 0,
                                         "events": [{"at": "start", "until": "end"}]},
                                        {"kind": "discrete", "name": "Marks", "userData": 0, "runtimeID": 31,
                                         "events": [{"at": "end", "offset": -0.2}, {"at": "windup"},
                                                    {"at": "recover", "userData": 3}]}]},
               "clips": [{"name": "s", "formats": ["qsa"], "strike": )" +
           strike + "}]}";
}

// Where a strike's limb goes: the striking hand or foot meets its target at
// the contact frame, higher for a higher strike, ahead of the body for a
// straight one, behind it for a back one; a hook comes round from its own
// side onto the middle, a rising strike ends higher than any other; the
// other limbs keep the pose, and the clip begins and ends in it.
TEST_F(BipedMotion, AStrikesLimbGoesWhereItsPathAndHeightSay)
{
    struct Peak
    {
        double height = -1e9; // the striking end's highest point
        Vec3 contact;         // where it is at the contact frame
        Vec3 wound;           // half-way from the windup to the contact
        double otherMoved = 0;
        double endsOff = 0; // start and end frames off the pose
    };
    const MotionClip pose = build(rig, strikeJson(R"({"limb": "hand", "side": "left", "contact": 0.3,
                                                      "duration": 0.7, "pose": "guard"})"))[0];
    auto measure = [&](const char* limb, const char* side, const char* path, const char* height) {
        const std::string json = strikeJson(std::string(R"({"limb": ")") + limb + R"(", "side": ")" + side +
                                            R"(", "path": ")" + path + R"(", "height": ")" + height +
                                            R"(", "windup": 0.1, "contact": 0.3, "duration": 0.7, "pose": "guard"})");
        const std::vector<MotionClip> clips = build(rig, json);
        Peak p;
        if (clips.size() != 1)
            return p;
        const MotionClip& clip = clips[0];
        const bool hand = std::string(limb) == "hand";
        const std::string prefix = std::string(side) == "right" ? "rt_" : "lf_";
        const std::string end = prefix + (hand ? "hand" : "ankle");
        const std::string other = (prefix == "lf_" ? "rt_" : "lf_") + std::string(hand ? "hand" : "ankle");
        for (uint32_t f = 0; f < clip.frames; ++f)
        {
            p.height = std::max(p.height, jointAt(rig, clip, f, end.c_str()).y);
            p.otherMoved = std::max(p.otherMoved, length(jointAt(rig, clip, f, other.c_str()) -
                                                         jointAt(rig, pose, 0, other.c_str())));
        }
        p.contact = jointAt(rig, clip, 9, end.c_str());
        p.wound = jointAt(rig, clip, 6, end.c_str());
        for (const char* joint : {"lf_hand", "rt_hand", "lf_ankle", "rt_ankle", "head"})
            p.endsOff = std::max({p.endsOff, length(jointAt(rig, clip, 0, joint) - jointAt(rig, pose, 0, joint)),
                                  length(jointAt(rig, clip, clip.frames - 1, joint) - jointAt(rig, pose, 0, joint))});
        return p;
    };
    const Vec3 shoulder = jointAt(rig, pose, 0, "lf_upArm");
    const Vec3 hip = jointAt(rig, pose, 0, "lf_upLeg");
    for (const char* limb : {"hand", "foot"})
    {
        SCOPED_TRACE(limb);
        const bool hand = std::string(limb) == "hand";
        const Peak low = measure(limb, "left", "straight", "low");
        const Peak mid = measure(limb, "left", "straight", "mid");
        const Peak high = measure(limb, "left", "straight", "high");
        // Higher by a hand's breadth from one height to the next.
        EXPECT_GT(mid.contact.y, low.contact.y + 0.08);
        EXPECT_GT(high.contact.y, mid.contact.y + 0.08);
        for (const Peak* p : {&low, &mid, &high})
        {
            EXPECT_GT(p->contact.z, (hand ? shoulder.z : hip.z) + 0.08);
            EXPECT_LT(p->otherMoved, 1e-9);
            EXPECT_LT(p->endsOff, 1e-9);
        }
        // The hand's heights: the belly, the shoulders, the head; the foot's
        // the knees, the hips, the chest.
        const Vec3 at = hand ? shoulder : hip;
        EXPECT_LT(low.contact.y, at.y - (hand ? 0.1 : 0.15));
        EXPECT_NEAR(mid.contact.y, hand ? at.y : at.y - 0.05, 0.04);
        EXPECT_GT(high.contact.y, at.y + 0.08);
        // A hook: out on its own side on the way, onto the middle at contact.
        for (const char* side : {"left", "right"})
        {
            SCOPED_TRACE(side);
            const double sign = std::string(side) == "left" ? 1.0 : -1.0;
            const Peak hook = measure(limb, side, "hook", "mid");
            EXPECT_GT(sign * hook.wound.x, sign * hook.contact.x + 0.06);
            EXPECT_LT(std::fabs(hook.contact.x), 0.05);
            EXPECT_GT(hook.contact.z, 0.1);
            EXPECT_LT(hook.otherMoved, 1e-9);
            EXPECT_LT(hook.endsOff, 1e-9);
            // Rising from below, it ends above the hook of its height.
            const Peak rising = measure(limb, side, "rising", "mid");
            EXPECT_GT(rising.height, hook.height + 0.08);
            EXPECT_LT(rising.wound.y, rising.contact.y - 0.05);
        }
        const Peak back = measure(limb, "right", "back", "mid");
        EXPECT_LT(back.contact.z, -0.1);
        // Out past its own side, a little ahead.
        for (const char* side : {"left", "right"})
        {
            SCOPED_TRACE(side);
            const double sign = std::string(side) == "left" ? 1.0 : -1.0;
            const Peak out = measure(limb, side, "side", "mid");
            EXPECT_GT(sign * out.contact.x, std::fabs(hand ? shoulder.x : hip.x) + 0.08);
            EXPECT_GT(out.contact.z, 0.0);
            EXPECT_LT(out.otherMoved, 1e-9);
            EXPECT_LT(out.endsOff, 1e-9);
        }
        const Peak down = measure(limb, "left", "down", "low");
        EXPECT_GT(down.wound.y, down.contact.y + 0.05);
    }
    // A hand's throat strike: between the shoulders and the head.
    const Peak neck = measure("hand", "left", "straight", "neck");
    EXPECT_GT(neck.contact.y, measure("hand", "left", "straight", "mid").contact.y + 0.03);
    EXPECT_LT(neck.contact.y, measure("hand", "left", "straight", "high").contact.y - 0.03);
    // Both hands at once.
    const MotionClip both = build(rig, strikeJson(R"({"limb": "hand", "side": "both", "windup": 0.1, "contact": 0.3,
                                                      "duration": 0.7, "pose": "guard"})"))[0];
    for (const char* hand : {"lf_hand", "rt_hand"})
        EXPECT_GT(jointAt(rig, both, 9, hand).z, jointAt(rig, pose, 0, hand).z + 0.08) << hand;
}

// The trajectory under a strike: a lunge carries it forward into the strike
// and leaves it there, a jump lifts it over the whole clip and brings it down,
// a spin turns it through the strike.
TEST_F(BipedMotion, AStrikeLungesJumpsAndSpinsItsTrajectory)
{
    const MotionClip clip = build(rig, strikeJson(R"({"limb": "foot", "side": "right", "path": "hook",
        "windup": 0.2, "contact": 0.4, "hold": 0.2, "duration": 1.0, "lunge": 0.3, "jump": 0.5,
        "spin": 3.14159265})"))[0];
    ASSERT_EQ(clip.frames, 31u);
    const size_t trajectory = size_t(rig.trajectory);
    auto yaw = [&](uint32_t f) {
        const Quat q = clip.rotations[f][trajectory];
        return 2 * std::atan2(q.y, q.w);
    };
    EXPECT_NEAR(clip.positions[0][trajectory].y, 0.0, 1e-9);
    EXPECT_NEAR(clip.positions[15][trajectory].y, 0.5, 1e-6);
    EXPECT_NEAR(clip.positions[30][trajectory].y, 0.0, 1e-6);
    EXPECT_NEAR(clip.positions[6][trajectory].z, 0.0, 1e-9);
    EXPECT_NEAR(clip.positions[12][trajectory].z, 0.3, 1e-6);
    EXPECT_NEAR(clip.positions[30][trajectory].z, 0.3, 1e-6);
    EXPECT_NEAR(yaw(6), 0.0, 1e-6);
    EXPECT_NEAR(std::fabs(yaw(12)), kPi / 2, 1e-3);
    EXPECT_NEAR(std::fabs(yaw(18)), kPi, 1e-3);
    // The foot meets its target with the body where the trajectory took it.
    const Vec3 foot = jointAt(rig, clip, 12, "rt_ankle") - clip.positions[12][trajectory];
    EXPECT_GT(foot.y, 0.15);
}

// A strike's tracks come from a named set whose events fall at the strike's
// moments, so each strike of a kind carries them at its own timing.
TEST_F(BipedMotion, AStrikesEventsFallOnItsMoments)
{
    const MotionClip clip = build(rig, strikeJson(R"({"limb": "hand", "side": "left", "windup": 0.2,
        "contact": 0.4, "hold": 0.2, "duration": 1.0, "events": "hit"})"))[0];
    const KinetraTools::MotionTrack* hit = track(clip, "Hit");
    const KinetraTools::MotionTrack* whole = track(clip, "Whole");
    const KinetraTools::MotionTrack* marks = track(clip, "Marks");
    ASSERT_TRUE(hit && whole && marks);
    EXPECT_TRUE(hit->duration);
    EXPECT_EQ(hit->runtimeID, 26u);
    EXPECT_EQ(hit->userData, 26u);
    ASSERT_EQ(hit->events.size(), 1u);
    EXPECT_EQ(hit->events[0].frame, 12u);
    EXPECT_EQ(hit->events[0].frames, 3u);
    EXPECT_EQ(hit->events[0].userData, 46u);
    EXPECT_TRUE(hit->events[0].namedUserData);
    ASSERT_EQ(whole->events.size(), 1u);
    EXPECT_EQ(whole->events[0].frame, 0u);
    EXPECT_EQ(whole->events[0].frames, 30u);
    EXPECT_FALSE(whole->events[0].namedUserData);
    EXPECT_FALSE(marks->duration);
    ASSERT_EQ(marks->events.size(), 3u); // in the clip's order
    EXPECT_EQ(marks->events[0].frame, 6u);
    EXPECT_EQ(marks->events[1].frame, 18u);
    EXPECT_EQ(marks->events[1].userData, 3u);
    EXPECT_EQ(marks->events[2].frame, 24u);
}

TEST_F(BipedMotion, BadMotionDescriptionsAreRefusedWithTheirPath)
{
    struct Case
    {
        const char* json;
        const char* where;
    };
    const Case cases[] = {
        {R"({"clips": [{"name": "a", "formats": ["qsa"], "gait": {"kind": "crawl"}}]})", "m.json: $.clips[0].gait.kind"},
        {R"({"clips": [{"name": "a", "formats": ["xyz"], "gait": {"kind": "walk"}}]})", "m.json: $.clips[0].formats[0]"},
        {R"({"clips": [{"name": "a", "formats": ["qsa"], "keyPoses": [{"time": 0}, {"time": 0}]}]})",
         "m.json: $.clips[0].keyPoses[1].time"},
        {R"({"clips": [{"name": "a", "formats": ["qsa"], "keyPoses": [{"time": 0, "joints": {"tail": [0, 0, 0]}},
             {"time": 1}]}]})", "m.json: $.clips[0].keyPoses[0].joints.tail"},
        {R"({"clips": [{"name": "a", "formats": ["qsa"], "keyPoses": [{"time": 0}, {"time": 1, "ease": "fast"}]}]})",
         "m.json: $.clips[0].keyPoses[1].ease"},
        {R"({"clips": [{"name": "a", "formats": ["qsa"], "keyPoses": [{"time": 0, "offsets": {"tail": [0, 0, 0]}},
             {"time": 1}]}]})", "m.json: $.clips[0].keyPoses[0].offsets.tail"},
        {R"({"clips": [{"name": "a", "formats": ["qsa"], "keyPoses": [{"time": 0, "offsets": {"Hip": [0, 0, 0]}},
             {"time": 1}]}]})", "m.json: $.clips[0].keyPoses[0].offsets.Hip"},
        {R"({"clips": [{"name": "a", "formats": ["qsa"], "gait": {"kind": "walk"}},
                       {"name": "a", "formats": ["qsa"], "gait": {"kind": "run"}}]})", "m.json: $.clips[1].name"},
        {R"({"clips": [{"name": "a", "formats": ["qsa"], "gait": {"kind": "walk", "steps": 3}}]})",
         "m.json: $.clips[0].gait.steps"},
        {R"({"clips": [{"name": "a", "formats": ["qsa"], "gait": {"kind": "walk", "stride": 2}}]})",
         "m.json: $.clips[0].gait"},
        {R"({"clips": [{"name": "a", "formats": ["qsa"], "reach": {"root": "lf_hand", "mid": "lf_elbow",
             "end": "lf_upArm", "target": [0, 1, 0], "time": 0.5, "duration": 1}}]})", "m.json: $.clips[0].reach.end"},
        {R"({"clips": [{"name": "a/b", "formats": ["qsa"], "gait": {"kind": "walk"}}]})", "m.json: $.clips[0].name"},
        {R"({"clips": [{"name": "a", "formats": ["qsa"], "gait": {"kind": "walk"},
             "keyPoses": [{"time": 0}, {"time": 1}]}]})", "m.json: $.clips[0]"},
        {R"({"clips": [{"name": "a", "formats": ["qsa"], "gait": {"kind": "walk", "stepTime": 1e30}}]})",
         "m.json: $.clips[0].gait"},
        {R"({"clips": [{"name": "a", "formats": ["qsa"], "gait": {"kind": "walk", "turnRadius": 0.1}}]})",
         "m.json: $.clips[0].gait.turnRadius"},
        {R"({"clips": [{"name": "a", "formats": ["qsa"], "gait": {"kind": "jog", "crouch": 0.9}}]})",
         "m.json: $.clips[0].gait"},
        {R"({"clips": [{"name": "a", "formats": ["qsa"], "gait": {"kind": "jog", "endPose": {}}}]})",
         "m.json: $.clips[0].gait: unknown key \"endPose\""},
        {R"({"clips": [{"name": "a", "formats": ["qsa"], "footwork": {"move": "jogStop", "lead": "left",
             "endPose": {"tail": [0, 0, 0]}}}]})", "m.json: $.clips[0].footwork.endPose.tail"},
        {R"({"clips": [{"name": "a", "formats": ["qsa"], "footwork": {"move": "walkStart", "lead": "left",
             "hold": 0.5}}]})", "m.json: $.clips[0].footwork.hold: only a move that ends standing holds still"},
        {R"({"clips": [{"name": "a", "formats": ["qsa"], "footwork": {"move": "turn", "lead": "left",
             "hold": 0}}]})", "m.json: $.clips[0].footwork.hold: 0.1 to 2 seconds"},
        {R"({"clips": [{"name": "a", "formats": ["qsa"], "keyPoses": [{"time": 0}, {"time": 1}],
             "tracks": [{"kind": "curve", "name": "t", "userData": 0, "runtimeID": 1, "events": []}]}]})",
         "m.json: $.clips[0].tracks[0].kind"},
        {R"({"clips": [{"name": "a", "formats": ["qsa"], "keyPoses": [{"time": 0}, {"time": 1}],
             "tracks": [{"kind": "discrete", "name": "t", "userData": 0, "runtimeID": 1,
                         "events": [{"time": 0.5}, {"time": 0.2}]}]}]})",
         "m.json: $.clips[0].tracks[0].events[1].time"},
        {R"({"clips": [{"name": "a", "formats": ["qsa"], "keyPoses": [{"time": 0}, {"time": 1}],
             "tracks": [{"kind": "duration", "name": "t", "userData": 0, "runtimeID": 1,
                         "events": [{"time": 0.5, "length": 0.8}]}]}]})",
         "m.json: $.clips[0].tracks[0].events[0].length"},
        {R"({"clips": [{"name": "a", "formats": ["qsa"], "keyPoses": [{"time": 0}, {"time": 1}],
             "tracks": [{"kind": "discrete", "name": "t", "userData": 0, "runtimeID": 1, "events": [{"time": 2}]}]}]})",
         "m.json: $.clips[0].tracks[0].events[0].time"},
        {R"({"clips": [{"name": "a", "formats": ["qsa"], "gait": {"kind": "walk"},
             "tracks": [{"kind": "discrete", "name": "Footsteps", "userData": 0, "runtimeID": 1, "events": []}]}]})",
         "m.json: $.clips[0].tracks[0].name"},
        {R"({"clips": [{"name": "a", "formats": ["qsa"], "strike": {"limb": "tail", "side": "left", "contact": 0.3,
             "duration": 0.7}}]})", "m.json: $.clips[0].strike.limb"},
        {R"({"clips": [{"name": "a", "formats": ["qsa"], "strike": {"limb": "hand", "side": "up", "contact": 0.3,
             "duration": 0.7}}]})", "m.json: $.clips[0].strike.side"},
        {R"({"clips": [{"name": "a", "formats": ["qsa"], "strike": {"limb": "hand", "side": "left", "path": "loop",
             "contact": 0.3, "duration": 0.7}}]})", "m.json: $.clips[0].strike.path"},
        {R"({"clips": [{"name": "a", "formats": ["qsa"], "strike": {"limb": "hand", "side": "left", "height": "top",
             "contact": 0.3, "duration": 0.7}}]})", "m.json: $.clips[0].strike.height"},
        {R"({"clips": [{"name": "a", "formats": ["qsa"], "strike": {"limb": "foot", "side": "left", "height": "neck",
             "contact": 0.3, "duration": 0.7}}]})", "m.json: $.clips[0].strike.height"},
        {R"({"clips": [{"name": "a", "formats": ["qsa"], "strike": {"limb": "hand", "side": "left", "contact": 0.7,
             "duration": 0.7}}]})", "m.json: $.clips[0].strike"},
        {R"({"clips": [{"name": "a", "formats": ["qsa"], "strike": {"limb": "hand", "side": "left", "contact": 0.3,
             "duration": 0.7, "pose": "guard"}}]})", "m.json: $.clips[0].strike.pose"},
        {R"({"clips": [{"name": "a", "formats": ["qsa"], "strike": {"limb": "hand", "side": "left", "contact": 0.3,
             "duration": 0.7, "events": "hit"}}]})", "m.json: $.clips[0].strike.events"},
        {R"({"strikeEvents": {"hit": [{"kind": "duration", "name": "t", "userData": 0, "runtimeID": 1,
             "events": [{"at": "contact"}]}]}, "clips": []})", "m.json: $.strikeEvents.hit[0].events[0]"},
        {R"({"strikeEvents": {"hit": [{"kind": "discrete", "name": "t", "userData": 0, "runtimeID": 1,
             "events": [{"at": "later"}]}]}, "clips": []})", "m.json: $.strikeEvents.hit[0].events[0].at"},
        {R"({"strikePoses": {"guard": {"joints": {"tail": [0, 0, 0]}}}, "clips": []})",
         "m.json: $.strikePoses.guard.joints.tail"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.json);
        KinetraTools::MotionLibraryOutput out;
        std::string error;
        EXPECT_FALSE(KinetraTools::buildMotionLibrary(rig, c.json, "m.json", out, error));
        EXPECT_EQ(error.rfind(c.where, 0), 0u) << error;
        EXPECT_TRUE(out.clips.empty());
    }
}

// The game's own moves, built from the shipped description: each goes where
// its name says, a mirror is its original reflected, the tap's hand meets
// the screen in front of the Tumbo, and the freeze's statues hold still.
class ShippedMotions : public testing::Test
{
protected:
    void SetUp() override
    {
        KinetraTools::MotionLibraryOutput out;
        std::string error;
        ASSERT_TRUE(KinetraTools::buildMotionLibrary(rig, readContent("biped_motions.json"), "biped_motions.json", out,
                                                     error))
            << error;
        clips = std::move(out.clips);
    }
    const MotionClip& clip(const char* name) const
    {
        for (const MotionClip& c : clips)
            if (c.name == name)
                return c;
        ADD_FAILURE() << "no clip " << name;
        return clips.front();
    }
    // The hips, head, palms, ankles and balls of the feet: where a move
    // shows.
    static constexpr const char* kPoints[] = {"Hip", "head_top", "lf_palm", "rt_palm", "lf_ankle", "rt_ankle", "lf_ball", "rt_ball"};
    // How far apart those are between two frames of two clips, at most.
    double farthestApart(const MotionClip& a, uint32_t fa, const MotionClip& b, uint32_t fb) const
    {
        double most = 0;
        for (const char* joint : kPoints)
            most = std::max(most, length(jointAt(rig, a, fa, joint) - jointAt(rig, b, fb, joint)));
        return most;
    }
    // The trajectory's heading about +y (radians, + to the left) on a frame.
    double trajectoryHeading(const MotionClip& c, uint32_t f) const
    {
        std::vector<Vec3> positions;
        std::vector<Quat> rotations;
        KinetraTools::clipFramePose(rig, c, f, positions, rotations);
        const Vec3 forward = rotate(rotations[size_t(rig.trajectory)], Vec3{0, 0, 1});
        return std::atan2(forward.x, forward.z);
    }
    // A clip's trajectory turned to the left by degrees at its end (within
    // half a degree), a half turn round by the left.
    void expectTurnedLeftBy(const MotionClip& c, double degrees) const
    {
        const double pi = 3.14159265358979;
        const double end = trajectoryHeading(c, c.frames - 1) * 180.0 / pi;
        if (degrees == 180)
        {
            EXPECT_NEAR(std::abs(end), 180.0, 0.5);
            EXPECT_GT(trajectoryHeading(c, c.frames / 2), 0.5);
        }
        else
            EXPECT_NEAR(end, degrees, 0.5);
    }
    // Where a joint's +z points on a frame.
    Vec3 facing(const MotionClip& c, uint32_t f, const char* joint) const
    {
        std::vector<Vec3> positions;
        std::vector<Quat> rotations;
        KinetraTools::clipFramePose(rig, c, f, positions, rotations);
        return rotate(rotations[size_t(rig.findJoint(joint))], Vec3{0, 0, 1});
    }
    // Each clip of a family named PREFIX, its angle in degrees, "_" and its
    // foot ("lf" or "rf"), traced by its name.
    template <typename Each>
    void forEachAngleAndFoot(const char* prefix, std::initializer_list<int> angles, Each each) const
    {
        for (const int degrees : angles)
            for (const char* foot : {"lf", "rf"})
            {
                const std::string name = prefix + std::to_string(degrees) + "_" + foot;
                SCOPED_TRACE(name);
                each(clip(name.c_str()), degrees, std::string(foot) == "lf");
            }
    }
    // A stop from the jog: at the jog's speed as it begins, the braking foot
    // (the one the name does not give) already down and the named one
    // landing, the body come round by `turn` (+ to the left), and still at
    // the end on both feet.
    void expectBrakesFromTheJog(const MotionClip& stop, double turn, bool namedLeft) const
    {
        const double pi = 3.14159265358979;
        const double jogSpeed = gaitSpeed(clip("jog"));
        const uint32_t last = stop.frames - 1;
        EXPECT_NEAR(std::remainder(trajectoryHeading(stop, last) - turn, 2 * pi), 0.0, 0.01);
        const Vec3 first = (jointAt(rig, stop, 1, "Trajectory") - jointAt(rig, stop, 0, "Trajectory")) *
                           double(stop.sampleFrequency);
        EXPECT_NEAR(length(first), jogSpeed, 0.1 * jogSpeed);
        for (const char* joint : {"Trajectory", "lf_ankle", "rt_ankle"})
            EXPECT_LT(length(jointAt(rig, stop, last, joint) - jointAt(rig, stop, last - 3, joint)), 1e-3) << joint;
        const KinetraTools::MotionTrack* plants = track(stop, "Footplant");
        ASSERT_NE(plants, nullptr);
        ASSERT_GE(plants->events.size(), 2u);
        EXPECT_EQ(plants->events[0].frame, 0u);
        EXPECT_EQ(plants->events[0].userData, namedLeft ? 1u : 0u);
        EXPECT_EQ(plants->events[1].userData, namedLeft ? 0u : 1u);
    }
    // A get-up's frame part way up from lying: from the front pushed up on
    // the hands (both palms on the floor, the head up, the hips still low),
    // from the back sitting up over the legs (the hips on the floor, the head
    // well over them, both ankles out ahead).
    bool risenFrom(const MotionClip& up, uint32_t f, bool front) const
    {
        const Vec3 hip = jointAt(rig, up, f, "Hip");
        const Vec3 head = jointAt(rig, up, f, "head_top");
        if (front)
            return jointAt(rig, up, f, "lf_palm").y < 0.05 && jointAt(rig, up, f, "rt_palm").y < 0.05 && head.y > 0.3 &&
                   hip.y < 0.25;
        return hip.y < 0.18 && head.y > hip.y + 0.3 && jointAt(rig, up, f, "lf_ankle").z > hip.z + 0.2 &&
               jointAt(rig, up, f, "rt_ankle").z > hip.z + 0.2;
    }
    // A shuffle's steps from its guard: how high each of two ankles lifts
    // above where the guard holds it, at most, and on which frame; the
    // trajectory holds its heading and the hips the guard's height throughout.
    struct Lift
    {
        double up = 0;
        uint32_t frame = 0;
    };
    std::pair<Lift, Lift> shuffleSteps(const MotionClip& shuffle, const MotionClip& guard, const char* first,
                                       const char* second) const
    {
        const double hips = jointAt(rig, guard, 0, "Hip").y;
        Lift a, b;
        for (uint32_t f = 0; f < shuffle.frames; ++f)
        {
            EXPECT_NEAR(trajectoryHeading(shuffle, f), 0.0, 1e-9);
            EXPECT_NEAR(jointAt(rig, shuffle, f, "Hip").y, hips, 0.01) << "frame " << f;
            for (auto [lift, ankle] : {std::pair{&a, first}, std::pair{&b, second}})
            {
                const double up = jointAt(rig, shuffle, f, ankle).y - jointAt(rig, guard, 0, ankle).y;
                if (up > lift->up)
                    *lift = {up, f};
            }
        }
        return {a, b};
    }
    // A gait cycle's mean speed over the ground.
    double gaitSpeed(const MotionClip& gait) const
    {
        return length(jointAt(rig, gait, gait.frames - 1, "Trajectory") - jointAt(rig, gait, 0, "Trajectory")) *
               gait.sampleFrequency / double(gait.frames - 1);
    }
    KinetraTools::BipedDescription rig = contentCharacter("biped.json");
    std::vector<MotionClip> clips;
};

// A lunge carries the root its own way (+z forward, +x the Tumbo's left) and
// marks the window the fighting routine slides the Tumbo through.
// The step turns and the turns stepped on the spot: a step across carries
// the body no farther than one of the walk's strides and never faster than
// the walk goes, its speed rising from standing and falling back to rest;
// the body turns by the turn its name gives; a turn on the spot stays where
// it stands. (Two 0.3 s steps 0.3 m across carried the body half as far
// again as a stride, at nearly twice the walk's speed.)
TEST_F(ShippedMotions, TheStepTurnsStrideNoFartherAndNoFasterThanTheWalk)
{
    const double pi = 3.14159265358979;
    const MotionClip& walk = clip("walk");
    auto ground = [](const Vec3& v) { return std::sqrt(v.x * v.x + v.z * v.z); };
    auto speedAt = [&](const MotionClip& c, uint32_t f) {
        return ground(jointAt(rig, c, f + 1, "Trajectory") - jointAt(rig, c, f, "Trajectory")) * c.sampleFrequency;
    };
    // The walk's cycle is two strides.
    const double walkSpeed =
        ground(jointAt(rig, walk, walk.frames - 1, "Trajectory") - jointAt(rig, walk, 0, "Trajectory")) /
        walk.duration();
    const double stride = 0.5 * walkSpeed * walk.duration();
    ASSERT_GT(walkSpeed, 0.2);
    const std::map<std::string, double> turns = {{"l180", pi}, {"l90", pi / 2}, {"l0", 0}, {"r90", -pi / 2},
                                                 {"r180", -pi}};
    size_t seen = 0;
    for (const MotionClip& c : clips)
    {
        const bool across = c.name.rfind("stepturn_", 0) == 0;
        if (!across && c.name.rfind("turnonspot_", 0) != 0)
            continue;
        SCOPED_TRACE(c.name);
        ++seen;
        const std::string turnName = c.name.substr(c.name.rfind('_') + 1);
        ASSERT_EQ(turns.count(turnName), 1u);
        const Quat end = c.rotations[c.frames - 1][size_t(rig.trajectory)];
        EXPECT_NEAR(std::remainder(2 * std::atan2(end.y, end.w) - turns.at(turnName), 2 * pi), 0.0, 1e-3);
        const double carried = ground(jointAt(rig, c, c.frames - 1, "Trajectory") - jointAt(rig, c, 0, "Trajectory"));
        double fastest = 0;
        for (uint32_t f = 0; f + 1 < c.frames; ++f)
            fastest = std::max(fastest, speedAt(c, f));
        EXPECT_LT(speedAt(c, 0), 0.02) << "it sets off moving";
        EXPECT_LT(speedAt(c, c.frames - 2), 0.02) << "it ends moving";
        if (across)
        {
            EXPECT_GT(carried, 0.5 * stride);
            EXPECT_LE(carried, stride + 1e-3) << "the walk's stride " << stride;
            EXPECT_LE(fastest, walkSpeed) << "the walk's speed " << walkSpeed;
        }
        else
        {
            EXPECT_LT(carried, 1e-6);
        }
    }
    EXPECT_EQ(seen, 20u);
}

// A step's correction (the navigator's settle onto its target, a quarter
// second of root motion) comes once, as the step ends: its Correction mark is
// on its last frame but one, after its last footfall, crossed once as the
// step ends, where the network blends back to the idle, whichever step plays
// (a mark on the very last frame would be met again each frame the finished
// clip rests there). Each step lasts as long as its own footwork: a turn on
// the spot is over sooner than a step across (two or three quick steps on the
// spot against two or three longer ones to the side), and stands still only
// for the settle after its last footfall, not as long as a step across.
TEST_F(ShippedMotions, EachStepsCorrectionComesOnceAsTheStepEnds)
{
    size_t seen = 0;
    const uint32_t across = clip("stepturn_l0_l0").frames;
    for (const MotionClip& c : clips)
    {
        if (c.name.rfind("stepturn_", 0) != 0 && c.name.rfind("turnonspot_", 0) != 0)
            continue;
        SCOPED_TRACE(c.name);
        ++seen;
        const KinetraTools::MotionTrack* correction = nullptr;
        uint32_t lastFootfall = 0;
        for (const KinetraTools::MotionTrack& t : c.tracks)
        {
            if (t.runtimeID == 41)
                correction = &t;
            if (t.name == "Footsteps")
                for (const KinetraTools::MotionTrack::Event& e : t.events)
                    lastFootfall = std::max(lastFootfall, e.frame);
        }
        ASSERT_NE(correction, nullptr);
        ASSERT_EQ(correction->events.size(), 1u);
        if (c.name.rfind("stepturn_", 0) == 0)
            EXPECT_EQ(c.frames, across);
        else
            EXPECT_LT(c.frames, across);
        // The settle after the last footfall: the footwork's quarter second.
        EXPECT_LE(c.frames - 1 - lastFootfall, 9u);
        EXPECT_EQ(correction->events[0].frame, c.frames - 2);
        EXPECT_GT(correction->events[0].frame, lastFootfall);
        EXPECT_EQ(correction->events[0].userData, 41u);
    }
    EXPECT_EQ(seen, 20u);
}

TEST_F(ShippedMotions, EachLungeCarriesTheRootTheWayItIsNamed)
{
    struct Case
    {
        const char* clip;
        Vec3 way;
    };
    for (const Case& c : {Case{"lungeforward", {0, 0, 1}}, Case{"lungeleft", {1, 0, 0}},
                          Case{"lungeleft_mirror", {-1, 0, 0}}, Case{"lungeback", {0, 0, -1}}})
    {
        SCOPED_TRACE(c.clip);
        const MotionClip& lunge = clip(c.clip);
        const Vec3 moved = jointAt(rig, lunge, lunge.frames - 1, "Hip") - jointAt(rig, lunge, 0, "Hip");
        EXPECT_GT(dot(moved, c.way), 0.25);
        EXPECT_LT(length(moved - c.way * dot(moved, c.way)), 0.1); // and hardly any other way
        const KinetraTools::MotionTrack* window = track(lunge, "Lunge");
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->runtimeID, 64u);
        ASSERT_EQ(window->events.size(), 1u);
        EXPECT_GT(window->events[0].frames, 0u);
    }
}

// The stance's mirror puts the right side where the original has the left,
// reflected through the body's middle, frame by frame; so does a lunge's.
TEST_F(ShippedMotions, AFightingStancesMirrorIsItsReflection)
{
    for (const char* name : {"fightstance", "lungeleft"})
    {
        SCOPED_TRACE(name);
        const MotionClip& original = clip(name);
        const MotionClip& mirror = clip((std::string(name) + "_mirror").c_str());
        ASSERT_EQ(mirror.frames, original.frames);
        for (uint32_t f = 0; f < original.frames; f += 3)
            for (const auto& [left, right] : {std::pair{"lf_hand", "rt_hand"}, std::pair{"lf_ankle", "rt_ankle"},
                                              std::pair{"rt_elbow", "lf_elbow"}})
            {
                const Vec3 a = jointAt(rig, original, f, left);
                const Vec3 b = jointAt(rig, mirror, f, right);
                EXPECT_NEAR(b.x, -a.x, 1e-6) << left << " frame " << f;
                EXPECT_NEAR(b.y, a.y, 1e-6) << left << " frame " << f;
                EXPECT_NEAR(b.z, a.z, 1e-6) << left << " frame " << f;
            }
        // Not a copy: the guard's lead hand changes sides.
        EXPECT_GT(std::abs(jointAt(rig, original, 0, "lf_hand").x - jointAt(rig, mirror, 0, "lf_hand").x), 0.03);
    }
}

// The fight's heavy stand settles the guard back and down onto its rear
// leg, the hands sinking a little, and comes up again into the guard it
// began in, the feet where they stand.
TEST_F(ShippedMotions, TheFightsHeavyStandSettlesBackOntoTheRearLegAndRisesIntoTheGuard)
{
    const MotionClip& guard = clip("fightstance");
    const MotionClip& heavy = clip("fightstandheavy");
    EXPECT_LT(farthestApart(heavy, 0, guard, 0), 1e-3);
    EXPECT_LT(farthestApart(heavy, heavy.frames - 1, guard, 0), 0.01);
    double sunk = 0, back = 0, handsDown = 0;
    for (uint32_t f = 0; f < heavy.frames; ++f)
    {
        sunk = std::max(sunk, jointAt(rig, guard, 0, "Hip").y - jointAt(rig, heavy, f, "Hip").y);
        back = std::max(back, jointAt(rig, guard, 0, "Hip").z - jointAt(rig, heavy, f, "Hip").z);
        handsDown = std::max(handsDown, jointAt(rig, guard, 0, "lf_hand").y - jointAt(rig, heavy, f, "lf_hand").y);
        for (const char* foot : {"lf_ball", "rt_ball"})
            EXPECT_LT(length(jointAt(rig, heavy, f, foot) - jointAt(rig, guard, 0, foot)), 0.03) << foot << " frame " << f;
    }
    EXPECT_GT(sunk, 0.01);
    EXPECT_GT(back, 0.01);
    EXPECT_GT(handsDown, 0.02);
}

// At each of its tap marks the left hand is at its farthest forward: the arm
// stretched out in front of the shoulder at shoulder height or above, toward
// the glass the Tumbo has stepped up to; between the taps and at the ends it
// is back by its side.
TEST_F(ShippedMotions, TheTapsHandMeetsTheScreenPlaneAtItsMarks)
{
    const MotionClip& tap = clip("screentap");
    const KinetraTools::MotionTrack* marks = track(tap, "Tap");
    ASSERT_NE(marks, nullptr);
    ASSERT_EQ(marks->events.size(), 2u);
    const double arm = length(jointAt(rig, tap, 0, "lf_elbow") - jointAt(rig, tap, 0, "lf_upArm")) +
                       length(jointAt(rig, tap, 0, "lf_hand") - jointAt(rig, tap, 0, "lf_elbow"));
    double farthest = -1e9;
    for (uint32_t f = 0; f < tap.frames; ++f)
        farthest = std::max(farthest, jointAt(rig, tap, f, "lf_hand").z);
    for (const KinetraTools::MotionTrack::Event& e : marks->events)
    {
        const Vec3 hand = jointAt(rig, tap, e.frame, "lf_hand");
        const Vec3 shoulder = jointAt(rig, tap, e.frame, "lf_upArm");
        EXPECT_NEAR(hand.z, farthest, 1e-6) << e.frame;
        EXPECT_GT(hand.z - shoulder.z, 0.85 * arm) << e.frame;
        EXPECT_GT(hand.y, shoulder.y - 0.05) << e.frame;
    }
    for (uint32_t f : {0u, tap.frames - 1})
        EXPECT_LT(jointAt(rig, tap, f, "lf_hand").z - jointAt(rig, tap, f, "lf_upArm").z, 0.3 * arm) << f;
    // It steps up to the glass and back to where it started.
    const uint32_t first = marks->events[0].frame;
    EXPECT_GT(jointAt(rig, tap, first, "Hip").z - jointAt(rig, tap, 0, "Hip").z, 0.1);
    EXPECT_LT(std::abs(jointAt(rig, tap, tap.frames - 1, "Hip").z - jointAt(rig, tap, 0, "Hip").z), 0.01);
}

// The moves made on the spot (the taunt, the wardrobe's reactions, the
// celebration, the disapprovals, the sneeze and its spoiling, the tired
// yawn and nodding off, the suit's flex and the shiver in the snow, the
// standing idle's variations, the reactions to being pleased, dragged and
// given a belt) keep the hips over where they stood,
// while a hand or foot swings well out of its first place; and no two of
// them are one motion: at some frame some limb end is a hand's width from
// where the other has it. A miss is no move on the spot: the swing through
// empty air carries the hips on forward.
TEST_F(ShippedMotions, TheMovesOnTheSpotStayInPlaceAndEachIsItsOwn)
{
    const char* const moves[] = {"taunt",      "dressadmire", "dresshipthrust", "dressturn",  "dresspresent",
                                 "dressstrut", "dressbow",    "dressheadband",  "celebrate",  "disapprove",
                                 "disapprove2", "sneeze",     "sneezefail",     "sleepidle1", "sleepidle2",
                                 "suitreaction", "snowreaction", "hesitantidle", "idleyawn", "idlefoottap",
                                 "idleslump", "stretch", "headband", "beltadjust", "waitingtick1", "waitingtick2",
                                 "waitingtick3", "waitingtick4", "idlewave", "scratchhead", "shoelace", "upset",
                                 "sparbegin", "sparend", "sparfinish", "sadreaction", "happyreaction",
                                 "sparhith", "sparhitm", "sparhitl", "clickfingers", "handflex", "crossarms",
                                 "squashmosquito", "rubface", "dusttrousers", "dustoff", "goodreaction",
                                 "beltadmire", "beltshowoff"};
    const char* const ends[] = {"lf_hand", "rt_hand", "lf_ankle", "rt_ankle", "head"};
    for (const char* name : moves)
    {
        SCOPED_TRACE(name);
        const MotionClip& move = clip(name);
        const Vec3 start = jointAt(rig, move, 0, "Hip");
        double drift = 0, swing = 0;
        for (uint32_t f = 0; f < move.frames; ++f)
        {
            const Vec3 hip = jointAt(rig, move, f, "Hip");
            drift = std::max(drift, std::hypot(hip.x - start.x, hip.z - start.z));
            for (const char* end : ends)
                swing = std::max(swing, length(jointAt(rig, move, f, end) - jointAt(rig, move, 0, end)));
        }
        EXPECT_LT(drift, 0.08);
        EXPECT_GT(swing, 0.1);
    }
    for (const char* name : {"punchmiss", "kickmiss"})
    {
        const MotionClip& miss = clip(name);
        double forward = 0;
        for (uint32_t f = 0; f < miss.frames; ++f)
            forward = std::max(forward, jointAt(rig, miss, f, "Hip").z - jointAt(rig, miss, 0, "Hip").z);
        EXPECT_GT(forward, 0.1) << name;
    }
    for (size_t a = 0; a < std::size(moves); ++a)
        for (size_t b = a + 1; b < std::size(moves); ++b)
        {
            const MotionClip& one = clip(moves[a]);
            const MotionClip& other = clip(moves[b]);
            double apart = 0;
            for (uint32_t f = 0; f < std::min(one.frames, other.frames); f += 2)
                for (const char* end : ends)
                    apart = std::max(apart, length(jointAt(rig, one, f, end) - jointAt(rig, other, f, end)));
            EXPECT_GT(apart, 0.08) << moves[a] << " and " << moves[b];
        }
}

// Hiding, the Tumbo squats low on the spot with both hands up before its
// face from the loop's first frame to its last, its soles on the ground.
TEST_F(ShippedMotions, TheHideSquatsLowWithItsHandsBeforeItsFace)
{
    const MotionClip& hide = clip("hide");
    const Vec3 start = jointAt(rig, hide, 0, "Hip");
    for (uint32_t f = 0; f < hide.frames; ++f)
    {
        const Vec3 hip = jointAt(rig, hide, f, "Hip");
        const Vec3 head = jointAt(rig, hide, f, "head");
        EXPECT_LT(hip.y, 0.75 * 0.42) << f;
        EXPECT_LT(std::hypot(hip.x - start.x, hip.z - start.z), 0.01) << f;
        for (const char* hand : {"lf_hand", "rt_hand"})
        {
            EXPECT_GT(jointAt(rig, hide, f, hand).y, jointAt(rig, hide, f, "lf_upArm").y) << hand << " " << f;
            EXPECT_GT(jointAt(rig, hide, f, hand).z, head.z + 0.1) << hand << " " << f;
        }
        // Its soles stay on the ground.
        for (const char* ball : {"lf_ball", "rt_ball"})
            EXPECT_NEAR(jointAt(rig, hide, f, ball).y, 0.0, 0.02) << ball << " " << f;
    }
    // The loop ends where it starts.
    for (const char* end : {"lf_hand", "rt_hand", "head", "Hip"})
        EXPECT_LT(length(jointAt(rig, hide, 0, end) - jointAt(rig, hide, hide.frames - 1, end)), 1e-9) << end;
}

// The investigations each have their own close look, from the idle's pose
// and back to it on the spot, the soles on the ground where they stood: at
// the squirrel the Tumbo squats with its right hand held out low in front
// of it and tilts its head one way, then the other; at the chicken it bends
// over with its hands on its knees, its head down in front of it, and looks
// to its left and then to its right; at the ball gun it squats and pokes it,
// the right hand at its farthest out on the mark the gun may fire on, and
// rocks back with both hands up above its head.
TEST_F(ShippedMotions, TheInvestigationsEachTakeTheirOwnCloseLook)
{
    const auto frameAt = [](const MotionClip& c, double seconds) {
        return std::min(c.frames - 1, static_cast<uint32_t>(std::lround(seconds * 30.0)));
    };
    const double standingHip = jointAt(rig, clip("idle"), 0, "Hip").y;
    const double standingHead = jointAt(rig, clip("idle"), 0, "head").y;
    // Where the eyes look from the head, on the ground's plane: +x is the
    // Tumbo's left.
    const auto lookX = [&](const MotionClip& c, uint32_t f) {
        const double eyes = 0.5 * (jointAt(rig, c, f, "lf_pupilScale").x + jointAt(rig, c, f, "rt_pupilScale").x);
        return eyes - jointAt(rig, c, f, "head").x;
    };
    for (const char* name : {"squirrelinvestigate", "chickeninvestigate", "ballguninvestigate"})
    {
        SCOPED_TRACE(name);
        const MotionClip& look = clip(name);
        EXPECT_GT(look.frames, 90u);
        for (const char* end : {"Hip", "head", "lf_hand", "rt_hand", "lf_ball", "rt_ball"})
        {
            EXPECT_LT(length(jointAt(rig, look, 0, end) - jointAt(rig, clip("idle"), 0, end)), 0.03) << end;
            EXPECT_LT(length(jointAt(rig, look, look.frames - 1, end) - jointAt(rig, look, 0, end)), 1e-6) << end;
        }
        for (uint32_t f = 0; f < look.frames; ++f)
            for (const char* ball : {"lf_ball", "rt_ball"})
            {
                const Vec3 at = jointAt(rig, look, f, ball);
                const Vec3 start = jointAt(rig, look, 0, ball);
                EXPECT_NEAR(at.y, start.y, 0.02) << ball << " " << f;
                EXPECT_LT(std::hypot(at.x - start.x, at.z - start.z), 0.03) << ball << " " << f;
            }
    }

    const MotionClip& squirrel = clip("squirrelinvestigate");
    for (double t = 1.0; t <= 3.0; t += 0.25)
    {
        const uint32_t f = frameAt(squirrel, t);
        const Vec3 hip = jointAt(rig, squirrel, f, "Hip");
        const Vec3 hand = jointAt(rig, squirrel, f, "rt_palm");
        EXPECT_LT(hip.y, 0.75 * standingHip) << t;
        EXPECT_GT(hand.z - hip.z, 0.15) << t;
        EXPECT_LT(hand.y, hip.y + 0.05) << t;
    }
    const auto tilt = [&](uint32_t f) {
        const Vec3 up = jointAt(rig, squirrel, f, "head_top") - jointAt(rig, squirrel, f, "head");
        return up.x;
    };
    EXPECT_GT(std::fabs(tilt(frameAt(squirrel, 1.6))), 0.01);
    EXPECT_LT(tilt(frameAt(squirrel, 1.6)) * tilt(frameAt(squirrel, 2.4)), 0.0);

    const MotionClip& chicken = clip("chickeninvestigate");
    for (double t = 0.8; t <= 3.1; t += 0.25)
    {
        const uint32_t f = frameAt(chicken, t);
        const Vec3 hip = jointAt(rig, chicken, f, "Hip");
        const Vec3 head = jointAt(rig, chicken, f, "head");
        EXPECT_GT(hip.y, 0.9 * standingHip) << t;
        EXPECT_LT(head.y, standingHead - 0.08) << t;
        EXPECT_GT(head.z - hip.z, 0.12) << t;
        for (const auto& [hand, knee] : {std::pair{"lf_palm", "lf_knee"}, std::pair{"rt_palm", "rt_knee"}})
            EXPECT_LT(length(jointAt(rig, chicken, f, hand) - jointAt(rig, chicken, f, knee)), 0.1) << hand << " " << t;
    }
    EXPECT_GT(lookX(chicken, frameAt(chicken, 1.5)), 0.01);
    EXPECT_LT(lookX(chicken, frameAt(chicken, 2.3)), -0.01);

    const MotionClip& ballGun = clip("ballguninvestigate");
    const KinetraTools::MotionTrack* fire = track(ballGun, "Fire");
    ASSERT_NE(fire, nullptr);
    EXPECT_FALSE(fire->duration);
    EXPECT_EQ(fire->runtimeID, 66u);
    EXPECT_EQ(fire->userData, 66u);
    ASSERT_EQ(fire->events.size(), 1u);
    EXPECT_EQ(fire->events[0].userData, 66u);
    const uint32_t poke = fire->events[0].frame;
    // How far in front of the hips the hand is.
    const auto reach = [&](uint32_t f) { return jointAt(rig, ballGun, f, "rt_palm").z - jointAt(rig, ballGun, f, "Hip").z; };
    double farthest = -1e9;
    for (uint32_t f = 0; f < ballGun.frames; ++f)
        farthest = std::max(farthest, reach(f));
    EXPECT_NEAR(reach(poke), farthest, 1e-6);
    EXPECT_GT(farthest, 0.25);
    EXPECT_LT(jointAt(rig, ballGun, poke, "Hip").y, 0.75 * standingHip);
    const uint32_t startled = frameAt(ballGun, 2.1);
    for (const char* hand : {"lf_hand", "rt_hand"})
        EXPECT_GT(jointAt(rig, ballGun, startled, hand).y, jointAt(rig, ballGun, startled, "head_top").y) << hand;
}

// A ball flies at the Tumbo from anywhere in front of it, and it meets it with
// one of four moves, each in nine variants: rows low (about the hips), middle
// (the chest) and high (the head), columns out to the side, forward and across
// the body. The right hand's palm pushes, fist punches and edge chops at the
// ball, the left forearm blocks it; where the hand (the forearm for the block)
// is on the move's contact mark is what the game aims by, so the rows rise,
// the columns lie in order round the body, and every variant goes from the
// idle's pose and back with the soles where they stood.
TEST_F(ShippedMotions, TheDeflectionsMeetTheBallAtNineDifferentPlaces)
{
    struct Family
    {
        const char* name;
        const char* joint;  // where the move meets the ball
        uint32_t contact;   // its mark among the move's events
        double outSide;     // +1: out is the Tumbo's left (+x); -1: its right
        double lowBelow;    // the low row's height below this, the high one's above the next
        double highAbove;
    };
    // The hands meet a low ball about the hips, the forearm about the belly.
    const Family families[] = {{"deflectpalm", "rt_middle_a", 1, -1.0, 0.5, 0.75},
                               {"deflectfist", "rt_middle_a", 2, -1.0, 0.5, 0.75},
                               {"deflectchop", "rt_middle_a", 2, -1.0, 0.5, 0.75},
                               {"deflectblock", "lf_elbow_roll", 2, 1.0, 0.6, 0.72}};
    const char* const columns[] = {"out", "forward", "across"};
    const char* const rows[] = {"low", "mid", "high"};
    const MotionClip& idle = clip("idle");
    for (const Family& family : families)
    {
        SCOPED_TRACE(family.name);
        Vec3 at[3][3];
        double contactTime = -1.0;
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
            {
                const std::string name = std::string(family.name) + "_" + columns[c] + "_" + rows[r];
                SCOPED_TRACE(name);
                const MotionClip& move = clip(name.c_str());
                const KinetraTools::MotionTrack* marks = track(move, "Deflect");
                ASSERT_NE(marks, nullptr);
                EXPECT_TRUE(marks->duration);
                EXPECT_EQ(marks->userData, 0u);
                ASSERT_GT(marks->events.size(), family.contact);
                EXPECT_EQ(marks->events[0].frame, 0u);
                const uint32_t contact = marks->events[family.contact].frame;
                // The ball is met quickly, and the same time into every variant.
                const double seconds = contact / 30.0;
                EXPECT_GT(seconds, 0.15);
                EXPECT_LT(seconds, 0.45);
                if (contactTime < 0.0)
                    contactTime = seconds;
                EXPECT_NEAR(seconds, contactTime, 1e-6);
                at[c][r] = jointAt(rig, move, contact, family.joint);
                // Out from the body, and well away from where it hangs at rest.
                EXPECT_GT(length(at[c][r] - jointAt(rig, idle, 0, family.joint)), 0.1);
                for (const char* end : {"Hip", "head", "lf_hand", "rt_hand", "lf_ball", "rt_ball"})
                {
                    // (The idle's breath and the nod of its neck aside.)
                    EXPECT_LT(length(jointAt(rig, move, 0, end) - jointAt(rig, idle, 0, end)), 0.01) << end;
                    EXPECT_LT(length(jointAt(rig, move, move.frames - 1, end) - jointAt(rig, move, 0, end)), 1e-6)
                        << end;
                }
                for (uint32_t f = 0; f < move.frames; ++f)
                    for (const char* ball : {"lf_ball", "rt_ball"})
                        EXPECT_LT(length(jointAt(rig, move, f, ball) - jointAt(rig, move, 0, ball)), 1e-6) << ball;
            }
        for (int c = 0; c < 3; ++c)
        {
            SCOPED_TRACE(columns[c]);
            // Low near the hips, high about the head.
            EXPECT_LT(at[c][0].y, family.lowBelow);
            EXPECT_GT(at[c][1].y, at[c][0].y + 0.08);
            EXPECT_GT(at[c][2].y, at[c][1].y + 0.08);
            EXPECT_GT(at[c][2].y, family.highAbove);
        }
        for (int r = 0; r < 3; ++r)
        {
            SCOPED_TRACE(rows[r]);
            // Round the body from the side out past the front to across it,
            // always in front of the shoulders but out on the side.
            const auto side = [&](int c) { return family.outSide * at[c][r].x; };
            EXPECT_GT(side(0), side(1) + 0.04);
            EXPECT_GT(side(1), side(2) + 0.04);
            EXPECT_GT(at[1][r].z, at[0][r].z + 0.08);
            EXPECT_GT(at[2][r].z, 0.1);
        }
    }
    // The fist and the chop start differently: the fist drawn back at the
    // hip, the chop's hand raised above the shoulder.
    for (const char* row : {"low", "mid", "high"})
    {
        const MotionClip& fist = clip((std::string("deflectfist_forward_") + row).c_str());
        const MotionClip& chop = clip((std::string("deflectchop_forward_") + row).c_str());
        const uint32_t fistWound = track(fist, "Deflect")->events[1].frame;
        const uint32_t chopWound = track(chop, "Deflect")->events[1].frame;
        EXPECT_LT(jointAt(rig, fist, fistWound, "rt_hand").z, jointAt(rig, fist, fistWound, "Hip").z) << row;
        EXPECT_GT(jointAt(rig, chop, chopWound, "rt_hand").y, jointAt(rig, chop, chopWound, "rt_upArm").y) << row;
    }
}

// The untrained deflect's swipes: from the guard the Tumbo flinches, its
// head turned away and its left forearm up before its face, winds its right
// arm back and slaps blindly at the ball, holding the palm in its way until
// the contact mark (the track the game samples, 0.3 s in), the arm flung on
// past it, wobbles and comes back to the guard. They meet the ball where the
// game aims them: at the hips, the shoulders and the face, a ball's radius
// and a hand's breadth short of the body, in front (the game's swipe for a
// ball coming within 0.3 of straight ahead, across the ground from the
// hips) and out wide on the right beyond that.
TEST_F(ShippedMotions, TheUntrainedSwipesSlapAtTheBallAtThreeHeightsInFrontAndOutWide)
{
    const MotionClip& guard = clip("deflectpalm_forward_mid");
    const char* const rows[] = {"low", "mid", "high"};
    const char* const reaches[] = {"forward", "out"};
    Vec3 at[3][2];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
        {
            const std::string name = std::string("bumbloswipe_") + rows[r] + "_" + reaches[c];
            SCOPED_TRACE(name);
            const MotionClip& swipe = clip(name.c_str());
            const uint32_t last = swipe.frames - 1;
            EXPECT_LT(farthestApart(swipe, 0, guard, 0), 1e-3);
            EXPECT_LT(farthestApart(swipe, last, guard, 0), 1e-3);
            const KinetraTools::MotionTrack* contact = track(swipe, "Contact");
            ASSERT_NE(contact, nullptr);
            EXPECT_TRUE(contact->duration);
            EXPECT_EQ(contact->userData, 26u);
            ASSERT_EQ(contact->events.size(), 1u);
            const uint32_t hit = contact->events[0].frame;
            EXPECT_EQ(hit, 9u);
            at[r][c] = jointAt(rig, swipe, hit, "rt_middle_a");
            // Flinching: the head turned away, the left hand up before the face.
            EXPECT_GT(jointAt(rig, swipe, hit, "lf_palm").y, jointAt(rig, guard, 0, "lf_palm").y + 0.2);
            EXPECT_GT(length(facing(swipe, hit, "head") - facing(guard, 0, "head")), 0.15);
            // Wound back first, and flung on past the ball after.
            const uint32_t wound = 2;
            EXPECT_GT(length(jointAt(rig, swipe, wound, "rt_middle_a") - at[r][c]), 0.1);
            EXPECT_GT(length(jointAt(rig, swipe, hit + 4, "rt_middle_a") - at[r][c]), 0.05);
            // The feet stay where they stand.
            for (uint32_t f = 0; f < swipe.frames; ++f)
                for (const char* ball : {"lf_ball", "rt_ball"})
                    EXPECT_LT(length(jointAt(rig, swipe, f, ball) - jointAt(rig, swipe, 0, ball)), 1e-6) << ball;
        }
    const Vec3 hips = jointAt(rig, guard, 0, "Hip");
    const double shoulders = jointAt(rig, guard, 0, "rt_upArm").y;
    for (int c = 0; c < 2; ++c)
    {
        SCOPED_TRACE(reaches[c]);
        EXPECT_GT(at[1][c].y, at[0][c].y + 0.08);
        EXPECT_GT(at[2][c].y, at[1][c].y + 0.08);
        EXPECT_NEAR(at[0][c].y, hips.y, 0.06);
        EXPECT_NEAR(at[1][c].y, shoulders, 0.05);
        EXPECT_GT(at[2][c].y, jointAt(rig, guard, 0, "head").y);
        EXPECT_LT(at[2][c].y, jointAt(rig, guard, 0, "head_top").y);
    }
    for (int r = 0; r < 3; ++r)
    {
        SCOPED_TRACE(rows[r]);
        // Out wide is further to the right (-x), and all before the body.
        EXPECT_LT(at[r][1].x, at[r][0].x - 0.04);
        EXPECT_GT(at[r][0].z, 0.1);
        for (int c = 0; c < 2; ++c)
        {
            SCOPED_TRACE(reaches[c]);
            const double across = std::hypot(at[r][c].x - hips.x, at[r][c].z - hips.z);
            const double aside = std::fabs(at[r][c].x - hips.x) / across;
            EXPECT_GT(across, 0.2);
            EXPECT_LT(across, 0.27);
            if (c == 0)
                EXPECT_LE(aside, 0.3);
            else
                EXPECT_GT(aside, 0.3);
        }
    }
}

// The way into the deflect's guard: from the standing idle the Tumbo sinks
// into its knees with both hands raised before its chest, ready for the ball,
// and settles in the pose every deflection starts from, soles where they
// stood and trajectory still, within a second (it used to wait out the
// standing idle's whole loop).
TEST_F(ShippedMotions, TheWayIntoTheDeflectsGuardReadiesTheHandsAndEndsWhereTheDeflectionsStart)
{
    const MotionClip& in = clip("deflectin");
    const MotionClip& idle = clip("idle");
    const uint32_t last = in.frames - 1;
    EXPECT_LT(farthestApart(in, 0, idle, 0), 0.02);
    for (const char* deflection : {"deflectpalm_forward_mid", "deflectfist_out_low", "deflectchop_across_high",
                                   "deflectblock_forward_mid"})
        EXPECT_LT(farthestApart(in, last, clip(deflection), 0), 1e-3) << deflection;
    EXPECT_LE(in.frames, 31u);
    double lowest = jointAt(rig, in, 0, "Hip").y;
    double palmsRaised = 0;
    for (uint32_t f = 0; f < in.frames; ++f)
    {
        lowest = std::min(lowest, jointAt(rig, in, f, "Hip").y);
        for (const char* palm : {"lf_palm", "rt_palm"})
        {
            palmsRaised = std::max(palmsRaised, jointAt(rig, in, f, palm).y - jointAt(rig, in, 0, palm).y);
            EXPECT_LT(jointAt(rig, in, f, palm).y, jointAt(rig, in, f, "head_top").y) << palm << " frame " << f;
        }
        for (const char* foot : {"lf_ankle", "rt_ankle", "lf_ball", "rt_ball"})
            EXPECT_LT(length(jointAt(rig, in, f, foot) - jointAt(rig, in, 0, foot)), 0.01) << foot << " frame " << f;
        EXPECT_LT(length(jointAt(rig, in, f, "Trajectory")), 1e-6) << "frame " << f;
    }
    EXPECT_LT(lowest, jointAt(rig, in, 0, "Hip").y - 0.025);
    EXPECT_GT(palmsRaised, 0.12);
}

// The way out of the deflect's guard back to the standing idle: the Tumbo
// straightens up and shakes its arms out to its sides, then lets them hang in
// the idle's first pose, its soles and trajectory where they were, within a
// second.
TEST_F(ShippedMotions, TheWayOutOfTheDeflectsGuardShakesTheArmsOutAndEndsInTheIdle)
{
    const MotionClip& out = clip("deflectout");
    const MotionClip& idle = clip("idle");
    const uint32_t last = out.frames - 1;
    EXPECT_LT(farthestApart(out, 0, clip("deflectpalm_forward_mid"), 0), 1e-3);
    EXPECT_LT(farthestApart(out, last, idle, 0), 0.02);
    EXPECT_LE(out.frames, 31u);
    const double apart = length(jointAt(rig, out, 0, "lf_palm") - jointAt(rig, out, 0, "rt_palm"));
    double widest = apart;
    for (uint32_t f = 0; f < out.frames; ++f)
    {
        widest = std::max(widest, length(jointAt(rig, out, f, "lf_palm") - jointAt(rig, out, f, "rt_palm")));
        for (const char* foot : {"lf_ankle", "rt_ankle", "lf_ball", "rt_ball"})
            EXPECT_LT(length(jointAt(rig, out, f, foot) - jointAt(rig, out, 0, foot)), 0.01) << foot << " frame " << f;
        EXPECT_LT(length(jointAt(rig, out, f, "Trajectory")), 1e-6) << "frame " << f;
    }
    EXPECT_GT(widest, apart + 0.06);
}

// Cowering from the balls in the deflect's guard, in three poses within the
// body's joint limits: the Tumbo sinks into its knees and ducks its head
// behind both forearms raised before its face (the first), turns its head
// away to its right behind a forearm raised beside it, the other before its
// face (the second), or curls up lowest with its arms hugged before its chest
// (the third). Each pose is a loop that shivers and comes back, and the moves
// join them: from the pose the deflections start from into each, out of each
// back to it, and from each to the two others and to the three reflected.
// Soles stay where they stood and the trajectory still throughout.
TEST_F(ShippedMotions, TheCowersDuckUnderTheArmsAndEachMoveJoinsItsPoses)
{
    const MotionClip& idle = clip("idle");
    const MotionClip& guard = clip("deflectpalm_forward_mid");
    const Vec3 standingHip = jointAt(rig, idle, 0, "Hip");
    const Vec3 standingTop = jointAt(rig, idle, 0, "head_top");
    // How far the points of a frame lie from those of another's reflection
    // through the body's middle, each side's on the other's.
    auto farthestFromReflection = [this](const MotionClip& a, uint32_t fa, const MotionClip& b, uint32_t fb) {
        double most = 0;
        for (const std::string joint : kPoints)
        {
            const std::string partner = joint.starts_with("lf_")   ? "rt_" + joint.substr(3)
                                        : joint.starts_with("rt_") ? "lf_" + joint.substr(3)
                                                                   : joint;
            Vec3 reflected = jointAt(rig, b, fb, partner.c_str());
            reflected.x = -reflected.x;
            most = std::max(most, length(jointAt(rig, a, fa, joint.c_str()) - reflected));
        }
        return most;
    };
    auto standsStill = [&](const MotionClip& c) {
        for (uint32_t f = 0; f < c.frames; ++f)
        {
            for (const char* foot : {"lf_ankle", "rt_ankle", "lf_ball", "rt_ball"})
                EXPECT_LT(length(jointAt(rig, c, f, foot) - jointAt(rig, idle, 0, foot)), 0.01) << foot << " frame " << f;
            EXPECT_LT(length(jointAt(rig, c, f, "Trajectory")), 1e-6) << "frame " << f;
        }
    };
    const char* poses[] = {"cower1", "cower2", "cower3"};
    for (const char* name : poses)
    {
        SCOPED_TRACE(name);
        const MotionClip& pose = clip(name);
        EXPECT_LT(jointAt(rig, pose, 0, "Hip").y, standingHip.y - 0.04);
        EXPECT_LT(jointAt(rig, pose, 0, "head_top").y, standingTop.y - 0.08);
        for (const char* palm : {"lf_palm", "rt_palm"})
            EXPECT_GT(jointAt(rig, pose, 0, palm).z, jointAt(rig, pose, 0, "spine_hi").z + 0.1) << palm;
        EXPECT_LT(farthestApart(pose, 0, pose, pose.frames - 1), 1e-3);
        EXPECT_GT(farthestApart(pose, 0, pose, pose.frames / 2), 0.01); // it shivers
        standsStill(pose);
    }
    const MotionClip& ducked = clip("cower1");
    const MotionClip& away = clip("cower2");
    const MotionClip& curled = clip("cower3");
    for (const auto& [palm, side] : {std::pair{"lf_palm", 1.0}, std::pair{"rt_palm", -1.0}})
    {
        const Vec3 head = jointAt(rig, ducked, 0, "head");
        EXPECT_LT(std::abs(jointAt(rig, ducked, 0, palm).y - head.y), 0.08) << palm;
        EXPECT_GT(jointAt(rig, ducked, 0, palm).z, head.z + 0.12) << palm;
        EXPECT_GT(side * jointAt(rig, ducked, 0, palm).x, 0.03) << palm;
    }
    {
        const Vec3 head = jointAt(rig, away, 0, "head");
        const Vec3 eyes = (jointAt(rig, away, 0, "lf_pupilScale") + jointAt(rig, away, 0, "rt_pupilScale")) * 0.5;
        EXPECT_LT(eyes.x, head.x - 0.05);
        EXPECT_LT(jointAt(rig, away, 0, "rt_palm").x, head.x - 0.2);
        EXPECT_GT(jointAt(rig, away, 0, "rt_palm").y, jointAt(rig, away, 0, "spine_hi").y);
        EXPECT_GT(jointAt(rig, away, 0, "lf_palm").z, head.z + 0.15);
    }
    EXPECT_LT(jointAt(rig, curled, 0, "head_top").y, jointAt(rig, ducked, 0, "head_top").y - 0.08);
    EXPECT_LT(jointAt(rig, curled, 0, "head_top").y, jointAt(rig, away, 0, "head_top").y - 0.08);
    EXPECT_LT(length(jointAt(rig, curled, 0, "lf_palm") - jointAt(rig, curled, 0, "rt_palm")),
              0.6 * length(jointAt(rig, curled, 0, "lf_upArm") - jointAt(rig, curled, 0, "rt_upArm")));
    for (const char* palm : {"lf_palm", "rt_palm"})
        EXPECT_LT(jointAt(rig, curled, 0, palm).y, jointAt(rig, curled, 0, "lf_upArm").y) << palm;
    for (size_t a = 0; a < 3; ++a)
        for (size_t b = a + 1; b < 3; ++b)
            EXPECT_GT(farthestApart(clip(poses[a]), 0, clip(poses[b]), 0), 0.08) << poses[a] << " " << poses[b];

    for (size_t a = 0; a < 3; ++a)
    {
        const MotionClip& from = clip(poses[a]);
        const std::string n = std::to_string(a + 1);
        // Into the cower from the guard, and out of it back to the guard.
        for (const bool in : {true, false})
        {
            const std::string name = "cower" + n + (in ? "_in" : "_out");
            SCOPED_TRACE(name);
            const MotionClip& move = clip(name.c_str());
            EXPECT_LT(farthestApart(move, 0, in ? guard : from, 0), 1e-3);
            EXPECT_LT(farthestApart(move, move.frames - 1, in ? from : guard, 0), 1e-3);
            EXPECT_LE(move.frames, in ? 16u : 25u);
            standsStill(move);
        }
        for (size_t b = 0; b < 3; ++b)
            for (const bool reflected : {false, true})
            {
                if (b == a && !reflected)
                    continue;
                const std::string name = "cower" + n + "_to_" + std::to_string(b + 1) + (reflected ? "_mirror" : "");
                SCOPED_TRACE(name);
                const MotionClip& move = clip(name.c_str());
                EXPECT_LT(farthestApart(move, 0, from, 0), 1e-3);
                const uint32_t last = move.frames - 1;
                EXPECT_LT(reflected ? farthestFromReflection(move, last, clip(poses[b]), 0)
                                    : farthestApart(move, last, clip(poses[b]), 0),
                          1e-3);
                EXPECT_LE(move.frames, 19u);
                standsStill(move);
            }
    }
}

// The deflect guard's turns on the spot bring the trajectory round to the
// left by the angle they are named for (the network reflects them for the
// right), the body with it, from the pose the deflections start from back to
// it: the shuffles step each foot in turn a little off the floor with the
// hips at the guard's height, the hops crouch, leave the floor with both
// feet and land crouching. All last as long, so the network's blend of two
// keeps them in step.
TEST_F(ShippedMotions, TheGuardsTurnsTurnTheBodyByTheirAngleAndEndInTheGuard)
{
    const MotionClip& guard = clip("deflectpalm_forward_mid");
    struct Case
    {
        const char* clip;
        double degrees;
        bool hop;
    };
    for (const Case& c : {Case{"guardturn45", 45, false}, Case{"guardturn90", 90, false}, Case{"guardhop90", 90, true},
                          Case{"guardhop180", 180, true}})
    {
        SCOPED_TRACE(c.clip);
        const MotionClip& turn = clip(c.clip);
        const uint32_t last = turn.frames - 1;
        EXPECT_EQ(turn.frames, 25u);
        EXPECT_LT(farthestApart(turn, 0, guard, 0), 1e-3);
        expectTurnedLeftBy(turn, c.degrees);
        // At its end the body stands in the guard, turned with the trajectory.
        const double a = trajectoryHeading(turn, last);
        for (const char* joint : kPoints)
        {
            const Vec3 p = jointAt(rig, turn, last, joint) - jointAt(rig, turn, last, "Trajectory");
            const Vec3 back{p.x * std::cos(a) - p.z * std::sin(a), p.y, p.x * std::sin(a) + p.z * std::cos(a)};
            EXPECT_LT(length(back - jointAt(rig, guard, 0, joint)), 1e-3) << joint;
        }
        const double hips = jointAt(rig, guard, 0, "Hip").y;
        double lowest = hips, highest = hips, bothUp = 0, leftUp = 0, rightUp = 0;
        for (uint32_t f = 0; f < turn.frames; ++f)
        {
            const double y = jointAt(rig, turn, f, "Hip").y;
            lowest = std::min(lowest, y);
            highest = std::max(highest, y);
            const double lf = jointAt(rig, turn, f, "lf_ankle").y - jointAt(rig, guard, 0, "lf_ankle").y;
            const double rt = jointAt(rig, turn, f, "rt_ankle").y - jointAt(rig, guard, 0, "rt_ankle").y;
            leftUp = std::max(leftUp, lf);
            rightUp = std::max(rightUp, rt);
            bothUp = std::max(bothUp, std::min(lf, rt));
        }
        if (c.hop)
        {
            EXPECT_LT(lowest, hips - 0.02);
            EXPECT_GT(bothUp, 0.04);
        }
        else
        {
            EXPECT_GT(lowest, hips - 0.01);
            EXPECT_LT(highest, hips + 0.01);
            EXPECT_GT(leftUp, 0.015);
            EXPECT_GT(rightUp, 0.015);
            EXPECT_LT(bothUp, 0.005);
        }
    }
}

// The deflect guard's shuffles along the line carry the trajectory straight
// forward (+z) or back by 0.12 m a loop, without turning, stepping the left
// foot and then the right a little off the floor with the hips at the
// guard's height, and come round to the guard's pose over the moved
// trajectory, so they loop on.
TEST_F(ShippedMotions, TheGuardsShufflesStepAlongTheLineAndLoop)
{
    const MotionClip& guard = clip("deflectpalm_forward_mid");
    for (const auto& [name, way] : {std::pair{"guardshuffleforward", 1.0}, std::pair{"guardshuffleback", -1.0}})
    {
        SCOPED_TRACE(name);
        const MotionClip& shuffle = clip(name);
        const uint32_t last = shuffle.frames - 1;
        EXPECT_EQ(shuffle.frames, 19u);
        EXPECT_LT(farthestApart(shuffle, 0, guard, 0), 1e-3);
        const Vec3 moved = jointAt(rig, shuffle, last, "Trajectory") - jointAt(rig, shuffle, 0, "Trajectory");
        EXPECT_NEAR(moved.z, 0.12 * way, 1e-6);
        EXPECT_NEAR(moved.x, 0.0, 1e-9);
        for (const char* joint : kPoints)
        {
            const Vec3 first = jointAt(rig, shuffle, 0, joint) - jointAt(rig, shuffle, 0, "Trajectory");
            const Vec3 end = jointAt(rig, shuffle, last, joint) - jointAt(rig, shuffle, last, "Trajectory");
            EXPECT_LT(length(end - first), 1e-3) << joint;
        }
        const auto [left, right] = shuffleSteps(shuffle, guard, "lf_ankle", "rt_ankle");
        EXPECT_GT(left.up, 0.01);
        EXPECT_GT(right.up, 0.01);
        EXPECT_LT(left.frame, right.frame);
    }
}

// The deflect guard's stands and idle variants are small shifts of the
// guard, each from the pose the deflections start from back to it, the soles
// where they stand, the trajectory still, within the body's joint limits and
// each its own: the ready stand bobs twice on its knees with the hands coming
// up, the second sways the weight onto each foot, the third looks round to
// each side; the variants shake the hands out loose side to side, bounce
// three times on the knees, look back over the right shoulder and stretch the
// neck to each side.
TEST_F(ShippedMotions, TheDeflectGuardsStandsAndIdleVariantsAreSmallShiftsOfTheGuard)
{
    const MotionClip& guard = clip("deflectpalm_forward_mid");
    const char* const names[] = {"deflectstand",        "deflectstandsway",     "deflectstandlook",
                                 "deflectvariantshake", "deflectvariantbounce", "deflectvariantlookback",
                                 "deflectvariantneck"};
    // How far a joint goes each way along an axis from the guard, in the clip.
    auto range = [&](const MotionClip& c, const char* joint, int axis) {
        double low = 0, high = 0;
        for (uint32_t f = 0; f < c.frames; ++f)
        {
            const Vec3 d = jointAt(rig, c, f, joint) - jointAt(rig, guard, 0, joint);
            const double v = axis == 0 ? d.x : axis == 1 ? d.y : d.z;
            low = std::min(low, v);
            high = std::max(high, v);
        }
        return std::pair{low, high};
    };
    // How many times the hips sink at least `depth` below the guard's.
    auto dips = [&](const MotionClip& c, double depth) {
        int count = 0;
        bool down = false;
        for (uint32_t f = 0; f < c.frames; ++f)
        {
            const bool now = jointAt(rig, c, f, "Hip").y < jointAt(rig, guard, 0, "Hip").y - depth;
            count += now && !down;
            down = now;
        }
        return count;
    };
    for (const char* name : names)
    {
        SCOPED_TRACE(name);
        const MotionClip& c = clip(name);
        EXPECT_LT(farthestApart(c, 0, guard, 0), 1e-3);
        EXPECT_LT(farthestApart(c, c.frames - 1, guard, 0), 1e-3);
        double strained = 0, farthest = 0;
        for (uint32_t f = 0; f < c.frames; ++f)
        {
            strained = std::max(strained, jointLimitUse(rig, c, f));
            farthest = std::max(farthest, farthestApart(c, f, guard, 0));
            EXPECT_LT(length(jointAt(rig, c, f, "Trajectory")), 1e-6) << "frame " << f;
            for (const char* foot : {"lf_ankle", "rt_ankle", "lf_ball", "rt_ball"})
                EXPECT_LT(length(jointAt(rig, c, f, foot) - jointAt(rig, guard, 0, foot)), 0.01) << foot << " frame " << f;
        }
        EXPECT_LT(strained, 0.95) << "a joint comes to its limits";
        EXPECT_GT(farthest, 0.03);
        EXPECT_LT(farthest, 0.2);
        for (const char* other : names)
        {
            if (other == name)
                continue;
            const MotionClip& o = clip(other);
            double apart = 0;
            for (uint32_t f = 0; f < std::max(c.frames, o.frames); ++f)
                apart = std::max(apart, farthestApart(c, std::min(f, c.frames - 1), o, std::min(f, o.frames - 1)));
            EXPECT_GT(apart, 0.03) << other;
        }
    }
    const MotionClip& stand = clip("deflectstand");
    EXPECT_EQ(dips(stand, 0.012), 2);
    EXPECT_GT(range(stand, "lf_palm", 1).second, 0.05);
    EXPECT_GT(range(stand, "rt_palm", 1).second, 0.05);
    EXPECT_LT(range(clip("deflectstandsway"), "Hip", 0).first, -0.02);
    EXPECT_GT(range(clip("deflectstandsway"), "Hip", 0).second, 0.02);
    for (const char* look : {"deflectstandlook", "deflectvariantneck"})
    {
        SCOPED_TRACE(look);
        const auto [right, left] = range(clip(look), "lf_pupilScale", 0);
        EXPECT_LT(right, -0.02);
        EXPECT_GT(left, 0.02);
    }
    const auto [lfIn, lfOut] = range(clip("deflectvariantshake"), "lf_middle_a", 0);
    EXPECT_GT(lfOut - lfIn, 0.04);
    EXPECT_EQ(dips(clip("deflectvariantbounce"), 0.012), 3);
    // Over the right shoulder: the eyes turn to the right, nothing to the left.
    const auto [backRight, backLeft] = range(clip("deflectvariantlookback"), "lf_pupilScale", 0);
    EXPECT_LT(backRight, -0.04);
    EXPECT_LT(backLeft, 0.005);
}

// The rally's serve, header and thumbs-up, from the standing idle back to
// it: the serve tosses with the left hand (up above the shoulders) before the
// right swings from behind the hips up and forward ahead of the chest above
// the shoulders; the header dips and snaps the brow forward; the thumbs-up
// holds the right fist up before the chest for half a second and more while
// the left hand stays down.
TEST_F(ShippedMotions, TheRallysServeTossesAndStrikesAndItsThumbsUpIsHeldBeforeTheChest)
{
    const MotionClip& idle = clip("idle");
    const double shoulders = jointAt(rig, idle, 0, "lf_upArm").y;
    const MotionClip& header = clip("rallyheader");
    double brow = 0, sunk = 0;
    for (uint32_t f = 0; f < header.frames; ++f)
    {
        brow = std::max(brow, jointAt(rig, header, f, "Cowl_end").z - jointAt(rig, idle, 0, "Cowl_end").z);
        sunk = std::max(sunk, jointAt(rig, idle, 0, "Hip").y - jointAt(rig, header, f, "Hip").y);
    }
    EXPECT_GT(brow, 0.06);
    EXPECT_GT(sunk, 0.01);
    for (const char* name : {"rallyserve", "rallyheader", "rallythumbsup"})
    {
        SCOPED_TRACE(name);
        const MotionClip& c = clip(name);
        EXPECT_LT(farthestApart(c, 0, idle, 0), 0.02);
        EXPECT_LT(farthestApart(c, c.frames - 1, idle, 0), 0.02);
        double strained = 0;
        for (uint32_t f = 0; f < c.frames; ++f)
        {
            strained = std::max(strained, jointLimitUse(rig, c, f));
            for (const char* foot : {"lf_ankle", "rt_ankle"})
                EXPECT_LT(length(jointAt(rig, c, f, foot) - jointAt(rig, idle, 0, foot)), 0.01) << foot << " frame " << f;
        }
        EXPECT_LT(strained, 0.95) << "a joint comes to its limits";
    }
    const MotionClip& serve = clip("rallyserve");
    uint32_t tossed = serve.frames, behind = serve.frames, struck = serve.frames;
    for (uint32_t f = 0; f < serve.frames; ++f)
    {
        if (tossed == serve.frames && jointAt(rig, serve, f, "lf_palm").y > shoulders)
            tossed = f;
        if (behind == serve.frames && jointAt(rig, serve, f, "rt_palm").z < jointAt(rig, serve, f, "Hip").z - 0.05)
            behind = f;
        if (behind < f && struck == serve.frames && jointAt(rig, serve, f, "rt_palm").y > shoulders &&
            jointAt(rig, serve, f, "rt_palm").z > jointAt(rig, serve, f, "spine_hi").z + 0.15)
            struck = f;
    }
    EXPECT_LT(tossed, struck);
    EXPECT_LT(behind, struck);
    EXPECT_LT(struck, serve.frames);
    const MotionClip& thumbs = clip("rallythumbsup");
    uint32_t held = 0;
    for (uint32_t f = 0; f < thumbs.frames; ++f)
    {
        const Vec3 fist = jointAt(rig, thumbs, f, "rt_palm");
        held += fist.z > jointAt(rig, thumbs, f, "spine_hi").z + 0.1 && fist.y > jointAt(rig, thumbs, f, "Hip").y + 0.15;
        EXPECT_LT(length(jointAt(rig, thumbs, f, "lf_palm") - jointAt(rig, idle, 0, "lf_palm")), 0.03) << "frame " << f;
    }
    EXPECT_GE(held, 15u);
}

// The punch bag's own moves out of the fight's guard: the hooks swing a fist
// round at the head's height from the outside (the left hook's from the left,
// the right's from the right), the low kick sweeps the left foot in at the
// knee's height and the high kick raises it to the head's, the back kick
// drives the right heel back behind it; each strikes on the mark the game
// reads for its contact and goes back to the guard. The sway ducks the head
// down and to the left and brings it back up.
TEST_F(ShippedMotions, ThePunchBagsHooksKicksAndSwayAreTheirOwn)
{
    const MotionClip& guard = clip("fightstance");
    const double headHeight = jointAt(rig, guard, 0, "head").y;
    const double kneeHeight = jointAt(rig, guard, 0, "lf_knee").y;
    struct Strike
    {
        const char* name;
        const char* joint;
        double side;   // the side the strike comes round from (+x the left)
        double low;    // the strike's height, between these
        double high;
    };
    for (const Strike& s : {Strike{"lefthook", "lf_hand", 1.0, headHeight - 0.12, headHeight + 0.08},
                            Strike{"righthook", "rt_hand", -1.0, headHeight - 0.12, headHeight + 0.08},
                            Strike{"kicklow", "lf_toe", 1.0, kneeHeight - 0.1, kneeHeight + 0.1},
                            Strike{"kickhigh", "lf_toe", 1.0, headHeight - 0.25, headHeight + 0.15}})
    {
        SCOPED_TRACE(s.name);
        const MotionClip& move = clip(s.name);
        const KinetraTools::MotionTrack* hit = track(move, "MeleeStrike");
        ASSERT_NE(hit, nullptr);
        EXPECT_EQ(hit->userData, 26u);
        ASSERT_EQ(hit->events.size(), 1u);
        ASSERT_NE(track(move, "Strike"), nullptr);
        ASSERT_NE(track(move, "Lunge"), nullptr);
        const uint32_t contact = hit->events[0].frame;
        const Vec3 at = jointAt(rig, move, contact, s.joint);
        EXPECT_GT(at.y, s.low);
        EXPECT_LT(at.y, s.high);
        EXPECT_GT(at.z - jointAt(rig, move, contact, "Hip").z, 0.12);
        // On the way there it comes round from its own side.
        const uint32_t wound = contact / 2;
        EXPECT_GT(s.side * (jointAt(rig, move, wound, s.joint).x - jointAt(rig, move, wound, "Hip").x), 0.1);
        for (const char* end : {"Hip", "lf_hand", "rt_hand", "lf_ball", "rt_ball"})
        {
            EXPECT_LT(length(jointAt(rig, move, 0, end) - jointAt(rig, guard, 0, end)), 1e-6) << end;
            EXPECT_LT(length(jointAt(rig, move, move.frames - 1, end) - jointAt(rig, guard, 0, end)), 1e-6) << end;
        }
    }
    // The back kick strikes behind: the right heel driven back at the hips'
    // height, the body leaning forward away from it.
    {
        const MotionClip& back = clip("backkick");
        const KinetraTools::MotionTrack* hit = track(back, "MeleeStrike");
        ASSERT_NE(hit, nullptr);
        ASSERT_EQ(hit->events.size(), 1u);
        const uint32_t contact = hit->events[0].frame;
        const Vec3 toe = jointAt(rig, back, contact, "rt_toe");
        const Vec3 hip = jointAt(rig, back, contact, "Hip");
        EXPECT_LT(toe.z, hip.z - 0.25);
        EXPECT_GT(toe.y, kneeHeight);
        EXPECT_GT(jointAt(rig, back, contact, "head").z, hip.z + 0.05);
        EXPECT_LT(length(jointAt(rig, back, back.frames - 1, "rt_toe") - jointAt(rig, guard, 0, "rt_toe")), 1e-6);
    }
    const MotionClip& in = clip("swayin");
    const MotionClip& held = clip("swayidle");
    const MotionClip& out = clip("swayout");
    const Vec3 upright = jointAt(rig, guard, 0, "head");
    const Vec3 ducked = jointAt(rig, in, in.frames - 1, "head");
    EXPECT_LT(ducked.y, upright.y - 0.06);
    EXPECT_GT(ducked.x, upright.x + 0.04);
    EXPECT_LT(length(jointAt(rig, in, 0, "head") - upright), 1e-6);
    EXPECT_LT(length(jointAt(rig, held, 0, "head") - ducked), 1e-6);
    EXPECT_LT(length(jointAt(rig, out, 0, "head") - ducked), 1e-6);
    EXPECT_LT(length(jointAt(rig, out, out.frames - 1, "head") - upright), 1e-6);
    for (const MotionClip* sway : {&in, &out})
    {
        const KinetraTools::MotionTrack* dodge = track(*sway, "Dodge");
        ASSERT_NE(dodge, nullptr);
        EXPECT_EQ(dodge->userData, 26u);
        ASSERT_NE(track(*sway, "Sway"), nullptr);
        EXPECT_EQ(track(*sway, "Sway")->userData, 0u);
    }
}

// The standing idle's small variations, each its own and each from the
// idle's pose and back with the soles where they stood: the weight eased onto
// the right leg (the body over the right hip, the left knee bending); a slow
// look round, and quick glances of the eyes with the head after them (the
// head's facing turning one way and the other); the right foot's tap (the
// toes up off the floor three times, the heel down); and a deep breath (the
// chest and the shoulders up).
TEST_F(ShippedMotions, TheIdlesSmallVariationsAreEachTheirOwn)
{
    const MotionClip& idle = clip("idle");
    const auto at = [&](const MotionClip& c, double seconds, const char* joint) {
        return jointAt(rig, c, std::min(c.frames - 1, static_cast<uint32_t>(std::lround(seconds * 30.0))), joint);
    };
    for (const char* name : {"weightshift", "headsway", "foottap", "breathedeep", "eyelook", "twiddleknees"})
    {
        SCOPED_TRACE(name);
        const MotionClip& c = clip(name);
        for (const char* end : {"Hip", "head", "lf_hand", "rt_hand", "lf_ankle", "rt_ankle"})
        {
            EXPECT_LT(length(jointAt(rig, c, 0, end) - jointAt(rig, idle, 0, end)), 0.01) << end;
            EXPECT_LT(length(jointAt(rig, c, c.frames - 1, end) - jointAt(rig, c, 0, end)), 1e-6) << end;
        }
        for (uint32_t f = 0; f < c.frames; ++f)
            for (const char* ankle : {"lf_ankle", "rt_ankle"})
                EXPECT_LT(length(jointAt(rig, c, f, ankle) - jointAt(rig, c, 0, ankle)), 0.02) << ankle << " " << f;
    }
    const MotionClip& shift = clip("weightshift");
    EXPECT_LT(at(shift, 1.4, "head").x - at(shift, 0, "head").x, -0.02);
    EXPECT_GT(at(shift, 1.4, "lf_knee").z, at(shift, 0, "lf_knee").z + 0.01);
    // Which way the eyes face, on the ground's plane: +x the Tumbo's left.
    const auto look = [&](const MotionClip& c, double t) {
        return 0.5 * (at(c, t, "lf_pupilScale").x + at(c, t, "rt_pupilScale").x) - at(c, t, "head").x;
    };
    for (const auto& [name, left, right] : {std::tuple{"headsway", 0.9, 2.4}, std::tuple{"eyelook", 0.6, 1.5}})
    {
        EXPECT_GT(look(clip(name), left), 0.01) << name;
        EXPECT_LT(look(clip(name), right), -0.01) << name;
    }
    const MotionClip& tap = clip("foottap");
    int taps = 0;
    bool up = false;
    for (uint32_t f = 0; f < tap.frames; ++f)
    {
        const bool raised = jointAt(rig, tap, f, "rt_toe").y > jointAt(rig, tap, 0, "rt_toe").y + 0.02;
        taps += raised && !up;
        up = raised;
    }
    EXPECT_EQ(taps, 3);
    // The knees twiddled: bent over the feet, drawn in towards each other
    // and out again twice while the feet stay where they stand.
    const MotionClip& twiddle = clip("twiddleknees");
    const auto kneesApart = [&](uint32_t f) {
        return jointAt(rig, twiddle, f, "lf_knee").x - jointAt(rig, twiddle, f, "rt_knee").x;
    };
    const double apart = kneesApart(0);
    int ins = 0, outs = 0;
    bool in = false, out = false;
    double strained = 0;
    for (uint32_t f = 0; f < twiddle.frames; ++f)
    {
        strained = std::max(strained, jointLimitUse(rig, twiddle, f));
        ins += kneesApart(f) < apart - 0.02 && !in;
        outs += kneesApart(f) > apart + 0.02 && !out;
        in = kneesApart(f) < apart - 0.02;
        out = kneesApart(f) > apart + 0.02;
    }
    std::printf("twiddleknees: the knees %.3f m apart standing, %.3f m at the middle, limits %.2f\n", apart,
                kneesApart(twiddle.frames / 2), strained);
    EXPECT_EQ(ins, 2);
    EXPECT_EQ(outs, 2);
    EXPECT_LT(strained, 0.9) << "a joint comes to its limits";
    EXPECT_GT(at(twiddle, 1.5, "lf_knee").z, at(twiddle, 1.5, "lf_ankle").z + 0.05) << "the knees bent over the feet";
    const MotionClip& breath = clip("breathedeep");
    EXPECT_GT(at(breath, 1.2, "lf_upArm").y, at(breath, 0, "lf_upArm").y + 0.01);
    EXPECT_GT(at(breath, 1.2, "rt_upArm").y, at(breath, 0, "rt_upArm").y + 0.01);
}

// The face's own moves: each turns the eyes (the pupil-scale joints, which
// carry the drawn eye, its lid and its brow) and the head the way it is
// named, holds it to loop, and leaves the body standing as in the idle. The
// rig has no lids, so an eye that closes is drawn in under them.
TEST_F(ShippedMotions, TheFacesTurnTheEyesAndHeadAsNamedAndEachIsItsOwn)
{
    // Where each eye sits and which way it looks, in the head's frame, and
    // which way the head faces and its left side points in the character's.
    struct Face
    {
        Vec3 eye[2];
        Vec3 look[2];
        Vec3 head;
        Vec3 headLeft;
    };
    const auto face = [&](const MotionClip& c, double seconds) {
        std::vector<Vec3> p;
        std::vector<Quat> r;
        KinetraTools::clipFramePose(rig, c, std::min(c.frames - 1, static_cast<uint32_t>(std::lround(seconds * 30.0))),
                                    p, r);
        const size_t h = size_t(rig.findJoint("head"));
        Face out;
        out.head = rotate(r[h], Vec3{0, 0, 1});
        out.headLeft = rotate(r[h], Vec3{1, 0, 0});
        const char* eyes[2] = {"lf_pupilScale", "rt_pupilScale"};
        for (int e = 0; e < 2; ++e)
        {
            const size_t j = size_t(rig.findJoint(eyes[e]));
            out.eye[e] = rotate(conjugate(r[h]), p[j] - p[h]);
            out.look[e] = rotate(conjugate(r[h]), rotate(r[j], Vec3{0, 0, 1}));
        }
        return out;
    };
    const MotionClip& idle = clip("idle");
    const Face rest = face(idle, 0);
    const char* kFaces[] = {"eyesleft",          "eyesleft_mirror",    "eyesup",
                            "eyesdown",          "eyesupperlidsdown",  "eyeslowerlidsup",
                            "eyesclosed",        "winkleft",           "winkleft_mirror",
                            "faceangry",         "facebored",          "facehappy",
                            "facevhappy",        "facesad",            "facesurprise",
                            "faceannoyed",       "facesuspicious",     "facesuspiciousleft",
                            "facesuspiciousleft_mirror", "facewary",   "facefocus",
                            "facerelaxed",       "faceweird"};
    std::vector<std::vector<double>> signatures;
    for (const char* name : kFaces)
    {
        SCOPED_TRACE(name);
        const MotionClip& c = clip(name);
        for (const char* still : {"Hip", "lf_palm", "rt_palm", "lf_ankle", "rt_ankle"})
            for (uint32_t f = 0; f < c.frames; f += 5)
                EXPECT_LT(length(jointAt(rig, c, f, still) - jointAt(rig, idle, 0, still)), 1e-3) << still << " " << f;
        const Face first = face(c, 0), last = face(c, c.duration());
        std::vector<double> signature;
        for (const Vec3& v : {first.head, first.headLeft, first.look[0], first.look[1], (first.eye[0] - rest.eye[0]) * 20.0,
                              (first.eye[1] - rest.eye[1]) * 20.0})
            signature.insert(signature.end(), {v.x, v.y, v.z});
        EXPECT_LT(length(first.head - last.head) + length(first.look[0] - last.look[0]) +
                      length(first.look[1] - last.look[1]) + length(first.eye[0] - last.eye[0]) +
                      length(first.eye[1] - last.eye[1]),
                  1e-4)
            << "ends where it began, to loop";
        signatures.push_back(signature);
    }
    for (size_t a = 0; a < signatures.size(); ++a)
        for (size_t b = a + 1; b < signatures.size(); ++b)
        {
            double apart = 0;
            for (size_t k = 0; k < signatures[a].size(); ++k)
                apart = std::max(apart, std::fabs(signatures[a][k] - signatures[b][k]));
            EXPECT_GT(apart, 0.05) << kFaces[a] << " and " << kFaces[b] << " look alike";
        }

    const auto eyesIn = [&](const Face& f, int e) { return rest.eye[e].z - f.eye[e].z; };
    const auto eyesUp = [&](const Face& f, int e) { return f.eye[e].y - rest.eye[e].y; };
    // Glances: both eyes the named way, the head after them.
    for (const auto& [name, x, y] : {std::tuple{"eyesleft", 1, 0}, std::tuple{"eyesleft_mirror", -1, 0},
                                     std::tuple{"eyesup", 0, 1}, std::tuple{"eyesdown", 0, -1}})
    {
        SCOPED_TRACE(name);
        const Face f = face(clip(name), 0.5);
        for (int e = 0; e < 2; ++e)
        {
            EXPECT_GT(f.look[e].x * x + f.look[e].y * y, 0.25) << e;
            EXPECT_LT(std::fabs(f.look[e].x * y) + std::fabs(f.look[e].y * x), 0.02) << e;
        }
        EXPECT_GT(f.head.x * x + f.head.y * y, 0.05);
    }
    // Closing: the eyes drawn in; a wink only one of them.
    for (const auto& [name, in, up] : {std::tuple{"eyesupperlidsdown", 0.004, -0.003},
                                       std::tuple{"eyeslowerlidsup", 0.004, 0.002}, std::tuple{"eyesclosed", 0.01, 0.0}})
    {
        SCOPED_TRACE(name);
        const Face f = face(clip(name), 0.5);
        for (int e = 0; e < 2; ++e)
        {
            EXPECT_GT(eyesIn(f, e), in) << e;
            if (up != 0.0)
            {
                EXPECT_GT(eyesUp(f, e) * (up > 0 ? 1 : -1), std::fabs(up)) << e;
            }
        }
    }
    EXPECT_LT(face(clip("eyesupperlidsdown"), 0.5).look[0].y, -0.2);
    for (const auto& [name, shut] : {std::pair{"winkleft", 0}, std::pair{"winkleft_mirror", 1}})
    {
        SCOPED_TRACE(name);
        const Face f = face(clip(name), 0.5);
        EXPECT_GT(eyesIn(f, shut), 0.01);
        EXPECT_LT(length(f.eye[1 - shut] - rest.eye[1 - shut]), 1e-4);
        EXPECT_LT(length(f.look[1 - shut] - Vec3{0, 0, 1}), 1e-4);
    }
    // The emotions.
    const Face angry = face(clip("faceangry"), 0), sad = face(clip("facesad"), 0);
    EXPECT_LT(angry.head.y, -0.15);
    EXPECT_LT(angry.look[0].x, -0.15); // brows in, the eyes turned in with them
    EXPECT_GT(angry.look[1].x, 0.15);
    EXPECT_LT(sad.head.y, angry.head.y - 0.2); // sadness hangs the head lowest
    EXPECT_LT(sad.look[0].y, -0.25);
    const Face surprise = face(clip("facesurprise"), 0);
    EXPECT_GT(surprise.head.y, 0.1);
    for (int e = 0; e < 2; ++e)
    {
        EXPECT_LT(eyesIn(surprise, e), -0.006) << e; // wide eyes, out of the face
        EXPECT_GT(eyesUp(surprise, e), 0.004) << e;
        EXPECT_GT(face(clip("faceannoyed"), 0).look[e].y, 0.3) << e; // eyes rolled up
        EXPECT_GT(eyesIn(face(clip("facesuspicious"), 0), e), 0.004) << e;
        EXPECT_GT(face(clip("facehappy"), 0).eye[e].y - rest.eye[e].y, 0.003) << e;
        EXPECT_GT(face(clip("facevhappy"), 0).eye[e].y, face(clip("facehappy"), 0).eye[e].y + 0.001) << e;
        EXPECT_GT(face(clip("facesuspiciousleft"), 0).look[e].x, 0.25) << e;
        EXPECT_LT(face(clip("facesuspiciousleft_mirror"), 0).look[e].x, -0.25) << e;
        EXPECT_LT(face(clip("facebored"), 0).look[e].y, -0.2) << e;
        EXPECT_LT(face(clip("facerelaxed"), 0).look[e].y, -0.05) << e;
        EXPECT_GT(face(clip("facerelaxed"), 0).look[e].y, -0.2) << e;
    }
    EXPECT_LT(face(clip("faceannoyed"), 0).head.x, -0.15); // turned away
    EXPECT_GT(face(clip("facebored"), 0).headLeft.y, 0.1);  // the head lolls
    EXPECT_LT(face(clip("facerelaxed"), 0).headLeft.y, -0.05);
    const Face focus = face(clip("facefocus"), 0);
    EXPECT_LT(focus.look[0].x, -0.1); // both eyes on one near point
    EXPECT_GT(focus.look[1].x, 0.1);
    EXPECT_GT(jointAt(rig, clip("facefocus"), 0, "head_top").z, jointAt(rig, idle, 0, "head_top").z + 0.005);
    // The very happy face bobs its head twice.
    const MotionClip& vhappy = clip("facevhappy");
    for (double t : {0.25, 0.75})
        EXPECT_GT(face(vhappy, t).head.y, face(vhappy, 0).head.y + 0.05) << t;
    // The wary eyes dart from side to side.
    EXPECT_GT(face(clip("facewary"), 0).look[0].x, 0.15);
    EXPECT_LT(face(clip("facewary"), 0.5).look[0].x, -0.15);
    // The dizzy eyes roll round against each other.
    const MotionClip& weird = clip("faceweird");
    EXPECT_GT(face(weird, 0.25).look[0].x, 0.2);
    EXPECT_LT(face(weird, 0.25).look[1].x, -0.2);
    EXPECT_LT(face(weird, 0.75).look[0].x, -0.2);
    EXPECT_GT(face(weird, 0.75).look[1].x, 0.2);
    for (int e = 0; e < 2; ++e)
    {
        EXPECT_LT(face(weird, 0).look[e].y, -0.2) << e;
        EXPECT_GT(face(weird, 0.5).look[e].y, 0.2) << e;
    }
}

// The floor training goes down from the idle into a deep squat with the arms
// out in front, and round its three poses: the squat, a stretch up on its
// full height with both hands high over the head, and a bend to one side and
// the other with the arms out wide; it ends where it began, so it loops, and
// each of its three ways back to the idle starts from one of the poses. The
// soles stay where they stood.
TEST_F(ShippedMotions, TheFloorTrainingSquatsStretchesAndBendsAndComesBackFromEachPose)
{
    const MotionClip& idle = clip("idle");
    const MotionClip& in = clip("floortrainingin");
    const MotionClip& loop = clip("floortraining");
    const double standingHip = jointAt(rig, idle, 0, "Hip").y;
    const double headTop = jointAt(rig, idle, 0, "head_top").y;
    const auto at = [&](const MotionClip& c, double seconds, const char* joint) {
        return jointAt(rig, c, std::min(c.frames - 1, static_cast<uint32_t>(std::lround(seconds * 30.0))), joint);
    };
    for (const char* end : {"Hip", "head", "lf_hand", "rt_hand", "lf_ball", "rt_ball"})
    {
        EXPECT_LT(length(jointAt(rig, in, 0, end) - jointAt(rig, idle, 0, end)), 0.01) << end;
        EXPECT_LT(length(jointAt(rig, in, in.frames - 1, end) - jointAt(rig, loop, 0, end)), 1e-6) << end;
        EXPECT_LT(length(jointAt(rig, loop, loop.frames - 1, end) - jointAt(rig, loop, 0, end)), 0.01) << end;
    }
    // The squat: hips well down, the hands out in front at the shoulders.
    EXPECT_LT(at(loop, 0.3, "Hip").y, standingHip - 0.1);
    for (const char* hand : {"lf_hand", "rt_hand"})
        EXPECT_GT(at(loop, 0.3, hand).z - at(loop, 0.3, "Hip").z, 0.2) << hand;
    // The stretch: standing tall, both hands above the head.
    EXPECT_NEAR(at(loop, 1.6, "Hip").y, standingHip, 0.02);
    for (const char* hand : {"lf_hand", "rt_hand"})
        EXPECT_GT(at(loop, 1.6, hand).y, headTop) << hand;
    // The bends: the arms out wide, the head over to one side, then the other.
    EXPECT_GT(at(loop, 2.7, "lf_hand").x - at(loop, 2.7, "rt_hand").x, 0.5);
    const double lean1 = at(loop, 2.7, "head").x - at(loop, 2.7, "Hip").x;
    const double lean2 = at(loop, 3.1, "head").x - at(loop, 3.1, "Hip").x;
    EXPECT_GT(std::fabs(lean1), 0.04);
    EXPECT_LT(lean1 * lean2, 0.0);
    for (const auto& [name, from] : {std::pair{"floortrainingout", 0.0}, std::pair{"floortrainingout2", 1.6},
                                     std::pair{"floortrainingout3", 2.7}})
    {
        SCOPED_TRACE(name);
        const MotionClip& out = clip(name);
        for (const char* end : {"Hip", "head", "lf_hand", "rt_hand"})
        {
            EXPECT_LT(length(jointAt(rig, out, 0, end) - at(loop, from, end)), 0.01) << end;
            EXPECT_LT(length(jointAt(rig, out, out.frames - 1, end) - jointAt(rig, idle, 0, end)), 0.01) << end;
        }
    }
    for (const MotionClip* c : {&in, &loop})
        for (uint32_t f = 0; f < c->frames; ++f)
            for (const char* ball : {"lf_ball", "rt_ball"})
            {
                const Vec3 p = jointAt(rig, *c, f, ball);
                const Vec3 start = jointAt(rig, idle, 0, ball);
                EXPECT_LT(std::hypot(p.x - start.x, p.z - start.z), 0.03) << ball << " " << f;
                EXPECT_NEAR(p.y, start.y, 0.02) << ball << " " << f;
            }
}

// The balloon passes from the right hand to the left: the right hand holds
// it up, the left comes up to meet it above the head, the hands together on
// the swap's mark (the event the balloon moves hands on), and the right comes
// down while the left holds it up.
TEST_F(ShippedMotions, TheBalloonPassesFromHandToHandAboveTheHeadOnItsMark)
{
    const MotionClip& swap = clip("balloonswap");
    const double headTop = jointAt(rig, clip("idle"), 0, "head_top").y;
    const KinetraTools::MotionTrack* mark = track(swap, "BalloonSwap");
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->userData, 49u);
    ASSERT_EQ(mark->events.size(), 1u);
    EXPECT_EQ(mark->events[0].userData, 49u);
    const uint32_t f = mark->events[0].frame;
    EXPECT_GT(jointAt(rig, swap, 0, "rt_hand").y, headTop);
    EXPECT_LT(jointAt(rig, swap, 0, "lf_hand").y, jointAt(rig, swap, 0, "Hip").y + 0.1);
    EXPECT_LT(length(jointAt(rig, swap, f, "rt_hand") - jointAt(rig, swap, f, "lf_hand")), 0.12);
    EXPECT_GT(jointAt(rig, swap, f, "lf_hand").y, headTop);
    const uint32_t last = swap.frames - 1;
    EXPECT_GT(jointAt(rig, swap, last, "lf_hand").y, headTop);
    EXPECT_LT(jointAt(rig, swap, last, "rt_hand").y, jointAt(rig, swap, last, "Hip").y + 0.1);
}

// What the Tumbo does when a player handles it: held up by its right hand it
// hangs below that arm, straight up over its head, the other arm down;
// held by its left leg that leg is straight and the other bent, the arms
// stretched past the head (or, the other way, curled up with the free knee
// tucked and the arms folded over the chest); dragged by the head, both
// hands go up to it. Let go after a drag it dusts itself off, each hand
// brushing the other arm and then both the front of its hips; pleased it
// hops with both fists up, turned down its head drops and shakes; in a new
// belt its hands go to the belt at its waist (or one does, the other fist
// up to show it off). Each is its own motion; the held ones sway a
// little and come back to their pose, so they hold it for as long as they are
// held, and the others go from the idle's pose and back.
TEST_F(ShippedMotions, TheReactionsToBeingHandledAreEachTheirOwn)
{
    const MotionClip& idle = clip("idle");
    const double headTop = jointAt(rig, idle, 0, "head_top").y;
    const double standingHip = jointAt(rig, idle, 0, "Hip").y;
    const auto at = [&](const MotionClip& c, double seconds, const char* joint) {
        return jointAt(rig, c, std::min(c.frames - 1, static_cast<uint32_t>(std::lround(seconds * 30.0))), joint);
    };
    for (const char* name : {"heldbyarm", "heldbyleg", "heldbylegcurled", "draggedbyhead"})
    {
        const MotionClip& c = clip(name);
        for (const char* end : {"head", "lf_hand", "rt_hand", "lf_toe", "rt_toe"})
            EXPECT_LT(length(jointAt(rig, c, c.frames - 1, end) - jointAt(rig, c, 0, end)), 1e-6) << name << end;
    }
    const MotionClip& arm = clip("heldbyarm");
    EXPECT_GT(at(arm, 0, "rt_hand").y, headTop + 0.04);
    EXPECT_LT(at(arm, 0, "lf_hand").y, at(arm, 0, "Hip").y + 0.1);

    const MotionClip& leg = clip("heldbyleg");
    const auto legLength = [&](const MotionClip& c, const char* hip, const char* toe) {
        return length(at(c, 0, toe) - at(c, 0, hip));
    };
    EXPECT_GT(legLength(leg, "lf_upLeg", "lf_ankle"), legLength(leg, "rt_upLeg", "rt_ankle") + 0.08);
    for (const char* hand : {"lf_hand", "rt_hand"})
        EXPECT_GT(at(leg, 0, hand).y, headTop) << hand;
    const MotionClip& curled = clip("heldbylegcurled");
    EXPECT_GT(legLength(curled, "lf_upLeg", "lf_ankle"), legLength(curled, "rt_upLeg", "rt_ankle") + 0.1);
    EXPECT_GT(at(curled, 0, "rt_knee").y, at(curled, 0, "Hip").y - 0.05);
    for (const char* hand : {"lf_hand", "rt_hand"})
        EXPECT_LT(length(at(curled, 0, hand) - at(curled, 0, "spine_hi")), 0.16) << hand;

    const MotionClip& head = clip("draggedbyhead");
    for (const char* hand : {"lf_hand", "rt_hand"})
        EXPECT_LT(length(at(head, 0, hand) - at(head, 0, "head_top")), 0.15) << hand;

    for (const char* name : {"dustoff", "goodreaction", "rejection", "beltadmire", "beltshowoff"})
    {
        const MotionClip& c = clip(name);
        for (const char* end : {"Hip", "head", "lf_hand", "rt_hand", "lf_ball", "rt_ball"})
        {
            EXPECT_LT(length(jointAt(rig, c, 0, end) - jointAt(rig, idle, 0, end)), 0.01) << name << " " << end;
            EXPECT_LT(length(jointAt(rig, c, c.frames - 1, end) - jointAt(rig, c, 0, end)), 1e-6) << name << " " << end;
        }
    }
    const MotionClip& dust = clip("dustoff");
    EXPECT_LT(length(at(dust, 0.55, "rt_hand") - at(dust, 0.55, "lf_elbow")), 0.12);
    EXPECT_LT(length(at(dust, 1.25, "lf_hand") - at(dust, 1.25, "rt_elbow")), 0.12);
    for (const char* hand : {"lf_hand", "rt_hand"})
    {
        EXPECT_LT(at(dust, 1.95, hand).y, at(dust, 1.95, "spine_low").y) << hand;
        EXPECT_GT(at(dust, 1.95, hand).z, at(dust, 1.95, "Hip").z + 0.05) << hand;
    }

    const MotionClip& good = clip("goodreaction");
    EXPECT_GT(at(good, 0.6, "Hip").y, standingHip + 0.04);
    for (const char* hand : {"lf_hand", "rt_hand"})
        EXPECT_GT(at(good, 0.6, hand).y, headTop) << hand;

    const MotionClip& no = clip("rejection");
    EXPECT_LT(at(no, 1.0, "head_top").y, headTop - 0.04);
    const auto lookX = [&](double t) {
        return 0.5 * (at(no, t, "lf_pupilScale").x + at(no, t, "rt_pupilScale").x) - at(no, t, "head").x;
    };
    EXPECT_LT(lookX(1.0) * lookX(1.4), 0.0);

    for (const auto& [name, hand] : {std::pair{"beltadmire", "lf_hand"}, std::pair{"beltadmire", "rt_hand"},
                                     std::pair{"beltshowoff", "rt_hand"}})
        {
            const Vec3 h = at(clip(name), 0.8, hand);
            const Vec3 hip = at(clip(name), 0.8, "Hip");
            EXPECT_NEAR(h.y, hip.y + 0.08, 0.08) << name << " " << hand;
            EXPECT_LT(std::hypot(h.x - hip.x, h.z - hip.z), 0.2) << name << " " << hand;
        }
    EXPECT_GT(at(clip("beltshowoff"), 1.1, "lf_hand").y, at(clip("beltshowoff"), 1.1, "spine_hi").y);
}

// The touch reactions, each the poked part's own short motion: from the
// standing idle's pose back to it in 1.2 to 2 s, each frame inside the
// body's joint limits with a margin (no swing or twist past 0.975 of its
// limit's ellipse), the trajectory
// still and the soles where they stood but for a poked foot's. The right
// side's are the left's reflections (the right foot's stamp its own).
const char* const kTouchReactionClips[] = {
    "pokebelly1", "pokebelly2", "pokebelly3", "pokechest1", "pokechest2", "pokechest3", "pokefoot1",
    "pokefoot1_mirror", "pokefoot2", "pokefoot2_mirror", "pokefoot3", "pokehand1", "pokehand1_mirror", "pokehand2",
    "pokehand3", "pokehand3_mirror", "pokeeye1", "pokeeye1_mirror", "pokeeye2", "pokeeye2_mirror", "pokeeyes"};

TEST_F(ShippedMotions, EachTouchReactionComesBackToTheIdleWithinTheJointLimits)
{
    const MotionClip& idle = clip("idle");
    for (const char* name : kTouchReactionClips)
    {
        SCOPED_TRACE(name);
        const MotionClip& c = clip(name);
        EXPECT_GE(c.duration(), 1.2);
        EXPECT_LE(c.duration(), 2.0);
        EXPECT_LT(farthestApart(c, 0, idle, 0), 0.01);
        EXPECT_LT(farthestApart(c, c.frames - 1, c, 0), 1e-6);
        const std::string n(name);
        const bool leftFoot = n == "pokefoot1" || n == "pokefoot2";
        const bool rightFoot = n == "pokefoot1_mirror" || n == "pokefoot2_mirror" || n == "pokefoot3";
        double strained = 0;
        for (uint32_t f = 0; f < c.frames; ++f)
        {
            strained = std::max(strained, jointLimitUse(rig, c, f));
            EXPECT_LT(length(jointAt(rig, c, f, "Trajectory")), 1e-6) << "frame " << f;
            for (const char* foot : {"lf_ankle", "lf_ball", "rt_ankle", "rt_ball"})
                if (!(leftFoot && foot[0] == 'l') && !(rightFoot && foot[0] == 'r'))
                {
                    EXPECT_LT(length(jointAt(rig, c, f, foot) - jointAt(rig, idle, 0, foot)), 0.01)
                        << foot << " frame " << f;
                }
        }
        EXPECT_LT(strained, 0.95) << "a joint comes to its limits";
    }
}

// The nearest a joint of a clip comes to a point that moves with the body
// (from the frame's pose), over the clip.
template <typename Target>
double nearestApproach(const KinetraTools::BipedDescription& rig, const MotionClip& c, const char* joint,
                       Target target)
{
    double nearest = 1e9;
    for (uint32_t f = 0; f < c.frames; ++f)
        nearest = std::min(nearest, length(jointAt(rig, c, f, joint) - target(f)));
    return nearest;
}

// Poked on the belly, a hand goes to its front: rubbing it (the right),
// holding it with both, patting it (the left); poked on the chest, to the
// chest's lower front (the elbows bend no further than their limits, so the
// fingers reach the chest only below the shoulders' height): a hand on it
// (the right), both, rubbing it (the left). The chest's hands stay higher
// than the belly's.
TEST_F(ShippedMotions, TheBellyAndChestReactionsPutAHandOnThePokedPart)
{
    struct Case
    {
        const char* name;
        bool chest;
        bool left, right; // the hands that go to it
    };
    const Case cases[] = {{"pokebelly1", false, false, true}, {"pokebelly2", false, true, true},
                          {"pokebelly3", false, true, false}, {"pokechest1", true, false, true},
                          {"pokechest2", true, true, true},   {"pokechest3", true, true, false}};
    const MotionClip& idle = clip("idle");
    double bellyHands = -1e9, chestHands = 1e9; // the belly's highest touch, the chest's lowest
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        const MotionClip& c = clip(k.name);
        auto front = [&](uint32_t f) {
            return k.chest ? jointAt(rig, c, f, "spine_hi") + Vec3{0, 0, 0.07}
                           : jointAt(rig, c, f, "spine_mid") + Vec3{0, -0.03, 0.07};
        };
        for (const auto& [finger, goes] : {std::pair{"lf_middle_a", k.left}, std::pair{"rt_middle_a", k.right}})
        {
            const double nearest = nearestApproach(rig, c, finger, front);
            if (goes)
            {
                EXPECT_LT(nearest, k.chest ? 0.11 : 0.09) << finger;
                // It stays there a while: a third of the clip within 5 cm of
                // its nearest.
                uint32_t held = 0, touch = 0;
                for (uint32_t f = 0; f < c.frames; ++f)
                    if (length(jointAt(rig, c, f, finger) - front(f)) < nearest + 0.05)
                        ++held, touch = f;
                EXPECT_GT(held, c.frames / 3) << finger;
                const double height = jointAt(rig, c, touch, finger).y;
                if (k.chest)
                    chestHands = std::min(chestHands, height);
                else
                    bellyHands = std::max(bellyHands, height);
            }
            else
                EXPECT_GT(nearest, 0.18) << finger << " goes to it too";
        }
        EXPECT_GT(length(jointAt(rig, idle, 0, "lf_middle_a") - front(0)), 0.2);
    }
    EXPECT_GT(chestHands, bellyHands);
    // Rubbing goes to and fro over the part.
    for (const auto& [name, finger] : {std::pair{"pokebelly1", "rt_middle_a"}, std::pair{"pokechest3", "lf_middle_a"}})
    {
        const MotionClip& c = clip(name);
        const uint32_t a = static_cast<uint32_t>(std::lround(0.55 * 30)), b = static_cast<uint32_t>(std::lround(0.8 * 30));
        EXPECT_GT(std::abs(jointAt(rig, c, a, finger).x - jointAt(rig, c, b, finger).x), 0.015) << name;
    }
}

// Poked on a foot, the Tumbo lifts that foot off the floor and the other
// stays where it stood: it shakes it (its toes going up and down by turns),
// lifts it behind to look at it, or (the right) stamps it twice, down on the
// floor between.
TEST_F(ShippedMotions, TheFootReactionsLiftThePokedFoot)
{
    const MotionClip& idle = clip("idle");
    const double floorAnkle = jointAt(rig, idle, 0, "lf_ankle").y;
    for (const auto& [name, side] : {std::pair{"pokefoot1", "lf_"}, std::pair{"pokefoot1_mirror", "rt_"},
                                     std::pair{"pokefoot2", "lf_"}, std::pair{"pokefoot2_mirror", "rt_"},
                                     std::pair{"pokefoot3", "rt_"}})
    {
        SCOPED_TRACE(name);
        const MotionClip& c = clip(name);
        const std::string ankle = std::string(side) + "ankle", ball = std::string(side) + "ball";
        double highest = 0;
        for (uint32_t f = 0; f < c.frames; ++f)
            highest = std::max(highest, jointAt(rig, c, f, ankle.c_str()).y - floorAnkle);
        EXPECT_GT(highest, 0.08);
    }
    for (const char* name : {"pokefoot1", "pokefoot1_mirror"})
    {
        const MotionClip& c = clip(name);
        const std::string side = std::string(name).ends_with("_mirror") ? "rt_" : "lf_";
        int turns = 0;
        double last = 0;
        for (uint32_t f = 1; f < c.frames; ++f)
        {
            const double toes = jointAt(rig, c, f, (side + "ball").c_str()).y - jointAt(rig, c, f, (side + "ankle").c_str()).y;
            const double before = jointAt(rig, c, f - 1, (side + "ball").c_str()).y -
                                  jointAt(rig, c, f - 1, (side + "ankle").c_str()).y;
            const double change = toes - before;
            if (std::abs(change) > 1e-4)
            {
                turns += last * change < 0;
                last = change;
            }
        }
        EXPECT_GE(turns, 4) << name << " does not shake the foot";
    }
    for (const auto& [name, side] : {std::pair{"pokefoot2", "lf_"}, std::pair{"pokefoot2_mirror", "rt_"}})
    {
        const MotionClip& c = clip(name);
        const uint32_t f = static_cast<uint32_t>(std::lround(0.7 * 30));
        EXPECT_LT(jointAt(rig, c, f, (std::string(side) + "ankle").c_str()).z, jointAt(rig, c, f, "Hip").z - 0.1) << name;
        // It looks back over its shoulder on that side, its eyes turned that way.
        const double lookX = 0.5 * (jointAt(rig, c, f, "lf_pupilScale").x + jointAt(rig, c, f, "rt_pupilScale").x) -
                             jointAt(rig, c, f, "head").x;
        EXPECT_GT(side[0] == 'l' ? lookX : -lookX, 0.02) << name;
    }
    const MotionClip& stamp = clip("pokefoot3");
    int lifts = 0;
    bool up = false;
    for (uint32_t f = 0; f < stamp.frames; ++f)
    {
        const double h = jointAt(rig, stamp, f, "rt_ankle").y - floorAnkle;
        if (!up && h > 0.06)
            up = true, ++lifts;
        if (up && h < 0.005)
            up = false;
    }
    EXPECT_EQ(lifts, 2);
}

// Poked on a hand, the Tumbo tends that hand: shakes it out (raised, waving
// from side to side), nurses it in the other hand before its belly, or blows
// on it (raised before its mouth, the head bowed to it).
TEST_F(ShippedMotions, TheHandReactionsTendThePokedHand)
{
    const MotionClip& idle = clip("idle");
    for (const auto& [name, side] : {std::pair{"pokehand1", 1.0}, std::pair{"pokehand1_mirror", -1.0}})
    {
        SCOPED_TRACE(name);
        const MotionClip& c = clip(name);
        const char* palm = side > 0 ? "lf_palm" : "rt_palm";
        const char* other = side > 0 ? "rt_palm" : "lf_palm";
        const uint32_t a = 12, b = 16; // 0.4 s and 0.55 s: one way, then the other
        EXPECT_GT(jointAt(rig, c, a, palm).y, jointAt(rig, idle, 0, palm).y + 0.15);
        EXPECT_GT(std::abs(jointAt(rig, c, a, palm).x - jointAt(rig, c, b, palm).x), 0.03);
        double farthest = 0;
        for (uint32_t f = 0; f < c.frames; ++f)
            farthest = std::max(farthest, length(jointAt(rig, c, f, other) - jointAt(rig, idle, 0, other)));
        EXPECT_LT(farthest, 0.02) << "the other hand moves";
    }
    {
        const MotionClip& c = clip("pokehand2");
        const double held = nearestApproach(rig, c, "rt_palm", [&](uint32_t f) { return jointAt(rig, c, f, "lf_palm"); });
        EXPECT_LT(held, 0.06);
        const uint32_t f = static_cast<uint32_t>(std::lround(0.65 * 30));
        EXPECT_GT(jointAt(rig, c, f, "lf_palm").z, jointAt(rig, c, f, "spine_mid").z + 0.15);
    }
    for (const auto& [name, palm] : {std::pair{"pokehand3", "lf_palm"}, std::pair{"pokehand3_mirror", "rt_palm"}})
    {
        SCOPED_TRACE(name);
        const MotionClip& c = clip(name);
        auto mouth = [&](uint32_t f) { return jointAt(rig, c, f, "head") + Vec3{0, 0.02, 0.09}; };
        EXPECT_LT(nearestApproach(rig, c, palm, mouth), 0.13);
        EXPECT_GT(length(jointAt(rig, idle, 0, palm) - mouth(0)), 0.35);
    }
}

// Poked in an eye, the Tumbo raises the hand on that side before it, its
// head bowed to the hand, and rubs it in the second; the other hand stays
// down. Poked between the eyes, both hands come up before both.
TEST_F(ShippedMotions, TheEyeReactionsRaiseAHandBeforeThePokedEye)
{
    const MotionClip& idle = clip("idle");
    struct Case
    {
        const char* name;
        bool left, right;
    };
    for (const Case& k : {Case{"pokeeye1", true, false}, Case{"pokeeye1_mirror", false, true},
                          Case{"pokeeye2", true, false}, Case{"pokeeye2_mirror", false, true},
                          Case{"pokeeyes", true, true}})
    {
        SCOPED_TRACE(k.name);
        const MotionClip& c = clip(k.name);
        for (const auto& [palm, eyeJoint, up] : {std::tuple{"lf_palm", "lf_pupilScale", k.left},
                                                 std::tuple{"rt_palm", "rt_pupilScale", k.right}})
        {
            const char* eye = eyeJoint;
            const double nearest = nearestApproach(rig, c, palm, [&](uint32_t f) { return jointAt(rig, c, f, eye); });
            if (!up)
            {
                EXPECT_GT(nearest, 0.35) << palm;
                continue;
            }
            EXPECT_LT(nearest, 0.12) << palm;
            // Before the eye, on its side of the face.
            const uint32_t f = static_cast<uint32_t>(std::lround(0.8 * 30));
            const Vec3 p = jointAt(rig, c, f, palm), e = jointAt(rig, c, f, eye), head = jointAt(rig, c, f, "head");
            EXPECT_GT(p.z, e.z + 0.04) << palm;
            EXPECT_LT(std::abs(p.y - e.y), 0.05) << palm;
            EXPECT_GT((p.x - head.x) * (e.x - head.x), 0.0) << palm;
        }
        EXPECT_GT(jointAt(rig, c, 24, "head_top").z - jointAt(rig, c, 24, "head").z,
                  jointAt(rig, idle, 0, "head_top").z - jointAt(rig, idle, 0, "head").z + 0.03)
            << "the head is not bowed";
    }
    for (const char* name : {"pokeeye2", "pokeeye2_mirror"})
    {
        const MotionClip& c = clip(name);
        const char* palm = std::string(name).ends_with("_mirror") ? "rt_middle_a" : "lf_middle_a";
        EXPECT_GT(length(jointAt(rig, c, 17, palm) - jointAt(rig, c, 24, palm)), 0.02) << name << " does not rub";
    }
}

// Sparring, the Tumbo holds a pad out to its left (+x) in front of it, high,
// at the middle or low, clear of its head so a tap on the pad is no tap on
// the head; the pad goes up from the guard the sparring idle holds and comes
// back to it after a hit, and the loops end where they start.
TEST_F(ShippedMotions, TheSparringPadsAreHeldOutAtThreeHeightsClearOfTheHead)
{
    const char* const heights[] = {"h", "m", "l"};
    double above = 1e9;
    for (const char* h : heights)
    {
        SCOPED_TRACE(h);
        const MotionClip& held = clip((std::string("sparleft") + h).c_str());
        for (uint32_t f = 0; f < held.frames; ++f)
        {
            const Vec3 hand = jointAt(rig, held, f, "lf_hand");
            const Vec3 head = jointAt(rig, held, f, "head");
            const Vec3 hip = jointAt(rig, held, f, "Hip");
            EXPECT_GT(hand.x, hip.x + 0.12) << f;
            EXPECT_GT(hand.z, hip.z + 0.12) << f;
            EXPECT_GT(length(hand - head), 0.2) << f;
            EXPECT_GT(length(hand - jointAt(rig, held, f, "head_top")), 0.2) << f;
            // The other hand stays in its guard before the chest.
            EXPECT_LT(std::fabs(jointAt(rig, held, f, "rt_hand").x - hip.x), 0.2) << f;
        }
        // Each height lower than the one before.
        const double y = jointAt(rig, held, 0, "lf_hand").y;
        EXPECT_LT(y, above - 0.1);
        above = y;
        // Up from the guard to the held pad.
        const MotionClip& up = clip((std::string("spartoleft") + h).c_str());
        const MotionClip& guard = clip("sparidle");
        for (const char* end : {"lf_hand", "rt_hand", "head", "Hip"})
        {
            EXPECT_LT(length(jointAt(rig, up, 0, end) - jointAt(rig, guard, 0, end)), 1e-6) << end;
            EXPECT_LT(length(jointAt(rig, up, up.frames - 1, end) - jointAt(rig, held, 0, end)), 1e-6) << end;
            EXPECT_LT(length(jointAt(rig, held, 0, end) - jointAt(rig, held, held.frames - 1, end)), 1e-6) << end;
        }
        // Hit, the pad is knocked back towards the Tumbo, then the guard again.
        const MotionClip& hit = clip((std::string("sparhit") + h).c_str());
        double back = 0;
        for (uint32_t f = 0; f < hit.frames; ++f)
            back = std::max(back, jointAt(rig, hit, 0, "lf_hand").z - jointAt(rig, hit, f, "lf_hand").z);
        EXPECT_GT(back, 0.08);
        for (const char* end : {"lf_hand", "rt_hand", "head"})
            EXPECT_LT(length(jointAt(rig, hit, hit.frames - 1, end) - jointAt(rig, guard, 0, end)), 1e-6) << end;
        // Waved for attention, the pad moves and comes back.
        const MotionClip& wave = clip((std::string("sparleft") + h + "attention").c_str());
        double moved = 0;
        for (uint32_t f = 0; f < wave.frames; ++f)
            moved = std::max(moved, length(jointAt(rig, wave, f, "lf_palm") - jointAt(rig, wave, 0, "lf_palm")));
        EXPECT_GT(moved, 0.03);
        EXPECT_LT(length(jointAt(rig, wave, wave.frames - 1, "lf_palm") - jointAt(rig, held, 0, "lf_palm")), 1e-6);
    }
    // In the guard both hands are up before the shoulders.
    const MotionClip& guard = clip("sparidle");
    for (const char* hand : {"lf_hand", "rt_hand"})
    {
        EXPECT_GT(jointAt(rig, guard, 0, hand).y, jointAt(rig, guard, 0, "spine_hi").y) << hand;
        EXPECT_GT(jointAt(rig, guard, 0, hand).z, jointAt(rig, guard, 0, "Hip").z + 0.1) << hand;
    }
    // The great finish throws both arms up over the head.
    const MotionClip& finish = clip("sparfinish");
    double over = -1;
    for (uint32_t f = 0; f < finish.frames; ++f)
        over = std::max(over, std::min(jointAt(rig, finish, f, "lf_hand").y, jointAt(rig, finish, f, "rt_hand").y) -
                                  jointAt(rig, finish, f, "head_top").y);
    EXPECT_GT(over, 0.05);
}

// On the ice, each pose the glide breaks into carries the Tumbo on at the
// stride's own speed, leaves the stride's pose and comes back to it, and the
// three poses differ from each other.
TEST_F(ShippedMotions, TheSkatingPosesGlideOnAtTheStridesSpeedAndComeBackToIt)
{
    const MotionClip& stride = clip("skate");
    const auto speed = [&](const MotionClip& c) {
        return (jointAt(rig, c, c.frames - 1, "Trajectory").z - jointAt(rig, c, 0, "Trajectory").z) /
               (double(c.frames - 1) / 30.0);
    };
    const char* const poses[] = {"skatearabesque", "skatetuck", "skateproud"};
    const char* const ends[] = {"lf_hand", "rt_hand", "lf_ankle", "rt_ankle", "head", "Hip"};
    for (const char* name : poses)
    {
        SCOPED_TRACE(name);
        const MotionClip& pose = clip(name);
        EXPECT_NEAR(speed(pose), speed(stride), 0.02);
        double swing = 0;
        for (uint32_t f = 0; f < pose.frames; ++f)
        {
            const Vec3 root = jointAt(rig, pose, f, "Trajectory");
            // Glides straight on, never back.
            EXPECT_NEAR(root.x, 0.0, 1e-9) << f;
            if (f > 0)
            {
                EXPECT_GE(root.z, jointAt(rig, pose, f - 1, "Trajectory").z) << f;
            }
            for (const char* end : ends)
                swing = std::max(swing, length((jointAt(rig, pose, f, end) - root) -
                                               (jointAt(rig, stride, 0, end) - jointAt(rig, stride, 0, "Trajectory"))));
        }
        EXPECT_GT(swing, 0.2);
        for (const char* end : ends)
            for (uint32_t f : {0u, pose.frames - 1})
                EXPECT_LT(length((jointAt(rig, pose, f, end) - jointAt(rig, pose, f, "Trajectory")) -
                                 (jointAt(rig, stride, 0, end) - jointAt(rig, stride, 0, "Trajectory"))),
                          1e-6)
                    << end << " " << f;
    }
    for (size_t a = 0; a < std::size(poses); ++a)
        for (size_t b = a + 1; b < std::size(poses); ++b)
        {
            const MotionClip& one = clip(poses[a]);
            const MotionClip& other = clip(poses[b]);
            const uint32_t middle = one.frames / 2;
            double apart = 0;
            for (const char* end : ends)
                apart = std::max(apart, length(jointAt(rig, one, middle, end) - jointAt(rig, other, middle, end)));
            EXPECT_GT(apart, 0.15) << poses[a] << " and " << poses[b];
        }
}

// The long stride glides on at the stride's speed, half as long again: from
// the stride's pose the left foot pushes out wider than the stride's push,
// then the body glides on the right foot, the left drawn back under it, and
// it ends in the stride's pose where a stride takes over. Within the body's
// joint limits.
TEST_F(ShippedMotions, TheLongStridePushesWiderAndGlidesLongerThanTheStride)
{
    const MotionClip& stride = clip("skate");
    const MotionClip& longer = clip("skatelongstride");
    const auto local = [&](const MotionClip& c, uint32_t f, const char* joint) {
        return jointAt(rig, c, f, joint) - jointAt(rig, c, f, "Trajectory");
    };
    const auto speed = [&](const MotionClip& c) {
        return (jointAt(rig, c, c.frames - 1, "Trajectory").z - jointAt(rig, c, 0, "Trajectory").z) /
               (double(c.frames - 1) / 30.0);
    };
    EXPECT_NEAR(speed(longer), speed(stride), 0.02);
    EXPECT_GE(longer.frames, stride.frames * 3 / 2);
    const auto widest = [&](const MotionClip& c) {
        double out = 0;
        for (uint32_t f = 0; f < c.frames; ++f)
            out = std::max(out, local(c, f, "lf_ankle").x - local(c, 0, "lf_ankle").x);
        return out;
    };
    std::printf("the stride's push %.3f m out, the long stride's %.3f m\n", widest(stride), widest(longer));
    EXPECT_GT(widest(longer), widest(stride) + 0.04);
    double strained = 0;
    for (uint32_t f = 0; f < longer.frames; ++f)
    {
        strained = std::max(strained, jointLimitUse(rig, longer, f));
        if (f > 0)
        {
            EXPECT_GE(jointAt(rig, longer, f, "Trajectory").z, jointAt(rig, longer, f - 1, "Trajectory").z) << f;
        }
    }
    EXPECT_LT(strained, 0.9) << "a joint comes to its limits";
    for (const char* joint : kPoints)
        for (uint32_t f : {0u, longer.frames - 1})
            EXPECT_LT(length(local(longer, f, joint) - local(stride, 0, joint)), 1e-6) << joint << " " << f;
}

// The jog's frightened scramble and the fight's jog with the guard up run at
// the jog's pace on the jog's footfalls and legs, so the jog's blend into the
// scramble keeps the feet where they fall and the fight reads the jog's
// speed: the scramble bent low with the head up and the arms flailing wide,
// the fight's jog with both hands held up before the chest. Each loops; the
// upper body stays within the joints' limits and the legs no further into
// them than the jog's own.
TEST_F(ShippedMotions, TheScrambleAndTheFightsJogRunOnTheJogsFootfallsInTheirOwnCarriage)
{
    const MotionClip& jog = clip("jog");
    const auto local = [&](const MotionClip& c, uint32_t f, const char* joint) {
        return jointFromTrajectory(rig, c, f, joint);
    };
    // How far the palms travel about the chest over a loop.
    const auto flail = [&](const MotionClip& c) {
        double most = 0;
        for (uint32_t f = 0; f < c.frames; ++f)
            for (uint32_t g = 0; g < c.frames; ++g)
                most = std::max(most, length((local(c, f, "lf_palm") - local(c, f, "spine_hi")) -
                                             (local(c, g, "lf_palm") - local(c, g, "spine_hi"))));
        return most;
    };
    struct Case
    {
        const char* name;
        double lowerBy;   // the head below the jog's, at least
        bool handsUp;     // both palms above the chest on every frame
        double flailMore; // the palms' travel beyond the jog's, at least
    };
    for (const Case& c : {Case{"scrambleloop", 0.04, false, 0.05}, Case{"fightjog", 0.0, true, -1.0}})
    {
        SCOPED_TRACE(c.name);
        const MotionClip& run = clip(c.name);
        ASSERT_EQ(run.frames, jog.frames);
        EXPECT_NEAR(gaitSpeed(run), gaitSpeed(jog), 1e-6);
        const KinetraTools::MotionTrack* steps = track(run, "Footsteps");
        const KinetraTools::MotionTrack* jogSteps = track(jog, "Footsteps");
        ASSERT_NE(steps, nullptr);
        ASSERT_EQ(steps->events.size(), jogSteps->events.size());
        for (size_t e = 0; e < steps->events.size(); ++e)
            EXPECT_EQ(steps->events[e].frame, jogSteps->events[e].frame);
        double strained = 0, lowest = 1e9, jogLowest = 1e9;
        for (uint32_t f = 0; f < run.frames; ++f)
        {
            strained = std::max(strained, jointLimitUse(rig, run, f, false));
            EXPECT_LE(jointLimitUse(rig, run, f), std::max(0.9, jointLimitUse(rig, jog, f)) + 1e-6) << f;
            // The feet land where the jog's land.
            for (const char* foot : {"lf_ankle", "rt_ankle"})
                EXPECT_LT(length(local(run, f, foot) - local(jog, f, foot)), 1e-3) << foot << " " << f;
            lowest = std::min(lowest, local(run, f, "head_top").y);
            jogLowest = std::min(jogLowest, local(jog, f, "head_top").y);
            if (c.handsUp)
            {
                for (const char* palm : {"lf_palm", "rt_palm"})
                    EXPECT_GT(local(run, f, palm).y, local(run, f, "spine_hi").y) << palm << " " << f;
            }
        }
        std::printf("%s: the head %.3f m below the jog's, the palm's travel %.3f m (the jog's %.3f), the upper "
                    "body's limits %.2f\n",
                    c.name, jogLowest - lowest, flail(run), flail(jog), strained);
        EXPECT_GE(jogLowest - lowest, c.lowerBy);
        if (c.flailMore > 0)
        {
            EXPECT_GT(flail(run), flail(jog) + c.flailMore);
        }
        EXPECT_LT(strained, 0.9) << "a joint comes to its limits";
        for (const char* joint : kPoints)
            EXPECT_LT(length(local(run, 0, joint) - local(run, run.frames - 1, joint)), 1e-3) << joint;
    }
}

// The scramble into hiding, straight on or turning 90 degrees to the right,
// on either foot: it sets off at the jog's speed in the scramble's carriage,
// the other foot braking and the named one stepping, comes round as named,
// and ends still, crouched in the hide's pose with the arms over the head
// where the hide's loop takes over, the upper body no further into its
// joints' limits than the hide's own pose (its elbows bent past theirs) and
// the legs than the jog's stops. The first two plants (the network cache's
// events 0 and 1) are the braking foot's and the named foot's.
TEST_F(ShippedMotions, EachScrambleIntoHidingBrakesTurnsAsNamedAndEndsCrouchedInTheHide)
{
    const MotionClip& hide = clip("hide");
    const MotionClip& scramble = clip("scrambleloop");
    const auto fromHip = [&](const MotionClip& c, uint32_t f, const char* joint) {
        return jointFromTrajectory(rig, c, f, joint) - jointFromTrajectory(rig, c, f, "Hip");
    };
    forEachAngleAndFoot("scrambletohide_r", {0, 90}, [&](const MotionClip& move, int degrees, bool left) {
        expectBrakesFromTheJog(move, -degrees * 3.14159265358979 / 180, left);
        const uint32_t last = move.frames - 1;
        EXPECT_LT(length(jointAt(rig, move, last, "head_top") - jointAt(rig, move, last - 3, "head_top")), 1e-3);
        // Set off in the scramble's carriage, as the scramble's braking
        // foot lands (the arms swing with the stop's own steps, the palms
        // printed); end in the hide's.
        const uint32_t braking = left ? 1u : 0u;
        uint32_t landing = 0;
        for (const auto& e : track(scramble, "Footsteps")->events)
            if (e.userData == braking)
                landing = e.frame;
        const double head = length(fromHip(move, 0, "head_top") - fromHip(scramble, landing, "head_top"));
        double start = 0, end = 0;
        for (const char* joint : {"head_top", "lf_palm", "rt_palm"})
        {
            start = std::max(start, length(fromHip(move, 0, joint) - fromHip(scramble, landing, joint)));
            end = std::max(end, length(fromHip(move, last, joint) - fromHip(hide, 0, joint)));
        }
        const double hips =
            std::abs(jointFromTrajectory(rig, move, last, "Hip").y - jointFromTrajectory(rig, hide, 0, "Hip").y);
        double strained = 0, legs = 0, stopLegs = 0;
        const MotionClip& stop = clip(("jogstop_l" + std::to_string(degrees) + (left ? "_rf" : "_lf")).c_str());
        for (uint32_t f = 0; f < move.frames; ++f)
        {
            strained = std::max(strained, jointLimitUse(rig, move, f, false));
            legs = std::max(legs, jointLimitUse(rig, move, f));
        }
        for (uint32_t f = 0; f < stop.frames; ++f)
            stopLegs = std::max(stopLegs, jointLimitUse(rig, stop, f));
        std::printf("%s: the head %.4f m and the palms %.4f m off the scramble's at the start, %.4f m off the hide's "
                    "at the end, the hips %.3f m off the hide's; the upper body's limits %.2f (the hide's %.2f), the "
                    "legs' %.2f (the jog's stop turned the other way's %.2f)\n",
                    move.name.c_str(), head, start, end, hips, strained, jointLimitUse(rig, hide, 0, false), legs,
                    stopLegs);
        EXPECT_LT(head, 0.01);
        EXPECT_LT(end, 0.01);
        EXPECT_LT(hips, 0.03);
        EXPECT_LE(strained, std::max(0.9, jointLimitUse(rig, hide, 0, false)) + 1e-6);
        EXPECT_NE(track(move, "FootstepMarkup"), nullptr);
    });
}

// The ways onto the ice, one a turn and a foot: from the standing idle the
// Tumbo bends into the skating stride's knees, turns by the angle, pushes
// off with the named foot pressed out to its side while it glides on the
// other, and ends in the skating stride's first pose, ahead along its new
// heading, where the stride takes over. Within the body's joint limits.
TEST_F(ShippedMotions, EachWayOntoTheIcePushesOffWithItsFootAndTurnsIntoTheStride)
{
    const MotionClip& idle = clip("idle");
    const MotionClip& skate = clip("skate");
    forEachAngleAndFoot("skatestart_l", {0, 45, 90, 135, 180}, [&](const MotionClip& start, int degrees, bool left) {
        const uint32_t last = start.frames - 1;
        expectTurnedLeftBy(start, degrees);
        double joinsIdle = 0, joinsStride = 0;
        for (const char* joint : kPoints)
        {
            joinsIdle = std::max(joinsIdle, length(jointAt(rig, start, 0, joint) - jointAt(rig, idle, 0, joint)));
            joinsStride = std::max(joinsStride, length(jointFromTrajectory(rig, start, last, joint) -
                                                       jointFromTrajectory(rig, skate, 0, joint)));
        }
        EXPECT_LT(joinsIdle, 0.005);
        EXPECT_LT(joinsStride, 1e-6);
        // Ahead along the heading it turned to.
        const Vec3 travel = jointAt(rig, start, last, "Trajectory") - jointAt(rig, start, 0, "Trajectory");
        const double heading = trajectoryHeading(start, last);
        EXPECT_GT(travel.x * std::sin(heading) + travel.z * std::cos(heading), 0.3);
        // The named foot presses out to its side; the other stays under the body.
        const char* pushing = left ? "lf_ankle" : "rt_ankle";
        const char* gliding = left ? "rt_ankle" : "lf_ankle";
        double out = 0, otherOut = 0, strained = 0;
        for (uint32_t f = 0; f < start.frames; ++f)
        {
            const double side = left ? 1.0 : -1.0;
            out = std::max(out, side * (jointFromTrajectory(rig, start, f, pushing).x -
                                        jointFromTrajectory(rig, start, 0, pushing).x));
            otherOut = std::max(otherOut, -side * (jointFromTrajectory(rig, start, f, gliding).x -
                                                   jointFromTrajectory(rig, start, 0, gliding).x));
            strained = std::max(strained, jointLimitUse(rig, start, f));
        }
        std::printf("%s: the idle's pose %.4f m off, the pushing foot %.3f m out (the other %.3f m), limits %.2f\n",
                    start.name.c_str(), joinsIdle, out, otherOut, strained);
        EXPECT_GT(out, 0.06);
        EXPECT_GT(out, otherOut + 0.04);
        EXPECT_LT(strained, 0.9) << "a joint comes to its limits";
    });
}

// The three jumps off a high place last alike and carry the Tumbo as far,
// to stand at the end; the longer the jump, the deeper its crouch before
// take-off; the hop and the leap swing the arms up over the head on the way.
TEST_F(ShippedMotions, TheJumpsOffCrouchDeeperTheLongerTheyAre)
{
    const char* const jumps[] = {"jumpoff", "jumpmedium", "jumplong"};
    double lowest[3] = {1e9, 1e9, 1e9};
    for (size_t j = 0; j < std::size(jumps); ++j)
    {
        SCOPED_TRACE(jumps[j]);
        const MotionClip& jump = clip(jumps[j]);
        EXPECT_EQ(jump.frames, clip("jumpoff").frames);
        const Vec3 start = jointAt(rig, jump, 0, "Hip");
        const Vec3 end = jointAt(rig, jump, jump.frames - 1, "Hip");
        EXPECT_NEAR(end.z - start.z, 0.9, 0.01);
        EXPECT_NEAR(end.y, 0.42, 1e-6);
        double hands = -1e9;
        for (uint32_t f = 0; f < jump.frames; ++f)
        {
            if (f < jump.frames / 2)
                lowest[j] = std::min(lowest[j], jointAt(rig, jump, f, "Hip").y);
            hands = std::max(hands, jointAt(rig, jump, f, "lf_hand").y - jointAt(rig, jump, f, "head_top").y);
        }
        if (j > 0)
        {
            EXPECT_GT(hands, 0.0);
        }
    }
    EXPECT_LT(lowest[1], lowest[0] - 0.03);
    EXPECT_LT(lowest[2], lowest[1] - 0.03);
}

// The press-ups: down from standing onto the palms and the balls of the feet,
// the body held straight and high; each press-up lowers the chest and comes
// back up with the hands and feet where they were put, the tired ones lower
// with the hips sagging; the tired hold sinks to the floor and pushes back
// up; the way up ends standing as the idle starts. Each move starts where the
// one before it ends.
TEST_F(ShippedMotions, ThePressupsStayOnTheirHandsAndFeetAndGoDownAndUp)
{
    const MotionClip& in = clip("pressupin");
    const MotionClip& out = clip("pressupout");
    const MotionClip& idle = clip("idle");
    auto near = [&](const MotionClip& a, uint32_t fa, const MotionClip& b, uint32_t fb, double within) {
        double far = 0;
        for (const char* joint : {"Hip", "head_top", "lf_palm", "rt_palm", "lf_ball", "rt_ball"})
            far = std::max(far, length(jointAt(rig, a, fa, joint) - jointAt(rig, b, fb, joint)));
        return far < within;
    };
    EXPECT_TRUE(near(in, 0, idle, 0, 0.02));
    EXPECT_TRUE(near(out, out.frames - 1, idle, 0, 0.02));
    EXPECT_NEAR(jointAt(rig, out, out.frames - 1, "Hip").y, 0.42, 0.01);
    for (const char* name : {"pressuphold", "pressupholdtired", "pressuploop", "pressuplooptired"})
    {
        SCOPED_TRACE(name);
        const MotionClip& move = clip(name);
        // It starts and ends in a plank that the way down reaches and the way up leaves.
        EXPECT_TRUE(near(move, 0, move, move.frames - 1, 0.01));
        EXPECT_TRUE(near(move, 0, in, in.frames - 1, 0.05));
        EXPECT_TRUE(near(move, move.frames - 1, out, 0, 0.05));
        const Vec3 palm = jointAt(rig, move, 0, "lf_palm");
        const Vec3 ball = jointAt(rig, move, 0, "lf_ball");
        double lowest = 1e9;
        for (uint32_t f = 0; f < move.frames; ++f)
        {
            // Planted: the palms and the balls of the feet on the floor.
            for (const char* joint : {"lf_palm", "rt_palm"})
            {
                const Vec3 p = jointAt(rig, move, f, joint);
                EXPECT_NEAR(p.y, 0.0, 0.04) << joint << " frame " << f;
                EXPECT_NEAR(p.z, palm.z, 0.03) << joint << " frame " << f;
            }
            const Vec3 b = jointAt(rig, move, f, "lf_ball");
            EXPECT_NEAR(b.y, ball.y, 0.02) << "frame " << f;
            EXPECT_NEAR(b.z, ball.z, 0.02) << "frame " << f;
            // Face down, the head ahead of the hips and the feet behind them.
            EXPECT_GT(jointAt(rig, move, f, "head_top").z, jointAt(rig, move, f, "Hip").z + 0.2) << "frame " << f;
            EXPECT_LT(b.z, jointAt(rig, move, f, "Hip").z - 0.3) << "frame " << f;
            lowest = std::min(lowest, jointAt(rig, move, f, "spine_hi").y);
        }
        const double high = jointAt(rig, move, 0, "spine_hi").y;
        EXPECT_GT(high, 0.25);
        if (std::string(name) == "pressuphold")
            EXPECT_GT(lowest, high - 0.03); // held up
        else
            EXPECT_LT(lowest, high - 0.1); // down and back up
        if (std::string(name) != "pressuphold")
        {
            EXPECT_LT(lowest, 0.2);
        }
    }
    // Tired, it sinks lower than it presses.
    double normal = 1e9, tired = 1e9;
    for (uint32_t f = 0; f < clip("pressuploop").frames; ++f)
        normal = std::min(normal, jointAt(rig, clip("pressuploop"), f, "Hip").y);
    for (uint32_t f = 0; f < clip("pressuplooptired").frames; ++f)
        tired = std::min(tired, jointAt(rig, clip("pressuplooptired"), f, "Hip").y);
    EXPECT_LT(tired, normal - 0.01);
    EXPECT_EQ(clip("pressuploop").frames, clip("pressuplooptired").frames);
    EXPECT_EQ(clip("pressuphold").frames, clip("pressupholdtired").frames);
}

// Scrubbing the floor: down from standing onto the knees and both hands; the
// left hand stays put while the right goes round on the floor, a hand's
// width each way, the knees down throughout; and up to standing again.
TEST_F(ShippedMotions, TheScrubbingHandGoesRoundOnTheFloorWhileTheTumboKneels)
{
    const MotionClip& in = clip("scrubin");
    const MotionClip& scrub = clip("scrubloop");
    const MotionClip& out = clip("scrubout");
    const MotionClip& idle = clip("idle");
    auto near = [&](const MotionClip& a, uint32_t fa, const MotionClip& b, uint32_t fb) {
        double far = 0;
        for (const char* joint : {"Hip", "head_top", "lf_palm", "rt_palm", "lf_knee", "rt_knee"})
            far = std::max(far, length(jointAt(rig, a, fa, joint) - jointAt(rig, b, fb, joint)));
        return far;
    };
    EXPECT_LT(near(in, 0, idle, 0), 0.02);
    EXPECT_LT(near(in, in.frames - 1, scrub, 0), 0.02);
    EXPECT_LT(near(scrub, scrub.frames - 1, scrub, 0), 0.02);
    EXPECT_LT(near(scrub, 0, out, 0), 0.02);
    EXPECT_LT(near(out, out.frames - 1, idle, 0), 0.02);
    const Vec3 left = jointAt(rig, scrub, 0, "lf_palm");
    double minX = 1e9, maxX = -1e9, minZ = 1e9, maxZ = -1e9;
    for (uint32_t f = 0; f < scrub.frames; ++f)
    {
        EXPECT_LT(length(jointAt(rig, scrub, f, "lf_palm") - left), 0.02) << "frame " << f;
        const Vec3 right = jointAt(rig, scrub, f, "rt_palm");
        EXPECT_NEAR(right.y, 0.0, 0.03) << "frame " << f;
        minX = std::min(minX, right.x);
        maxX = std::max(maxX, right.x);
        minZ = std::min(minZ, right.z);
        maxZ = std::max(maxZ, right.z);
        for (const char* knee : {"lf_knee", "rt_knee"})
            EXPECT_LT(jointAt(rig, scrub, f, knee).y, 0.06) << knee << " frame " << f;
        EXPECT_LT(jointAt(rig, scrub, f, "Hip").y, 0.3) << "frame " << f;
    }
    EXPECT_GT(maxX - minX, 0.08);
    EXPECT_GT(maxZ - minZ, 0.1);
}

// The get-ups from the ground, each from the lying pose the get-up drive
// lays the body in and up into the idle's pose: from the front the Tumbo
// plants its hands under its shoulders and pushes its chest up off the
// floor, from the back it sits up with its feet out in front; then it gets
// its feet under it in a crouch, holds it as its chest comes up and stands
// up on the spot. The drive plays the clip on the physical body, so no joint
// comes to its limits on the way (a crouch past them is a pose the body
// cannot take, and it fights its joints trying).
TEST_F(ShippedMotions, TheGetUpsPushUpFromTheFrontOrSitUpFromTheBackAndStandUpOnTheSpot)
{
    const MotionClip& idle = clip("idle");
    auto far = [this](const MotionClip& a, uint32_t fa, const MotionClip& b, uint32_t fb) {
        return farthestApart(a, fa, b, fb);
    };
    struct Case
    {
        const char* name;
        const char* lying; // the clip whose first pose the body lies in
        bool front;
    };
    for (const Case& c : {Case{"getupfromfront", "liefront", true}, Case{"getupfromback", "lieback", false}})
    {
        SCOPED_TRACE(c.name);
        const MotionClip& up = clip(c.name);
        EXPECT_LT(far(up, 0, clip(c.lying), 0), 0.02);
        EXPECT_LT(far(up, up.frames - 1, idle, 0), 0.02);
        EXPECT_LT(length(jointAt(rig, up, up.frames - 1, "Trajectory") - jointAt(rig, up, 0, "Trajectory")), 1e-4);
        const uint32_t crouched = static_cast<uint32_t>(1.55 * 30);
        uint32_t risen = 0; // frames pushed up on the hands, or sitting up
        double strained = 0;
        for (uint32_t f = 0; f < up.frames; ++f)
        {
            strained = std::max(strained, jointLimitUse(rig, up, f));
            for (const char* joint : kPoints)
                EXPECT_GT(jointAt(rig, up, f, joint).y, -0.03) << joint << " below the floor at frame " << f;
            if (risenFrom(up, f, c.front))
                ++risen;
            if (f >= crouched)
            {
                for (const char* foot : {"lf_ankle", "rt_ankle", "lf_ball", "rt_ball"})
                    EXPECT_LT(length(jointAt(rig, up, f, foot) - jointAt(rig, up, up.frames - 1, foot)), 0.03)
                        << foot << " frame " << f;
            }
        }
        EXPECT_GT(risen, 6u); // a fifth of a second or more
        std::printf("%s: limits %.2f\n", c.name, strained);
        EXPECT_LT(strained, 0.9) << "a joint comes to its limits";
    }
}

// The get-ups by angle, each from the lying pose the get-up drive lays the
// body in: from the front it pushes up on its hands and comes onto its toes
// and knees, from the back it sits up over its legs with its knees up; then
// into a crouch (as shallow as the straight get-up's: the legs stay within
// their joints' limits) and up, turning to the left about its hips as it
// rises until it stands in the idle's pose turned by its angle. The
// trajectory stays where it is (the get-up's drive places the body by its
// hips), nothing goes through the floor and no joint comes to its limits.
TEST_F(ShippedMotions, TheGetUpsByAngleRiseFromLyingAndTurnLeftByTheirAngleAsTheyStand)
{
    struct Case
    {
        const char* name;
        const char* lying; // the clip whose first pose the body lies in
        bool front;
        double degrees;
    };
    const Case cases[] = {{"getupfromback45", "lieback", false, 45},     {"getupfromback90", "lieback", false, 90},
                          {"getupfromback135", "lieback", false, 135},   {"getupfromback180", "lieback", false, 180},
                          {"getupfromfront45", "liefront", true, 45},    {"getupfromfront90", "liefront", true, 90},
                          {"getupfromfront135", "liefront", true, 135},  {"getupfromfront180", "liefront", true, 180}};
    const MotionClip& idle = clip("idle");
    const double pi = 3.14159265358979;
    // The hips' heading about +y, in degrees, + to the left: read off their
    // side axis, which stays level as they lean forward.
    auto heading = [&](const MotionClip& c, uint32_t f) {
        std::vector<Vec3> positions;
        std::vector<Quat> rotations;
        KinetraTools::clipFramePose(rig, c, f, positions, rotations);
        const Vec3 side = rotate(rotations[size_t(rig.findJoint("Hip"))], Vec3{1, 0, 0});
        return std::atan2(-side.z, side.x) * 180.0 / pi;
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const MotionClip& up = clip(c.name);
        EXPECT_LT(farthestApart(up, 0, clip(c.lying), 0), 0.02);
        const uint32_t last = up.frames - 1;
        // Standing in the idle's pose, turned about the vertical.
        const double a = c.degrees * pi / 180.0;
        double apart = 0;
        for (const char* joint : kPoints)
        {
            const Vec3 p = jointAt(rig, idle, 0, joint);
            const Vec3 turned{p.x * std::cos(a) + p.z * std::sin(a), p.y, -p.x * std::sin(a) + p.z * std::cos(a)};
            apart = std::max(apart, length(jointAt(rig, up, last, joint) - turned));
        }
        EXPECT_LT(apart, 0.03) << "the end is not the idle turned by the angle";
        EXPECT_LT(length(jointAt(rig, up, last, "Trajectory") - jointAt(rig, up, 0, "Trajectory")), 1e-4);
        EXPECT_NEAR(trajectoryHeading(up, last), 0.0, 1e-6);
        const double end = heading(up, last);
        EXPECT_NEAR(c.degrees == 180 ? std::abs(end) : end, c.degrees, 1.0);
        const uint32_t crouched = static_cast<uint32_t>(1.55 * 30);
        uint32_t risen = 0;
        double strained = 0, turned = 0;
        for (uint32_t f = 0; f < up.frames; ++f)
        {
            strained = std::max(strained, jointLimitUse(rig, up, f));
            for (const char* joint : kPoints)
                EXPECT_GT(jointAt(rig, up, f, joint).y, -0.03) << joint << " below the floor at frame " << f;
            if (risenFrom(up, f, c.front))
                ++risen;
            // Up from the crouch it turns one way only, to the left.
            if (f > crouched)
            {
                double now = heading(up, f);
                if (now < -90)
                    now += 360;
                EXPECT_GE(now, turned - 0.5) << "frame " << f;
                turned = std::max(turned, now);
            }
            else if (f == crouched)
            {
                EXPECT_LT(std::abs(heading(up, f)), 1.0) << "it turns before it is up in its crouch";
            }
        }
        EXPECT_GT(risen, 6u); // a fifth of a second or more
        std::printf("%s: limits %.2f\n", c.name, strained);
        EXPECT_LT(strained, 0.9) << "a joint comes to its limits";
    }
}

// The get-ups of a Tumbo a finger threw: by the head, it lies dazed and
// shakes its head (from the back with a hand to its brow); by the torso, it
// curls round its middle and rocks (on its back hugging it, on its front
// with its knees drawn in under it). Then it rises as the get-ups by angle
// do without turning, into the idle's pose on the spot. Each starts in the
// lying pose the get-up drive lays the body in; nothing goes through the
// floor and no joint comes to its limits.
TEST_F(ShippedMotions, TheThrownGetUpsReactLyingThenRiseIntoTheIdle)
{
    struct Case
    {
        const char* name;
        const char* lying;
        bool head; // thrown by the head, else by the torso
    };
    const Case cases[] = {{"thrownheadfront", "liefront", true},
                          {"thrownheadback", "lieback", true},
                          {"throwntorsofront", "liefront", false},
                          {"throwntorsoback", "lieback", false}};
    const MotionClip& idle = clip("idle");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const MotionClip& up = clip(c.name);
        const uint32_t last = up.frames - 1;
        EXPECT_LT(farthestApart(up, 0, clip(c.lying), 0), 0.02);
        EXPECT_LT(farthestApart(up, last, idle, 0), 0.02);
        EXPECT_LT(length(jointAt(rig, up, last, "Trajectory") - jointAt(rig, up, 0, "Trajectory")), 1e-4);
        const uint32_t reacting = static_cast<uint32_t>(1.6 * 30); // the lying reaction's end
        double strained = 0, shake = 0, curled = 1e9, highestHips = 0;
        double leftmost = 1e9, rightmost = -1e9;
        for (uint32_t f = 0; f < up.frames; ++f)
        {
            strained = std::max(strained, jointLimitUse(rig, up, f));
            for (const char* joint : kPoints)
                EXPECT_GT(jointAt(rig, up, f, joint).y, -0.03) << joint << " below the floor at frame " << f;
            if (f > reacting)
                continue;
            highestHips = std::max(highestHips, jointAt(rig, up, f, "Hip").y);
            // The head turned from side to side against the chest.
            std::vector<Vec3> positions;
            std::vector<Quat> rotations;
            KinetraTools::clipFramePose(rig, up, f, positions, rotations);
            const Vec3 nose = rotate(conjugate(rotations[size_t(rig.findJoint("spine_hi"))]) *
                                         rotations[size_t(rig.findJoint("head"))],
                                     Vec3{0, 0, 1});
            const double side = std::atan2(nose.x, nose.z);
            leftmost = std::min(leftmost, side);
            rightmost = std::max(rightmost, side);
            curled = std::min(curled, length(jointAt(rig, up, f, "lf_palm") - jointAt(rig, up, f, "rt_palm")));
        }
        shake = rightmost - leftmost;
        std::printf("%s: the head swung %.2f, the palms %.2f m apart at the nearest, limits %.2f\n", c.name,
                    shake, curled, strained);
        EXPECT_LT(highestHips, 0.3) << "it lies through its reaction"; // the game's lying hips
        if (c.head)
            EXPECT_GT(shake, 0.4) << "the head shakes";
        else
            EXPECT_LT(curled, 0.16) << "the hands together at its middle (by its sides 0.3 m apart)";
        EXPECT_LT(strained, 0.9) << "a joint comes to its limits";
    }
}

// The tickled Tumbo lying on its back: writhing, the knees drawn up one and
// then the other, the arms hugging its belly, rocking from side to side; and
// rolled over to its left, curled and squirming. Each loops (its last pose
// its first), lies all the while, moves its legs and stays within its joints'
// limits; the rolled one lies with its left side down.
TEST_F(ShippedMotions, TheTickledOnTheBackWritheLyingAndLoop)
{
    for (const char* name : {"tickleonback", "tickleonbackleft"})
    {
        SCOPED_TRACE(name);
        const MotionClip& c = clip(name);
        EXPECT_LT(farthestApart(c, 0, c, c.frames - 1), 0.005);
        double strained = 0, kneeTravel = 0, leftDown = 1;
        const Vec3 knee0 = jointAt(rig, c, 0, "lf_knee");
        for (uint32_t f = 0; f < c.frames; ++f)
        {
            strained = std::max(strained, jointLimitUse(rig, c, f));
            EXPECT_LT(jointAt(rig, c, f, "Hip").y, 0.2) << "frame " << f;
            for (const char* joint : kPoints)
                EXPECT_GT(jointAt(rig, c, f, joint).y, -0.03) << joint << " below the floor at frame " << f;
            kneeTravel = std::max(kneeTravel, length(jointAt(rig, c, f, "lf_knee") - knee0));
            std::vector<Vec3> positions;
            std::vector<Quat> rotations;
            KinetraTools::clipFramePose(rig, c, f, positions, rotations);
            leftDown = std::min(leftDown, rotate(rotations[size_t(rig.findJoint("Hip"))], Vec3{1, 0, 0}).y);
        }
        std::printf("%s: the knee travels %.2f m, the hips' left axis %.2f up, limits %.2f\n", name, kneeTravel,
                    leftDown, strained);
        EXPECT_GT(kneeTravel, 0.08) << "the legs writhe";
        if (std::string(name) == "tickleonbackleft")
            EXPECT_LT(leftDown, -0.5) << "rolled onto the left side";
        else
            EXPECT_GT(leftDown, -0.3) << "on the back";
        EXPECT_LT(strained, 0.9) << "a joint comes to its limits";
    }
}

// The get-ups on the ice, each from the lying pose the get-up drive lays the
// body in: up as the ordinary get-up from the front or the back rises into
// its crouch, then the arms thrown out wide for balance as it straightens,
// and into the skating stride's pose, on the spot. The clumsy one's rise
// wobbles first, the torso swaying one way and the other with the arms
// windmilling, and takes longer. Nothing goes through the floor, and no
// joint further past its limits than in the ordinary get-up.
TEST_F(ShippedMotions, TheSkatingGetUpsRiseWithTheArmsOutIntoTheStride)
{
    struct Case
    {
        const char* name;
        const char* ordinary; // the get-up it rises like
        const char* lying;
        bool wobbles;
    };
    const Case cases[] = {{"skategetupfront", "getupfromfront", "liefront", false},
                          {"skategetupback", "getupfromback", "lieback", false},
                          {"skategetupfrontbumblo", "getupfromfront", "liefront", true},
                          {"skategetupbackbumblo", "getupfromback", "lieback", true}};
    const MotionClip& stride = clip("skate");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const MotionClip& up = clip(c.name);
        const MotionClip& ordinary = clip(c.ordinary);
        EXPECT_LT(farthestApart(up, 0, clip(c.lying), 0), 0.02);
        EXPECT_LT(farthestApart(up, up.frames - 1, stride, 0), 0.02);
        EXPECT_LT(length(jointAt(rig, up, up.frames - 1, "Trajectory")), 1e-6);
        double strained = 0, ordinaryStrained = 0, widest = 0, swayLeft = 0, swayRight = 0;
        for (uint32_t f = 0; f < ordinary.frames; ++f)
            ordinaryStrained = std::max(ordinaryStrained, jointLimitUse(rig, ordinary, f));
        const uint32_t crouched = static_cast<uint32_t>(1.55 * 30);
        for (uint32_t f = 0; f < up.frames; ++f)
        {
            strained = std::max(strained, jointLimitUse(rig, up, f));
            for (const char* joint : kPoints)
                EXPECT_GT(jointAt(rig, up, f, joint).y, -0.03) << joint << " below the floor at frame " << f;
            if (f < crouched)
                continue;
            widest = std::max(widest, jointAt(rig, up, f, "lf_palm").x - jointAt(rig, up, f, "rt_palm").x);
            const double sway = jointAt(rig, up, f, "head_top").x - jointAt(rig, up, f, "Hip").x;
            swayLeft = std::max(swayLeft, sway);
            swayRight = std::max(swayRight, -sway);
        }
        std::printf("%s: the palms %.2f m apart at the widest, the head %.2f m left and %.2f m right of the hips, "
                    "limits %.2f (the ordinary get-up's %.2f)\n",
                    c.name, widest, swayLeft, swayRight, strained, ordinaryStrained);
        EXPECT_LE(strained, std::max(1.0, ordinaryStrained) + 1e-9) << "a joint goes past its limits";
        EXPECT_GT(widest, 0.6) << "the arms out for balance";
        if (c.wobbles)
        {
            EXPECT_GT(swayLeft, 0.05);
            EXPECT_GT(swayRight, 0.05);
            EXPECT_GT(up.frames, ordinary.frames + 30);
        }
        else
            EXPECT_LT(std::max(swayLeft, swayRight), 0.03);
    }
}

// The fast get-ups of the punch bag and the dummy, from the same lying
// poses into the same idle: from the front the Tumbo throws its hands under
// its shoulders and springs its knees under it, from the back it tucks its
// knees to its chest and rocks forward onto its feet. Either has its hips at
// standing height in well under the ordinary get-up's time, its feet stay
// where they plant once it crouches, and no joint comes to its limits (the
// get-up's drive plays it on the physical body).
TEST_F(ShippedMotions, TheFastGetUpsSpringOrRockOntoTheFeetInHalfTheOrdinaryTime)
{
    const MotionClip& idle = clip("idle");
    auto far = [this](const MotionClip& a, uint32_t fa, const MotionClip& b, uint32_t fb) {
        return farthestApart(a, fa, b, fb);
    };
    // The first frame the hips are within 3 cm of the idle's height.
    const double standing = jointAt(rig, idle, 0, "Hip").y;
    auto upAt = [&](const MotionClip& up) {
        for (uint32_t f = 0; f < up.frames; ++f)
            if (jointAt(rig, up, f, "Hip").y > standing - 0.03)
                return f;
        return up.frames;
    };
    struct Case
    {
        const char* name;
        const char* lying;    // the clip whose first pose the body lies in
        const char* ordinary; // the ordinary get-up from the same side
        bool front;
    };
    for (const Case& c : {Case{"fastgetupfromfront", "liefront", "getupfromfront", true},
                          Case{"fastgetupfromback", "lieback", "getupfromback", false}})
    {
        SCOPED_TRACE(c.name);
        const MotionClip& up = clip(c.name);
        EXPECT_LT(far(up, 0, clip(c.lying), 0), 0.02);
        EXPECT_LT(far(up, up.frames - 1, idle, 0), 0.02);
        EXPECT_LT(length(jointAt(rig, up, up.frames - 1, "Trajectory") - jointAt(rig, up, 0, "Trajectory")), 1e-4);
        EXPECT_LT(up.frames, clip(c.ordinary).frames / 2 + 1);
        const uint32_t fast = upAt(up);
        const uint32_t ordinary = upAt(clip(c.ordinary));
        EXPECT_LT(fast, up.frames);
        EXPECT_LT(fast * 2, ordinary + 1) << fast << " frames against " << ordinary;
        const uint32_t crouched = static_cast<uint32_t>(0.7 * 30);
        uint32_t moves = 0; // frames on the hands with the chest up, or tucked on the back
        double strained = 0;
        for (uint32_t f = 0; f < up.frames; ++f)
        {
            strained = std::max(strained, jointLimitUse(rig, up, f));
            const Vec3 hip = jointAt(rig, up, f, "Hip");
            const Vec3 head = jointAt(rig, up, f, "head_top");
            for (const char* joint : kPoints)
                EXPECT_GT(jointAt(rig, up, f, joint).y, -0.03) << joint << " below the floor at frame " << f;
            if (c.front)
            {
                if (jointAt(rig, up, f, "lf_palm").y < 0.05 && jointAt(rig, up, f, "rt_palm").y < 0.05 && head.y > 0.3 &&
                    hip.y < 0.3)
                    ++moves;
            }
            else if (hip.y < 0.18 && jointAt(rig, up, f, "lf_knee").y > hip.y + 0.15 &&
                     jointAt(rig, up, f, "rt_knee").y > hip.y + 0.15)
                ++moves;
            if (f >= crouched)
            {
                for (const char* foot : {"lf_ankle", "rt_ankle", "lf_ball", "rt_ball"})
                    EXPECT_LT(length(jointAt(rig, up, f, foot) - jointAt(rig, up, up.frames - 1, foot)), 0.03)
                        << foot << " frame " << f;
            }
        }
        EXPECT_GT(moves, 3u);
        std::printf("%s: limits %.2f\n", c.name, strained);
        EXPECT_LT(strained, 0.9) << "a joint comes to its limits";
    }
}

// The tickled Tumbo's scramble up from its back: lying where the tickling
// left it, it giggles with its arms hugging its belly and its knees kicking
// up one and then the other, its hips on the floor; then it sits up, plants
// its feet in a crouch and stands up on the spot, in the idle's pose.
TEST_F(ShippedMotions, TheTickledTumboKicksItsKneesUpHuggingItsBellyThenScramblesUp)
{
    const MotionClip& up = clip("ticklegetup");
    const MotionClip& idle = clip("idle");
    EXPECT_LT(farthestApart(up, 0, clip("lieback"), 0), 0.02);
    EXPECT_LT(farthestApart(up, up.frames - 1, idle, 0), 0.02);
    EXPECT_LT(length(jointAt(rig, up, up.frames - 1, "Trajectory") - jointAt(rig, up, 0, "Trajectory")), 1e-4);
    const uint32_t kickLeft = static_cast<uint32_t>(0.3 * 30);
    const uint32_t kickRight = static_cast<uint32_t>(0.55 * 30);
    for (uint32_t f : {kickLeft, kickRight})
    {
        SCOPED_TRACE(f);
        const Vec3 hip = jointAt(rig, up, f, "Hip");
        EXPECT_LT(hip.y, 0.18);
        // One knee and then the other kicks up, higher than the other.
        const char* kicking = f == kickLeft ? "lf_knee" : "rt_knee";
        const char* other = f == kickLeft ? "rt_knee" : "lf_knee";
        EXPECT_GT(jointAt(rig, up, f, kicking).y, hip.y + 0.15);
        EXPECT_GT(jointAt(rig, up, f, kicking).y, jointAt(rig, up, f, other).y + 0.04);
        // The hands over the belly, in front of the chest.
        for (const char* palm : {"lf_palm", "rt_palm"})
            EXPECT_LT(length(jointAt(rig, up, f, palm) - jointAt(rig, up, f, "spine_low")), 0.35) << palm;
    }
    const uint32_t crouched = static_cast<uint32_t>(1.15 * 30);
    for (uint32_t f = 0; f < up.frames; ++f)
    {
        for (const char* joint : kPoints)
            EXPECT_GT(jointAt(rig, up, f, joint).y, -0.03) << joint << " below the floor at frame " << f;
        if (f >= crouched)
        {
            for (const char* foot : {"lf_ankle", "rt_ankle", "lf_ball", "rt_ball"})
                EXPECT_LT(length(jointAt(rig, up, f, foot) - jointAt(rig, up, up.frames - 1, foot)), 0.03)
                    << foot << " frame " << f;
        }
    }
}

// The landing on the trampoline from the air: flying in, the Tumbo holds
// its legs straight and together under it, toes down to meet the bed, its
// arms out wide and waving for balance; on the bed its knees give deep under
// the landing, the feet staying where they met the bed, and it rises into the
// jump idle's crouch, where the bounces begin.
TEST_F(ShippedMotions, TheTrampolineLandingMeetsTheBedWithStraightLegsAndSinksIntoTheBounce)
{
    const MotionClip& air = clip("tramplandpose");
    const MotionClip& land = clip("trampland");
    const MotionClip& bounce = clip("bounceidle");
    auto far = [this](const MotionClip& a, uint32_t fa, const MotionClip& b, uint32_t fb) {
        return farthestApart(a, fa, b, fb);
    };
    // The pose in the air loops, and the landing leaves from it.
    EXPECT_LT(far(air, 0, air, air.frames - 1), 0.01);
    EXPECT_LT(far(land, 0, air, 0), 0.02);
    EXPECT_LT(far(land, land.frames - 1, bounce, 0), 0.02);
    for (const MotionClip* c : {&air, &land})
        EXPECT_LT(length(jointAt(rig, *c, c->frames - 1, "Trajectory") - jointAt(rig, *c, 0, "Trajectory")), 1e-4);

    double narrowestHands = 1e9;
    for (uint32_t f = 0; f < air.frames; ++f)
    {
        const Vec3 hip = jointAt(rig, air, f, "Hip");
        for (const char* side : {"lf", "rt"})
        {
            const std::string s(side);
            // The legs nearly straight below the hips, the toes pointing down.
            EXPECT_LT(jointAt(rig, air, f, (s + "_ankle").c_str()).y, hip.y - 0.3) << side << " frame " << f;
            EXPECT_LT(jointAt(rig, air, f, (s + "_ball").c_str()).y, jointAt(rig, air, f, (s + "_ankle").c_str()).y)
                << side << " frame " << f;
            // The hands out at the sides, no lower than the hips.
            EXPECT_GT(jointAt(rig, air, f, (s + "_palm").c_str()).y, hip.y) << side << " frame " << f;
        }
        EXPECT_LT(std::abs(jointAt(rig, air, f, "lf_ankle").x - jointAt(rig, air, f, "rt_ankle").x), 0.2);
        narrowestHands = std::min(narrowestHands, jointAt(rig, air, f, "lf_palm").x - jointAt(rig, air, f, "rt_palm").x);
    }
    EXPECT_GT(narrowestHands, 0.5);

    // On the bed: the hips sink well below where the bounce begins, and the
    // feet stay where they met the bed.
    const uint32_t touchdown = static_cast<uint32_t>(0.15 * 30);
    double lowestHip = 1e9;
    for (uint32_t f = touchdown; f < land.frames; ++f)
    {
        lowestHip = std::min(lowestHip, jointAt(rig, land, f, "Hip").y);
        for (const char* foot : {"lf_ankle", "rt_ankle", "lf_ball", "rt_ball"})
            EXPECT_LT(length(jointAt(rig, land, f, foot) - jointAt(rig, land, touchdown, foot)), 0.05)
                << foot << " frame " << f;
    }
    EXPECT_LT(lowestHip, jointAt(rig, bounce, 0, "Hip").y - 0.06);
}

// Sitting down to meditate: from the idle's pose the Tumbo bends its knees
// and lowers itself onto the meditation's seat over most of two seconds,
// its hips going down steadily (the hard drive follows it; a seat reached
// in a few frames dropped the body onto the floor, now and then flat on its
// back), its feet on the floor and nothing through it, and it ends in the
// seat's pose, so the seat takes over as it ends.
TEST_F(ShippedMotions, SittingDownLowersTheHipsSteadilyFromTheIdleOntoTheSeat)
{
    const MotionClip& down = clip("sitdown");
    const MotionClip& sit = clip("sit");
    const MotionClip& idle = clip("idle");
    EXPECT_LT(farthestApart(down, 0, idle, 0), 0.02);
    EXPECT_LT(farthestApart(down, down.frames - 1, sit, 0), 0.02);
    EXPECT_GE(down.frames, 2u * 30u - 1u);

    const double standing = jointAt(rig, down, 0, "Hip").y;
    const double seated = jointAt(rig, down, down.frames - 1, "Hip").y;
    EXPECT_LT(seated, standing - 0.15);
    double previous = standing;
    uint32_t halfway = 0;
    for (uint32_t f = 0; f < down.frames; ++f) {
        const double hip = jointAt(rig, down, f, "Hip").y;
        // Down, never up again, and no faster than 0.4 m/s.
        EXPECT_LE(hip, previous + 1e-4) << "frame " << f;
        EXPECT_LT(previous - hip, 0.4 / 30.0) << "frame " << f;
        previous = hip;
        if (!halfway && hip < 0.5 * (standing + seated))
            halfway = f;
        for (const char* joint : kPoints)
            EXPECT_GT(jointAt(rig, down, f, joint).y, -0.03) << joint << " below the floor at frame " << f;
        for (const char* foot : {"lf_ankle", "rt_ankle"})
            EXPECT_LT(jointAt(rig, down, f, foot).y, 0.1) << foot << " off the floor at frame " << f;
    }
    // Half way down after more than half a second.
    EXPECT_GT(halfway, 15u);
}

// Standing up after the meditation: from the seat's pose the Tumbo leans
// forward over its feet and rises to the idle over most of two seconds, its
// hips going up steadily and never higher than the idle's (the hard drive
// follows the pose, and a seat left for standing in a few frames popped the
// body up off the floor), its feet on the floor and nothing through it. Its
// last part is the idle's first pose, so the idle takes over at its end
// without a blend that would run the clip past its end into the seat again.
TEST_F(ShippedMotions, StandingUpRaisesTheHipsSteadilyFromTheSeatToTheIdle)
{
    const MotionClip& up = clip("standup");
    const MotionClip& sit = clip("sit");
    const MotionClip& idle = clip("idle");
    EXPECT_LT(farthestApart(up, 0, sit, 0), 0.02);
    EXPECT_LT(farthestApart(up, up.frames - 1, idle, 0), 0.02);
    EXPECT_LT(farthestApart(up, static_cast<uint32_t>(0.98 * (up.frames - 1)), idle, 0), 0.02);
    EXPECT_GE(up.frames, 45u);

    const double seated = jointAt(rig, up, 0, "Hip").y;
    const double standing = jointAt(rig, idle, 0, "Hip").y;
    EXPECT_LT(seated, standing - 0.15);
    double previous = seated;
    uint32_t halfway = 0;
    for (uint32_t f = 0; f < up.frames; ++f) {
        const double hip = jointAt(rig, up, f, "Hip").y;
        // Up, never down again, no faster than 0.4 m/s, never above standing.
        EXPECT_GE(hip, previous - 1e-4) << "frame " << f;
        EXPECT_LT(hip - previous, 0.4 / 30.0) << "frame " << f;
        EXPECT_LT(hip, standing + 1e-3) << "frame " << f;
        previous = hip;
        if (!halfway && hip > 0.5 * (standing + seated))
            halfway = f;
        for (const char* joint : kPoints)
            EXPECT_GT(jointAt(rig, up, f, joint).y, -0.03) << joint << " below the floor at frame " << f;
        for (const char* foot : {"lf_ankle", "rt_ankle"})
            EXPECT_LT(jointAt(rig, up, f, foot).y, 0.1) << foot << " off the floor at frame " << f;
    }
    // Half way up after more than half a second.
    EXPECT_GT(halfway, 15u);
}

// The meditation's fall: from the hover's sitting pose the Tumbo's eyes open
// and its arms fly out, it topples over backwards onto its back with its legs
// kicking in the air, rocks forward onto its feet into a crouch and stands up
// where it sat, in the idle's pose, so the idle takes over as it ends.
TEST_F(ShippedMotions, TheMeditationsFallTopplesOntoItsBackLegsInTheAirAndStandsUpWhereItSat)
{
    const MotionClip& fall = clip("meditatefall");
    const MotionClip& sit = clip("sit");
    const MotionClip& idle = clip("idle");
    auto far = [this](const MotionClip& a, uint32_t fa, const MotionClip& b, uint32_t fb) {
        return farthestApart(a, fa, b, fb);
    };
    EXPECT_LT(far(fall, 0, sit, 0), 0.02);
    EXPECT_LT(far(fall, fall.frames - 1, idle, 0), 0.02);
    EXPECT_LT(length(jointAt(rig, fall, fall.frames - 1, "Trajectory") - jointAt(rig, fall, 0, "Trajectory")), 1e-4);

    uint32_t onItsBack = 0;
    double widestHands = 0;
    const uint32_t toppled = static_cast<uint32_t>(0.75 * 30);
    const uint32_t crouched = static_cast<uint32_t>(2.4 * 30);
    for (uint32_t f = 0; f < fall.frames; ++f)
    {
        const Vec3 hip = jointAt(rig, fall, f, "Hip");
        const Vec3 head = jointAt(rig, fall, f, "head_top");
        // Down on the floor, nothing goes through it (the hover's sitting
        // pose it starts from is the meditation's, held off the floor).
        if (f >= toppled)
        {
            for (const char* joint : kPoints)
                EXPECT_GT(jointAt(rig, fall, f, joint).y, -0.03) << joint << " below the floor at frame " << f;
        }
        if (f < 15)
            widestHands = std::max(widestHands, jointAt(rig, fall, f, "lf_palm").x - jointAt(rig, fall, f, "rt_palm").x);
        // Lying back: the hips on the floor, the head behind and no higher
        // than them, both feet up in the air above them.
        if (hip.y < 0.15 && head.y < hip.y + 0.12 && head.z < hip.z - 0.25 &&
            jointAt(rig, fall, f, "lf_ankle").y > hip.y + 0.1 && jointAt(rig, fall, f, "rt_ankle").y > hip.y + 0.1)
            ++onItsBack;
        // From the crouch on, the feet stay where they stand at the end.
        if (f >= crouched)
        {
            for (const char* foot : {"lf_ankle", "rt_ankle", "lf_ball", "rt_ball"})
                EXPECT_LT(length(jointAt(rig, fall, f, foot) - jointAt(rig, fall, fall.frames - 1, foot)), 0.03)
                    << foot << " frame " << f;
        }
    }
    EXPECT_GT(onItsBack, 15u); // on its back for more than half a second
    EXPECT_GT(widestHands, 0.55); // the arms flung out wide as it wakes
}

// The meditation's two seats, blended by how high it floats: the low seat on
// the floor, the hands resting down by the sides, and the high one the same
// cross-legged seat lifted a centimetre or two off it (no more: the
// feet stay down by the floor as it bobs between half and full height), the
// torso drawn up with the palms pressed together before the chest. Each
// loops, within the body's joint limits, nothing through the floor.
TEST_F(ShippedMotions, TheMeditationFloatsFromTheSeatOnTheFloorWithThePalmsTogether)
{
    const MotionClip& low = clip("sit");
    const MotionClip& high = clip("meditatehigh");
    for (const MotionClip* c : {&low, &high})
    {
        SCOPED_TRACE(c == &low ? "low" : "high");
        EXPECT_LT(farthestApart(*c, 0, *c, c->frames - 1), 1e-3) << "it loops";
        double strained = 0;
        for (uint32_t f = 0; f < c->frames; ++f)
        {
            strained = std::max(strained, jointLimitUse(rig, *c, f));
            for (const char* joint : kPoints)
                EXPECT_GT(jointAt(rig, *c, f, joint).y, -0.03) << joint << " below the floor at frame " << f;
        }
        EXPECT_LT(strained, 0.9) << "a joint comes to its limits";
    }
    for (uint32_t f = 0; f < low.frames; ++f)
        EXPECT_GT(length(jointAt(rig, low, f, "lf_palm") - jointAt(rig, low, f, "rt_palm")), 0.25) << "frame " << f;
    const double seated = jointAt(rig, low, 0, "Hip").y;
    for (uint32_t f = 0; f < high.frames; ++f)
    {
        const Vec3 hip = jointAt(rig, high, f, "Hip");
        EXPECT_GT(hip.y, seated + 0.01) << "frame " << f;
        EXPECT_LT(hip.y, seated + 0.03) << "frame " << f;
        const Vec3 lp = jointAt(rig, high, f, "lf_palm"), rp = jointAt(rig, high, f, "rt_palm");
        EXPECT_LT(length(lp - rp), 0.06) << "frame " << f;
        EXPECT_GT(lp.z, hip.z + 0.1) << "before the chest, frame " << f;
        EXPECT_GT(lp.y, hip.y + 0.15) << "frame " << f;
        EXPECT_LT(lp.y, jointAt(rig, high, f, "head").y) << "frame " << f;
        // The same seat: the knees and feet where the low seat has them
        // about the hips.
        for (const char* joint : {"lf_knee", "rt_knee", "lf_ankle", "rt_ankle"})
            EXPECT_LT(length((jointAt(rig, high, f, joint) - hip) - (jointAt(rig, low, 0, joint) - jointAt(rig, low, 0, "Hip"))),
                      0.01)
                << joint << " frame " << f;
    }
}

// The floor sleep, every move of it within the body's joint limits and
// nothing through the floor: the way down from the standing idle ends curled
// on the Tumbo's side, its hips and head on the floor; the three sleeping
// poses (curled on the side, on the back two ways) lie still but for a slow
// breath and loop; the changes roll from one pose into another; and each
// dream starts and ends in the pose it plays from and twitches the limbs of
// the training it is named after more than the others: the legs kick out for
// the trampoline, a fist jabs forward for the punch bag, an arm swipes out
// for the deflection, the body rolls to and fro for the wobble bag and it
// flinches, hands to its face, from the ball gun.
TEST_F(ShippedMotions, TheTumboLiesDownCurledSleepsBreathingAndDreamsOfItsTrainings)
{
    std::vector<Vec3> bindPositions;
    std::vector<Quat> bindRotations;
    rig.bindWorld(bindPositions, bindRotations);
    // Each physical joint's swing of its twist axis and twist about it, off
    // the bind pose, stays within its cone and twist range.
    auto withinJointLimits = [&](const MotionClip& c) {
        std::vector<Vec3> positions;
        std::vector<Quat> rotations;
        for (uint32_t f = 0; f < c.frames; ++f)
        {
            KinetraTools::clipFramePose(rig, c, f, positions, rotations);
            for (const KinetraTools::BipedPhysicalJoint& pj : rig.physicalJoints)
            {
                if (!pj.limited)
                    continue;
                const size_t child = size_t(rig.parts[size_t(pj.childPart)].joint);
                const size_t parent = size_t(rig.parts[size_t(pj.parentPart)].joint);
                const Quat bind = conjugate(bindRotations[parent]) * bindRotations[child];
                const Quat now = conjugate(rotations[parent]) * rotations[child];
                const Quat delta = normalised(conjugate(bind) * now);
                const Vec3 axis = normalised(KinetraTools::twistAxis(rig, rig.parts[size_t(pj.childPart)]));
                const double swing = std::acos(std::clamp(dot(axis, rotate(delta, axis)), -1.0, 1.0));
                const double along = dot(Vec3{delta.x, delta.y, delta.z}, axis);
                double twist = 2 * std::atan2(along, delta.w);
                twist = twist > 3.14159265 ? twist - 2 * 3.14159265 : twist < -3.14159265 ? twist + 2 * 3.14159265 : twist;
                const char* name = rig.joints[child].name.c_str();
                EXPECT_LE(swing, std::max(pj.swing1, pj.swing2) + 0.02) << c.name << " " << name << " frame " << f;
                EXPECT_GE(twist, pj.twistLow - 0.02) << c.name << " " << name << " frame " << f;
                EXPECT_LE(twist, pj.twistHigh + 0.02) << c.name << " " << name << " frame " << f;
            }
            for (const char* joint : kPoints)
                EXPECT_GT(jointAt(rig, c, f, joint).y, -0.02) << c.name << " " << joint << " below the floor at frame " << f;
        }
    };
    auto lying = [&](const MotionClip& c, uint32_t from) {
        for (uint32_t f = from; f < c.frames; ++f)
        {
            EXPECT_LT(jointAt(rig, c, f, "Hip").y, 0.2) << c.name << " frame " << f;
            EXPECT_LT(jointAt(rig, c, f, "head_top").y, 0.3) << c.name << " frame " << f;
        }
    };
    // Where the Hip's front (+z) points on a frame: up lying on the back,
    // level on the side.
    auto belly = [&](const MotionClip& c, uint32_t f) { return facing(c, f, "Hip"); };

    const MotionClip& idle = clip("idle");
    const MotionClip& curled = clip("sleepfoetal");
    const MotionClip& back1 = clip("sleepback1");
    const MotionClip& back2 = clip("sleepback2");
    const MotionClip& down = clip("sleepliedown");
    withinJointLimits(down);
    EXPECT_LT(farthestApart(down, 0, idle, 0), 0.02);
    EXPECT_LT(farthestApart(down, down.frames - 1, curled, 0), 1e-3);
    EXPECT_LT(jointAt(rig, down, down.frames - 1, "head_top").y, 0.2);
    EXPECT_GT(jointAt(rig, down, 0, "head_top").y, 0.8);
    lying(down, uint32_t(2.3 * 30));

    // Curled on its side: belly level, knees drawn up before the hips and the
    // hands before the face; on the back the belly points up.
    EXPECT_LT(std::abs(belly(curled, 0).y), 0.3);
    for (const char* knee : {"lf_knee", "rt_knee"})
        EXPECT_GT(dot(jointAt(rig, curled, 0, knee) - jointAt(rig, curled, 0, "Hip"), belly(curled, 0)), 0.1) << knee;
    for (const char* palm : {"lf_palm", "rt_palm"})
        EXPECT_GT(dot(jointAt(rig, curled, 0, palm) - jointAt(rig, curled, 0, "head"), belly(curled, 0)), 0.05) << palm;
    for (const MotionClip* pose : {&back1, &back2})
        EXPECT_GT(belly(*pose, 0).y, 0.9) << pose->name;
    const MotionClip* poses[] = {&curled, &back1, &back2};
    for (const MotionClip* pose : poses)
    {
        SCOPED_TRACE(pose->name);
        withinJointLimits(*pose);
        lying(*pose, 0);
        EXPECT_LT(farthestApart(*pose, 0, *pose, pose->frames - 1), 1e-3);
        double breath = 0;
        for (uint32_t f = 0; f < pose->frames; ++f)
            breath = std::max(breath, farthestApart(*pose, 0, *pose, f));
        EXPECT_GT(breath, 0.005);
        EXPECT_LT(breath, 0.06);
        for (const MotionClip* other : poses)
            if (other != pose)
            {
                EXPECT_GT(farthestApart(*pose, 0, *other, 0), 0.15) << other->name;
            }
    }

    // A point's place in the hips' frame, so that a limb's own movement shows
    // apart from the body's roll.
    auto inHips = [&](const MotionClip& c, uint32_t f, const char* joint) {
        std::vector<Vec3> positions;
        std::vector<Quat> rotations;
        KinetraTools::clipFramePose(rig, c, f, positions, rotations);
        const size_t hip = size_t(rig.findJoint("Hip"));
        return rotate(conjugate(rotations[hip]), positions[size_t(rig.findJoint(joint))] - positions[hip]);
    };
    enum class Named
    {
        Legs,
        Fist,
        Swipe,
        Sway,
        Flinch
    };
    struct Move
    {
        const char* name;
        const MotionClip* from;
        const MotionClip* to;
        bool dreamt;
        Named named;
    };
    const Move moves[] = {
        {"sleepfoetal_to_back1", &curled, &back1, false, Named::Legs},
        {"sleepfoetal_to_back2", &curled, &back2, false, Named::Legs},
        {"sleepback2_to_foetal", &back2, &curled, false, Named::Legs},
        {"dreamwobblebag_foetal_to_back1", &curled, &back1, true, Named::Sway},
        {"dreamwobblebag_back1_to_foetal", &back1, &curled, true, Named::Sway},
        {"dreampunchbag_back1_to_foetal", &back1, &curled, true, Named::Fist},
        {"dreamballgun_back1_to_back2", &back1, &back2, true, Named::Flinch},
        {"dreamdeflection_back1_to_back2", &back1, &back2, true, Named::Swipe},
        {"dreamtramp", &curled, &curled, true, Named::Legs},
        {"dreamtramp2", &curled, &curled, true, Named::Legs},
        {"dreampunchbag", &curled, &curled, true, Named::Fist},
        {"dreampunchbag2", &curled, &curled, true, Named::Fist},
        {"dreampunchbagredux", &curled, &curled, true, Named::Fist},
        {"dreamdeflection", &curled, &curled, true, Named::Swipe},
        {"dreamdeflection2", &curled, &curled, true, Named::Swipe},
        {"dreamwobblebag", &curled, &curled, true, Named::Sway},
        {"dreamwobblebag2", &curled, &curled, true, Named::Sway},
        {"dreamballgun", &curled, &curled, true, Named::Flinch},
    };
    for (const Move& m : moves)
    {
        SCOPED_TRACE(m.name);
        const MotionClip& move = clip(m.name);
        withinJointLimits(move);
        lying(move, 0);
        EXPECT_LT(farthestApart(move, 0, *m.from, 0), 1e-3);
        EXPECT_LT(farthestApart(move, move.frames - 1, *m.to, 0), 1e-3);
        if (!m.dreamt)
            continue;
        // The dream from where the move has come to its pose: how far the
        // legs and the arms move in the hips' frame, how far the hips roll,
        // how much nearer the hands come to the top of the head, how far a
        // fist reaches out from its shoulder and a palm sweeps across.
        const uint32_t start = m.from == m.to ? 0 : uint32_t(1.5 * 30);
        double legs = 0, arms = 0, roll = 0, nearer = 0, reach = 0, across = 0;
        const Vec3 belly0 = belly(move, start);
        auto handsToFace = [&](uint32_t f) {
            return std::min(length(jointAt(rig, move, f, "lf_palm") - jointAt(rig, move, f, "head_top")),
                            length(jointAt(rig, move, f, "rt_palm") - jointAt(rig, move, f, "head_top")));
        };
        for (uint32_t f = start; f < move.frames; ++f)
        {
            for (const char* foot : {"lf_ankle", "rt_ankle", "lf_ball", "rt_ball"})
                legs = std::max(legs, length(inHips(move, f, foot) - inHips(move, start, foot)));
            for (const auto& [palm, shoulder] : {std::pair{"lf_palm", "lf_upArm"}, std::pair{"rt_palm", "rt_upArm"}})
            {
                const Vec3 at = inHips(move, f, palm), was = inHips(move, start, palm);
                arms = std::max(arms, length(at - was));
                reach = std::max(reach, length(at - inHips(move, f, shoulder)) - length(was - inHips(move, start, shoulder)));
                across = std::max(across, std::abs(at.x - was.x));
            }
            roll = std::max(roll, std::acos(std::clamp(dot(belly(move, f), belly0), -1.0, 1.0)));
            nearer = std::max(nearer, handsToFace(start) - handsToFace(f));
        }
        switch (m.named)
        {
        case Named::Legs:
            EXPECT_GT(legs, 0.1);
            EXPECT_GT(legs, 2 * arms);
            break;
        case Named::Fist:
            EXPECT_GT(reach, 0.06);
            EXPECT_LT(across, 0.05);
            EXPECT_GT(arms, 2 * legs);
            break;
        case Named::Swipe:
            EXPECT_GT(across, 0.1);
            EXPECT_GT(arms, 2 * legs);
            break;
        case Named::Sway:
            EXPECT_GT(roll, 0.12);
            EXPECT_LT(legs, 0.05);
            break;
        case Named::Flinch:
            EXPECT_GT(nearer, 0.03);
            break;
        }
        if (m.named != Named::Sway)
        {
            EXPECT_LT(roll, 0.06);
        }
    }
}

// The idles the Tumbo plays on its own, each from standing and back to the
// idle where it started: the floor training squats with its arms out in
// front, stretches them overhead and bends to each side, its feet planted;
// the hand stand goes down onto the palms and kicks one foot high over the
// head, the palms planted while it is up; the balance lifts the left knee
// high and stands on the right foot alone, which stays put.
TEST_F(ShippedMotions, TheBumblosOwnIdlesStandOnTheirHandsOrOneFootAndEndWhereTheyBegan)
{
    const MotionClip& idle = clip("idle");
    auto far = [this](const MotionClip& a, uint32_t fa, const MotionClip& b, uint32_t fb) {
        return farthestApart(a, fa, b, fb);
    };
    for (const char* name : {"bumblotraining", "handstand", "onelegbalance"})
    {
        SCOPED_TRACE(name);
        const MotionClip& move = clip(name);
        EXPECT_LT(far(move, 0, idle, 0), 0.02);
        EXPECT_LT(far(move, move.frames - 1, idle, 0), 0.02);
        // The character itself stays where it stands.
        EXPECT_LT(length(jointAt(rig, move, move.frames - 1, "Trajectory") - jointAt(rig, move, 0, "Trajectory")), 1e-4);
        EXPECT_GT(move.frames, 150u); // some five seconds
    }

    const MotionClip& training = clip("bumblotraining");
    double lowestHip = 1e9, highestPalm = -1e9;
    for (uint32_t f = 0; f < training.frames; ++f)
    {
        for (const char* foot : {"lf_ankle", "rt_ankle", "lf_ball", "rt_ball"})
            EXPECT_LT(length(jointAt(rig, training, f, foot) - jointAt(rig, training, 0, foot)), 0.01) << foot << " frame " << f;
        lowestHip = std::min(lowestHip, jointAt(rig, training, f, "Hip").y);
        highestPalm = std::max(highestPalm, jointAt(rig, training, f, "lf_palm").y - jointAt(rig, training, f, "head_top").y);
    }
    EXPECT_LT(lowestHip, 0.3);  // a deep squat
    EXPECT_GT(highestPalm, 0.1); // the arms stretched over the head

    // The hand stand: onto both palms with the hips high, and one foot
    // kicked up high over the head while the other stays on the floor.
    const MotionClip& stand = clip("handstand");
    uint32_t upFrames = 0;
    Vec3 palm{};
    for (uint32_t f = 0; f < stand.frames; ++f)
    {
        const double left = jointAt(rig, stand, f, "lf_ankle").y;
        const double right = jointAt(rig, stand, f, "rt_ball").y;
        if (left < 0.5)
            continue;
        if (upFrames++ == 0)
            palm = jointAt(rig, stand, f, "lf_palm");
        for (const char* hand : {"lf_palm", "rt_palm"})
            EXPECT_LT(jointAt(rig, stand, f, hand).y, 0.04) << hand << " frame " << f;
        EXPECT_LT(length(jointAt(rig, stand, f, "lf_palm") - palm), 0.03) << "frame " << f;
        EXPECT_LT(right, 0.04) << "frame " << f;
        EXPECT_LT(jointAt(rig, stand, f, "head_top").y, jointAt(rig, stand, f, "Hip").y) << "frame " << f;
        EXPECT_GT(left, jointAt(rig, stand, f, "head_top").y + 0.2) << "frame " << f;
    }
    EXPECT_GT(upFrames, 60u); // up for more than two seconds

    const MotionClip& balance = clip("onelegbalance");
    uint32_t liftedFrames = 0;
    for (uint32_t f = 0; f < balance.frames; ++f)
    {
        for (const char* foot : {"rt_ankle", "rt_ball"})
            EXPECT_LT(length(jointAt(rig, balance, f, foot) - jointAt(rig, balance, 0, foot)), 0.01) << foot << " frame " << f;
        EXPECT_GT(jointAt(rig, balance, f, "Hip").y, 0.4) << "frame " << f;
        if (jointAt(rig, balance, f, "lf_ball").y > 0.1)
            ++liftedFrames;
    }
    EXPECT_GT(liftedFrames, 90u); // the left foot up for more than three seconds
}

// The back flips: the way in springs from standing into the launch that each
// flip starts and ends with; a flip throws the body clear of the floor and
// turns it over backwards (the head goes behind the hips, then below them)
// to land on its feet further back; the landing flips once more and stands
// up as the idle starts. The character itself stays on the ground: only the
// body flies.
TEST_F(ShippedMotions, TheBackFlipsTurnTheBodyOverBackwardsClearOfTheFloor)
{
    const MotionClip& in = clip("flipin");
    const MotionClip& idle = clip("idle");
    auto pose = [&](const MotionClip& c, uint32_t f, const char* joint) {
        // Relative to the trajectory, which carries the flips back.
        return jointAt(rig, c, f, joint) - jointAt(rig, c, f, "Trajectory");
    };
    auto near = [&](const MotionClip& a, uint32_t fa, const MotionClip& b, uint32_t fb) {
        double far = 0;
        for (const char* joint : {"Hip", "head_top", "lf_hand", "rt_hand", "lf_ankle", "rt_ankle"})
            far = std::max(far, length(pose(a, fa, joint) - pose(b, fb, joint)));
        return far;
    };
    EXPECT_LT(near(in, 0, idle, 0), 0.02);
    for (const char* name : {"backflip", "fliplanding"})
    {
        SCOPED_TRACE(name);
        const MotionClip& flip = clip(name);
        EXPECT_LT(near(flip, 0, in, in.frames - 1), 0.02);
        double highestFeet = -1e9;
        bool behind = false, below = false;
        for (uint32_t f = 0; f < flip.frames; ++f)
        {
            EXPECT_NEAR(jointAt(rig, flip, f, "Trajectory").y, 0.0, 1e-9) << "frame " << f;
            const Vec3 hip = pose(flip, f, "Hip");
            const Vec3 head = pose(flip, f, "head_top");
            highestFeet = std::max(highestFeet, std::min(pose(flip, f, "lf_toe").y, pose(flip, f, "rt_toe").y));
            // Over backwards: the head behind the hips before it is below them.
            behind |= head.z < hip.z - 0.2 && head.y > hip.y - 0.1;
            below |= behind && head.y < hip.y - 0.2;
        }
        EXPECT_GT(highestFeet, 0.3);
        EXPECT_TRUE(behind);
        EXPECT_TRUE(below);
        EXPECT_LT(jointAt(rig, flip, flip.frames - 1, "Trajectory").z, -0.3); // carried back
    }
    const MotionClip& flip = clip("backflip");
    EXPECT_LT(near(flip, flip.frames - 1, flip, 0), 0.02); // flips follow one another
    const MotionClip& landing = clip("fliplanding");
    EXPECT_LT(near(landing, landing.frames - 1, idle, 0), 0.02);
}

// The trampoline's moves, each one bounce from the bed to the bed with the
// bounce's marks where its bounce (the high one, or the low one for a move
// thrown from it) has them, each in its own shape at the top: the star jump
// flings the arms and legs wide, the tuck pulls the knees up to the hips, the
// back flip turns the body over backwards once round, the barani forwards
// with a half twist (landing facing back the way it came), the airwalk
// strides one leg ahead and then the other, the guns point both arms ahead
// at the shoulders, the face-down lies flat on its front in the air and the
// lying-on-side on its side, the flare straddles the legs wide out in front.
// Each leaves the bed in the bounce's pose and lands in it again (within
// 1 mm, in the trajectory's frame), the root risen to the bounce's top and
// back down, and in none does a joint go further past its limits than in the
// bed's own crouch: the simulated body holds a move by its joints, and a pose
// past their limits is one it fights all the way up and down.
TEST_F(ShippedMotions, TheTrampolinesMovesEachLeaveTheBedAndComeBackToItInTheirOwnShape)
{
    const double pi = 3.14159265358979;
    enum class Shape
    {
        Star,
        Tuck,
        Flip,
        Barani,
        Airwalk,
        Guns,
        FaceDown,
        OnSide,
        Flare,
        Noob,
        Pirouette,
        Pike,
        WhirlwindKick,
        Egyptian,
        Seated
    };
    struct Move
    {
        const char* name;
        const char* bounce;
        double top; // m, the trajectory's height at the top of the bounce
        Shape shape;
    };
    const Move moves[] = {
        {"trampstar", "bouncehigh", 1.5, Shape::Star},
        {"trampmove", "bouncehigh", 1.5, Shape::Tuck},
        {"trampbackflip", "bouncehigh", 1.5, Shape::Flip},
        {"trampstarlow", "bouncelow", 1.0, Shape::Star},
        {"tramptucklow", "bouncelow", 1.0, Shape::Tuck},
        {"trampbackfliplow", "bouncelow", 1.0, Shape::Flip},
        {"trampbarani", "bouncehigh", 1.5, Shape::Barani},
        {"trampbaranilow", "bouncelow", 1.0, Shape::Barani},
        {"trampairwalk", "bouncehigh", 1.5, Shape::Airwalk},
        {"trampairwalklow", "bouncelow", 1.0, Shape::Airwalk},
        {"trampguns", "bouncehigh", 1.5, Shape::Guns},
        {"trampgunslow", "bouncelow", 1.0, Shape::Guns},
        {"trampfacedown", "bouncehigh", 1.5, Shape::FaceDown},
        {"trampfacedownlow", "bouncelow", 1.0, Shape::FaceDown},
        {"tramplyingonside", "bouncehigh", 1.5, Shape::OnSide},
        {"trampflare", "bouncehigh", 1.5, Shape::Flare},
        {"trampflarelow", "bouncelow", 1.0, Shape::Flare},
        {"trampnoob1", "bouncehigh", 1.5, Shape::Noob},   {"trampnoob1low", "bouncelow", 1.0, Shape::Noob},
        {"trampnoob2", "bouncehigh", 1.5, Shape::Noob},   {"trampnoob2low", "bouncelow", 1.0, Shape::Noob},
        {"trampnoob3", "bouncehigh", 1.5, Shape::Noob},   {"trampnoob3low", "bouncelow", 1.0, Shape::Noob},
        {"trampnoob4", "bouncehigh", 1.5, Shape::Noob},   {"trampnoob4low", "bouncelow", 1.0, Shape::Noob},
        {"trampnoob5", "bouncehigh", 1.5, Shape::Noob},   {"trampnoob5low", "bouncelow", 1.0, Shape::Noob},
        {"trampnoob6", "bouncehigh", 1.5, Shape::Noob},   {"trampnoob6low", "bouncelow", 1.0, Shape::Noob},
        {"trampnoob7", "bouncehigh", 1.5, Shape::Noob},   {"trampnoob7low", "bouncelow", 1.0, Shape::Noob},
        {"trampnoob8", "bouncehigh", 1.5, Shape::Noob},   {"trampnoob8low", "bouncelow", 1.0, Shape::Noob},
        {"trampnoob9", "bouncehigh", 1.5, Shape::Noob},   {"trampnoob9low", "bouncelow", 1.0, Shape::Noob},
        {"trampnoob10", "bouncehigh", 1.5, Shape::Noob},  {"trampnoob10low", "bouncelow", 1.0, Shape::Noob},
        {"trampuber1", "bouncehigh", 1.5, Shape::Pirouette},
        {"trampuber1low", "bouncelow", 1.0, Shape::Pirouette},
        {"trampuber2", "bouncehigh", 1.5, Shape::Pike},
        {"trampuber2low", "bouncelow", 1.0, Shape::Pike},
        {"trampstreetfighter", "bouncehigh", 1.5, Shape::WhirlwindKick},
        {"trampegyptian", "bouncehigh", 1.5, Shape::Egyptian},
        {"trampegyptianlow", "bouncelow", 1.0, Shape::Egyptian},
        {"trampmeditation", "bouncehigh", 1.5, Shape::Seated},
        {"trampmeditationlow", "bouncelow", 1.0, Shape::Seated},
    };
    // Where a joint is from the trajectory, in the trajectory's frame (x
    // the Tumbo's left, z ahead).
    auto pose = [&](const MotionClip& c, uint32_t f, const char* joint) { return jointFromTrajectory(rig, c, f, joint); };
    auto far = [&](const MotionClip& a, uint32_t fa, const MotionClip& b, uint32_t fb) {
        double most = 0;
        for (const char* joint : kPoints)
            most = std::max(most, length(pose(a, fa, joint) - pose(b, fb, joint)));
        return most;
    };
    for (const Move& m : moves)
    {
        SCOPED_TRACE(m.name);
        const MotionClip& bounce = clip(m.bounce);
        const KinetraTools::MotionTrack* marks = track(bounce, "Bounce");
        ASSERT_NE(marks, nullptr);
        const MotionClip& move = clip(m.name);
        EXPECT_EQ(move.frames, bounce.frames);
        const KinetraTools::MotionTrack* own = track(move, "Bounce");
        ASSERT_NE(own, nullptr);
        ASSERT_EQ(own->events.size(), marks->events.size());
        for (size_t e = 0; e < marks->events.size(); ++e)
            EXPECT_EQ(own->events[e].frame, marks->events[e].frame);
        EXPECT_LT(far(move, 0, bounce, 0), 1e-3);
        EXPECT_LT(far(move, move.frames - 1, bounce, 0), 1e-3);
        double top = 0;
        double fastestRise = 0;
        double widest = 0;
        double kneesUp = -1e9;
        double strained = 0;
        bool behind = false;
        bool over = false;
        bool ahead = false;
        bool overForwards = false;
        double leftLeads = 0;  // m, the left ankle ahead of the right at most
        double rightLeads = 0; // and the right ahead of the left
        double handsOut = -1e9; // m, the lower palm ahead of the hips where both are at the shoulders
        double flat = -1e9;     // m, the head ahead of the hips where it is level with them
        double sideways = -1e9; // m, the head to a side of the hips where it is level with them
        double feetAhead = -1e9; // m, the nearer ankle ahead of the hips
        double handsUneven = 0;  // m, the left palm off the right's mirror image
        double feetUneven = 0;   // m, the left ankle off the right's mirror image
        double twisted = 0;      // rad, the trajectory turned off its first heading at most
        double frontAndBack = -1e9; // m, the left palm ahead of the hips and the right behind them, the lesser
        double kneesApart = 0;      // m, knee to knee at most
        double palmsTogether = 1e9; // m, palm to palm at the least
        uint32_t mostUneven = 0;    // the frame the hands are farthest from each other's mirror image
        for (uint32_t f = 0; f < move.frames; ++f)
        {
            top = std::max(top, jointAt(rig, move, f, "Trajectory").y);
            if (f > 0)
                fastestRise = std::max(fastestRise, (jointAt(rig, move, f, "Hip").y -
                                                     jointAt(rig, move, f - 1, "Hip").y) *
                                                        move.sampleFrequency);
            const Vec3 hip = pose(move, f, "Hip");
            const Vec3 head = pose(move, f, "head_top");
            widest = std::max(widest, pose(move, f, "lf_ankle").x - pose(move, f, "rt_ankle").x);
            kneesUp = std::max(kneesUp, pose(move, f, "lf_knee").y - hip.y);
            behind |= head.z < hip.z - 0.2 && head.y > hip.y - 0.1;
            over |= behind && head.y < hip.y - 0.2;
            ahead |= head.z > hip.z + 0.2 && head.y > hip.y - 0.1;
            overForwards |= ahead && head.y < hip.y - 0.2;
            const Vec3 left = pose(move, f, "lf_ankle");
            const Vec3 right = pose(move, f, "rt_ankle");
            leftLeads = std::max(leftLeads, left.z - right.z);
            rightLeads = std::max(rightLeads, right.z - left.z);
            feetAhead = std::max(feetAhead, std::min(left.z, right.z) - hip.z);
            const Vec3 lp = pose(move, f, "lf_palm");
            const Vec3 rp = pose(move, f, "rt_palm");
            if (length(lp - Vec3{-rp.x, rp.y, rp.z}) > handsUneven)
                mostUneven = f;
            handsUneven = std::max(handsUneven, length(lp - Vec3{-rp.x, rp.y, rp.z}));
            frontAndBack = std::max(frontAndBack, std::min(lp.z - hip.z, hip.z - rp.z));
            twisted = std::max(twisted, std::abs(std::remainder(trajectoryHeading(move, f) - trajectoryHeading(move, 0),
                                                                2 * pi)));
            feetUneven = std::max(feetUneven, length(left - Vec3{-right.x, right.y, right.z}));
            kneesApart = std::max(kneesApart, pose(move, f, "lf_knee").x - pose(move, f, "rt_knee").x);
            palmsTogether = std::min(palmsTogether, length(lp - rp));
            if (std::min(lp.y, rp.y) > hip.y + 0.2)
                handsOut = std::max(handsOut, std::min(lp.z, rp.z) - hip.z);
            if (std::abs(head.y - hip.y) < 0.2)
            {
                flat = std::max(flat, head.z - hip.z);
                sideways = std::max(sideways, std::abs(head.x - hip.x));
            }
            strained = std::max(strained, jointLimitUse(rig, move, f));
        }
        EXPECT_NEAR(top, m.top, 0.1);
        // The simulated body leaves the bed at its hips' fastest rise and
        // then flies freely: hips rising faster than a free flight to the
        // move's top would throw the body far over it.
        EXPECT_LT(fastestRise, 1.05 * std::sqrt(2.0 * 9.81 * top));
        EXPECT_NEAR(jointAt(rig, move, move.frames - 1, "Trajectory").y, 0.0, 1e-6);
        const double turned = trajectoryHeading(move, move.frames - 1) - trajectoryHeading(move, 0);
        std::printf("%s: top %.2f m, fastest rise %.2f m/s, ankles %.2f m apart, knees %.2f m over the hips, "
                    "strides %.2f/%.2f m, hands out %.2f m, flat %.2f m, sideways %.2f m, feet ahead %.2f m, "
                    "uneven hands %.2f m (most on frame %u) and feet %.2f m, hands front and back %.2f m, "
                    "twisted %.2f, turned %.2f, limits %.2f\n",
                    m.name, top, fastestRise, widest, kneesUp, leftLeads, rightLeads, handsOut, flat, sideways,
                    feetAhead, handsUneven, mostUneven, feetUneven, frontAndBack, twisted, turned, strained);
        // Only the barani turns round.
        EXPECT_NEAR(std::cos(turned), m.shape == Shape::Barani ? -1.0 : 1.0, 1e-6);
        if (m.shape != Shape::Flip)
        {
            EXPECT_FALSE(over);
        }
        if (m.shape != Shape::Barani)
        {
            EXPECT_FALSE(overForwards);
        }
        if (m.shape != Shape::Star && m.shape != Shape::Flare)
        {
            EXPECT_LT(widest, 0.3);
        }
        // The bed's crouch itself bends the ankles a little past theirs
        // (1.16 of the ankle's cone): no joint goes further than that.
        EXPECT_LE(strained, std::max(1.0, jointLimitUse(rig, bounce, 0)) + 1e-9) << "a joint goes past its limits";
        // Only the pirouette and the whirlwind kick spin round in the air
        // (the barani's half twist aside).
        if (m.shape != Shape::Pirouette && m.shape != Shape::WhirlwindKick && m.shape != Shape::Barani)
        {
            EXPECT_LT(twisted, 0.1);
        }
        switch (m.shape)
        {
        case Shape::Star:
            EXPECT_GT(widest, 0.4);
            EXPECT_LT(kneesUp, -0.1);
            break;
        case Shape::Tuck:
            // Tucked, the knees come up to the hips.
            EXPECT_LT(widest, 0.25);
            EXPECT_GT(kneesUp, -0.06);
            break;
        case Shape::Flip:
            EXPECT_LT(widest, 0.25);
            EXPECT_GT(kneesUp, -0.06);
            EXPECT_TRUE(over);
            break;
        case Shape::Barani:
            EXPECT_GT(kneesUp, -0.06);
            EXPECT_TRUE(overForwards);
            EXPECT_FALSE(over);
            break;
        case Shape::Airwalk:
            EXPECT_GT(leftLeads, 0.3);
            EXPECT_GT(rightLeads, 0.3);
            break;
        case Shape::Guns:
            EXPECT_GT(handsOut, 0.25);
            break;
        case Shape::FaceDown:
            EXPECT_GT(flat, 0.35);
            break;
        case Shape::OnSide:
            EXPECT_GT(sideways, 0.35);
            EXPECT_LT(flat, 0.2);
            break;
        case Shape::Flare:
            EXPECT_GT(widest, 0.35);
            EXPECT_GT(feetAhead, 0.2);
            break;
        case Shape::Noob:
            // A beginner's flail: the arms thrown about unevenly, one up and
            // out and the other forward, a leg kicked up and the other
            // hanging.
            EXPECT_GT(handsUneven, 0.3);
            EXPECT_GT(feetUneven, 0.15);
            break;
        case Shape::Pirouette:
            // A whole turn about the upright body, the legs together and
            // straight under it.
            EXPECT_GT(twisted, 3.0);
            EXPECT_LT(kneesUp, -0.15);
            EXPECT_LT(std::max(leftLeads, rightLeads), 0.1);
            break;
        case Shape::Pike:
            // Both legs straight out ahead together, not spread.
            EXPECT_GT(feetAhead, 0.25);
            EXPECT_LT(widest, 0.25);
            break;
        case Shape::WhirlwindKick:
            // A whole turn with the right leg kicked out ahead of the left.
            EXPECT_GT(twisted, 3.0);
            EXPECT_GT(rightLeads, 0.25);
            EXPECT_LT(leftLeads, 0.05);
            break;
        case Shape::Egyptian:
            // One hand up ahead and the other behind, struck past the top.
            EXPECT_GT(frontAndBack, 0.05);
            EXPECT_GT(handsUneven, 0.3);
            EXPECT_GT(mostUneven, (move.frames - 1) / 2 + 1);
            break;
        case Shape::Seated:
            // The meditation's seat held in the air: the legs folded up ahead
            // of the hips, the knees apart and about as high as the hips, the
            // palms pressed together before the chest.
            std::printf("%s: knees %.2f m apart, palms %.3f m apart\n", m.name, kneesApart, palmsTogether);
            EXPECT_GT(kneesUp, -0.1);
            EXPECT_GT(kneesApart, 0.15);
            EXPECT_GT(feetAhead, 0.2);
            EXPECT_LT(palmsTogether, 0.06);
            EXPECT_LT(std::max(leftLeads, rightLeads), 0.1);
            break;
        }
    }
    // Each move of the air its own: at its top no two of the same bounce
    // hold one pose (5 cm apart at least somewhere).
    for (const Move& a : moves)
        for (const Move& b : moves)
        {
            if (std::string(a.name) >= b.name || std::string(a.bounce) != b.bounce)
                continue;
            const MotionClip& ca = clip(a.name);
            const MotionClip& cb = clip(b.name);
            const uint32_t top = static_cast<uint32_t>(std::lround(0.5 * (ca.frames - 1)));
            EXPECT_GT(far(ca, top, cb, top), 0.05) << a.name << " and " << b.name;
        }
}

// The ways onto the trampoline, each from the standing idle onto the bed in
// the pose the bounce starts from (within 1 mm, in the trajectory's frame),
// at the bed's height and as far on as its get-on walks the Tumbo out from
// the middle (the climb and the beginner's 1.2 m, the hop and the expert's
// 1.6 m), no joint further past its limits than in the bed's own crouch.
// The Tumbo walks up facing the middle; a way on for one that arrives turned
// from the bed's front turns it by that angle to the left on the way (round
// by the left for 180, the trajectory carrying the turn), and the front way
// not at all. The hop and the expert's bound take off from the standing
// idle with both feet at once and fly onto the bed, the expert's higher and
// tucked; the beginner bends over with its hands down at the frame and
// crawls up a knee at a time.
TEST_F(ShippedMotions, TheWaysOntoTheTrampolineEndInTheBouncesPoseAtTheMiddle)
{
    const double pi = 3.14159265358979;
    enum class Way
    {
        Climb,
        Hop,
        Expert,
        Beginner
    };
    struct Case
    {
        const char* name;
        double distance; // m, from the middle where the get-on starts
        double degrees;  // turned to the left on the way
        Way way;
    };
    const MotionClip& idle = clip("idle");
    const MotionClip& bounce = clip("bounceidle");
    // Where a joint is from the trajectory, in the trajectory's frame.
    auto pose = [&](const MotionClip& c, uint32_t f, const char* joint) { return jointFromTrajectory(rig, c, f, joint); };
    const Case cases[] = {
        {"trampclimb", 1.2, 0, Way::Climb},
        {"trampclimb90", 1.2, 90, Way::Climb},
        {"trampclimb180", 1.2, 180, Way::Climb},
        {"trampgetonhop", 1.6, 0, Way::Hop},
        {"trampgetonhop90", 1.6, 90, Way::Hop},
        {"trampgetonhop180", 1.6, 180, Way::Hop},
        {"trampgetonexpert", 1.6, 0, Way::Expert},
        {"trampgetonexpert90", 1.6, 90, Way::Expert},
        {"trampgetonexpert180", 1.6, 180, Way::Expert},
        {"trampgetonnoob", 1.2, 0, Way::Beginner},
        {"trampgetonnoob90", 1.2, 90, Way::Beginner},
        {"trampgetonnoob180", 1.2, 180, Way::Beginner},
    };
    for (const Case& w : cases)
    {
        SCOPED_TRACE(w.name);
        const MotionClip& way = clip(w.name);
        const uint32_t last = way.frames - 1;
        double ends = 0;
        for (const char* joint : kPoints)
            ends = std::max(ends, length(pose(way, last, joint) - pose(bounce, 0, joint)));
        EXPECT_LT(ends, 1e-3);
        const Vec3 end = jointAt(rig, way, last, "Trajectory");
        EXPECT_NEAR(end.z, w.distance, 1e-6);
        EXPECT_NEAR(end.y, 0.22, 1e-6);
        EXPECT_NEAR(end.x, 0.0, 1e-6);
        expectTurnedLeftBy(way, w.degrees);
        const double turned = trajectoryHeading(way, last) * 180.0 / pi;
        double bothUp = 0;      // m, the lower ankle over the ground at most
        double strained = 0;
        double handsDown = 1e9; // m, the lower palm over what the Tumbo stands on, at least
        double leanedOver = 0;  // m, the head ahead of the hips at most
        double kneesUp = -1e9;  // m, the lower knee over the hips at most
        for (uint32_t f = 0; f < way.frames; ++f)
        {
            bothUp = std::max(bothUp, std::min(jointAt(rig, way, f, "lf_ankle").y, jointAt(rig, way, f, "rt_ankle").y) -
                                          jointAt(rig, idle, 0, "lf_ankle").y);
            strained = std::max(strained, jointLimitUse(rig, way, f));
            const Vec3 hip = pose(way, f, "Hip");
            handsDown = std::min(handsDown, std::min(pose(way, f, "lf_palm").y, pose(way, f, "rt_palm").y));
            leanedOver = std::max(leanedOver, pose(way, f, "head_top").z - hip.z);
            kneesUp = std::max(kneesUp, std::min(pose(way, f, "lf_knee").y, pose(way, f, "rt_knee").y) - hip.y);
        }
        std::printf("%s: turned %.1f deg, both feet up %.2f m, knees %.2f m over the hips, hands %.2f m over the "
                    "ground, head %.2f m ahead of the hips, limits %.2f\n",
                    w.name, turned, bothUp, kneesUp, handsDown, leanedOver, strained);
        EXPECT_LE(strained, std::max(1.0, jointLimitUse(rig, bounce, 0)) + 1e-9) << "a joint goes past its limits";
        switch (w.way)
        {
        case Way::Climb:
            // One foot at a time: the other stays down.
            EXPECT_LT(bothUp, 0.25);
            break;
        case Way::Hop:
            EXPECT_LT(farthestApart(way, 0, idle, 0), 0.01);
            EXPECT_GT(bothUp, 0.3);
            EXPECT_LT(kneesUp, -0.1);
            break;
        case Way::Expert:
            EXPECT_LT(farthestApart(way, 0, idle, 0), 0.01);
            EXPECT_GT(bothUp, 0.45);
            EXPECT_GT(kneesUp, -0.08);
            break;
        case Way::Beginner:
            EXPECT_LT(bothUp, 0.25);
            EXPECT_LT(handsDown, 0.25);
            EXPECT_GT(leanedOver, 0.25);
            break;
        }
    }
}

// Pushing the roundabout on, slowly or fast, the hands stay out in front on
// the bar and the grab marks run the whole clip, as in the start; the fast
// push leans in lower than the slow one.
TEST_F(ShippedMotions, TheRoundaboutsPushesKeepHoldOfTheBar)
{
    double lowest[2] = {1e9, 1e9};
    const char* const pushes[] = {"spinslow", "spinfast"};
    for (size_t p = 0; p < std::size(pushes); ++p)
    {
        SCOPED_TRACE(pushes[p]);
        const MotionClip& push = clip(pushes[p]);
        EXPECT_EQ(push.frames, clip("spinstart").frames);
        for (uint32_t f = 0; f < push.frames; ++f)
        {
            const Vec3 hip = jointAt(rig, push, f, "Hip");
            lowest[p] = std::min(lowest[p], hip.y);
            EXPECT_GT(jointAt(rig, push, f, "lf_hand").z - hip.z, 0.2) << f;
            EXPECT_GT(jointAt(rig, push, f, "rt_hand").z - hip.z, 0.2) << f;
        }
        const KinetraTools::MotionTrack* grab = track(push, "Grab");
        ASSERT_NE(grab, nullptr);
        uint32_t held = 0;
        for (const KinetraTools::MotionTrack::Event& e : grab->events)
            held += e.frames;
        EXPECT_GE(held + 1, push.frames - 1);
        EXPECT_NE(track(push, "SpinningObject"), nullptr);
    }
    EXPECT_LT(lowest[1], lowest[0] - 0.02);
}

// The high five's raised hands: on each side the hand held up for the tap
// stands above its shoulder (5 cm and more) all through the wait and its wave, the other
// hand below its own; the four sides hold the hand in four places a hand's
// width apart. The way up starts from the idle's rest and ends where the
// front left waits; each change of side starts where its side waits and
// ends where the next one does; every way down ends at the rest, the happy
// ones through both hands up, the sad ones through a hanging head.
TEST_F(ShippedMotions, TheHighFivesHandStaysUpWhereTheTapGoesAndEachMoveJoinsItsSides)
{
    struct Side
    {
        const char* name;
        const char* hand;
        const char* shoulder;
        const char* other;
        const char* otherShoulder;
    };
    const Side sides[] = {{"left", "lf_hand", "lf_upArm", "rt_hand", "rt_upArm"},
                          {"right", "rt_hand", "rt_upArm", "lf_hand", "lf_upArm"},
                          {"rightback", "rt_hand", "rt_upArm", "lf_hand", "lf_upArm"},
                          {"leftback", "lf_hand", "lf_upArm", "rt_hand", "rt_upArm"}};
    const char* const ends[] = {"lf_hand", "rt_hand", "lf_ankle", "rt_ankle", "head"};
    auto apart = [&](const MotionClip& a, uint32_t fa, const MotionClip& b, uint32_t fb) {
        double most = 0;
        for (const char* end : ends)
            most = std::max(most, length(jointAt(rig, a, fa, end) - jointAt(rig, b, fb, end)));
        return most;
    };
    for (const Side& side : sides)
    {
        SCOPED_TRACE(side.name);
        for (const std::string& name : {std::string("hf") + side.name, std::string("hfwave") + side.name})
        {
            const MotionClip& wait = clip(name.c_str());
            for (uint32_t f = 0; f < wait.frames; ++f)
            {
                EXPECT_GT(jointAt(rig, wait, f, side.hand).y - jointAt(rig, wait, f, side.shoulder).y, 0.05)
                    << name << " frame " << f;
                EXPECT_LT(jointAt(rig, wait, f, side.other).y, jointAt(rig, wait, f, side.otherShoulder).y)
                    << name << " frame " << f;
            }
            // It loops: its last frame is its first.
            EXPECT_LT(apart(wait, 0, wait, wait.frames - 1), 1e-3) << name;
        }
        // The wave moves the raised hand a hand's width (the Tumbo's hands
        // are 5 cm across) and more from where it waits.
        const MotionClip& wave = clip((std::string("hfwave") + side.name).c_str());
        double swing = 0;
        for (uint32_t f = 0; f < wave.frames; ++f)
            swing = std::max(swing, length(jointAt(rig, wave, f, side.hand) - jointAt(rig, wave, 0, side.hand)));
        EXPECT_GT(swing, 0.05);
    }
    for (size_t a = 0; a < std::size(sides); ++a)
        for (size_t b = a + 1; b < std::size(sides); ++b)
        {
            const MotionClip& one = clip((std::string("hf") + sides[a].name).c_str());
            const MotionClip& other = clip((std::string("hf") + sides[b].name).c_str());
            EXPECT_GT(apart(one, 0, other, 0), 0.1) << sides[a].name << " and " << sides[b].name;
        }
    const MotionClip& rest = clip("idle");
    const MotionClip& raise = clip("hfraise");
    EXPECT_LT(apart(raise, 0, clip("hfleft"), 0), 1.0);
    EXPECT_LT(apart(raise, raise.frames - 1, clip("hfleft"), 0), 1e-3);
    EXPECT_GT(apart(raise, 0, clip("hfleft"), 0), 0.2);
    for (const Side& from : sides)
        for (const Side& to : sides)
        {
            if (&from == &to)
                continue;
            const std::string name = std::string("hf") + from.name + "_to_" + to.name;
            const MotionClip& change = clip(name.c_str());
            EXPECT_LT(apart(change, 0, clip((std::string("hf") + from.name).c_str()), 0), 1e-3) << name;
            EXPECT_LT(apart(change, change.frames - 1, clip((std::string("hf") + to.name).c_str()), 0), 1e-3) << name;
        }
    for (const Side& side : sides)
        for (const char* kind : {"_down", "_happy", "_sad"})
        {
            const std::string name = std::string("hf") + side.name + kind;
            SCOPED_TRACE(name);
            const MotionClip& down = clip(name.c_str());
            EXPECT_LT(apart(down, 0, clip((std::string("hf") + side.name).c_str()), 0), 1e-3);
            // Back at the rest the idle starts from (its arms and feet where
            // the idle has them, within its own small sway).
            EXPECT_LT(apart(down, down.frames - 1, rest, 0), 0.05);
            bool bothUp = false;
            double lowestHead = 1e9;
            for (uint32_t f = 0; f < down.frames; ++f)
            {
                bothUp |= jointAt(rig, down, f, "lf_hand").y > jointAt(rig, down, f, "head").y &&
                          jointAt(rig, down, f, "rt_hand").y > jointAt(rig, down, f, "head").y;
                lowestHead = std::min(lowestHead, jointAt(rig, down, f, "head").y);
            }
            EXPECT_EQ(bothUp, std::string(kind) == "_happy");
            if (std::string(kind) == "_sad")
            {
                EXPECT_LT(lowestHead, jointAt(rig, rest, 0, "head").y - 0.05);
            }
        }
}

// Each statue the freeze holds is still from its first frame to its last,
// and no two look alike: some limb end stands a hand's width apart.
TEST_F(ShippedMotions, TheStatuePosesHoldStillAndDifferFromEachOther)
{
    const char* const poses[] = {"statue", "startled", "thinker", "flex", "egyptian", "bored", "airguitar",
                                 "getattention"};
    const char* const ends[] = {"lf_hand", "rt_hand", "lf_ankle", "rt_ankle", "head"};
    for (const char* name : poses)
    {
        const MotionClip& pose = clip(name);
        for (const char* end : ends)
            EXPECT_LT(length(jointAt(rig, pose, 0, end) - jointAt(rig, pose, pose.frames - 1, end)), 1e-9)
                << name << " " << end;
    }
    for (size_t a = 0; a < std::size(poses); ++a)
        for (size_t b = a + 1; b < std::size(poses); ++b)
        {
            double apart = 0;
            for (const char* end : ends)
                apart = std::max(apart, length(jointAt(rig, clip(poses[a]), 0, end) - jointAt(rig, clip(poses[b]), 0, end)));
            EXPECT_GT(apart, 0.08) << poses[a] << " and " << poses[b];
        }
}

// The seven poses a player pulls the held Tumbo into for the Kumbara: the
// pose tracker takes each one's hands and ankles, seen from its hips, as the
// reference it compares the held body with, the air guitar also mirrored.
// Each is what it is called: the X with the arms up and out and the legs
// apart, the T with the arms straight out level with the shoulders, the
// hand stand's arms straight up over the head, the tree of the yoga with the
// palms together before the chest and the right foot up against the left
// knee, Superman's right fist up over the head and the left at the waist.
// Each holds still, and any two are told apart: some limb end stands farther
// from its place in the other than the tracker's 0.25 m.
TEST_F(ShippedMotions, TheKumbarasPosesAreEachTheirOwnAndFarApartForThePoseTracker)
{
    const char* const ends[] = {"lf_hand", "rt_hand", "lf_ankle", "rt_ankle"};
    struct Reference
    {
        std::string name;
        Vec3 end[4];
    };
    std::vector<Reference> references;
    for (const char* name : {"posex", "poset", "airguitar", "posehandstand", "poseyoga", "posesuperman"})
    {
        const MotionClip& pose = clip(name);
        Reference r{name, {}};
        const Vec3 hip = jointAt(rig, pose, 0, "Hip");
        for (size_t e = 0; e < std::size(ends); ++e)
        {
            r.end[e] = jointAt(rig, pose, 0, ends[e]) - hip;
            EXPECT_LT(length(jointAt(rig, pose, pose.frames - 1, ends[e]) - jointAt(rig, pose, 0, ends[e])), 1e-9)
                << name << " " << ends[e];
        }
        references.push_back(r);
        if (references.back().name == "airguitar")
        {
            // Mirrored: through x = 0, left and right swapped.
            Reference m{"airguitar mirrored", {}};
            for (size_t e = 0; e < 4; ++e)
            {
                const Vec3& from = r.end[e ^ 1u];
                m.end[e] = Vec3{-from.x, from.y, from.z};
            }
            references.push_back(m);
        }
    }
    ASSERT_EQ(references.size(), 7u);
    for (size_t a = 0; a < references.size(); ++a)
        for (size_t b = a + 1; b < references.size(); ++b)
        {
            double apart = 0;
            for (size_t e = 0; e < 4; ++e)
                apart = std::max(apart, length(references[a].end[e] - references[b].end[e]));
            EXPECT_GT(apart, 0.25) << references[a].name << " and " << references[b].name;
        }

    const auto at = [&](const char* pose, const char* joint) { return jointAt(rig, clip(pose), 0, joint); };
    // The X: hands above the shoulders and out past them, the ankles apart.
    for (const auto& [hand, shoulder] : {std::pair{"lf_hand", "lf_upArm"}, std::pair{"rt_hand", "rt_upArm"}})
    {
        EXPECT_GT(at("posex", hand).y, at("posex", shoulder).y + 0.15) << hand;
        EXPECT_GT(std::fabs(at("posex", hand).x), std::fabs(at("posex", shoulder).x) + 0.15) << hand;
        // The T: level with the shoulder, straight out to the side.
        EXPECT_NEAR(at("poset", hand).y, at("poset", shoulder).y, 0.04) << hand;
        EXPECT_GT(std::fabs(at("poset", hand).x), std::fabs(at("poset", shoulder).x) + 0.25) << hand;
        // The hand stand: over the head.
        EXPECT_GT(at("posehandstand", hand).y, at("posehandstand", "head_top").y) << hand;
    }
    EXPECT_GT(at("posex", "lf_ankle").x - at("posex", "rt_ankle").x,
              at("posex", "lf_upLeg").x - at("posex", "rt_upLeg").x + 0.2);
    // The tree: palms together before the chest, the right foot against the
    // left knee, the left foot on the ground.
    EXPECT_LT(length(at("poseyoga", "lf_palm") - at("poseyoga", "rt_palm")), 0.08);
    EXPECT_GT(at("poseyoga", "lf_palm").z, at("poseyoga", "spine_hi").z + 0.08);
    EXPECT_LT(length(at("poseyoga", "rt_ankle") - at("poseyoga", "lf_knee")), 0.12);
    EXPECT_NEAR(at("poseyoga", "lf_ball").y, at("idle", "lf_ball").y, 0.01);
    // Superman: the right fist over the head, the left at the waist.
    EXPECT_GT(at("posesuperman", "rt_hand").y, at("posesuperman", "head_top").y);
    EXPECT_LT(at("posesuperman", "lf_hand").y, at("posesuperman", "lf_upArm").y - 0.1);
    EXPECT_LT(std::fabs(at("posesuperman", "lf_hand").y - at("posesuperman", "Hip").y), 0.12);
}

// Each attack the fight asks for by its move is its own: the striking hand,
// foot, knee or brow is at its farthest forward on the hit mark the routine
// reads (user value 46 on track 26), well out from the guard, and farther
// out than the limb on the other side or a hand that only guards; a punch
// stretches its arm out ahead of its shoulder (the guard already holds the
// fists out, its elbows bent no further than they go); the lunge window
// closes by the hit, and a move that leaves a trail marks the swing.
TEST_F(ShippedMotions, EachAttackReachesFarthestOnItsHitMark)
{
    struct Case
    {
        const char* clip;
        const char* striking;
        const char* other;
        double reach; // at least this far forward of the guard at the hit
        bool trail;
    };
    const Case cases[] = {{"jab", "lf_hand", "rt_hand", 0.08, false},
                          {"cross", "rt_hand", "lf_hand", 0.08, false},
                          {"frontkick", "rt_toe", "lf_toe", 0.3, true},
                          {"knee", "rt_knee", "lf_knee", 0.15, false},
                          {"headbutt", "Cowl_end", "lf_hand", 0.1, true},
                          {"headbuttnew", "Cowl_end", "lf_hand", 0.1, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.clip);
        const MotionClip& attack = clip(c.clip);
        const KinetraTools::MotionTrack* hit = track(attack, "MeleeStrike");
        ASSERT_NE(hit, nullptr);
        EXPECT_EQ(hit->runtimeID, 26u);
        ASSERT_EQ(hit->events.size(), 1u);
        EXPECT_EQ(hit->events[0].userData, 46u);
        const uint32_t at = hit->events[0].frame;
        ASSERT_GT(at, 0u);
        ASSERT_LT(at, attack.frames - 1);
        double farthest = -1e9;
        for (uint32_t f = 0; f < attack.frames; ++f)
            farthest = std::max(farthest, jointAt(rig, attack, f, c.striking).z);
        const double out = jointAt(rig, attack, at, c.striking).z - jointAt(rig, attack, 0, c.striking).z;
        const double otherOut = jointAt(rig, attack, at, c.other).z - jointAt(rig, attack, 0, c.other).z;
        EXPECT_NEAR(jointAt(rig, attack, at, c.striking).z, farthest, 1e-6);
        EXPECT_GT(out, c.reach);
        EXPECT_LT(otherOut, 0.5 * out);
        if (std::string(c.striking).ends_with("hand"))
        {
            const std::string side = std::string(c.striking).substr(0, 3);
            const Vec3 shoulder = jointAt(rig, attack, at, (side + "upArm").c_str());
            const Vec3 elbow = jointAt(rig, attack, at, (side + "elbow").c_str());
            const Vec3 fist = jointAt(rig, attack, at, c.striking);
            EXPECT_GT(fist.z - shoulder.z, 0.75 * (length(elbow - shoulder) + length(fist - elbow))) << "the arm stretched out";
        }
        // Back in the guard it started from, where the fight idle picks up.
        EXPECT_LT(length(jointAt(rig, attack, attack.frames - 1, c.striking) - jointAt(rig, attack, 0, c.striking)), 1e-6);
        const KinetraTools::MotionTrack* whole = track(attack, "Strike");
        ASSERT_NE(whole, nullptr);
        EXPECT_EQ(whole->runtimeID, 0u);
        ASSERT_EQ(whole->events.size(), 1u);
        EXPECT_EQ(whole->events[0].frame, 0u);
        const KinetraTools::MotionTrack* lunge = track(attack, "Lunge");
        ASSERT_NE(lunge, nullptr);
        EXPECT_EQ(lunge->runtimeID, 64u);
        ASSERT_EQ(lunge->events.size(), 1u);
        EXPECT_LE(lunge->events[0].frame + lunge->events[0].frames, at);
        const KinetraTools::MotionTrack* trail = track(attack, "Trail");
        ASSERT_EQ(trail != nullptr, c.trail);
        if (trail)
        {
            EXPECT_EQ(trail->runtimeID, 65u);
            ASSERT_EQ(trail->events.size(), 1u);
            EXPECT_LT(trail->events[0].frame, at);
            EXPECT_GT(trail->events[0].frame + trail->events[0].frames, at);
        }
    }
    // No two attacks move alike: the strikes differ somewhere by a hand's width.
    for (size_t a = 0; a < std::size(cases); ++a)
        for (size_t b = a + 1; b < std::size(cases); ++b)
        {
            const MotionClip& x = clip(cases[a].clip);
            const MotionClip& y = clip(cases[b].clip);
            const uint32_t fx = track(x, "MeleeStrike")->events[0].frame;
            const uint32_t fy = track(y, "MeleeStrike")->events[0].frame;
            double apart = 0;
            for (const char* end : {"lf_hand", "rt_hand", "lf_toe", "rt_toe", "Cowl_end"})
                apart = std::max(apart, length(jointAt(rig, x, fx, end) - jointAt(rig, y, fy, end)));
            EXPECT_GT(apart, 0.08) << cases[a].clip << " and " << cases[b].clip;
        }
}

// The fight's long shuffles, and its extra shuffle back, step from its guard
// (the mirrored guard for the stance the fight mirrors) along their way,
// without turning, twice as far a loop as the short shuffles (0.24 m) and
// the extra one farther still: the foot on the side they go steps first and
// the other follows, each lifted off the floor with the hips at the guard's
// height, a correction mark as each step starts for the routine's push, and
// they come round to the guard over the moved trajectory, so they loop on,
// no joint past its limits.
TEST_F(ShippedMotions, TheFightsLongShufflesStepTwiceAsFarFromTheGuardAndLoop)
{
    struct Case
    {
        const char* clip;
        const char* guard;
        Vec3 way;
        double distance;
    };
    const Case cases[] = {{"shufflelongback", "fightstance", {0, 0, -1}, 0.48},
                          {"shufflelongback_mirror", "fightstance_mirror", {0, 0, -1}, 0.48},
                          {"shufflelongforward_mirror", "fightstance_mirror", {0, 0, 1}, 0.48},
                          {"shufflelongleft_mirror", "fightstance_mirror", {-1, 0, 0}, 0.48},
                          {"shufflelongright_mirror", "fightstance_mirror", {1, 0, 0}, 0.48},
                          {"shufflemoreback_mirror", "fightstance_mirror", {0, 0, -1}, 0.72}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.clip);
        const MotionClip& shuffle = clip(c.clip);
        const MotionClip& guard = clip(c.guard);
        const uint32_t last = shuffle.frames - 1;
        EXPECT_LT(farthestApart(shuffle, 0, guard, 0), 1e-3);
        const Vec3 moved = jointAt(rig, shuffle, last, "Trajectory") - jointAt(rig, shuffle, 0, "Trajectory");
        EXPECT_LT(length(moved - c.way * c.distance), 1e-6);
        for (const char* joint : kPoints)
            EXPECT_LT(length(jointFromTrajectory(rig, shuffle, last, joint) - jointFromTrajectory(rig, shuffle, 0, joint)),
                      1e-3)
                << joint;
        // The foot on the way's side: ahead going forward, behind going back,
        // the outer one going to a side.
        const double lf = dot(jointAt(rig, guard, 0, "lf_ankle"), c.way);
        const double rt = dot(jointAt(rig, guard, 0, "rt_ankle"), c.way);
        const char* first = lf > rt ? "lf_ankle" : "rt_ankle";
        const char* second = lf > rt ? "rt_ankle" : "lf_ankle";
        const auto [lead, follow] = shuffleSteps(shuffle, guard, first, second);
        double strained = 0;
        for (uint32_t f = 0; f < shuffle.frames; ++f)
            strained = std::max(strained, jointLimitUse(rig, shuffle, f));
        EXPECT_GT(lead.up, 0.015);
        EXPECT_GT(follow.up, 0.015);
        EXPECT_LT(lead.frame, follow.frame) << first << " steps first";
        EXPECT_LT(strained, 0.9) << "a joint comes to its limits";
        const KinetraTools::MotionTrack* marks = track(shuffle, "Correction");
        ASSERT_NE(marks, nullptr);
        EXPECT_EQ(marks->runtimeID, 41u);
        ASSERT_EQ(marks->events.size(), 2u);
        EXPECT_EQ(marks->events[0].userData, 41u);
        EXPECT_LT(marks->events[0].frame, lead.frame);
        EXPECT_GT(marks->events[1].frame, lead.frame);
        EXPECT_LT(marks->events[1].frame, follow.frame);
    }
}

// The fight's guard, the moves that keep it (its heavy stand, sways, turns,
// lunges, taunt and the way back to the idle) and the strikes thrown from it
// as key poses, with their misses, stay within nine tenths of the body's
// joint limits on every frame: the physical body follows them as the clip
// has them. The guard's elbows bend no further than the elbow goes, and
// the fists are held up out before the chest, the lead one ahead of the
// rear.
constexpr const char* kFightMovesWithinLimits[] = {
    "fightstance",   "fightstance_mirror", "fightstandheavy", "fightstancetoidle", "swayin",
    "swayidle",      "swayout",            "lungeforward",    "lungeleft",         "lungeleft_mirror",
    "lungeback",     "taunt",              "turnleft15",      "turnright15",       "turnleft90",
    "turnright90",   "turnleft180",        "turnright180",    "jab",               "cross",
    "lefthook",      "righthook",          "punchmiss",       "headbutt",          "headbuttnew",
    "headbuttmiss",  "headbuttnewmiss",    "elbowthrust",     "elbowthrustmiss",   "knee",
    "kneemiss",      "flyingknee",         "flyingkneemiss",
    "shufflelongforward", "shufflelongforward_mirror", "shufflelongback", "shufflelongback_mirror",
    "shufflelongleft", "shufflelongleft_mirror", "shufflelongright", "shufflelongright_mirror",
    "shufflemoreback", "shufflemoreback_mirror",
};

TEST_F(ShippedMotions, TheFightsGuardAndItsStrikesStayWithinTheJointLimits)
{
    for (const char* name : kFightMovesWithinLimits)
    {
        SCOPED_TRACE(name);
        const MotionClip& c = clip(name);
        double strained = 0;
        for (uint32_t f = 0; f < c.frames; ++f)
            strained = std::max(strained, jointLimitUse(rig, c, f));
        EXPECT_LT(strained, 0.9) << "a joint comes to its limits";
    }
    const MotionClip& guard = clip("fightstance");
    const Vec3 lead = jointFromTrajectory(rig, guard, 0, "lf_hand");
    const Vec3 rear = jointFromTrajectory(rig, guard, 0, "rt_hand");
    const double shoulders = jointFromTrajectory(rig, guard, 0, "lf_upArm").y;
    for (const Vec3& fist : {lead, rear})
    {
        EXPECT_GT(fist.z, 0.15) << "a fist out before the chest";
        EXPECT_GT(fist.y, shoulders - 0.05) << "a fist up by the shoulders";
    }
    EXPECT_GT(lead.z, rear.z + 0.01);
}

// The knee strikes: from the fight's guard the right knee is driven up ahead
// of the hips to about their height, the shin hanging down from it (a knee,
// not a kick), the other leg left under the body, and back into the guard
// where the lunge left the trajectory. The flying knee dips and leaves the
// floor with both feet, striking at the top of its jump. A strike that lands
// marks its hit on the knee's farthest frame (user value 46 on track 26); a
// miss marks only its lunge and is carried farther on. Every joint stays
// within its limits, as in the guard the strikes start and end in.
TEST_F(ShippedMotions, TheKneeStrikesDriveTheKneeUpAheadOfTheHips)
{
    struct Case
    {
        const char* clip;
        bool flying;
        bool lands;
        double lunge; // m, where the trajectory ends ahead
    };
    const Case cases[] = {{"kneemiss", false, false, 0.15}, {"flyingknee", true, true, 0.2}, {"flyingkneemiss", true, false, 0.35}};
    const MotionClip& guard = clip("knee");
    auto pose = [&](const MotionClip& c, uint32_t f, const char* joint) { return jointFromTrajectory(rig, c, f, joint); };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.clip);
        const MotionClip& c = clip(k.clip);
        double strained = 0;
        uint32_t strike = 0;
        for (uint32_t f = 0; f < c.frames; ++f)
        {
            strained = std::max(strained, jointLimitUse(rig, c, f));
            if (pose(c, f, "rt_knee").z > pose(c, strike, "rt_knee").z)
                strike = f;
        }
        EXPECT_LT(strained, 0.9) << "a joint comes to its limits";
        for (const char* joint : kPoints)
        {
            EXPECT_LT(length(pose(c, 0, joint) - pose(guard, 0, joint)), 0.01) << joint << " from the guard";
            EXPECT_LT(length(pose(c, c.frames - 1, joint) - pose(guard, 0, joint)), 0.01) << joint << " back in the guard";
        }
        EXPECT_NEAR(jointAt(rig, c, c.frames - 1, "Trajectory").z, k.lunge, 1e-6);
        const Vec3 hip = pose(c, strike, "Hip"), knee = pose(c, strike, "rt_knee");
        std::printf("%s: the knee %.2f m ahead of the hips and %.2f m over them on frame %u, the ankle %.2f m ahead of "
                    "it, the left knee %.2f m behind it, limits %.2f\n",
                    k.clip, knee.z - hip.z, knee.y - hip.y, strike, pose(c, strike, "rt_ankle").z - knee.z,
                    knee.z - pose(c, strike, "lf_knee").z, strained);
        EXPECT_GT(knee.z - hip.z, 0.15);
        EXPECT_GT(knee.y, hip.y - 0.1);
        EXPECT_LT(pose(c, strike, "rt_ankle").z, knee.z + 0.06);
        EXPECT_LT(pose(c, strike, "rt_ankle").y, knee.y - 0.1);
        EXPECT_LT(pose(c, strike, "lf_knee").z, knee.z - 0.1);
        for (const char* ankle : {"lf_ankle", "rt_ankle"})
            if (k.flying)
            {
                EXPECT_GT(jointAt(rig, c, strike, ankle).y, jointAt(rig, c, 0, ankle).y + 0.1) << ankle << " off the floor";
            }
        const KinetraTools::MotionTrack* hit = track(c, "MeleeStrike");
        ASSERT_EQ(hit != nullptr, k.lands);
        const KinetraTools::MotionTrack* lunge = track(c, "Lunge");
        ASSERT_NE(lunge, nullptr);
        ASSERT_EQ(lunge->events.size(), 1u);
        EXPECT_LE(lunge->events[0].frame + lunge->events[0].frames, strike + 1);
        if (hit)
        {
            EXPECT_EQ(hit->runtimeID, 26u);
            ASSERT_EQ(hit->events.size(), 1u);
            EXPECT_EQ(hit->events[0].userData, 46u);
            EXPECT_LE(std::abs(int(hit->events[0].frame) - int(strike)), 2);
        }
    }
}

// The deflect's specials, each from the deflect's guard back to it.
const char* const kDeflectSpecialClips[] = {
    "superstrongpunch", "dragonpunch",        "doublefistpunch",    "spintypekick",     "trinitykick",
    "flashkick",        "scorpionkick",       "helicopterkick",     "frontflipheelkickdeflect",
    "handstandkick",    "capoeiraspinkick",   "frontflipheelkick",  "deflectbackfist",  "newbiedeflect1",
    "newbiedeflect2",   "volleyballsmash",    "halfbackspringkick", "kikoukenpalmthrust",
    "jumpingsplits",    "spinningfists",      "bumdeflect",         "headbuttsdeflect", "hipdeflect"};

// The specials that meet the ball with the body rather than a fist or a
// foot, at their contact mark: the bum deflect turns its back to the ball
// (the trajectory half way round) and sticks its bottom out towards it, the
// hips behind the heels; the headbutts throw the brow forward twice, the
// second at the contact; the hip deflect bumps the hips out to the right,
// the head leaning away over the left. Each turns back to face the ball and
// ends in the deflect's guard, the trajectory where it stood.
TEST_F(ShippedMotions, TheDeflectsBodySpecialsMeetTheBallWithTheBodyPartTheyAreNamedFor)
{
    const MotionClip& idle = clip("idle");
    auto contactFrame = [&](const MotionClip& c) { return track(c, "Contact")->events[0].frame; };
    auto forward = [&](const MotionClip& c, uint32_t f) {
        std::vector<Vec3> positions;
        std::vector<Quat> rotations;
        KinetraTools::clipFramePose(rig, c, f, positions, rotations);
        return rotate(rotations[size_t(rig.trajectory)], Vec3{0, 0, 1});
    };
    for (const char* name : {"bumdeflect", "headbuttsdeflect", "hipdeflect"})
    {
        SCOPED_TRACE(name);
        const MotionClip& c = clip(name);
        ASSERT_NE(track(c, "Contact"), nullptr);
        EXPECT_LT(farthestApart(c, 0, idle, 0), 0.02);
        EXPECT_LT(farthestApart(c, c.frames - 1, idle, 0), 0.02);
        EXPECT_GT(forward(c, c.frames - 1).z, 0.999);
        for (uint32_t f = 0; f < c.frames; ++f)
            EXPECT_LT(length(jointAt(rig, c, f, "Trajectory")), 1e-6) << "frame " << f;
    }
    const MotionClip& bum = clip("bumdeflect");
    const uint32_t b = contactFrame(bum);
    EXPECT_LT(forward(bum, b).z, -0.99);
    const double heels = 0.5 * (jointAt(rig, bum, b, "lf_ankle").z + jointAt(rig, bum, b, "rt_ankle").z);
    EXPECT_GT(jointAt(rig, bum, b, "Hip").z, heels + 0.04);
    EXPECT_GT(jointAt(rig, bum, b, "Hip").z, jointAt(rig, bum, b, "head").z + 0.05);
    const MotionClip& heads = clip("headbuttsdeflect");
    const double start = jointAt(rig, heads, 0, "Cowl_end").z;
    int butts = 0;
    bool out = false;
    for (uint32_t f = 0; f < heads.frames; ++f)
    {
        const bool ahead = jointAt(rig, heads, f, "Cowl_end").z > start + 0.08;
        butts += ahead && !out;
        out = ahead;
    }
    EXPECT_EQ(butts, 2);
    EXPECT_GT(jointAt(rig, heads, contactFrame(heads), "Cowl_end").z, start + 0.08);
    const MotionClip& hip = clip("hipdeflect");
    const uint32_t h = contactFrame(hip);
    EXPECT_LT(jointAt(rig, hip, h, "Hip").x, jointAt(rig, hip, 0, "Hip").x - 0.04);
    EXPECT_GT(jointAt(rig, hip, h, "head").x, jointAt(rig, hip, h, "Hip").x + 0.04);
}

// The strikes outside the punch bag's table (its new attacks and misses,
// the rally's returns, the deflect's specials, the trampoline's aerial
// strikes) each throw the limb their name says, on its side, to its height:
// where the limb stretches farthest from its shoulder or hip (in the body's
// own frame, whatever the trajectory's jump and spin), a hand is below the
// shoulders for a low strike, at them for a middle one, above them for a high
// one and above the head for an uppercut, a throat strike between the
// shoulders and the chin; an elbow at the shoulders' height; a foot is below
// the knee for a low kick, between the knee and the hips for a middle one and
// above the hips for a high one; ahead of the body, behind it for a back
// strike, or out past its own side for a side kick.
TEST_F(ShippedMotions, TheStrikesOutsideThePunchBagsTableReachAsTheirNamesSay)
{
    enum Height
    {
        kLow,
        kMid,
        kNeck,
        kHigh,
        kRising, // up past the head
        kOver    // dropped from above the head onto the height
    };
    enum Way
    {
        kAhead,
        kBehind,
        kOut // past the striking limb's own side
    };
    struct Strike
    {
        const char* clip;
        const char* end; // "lf_hand", "rt_ankle", "rt_elbow", ... or "both_hand"
        Height height;
        Way way;
    };
    const Strike strikes[] = {
        {"sidekick", "rt_ankle", kMid, kOut},
        {"sidekicknew", "lf_ankle", kMid, kOut},
        {"stepinpunch", "rt_hand", kMid, kAhead},
        {"throatpoke", "rt_hand", kNeck, kAhead},
        {"haymaker", "rt_hand", kMid, kAhead},
        {"haymakernew", "lf_hand", kMid, kAhead},
        {"pokebag", "lf_hand", kMid, kAhead},
        {"dropkick", "both_ankle", kMid, kAhead},
        {"chops", "rt_hand", kMid, kAhead},
        {"crosspalmthrust", "rt_hand", kMid, kAhead},
        {"doublefistclub", "both_hand", kHigh, kAhead},
        {"slap", "rt_hand", kHigh, kAhead},
        {"slapnew", "lf_hand", kHigh, kAhead},
        {"elbowthrust", "rt_elbow", kMid, kAhead},
        {"sidekickmiss", "rt_ankle", kMid, kOut},
        {"sidekicknewmiss", "lf_ankle", kMid, kOut},
        {"stepinpunchmiss", "rt_hand", kMid, kAhead},
        {"throatpokemiss", "rt_hand", kNeck, kAhead},
        {"haymakermiss", "rt_hand", kMid, kAhead},
        {"haymakernewmiss", "lf_hand", kMid, kAhead},
        {"pokebagmiss", "lf_hand", kMid, kAhead},
        {"dropkickmiss", "both_ankle", kMid, kAhead},
        {"chopsmiss", "rt_hand", kLow, kAhead},
        {"crosspalmthrustmiss", "rt_hand", kMid, kAhead},
        {"doublefistclubmiss", "both_hand", kLow, kAhead},
        {"slapmiss", "rt_hand", kHigh, kAhead},
        {"slapnewmiss", "lf_hand", kHigh, kAhead},
        {"elbowthrustmiss", "rt_elbow", kMid, kAhead},
        {"jabnew", "lf_hand", kMid, kAhead},
        {"crossnew", "rt_hand", kMid, kAhead},
        {"lefthooknew", "lf_hand", kMid, kAhead},
        {"righthooknew", "rt_hand", kMid, kAhead},
        {"palmthrust", "rt_hand", kHigh, kAhead},
        {"palmthrustnew", "lf_hand", kHigh, kAhead},
        {"backfist", "rt_hand", kHigh, kAhead},
        {"doublefistsmash", "both_hand", kMid, kAhead},
        {"supermanpunch", "rt_hand", kHigh, kAhead},
        {"spinningoverarm", "rt_hand", kHigh, kAhead},
        {"falconpunch", "rt_hand", kMid, kAhead},
        {"falconpunchnew", "rt_hand", kHigh, kAhead},
        {"leaninpunch", "rt_hand", kLow, kAhead},
        {"windmillpunches", "both_hand", kMid, kAhead},
        {"furiouspunching", "both_hand", kMid, kAhead},
        {"jabrightmiss", "rt_hand", kMid, kAhead},
        {"lefthookmiss", "lf_hand", kMid, kAhead},
        {"righthookmiss", "rt_hand", kMid, kAhead},
        {"palmthrustmiss", "rt_hand", kHigh, kAhead},
        {"backfistmiss", "rt_hand", kHigh, kAhead},
        {"doublefistsmashmiss", "both_hand", kLow, kAhead},
        {"supermanpunchmiss", "rt_hand", kHigh, kAhead},
        {"newbiejabmiss", "rt_hand", kMid, kAhead},
        {"newbiecrossmiss", "lf_hand", kMid, kAhead},
        {"newbiefrontkickmiss", "lf_ankle", kMid, kAhead},
        {"newbiekickmiss", "lf_ankle", kLow, kAhead},
        {"kicklownew", "lf_ankle", kLow, kAhead},
        {"kickhighnew", "lf_ankle", kHigh, kAhead},
        {"backkicknew", "rt_ankle", kMid, kBehind},
        {"kicklowright", "rt_ankle", kLow, kAhead},
        {"kicklowrightnew", "rt_ankle", kLow, kAhead},
        {"kickhighright", "rt_ankle", kHigh, kAhead},
        {"kickhighrightnew", "rt_ankle", kHigh, kAhead},
        {"cranekick", "rt_ankle", kHigh, kAhead},
        {"cranekicknew", "lf_ankle", kHigh, kAhead},
        {"lowsweepkick", "rt_ankle", kLow, kAhead},
        {"toestomp", "rt_ankle", kLow, kAhead},
        {"toestompnew", "lf_ankle", kLow, kAhead},
        {"lowscissorkick", "both_ankle", kLow, kAhead},
        {"spinningjumpkicknew", "rt_ankle", kHigh, kAhead},
        {"spinningjumpkick", "lf_ankle", kHigh, kAhead},
        {"blankakick", "both_ankle", kMid, kAhead},
        {"windupkick", "rt_ankle", kHigh, kAhead},
        {"frontflipkick", "rt_ankle", kMid, kAhead},
        {"kicklowmiss", "lf_ankle", kLow, kAhead},
        {"backkickmiss", "rt_ankle", kMid, kBehind},
        {"kicklowrightmiss", "rt_ankle", kLow, kAhead},
        {"kickhighrightmiss", "rt_ankle", kHigh, kAhead},
        {"cranekickmiss", "rt_ankle", kHigh, kAhead},
        {"lowsweepkickmiss", "rt_ankle", kLow, kAhead},
        {"frontkickmiss", "rt_ankle", kHigh, kAhead},
        {"toestompmiss", "rt_ankle", kLow, kAhead},
        {"lowscissorkickmiss", "both_ankle", kLow, kAhead},
        {"spinningjumpkickmiss", "rt_ankle", kHigh, kAhead},
        {"rallypunch", "rt_hand", kHigh, kAhead},
        {"rallykick", "rt_ankle", kMid, kAhead},
        {"rallykickbig", "rt_ankle", kMid, kAhead},
        {"superstrongpunch", "rt_hand", kMid, kAhead},
        {"dragonpunch", "rt_hand", kRising, kAhead},
        {"doublefistpunch", "both_hand", kMid, kAhead},
        {"spintypekick", "rt_ankle", kMid, kAhead},
        {"trinitykick", "rt_ankle", kHigh, kAhead},
        {"flashkick", "rt_ankle", kRising, kAhead},
        {"scorpionkick", "rt_ankle", kHigh, kBehind},
        {"helicopterkick", "rt_ankle", kMid, kAhead},
        {"frontflipheelkickdeflect", "rt_ankle", kOver, kAhead},
        {"handstandkick", "both_ankle", kRising, kAhead},
        {"capoeiraspinkick", "lf_ankle", kHigh, kAhead},
        {"deflectbackfist", "rt_hand", kHigh, kAhead},
        {"newbiedeflect1", "rt_hand", kMid, kAhead},
        {"newbiedeflect2", "lf_hand", kMid, kAhead},
        {"volleyballsmash", "rt_hand", kOver, kAhead},
        {"halfbackspringkick", "rt_ankle", kRising, kAhead},
        {"kikoukenpalmthrust", "both_hand", kMid, kAhead},
        {"jumpingsplits", "both_ankle", kMid, kOut},
        {"spinningfists", "both_hand", kMid, kAhead},
        {"frontflipheelkick", "lf_ankle", kMid, kAhead},
        {"tramppunchlow", "rt_hand", kMid, kAhead},
        {"tramppunchhigh", "rt_hand", kHigh, kAhead},
        {"trampkickhigh", "rt_ankle", kHigh, kAhead},
        {"trampkicklow", "rt_ankle", kMid, kAhead},
        {"spinkickhigh", "lf_ankle", kHigh, kAhead},
        {"spinkicklow", "lf_ankle", kMid, kAhead},
    };
    const MotionClip& guard = clip("fightstance");
    const MotionClip& mirroredGuard = clip("fightstance_mirror");
    const double shoulder = jointAt(rig, guard, 0, "lf_upArm").y;
    const double head = jointAt(rig, guard, 0, "head_top").y;
    const double knee = jointAt(rig, guard, 0, "lf_knee").y;
    const double hips = jointAt(rig, guard, 0, "lf_upLeg").y;
    std::set<std::string> seen;
    std::map<std::string, double> peaks; // the striking end's highest point, in the body's frame
    for (const Strike& s : strikes)
    {
        SCOPED_TRACE(s.clip);
        EXPECT_TRUE(seen.insert(s.clip).second);
        const MotionClip& move = clip(s.clip);
        const std::string end(s.end);
        const bool hand = end.ends_with("hand") || end.ends_with("elbow");
        // In the trajectory's frame, whatever its jump and spin.
        auto local = [&](uint32_t f, const std::string& joint) {
            std::vector<Vec3> positions;
            std::vector<Quat> rotations;
            KinetraTools::clipFramePose(rig, move, f, positions, rotations);
            const size_t t = size_t(rig.trajectory);
            return rotate(conjugate(rotations[t]), positions[size_t(rig.findJoint(joint))] - positions[t]);
        };
        std::vector<std::string> sides{end.substr(0, 3)};
        if (end.starts_with("both"))
            sides = {"lf_", "rt_"};
        for (const std::string& side : sides)
        {
            SCOPED_TRACE(side);
            const std::string tip = side + end.substr(end.find('_') + 1);
            // The strike's moment: the end of the fight's lunge window, which
            // runs to the contact; else where the limb reaches farthest its
            // own way (up, for the strikes that rise or drop from above).
            uint32_t moment = 0;
            if (const KinetraTools::MotionTrack* lunge = track(move, "Lunge"))
            {
                ASSERT_EQ(lunge->events.size(), 1u);
                moment = lunge->events[0].frame + lunge->events[0].frames;
            }
            else
            {
                auto reach = [&](uint32_t f) {
                    const Vec3 at = local(f, tip);
                    return s.height >= kRising ? at.y
                           : s.way == kAhead       ? at.z
                           : s.way == kOut         ? (side == "lf_" ? at.x : -at.x)
                                                   : -at.z;
                };
                for (uint32_t f = 1; f < move.frames; ++f)
                    if (reach(f) > reach(moment))
                        moment = f;
            }
            const Vec3 at = local(moment, tip);
            double peak = -1e9;
            for (uint32_t f = 0; f < move.frames; ++f)
                peak = std::max(peak, local(f, tip).y);
            peaks[std::string(s.clip) + " " + side] = peak;
            if (s.way == kAhead)
                EXPECT_GT(at.z, s.height >= kRising ? 0.05 : 0.12);
            else if (s.way == kOut)
            {
                // Farther out than the hip it kicks from, and ahead of the body.
                const double hipOut = std::fabs(local(moment, (side + "upLeg").c_str()).x);
                EXPECT_GT(side == "lf_" ? at.x : -at.x, hipOut + 0.12);
                EXPECT_GT(at.z, 0.05);
            }
            else
                EXPECT_LT(at.z, -0.2);
            if (hand)
                switch (s.height)
                {
                case kLow: EXPECT_LT(at.y, shoulder - 0.1); break;
                case kMid: EXPECT_NEAR(at.y, shoulder, 0.06); break;
                case kNeck:
                    EXPECT_GT(at.y, shoulder + 0.03);
                    EXPECT_LT(at.y, shoulder + 0.1);
                    break;
                case kHigh: EXPECT_GT(at.y, shoulder + 0.06); break;
                case kRising:
                case kOver: EXPECT_GT(at.y, head); break;
                }
            else
                switch (s.height)
                {
                case kLow:
                    EXPECT_LT(at.y, knee + 0.05);
                    EXPECT_GT(at.y, knee - 0.1);
                    break;
                case kMid:
                    EXPECT_GT(at.y, knee + 0.05);
                    EXPECT_LT(at.y, hips + 0.05);
                    break;
                case kNeck: ADD_FAILURE() << "a throat strike is a hand's"; break;
                case kHigh: EXPECT_GT(at.y, hips + 0.1); break;
                case kRising:
                case kOver: EXPECT_GT(at.y, hips + 0.25); break;
                }
        }
        // The punch bag's strikes start and end in the guard, where its idle
        // picks up (the newbie's in the mirrored guard they are thrown from);
        // its attacks mark their hit at the contact, its misses none.
        if (track(move, "Lunge"))
        {
            const MotionClip& from = std::string(s.clip).starts_with("newbie") ? mirroredGuard : guard;
            for (const char* joint : {"Hip", "lf_hand", "rt_hand", "lf_ankle", "rt_ankle", "head"})
            {
                EXPECT_LT(length(local(0, joint) - jointAt(rig, from, 0, joint)), 1e-6) << joint;
                EXPECT_LT(length(local(move.frames - 1, joint) - jointAt(rig, from, 0, joint)), 1e-6) << joint;
            }
            const KinetraTools::MotionTrack* hit = track(move, "MeleeStrike");
            if (std::string(s.clip).ends_with("miss"))
                EXPECT_EQ(hit, nullptr);
            else
            {
                ASSERT_NE(hit, nullptr);
                ASSERT_EQ(hit->events.size(), 1u);
                EXPECT_EQ(hit->events[0].userData, 46u);
                EXPECT_EQ(hit->events[0].frame, track(move, "Lunge")->events[0].frames);
            }
        }
    }
    // A miss is its attack carried on past where the bag stood: the body
    // comes to rest farther on, with no hit.
    const std::pair<const char*, const char*> carriedPast[] = {
        {"sidekick", "sidekickmiss"},
        {"sidekicknew", "sidekicknewmiss"},
        {"stepinpunch", "stepinpunchmiss"},
        {"throatpoke", "throatpokemiss"},
        {"haymaker", "haymakermiss"},
        {"haymakernew", "haymakernewmiss"},
        {"pokebag", "pokebagmiss"},
        {"dropkick", "dropkickmiss"},
        {"chops", "chopsmiss"},
        {"crosspalmthrust", "crosspalmthrustmiss"},
        {"doublefistclub", "doublefistclubmiss"},
        {"slap", "slapmiss"},
        {"slapnew", "slapnewmiss"},
        {"elbowthrust", "elbowthrustmiss"},
        {"headbuttnew", "headbuttnewmiss"},
    };
    for (const auto& [attack, miss] : carriedPast)
    {
        SCOPED_TRACE(miss);
        const MotionClip& hit = clip(attack);
        const MotionClip& past = clip(miss);
        EXPECT_GT(jointAt(rig, past, past.frames - 1, "Trajectory").z,
                  jointAt(rig, hit, hit.frames - 1, "Trajectory").z + 0.05);
        EXPECT_GT(past.duration(), hit.duration());
        EXPECT_EQ(track(past, "MeleeStrike"), nullptr);
        ASSERT_NE(track(past, "Lunge"), nullptr);
    }
    // Named side by side: an uppercut rises far above a hook, a high kick
    // above a low one.
    EXPECT_GT(peaks["dragonpunch rt_"], peaks["righthooknew rt_"] + 0.15);
    EXPECT_GT(peaks["kickhighright rt_"], peaks["kicklowright rt_"] + 0.25);
    EXPECT_GT(peaks["trampkickhigh rt_"], peaks["trampkicklow rt_"] + 0.15);
    EXPECT_GT(peaks["tramppunchhigh rt_"], peaks["tramppunchlow rt_"] + 0.08);
    // The deflect's specials draw their trail over the swing (the routine
    // draws it while their event 44 plays) and mark their contact on track
    // 26, inside the swing, where the game samples the striking joint for
    // the ball's meeting point and time (without it a special's contact time
    // is 0 and no ball comes soon enough for it); the trampoline's keep
    // their bounce.
    for (const char* name : kDeflectSpecialClips)
    {
        SCOPED_TRACE(name);
        const KinetraTools::MotionTrack* trail = track(clip(name), "Special");
        ASSERT_NE(trail, nullptr);
        ASSERT_EQ(trail->events.size(), 1u);
        EXPECT_EQ(trail->events[0].userData, 44u);
        EXPECT_GT(trail->events[0].frame, 0u);
        EXPECT_GT(trail->events[0].frames, 5u);
        const KinetraTools::MotionTrack* contact = track(clip(name), "Contact");
        ASSERT_NE(contact, nullptr);
        EXPECT_EQ(contact->userData, 26u);
        ASSERT_EQ(contact->events.size(), 1u);
        EXPECT_GT(contact->events[0].frame, trail->events[0].frame);
        EXPECT_LT(contact->events[0].frame, trail->events[0].frame + trail->events[0].frames);
    }
    const std::pair<const char*, const char*> aerial[] = {
        {"tramppunchlow", "bouncelow"},   {"trampkicklow", "bouncelow"},   {"spinkicklow", "bouncelow"},
        {"tramppunchhigh", "bouncehigh"}, {"trampkickhigh", "bouncehigh"}, {"spinkickhigh", "bouncehigh"}};
    for (const auto& [name, bounce] : aerial)
    {
        SCOPED_TRACE(name);
        const MotionClip& move = clip(name);
        const MotionClip& plain = clip(bounce);
        EXPECT_EQ(move.frames, plain.frames);
        const KinetraTools::MotionTrack* own = track(move, "Bounce");
        const KinetraTools::MotionTrack* marks = track(plain, "Bounce");
        ASSERT_TRUE(own && marks);
        ASSERT_EQ(own->events.size(), marks->events.size());
        for (size_t e = 0; e < marks->events.size(); ++e)
            EXPECT_EQ(own->events[e].frame, marks->events[e].frame);
        double top = 0;
        for (uint32_t f = 0; f < move.frames; ++f)
            top = std::max(top, jointAt(rig, move, f, "Trajectory").y);
        double plainTop = 0;
        for (uint32_t f = 0; f < plain.frames; ++f)
            plainTop = std::max(plainTop, jointAt(rig, plain, f, "Trajectory").y);
        EXPECT_NEAR(top, plainTop, 0.02);
    }
}

// The fight's turns on the spot carry the trajectory round by the angle
// they are named for (+ turns left, towards +x), the body with it, and end
// in the guard they began in; a turn's mirror turns the other way from the
// mirrored guard.
TEST_F(ShippedMotions, EachTurnTurnsAsFarAsItIsNamedAndItsMirrorTheOtherWay)
{
    struct Case
    {
        const char* clip;
        double degrees;
    };
    const Case cases[] = {{"turnleft15", 15},          {"turnright15", -15},        {"turnleft90", 90},
                          {"turnright90", -90},        {"turnleft180", 180},        {"turnright180", -180},
                          {"turnleft90_mirror", -90},  {"turnright90_mirror", 90},  {"turnleft180_mirror", -180},
                          {"turnright180_mirror", 180}, {"turnleft15_mirror", -15}, {"turnright15_mirror", 15}};
    auto heading = [this](const MotionClip& c, uint32_t f) {
        return trajectoryHeading(c, f) * 180.0 / 3.14159265358979;
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.clip);
        const MotionClip& turn = clip(c.clip);
        EXPECT_NEAR(heading(turn, 0), 0.0, 1e-6);
        const double end = heading(turn, turn.frames - 1);
        // A half turn is as far either way; its middle tells which way it went.
        if (std::abs(c.degrees) == 180)
        {
            EXPECT_NEAR(std::abs(end), 180.0, 0.5);
            EXPECT_NEAR(heading(turn, turn.frames / 2), c.degrees / 2, 12.0);
        }
        else
            EXPECT_NEAR(end, c.degrees, 0.5);
        // The left hand, the guard's lead in the unmirrored turns, ends where
        // it began relative to the turned trajectory.
        const char* lead = std::string(c.clip).find("_mirror") == std::string::npos ? "lf_hand" : "rt_hand";
        const Vec3 first = jointAt(rig, turn, 0, lead) - jointAt(rig, turn, 0, "Trajectory");
        const Vec3 last = jointAt(rig, turn, turn.frames - 1, lead) - jointAt(rig, turn, turn.frames - 1, "Trajectory");
        EXPECT_NEAR(length(first), length(last), 1e-6);
    }
}

// The walk's and the jog's starts set off from standing: the body stands
// still on both feet as the start begins, comes round by the angle it is
// named for (+ to the left, a mirror to the right) and is under way at its
// gait's own speed along its new heading at the end, the lead foot stepping
// first.
TEST_F(ShippedMotions, EachStartSetsOffTurningAsItIsNamedAndEndsAtItsGaitsSpeed)
{
    const double pi = 3.14159265358979;
    struct Family
    {
        const char* gait;
        const char* prefix;
        const char* suffix;
        double side;    // +1 turning left, -1 (a mirror) right
        uint32_t lead;  // the foot stepping first: 0 left, 1 right
        size_t steps;   // at least this many footsteps
    };
    for (const Family& family :
         {Family{"jog", "jogstart_l", "", 1, 0, 3}, Family{"jog", "jogstart_l", "_mirror", -1, 1, 3},
          Family{"walk", "walkstart_l", "_lf", 1, 0, 2}, Family{"walk", "walkstart_l", "_rf", 1, 1, 2}})
    {
        const double speed = gaitSpeed(clip(family.gait));
        for (const int degrees : {0, 45, 90, 135, 180})
        {
            const std::string name = family.prefix + std::to_string(degrees) + family.suffix;
            SCOPED_TRACE(name);
            const MotionClip& start = clip(name.c_str());
            const uint32_t last = start.frames - 1;
            const double turn = family.side * degrees * pi / 180;
            EXPECT_NEAR(trajectoryHeading(start, 0), 0.0, 1e-6);
            EXPECT_NEAR(std::remainder(trajectoryHeading(start, last) - turn, 2 * pi), 0.0, 0.01);
            if (degrees == 180) // which way round shows half way
            {
                EXPECT_GT(family.side * trajectoryHeading(start, start.frames / 2), 0.3);
            }
            // Standing at first: the trajectory and both feet still.
            for (const char* joint : {"Trajectory", "lf_ankle", "rt_ankle"})
                EXPECT_LT(length(jointAt(rig, start, 3, joint) - jointAt(rig, start, 0, joint)), 1e-3) << joint;
            // Under way at the end, at the gait's speed, along the new heading.
            const Vec3 step = (jointAt(rig, start, last, "Trajectory") - jointAt(rig, start, last - 1, "Trajectory")) *
                              double(start.sampleFrequency);
            EXPECT_NEAR(length(step), speed, 0.05 * speed);
            EXPECT_NEAR(std::remainder(std::atan2(step.x, step.z) - turn, 2 * pi), 0.0, 0.05);
            // The lead foot steps first.
            const KinetraTools::MotionTrack* steps = track(start, "Footsteps");
            ASSERT_NE(steps, nullptr);
            ASSERT_GE(steps->events.size(), family.steps);
            EXPECT_EQ(steps->events[0].userData, family.lead);
            ASSERT_NE(track(start, "FootstepMarkup"), nullptr);
            EXPECT_EQ(track(start, "FootstepMarkup")->events.size(), steps->events.size());
        }
    }
}

// The jog's stops: at the jog's speed as the stop begins, the braking foot
// (the one the name does not give) already down, the body comes round by the
// angle it is named for (+ to the left) while the named foot steps, and ends
// standing still on both feet.
TEST_F(ShippedMotions, EachJogStopBrakesOnOneFootTurnsAsItIsNamedAndStandsStill)
{
    forEachAngleAndFoot("jogstop_l", {0, 45, 90, 135, 180}, [&](const MotionClip& stop, int degrees, bool left) {
        expectBrakesFromTheJog(stop, degrees * 3.14159265358979 / 180, left);
    });
}

class SampleClips : public testing::Test
{
protected:
    void SetUp() override
    {
        KR::Manager::initLibrary();
        KR::Manager::allocateSemanticTables();
        dispatcher = KR::DispatcherBasic::create();
        KR::registerCoreTasks(dispatcher);
        KR::registerCoreAttribSemanticsWithNames();
    }
    void TearDown() override
    {
        bundle.reset();
        dispatcher->destroy();
        KR::Manager::termLibrary();
    }
    KR::Dispatcher* dispatcher = nullptr;
    std::unique_ptr<Block> bundle;
};

// Every sample clip, in every format it is built in, samples on the
// generated rig through the map of its kind to the pose the library made.
TEST_F(SampleClips, EverySampleClipSamplesOnTheGeneratedRig)
{
    const KinetraTools::BipedDescription rig = contentCharacter("biped.json");
    KinetraTools::MotionLibraryOutput motions;
    std::string error;
    ASSERT_TRUE(KinetraTools::buildMotionLibrary(rig, readContent("biped_motions.json"), "biped_motions.json",
                                                 motions, error))
        << error;
    std::vector<std::string> assets, clipJson;
    ASSERT_TRUE(KinetraTools::generateBipedAssets(rig, assets, error)) << error;
    const KinetraTools::BipedAssetIds ids = KinetraTools::bipedAssetIds(rig);
    KinetraTools::writeMotionLibraryJson(rig, motions.clips, ids.firstFree, assets, clipJson);
    KinetraTools::BundleDescription d;
    ASSERT_TRUE(KinetraTools::readBundleDescription(KinetraTools::composeDescription(assets, clipJson), d, error))
        << error;

    // Only the rig, its maps and the event tracks are needed here.
    bundle = std::make_unique<Block>(KinetraTools::writeBundle(d.assets));
    KR::SimpleBundleReader reader;
    KR::SimpleBundleReader::init(&reader, bundle->data, bundle->size);
    uint32_t type, id, size, alignment;
    uint8_t* guid;
    void* data;
    uint32_t tracks = 0;
    while (KR::SimpleBundleReader::readNextAsset(&reader, &type, &id, &guid, &data, &size, &alignment))
        if (type <= 5)
        {
            ASSERT_TRUE(KR::Manager::getAssetLocator(type)(type, data, size)) << type;
            ASSERT_TRUE(KR::Manager::registerObject(data, type, id));
            tracks += type >= 3;
        }
    EXPECT_GE(tracks, 6u); // footsteps and plants of the gaits, the reach marks

    const auto* animRig = static_cast<const KR::AnimRigDef*>(KR::Manager::findObjectByID(ids.rig));
    ASSERT_NE(animRig, nullptr);
    const uint32_t bones = animRig->getNumBones();
    std::set<std::string> formats;
    size_t file = 0;
    for (const MotionClip& clip : motions.clips)
        for (const std::string& format : clip.formats)
        {
            const KinetraTools::ClipFile& clipFile = d.clips.at(file++);
            SCOPED_TRACE(clipFile.fileName);
            ASSERT_EQ(clipFile.fileName, clip.name + "." + format);
            formats.insert(format);
            const KR::Manager::AnimFormatEntry* entry = KR::Manager::findAnimFormat(format.c_str());
            ASSERT_NE(entry, nullptr);
            Block bytes(clipFile.bytes);
            auto* source = reinterpret_cast<KR::AnimSourceBase*>(bytes.data);
            ASSERT_TRUE(entry->locate(source, bytes.size));
            const bool table = format == "nsa" || format == "qsa";
            const auto* map =
                static_cast<const KR::RigToAnimMap*>(KR::Manager::findObjectByID(table ? ids.mapTable : ids.mapEntries));
            QMP::HeapAllocator allocator;
            const QMP::Memory::Requirements req = QMP::DataBuffer::getPosQuatMemoryRequirements(bones);
            QMP::DataBuffer* pose = QMP::DataBuffer::createPosQuat(allocator, req, bones);
            double worstPosition = 0, worstRotation = 0;
            for (uint32_t f = 0; f < clip.frames; f += 7)
            {
                source->sampleTransforms(float(f / clip.sampleFrequency), animRig, map, 0, nullptr, pose, nullptr);
                for (uint32_t b = 1; b < bones; ++b)
                {
                    const QMP::Vector3 p = *pose->getPosQuatChannelPos(b);
                    const Vec3 want = clip.positions[f][b];
                    worstPosition = std::max(worstPosition, length(Vec3{p.x, p.y, p.z} - want));
                    const QMP::Quat q = *pose->getPosQuatChannelQuat(b);
                    const Quat w = clip.rotations[f][b];
                    const double d = std::fabs(q.x * w.x + q.y * w.y + q.z * w.z + q.w * w.w);
                    worstRotation = std::max(worstRotation, 1.0 - std::min(1.0, d));
                }
            }
            allocator.free(pose);
            if (entry->dislocate)
                entry->dislocate(source);
            EXPECT_LT(worstPosition, 2e-3);
            if (format != "mba")
            {
                EXPECT_LT(worstRotation, 1e-4) << "1 - |dot| of the sampled and made rotations";
            }
        }
    EXPECT_EQ(file, d.clips.size());
    EXPECT_EQ(formats, (std::set<std::string>{"asa", "mba", "nsa", "qsa"}));
}

} // namespace

// The moves the Tumbo makes standing where it is, each from where the network
// joins it (the standing idle, or a pose of its own routine) back to where
// the next move takes it up: the soles flat and still on the floor, the
// trajectory at rest, no joint past nine tenths of its limits, and no two
// of them alike.
struct StandingMove
{
    const char* clip;
    const char* from; // the clip whose first frame it starts from ("idle": the standing idle)
    const char* to;   // the clip whose first frame it ends on
    bool onOneFoot;   // stood on the left foot, the right drawn up
};
constexpr StandingMove kStandingMoves[] = {
    {"demostart", "idle", "idle", false},       {"exitbow", "idle", "idle", false},
    {"exitbowtoidle", nullptr, "idle", false},  {"exitwave", "idle", "idle", false},
    {"exitwave_mirror", "idle", "idle", false}, {"exitwaveagain", "idle", "idle", false},
    {"yogain", "idle", "yogaidle", true},       {"yogaidle", "yogaidle", "yogaidle", true},
    {"yogaout", "yogaidle", "idle", true},      {"balloonhold", "balloonhold", "balloonhold", false},
    {"strokefrontextend", "strokefrontextend", "strokefrontextend", false},
    {"strokebackextend", "strokebackextend", "strokebackextend", false},
    {"strokefrontcompress", "strokefrontcompress", "strokefrontcompress", false},
    {"strokebackcompress", "strokebackcompress", "strokebackcompress", false},
    {"stroketoidle", "strokefrontcompress", "idle", false},
    {"idleheavy", "idleheavy", "idleheavy", false},
    {"readypose", "readypose", "readypose", false},
};

TEST_F(ShippedMotions, TheMovesStoodOnTheSpotKeepTheSolesStillAndJoinTheirNeighbours)
{
    const MotionClip& idle = clip("idle");
    for (const StandingMove& m : kStandingMoves)
    {
        SCOPED_TRACE(m.clip);
        const MotionClip& c = clip(m.clip);
        if (m.from)
        {
            EXPECT_LT(farthestApart(c, 0, clip(m.from), 0), 0.02);
        }
        EXPECT_LT(farthestApart(c, c.frames - 1, clip(m.to), 0), 0.02);
        double strained = 0, drift = 0;
        for (uint32_t f = 0; f < c.frames; ++f)
        {
            strained = std::max(strained, jointLimitUse(rig, c, f));
            EXPECT_LT(length(jointAt(rig, c, f, "Trajectory")), 1e-6) << "frame " << f;
            for (const char* foot : {"lf_ankle", "rt_ankle", "lf_ball", "rt_ball"})
                if (!m.onOneFoot || foot[0] == 'l')
                    drift = std::max(drift, length(jointAt(rig, c, f, foot) - jointAt(rig, idle, 0, foot)));
        }
        EXPECT_LT(drift, 0.01) << "the feet move";
        EXPECT_LT(strained, 0.9) << "a joint comes to its limits";
        for (const StandingMove& o : kStandingMoves)
        {
            if (&o == &m)
                continue;
            const MotionClip& other = clip(o.clip);
            double apart = 0;
            for (uint32_t f = 0; f < std::max(c.frames, other.frames); ++f)
                apart = std::max(apart,
                                 farthestApart(c, std::min(f, c.frames - 1), other, std::min(f, other.frames - 1)));
            EXPECT_GT(apart, 0.05) << o.clip;
        }
    }
}
// The first run's entrance boxes: the fists come up before the chest into a
// guard and stay up, the knees bounce twice, the left arm straightens in a
// jab and then the right. The exit bows, bending forward at the hips with the
// head well down and ahead, holds it and rises (and the bow's way back to the
// idle starts from its bottom); its waves lift a hand above the shoulders and
// wave it from side to side while the other hangs by the side, and the wave
// again waves both.
TEST_F(ShippedMotions, TheEntranceBoxesInAGuardAndTheExitBowsAndWaves)
{
    const MotionClip& idle = clip("idle");
    const double shoulders = jointAt(rig, idle, 0, "lf_upArm").y;
    auto reach = [&](const MotionClip& c, uint32_t f, const char* side) {
        const std::string s(side);
        return length(jointAt(rig, c, f, (s + "_palm").c_str()) - jointAt(rig, c, f, (s + "_upArm").c_str()));
    };
    const MotionClip& boxing = clip("demostart");
    uint32_t guarded = 0, dips = 0, jabbed[2] = {boxing.frames, boxing.frames};
    bool down = false;
    for (uint32_t f = 0; f < boxing.frames; ++f)
    {
        bool guard = true;
        for (const char* palm : {"lf_palm", "rt_palm"})
        {
            const Vec3 p = jointAt(rig, boxing, f, palm);
            guard = guard && p.z > jointAt(rig, boxing, f, "spine_hi").z + 0.15 && p.y > shoulders - 0.03;
        }
        guarded += guard;
        const bool sunk = jointAt(rig, boxing, f, "Hip").y < jointAt(rig, idle, 0, "Hip").y - 0.012;
        dips += sunk && !down;
        down = sunk;
        for (int s = 0; s < 2; ++s)
            if (jabbed[s] == boxing.frames && reach(boxing, f, s == 0 ? "lf" : "rt") > 0.29 &&
                jointAt(rig, boxing, f, s == 0 ? "lf_palm" : "rt_palm").z > jointAt(rig, boxing, f, "spine_hi").z + 0.2)
                jabbed[s] = f;
    }
    EXPECT_GE(guarded, 45u) << "the fists are up before the chest for 1.5 s and more";
    EXPECT_EQ(dips, 2u);
    EXPECT_LT(jabbed[0], jabbed[1]);
    EXPECT_LT(jabbed[1], boxing.frames);

    const MotionClip& bow = clip("exitbow");
    uint32_t lowest = 0;
    for (uint32_t f = 0; f < bow.frames; ++f)
        if (jointAt(rig, bow, f, "head_top").y < jointAt(rig, bow, lowest, "head_top").y)
            lowest = f;
    const Vec3 bowed = jointAt(rig, bow, lowest, "head_top") - jointAt(rig, idle, 0, "head_top");
    EXPECT_LT(bowed.y, -0.15);
    EXPECT_GT(bowed.z, 0.25);
    uint32_t held = 0;
    for (uint32_t f = 0; f < bow.frames; ++f)
        held += jointAt(rig, bow, f, "head_top").y < jointAt(rig, bow, lowest, "head_top").y + 0.01;
    EXPECT_GE(held, 12u) << "the bow is held";
    EXPECT_LT(farthestApart(clip("exitbowtoidle"), 0, bow, lowest), 0.02);

    struct Wave
    {
        const char* clip;
        bool left, right; // the hands it waves
    };
    for (const Wave& w :
         {Wave{"exitwave", false, true}, Wave{"exitwave_mirror", true, false}, Wave{"exitwaveagain", true, true}})
    {
        SCOPED_TRACE(w.clip);
        const MotionClip& c = clip(w.clip);
        for (const auto& [waves, palm] : {std::pair{w.left, "lf_palm"}, std::pair{w.right, "rt_palm"}})
        {
            SCOPED_TRACE(palm);
            uint32_t up = 0, sways = 0;
            double low = jointAt(rig, c, 0, palm).x, high = low, away = 0;
            int way = 0; // +1 going left, -1 going right, 0 not yet
            for (uint32_t f = 0; f < c.frames; ++f)
            {
                const Vec3 p = jointAt(rig, c, f, palm);
                away = std::max(away, length(p - jointAt(rig, idle, 0, palm)));
                if (p.y < shoulders)
                    continue;
                ++up;
                // A sway is a turn back across after 5 cm or more one way.
                if (way >= 0)
                    high = std::max(high, p.x);
                if (way <= 0)
                    low = std::min(low, p.x);
                if (way >= 0 && p.x < high - 0.05)
                {
                    sways += way > 0;
                    way = -1;
                    low = p.x;
                }
                else if (way <= 0 && p.x > low + 0.05)
                {
                    sways += way < 0;
                    way = 1;
                    high = p.x;
                }
            }
            if (waves)
            {
                EXPECT_GE(up, 30u) << "the hand is up for a second and more";
                EXPECT_GE(sways, 2u) << "it waves to and fro";
            }
            else
                EXPECT_LT(away, 0.03) << "the other hand hangs by the side";
        }
    }
}

// The yoga's pose is held balanced on the left foot: the hips over it, the
// right knee drawn up with the foot off the floor, the palms pressed together
// before the chest; the pose breathes a little and loops, the way in rises
// into it and the way out comes down onto both feet.
TEST_F(ShippedMotions, TheYogaPoseIsHeldBalancedOnOneFootWithThePalmsTogether)
{
    const MotionClip& idle = clip("idle");
    const MotionClip& pose = clip("yogaidle");
    double breath = 0;
    for (uint32_t f = 0; f < pose.frames; ++f)
    {
        SCOPED_TRACE(f);
        breath = std::max(breath, farthestApart(pose, f, pose, 0));
        const Vec3 left = jointAt(rig, pose, f, "lf_ankle"), right = jointAt(rig, pose, f, "rt_ankle");
        EXPECT_LT(std::abs(jointAt(rig, pose, f, "Hip").x - left.x), 0.03) << "the hips over the left foot";
        EXPECT_GT(right.y - jointAt(rig, idle, 0, "rt_ankle").y, 0.06) << "the right foot up";
        EXPECT_GT(jointAt(rig, pose, f, "rt_knee").z, 0.12) << "the right knee drawn up ahead";
        const Vec3 lp = jointAt(rig, pose, f, "lf_palm"), rp = jointAt(rig, pose, f, "rt_palm");
        EXPECT_LT(length(lp - rp), 0.05) << "the palms together";
        EXPECT_GT(0.5 * (lp.z + rp.z), jointAt(rig, pose, f, "spine_hi").z + 0.12) << "before the chest";
        EXPECT_GT(0.5 * (lp.y + rp.y), jointAt(rig, pose, f, "spine_mid").y) << "at the chest's height";
    }
    EXPECT_GT(breath, 0.004) << "it breathes";
    EXPECT_LT(breath, 0.04) << "and holds still";
}

// The landing takes the fall in the knees: from the fall's pose, the arms up
// and out, the feet meet the floor where the body stands and stay there flat
// while the knees bend out ahead of them and the hips sink, and it rises into
// the idle. The medium jump dips into the knees, leaves the floor with both
// feet well up and comes down onto the spot it left. The balloon's hold keeps
// the right hand up above the shoulders while the left hangs.
TEST_F(ShippedMotions, TheLandingBendsTheKneesTheJumpLeavesTheFloorAndTheBalloonIsHeldUp)
{
    const MotionClip& idle = clip("idle");
    const double hips = jointAt(rig, idle, 0, "Hip").y;
    const double shoulders = jointAt(rig, idle, 0, "lf_upArm").y;
    auto sole = [&](const MotionClip& c, uint32_t f) {
        double most = 0;
        for (const char* foot : {"lf_ankle", "rt_ankle", "lf_ball", "rt_ball"})
            most = std::max(most, length(jointAt(rig, c, f, foot) - jointAt(rig, idle, 0, foot)));
        return most;
    };
    auto lowest = [&](const MotionClip& c, uint32_t from, uint32_t to) {
        double low = hips;
        for (uint32_t f = from; f < to; ++f)
            low = std::min(low, jointAt(rig, c, f, "Hip").y);
        return low;
    };
    for (const char* name : {"feetland", "jumpmediumspot", "balloonhold"})
    {
        SCOPED_TRACE(name);
        const MotionClip& c = clip(name);
        double strained = 0;
        for (uint32_t f = 0; f < c.frames; ++f)
        {
            strained = std::max(strained, jointLimitUse(rig, c, f));
            EXPECT_LT(length(jointAt(rig, c, f, "Trajectory")), 1e-6) << "frame " << f;
        }
        EXPECT_LT(strained, 0.9) << "a joint comes to its limits";
    }

    const MotionClip& land = clip("feetland");
    for (const char* palm : {"lf_palm", "rt_palm"})
        EXPECT_GT(jointAt(rig, land, 0, palm).y, jointAt(rig, land, 0, "Hip").y + 0.1) << palm << " up in the fall";
    const uint32_t touch = uint32_t(0.12 * land.sampleFrequency + 0.5);
    uint32_t bent = 0;
    for (uint32_t f = touch; f < land.frames; ++f)
    {
        EXPECT_LT(sole(land, f), 0.01) << "frame " << f;
        bent += jointAt(rig, land, f, "lf_knee").z > jointAt(rig, land, f, "lf_ankle").z + 0.04 &&
                jointAt(rig, land, f, "rt_knee").z > jointAt(rig, land, f, "rt_ankle").z + 0.04;
    }
    EXPECT_GE(bent, 6u) << "the knees come out ahead of the feet";
    EXPECT_LT(lowest(land, touch, land.frames), hips - 0.04) << "the hips sink";
    EXPECT_LT(farthestApart(land, land.frames - 1, idle, 0), 0.02);

    const MotionClip& jump = clip("jumpmediumspot");
    EXPECT_LT(farthestApart(jump, 0, idle, 0), 0.02);
    EXPECT_LT(farthestApart(jump, jump.frames - 1, idle, 0), 0.02);
    uint32_t top = 0;
    for (uint32_t f = 0; f < jump.frames; ++f)
        if (jointAt(rig, jump, f, "Hip").y > jointAt(rig, jump, top, "Hip").y)
            top = f;
    for (const char* ankle : {"lf_ankle", "rt_ankle"})
        EXPECT_GT(jointAt(rig, jump, top, ankle).y - jointAt(rig, idle, 0, ankle).y, 0.25) << ankle << " off the floor";
    EXPECT_LT(lowest(jump, 0, top), hips - 0.02) << "it dips before it springs";
    EXPECT_LT(lowest(jump, top, jump.frames), hips - 0.03) << "and lands in its knees";

    const MotionClip& balloon = clip("balloonhold");
    for (uint32_t f = 0; f < balloon.frames; ++f)
    {
        EXPECT_GT(jointAt(rig, balloon, f, "rt_palm").y, shoulders + 0.05) << "frame " << f;
        EXPECT_LT(length(jointAt(rig, balloon, f, "lf_palm") - jointAt(rig, idle, 0, "lf_palm")), 0.03) << "frame " << f;
    }
}

// A stroked head leans into the hand: towards the front with the finger at
// the front, towards the back with it behind; rubbed, the neck stretches out
// with the chin lifted into the hand, and only touched, the head draws down
// with the chin tucked between the raised shoulders.
TEST_F(ShippedMotions, AStrokedHeadLeansIntoTheHandFrontOrBackStretchedOrDrawnIn)
{
    const MotionClip& idle = clip("idle");
    const Vec3 top = jointAt(rig, idle, 0, "head_top");
    const double shoulders = jointAt(rig, idle, 0, "lf_upArm").y;
    struct Pose
    {
        const char* clip;
        double way;    // +1 leans to the front, -1 to the back
        bool stretched;
    };
    for (const Pose& p : {Pose{"strokefrontextend", 1, true}, Pose{"strokebackextend", -1, true},
                          Pose{"strokefrontcompress", 1, false}, Pose{"strokebackcompress", -1, false}})
    {
        SCOPED_TRACE(p.clip);
        const MotionClip& c = clip(p.clip);
        for (uint32_t f = 0; f < c.frames; f += 5)
        {
            EXPECT_GT(p.way * (jointAt(rig, c, f, "head_top").z - top.z), 0.03) << "frame " << f;
            const double raised = jointAt(rig, c, f, "lf_upArm").y - shoulders;
            if (p.stretched)
                EXPECT_LT(raised, 0.005) << "frame " << f;
            else
                EXPECT_GT(raised, 0.01) << "the shoulders drawn up, frame " << f;
        }
        // The chin: lifted, the face turns up from the neck's way; tucked, down.
        const double chin = facing(c, 0, "head").y - facing(c, 0, "neck").y;
        if (p.stretched)
            EXPECT_GT(chin, 0.05);
        else
            EXPECT_LT(chin, -0.05);
    }
}

// The climb up onto a ledge, whose edge is the trajectory: it starts hanging
// by its hands, the palms on the edge ahead of the chest and the hips well
// below it; the hands keep to the edge while the body is pulled up, the
// right knee comes up with its foot onto the top ahead of the edge, and it
// stands up in the idle on the ledge.
TEST_F(ShippedMotions, TheClimbPullsUpOntoTheLedgeByTheHandsAndStandsOnIt)
{
    const MotionClip& idle = clip("idle");
    const MotionClip& climb = clip("climbup");
    for (const char* palm : {"lf_palm", "rt_palm"})
    {
        const Vec3 p = jointAt(rig, climb, 0, palm);
        EXPECT_LT(std::abs(p.y), 0.12) << palm << " on the edge";
        EXPECT_GT(p.z, jointAt(rig, climb, 0, "spine_hi").z + 0.1) << palm << " ahead of the chest";
    }
    EXPECT_LT(jointAt(rig, climb, 0, "Hip").y, -0.25) << "hanging below the edge";
    uint32_t kneeUp = 0;
    double strained = 0;
    for (uint32_t f = 0; f < climb.frames; ++f)
    {
        strained = std::max(strained, jointLimitUse(rig, climb, f));
        EXPECT_LT(length(jointAt(rig, climb, f, "Trajectory")), 1e-6) << "frame " << f;
        if (jointAt(rig, climb, f, "Hip").y < 0)
        {
            for (const char* palm : {"lf_palm", "rt_palm"})
                EXPECT_LT(std::abs(jointAt(rig, climb, f, palm).y), 0.15) << palm << " off the edge, frame " << f;
        }
        const Vec3 foot = jointAt(rig, climb, f, "rt_ankle");
        kneeUp += std::abs(foot.y) < 0.05 && foot.z > 0 &&
                  jointAt(rig, climb, f, "rt_knee").z > jointAt(rig, climb, f, "lf_knee").z + 0.1;
    }
    EXPECT_GE(kneeUp, 3u) << "the right foot onto the top, its knee up ahead";
    EXPECT_LT(strained, 0.95) << "a joint comes to its limits";
    EXPECT_LT(farthestApart(climb, climb.frames - 1, idle, 0), 0.02);
}

// The tickled Tumbo's curl lies on its back, the head back behind the hips
// near the floor and the knees pulled up above the hips, every joint above
// the floor, shivering a little, a loop within the limits.
TEST_F(ShippedMotions, TheCurlLiesOnTheBackWithTheKneesPulledUp)
{
    const MotionClip& curl = clip("foetal");
    EXPECT_LT(farthestApart(curl, 0, curl, curl.frames - 1), 0.01);
    double strained = 0, shiver = 0;
    std::vector<Vec3> positions;
    std::vector<Quat> rotations;
    for (uint32_t f = 0; f < curl.frames; ++f)
    {
        SCOPED_TRACE(f);
        strained = std::max(strained, jointLimitUse(rig, curl, f));
        shiver = std::max(shiver, farthestApart(curl, f, curl, 0));
        const Vec3 hip = jointAt(rig, curl, f, "Hip"), head = jointAt(rig, curl, f, "head");
        EXPECT_LT(hip.y, 0.15);
        EXPECT_LT(head.z, hip.z - 0.2) << "the head back behind the hips";
        EXPECT_LT(head.y, 0.35);
        for (const char* knee : {"lf_knee", "rt_knee"})
            EXPECT_GT(jointAt(rig, curl, f, knee).y, hip.y + 0.1) << knee << " pulled up";
        KinetraTools::clipFramePose(rig, curl, f, positions, rotations);
        for (size_t j = 0; j < positions.size(); ++j)
            if (int(j) != rig.trajectory)
            {
                EXPECT_GT(positions[j].y, 0.0) << rig.joints[j].name << " under the floor";
            }
    }
    EXPECT_GT(shiver, 0.003) << "it shivers";
    EXPECT_LT(strained, 0.95) << "a joint comes to its limits";
}

// The trajectory slides carry the standing idle's pose along their axis (x
// the Tumbo's left, y up, z ahead) at a steady metre a second, so a slide's
// weight is the speed it slides at; the body keeps the stand all the way.
TEST_F(ShippedMotions, EachTrajectorySlideCarriesTheStandAlongItsAxisAtAMetreASecond)
{
    struct Slide
    {
        const char* clip;
        Vec3 axis;
    };
    const Slide slides[] = {{"trajectoryslideright", {-1, 0, 0}}, {"trajectoryslideleft", {1, 0, 0}},
                            {"trajectoryslideup", {0, 1, 0}},     {"trajectoryslidedown", {0, -1, 0}},
                            {"trajectoryslideforwards", {0, 0, 1}}, {"trajectoryslidebackwards", {0, 0, -1}}};
    const MotionClip& idle = clip("idle");
    for (const Slide& s : slides)
    {
        SCOPED_TRACE(s.clip);
        const MotionClip& slide = clip(s.clip);
        EXPECT_EQ(slide.frames, 31u); // a second
        for (uint32_t f = 1; f < slide.frames; ++f)
        {
            const Vec3 step = (jointAt(rig, slide, f, "Trajectory") - jointAt(rig, slide, f - 1, "Trajectory")) *
                              double(slide.sampleFrequency);
            EXPECT_LT(length(step - s.axis), 1e-4) << "frame " << f;
            EXPECT_NEAR(trajectoryHeading(slide, f), 0.0, 1e-9);
            for (const char* joint : kPoints)
                EXPECT_LT(length(jointFromTrajectory(rig, slide, f, joint) - jointFromTrajectory(rig, idle, 0, joint)),
                          0.005)
                    << joint << " frame " << f;
        }
    }
}

// The heavy stand is the soft stand's weight let down into the knees: the
// hips lower over the same soles, the knees bent out ahead of the ankles,
// and a slower sway; its own pose, not the soft one's.
TEST_F(ShippedMotions, TheHeavyStandSinksIntoTheKneesAndSwaysSlowerThanTheSoftStand)
{
    const MotionClip& soft = clip("idle");
    const MotionClip& heavy = clip("idleheavy");
    EXPECT_GT(heavy.frames, soft.frames + 30) << "a slower sway";
    auto kneesAhead = [&](const MotionClip& c, uint32_t f) {
        return jointAt(rig, c, f, "lf_knee").z - jointAt(rig, c, f, "lf_ankle").z;
    };
    for (uint32_t f = 0; f < heavy.frames; ++f)
    {
        SCOPED_TRACE(f);
        const double lower = jointAt(rig, soft, 0, "Hip").y - jointAt(rig, heavy, f, "Hip").y;
        EXPECT_GT(lower, 0.006);
        EXPECT_LT(lower, 0.03);
        EXPECT_GT(kneesAhead(heavy, f), kneesAhead(soft, 0) + 0.03);
    }
    EXPECT_GT(farthestApart(heavy, 0, soft, 0), 0.01);
}

// The cartwheel the Tumbo arrives by: two wheels to its left, each turning
// the body over sideways through its hands, the left hand down and then the
// right with both feet off the floor and each hand staying where it is put
// down, the head below the hips at the top of the wheel, and down onto the
// feet, stepping into the first wheel and out of the last; then it stands
// in the idle some 5 m to the left of where it began (its staging sets it
// off 3.5 m to the left of its spot), still facing ahead.
TEST_F(ShippedMotions, TheCartwheelEntranceTurnsOverThroughTheHandsOntoTheFeet)
{
    const MotionClip& wheel = clip("cartwheelentrance");
    const MotionClip& idle = clip("idle");
    EXPECT_LT(farthestApart(wheel, 0, idle, 0), 0.02);
    const Vec3 travelled = jointAt(rig, wheel, wheel.frames - 1, "Trajectory") - jointAt(rig, wheel, 0, "Trajectory");
    EXPECT_GT(travelled.x, 4.8);
    EXPECT_LT(travelled.x, 5.3);
    EXPECT_LT(std::abs(travelled.y) + std::abs(travelled.z), 1e-6);
    for (const char* joint : kPoints)
        EXPECT_LT(length(jointFromTrajectory(rig, wheel, wheel.frames - 1, joint) -
                         jointFromTrajectory(rig, idle, 0, joint)),
                  0.02)
            << joint;
    // The left foot steps out into the first wheel over the right one, which
    // stays where it stood, and the right one steps in beside the left out of
    // the last (the wheels take 2 s after the step's 0.45 s).
    for (uint32_t f = 0; f < wheel.frames; ++f)
    {
        const double t = f / double(wheel.sampleFrequency);
        if (t <= 0.45)
        {
            EXPECT_LT(length(jointAt(rig, wheel, f, "rt_ankle") - jointAt(rig, wheel, 0, "rt_ankle")), 0.01)
                << "the right foot stays put into the first wheel, frame " << f;
        }
        if (t >= 2.45)
        {
            EXPECT_LT(length(jointAt(rig, wheel, f, "lf_ankle") - jointAt(rig, wheel, wheel.frames - 1, "lf_ankle")), 0.01)
                << "the left foot stays put out of the last wheel, frame " << f;
        }
    }
    // What holds the body up on each frame: 'L' the left hand, 'R' the right,
    // 'F' the feet, '^' nothing (turned over at the top), in the order each
    // begins.
    std::string supports;
    Vec3 planted{};
    int overturned = 0;
    bool wasOver = false;
    double strained = 0;
    for (uint32_t f = 0; f < wheel.frames; ++f)
    {
        SCOPED_TRACE(f);
        strained = std::max(strained, jointLimitUse(rig, wheel, f));
        EXPECT_NEAR(trajectoryHeading(wheel, f), 0.0, 1e-9);
        const bool feetUp = jointAt(rig, wheel, f, "lf_ankle").y > 0.1 && jointAt(rig, wheel, f, "rt_ankle").y > 0.1;
        char on = 'F';
        if (feetUp && jointAt(rig, wheel, f, "lf_palm").y < 0.03)
            on = 'L';
        else if (feetUp && jointAt(rig, wheel, f, "rt_palm").y < 0.03)
            on = 'R';
        else if (feetUp)
            on = '^';
        if (supports.empty() || supports.back() != on)
        {
            supports += on;
            if (on == 'L' || on == 'R')
                planted = jointAt(rig, wheel, f, on == 'L' ? "lf_palm" : "rt_palm");
        }
        if (on == 'L' || on == 'R')
        {
            EXPECT_LT(length(jointAt(rig, wheel, f, on == 'L' ? "lf_palm" : "rt_palm") - planted), 0.03)
                << "the hand down slides";
        }
        const bool over = jointAt(rig, wheel, f, "head_top").y < jointAt(rig, wheel, f, "Hip").y - 0.2;
        overturned += over && !wasOver;
        wasOver = over;
        for (const char* joint : kPoints)
            EXPECT_GT(jointAt(rig, wheel, f, joint).y, -0.01) << joint << " under the floor";
    }
    EXPECT_EQ(supports, "FL^RFL^RF");
    EXPECT_EQ(overturned, 2);
    EXPECT_LE(strained, 1.0) << "a joint goes past its limits";
}

// The ready pose crouches a little over the stand's soles, leaning in with
// both hands up before the chest, and holds there breathing.
TEST_F(ShippedMotions, TheReadyPoseCrouchesWithBothHandsUpBeforeTheChest)
{
    const MotionClip& ready = clip("readypose");
    const MotionClip& idle = clip("idle");
    for (uint32_t f = 0; f < ready.frames; ++f)
    {
        SCOPED_TRACE(f);
        const Vec3 hip = jointAt(rig, ready, f, "Hip"), chest = jointAt(rig, ready, f, "spine_hi");
        EXPECT_LT(hip.y, jointAt(rig, idle, 0, "Hip").y - 0.02);
        EXPECT_GT(jointAt(rig, ready, f, "head_top").z, hip.z + 0.05) << "leaning in";
        for (const char* palm : {"lf_palm", "rt_palm"})
        {
            const Vec3 p = jointAt(rig, ready, f, palm);
            EXPECT_GT(p.z, chest.z + 0.1) << palm;
            EXPECT_GT(p.y, hip.y + 0.05) << palm;
        }
        EXPECT_LT(farthestApart(ready, f, ready, 0), 0.03) << "held";
    }
}

// The hands' grip: both hands closed on a hold ahead of the chest, the body
// hanging from it flips back about the hold, swinging the hips ahead under
// the hands and tucking the knees up above the hips, and swings back down
// into its hang; the hands stay where they hold all the while, within the
// joints' limits.
TEST_F(ShippedMotions, TheGripsFlipSwingsTheBodyBackAboutTheHandsWithTheKneesTucked)
{
    const MotionClip& flip = clip("handsgripflip");
    for (const char* palm : {"lf_palm", "rt_palm"})
        EXPECT_GT(jointAt(rig, flip, 0, palm).z, jointAt(rig, flip, 0, "spine_hi").z + 0.15) << palm;
    double strained = 0, swung = 0;
    bool tucked = false;
    for (uint32_t f = 0; f < flip.frames; ++f)
    {
        SCOPED_TRACE(f);
        strained = std::max(strained, jointLimitUse(rig, flip, f));
        const Vec3 hip = jointAt(rig, flip, f, "Hip");
        for (const char* palm : {"lf_palm", "rt_palm"})
            EXPECT_LT(length(jointAt(rig, flip, f, palm) - jointAt(rig, flip, 0, palm)), 0.01) << palm << " holds on";
        swung = std::max(swung, hip.z - jointAt(rig, flip, 0, "Hip").z);
        tucked = tucked || (jointAt(rig, flip, f, "lf_knee").y > hip.y + 0.03 && jointAt(rig, flip, f, "rt_knee").y > hip.y + 0.03);
    }
    EXPECT_TRUE(tucked);
    EXPECT_GT(swung, 0.2);
    EXPECT_LT(farthestApart(flip, 0, flip, flip.frames - 1), 0.01);
    EXPECT_LE(strained, 1.0) << "a joint goes past its limits";
}

// The get-up's steadyings of a body still on its feet: each catches the body
// on a split stance, one foot ahead of the other, and settles on the spot
// into the idle: the first flings both arms out wide for balance, the
// second looks round both ways, the third steps the feet together; each its
// own, within the joints' limits.
TEST_F(ShippedMotions, TheSteadyingsCatchTheBodyOnASplitStanceAndSettleIntoTheIdle)
{
    const MotionClip& idle = clip("idle");
    const char* steadyings[] = {"getupsteadycatch", "getupsteadylook", "getupsteadysettle"};
    for (const char* name : steadyings)
    {
        SCOPED_TRACE(name);
        const MotionClip& c = clip(name);
        EXPECT_GT(std::abs(jointAt(rig, c, 0, "lf_ankle").z - jointAt(rig, c, 0, "rt_ankle").z), 0.03);
        EXPECT_LT(farthestApart(c, c.frames - 1, idle, 0), 0.03);
        double strained = 0;
        for (uint32_t f = 0; f < c.frames; ++f)
        {
            strained = std::max(strained, jointLimitUse(rig, c, f));
            EXPECT_LT(length(jointAt(rig, c, f, "Trajectory")), 1e-6) << "frame " << f;
        }
        EXPECT_LT(strained, 0.9) << "a joint comes to its limits";
        for (const char* other : steadyings)
            if (other != name)
            {
                EXPECT_GT(farthestApart(c, 0, clip(other), 0), 0.05) << other;
            }
    }
    auto palmsApart = [&](const char* name) {
        const MotionClip& c = clip(name);
        return length(jointAt(rig, c, 0, "lf_palm") - jointAt(rig, c, 0, "rt_palm"));
    };
    EXPECT_GT(palmsApart("getupsteadycatch"), palmsApart("getupsteadysettle") + 0.15) << "the arms out wide";
    const MotionClip& look = clip("getupsteadylook");
    double left = 0, right = 0;
    for (uint32_t f = 0; f < look.frames; ++f)
    {
        const double turned = facing(look, f, "head").x;
        left = std::max(left, turned);
        right = std::min(right, turned);
    }
    EXPECT_GT(left, 0.3);
    EXPECT_LT(right, -0.3);
}


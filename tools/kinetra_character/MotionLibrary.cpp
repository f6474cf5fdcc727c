#include "MotionLibrary.h"

#include "BipedGenerator.h"
#include "JsonText.h"
#include "TwoBoneIK.h"
#include "JsonIn.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>

namespace KinetraTools {

using namespace CharacterMath;

namespace {

using Value = JsonIn::Value;
using Object = JsonIn::Object;

constexpr uint32_t kMaxFrames = 65535;

// Footstep and plant user data: which foot.
constexpr uint32_t kLeft = 0;
constexpr uint32_t kRight = 1;

Vec3 readVec3(const Value& v)
{
    const std::vector<float> f = v.floats(3);
    return f.size() == 3 ? Vec3{f[0], f[1], f[2]} : Vec3{};
}

int32_t readJoint(const Value& v, const BipedDescription& rig)
{
    const std::string name = v.string();
    const int32_t joint = rig.findJoint(name);
    if (v.in().ok() && joint < 0)
        v.in().fail(v.path(), "no joint is named \"" + name + "\"");
    return joint;
}

uint32_t framesFor(double seconds, double frequency, const Value& where)
{
    const double frames = std::round(seconds * frequency) + 1;
    if (where.in().ok() && !(frames >= 2 && frames <= kMaxFrames))
        where.in().fail(where.path(), "the clip lasts 2 to 65535 frames");
    return static_cast<uint32_t>(std::clamp(frames, 2.0, double(kMaxFrames)));
}

void setWorldRotation(const BipedDescription& rig, std::vector<Quat>& local, const std::vector<Quat>& world,
                      int32_t joint, Quat wanted)
{
    const int32_t parent = rig.joints[size_t(joint)].parent;
    local[size_t(joint)] = normalised(parent >= 0 ? conjugate(world[size_t(parent)]) * wanted : wanted);
}

// Solves one limb's IK on a frame and writes the new local rotations;
// `weight` blends from the frame's pose (0) to the solution (1). The end
// keeps its world rotation, turned `endTurn` radians about the vertical (a
// planted foot keeps the heading it landed with while the body turns).
void reachOnFrame(const BipedDescription& rig, MotionClip& clip, uint32_t frame, int32_t root, int32_t mid,
                  int32_t end, Vec3 target, Vec3 pole, double weight, double endTurn = 0)
{
    std::vector<Vec3> positions;
    std::vector<Quat> rotations;
    clipFramePose(rig, clip, frame, positions, rotations);
    TwoBoneIKInput in;
    in.root = positions[size_t(root)];
    in.mid = positions[size_t(mid)];
    in.end = positions[size_t(end)];
    in.rootRotation = rotations[size_t(root)];
    in.midRotation = rotations[size_t(mid)];
    in.target = target;
    in.pole = pole;
    const TwoBoneIKOutput out = solveTwoBoneIK(in);
    std::vector<Quat>& local = clip.rotations[frame];
    const Quat oldRoot = local[size_t(root)], oldMid = local[size_t(mid)];
    const Quat endWorld =
        endTurn != 0 ? normalised(axisAngle({0, 1, 0}, endTurn) * rotations[size_t(end)]) : rotations[size_t(end)];
    setWorldRotation(rig, local, rotations, root, out.rootRotation);
    // The mid joint's parent chain now starts from the new root rotation.
    std::vector<Quat> world = rotations;
    world[size_t(root)] = out.rootRotation;
    // Recompute the world rotations between root and mid (usually none).
    {
        std::vector<int32_t> chain;
        for (int32_t j = rig.joints[size_t(mid)].parent; j != root && j >= 0; j = rig.joints[size_t(j)].parent)
            chain.push_back(j);
        for (auto j = chain.rbegin(); j != chain.rend(); ++j)
            world[size_t(*j)] = normalised(world[size_t(rig.joints[size_t(*j)].parent)] * local[size_t(*j)]);
    }
    setWorldRotation(rig, local, world, mid, out.midRotation);
    world[size_t(mid)] = out.midRotation;
    // The end keeps its world rotation (a hand or foot holds its attitude).
    {
        std::vector<int32_t> chain;
        for (int32_t j = rig.joints[size_t(end)].parent; j != mid && j >= 0; j = rig.joints[size_t(j)].parent)
            chain.push_back(j);
        for (auto j = chain.rbegin(); j != chain.rend(); ++j)
            world[size_t(*j)] = normalised(world[size_t(rig.joints[size_t(*j)].parent)] * local[size_t(*j)]);
        setWorldRotation(rig, local, world, end, endWorld);
    }
    if (weight < 1)
    {
        const Quat newRoot = local[size_t(root)], newMid = local[size_t(mid)];
        local[size_t(root)] = slerp(oldRoot, newRoot, weight);
        local[size_t(mid)] = slerp(oldMid, newMid, weight);
    }
}

// ---- key poses ----

// A POSE: Euler rotations off the bind pose by joint name.
bool readRotations(const BipedDescription& rig, const Value& v, std::map<int32_t, Quat>& out)
{
    Object joints = v.object();
    for (const std::string& name : joints.keys())
    {
        const Value angles = joints[name.c_str()];
        const int32_t joint = rig.findJoint(name);
        if (v.in().ok() && joint < 0)
            return v.in().fail(angles.path(), "no joint is named \"" + name + "\"");
        out[joint] = fromEuler(readVec3(angles));
    }
    joints.done();
    return v.in().ok();
}

struct KeyPose
{
    double time = 0;
    std::map<int32_t, Quat> joints;
    std::map<int32_t, Vec3> offsets; // joints moved off their bind positions
    Vec3 rootOffset;
    Vec3 trajectory;
    bool linear = false; // reached from the pose before at a steady rate, not eased
};

bool keyPoseClip(const BipedDescription& rig, const Value& v, double frequency, MotionClip& clip)
{
    std::vector<KeyPose> poses;
    for (size_t i = 0; i < v.size() && v.in().ok(); ++i)
    {
        Object p = v.at(i).object();
        KeyPose pose;
        pose.time = p["time"].f32();
        if (p.has("joints") && !readRotations(rig, p["joints"], pose.joints))
            return false;
        if (p.has("offsets"))
        {
            Object offsets = p["offsets"].object();
            for (const std::string& name : offsets.keys())
            {
                const Value offset = offsets[name.c_str()];
                const int32_t joint = rig.findJoint(name);
                if (v.in().ok() && joint < 0)
                    return v.in().fail(offset.path(), "no joint is named \"" + name + "\"");
                if (v.in().ok() && (joint == rig.root || joint == rig.trajectory))
                    return v.in().fail(offset.path(), "the root and the trajectory move by rootOffset and trajectory");
                pose.offsets[joint] = readVec3(offset);
            }
            offsets.done();
        }
        if (p.has("rootOffset"))
            pose.rootOffset = readVec3(p["rootOffset"]);
        if (p.has("trajectory"))
            pose.trajectory = readVec3(p["trajectory"]);
        if (p.has("ease"))
        {
            const std::string ease = p["ease"].string();
            if (v.in().ok() && ease != "smooth" && ease != "linear")
                return v.in().fail(p["ease"].path(), "\"smooth\" or \"linear\"");
            pose.linear = ease == "linear";
        }
        p.done();
        if (v.in().ok() && ((i == 0 && pose.time != 0) || (i > 0 && !(pose.time > poses.back().time))))
            return v.in().fail(p["time"].path(), "key poses start at time 0 and rise");
        poses.push_back(std::move(pose));
    }
    if (!v.in().ok())
        return false;
    if (poses.size() < 2)
        return v.in().fail(v.path(), "at least two key poses");
    const uint32_t frames = framesFor(poses.back().time, frequency, v);
    if (!v.in().ok())
        return false;
    clip = bindPoseClip(rig, frames, frequency);
    size_t segment = 0;
    for (uint32_t f = 0; f < frames; ++f)
    {
        const double t = f / frequency;
        while (segment + 2 < poses.size() && t >= poses[segment + 1].time)
            ++segment;
        const KeyPose& a = poses[segment];
        const KeyPose& b = poses[segment + 1];
        const double along = (t - a.time) / (b.time - a.time);
        const double u = b.linear ? std::clamp(along, 0.0, 1.0) : smoothStep(along);
        for (size_t j = 0; j < rig.joints.size(); ++j)
        {
            const auto ja = a.joints.find(int32_t(j));
            const auto jb = b.joints.find(int32_t(j));
            const Quat qa = ja != a.joints.end() ? ja->second : Quat{};
            const Quat qb = jb != b.joints.end() ? jb->second : Quat{};
            clip.rotations[f][j] = normalised(rig.joints[j].rotation * slerp(qa, qb, u));
            const auto oa = a.offsets.find(int32_t(j));
            const auto ob = b.offsets.find(int32_t(j));
            if (oa != a.offsets.end() || ob != b.offsets.end())
                clip.positions[f][j] = rig.joints[j].offset + lerp(oa != a.offsets.end() ? oa->second : Vec3{},
                                                                   ob != b.offsets.end() ? ob->second : Vec3{}, u);
        }
        clip.positions[f][size_t(rig.root)] = rig.joints[size_t(rig.root)].offset + lerp(a.rootOffset, b.rootOffset, u);
        if (rig.trajectory != rig.root)
            clip.positions[f][size_t(rig.trajectory)] =
                rig.joints[size_t(rig.trajectory)].offset + lerp(a.trajectory, b.trajectory, u);
    }
    return true;
}

// ---- gait ----

struct GaitSettings
{
    double stride = 0;   // metres per step
    uint32_t steps = 2;  // steps per loop, even
    double stepTime = 0; // seconds per step
    double stance = 0;   // fraction of a foot's cycle on the ground
    double lift = 0;     // swing foot height, metres
    double bob = 0;      // pelvis rise and fall, metres
    double armSwing = 0; // radians
    double turnRadius = 0; // metres; positive turns left (towards +x), 0 straight
};

// The legs a stepping motion moves by IK, and their length.
struct Legs
{
    int32_t joints[2][3]; // left, right: upLeg, knee, ankle
    double length = 0;
    std::vector<Vec3> bindPositions;
    std::vector<Quat> bindRotations;
};

bool findLegs(const BipedDescription& rig, const Value& where, const char* what, Legs& out)
{
    const char* legNames[2][3] = {{"lf_upLeg", "lf_knee", "lf_ankle"}, {"rt_upLeg", "rt_knee", "rt_ankle"}};
    for (int s = 0; s < 2; ++s)
        for (int k = 0; k < 3; ++k)
        {
            out.joints[s][k] = rig.findJoint(legNames[s][k]);
            if (out.joints[s][k] < 0)
                return where.in().ok() ? where.in().fail(where.path(), std::string(what) + " needs the joint \"" +
                                                                           legNames[s][k] + "\"")
                                       : false;
        }
    rig.bindWorld(out.bindPositions, out.bindRotations);
    const Vec3* p = out.bindPositions.data();
    out.length = length(p[size_t(out.joints[0][1])] - p[size_t(out.joints[0][0])]) +
                 length(p[size_t(out.joints[0][2])] - p[size_t(out.joints[0][1])]);
    return true;
}

// The body a stepping motion carries over its legs: the upper body's pose
// (a lean, the arms up) and how much lower the hips go than the steps need,
// the legs bending deeper over the same plants. A gait holds its start; a
// footwork eases from its start to its end over the clip.
struct CarriedPose
{
    std::map<int32_t, Quat> from, to;
    double crouchFrom = 0, crouchTo = 0;

    // The pose `u` (0 to 1) of the way from the start to the end onto the
    // frame; the crouch there.
    double applyOn(const BipedDescription& rig, MotionClip& clip, uint32_t frame, double u) const
    {
        for (const auto& [joint, q] : from)
        {
            const auto end = to.find(joint);
            clip.rotations[frame][size_t(joint)] =
                normalised(rig.joints[size_t(joint)].rotation * slerp(q, end != to.end() ? end->second : q, u));
        }
        for (const auto& [joint, q] : to)
            if (!from.count(joint))
                clip.rotations[frame][size_t(joint)] = normalised(rig.joints[size_t(joint)].rotation * slerp(Quat{}, q, u));
        return crouchFrom + (crouchTo - crouchFrom) * u;
    }
};

// `pose` and `crouch`, and with `ends` also `endPose` and `endCrouch` (the
// end's default is the start's).
bool readCarriedPose(const BipedDescription& rig, const Value& v, Object& o, bool ends, CarriedPose& out)
{
    if (o.has("pose") && !readRotations(rig, o["pose"], out.from))
        return false;
    if (o.has("crouch"))
        out.crouchFrom = o["crouch"].f32();
    out.to = out.from;
    out.crouchTo = out.crouchFrom;
    if (ends && o.has("endPose"))
    {
        out.to.clear();
        if (!readRotations(rig, o["endPose"], out.to))
            return false;
    }
    if (ends && o.has("endCrouch"))
        out.crouchTo = o["endCrouch"].f32();
    if (v.in().ok() && !(out.crouchFrom >= 0 && out.crouchFrom <= 0.5 && out.crouchTo >= 0 && out.crouchTo <= 0.5))
        return v.in().fail(o.path(), "a crouch of 0 to 0.5 m");
    return v.in().ok();
}

// A gait kind's settings for legs of that length; false for an unknown kind.
bool gaitDefaults(const std::string& kind, double legLength, GaitSettings& g)
{
    if (kind == "walk")
        g = {0.55 * legLength, 2, 0.5, 0.62, 0.1 * legLength, 0.02 * legLength, 0.35};
    else if (kind == "jog")
        g = {0.9 * legLength, 2, 0.36, 0.42, 0.18 * legLength, 0.04 * legLength, 0.6};
    else if (kind == "run")
        g = {1.25 * legLength, 2, 0.3, 0.34, 0.24 * legLength, 0.05 * legLength, 0.8};
    else
        return false;
    return true;
}

// Frames of one foot's cycle (two steps): whole and even, so both contacts
// fall on frames.
double cycleFramesOf(double stepTime, double frequency)
{
    const double frames = std::round(2 * stepTime * frequency);
    return frames + std::fmod(frames, 2.0);
}

bool gaitClip(const BipedDescription& rig, const Value& v, double frequency, MotionClip& clip)
{
    Object o = v.object();
    const std::string kind = o["kind"].string();
    Legs legSet;
    if (!findLegs(rig, v, "a gait", legSet))
        return false;
    const auto& legs = legSet.joints;
    const std::vector<Vec3>& bindPositions = legSet.bindPositions;
    const double legLength = legSet.length;
    GaitSettings g;
    if (!gaitDefaults(kind, legLength, g) && v.in().ok())
        return v.in().fail(o["kind"].path(), "\"walk\", \"jog\" or \"run\"");
    if (o.has("stride"))
        g.stride = o["stride"].f32();
    if (o.has("steps"))
        g.steps = o["steps"].u32(64);
    if (o.has("stepTime"))
        g.stepTime = o["stepTime"].f32();
    if (o.has("stance"))
        g.stance = o["stance"].f32();
    if (o.has("lift"))
        g.lift = o["lift"].f32();
    if (o.has("bob"))
        g.bob = o["bob"].f32();
    if (o.has("armSwing"))
        g.armSwing = o["armSwing"].f32();
    if (o.has("turnRadius"))
        g.turnRadius = o["turnRadius"].f32();
    CarriedPose carried;
    if (!readCarriedPose(rig, v, o, false, carried))
        return false;
    o.done();
    if (!v.in().ok())
        return false;
    if (g.steps < 2 || g.steps % 2)
        return v.in().fail(o["steps"].path(), "an even number of steps, at least 2");
    if (!(g.stride > 0) || !(g.stepTime > 0) || !(g.stance > 0 && g.stance < 1) || g.lift < 0 || g.bob < 0)
        return v.in().fail(o.path(), "stride and step time above 0, stance inside (0, 1), lift and bob not negative");
    // Each foot's cycle is two steps; it must hold a whole, even number of
    // frames so both contacts fall on frames.
    const double stepFrames = cycleFramesOf(g.stepTime, frequency);
    if (!(stepFrames <= kMaxFrames))
        return v.in().fail(o.path(), "the clip lasts 2 to 65535 frames");
    const uint32_t cycleFrames = static_cast<uint32_t>(stepFrames);
    if (cycleFrames < 4)
        return v.in().fail(o.path(), "a step lasts at least two frames");
    const uint32_t cycles = g.steps / 2;
    if (uint64_t(cycles) * cycleFrames + 1 > kMaxFrames)
        return v.in().fail(o.path(), "the clip lasts 2 to 65535 frames");
    const uint32_t frames = cycles * cycleFrames + 1;
    const double cycleTime = cycleFrames / frequency;
    const double speed = 2 * g.stride / cycleTime;
    if (g.turnRadius != 0 && !(std::fabs(g.turnRadius) >= legLength))
        return v.in().fail(o["turnRadius"].path(), "0 (straight) or at least the leg length");
    const double turnRate = g.turnRadius != 0 ? speed / g.turnRadius : 0.0; // rad/s about +y
    // While a foot is down the body passes over it; the outer foot of a turn
    // sweeps furthest, and the pelvis drops so the legs reach both ends.
    double halfSweep = speed * g.stance * cycleTime * 0.5;
    const double sideways = std::fabs(bindPositions[size_t(legs[0][2])].x - bindPositions[size_t(rig.trajectory)].x);
    if (g.turnRadius != 0)
        halfSweep *= 1 + sideways / std::fabs(g.turnRadius);
    if (!(halfSweep < 0.95 * legLength))
        return v.in().fail(o.path(), "the stride is longer than the legs reach");
    const double pelvisDrop = legLength - std::sqrt(std::max(0.0, std::pow(0.96 * legLength, 2) - halfSweep * halfSweep));

    // The trajectory: along an arc (or straight on) at the gait's speed.
    const Vec3 trajectoryBind = rig.joints[size_t(rig.trajectory)].offset;
    auto heading = [&](double t) { return axisAngle({0, 1, 0}, turnRate * t); };
    auto trajectoryAt = [&](double t) {
        if (turnRate == 0)
            return trajectoryBind + Vec3{0, 0, speed * t};
        const double r = speed / turnRate;
        return trajectoryBind + Vec3{r * (1 - std::cos(turnRate * t)), 0, r * std::sin(turnRate * t)};
    };
    // Where a foot plants for the stance that starts at `contact` seconds: under
    // its hip at the middle of that stance.
    const double stanceTime = g.stance * cycleTime;
    auto plantAt = [&](int s, double contact) {
        const double middle = contact + stanceTime * 0.5;
        const Vec3 home = bindPositions[size_t(legs[s][2])] - bindPositions[size_t(rig.trajectory)];
        return trajectoryAt(middle) + rotate(heading(middle), home);
    };

    clip = bindPoseClip(rig, frames, frequency);
    const int32_t arms[2] = {rig.findJoint("lf_upArm"), rig.findJoint("rt_upArm")};
    for (uint32_t f = 0; f < frames; ++f)
    {
        const double phase = double(f % cycleFrames) / cycleFrames;
        const double t = f / frequency;
        clip.positions[f][size_t(rig.trajectory)] = trajectoryAt(t);
        clip.rotations[f][size_t(rig.trajectory)] =
            normalised(heading(t) * rig.joints[size_t(rig.trajectory)].rotation);
        const double crouch = carried.applyOn(rig, clip, f, 0);
        Vec3 hip = rig.joints[size_t(rig.root)].offset;
        hip.y += -pelvisDrop - crouch - g.bob * 0.5 * (1 + std::cos(4 * kPi * phase));
        clip.positions[f][size_t(rig.root)] = hip;
        for (int s = 0; s < 2; ++s)
        {
            // Frames since this foot's last contact, counted in whole frames so
            // contacts and lift-offs fall exactly on frames.
            const int64_t offset = s == 0 ? 0 : cycleFrames / 2;
            const int64_t since = ((int64_t(f) - offset) % cycleFrames + cycleFrames) % cycleFrames;
            const double contact = double(int64_t(f) - since) / frequency;
            const double footPhase = double(since) / cycleFrames;
            Vec3 target = plantAt(s, contact);
            if (footPhase > g.stance)
            {
                // Swing: from this plant to the next, eased so the foot leaves
                // and lands at rest, lifted on the way.
                const double u = (footPhase - g.stance) / (1 - g.stance);
                target = lerp(target, plantAt(s, contact + cycleTime), smoothStep(u));
                target.y += g.lift * std::sin(kPi * u);
            }
            reachOnFrame(rig, clip, f, legs[s][0], legs[s][1], legs[s][2], target, rotate(heading(t), {0, 0, 1}), 1.0);
            // Arms swing against the legs.
            if (arms[s] >= 0)
                clip.rotations[f][size_t(arms[s])] =
                    normalised(clip.rotations[f][size_t(arms[s])] *
                               axisAngle({1, 0, 0}, g.armSwing * std::cos(2 * kPi * footPhase)));
        }
    }
    // Footsteps at contact frames; plants from contact to lift-off.
    MotionTrack steps{"Footsteps", false, 1, 0, {}};
    MotionTrack plants[2] = {{"LeftFootPlant", true, 2, kLeft, {}}, {"RightFootPlant", true, 3, kRight, {}}};
    // Whole frames on the ground: the frame after the last one is already in the swing.
    const uint32_t stanceFrames = static_cast<uint32_t>(std::floor(g.stance * cycleFrames + 1e-9));
    for (uint32_t c = 0; c < cycles; ++c)
        for (uint32_t s = 0; s < 2; ++s)
        {
            const uint32_t contact = c * cycleFrames + s * cycleFrames / 2;
            steps.events.push_back({contact, 0, s});
            const uint32_t end = contact + stanceFrames;
            if (end <= frames - 1)
                plants[s].events.push_back({contact, stanceFrames, s});
            else
            {
                plants[s].events.push_back({0, end - (frames - 1), s});
                plants[s].events.push_back({contact, frames - 1 - contact, s});
            }
        }
    for (MotionTrack& t : plants)
        std::sort(t.events.begin(), t.events.end(), [](const auto& a, const auto& b) { return a.frame < b.frame; });
    std::sort(steps.events.begin(), steps.events.end(), [](const auto& a, const auto& b) { return a.frame < b.frame; });
    clip.tracks = {steps, plants[0], plants[1]};
    return true;
}

// ---- footwork ----

// The steps between standing and a gait, or on the spot: a turn stepped
// round (and a step to a side), a walk's or jog's start and stop, and a
// jog's cut turn. Each move kind has its schedule of steps; the clip takes
// the move's turn and lead foot.
struct FootStep
{
    int foot = 0;     // kLeft or kRight
    double lift = 0;  // seconds; before 0 when the foot is in the air as the clip starts
    double land = 0;
};

struct Footwork
{
    std::string gait;       // the gait the steps move like: "walk" or "jog"
    bool fromGait = false;  // starts moving at the gait's speed, else standing
    bool toGait = false;    // ends moving at the gait's speed, else standing
    std::vector<FootStep> steps;
    double motionEnd = 0;   // the trajectory's turn, travel and speed change are done
    double duration = 0;
    double motionStart = 0; // they begin (a standing body first shifts its weight)
};

// Above this turn (radians) a turn takes three steps: in two, the lead
// foot's one step round by a half turn lands it where the other foot still
// stands, and stepping a half turn round in one step each way across, a
// foot swings round more than it lifts and the body slides on its feet.
constexpr double kThreeStepTurn = 0.8 * kPi;

// The schedule of a move kind with step time `t`, the lead foot stepping
// first (or planting first in a stride under way); `turn` is the move's
// turn (radians).
bool footworkSchedule(const std::string& move, int lead, double t, double turn, Footwork& out)
{
    const int other = lead == kLeft ? kRight : kLeft;
    // A standing body shifts its weight before it lifts a foot, as long as a
    // blend into the move takes.
    const double shift = 0.2;
    if (move == "turn" && std::fabs(turn) > kThreeStepTurn)
        out = {"walk", false, false,
               {{lead, shift, shift + t}, {other, shift + t, shift + 2 * t}, {lead, shift + 2 * t, shift + 3 * t}},
               shift + 3 * t, shift + 3 * t + 0.25};
    else if (move == "turn")
        out = {"walk", false, false, {{lead, shift, shift + t}, {other, shift + t, shift + 2 * t}}, shift + 2 * t,
               shift + 2 * t + 0.25};
    else if (move == "walkStart")
        out = {"walk", false, true, {{lead, shift, shift + t}, {other, shift + t, shift + 2 * t}}, shift + 2 * t,
               shift + 2 * t};
    else if (move == "walkStop")
        out = {"walk", true, false, {{lead, 0, t}, {other, t, 2 * t}}, 2 * t, 2 * t + 0.25};
    else if (move == "jogStart")
        out = {"jog", false, true,
               {{lead, shift, shift + t}, {other, shift + t, shift + 2 * t}, {lead, shift + 2 * t, shift + 3 * t}},
               shift + 3 * t, shift + 3 * t};
    else if (move == "jogStop")
        // The lead foot lands braking as the clip starts and holds; the other
        // comes down beside it.
        out = {"jog", true, false, {{lead, -0.5 * t, 0}, {other, -0.25 * t, t}}, t, t + 0.4};
    else if (move == "cutTurn")
        // Planted on the lead foot, the body turns over it, the other foot
        // takes the new way and the lead foot follows.
        out = {"jog", true, true, {{lead, -0.5 * t, 0}, {other, -0.25 * t, t}, {lead, t, 2 * t}}, 2 * t, 2 * t};
    else
        return false;
    // A standing body turns and sets off once its weight is shifted; a cut
    // turn once the blend into it is done, so none of the turn is lost in it.
    if (!out.fromGait || move == "cutTurn")
        out.motionStart = shift;
    return true;
}

bool footworkClip(const BipedDescription& rig, const Value& v, double frequency, MotionClip& clip)
{
    Object o = v.object();
    const std::string move = o["move"].string();
    const std::string leadName = o["lead"].string();
    const double turn = o.has("turn") ? o["turn"].f32() : 0.0;
    const double direction = o.has("direction") ? o["direction"].f32() : 0.0;
    const double distance = o.has("distance") ? o["distance"].f32() : 0.0;
    const double stepTime = o.has("stepTime") ? o["stepTime"].f32() : 0.35;
    const bool holds = o.has("hold");
    const double hold = holds ? o["hold"].f32() : 0.0;
    bool markup = false;
    MotionTrack markupTrack{"FootstepMarkup", false, 0, 0, {}};
    uint32_t markupUser = 0;
    if (o.has("footstepMarkup"))
    {
        Object m = o["footstepMarkup"].object();
        markupTrack.userData = m["userData"].u32();
        markupTrack.runtimeID = m["runtimeID"].u32();
        markupUser = m["eventUserData"].u32();
        m.done();
        markup = true;
    }
    Legs legSet;
    if (!findLegs(rig, v, "footwork", legSet))
        return false;
    CarriedPose carried;
    if (!readCarriedPose(rig, v, o, true, carried))
        return false;
    o.done();
    if (!v.in().ok())
        return false;
    if (leadName != "left" && leadName != "right")
        return v.in().fail(o["lead"].path(), "\"left\" or \"right\"");
    if (!(stepTime >= 0.1 && stepTime <= 2))
        return v.in().fail(o["stepTime"].path(), "0.1 to 2 seconds");
    if (!(std::fabs(turn) <= kPi + 1e-6))
        return v.in().fail(o["turn"].path(), "-pi to pi");
    if (!(distance >= 0 && distance <= legSet.length))
        return v.in().fail(o["distance"].path(), "0 to the leg length");
    Footwork w;
    if (!footworkSchedule(move, leadName == "left" ? kLeft : kRight, stepTime, turn, w))
        return v.in().fail(o["move"].path(),
                           "\"turn\", \"walkStart\", \"walkStop\", \"jogStart\", \"jogStop\" or \"cutTurn\"");
    if (distance > 0 && move != "turn")
        return v.in().fail(o["distance"].path(), "only a turn steps to a side");
    // How long a move that ends standing stands still after its last step.
    if (holds && w.toGait)
        return v.in().fail(o["hold"].path(), "only a move that ends standing holds still");
    if (holds && !(hold >= 0.1 && hold <= 2))
        return v.in().fail(o["hold"].path(), "0.1 to 2 seconds");
    if (holds)
        w.duration = w.motionEnd + hold;
    // Lift-offs and contacts fall on frames.
    auto onFrame = [&](double t) { return std::round(t * frequency) / frequency; };
    for (FootStep& step : w.steps)
    {
        step.lift = onFrame(step.lift);
        step.land = onFrame(step.land);
    }
    w.motionEnd = onFrame(w.motionEnd);
    w.motionStart = onFrame(w.motionStart);
    w.duration = onFrame(w.duration);
    const uint32_t frames = framesFor(w.duration, frequency, v);
    if (!v.in().ok())
        return false;

    const auto& legs = legSet.joints;
    const std::vector<Vec3>& bind = legSet.bindPositions;
    GaitSettings g;
    gaitDefaults(w.gait, legSet.length, g);
    const double speed = 2 * g.stride / (cycleFramesOf(g.stepTime, frequency) / frequency);
    const double v0 = w.fromGait ? speed : 0.0;
    const double v1 = w.toGait ? speed : 0.0;
    const double stanceTime = 2 * g.stepTime * g.stance;

    // The trajectory: the heading eases round by the turn, the speed eases
    // from the start's to the end's along the heading, and a step to a side
    // eases the body that far in its direction from the start's heading; all
    // done by the motion's end, and carried on at the end's speed after it
    // (and before the start at the start's) for feet planted out there.
    const Vec3 trajectoryBind = rig.joints[size_t(rig.trajectory)].offset;
    const Vec3 aside{std::sin(direction), 0, std::cos(direction)};
    const double m0 = w.motionStart, m = w.motionEnd - m0;
    auto progress = [&](double t) { return smoothStep(std::clamp((t - m0) / m, 0.0, 1.0)); };
    auto headingAt = [&](double t) { return turn * progress(t); };
    auto forwardAt = [&](double t) {
        const double h = headingAt(t);
        return Vec3{std::sin(h), 0, std::cos(h)};
    };
    // Travel along the heading, integrated finely over the motion.
    const uint32_t substeps = 256;
    std::vector<Vec3> travel(substeps + 1);
    for (uint32_t i = 1; i <= substeps; ++i)
    {
        const double t = m0 + m * (i - 0.5) / substeps;
        travel[i] = travel[i - 1] + forwardAt(t) * ((v0 + (v1 - v0) * progress(t)) * m / substeps);
    }
    auto trajectoryAt = [&](double t) {
        if (t <= m0)
            return trajectoryBind + Vec3{0, 0, v0 * (t - m0)};
        if (t >= m0 + m)
            return trajectoryBind + travel[substeps] + aside * distance + forwardAt(t) * (v1 * (t - m0 - m));
        const double x = (t - m0) / m * substeps;
        const uint32_t i = std::min<uint32_t>(uint32_t(x), substeps - 1);
        return trajectoryBind + lerp(travel[i], travel[i + 1], x - i) + aside * (distance * progress(t));
    };

    // Each foot's stances: between its steps, and before its first and
    // after its last. A stance plants the foot under its hip at the stance's
    // middle; the first stance of a standing start where the body stands,
    // the last of a stop where the body comes to stand.
    struct Stance
    {
        int foot;
        double from, to; // seconds, unbounded at the clip's ends
        Vec3 at;
        double heading;
    };
    constexpr double kOpen = 1e9;
    std::vector<Stance> stances;
    for (int s = 0; s < 2; ++s)
    {
        double from = -kOpen;
        std::vector<FootStep> own;
        for (const FootStep& step : w.steps)
            if (step.foot == s)
                own.push_back(step);
        for (size_t k = 0; k <= own.size(); ++k)
        {
            const double to = k < own.size() ? own[k].lift : kOpen;
            double when;
            if (from == -kOpen && !w.fromGait)
                when = 0;
            else if (to == kOpen && !w.toGait)
                when = w.duration;
            else
            {
                const double a = from == -kOpen ? to - stanceTime : from;
                const double b = to == kOpen ? from + stanceTime : to;
                when = 0.5 * (a + b);
            }
            const Vec3 home = bind[size_t(legs[s][2])] - bind[size_t(rig.trajectory)];
            stances.push_back({s, from, to, trajectoryAt(when) + rotate(axisAngle({0, 1, 0}, headingAt(when)), home),
                               headingAt(when)});
            if (k < own.size())
                from = own[k].land;
        }
    }
    // Where a foot is at a time, and the heading it holds: planted, or on
    // its way between two plants, lifted.
    auto footAt = [&](int s, double t, double& outHeading) {
        const Stance* before = nullptr;
        for (const Stance& st : stances)
        {
            if (st.foot != s)
                continue;
            if (t >= st.from && t <= st.to)
            {
                outHeading = st.heading;
                return st.at;
            }
            if (st.to < t)
                before = &st;
            else if (before)
            {
                const double u = (t - before->to) / (st.from - before->to);
                outHeading = before->heading + (st.heading - before->heading) * smoothStep(u);
                Vec3 p = lerp(before->at, st.at, smoothStep(u));
                p.y += g.lift * std::sin(kPi * u);
                return p;
            }
        }
        outHeading = headingAt(t);
        return trajectoryAt(t);
    };

    clip = bindPoseClip(rig, frames, frequency);
    const int32_t arms[2] = {rig.findJoint("lf_upArm"), rig.findJoint("rt_upArm")};
    // The hips drop as far as the farther-reaching leg needs to reach its
    // foot, smoothed so the drop never falls short of any frame's need.
    std::vector<double> need(frames, 0.0);
    std::vector<std::array<Vec3, 2>> targets(frames);
    std::vector<std::array<double, 2>> footHeadings(frames);
    for (uint32_t f = 0; f < frames; ++f)
    {
        const double t = f / frequency;
        clip.positions[f][size_t(rig.trajectory)] = trajectoryAt(t);
        clip.rotations[f][size_t(rig.trajectory)] =
            normalised(axisAngle({0, 1, 0}, headingAt(t)) * rig.joints[size_t(rig.trajectory)].rotation);
        std::vector<Vec3> positions;
        std::vector<Quat> rotations;
        clipFramePose(rig, clip, f, positions, rotations);
        for (int s = 0; s < 2; ++s)
        {
            targets[f][size_t(s)] = footAt(s, t, footHeadings[f][size_t(s)]);
            const Vec3 d = targets[f][size_t(s)] - positions[size_t(legs[s][0])];
            const double across = std::sqrt(d.x * d.x + d.z * d.z);
            // As far as the leg reaches standing: a body at rest on its feet
            // keeps its hips where they stand.
            const double reach = length(bind[size_t(legs[s][2])] - bind[size_t(legs[s][0])]);
            const double height = -d.y;
            const double lowest = across < reach ? std::sqrt(reach * reach - across * across) : 0.0;
            need[f] = std::max(need[f], std::max(0.0, height - lowest));
        }
    }
    const int32_t r = 2;
    std::vector<double> widest(frames, 0.0), drop(frames, 0.0);
    for (int32_t f = 0; f < int32_t(frames); ++f)
        for (int32_t k = std::max(0, f - 2 * r); k <= std::min(int32_t(frames) - 1, f + 2 * r); ++k)
            widest[size_t(f)] = std::max(widest[size_t(f)], need[size_t(k)]);
    for (int32_t f = 0; f < int32_t(frames); ++f)
    {
        double sum = 0;
        int32_t n = 0;
        for (int32_t k = f - r; k <= f + r; ++k, ++n)
            sum += widest[size_t(std::clamp(k, 0, int32_t(frames) - 1))];
        drop[size_t(f)] = sum / n;
    }
    for (uint32_t f = 0; f < frames; ++f)
    {
        const double t = f / frequency;
        // The body comes into its end's carriage by halfway through the
        // stillness the steps end in, and holds it.
        const double crouch = carried.applyOn(rig, clip, f, smoothStep(t / (0.5 * (w.motionEnd + w.duration))));
        Vec3 hip = rig.joints[size_t(rig.root)].offset;
        hip.y -= drop[f] + crouch;
        clip.positions[f][size_t(rig.root)] = hip;
        const Quat heading = axisAngle({0, 1, 0}, headingAt(t));
        for (int s = 0; s < 2; ++s)
        {
            reachOnFrame(rig, clip, f, legs[s][0], legs[s][1], legs[s][2], targets[f][size_t(s)],
                         rotate(heading, {0, 0, 1}), 1.0, footHeadings[f][size_t(s)] - headingAt(t));
            // Arms swing against the legs: forward as the other foot is ahead.
            if (arms[s] >= 0)
            {
                const Vec3 ahead = rotate(conjugate(heading), targets[f][size_t(s)] - trajectoryAt(t));
                const Vec3 home = bind[size_t(legs[s][2])] - bind[size_t(rig.trajectory)];
                const double swing = std::clamp((ahead.z - home.z) / (0.5 * g.stride), -1.0, 1.0);
                clip.rotations[f][size_t(arms[s])] =
                    normalised(clip.rotations[f][size_t(arms[s])] * axisAngle({1, 0, 0}, g.armSwing * swing));
            }
        }
    }

    // Footsteps where a foot comes down; one foot-plant track over both feet,
    // a plant an event in the order they begin (the ones under way as the
    // clip starts first).
    auto frameOf = [&](double t) {
        return static_cast<uint32_t>(std::clamp(std::lround(t * frequency), 0L, long(frames - 1)));
    };
    MotionTrack steps{"Footsteps", false, 1, 0, {}};
    for (const FootStep& step : w.steps)
        if (step.land >= 0)
            steps.events.push_back({frameOf(step.land), 0, uint32_t(step.foot)});
    MotionTrack plants{"Footplant", true, 2, 0, {}};
    for (const Stance& st : stances)
        if (st.to > 0 && st.from <= w.duration)
        {
            const uint32_t from = frameOf(st.from), to = frameOf(st.to);
            plants.events.push_back({from, to - from, uint32_t(st.foot), true});
        }
    auto byFrame = [](const MotionTrack::Event& a, const MotionTrack::Event& b) {
        return a.frame != b.frame ? a.frame < b.frame : a.userData < b.userData;
    };
    std::sort(steps.events.begin(), steps.events.end(), byFrame);
    std::sort(plants.events.begin(), plants.events.end(), byFrame);
    clip.tracks = {steps, plants};
    if (markup)
    {
        for (const MotionTrack::Event& e : steps.events)
            markupTrack.events.push_back({e.frame, 0, markupUser});
        clip.tracks.push_back(markupTrack);
    }
    return true;
}

// ---- reach ----

bool reachClip(const BipedDescription& rig, const Value& v, double frequency, MotionClip& clip)
{
    Object o = v.object();
    const int32_t root = readJoint(o["root"], rig);
    const int32_t mid = readJoint(o["mid"], rig);
    const int32_t end = readJoint(o["end"], rig);
    const Vec3 target = readVec3(o["target"]);
    const double time = o["time"].f32();
    const double duration = o["duration"].f32();
    Vec3 pole{0, 0, -1};
    if (o.has("pole"))
        pole = readVec3(o["pole"]);
    o.done();
    if (!v.in().ok())
        return false;
    // A chain root -> ... -> mid -> ... -> end.
    auto hangsBelow = [&](int32_t lower, int32_t upper) {
        for (int32_t j = rig.joints[size_t(lower)].parent; j >= 0; j = rig.joints[size_t(j)].parent)
            if (j == upper)
                return true;
        return false;
    };
    if (!hangsBelow(end, mid))
        return v.in().fail(o["end"].path(), "\"end\" is below \"mid\"");
    if (!hangsBelow(mid, root))
        return v.in().fail(o["mid"].path(), "\"mid\" is below \"root\"");
    if (!(time > 0) || !(duration >= time))
        return v.in().fail(o["time"].path(), "the reach time is above 0 and within the duration");
    const uint32_t frames = framesFor(duration, frequency, v);
    if (!v.in().ok())
        return false;
    clip = bindPoseClip(rig, frames, frequency);
    const uint32_t reachFrame = std::min<uint32_t>(frames - 1, static_cast<uint32_t>(std::round(time * frequency)));
    for (uint32_t f = 1; f < frames; ++f)
    {
        const double weight = f >= reachFrame ? 1.0 : smoothStep(double(f) / reachFrame);
        // The target is in character space; the clip's trajectory stays at its bind place.
        reachOnFrame(rig, clip, f, root, mid, end, target, pole, weight);
    }
    clip.tracks.push_back({"Reach", false, 4, 0, {{reachFrame, 0, 0}}});
    return true;
}

// ---- event tracks ----

// The head of an event track: its kind, its plain name (none of `taken`,
// the names `owner` already has), its user value and runtime ID.
bool readTrackHead(JsonIn& in, Object& t, const std::vector<std::string>& taken, const char* owner,
                   MotionTrack& track)
{
    const std::string kind = t["kind"].string();
    if (in.ok() && kind != "discrete" && kind != "duration")
        return in.fail(t["kind"].path(), "\"discrete\" or \"duration\"");
    track.duration = kind == "duration";
    track.name = t["name"].string();
    if (in.ok() && (track.name.empty() || track.name.find_first_of("/\\.") != std::string::npos))
        return in.fail(t["name"].path(), "a track name is plain, without a dot");
    for (const std::string& other : taken)
        if (in.ok() && other == track.name)
            return in.fail(t["name"].path(), std::string(owner) + " already has a track \"" + track.name + "\"");
    track.userData = t["userData"].u32();
    track.runtimeID = t["runtimeID"].u32();
    return in.ok();
}

// An event's own user value, when it names one.
void readEventUserData(Object& e, uint32_t& userData, bool& named)
{
    if (e.has("userData"))
    {
        userData = e["userData"].u32();
        named = true;
    }
}

// ---- strikes ----

// A pose a strike is thrown from and comes back to: a guard, a crouch on a
// trampoline's bed.
struct StrikePose
{
    std::map<int32_t, Quat> joints;
    Vec3 rootOffset;
};

// The moments of a strike: the limb drawn back (windup), meeting its target
// (contact), held there until it draws back (recover), and the clip's end.
enum class StrikePhase
{
    Start,
    Windup,
    Contact,
    Recover,
    End
};

// A track whose events fall at a strike's moments rather than at seconds, so
// one set of tracks serves every strike of a kind whatever its timing.
struct StrikeTrack
{
    struct Event
    {
        StrikePhase at = StrikePhase::Start;
        double offset = 0;
        bool untilPhase = false;
        StrikePhase until = StrikePhase::End;
        double length = 0;
        bool namedUserData = false;
        uint32_t userData = 0;
    };
    MotionTrack head; // kind, name, user value and runtime ID
    std::vector<Event> events;
};

struct StrikeLibrary
{
    std::map<std::string, StrikePose> poses;
    std::map<std::string, std::vector<StrikeTrack>> events;
};

bool readPhase(const Value& v, StrikePhase& out)
{
    static const std::pair<const char*, StrikePhase> kPhases[] = {{"start", StrikePhase::Start},
                                                                  {"windup", StrikePhase::Windup},
                                                                  {"contact", StrikePhase::Contact},
                                                                  {"recover", StrikePhase::Recover},
                                                                  {"end", StrikePhase::End}};
    const std::string name = v.string();
    for (const auto& [word, phase] : kPhases)
        if (name == word)
        {
            out = phase;
            return true;
        }
    return v.in().ok() && v.in().fail(v.path(), "\"start\", \"windup\", \"contact\", \"recover\" or \"end\"");
}

bool readStrikeLibrary(const BipedDescription& rig, JsonIn& in, Object& root, StrikeLibrary& out)
{
    if (root.has("strikePoses"))
    {
        Object poses = root["strikePoses"].object();
        for (const std::string& name : poses.keys())
        {
            Object p = poses[name.c_str()].object();
            StrikePose pose;
            if (p.has("joints") && !readRotations(rig, p["joints"], pose.joints))
                return false;
            if (p.has("rootOffset"))
                pose.rootOffset = readVec3(p["rootOffset"]);
            p.done();
            out.poses[name] = pose;
        }
        poses.done();
    }
    if (root.has("strikeEvents"))
    {
        Object sets = root["strikeEvents"].object();
        for (const std::string& name : sets.keys())
        {
            const Value list = sets[name.c_str()];
            std::vector<StrikeTrack>& tracks = out.events[name];
            for (size_t i = 0; i < list.size() && in.ok(); ++i)
            {
                Object t = list.at(i).object();
                StrikeTrack track;
                std::vector<std::string> taken;
                for (const StrikeTrack& other : tracks)
                    taken.push_back(other.head.name);
                if (!readTrackHead(in, t, taken, "the set", track.head))
                    return false;
                const Value events = t["events"];
                for (size_t k = 0; k < events.size() && in.ok(); ++k)
                {
                    Object e = events.at(k).object();
                    StrikeTrack::Event event;
                    readPhase(e["at"], event.at);
                    if (e.has("offset"))
                        event.offset = e["offset"].f32();
                    if (track.head.duration)
                    {
                        if (in.ok() && e.has("until") == e.has("length"))
                            return in.fail(e.path(), "a duration event lasts \"until\" a moment or for a \"length\"");
                        if (e.has("until"))
                        {
                            event.untilPhase = true;
                            readPhase(e["until"], event.until);
                        }
                        else
                            event.length = e["length"].f32();
                        if (in.ok() && event.length < 0)
                            return in.fail(e["length"].path(), "not negative");
                    }
                    readEventUserData(e, event.userData, event.namedUserData);
                    e.done();
                    track.events.push_back(event);
                }
                t.done();
                tracks.push_back(track);
            }
        }
        sets.done();
    }
    return in.ok();
}

// A limb's two-bone chain on one side, and the side's sign (+1 left, at +x).
struct StrikeChain
{
    int32_t root = -1, mid = -1, end = -1;
    double sign = 1;
};

// Where a strike's limb goes, in the trajectory's frame: drawn back to its
// chamber, then along a curve (a quadratic through `bend`) onto the target,
// and back from there to where it is drawn in (a guard's chamber).
struct StrikePath
{
    Vec3 chamber, bend, target, retract;
    Vec3 pole;
};

Vec3 quadratic(Vec3 a, Vec3 b, Vec3 c, double u)
{
    return a * ((1 - u) * (1 - u)) + b * (2 * u * (1 - u)) + c * (u * u);
}

// The path of a hand or foot strike from its limb's measures: a straight
// strike meets the target ahead of it, a hook comes round from the limb's own
// side onto the middle, a rising strike sweeps up from below to above the
// height it names, a downward one is raised ahead above it and drops onto
// it, a back strike drives behind, a side strike goes out to the limb's own
// side. Heights are the limb's: a hand's low is the belly, mid the
// shoulders, neck the throat, high the head; a foot's low the knees, mid the
// hips, high the chest.
StrikePath strikePath(Vec3 root, double limb, bool hand, const std::string& path, int height, double sign)
{
    const double side = std::fabs(root.x);
    double level;
    if (hand)
        level = root.y + (height == 0 ? -0.65 : height == 1 ? 0.0 : height == 3 ? 0.15 : 0.45) * limb;
    else
        level = root.y + (height == 0 ? -0.55 : height == 1 ? -0.15 : 0.45) * limb;
    const double reach = limb;
    // Ahead of the chain's root at the level, as far as the limb reaches.
    auto ahead = [&](double x, double y, double r) {
        const double dx = x - root.x, dy = y - root.y;
        return std::sqrt(std::max(r * r - dx * dx - dy * dy, 0.09 * limb * limb));
    };
    StrikePath p;
    p.pole = hand ? Vec3{0, -0.3, -1} : Vec3{0, 0, 1};
    p.chamber = hand ? Vec3{sign * side * 0.7, root.y - 0.35 * limb, 0.45 * limb}
                     : Vec3{sign * side, root.y - 0.6 * limb, 0.35 * limb};
    p.retract = p.chamber;
    const double x = sign * side * (hand ? 0.4 : 1.0);
    if (path == "hook")
    {
        const double across = -sign * 0.05 * limb;
        p.target = {across, level, ahead(across, level, 0.85 * limb)};
        p.bend = {sign * (side + 0.7 * limb), level, 0.5 * (p.chamber.z + p.target.z) + 0.1 * limb};
    }
    else if (path == "rising")
    {
        p.chamber = {x, level - 0.6 * limb, 0.45 * limb};
        p.target = {x, level + 0.45 * limb, 0.5 * limb};
        p.bend = {x, level - 0.1 * limb, 0.75 * limb};
    }
    else if (path == "down")
    {
        p.chamber = {x, level + 0.5 * limb, ahead(x, level + 0.5 * limb, reach)};
        p.target = {x, level, ahead(x, level, reach)};
        p.bend = {x, level + 0.5 * limb, p.target.z};
    }
    else if (path == "side")
    {
        // Out past the limb's own side, a little ahead: a hip opens no
        // further, so a side kick leans its foot out as well as forward.
        const double out = sign * (side + 0.55 * limb);
        p.target = {out, level, ahead(out, level, reach)};
        p.bend = {sign * side, level, 0.5 * (p.chamber.z + p.target.z)};
    }
    else if (path == "back")
    {
        p.chamber.z = -0.1 * limb;
        p.target = {x, level, -ahead(x, level, reach)};
        p.bend = (p.chamber + p.target) * 0.5;
        p.pole = {0, -1, 0};
    }
    else
    {
        p.target = {x, level, ahead(x, level, reach)};
        p.bend = (p.chamber + p.target) * 0.5;
    }
    return p;
}

bool strikeClip(const BipedDescription& rig, const Value& v, double frequency, const StrikeLibrary& library,
                MotionClip& clip)
{
    JsonIn& in = v.in();
    Object o = v.object();
    const std::string limb = o["limb"].string();
    const std::string side = o["side"].string();
    const std::string path = o.has("path") ? o["path"].string() : "straight";
    const std::string height = o.has("height") ? o["height"].string() : "mid";
    const double contact = o["contact"].f32();
    const double duration = o["duration"].f32();
    const double windup = o.has("windup") ? o["windup"].f32() : 0.4 * contact;
    const double hold = o.has("hold") ? o["hold"].f32() : 0.1;
    const double lunge = o.has("lunge") ? o["lunge"].f32() : 0.0;
    const double jump = o.has("jump") ? o["jump"].f32() : 0.0;
    const double spin = o.has("spin") ? o["spin"].f32() : 0.0;
    const double twist = o.has("twist") ? o["twist"].f32() : 0.0;
    std::string poseName, eventsName;
    if (o.has("pose"))
        poseName = o["pose"].string();
    if (o.has("events"))
        eventsName = o["events"].string();
    o.done();
    if (!in.ok())
        return false;
    if (limb != "hand" && limb != "foot")
        return in.fail(o["limb"].path(), "\"hand\" or \"foot\"");
    if (side != "left" && side != "right" && side != "both")
        return in.fail(o["side"].path(), "\"left\", \"right\" or \"both\"");
    if (path != "straight" && path != "hook" && path != "rising" && path != "down" && path != "back" && path != "side")
        return in.fail(o["path"].path(), "\"straight\", \"hook\", \"rising\", \"down\", \"back\" or \"side\"");
    const int level = height == "low"                      ? 0
                      : height == "mid"                    ? 1
                      : height == "high"                   ? 2
                      : height == "neck" && limb == "hand" ? 3
                                                           : -1;
    if (level < 0)
        return in.fail(o["height"].path(), limb == "hand" ? "\"low\", \"mid\", \"neck\" or \"high\""
                                                          : "\"low\", \"mid\" or \"high\"");
    const double recover = contact + hold;
    if (!(windup > 0 && contact > windup && hold >= 0))
        return in.fail(o.path(), "0 < windup < contact, and contact + hold before the duration");
    if (!(jump >= 0))
        return in.fail(o["jump"].path(), "not negative");
    const StrikePose* pose = nullptr;
    if (!poseName.empty())
    {
        const auto found = library.poses.find(poseName);
        if (found == library.poses.end())
            return in.fail(o["pose"].path(), "no strike pose is named \"" + poseName + "\"");
        pose = &found->second;
    }
    const std::vector<StrikeTrack>* events = nullptr;
    if (!eventsName.empty())
    {
        const auto found = library.events.find(eventsName);
        if (found == library.events.end())
            return in.fail(o["events"].path(), "no strike event set is named \"" + eventsName + "\"");
        events = &found->second;
    }
    // The striking chains.
    const bool hand = limb == "hand";
    std::vector<StrikeChain> chains;
    for (const char* prefix : {"lf_", "rt_"})
    {
        const bool left = prefix[0] == 'l';
        if ((side == "left" && !left) || (side == "right" && left))
            continue;
        StrikeChain c;
        const char* names[3] = {hand ? "upArm" : "upLeg", hand ? "elbow" : "knee", hand ? "hand" : "ankle"};
        int32_t* joints[3] = {&c.root, &c.mid, &c.end};
        for (int k = 0; k < 3; ++k)
        {
            const std::string name = prefix + std::string(names[k]);
            *joints[k] = rig.findJoint(name);
            if (*joints[k] < 0)
                return in.fail(o["limb"].path(), "a strike needs the joint \"" + name + "\"");
        }
        c.sign = left ? 1.0 : -1.0;
        chains.push_back(c);
    }
    const uint32_t frames = framesFor(duration, frequency, v);
    if (!in.ok())
        return false;
    // The clip ends on its last frame, which the duration's rounding may
    // put a little before or after it: the strike comes back to the pose there.
    const double end = (frames - 1) / frequency;
    if (!(end > recover))
        return in.fail(o.path(), "0 < windup < contact, and contact + hold before the duration");

    std::vector<Vec3> bindPositions;
    std::vector<Quat> bindRotations;
    rig.bindWorld(bindPositions, bindRotations);
    const Vec3 origin = bindPositions[size_t(rig.trajectory)];
    std::vector<StrikePath> paths;
    for (const StrikeChain& c : chains)
    {
        const double limbLength = length(bindPositions[size_t(c.mid)] - bindPositions[size_t(c.root)]) +
                                  length(bindPositions[size_t(c.end)] - bindPositions[size_t(c.mid)]);
        paths.push_back(strikePath(bindPositions[size_t(c.root)] - origin, limbLength, hand, path, level, c.sign));
    }
    const int32_t spine = rig.findJoint("spine_mid");
    // The torso turns the striking shoulder into a one-handed strike.
    const double turn = side == "both" || !hand ? 0.0 : -chains[0].sign * twist;

    clip = bindPoseClip(rig, frames, frequency);
    for (uint32_t f = 0; f < frames; ++f)
    {
        const double t = f / frequency;
        // How far into the strike (0 before the windup ends, 1 from contact
        // until the recovery), and how much the limb leaves the pose.
        const double into = smoothStep(std::clamp((t - windup) / (contact - windup), 0.0, 1.0));
        const double back = std::clamp((t - recover) / (end - recover), 0.0, 1.0);
        const double weight = t < windup ? smoothStep(t / windup) : back < 0.5 ? 1.0 : smoothStep(2 - 2 * back);
        const double strength = t <= recover ? into : 1 - smoothStep(back);
        for (size_t j = 0; j < rig.joints.size(); ++j)
        {
            Quat q;
            if (pose)
                if (const auto found = pose->joints.find(int32_t(j)); found != pose->joints.end())
                    q = found->second;
            clip.rotations[f][j] = normalised(rig.joints[j].rotation * q);
        }
        if (pose)
            clip.positions[f][size_t(rig.root)] = rig.joints[size_t(rig.root)].offset + pose->rootOffset;
        if (spine >= 0 && turn != 0)
            clip.rotations[f][size_t(spine)] =
                normalised(clip.rotations[f][size_t(spine)] * axisAngle({0, 1, 0}, turn * strength));
        // The trajectory: a lunge forward into the strike, a jump over the
        // whole clip, a spin through the strike.
        const double turned = smoothStep(std::clamp((t - windup) / (recover - windup), 0.0, 1.0));
        const Quat heading = axisAngle({0, 1, 0}, spin * turned);
        const Vec3 carried = {0, jump * std::sin(kPi * t / end), lunge * into};
        if (rig.trajectory != rig.root)
        {
            clip.positions[f][size_t(rig.trajectory)] = rig.joints[size_t(rig.trajectory)].offset + carried;
            clip.rotations[f][size_t(rig.trajectory)] =
                normalised(heading * rig.joints[size_t(rig.trajectory)].rotation);
        }
        if (weight <= 0)
            continue;
        for (size_t c = 0; c < chains.size(); ++c)
        {
            const StrikePath& p = paths[c];
            Vec3 local;
            if (t < windup)
                local = p.chamber;
            else if (t <= recover)
                local = quadratic(p.chamber, p.bend, p.target, into);
            else
                local = lerp(p.target, p.retract, smoothStep(std::min(1.0, 2 * back)));
            const Vec3 target = origin + carried + rotate(heading, local);
            reachOnFrame(rig, clip, f, chains[c].root, chains[c].mid, chains[c].end, target, rotate(heading, p.pole),
                         weight);
        }
    }
    if (events)
    {
        auto timeOf = [&](StrikePhase phase) {
            switch (phase)
            {
            case StrikePhase::Start: return 0.0;
            case StrikePhase::Windup: return windup;
            case StrikePhase::Contact: return contact;
            case StrikePhase::Recover: return recover;
            case StrikePhase::End: break;
            }
            return end;
        };
        for (const StrikeTrack& s : *events)
        {
            MotionTrack track = s.head;
            for (const StrikeTrack::Event& e : s.events)
            {
                const double start = std::clamp(timeOf(e.at) + e.offset, 0.0, end);
                MotionTrack::Event event;
                event.frame = static_cast<uint32_t>(std::lround(start * frequency));
                if (track.duration)
                {
                    const double stop = std::clamp(e.untilPhase ? timeOf(e.until) : start + e.length, start, end);
                    event.frames =
                        std::min(static_cast<uint32_t>(std::lround(stop * frequency)), frames - 1) - event.frame;
                }
                event.userData = e.userData;
                event.namedUserData = e.namedUserData;
                track.events.push_back(event);
            }
            std::sort(track.events.begin(), track.events.end(),
                      [](const auto& a, const auto& b) { return a.frame < b.frame; });
            clip.tracks.push_back(track);
        }
    }
    return true;
}

// ---- overlays ----

// A smooth, repeatable wobble in [-1, 1] from a seed.
double noiseAt(uint32_t seed, double t)
{
    uint32_t state = seed * 2654435761u + 1013904223u;
    double sum = 0;
    for (int octave = 0; octave < 3; ++octave)
    {
        state = state * 1664525u + 1013904223u;
        const double phase = (state >> 8) * (2 * kPi / 16777216.0);
        sum += std::sin(t * (1.3 + 1.7 * octave) * 2 * kPi * 0.5 + phase) / (1 << octave);
    }
    return sum / 1.75;
}

bool applyOverlay(const BipedDescription& rig, const Value& v, MotionClip& clip)
{
    Object o = v.object();
    const std::string kind = o["kind"].string();
    const int32_t joint = readJoint(o["joint"], rig);
    const double amplitude = o.has("amplitude") ? o["amplitude"].f32() : 0.0;
    const double period = o.has("period") ? o["period"].f32() : 3.0;
    const double start = o.has("start") ? o["start"].f32() : 0.0;
    const double endTime = o.has("end") ? o["end"].f32() : clip.duration();
    const uint32_t seed = o.has("seed") ? o["seed"].u32() : 1;
    o.done();
    if (!v.in().ok())
        return false;
    if (kind != "breathing" && kind != "headLook" && kind != "noise")
        return v.in().fail(o["kind"].path(), "\"breathing\", \"headLook\" or \"noise\"");
    if (!(period > 0) || !(endTime >= start))
        return v.in().fail(o.path(), "a period above 0 and an end not before the start");
    for (uint32_t f = 0; f < clip.frames; ++f)
    {
        const double t = f / clip.sampleFrequency;
        Quat extra;
        if (kind == "breathing")
            extra = axisAngle({1, 0, 0}, amplitude * std::sin(2 * kPi * t / period));
        else if (kind == "headLook")
        {
            // Turns to the yaw over a third of the window, holds, turns back.
            const double span = std::max(endTime - start, 1e-6);
            const double in = smoothStep((t - start) / (span / 3));
            const double out = smoothStep((endTime - t) / (span / 3));
            extra = axisAngle({0, 1, 0}, amplitude * std::min(in, out));
        }
        else
            extra = fromEuler(Vec3{noiseAt(seed, t), noiseAt(seed + 1, t), noiseAt(seed + 2, t)} * amplitude);
        clip.rotations[f][size_t(joint)] = normalised(clip.rotations[f][size_t(joint)] * extra);
    }
    return true;
}

// ---- event tracks a description gives ----

// Tracks beside the ones the clip's kind makes: each names its kind, name,
// user value and runtime ID, and its events by time in seconds.
bool readTracks(const Value& list, double frequency, MotionClip& clip)
{
    JsonIn& in = list.in();
    const double last = clip.frames - 1;
    for (size_t i = 0; i < list.size() && in.ok(); ++i)
    {
        Object t = list.at(i).object();
        MotionTrack track;
        std::vector<std::string> taken;
        for (const MotionTrack& other : clip.tracks)
            taken.push_back(other.name);
        if (!readTrackHead(in, t, taken, "the clip", track))
            return false;
        const Value events = t["events"];
        double previous = -1;
        for (size_t k = 0; k < events.size() && in.ok(); ++k)
        {
            Object e = events.at(k).object();
            MotionTrack::Event event;
            const double time = e["time"].f32();
            if (in.ok() && !(time >= 0 && time * frequency <= last + 1e-6))
                return in.fail(e["time"].path(), "inside the clip (0 to its length)");
            if (in.ok() && time < previous)
                return in.fail(e["time"].path(), "events come in rising order of time");
            previous = time;
            event.frame = static_cast<uint32_t>(std::lround(time * frequency));
            if (track.duration)
            {
                const double length = e["length"].f32();
                const double end = (time + length) * frequency;
                if (in.ok() && !(length >= 0 && end <= last + 1e-6))
                    return in.fail(e["length"].path(), "not negative and ending inside the clip");
                event.frames = static_cast<uint32_t>(std::lround(length * frequency));
            }
            readEventUserData(e, event.userData, event.namedUserData);
            e.done();
            track.events.push_back(event);
        }
        t.done();
        clip.tracks.push_back(track);
    }
    return in.ok();
}

bool readClip(const BipedDescription& rig, const Value& v, double frequency, const StrikeLibrary& strikes,
              std::vector<MotionClip>& out, std::set<std::string>& names)
{
    JsonIn& in = v.in();
    Object o = v.object();
    const std::string name = o["name"].string();
    if (in.ok() && (name.empty() || name.find_first_of("/\\.") != std::string::npos))
        return in.fail(o["name"].path(), "a clip name is a plain file name without a dot");
    double clipFrequency = frequency;
    if (o.has("sampleFrequency"))
        clipFrequency = o["sampleFrequency"].f32();
    if (in.ok() && !(clipFrequency >= 1 && clipFrequency <= 240))
        return in.fail(o["sampleFrequency"].path(), "1 to 240 frames per second");
    MotionClip clip;
    const int kinds = int(o.has("keyPoses")) + int(o.has("gait")) + int(o.has("reach")) + int(o.has("strike")) +
                      int(o.has("footwork"));
    if (in.ok() && kinds != 1)
        return in.fail(o.path(), "a clip is one of keyPoses, gait, footwork, reach or strike");
    if (o.has("keyPoses"))
        keyPoseClip(rig, o["keyPoses"], clipFrequency, clip);
    else if (o.has("gait"))
        gaitClip(rig, o["gait"], clipFrequency, clip);
    else if (o.has("reach"))
        reachClip(rig, o["reach"], clipFrequency, clip);
    else if (o.has("strike"))
        strikeClip(rig, o["strike"], clipFrequency, strikes, clip);
    else if (o.has("footwork"))
        footworkClip(rig, o["footwork"], clipFrequency, clip);
    if (!in.ok())
        return false;
    if (o.has("overlays"))
    {
        const Value overlays = o["overlays"];
        for (size_t i = 0; i < overlays.size() && in.ok(); ++i)
            applyOverlay(rig, overlays.at(i), clip);
    }
    if (o.has("tracks"))
        readTracks(o["tracks"], clipFrequency, clip);
    if (!in.ok())
        return false;
    const Value formats = o["formats"];
    for (size_t i = 0; i < formats.size() && in.ok(); ++i)
    {
        const std::string format = formats.at(i).string();
        if (in.ok() && format != "asa" && format != "mba" && format != "nsa" && format != "qsa")
            return in.fail(formats.at(i).path(), "\"asa\", \"mba\", \"nsa\" or \"qsa\"");
        if (in.ok() && std::find(clip.formats.begin(), clip.formats.end(), format) != clip.formats.end())
            return in.fail(formats.at(i).path(), "a format is given twice");
        clip.formats.push_back(format);
    }
    if (in.ok() && clip.formats.empty())
        return in.fail(formats.path(), "at least one format");
    const bool mirror = o.has("mirror") && o["mirror"].boolean();
    o.done();
    if (!in.ok())
        return false;
    clip.name = name;
    if (!names.insert(name).second)
        return in.fail(o["name"].path(), "the clip name \"" + name + "\" is given twice");
    out.push_back(clip);
    if (mirror)
    {
        MotionClip mirrored;
        std::string error;
        if (!mirrorClip(rig, clip, mirrored, error))
            return in.fail(o["mirror"].path(), error);
        mirrored.name = name + "_mirror";
        if (!names.insert(mirrored.name).second)
            return in.fail(o["name"].path(), "the clip name \"" + mirrored.name + "\" is given twice");
        out.push_back(std::move(mirrored));
    }
    return true;
}

// ---- JSON out ----

void writeVec3(JsonText& out, Vec3 v) { out.numbers({v.x, v.y, v.z}); }

bool varies(const std::vector<std::vector<Vec3>>& values, size_t joint)
{
    for (const auto& frame : values)
        if (frame[joint].x != values[0][joint].x || frame[joint].y != values[0][joint].y ||
            frame[joint].z != values[0][joint].z)
            return true;
    return false;
}

bool varies(const std::vector<std::vector<Quat>>& values, size_t joint)
{
    for (const auto& frame : values)
        if (frame[joint].x != values[0][joint].x || frame[joint].y != values[0][joint].y ||
            frame[joint].z != values[0][joint].z || frame[joint].w != values[0][joint].w)
            return true;
    return false;
}

// Quaternions in one hemisphere from frame to frame, so interpolating
// formats never take the long way round.
std::vector<Quat> continuous(const MotionClip& clip, size_t joint)
{
    std::vector<Quat> out;
    for (uint32_t f = 0; f < clip.frames; ++f)
    {
        Quat q = clip.rotations[f][joint];
        if (f == 0 ? q.w < 0 : (q.x * out.back().x + q.y * out.back().y + q.z * out.back().z + q.w * out.back().w) < 0)
            q = {-q.x, -q.y, -q.z, -q.w};
        out.push_back(q);
    }
    return out;
}

void writeChannel(JsonText& out, const MotionClip& clip, size_t joint)
{
    out.beginObject();
    if (varies(clip.positions, joint))
    {
        out.key("positions").beginArray();
        for (uint32_t f = 0; f < clip.frames; ++f)
            writeVec3(out, clip.positions[f][joint]);
        out.endArray();
    }
    else
    {
        out.key("defaultPosition");
        writeVec3(out, clip.positions[0][joint]);
    }
    const std::vector<Quat> rotations = continuous(clip, joint);
    if (varies(clip.rotations, joint))
    {
        out.key("attitudes").beginArray();
        for (const Quat& q : rotations)
            out.numbers({q.x, q.y, q.z, q.w});
        out.endArray();
    }
    else
        out.key("defaultAttitude").numbers({rotations[0].x, rotations[0].y, rotations[0].z, rotations[0].w});
    out.endObject();
}

} // namespace

MotionClip bindPoseClip(const BipedDescription& rig, uint32_t frames, double sampleFrequency)
{
    MotionClip clip;
    clip.frames = frames;
    clip.sampleFrequency = sampleFrequency;
    std::vector<Vec3> positions;
    std::vector<Quat> rotations;
    for (const BipedJoint& j : rig.joints)
    {
        positions.push_back(j.offset);
        rotations.push_back(j.rotation);
    }
    clip.positions.assign(frames, positions);
    clip.rotations.assign(frames, rotations);
    return clip;
}

void clipFramePose(const BipedDescription& rig, const MotionClip& clip, uint32_t frame, std::vector<Vec3>& outPositions,
                   std::vector<Quat>& outRotations)
{
    const std::vector<Vec3>& local = clip.positions[frame];
    const std::vector<Quat>& localRotations = clip.rotations[frame];
    outPositions.assign(rig.joints.size(), Vec3{});
    outRotations.assign(rig.joints.size(), Quat{});
    for (size_t j = 0; j < rig.joints.size(); ++j)
    {
        const int32_t parent = rig.joints[j].parent;
        if (parent < 0)
        {
            outPositions[j] = local[j];
            outRotations[j] = localRotations[j];
            continue;
        }
        outPositions[j] = outPositions[size_t(parent)] + rotate(outRotations[size_t(parent)], local[j]);
        outRotations[j] = normalised(outRotations[size_t(parent)] * localRotations[j]);
    }
}

bool mirrorClip(const BipedDescription& rig, const MotionClip& clip, MotionClip& out, std::string& outError)
{
    std::vector<size_t> partner(rig.joints.size());
    for (size_t j = 0; j < rig.joints.size(); ++j)
    {
        partner[j] = j;
        const std::string& name = rig.joints[j].name;
        std::string other;
        if (name.rfind("lf_", 0) == 0)
            other = "rt_" + name.substr(3);
        else if (name.rfind("rt_", 0) == 0)
            other = "lf_" + name.substr(3);
        else
            continue;
        const int32_t found = rig.findJoint(other);
        if (found < 0)
        {
            outError = "the joint \"" + name + "\" has no partner \"" + other + "\"";
            return false;
        }
        partner[j] = size_t(found);
    }
    out = clip;
    // Reflection through x = 0: positions negate x; a rotation keeps its
    // angle about the reflected axis, so x stays and y, z negate.
    for (uint32_t f = 0; f < clip.frames; ++f)
        for (size_t j = 0; j < rig.joints.size(); ++j)
        {
            const Vec3 p = clip.positions[f][partner[j]];
            const Quat q = clip.rotations[f][partner[j]];
            out.positions[f][j] = {-p.x, p.y, p.z};
            out.rotations[f][j] = {q.x, -q.y, -q.z, q.w};
        }
    auto swapSide = [](uint32_t user) { return user == kLeft ? kRight : user == kRight ? kLeft : user; };
    for (MotionTrack& track : out.tracks)
    {
        for (MotionTrack::Event& e : track.events)
            e.userData = swapSide(e.userData);
        if (track.duration)
            track.userData = swapSide(track.userData);
        if (track.name == "LeftFootPlant")
            track.name = "RightFootPlant";
        else if (track.name == "RightFootPlant")
            track.name = "LeftFootPlant";
    }
    return true;
}

bool buildMotionLibrary(const BipedDescription& rig, const std::string& json, const std::string& fileName,
                        MotionLibraryOutput& out, std::string& outError)
{
    out = {};
    JsonIn in;
    bool ok = in.parse(json);
    if (ok)
    {
        Object root = in.root().object();
        double frequency = 30;
        if (root.has("sampleFrequency"))
            frequency = root["sampleFrequency"].f32();
        if (in.ok() && !(frequency >= 1 && frequency <= 240))
            in.fail(root["sampleFrequency"].path(), "1 to 240 frames per second");
        StrikeLibrary strikes;
        if (in.ok())
            readStrikeLibrary(rig, in, root, strikes);
        const Value clips = root["clips"];
        std::set<std::string> names;
        for (size_t i = 0; i < clips.size() && in.ok(); ++i)
            readClip(rig, clips.at(i), frequency, strikes, out.clips, names);
        root.done();
        ok = in.ok();
    }
    if (!ok)
    {
        outError = fileName + ": " + in.error();
        out = {};
        return false;
    }
    return true;
}

void writeMotionLibraryJson(const BipedDescription& rig, const std::vector<MotionClip>& clips, uint32_t firstID,
                            std::vector<std::string>& outAssets, std::vector<std::string>& outClips)
{
    const std::vector<int32_t> channels = animatedJoints(rig);
    const bool hasTrajectory = rig.joints.size() > 1;
    uint32_t nextID = firstID;
    uint32_t clipID = 1;
    JsonText files, formats;
    files.beginArray();
    formats.beginArray();
    for (const MotionClip& clip : clips)
    {
        for (const MotionTrack& track : clip.tracks)
        {
            JsonText out;
            out.beginObject().key("id").value(nextID++).key("eventTrack").beginObject();
            out.key("kind").value(track.duration ? "duration" : "discrete");
            out.key("name").value(clip.name + "." + track.name);
            out.key("userData").value(track.userData).key("runtimeID").value(track.runtimeID);
            out.key("events").beginArray();
            const double last = clip.frames - 1;
            for (const MotionTrack::Event& e : track.events)
            {
                out.beginObject().key("start").value(e.frame / last);
                if (track.duration)
                    out.key("length").value(e.frames / last);
                if (!track.duration || e.namedUserData)
                    out.key("userData").value(e.userData);
                out.endObject();
            }
            out.endArray().endObject().endObject();
            outAssets.push_back(out.text());
        }
        for (const std::string& format : clip.formats)
        {
            const std::string file = clip.name + "." + format;
            files.beginObject().key("id").value(clipID).key("name").value(file).endObject();
            formats.beginObject().key("id").value(clipID).key("name").value(format).endObject();
            ++clipID;
            JsonText out;
            out.beginObject().key("file").value(file).key("format").value(format);
            out.key("sampleFrequency").value(clip.sampleFrequency).key("frames").value(clip.frames);
            out.key("channels").beginArray();
            for (int32_t joint : channels)
                writeChannel(out, clip, size_t(joint));
            out.endArray();
            if (hasTrajectory)
            {
                out.key("trajectory");
                writeChannel(out, clip, size_t(rig.trajectory));
            }
            if (format == "asa" || format == "mba")
            {
                out.key("channelNames").beginArray();
                for (int32_t joint : channels)
                    out.value(rig.joints[size_t(joint)].name);
                out.endArray();
            }
            out.endObject();
            outClips.push_back(out.text());
        }
    }
    files.endArray();
    formats.endArray();
    if (clipID > 1)
        outAssets.push_back("{\"id\": " + std::to_string(nextID++) + ", \"stringTableSet\": [" + files.text() + ", " +
                            formats.text() + "]}");
}

} // namespace KinetraTools

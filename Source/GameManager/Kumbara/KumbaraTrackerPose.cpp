/*
 * Compares the Tumbo's limbs, seen from its hip, with stored poses and turns the nearest one into
 * animation controls and a timed report. The first Update with a positive dt loads the tolerances
 * and measures the targets; later frames find the nearest pose, drive the controls and run the
 * hold timers. InverseTransform takes both live joints and cached samples into a hip frame, which
 * is what makes them comparable. ResetHold clears the timers and the strength together when too
 * few touches remain or no pose is near.
 */
#include "Kumbara/KumbaraTrackerPose.h"

#include "Kumbara/KumbaraWorld.h"

#include "JsonHelpers.h"
#include "TavDebug.h"
#include "TavHashId.h"
#include "TavJSON.h"

#include <cmath>
#include <limits>

namespace {

constexpr const char* kStrength = "ControlParameters|KumbaraAnimStrength";
constexpr const char* kType = "ControlParameters|KumbaraAnimType";
// Index 0 to 3 means the same limb in all three tables, in KumbaraPose's arrays and in the cached
// samples after the hip. Reordering one alone would compare different limbs.
constexpr const char* kLimbKeys[4] = {"LeftArm", "RightArm", "LeftLeg", "RightLeg"};
constexpr const char* kLimbJoints[4] = {"lf_hand_attachment", "rt_hand_attachment", "lf_ankle", "rt_ankle"};
constexpr const char* kLimbParts[4] = {"lf_hand", "rt_hand", "lf_ankle", "rt_ankle"};

// The inverse of a rotation-and-translation transform, as a 3x3 matrix and
// the translation it undoes. Every element NaN when the rotation's
// determinant is too small to invert.
struct InverseTransform {
    float m[3][3];
    float t[3];

    InverseTransform(const float position[3], const float q[4])
    {
        const float x = q[0], y = q[1], z = q[2], w = q[3];
        const float r[3][3] = {
            {1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
            {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
            {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)},
        };
        const float det = r[0][0] * (r[1][1] * r[2][2] - r[1][2] * r[2][1]) -
                          r[0][1] * (r[1][0] * r[2][2] - r[1][2] * r[2][0]) +
                          r[0][2] * (r[1][0] * r[2][1] - r[1][1] * r[2][0]);
        // The negated test also catches a NaN determinant. The NaN elements then spread through
        // Apply into the distances, and since NaN is never less than the best total, no pose is
        // chosen from them.
        if (!(std::fabs(det) >= 0.0005f)) {
            const float nan = std::numeric_limits<float>::quiet_NaN();
            for (auto& row : m)
                for (float& v : row)
                    v = nan;
            t[0] = t[1] = t[2] = nan;
            return;
        }
        const float inv = 1.0f / det;
        // This is the adjugate divided by the determinant. For a unit quaternion the determinant
        // is 1 and the result equals the transpose.
        m[0][0] = (r[1][1] * r[2][2] - r[1][2] * r[2][1]) * inv;
        m[0][1] = (r[0][2] * r[2][1] - r[0][1] * r[2][2]) * inv;
        m[0][2] = (r[0][1] * r[1][2] - r[0][2] * r[1][1]) * inv;
        m[1][0] = (r[1][2] * r[2][0] - r[1][0] * r[2][2]) * inv;
        m[1][1] = (r[0][0] * r[2][2] - r[0][2] * r[2][0]) * inv;
        m[1][2] = (r[0][2] * r[1][0] - r[0][0] * r[1][2]) * inv;
        m[2][0] = (r[1][0] * r[2][1] - r[1][1] * r[2][0]) * inv;
        m[2][1] = (r[0][1] * r[2][0] - r[0][0] * r[2][1]) * inv;
        m[2][2] = (r[0][0] * r[1][1] - r[0][1] * r[1][0]) * inv;
        for (int i = 0; i < 3; ++i)
            t[i] = position[i];
    }

    void Apply(const float p[3], float out[4]) const
    {
        // The translation has to come off before the rotation is undone, because t is in the outer
        // frame. The hip's own position therefore maps to (0, 0, 0).
        const float d[3] = {p[0] - t[0], p[1] - t[1], p[2] - t[2]};
        for (int i = 0; i < 3; ++i)
            out[i] = m[i][0] * d[0] + m[i][1] * d[1] + m[i][2] * d[2];
        out[3] = 1.0f;
    }
};

float DistanceXY(const float a[4], const float b[4])
{
    // The third coordinate is left out: (0.1, 0.2, 0.5) and (0.1, 0.2, -0.5) are at distance 0.
    const float dx = a[0] - b[0];
    const float dy = a[1] - b[1];
    return std::sqrt(dx * dx + dy * dy);
}

void ReadPose(const TavJSONValue* object, KumbaraPose& pose)
{
    JsonHelpers::GetString(object, "Name", &pose.name);
    pose.nameId = pose.name.IsEmpty() ? 0 : TavHashId(pose.name.CStr()).GetId();
    JsonHelpers::GetString(object, "Text", &pose.text);
    pose.points = 0.0f;
    JsonHelpers::GetFloat(object, "Points", &pose.points);
    JsonHelpers::GetFloat(object, "DistanceDuration", &pose.distanceDuration);
    JsonHelpers::GetFloat(object, "MotionDuration", &pose.motionDuration);
    JsonHelpers::GetFloat(object, "GroundContactDuration", &pose.groundContactDuration);
    for (int i = 0; i < 4; ++i) {
        // A limb without its own object keeps the tolerances it has. Targets are not read here;
        // MeasurePose supplies them.
        const TavJSONValue* limb = nullptr;
        if (!JsonHelpers::GetObject(object, kLimbKeys[i], &limb))
            continue;
        JsonHelpers::GetFloat(limb, "Distance", &pose.limbs[i].distance);
        JsonHelpers::GetFloat(limb, "Motion", &pose.limbs[i].motion);
        JsonHelpers::GetBool(limb, "GroundContact", &pose.limbs[i].groundContact);
    }
}

} // namespace

int32_t KumbaraTrackerPose::LoadPoses(const TavJSONValue* root)
{
    const TavJSONValue* poses = nullptr;
    if (!root || !JsonHelpers::GetArray(root, "Poses", &poses))
        return 0;
    int32_t filled = 0;
    for (size_t i = 0; i < poses->count; ++i) {
        const TavJSONValue* object = poses->values[i];
        if (object->type != kTavJSONObject)
            continue;
        const TavJSONValue* index = nullptr;
        const char* const path[] = {"PoseIndex", nullptr};
        index = TavJSON::Find(object, path);
        // The start value of -1 is outside the range. The test demands a whole number, so 2.5 is
        // skipped, and the negated range check rejects NaN before the cast to an index.
        double slot = -1.0;
        if (!index || index->type != kTavJSONNumber || !TavJSON::GetDouble(index, &slot, nullptr) ||
            !(slot >= 0.0 && slot < kPoseCount) || slot != std::floor(slot)) {
            TavDebug::Printf("KumbaraTrackerPose: pose %zu has no PoseIndex from 0 to %d; skipped", i,
                             kPoseCount - 1);
            continue;
        }
        // When two objects name the same slot, the later one is read over the earlier and both are
        // counted.
        ReadPose(object, m_poses[static_cast<int32_t>(slot)]);
        ++filled;
    }
    return filled;
}

// Sets the targets of one slot from five consecutive samples: slot 0 starts at 199, so its hip is
// 199 and its limbs are 200 to 203. Without the hip nothing changes, and a missing limb sample
// leaves that limb's target as it was.
void KumbaraTrackerPose::MeasurePose(int32_t slot, int32_t firstSample)
{
    KumbaraWorld& world = World();
    float hip[3], orientation[4];
    if (!world.GetCachedJoint(firstSample, hip, orientation))
        return;
    const InverseTransform inverse(hip, orientation);
    for (int32_t i = 0; i < 4; ++i) {
        float position[3], unused[4];
        if (world.GetCachedJoint(firstSample + 1 + i, position, unused))
            inverse.Apply(position, m_poses[slot].limbs[i].target);
    }
}

bool KumbaraTrackerPose::UpdateLimbSpeeds(KumbaraPose& pose)
{
    KumbaraWorld& world = World();
    bool kept = true;
    for (int i = 0; i < 4; ++i) {
        if (pose.limbs[i].motion > 0.0f) {
            float v[3];
            // Each call moves the stored speed halfway to the measured one: from 0, a steady speed
            // of 2 gives 1, then 1.5. When no velocity is available, the previous value is tested
            // again.
            if (world.GetRigPartLinkVelocity(kLimbParts[i], v))
                pose.limbSpeeds[i] = 0.5f * pose.limbSpeeds[i] + 0.5f * std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        }
        // A limb with motion 0 is never measured, so its speed stays 0 and passes. The loop
        // carries on after a failure so that the remaining limbs are still smoothed.
        if (!(pose.limbSpeeds[i] >= pose.limbs[i].motion))
            kept = false;
    }
    return kept;
}

void KumbaraTrackerPose::ResetHold()
{
    m_distanceTime = 0.0f;
    m_motionTime = 0.0f;
    m_contactTime = 0.0f;
    World().SetControlParameter(kStrength, 0.0f);
}

void KumbaraTrackerPose::Update(float dt)
{
    if (!(dt > 0.0f))
        return;
    if (!m_posesLoaded) {
        TavJSON file;
        if (JsonHelpers::LoadFile(kPosesPath, &file, 0, nullptr))
            LoadPoses(file.GetRoot());
        // Measured even when the file could not be loaded, since the targets come from the cache
        // and not from the file.
        for (int32_t slot = 0; slot < kPoseCount; ++slot)
            MeasurePose(slot, kFirstSamples[slot]);
        // Set whatever the outcome, so a failed load is not tried again every frame.
        m_posesLoaded = true;
    }
    KumbaraWorld& world = World();
    if (!world.GetTumbo())
        return;
    if (world.CountInteractionsOnTumbo() < 2) {
        ResetHold();
        return;
    }
    float hip[3], orientation[4];
    float limbs[4][4];
    bool haveJoints = world.GetJoint("Hip", hip, orientation);
    if (haveJoints) {
        const InverseTransform inverse(hip, orientation);
        // The loop stops at the first missing joint, and haveJoints then keeps the unfilled rows
        // of limbs out of the comparison.
        for (int i = 0; i < 4 && haveJoints; ++i) {
            float p[3], unused[4];
            haveJoints = world.GetJoint(kLimbJoints[i], p, unused);
            if (haveJoints)
                inverse.Apply(p, limbs[i]);
        }
    }
    int32_t best = -1;
    // The four distances together must stay below 1 for a pose to count at all. On equal totals
    // the lower slot wins.
    float bestTotal = 1.0f;
    for (int32_t slot = 0; slot < kPoseCount && haveJoints; ++slot) {
        float total = 0.0f;
        for (int i = 0; i < 4; ++i)
            total += DistanceXY(limbs[i], m_poses[slot].limbs[i].target);
        if (total < bestTotal) {
            bestTotal = total;
            best = slot;
        }
    }
    if (best < 0) {
        ResetHold();
        return;
    }
    // Strength rises as the total falls and is capped at 2: a total of 0.525 gives v = 0.5 and
    // strength 1, and 0.05 or less gives 2.
    const float v = (1.0f - bestTotal) / 0.95f;
    const float strength = v < 0.0f ? 0.0f : v <= 1.0f ? 2.0f * v : 2.0f;
    world.SetControlParameter(kStrength, strength);
    world.SetControlParameter(kType, static_cast<float>(best));

    KumbaraPose& pose = m_poses[best];
    bool within = true;
    // The nearest pose can still fail here, because each limb must be inside its own tolerance
    // whatever the sum is.
    for (int i = 0; i < 4 && within; ++i)
        within = DistanceXY(limbs[i], pose.limbs[i].target) < pose.limbs[i].distance;
    // Called even when within is false, so the smoothed speeds of the chosen pose stay current.
    const bool motion = UpdateLimbSpeeds(pose);
    m_distanceTime = within ? m_distanceTime + dt : 0.0f;
    m_motionTime = motion ? m_motionTime + dt : 0.0f;
    m_contactTime += dt;
    // The durations must be exceeded, not just reached. With the default 0.3, 0.5 and 0.3 and a dt
    // of 0.125, the fourth good frame stands at 0.5 and the fifth, at 0.625, is the first to
    // report.
    if (within && motion && m_distanceTime > pose.distanceDuration && m_motionTime > pose.motionDuration &&
        m_contactTime > pose.groundContactDuration) {
        const KumbaraIds& ids = KumbaraIds::Get();
        const KumbaraUserData report[] = {{ids.poseType, pose.nameId, false}, {ids.userData, ids.tumbo, false}};
        ReportValue(1, report);
    }
}

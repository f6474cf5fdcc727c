#include "GetUpDrive.h"

#include "PhysicsLayer/PhysicsRig.h"
#include "PhysicsLayer/PhysicsScene.h"
#include "QMP/DataBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The floor is looked for from a little over the hips down this far.
constexpr float kFloorLift = 0.1f;
constexpr float kFloorReach = 2.0f;

QMP::Vector3 AlongGround(const QMP::Vector3& v)
{
    return QMP::Vector3(v.x, 0.0f, v.z);
}

} // namespace

QMP::Matrix34 GetUpDrive::LayClip(const QMP::Vector3& clipHips, const QMP::Vector3& clipHead,
                                  const QMP::Vector3& bodyHips, const QMP::Vector3& bodyHead, float floorHeight)
{
    constexpr float kFlat = 1e-4f;
    const QMP::Vector3 from = AlongGround(clipHead - clipHips);
    const QMP::Vector3 to = AlongGround(bodyHead - bodyHips);
    QMP::Quat turn = QMP::Quat::identity();
    if (from.magnitudeSquared() > kFlat * kFlat && to.magnitudeSquared() > kFlat * kFlat) {
        // Both along the ground: the shortest rotation between them is a
        // turn about the vertical (opposite ones are turned half round it).
        const QMP::Vector3 a = from * (1.0f / from.magnitude());
        const QMP::Vector3 b = to * (1.0f / to.magnitude());
        const float cross = a.z * b.x - a.x * b.z; // (a x b).y
        const float angle = std::atan2(cross, a.dot(b));
        turn.setYRotation(angle);
    }
    QMP::Matrix34 root = QMP::Matrix34::createFromQuat(turn);
    const QMP::Vector3 laid = turn.rotateVector(clipHips);
    root.translation = QMP::Vector3(bodyHips.x - laid.x, floorHeight, bodyHips.z - laid.z);
    return root;
}

void GetUpDrive::Bind(int32_t hipsPart, int32_t headPart)
{
    m_hipsPart = hipsPart;
    m_headPart = headPart;
    m_state = State::kNone;
    m_driving = false;
}

QMP::Matrix34 GetUpDrive::StandClip(const QMP::Matrix34& clipHips, const QMP::Matrix34& bodyHips, float floorHeight)
{
    // The turn about the vertical that takes the clip's hips onto the
    // body's: the hips' axis that lies along x in the clip, seen along the
    // ground in the body.
    const QMP::Vector3 local = clipHips.toQuat().conjugate().rotateVector(QMP::Vector3(1.0f, 0.0f, 0.0f));
    const QMP::Vector3 from(1.0f, 0.0f, 0.0f);
    const QMP::Vector3 to = AlongGround(bodyHips.toQuat().rotateVector(local));
    QMP::Quat turn = QMP::Quat::identity();
    if (from.magnitudeSquared() > 1e-8f && to.magnitudeSquared() > 1e-8f) {
        const float cross = from.z * to.x - from.x * to.z; // (from x to).y
        turn.setYRotation(std::atan2(cross, from.dot(to)));
    }
    QMP::Matrix34 root = QMP::Matrix34::createFromQuat(turn);
    const QMP::Vector3 laid = turn.rotateVector(clipHips.translation);
    root.translation = QMP::Vector3(bodyHips.translation.x - laid.x, floorHeight, bodyHips.translation.z - laid.z);
    return root;
}

bool GetUpDrive::FloorUnderHips(const KR::PhysicsRig& rig, QMP::Vector3* outFloor, float* outHeight) const
{
    const KR::PhysicsRig::Part* hips = rig.getPart(m_hipsPart);
    const KR::PhysicsScene* scene = rig.getScene();
    if (!hips || !rig.getPart(m_headPart) || !scene)
        return false;
    const QMP::Vector3 start = hips->getPosition() + QMP::Vector3(0.0f, kFloorLift, 0.0f);
    const QMP::Vector3 floor = scene->getFloorPositionBelow(start, &rig, kFloorLift + kFloorReach);
    const float below = start.y - floor.y;
    if (!(below < kFloorLift + kFloorReach - 1e-4f))
        return false;
    *outFloor = floor;
    *outHeight = below - kFloorLift;
    return true;
}

bool GetUpDrive::FloorUnderLyingHips(const KR::PhysicsRig& rig, QMP::Vector3* outFloor) const
{
    QMP::Vector3 floor;
    float height = 0.0f;
    // No floor within reach, or hips high over it: not lying on the ground.
    if (!FloorUnderHips(rig, &floor, &height) || height > kLyingHipHeight)
        return false;
    if (outFloor)
        *outFloor = floor;
    return true;
}

bool GetUpDrive::ClipStands(const KR::PhysicsRig& rig, const QMP::DataBuffer& pose, QMP::Matrix34* outHips) const
{
    QMP::Matrix34 hips;
    rig.calculateWorldPartTM(hips, m_hipsPart, &pose, QMP::Matrix34::identity(), false);
    if (outHips)
        *outHips = hips;
    return hips.translation.y > kStandingHipHeight;
}

bool GetUpDrive::Begin(KR::PhysicsRig& rig, const QMP::DataBuffer& pose, bool standingOnly)
{
    QMP::Vector3 floor;
    float height = 0.0f;
    if (!rig.getAnimRig() || !rig.getAnimToPhysicsMap() || !FloorUnderHips(rig, &floor, &height))
        return false;
    const KR::PhysicsRig::Part* hips = rig.getPart(m_hipsPart);
    const KR::PhysicsRig::Part* head = rig.getPart(m_headPart);
    QMP::Matrix34 clipHips;
    QMP::Matrix34 clipHead;
    const bool clipStands = ClipStands(rig, pose, &clipHips);
    rig.calculateWorldPartTM(clipHead, m_headPart, &pose, QMP::Matrix34::identity(), false);
    m_standing = false;
    if (height <= kLyingHipHeight && !clipStands && !standingOnly) {
        m_root = LayClip(clipHips.translation, clipHead.translation, hips->getPosition(), head->getPosition(),
                         floor.y);
        return true;
    }
    // Still on its feet and the clip a standing one (the steadying of a
    // body the behaviours kept up): the clip is stood where the body
    // stands, facing as its hips do. Standing clip and lying body, or the
    // other way round, are left to the balance.
    if (height >= kStandingHipHeight && clipStands) {
        m_root = StandClip(clipHips, hips->getTransform(), floor.y);
        m_standing = true;
        return true;
    }
    return false;
}

QMP::DataBuffer* GetUpDrive::Copy(const QMP::DataBuffer& pose, std::unique_ptr<QMP::Vector3[]>& storage,
                                  uint32_t& size)
{
    // The buffer is one block whose pointers are offsets within it: a copy
    // is made usable where it lies by relocating it.
    if (pose.m_size > size) {
        size = (pose.m_size + 15u) & ~15u;
        storage.reset(new QMP::Vector3[size / sizeof(QMP::Vector3)]);
    }
    std::memcpy(static_cast<void*>(storage.get()), &pose, pose.m_size);
    auto* copy = reinterpret_cast<QMP::DataBuffer*>(storage.get());
    copy->relocate();
    return copy;
}

void GetUpDrive::Keep(const QMP::DataBuffer& pose)
{
    m_kept = Copy(pose, m_keptStorage, m_keptSize);
}

const QMP::DataBuffer& GetUpDrive::Returning(KR::PhysicsRig& rig, const QMP::DataBuffer& pose, bool begins)
{
    // At the grip's first step back the body's own pose is read, about the
    // clip's root where the push left it.
    if (begins || !m_left || m_left->getLength() != pose.getLength()) {
        m_left = Copy(pose, m_leftStorage, m_leftSize);
        rig.calculateTransformsFromPhysics(m_left, m_root, nullptr);
    }
    m_target = Copy(pose, m_targetStorage, m_targetSize);
    const float t = m_gripNow;
    for (uint32_t c = 0; c < pose.getLength(); ++c) {
        QMP::Vector3* at = m_target->getPosQuatChannelPos(c);
        const QMP::Vector3& from = *m_left->getPosQuatChannelPos(c);
        *at = from + (*at - from) * t;
        QMP::Quat* turn = m_target->getPosQuatChannelQuat(c);
        const QMP::Quat to = *turn;
        turn->slerp(*m_left->getPosQuatChannelQuat(c), to, t);
    }
    return *m_target;
}

void GetUpDrive::Drive(KR::PhysicsRig& rig, const QMP::DataBuffer& pose, float dt)
{
    // A push loosens the drive's hold, not its bearing of the body's weight:
    // the parts still weigh nothing, but how fast the drive may turn them
    // back is cut to the grip. (The weight cut with the grip too, left on
    // the feet while the drive gives way, made the pokes' figures a little
    // better but kept the walk-through's Tumbo from raising its hand for
    // the high five.)
    const KR::PhysicsRig::PartChooser every{rig.getAnimToPhysicsMap(), nullptr};
    rig.driveToTargetsByVelocity(&pose, nullptr, m_root, nullptr, true, true, false, 1.0f, 1.0f, dt, m_strength,
                                 kMaxLinearAcceleration * m_gripNow, kMaxAngularAcceleration * m_gripNow, every);
    rig.limitAngularVelocities(kMaxSpin);
    m_driving = true;
}

void GetUpDrive::Step(KR::PhysicsRig& rig, Phase phase, After after, const QMP::DataBuffer* pose, float dt)
{
    const bool gettingUp = phase != Phase::kNone;
    const bool follows = after == After::kFollows;
    const bool wasReturning = m_returning;
    m_returning = false;
    m_driving = false;
    m_gripNow = m_grip;
    if (dt > 0.0f)
        m_grip = std::min(1.0f, m_grip + dt / kRampIn);
    if (!gettingUp && after == After::kLetGo) {
        m_state = State::kNone;
        m_strength = 0.0f;
        return;
    }
    if (!gettingUp) {
        if (m_state == State::kLifting && m_kept && !follows) {
            m_state = State::kHolding;
            m_held = 0.0f;
        }
        if (m_state == State::kHolding && m_held < kHoldFor && dt > 0.0f) {
            // Once the animation has the body the hold lets go over kRampOut.
            if (follows)
                m_strength -= dt / kRampOut;
            m_held += dt;
            if (m_strength > 0.0f) {
                Drive(rig, *m_kept, dt);
                return;
            }
        }
        m_state = State::kNone;
        m_strength = 0.0f;
        return;
    }
    if (!pose || !(dt > 0.0f))
        return;
    // A body not lying is looked at again each step: one that the get-up
    // began over while it still fell is lifted once it lies.
    if (m_state != State::kLifting && Begin(rig, *pose, phase == Phase::kSoft)) {
        m_state = State::kLifting;
        m_time = 0.0f;
    }
    // The steadying ends when the body leaves its feet and the soft phase
    // takes a clip from the ground: stood where the body stood, that clip
    // would throw it down.
    if (m_state == State::kLifting && phase == Phase::kSoft && !ClipStands(rig, *pose, nullptr)) {
        m_state = State::kNone;
        m_strength = 0.0f;
    }
    if (m_state != State::kLifting)
        return;
    // The standing clip goes where the body goes, its root under the hips
    // each step, through the soft phase (whose trajectory override carries
    // the character's root with the body) and while the drive gives way to
    // a push; the drive then takes the parts up onto it where the push left
    // the body. Stood only once, where the body stood before a push, the
    // clip stayed behind while the push carried the body off, and when the
    // grip came back the drive pulled the body, feet and all, back onto that
    // spot at over a metre a second.
    if (m_standing && (phase == Phase::kSoft || m_gripNow <= 0.0f)) {
        QMP::Vector3 floor;
        float height = 0.0f;
        QMP::Matrix34 clipHips;
        if (FloorUnderHips(rig, &floor, &height) && ClipStands(rig, *pose, &clipHips))
            m_root = StandClip(clipHips, rig.getPart(m_hipsPart)->getTransform(), floor.y);
    }
    m_time += dt;
    m_strength = std::min(1.0f, m_time / kRampIn);
    Keep(*pose);
    // Coming back from a push, a standing body is taken up onto the clip
    // from the pose the push left it in, over the grip's ramp: taken
    // straight onto the clip, a trunk or head bent away by the push was
    // thrown back upright within a frame or two, and the body's centre with
    // it (5 cm in a fifteenth of a second).
    m_returning = m_standing && m_gripNow > 0.0f && m_gripNow < 1.0f;
    Drive(rig, m_returning ? Returning(rig, *pose, !wasReturning) : *pose, dt);
}

#include "Nodes/WorldTransforms.h"

#include "KR/AnimRigDef.h"
#include "KR/AttribDataTypes.h"
#include "QMP/DataBuffer.h"
#include "QMP/Matrix34.h"
#include "QMP/Quat.h"

namespace KR {

namespace {

uint32_t boneCount(const AnimRigDef* rig)
{
    return rig ? rig->getNumBones() : 0u;
}

// Bone b's local transform: the pose's when its channel is used, else the
// bind pose's.
void localTransform(const QMP::DataBuffer* local, const AnimRigDef* rig, uint32_t b, QMP::Vector3& p, QMP::Quat& q)
{
    const QMP::DataBuffer* source = local;
    if (!local->isChannelUsed(b))
    {
        const AttribDataTransformBuffer* bind = rig->getBindPose();
        if (bind && b < bind->m_transformBuffer->getLength())
            source = bind->m_transformBuffer.get();
    }
    p = *source->getPosQuatChannelPos(b);
    q = *source->getPosQuatChannelQuat(b);
}

void compose(const QMP::Vector3& parentPos, const QMP::Quat& parentAtt, const QMP::Vector3& p, const QMP::Quat& q,
             QMP::Vector3& outPos, QMP::Quat& outAtt)
{
    const QMP::Vector3 r = rotateByQuat(parentAtt, p);
    outPos = {parentPos.x + r.x, parentPos.y + r.y, parentPos.z + r.z, 0.0f};
    outAtt = parentAtt * q;
}

} // namespace

QMP::Vector3 rotateByQuat(const QMP::Quat& q, const QMP::Vector3& v)
{
    const QMP::Vector3 u{q.x, q.y, q.z};
    const float a = 2.0f * q.w * q.w - 1.0f;
    const float b = 2.0f * q.w;
    const float c = 2.0f * u.dot(v);
    const QMP::Vector3 cross = u.cross(v);
    return {a * v.x + b * cross.x + c * u.x, a * v.y + b * cross.y + c * u.y, a * v.z + b * cross.z + c * u.z, 0.0f};
}

void computeWorldTransforms(const QMP::Vector3& rootPos, const QMP::Quat& rootAtt, const QMP::DataBuffer* local,
                            const AnimRigDef* rig, QMP::DataBuffer* out)
{
    *out->getPosQuatChannelPos(0) = rootPos;
    *out->getPosQuatChannelQuat(0) = rootAtt;
    const uint32_t bones = boneCount(rig);
    const bool full = local->isFull();
    for (uint32_t i = 1; i < bones; ++i)
    {
        if (!full && !local->isChannelUsed(i))
            continue;
        const int32_t parent = rig->getParentBoneIndex(i);
        const QMP::Vector3& p = *local->getPosQuatChannelPos(i);
        const QMP::Quat& q = *local->getPosQuatChannelQuat(i);
        if (parent < 0)
        {
            *out->getPosQuatChannelPos(i) = p;
            *out->getPosQuatChannelQuat(i) = q;
            continue;
        }
        compose(*out->getPosQuatChannelPos(uint32_t(parent)), *out->getPosQuatChannelQuat(uint32_t(parent)), p, q,
                *out->getPosQuatChannelPos(i), *out->getPosQuatChannelQuat(i));
    }
    const QMP::DataBuffer::BitArray* from = local->m_usedFlags.get();
    QMP::DataBuffer::BitArray* to = out->m_usedFlags.get();
    for (uint32_t w = 0; w < to->wordCount && w < from->wordCount; ++w)
        to->words()[w] = from->words()[w];
    out->setChannelUsed(0);
    out->calculateFullFlag();
}

void computeWorldTransformsForJoints(const QMP::Vector3& rootPos, const QMP::Quat& rootAtt,
                                     const QMP::DataBuffer* local, const AnimRigDef* rig, uint32_t count,
                                     const uint16_t* joints, uint8_t* scratch, QMP::Vector3* outPos,
                                     QMP::Quat* outAtt)
{
    outPos[0] = rootPos;
    outAtt[0] = rootAtt;
    const uint32_t bones = boneCount(rig);
    scratch[0] = 1;
    for (uint32_t i = 1; i < bones; ++i)
        scratch[i] = 0;
    for (uint32_t k = 0; k < count; ++k)
    {
        int32_t b = joints[k];
        while (b > 0 && uint32_t(b) < bones && scratch[b] == 0)
        {
            localTransform(local, rig, uint32_t(b), outPos[b], outAtt[b]);
            scratch[b] = 1;
            b = rig->getParentBoneIndex(uint32_t(b));
        }
    }
    for (uint32_t i = 1; i < bones; ++i)
    {
        if (!scratch[i])
            continue;
        const int32_t parent = rig->getParentBoneIndex(i);
        if (parent >= 0)
            compose(outPos[parent], outAtt[parent], outPos[i], outAtt[i], outPos[i], outAtt[i]);
    }
}

void computeJointWorldTransform(uint32_t joint, const QMP::Vector3& rootPos, const QMP::Quat& rootAtt,
                                const QMP::DataBuffer* local, const AnimRigDef* rig, QMP::Vector3* outPos,
                                QMP::Quat* outAtt)
{
    QMP::Vector3 a{0.0f, 0.0f, 0.0f, 0.0f};
    QMP::Quat g = QMP::Quat::identity();
    const uint32_t bones = boneCount(rig);
    uint32_t b = joint;
    while (b > 0 && b < bones)
    {
        QMP::Vector3 p;
        QMP::Quat q;
        localTransform(local, rig, b, p, q);
        g = q * g;
        const QMP::Vector3 r = rotateByQuat(q, a);
        a = {p.x + r.x, p.y + r.y, p.z + r.z, 0.0f};
        const int32_t parent = rig->getParentBoneIndex(b);
        if (parent < 1)
            break;
        b = uint32_t(parent);
    }
    *outAtt = rootAtt * g;
    const QMP::Vector3 r = rotateByQuat(rootAtt, a);
    *outPos = {rootPos.x + r.x, rootPos.y + r.y, rootPos.z + r.z, 0.0f};
}

namespace {

// `a` then `m`: rows of a's rotation and a's translation mapped through m.
QMP::Matrix34 thenApply(const QMP::Matrix34& a, const QMP::Matrix34& m)
{
    const auto rotate = [&m](const QMP::Vector3& v) {
        return QMP::Vector3{v.x * m.xAxis.x + v.y * m.yAxis.x + v.z * m.zAxis.x,
                            v.x * m.xAxis.y + v.y * m.yAxis.y + v.z * m.zAxis.y,
                            v.x * m.xAxis.z + v.y * m.yAxis.z + v.z * m.zAxis.z, 0.0f};
    };
    QMP::Matrix34 r;
    r.xAxis = rotate(a.xAxis);
    r.yAxis = rotate(a.yAxis);
    r.zAxis = rotate(a.zAxis);
    const QMP::Vector3 t = rotate(a.translation);
    r.translation = {t.x + m.translation.x, t.y + m.translation.y, t.z + m.translation.z, 0.0f};
    return r;
}

// A bone's local matrix from its channel, used or not.
QMP::Matrix34 localMatrix(const QMP::DataBuffer* local, uint32_t b)
{
    const QMP::Quat& q = *local->getPosQuatChannelQuat(b);
    const QMP::Vector3& p = *local->getPosQuatChannelPos(b);
    QMP::Matrix34 l;
    l.xAxis = {q.x * q.x + q.w * q.w - q.y * q.y - q.z * q.z, 2 * (q.x * q.y + q.w * q.z), 2 * (q.x * q.z - q.w * q.y),
               0.0f};
    l.yAxis = {2 * (q.x * q.y - q.w * q.z), q.y * q.y + q.w * q.w - q.x * q.x - q.z * q.z, 2 * (q.y * q.z + q.w * q.x),
               0.0f};
    l.zAxis = {2 * (q.x * q.z + q.w * q.y), 2 * (q.y * q.z - q.w * q.x), q.z * q.z + q.w * q.w - q.x * q.x - q.y * q.y,
               0.0f};
    l.translation = {p.x, p.y, p.z, 0.0f};
    return l;
}

} // namespace

void computeJointWorldMatrix(uint32_t joint, const QMP::Matrix34& rootMatrix, const QMP::DataBuffer* local,
                             const AnimRigDef* rig, QMP::Matrix34* outMatrix)
{
    // The chain is composed from the joint upwards (the composition is
    // associative), so a deep rig needs neither recursion nor a chain store.
    const uint32_t bones = boneCount(rig);
    bool any = false;
    QMP::Matrix34 a;
    for (uint32_t b = joint; b < bones;)
    {
        const int32_t parent = rig->getParentBoneIndex(b);
        if (parent < 0)
            break;
        a = any ? thenApply(a, localMatrix(local, b)) : localMatrix(local, b);
        any = true;
        b = uint32_t(parent);
    }
    *outMatrix = any ? thenApply(a, rootMatrix) : rootMatrix;
}

bool applyBindPoseToAbsentChannels(const AttribDataTransformBuffer* bindPose, QMP::DataBuffer* buffer)
{
    const QMP::DataBuffer* bind = bindPose->m_transformBuffer.get();
    const uint32_t channels = bind->getLength() < buffer->getLength() ? bind->getLength() : buffer->getLength();
    for (uint32_t i = 0; i < channels; ++i)
    {
        if (buffer->isChannelUsed(i))
            continue;
        *buffer->getPosQuatChannelPos(i) = *bind->getPosQuatChannelPos(i);
        *buffer->getPosQuatChannelQuat(i) = *bind->getPosQuatChannelQuat(i);
    }
    QMP::DataBuffer::BitArray* flags = buffer->m_usedFlags.get();
    for (uint32_t w = 0; w < flags->wordCount; ++w)
        flags->words()[w] = 0xFFFFFFFFu;
    buffer->m_full = 1;
    return true;
}

void accumulateObjectSpaceTransforms(const AnimRigDef* rig, const QMP::DataBuffer* input, QMP::DataBuffer* output)
{
    const uint32_t bones = boneCount(rig);
    const uint32_t channels = input->getLength() < output->getLength() ? input->getLength() : output->getLength();
    for (uint32_t i = 0; i < channels; ++i)
    {
        QMP::Vector3 p{0.0f, 0.0f, 0.0f, 0.0f};
        QMP::Quat q = QMP::Quat::identity();
        const bool used = input->isChannelUsed(i);
        if (used)
        {
            output->setChannelUsed(i);
            p = *input->getPosQuatChannelPos(i);
            q = *input->getPosQuatChannelQuat(i);
        }
        else
            output->setChannelUnused(i);
        if (i < bones && rig->getParentBoneIndex(i) > 0)
        {
            const uint32_t parent = uint32_t(rig->getParentBoneIndex(i));
            if (used)
                compose(*output->getPosQuatChannelPos(parent), *output->getPosQuatChannelQuat(parent), p, q, p, q);
            else
            {
                p = *output->getPosQuatChannelPos(parent);
                q = *output->getPosQuatChannelQuat(parent);
            }
            q.normalise();
        }
        *output->getPosQuatChannelPos(i) = p;
        *output->getPosQuatChannelQuat(i) = q;
    }
}

} // namespace KR

#include "BodyDefWriter.h"

#include "QMP/DataBuffer.h"
#include "QMP/Memory.h"
#include "QMP/Quat.h"
#include "QMP/Vector3.h"

#include <cstring>

namespace KinetraTools {

namespace {

constexpr uint32_t kHeaderSize = 68;
constexpr uint32_t kLimbSize = 464;

struct Image
{
    Bytes bytes;

    uint32_t reserve(size_t size)
    {
        const uint32_t at = static_cast<uint32_t>((bytes.size() + 15) & ~size_t(15));
        bytes.resize(at + size, 0);
        return at;
    }
    template <typename T>
    void put(uint32_t at, const T& value)
    {
        std::memcpy(bytes.data() + at, &value, sizeof(T));
    }
    void putBytes(uint32_t at, const void* data, size_t size)
    {
        if (size)
            std::memcpy(bytes.data() + at, data, size);
    }
};

// A table after the limb record; its offset counts from the limb record.
template <typename T>
uint32_t table(Image& image, uint32_t limb, const std::vector<T>& values)
{
    if (values.empty())
        return 0;
    const uint32_t at = image.reserve(sizeof(T) * values.size());
    image.putBytes(at, values.data(), sizeof(T) * values.size());
    return at - limb;
}

template <typename T>
std::vector<T> orFill(const std::vector<T>& values, size_t n, const T& fallback)
{
    return values.empty() ? std::vector<T>(n, fallback) : values;
}

} // namespace

Bytes writeBodyDef(const BodyDefDesc& desc)
{
    Image image;
    const uint32_t numLimbs = static_cast<uint32_t>(desc.limbs.size());
    image.reserve(kHeaderSize);
    image.put(0, desc.firstObjectID);
    image.put(4, desc.physicsRigID);
    image.put(8, numLimbs);
    image.put(12, desc.rootLimbIndex);
    image.put(24, desc.numArms);
    image.put(28, desc.numHeads);
    image.put(32, desc.numLegs);
    image.put(36, desc.numSpines);
    image.put(40, desc.sizeA);
    image.put(44, desc.sizeB);
    image.put(48, desc.sizeC);
    image.putBytes(52, desc.bodyLengths.data(), 16);

    const uint32_t poseChannels =
        desc.defaultPose.empty() ? desc.defaultPoseChannels : static_cast<uint32_t>(desc.defaultPose.size());
    if (poseChannels)
    {
        const QMP::Memory::Requirements req = QMP::DataBuffer::getPosQuatMemoryRequirements(poseChannels);
        const uint32_t at = image.reserve(req.size);
        // Built in an aligned scratch block, then stored with offsets from the
        // buffer's start.
        std::vector<uint8_t> scratch(req.size + 16);
        uint8_t* aligned = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(scratch.data()) + 15) & ~uintptr_t(15));
        QMP::Memory::Resource resource{aligned, req.size};
        QMP::DataBuffer* pose = QMP::DataBuffer::initPosQuat(resource, req, poseChannels);
        for (uint32_t c = 0; c < poseChannels; ++c)
        {
            if (desc.defaultPose.empty())
            {
                *pose->getPosQuatChannelQuat(c) = QMP::Quat::identity();
                *pose->getPosQuatChannelPos(c) = QMP::Vector3{0.0f, 0.1f * float(c), 0.0f};
                pose->setChannelUsed(c);
                continue;
            }
            const Transform& t = desc.defaultPose[c];
            *pose->getPosQuatChannelQuat(c) = QMP::Quat{t.attitude[0], t.attitude[1], t.attitude[2], t.attitude[3]};
            *pose->getPosQuatChannelPos(c) = QMP::Vector3{t.position[0], t.position[1], t.position[2], 0.0f};
            if (t.used)
                pose->setChannelUsed(c);
        }
        pose->calculateFullFlag();
        pose->dislocate();
        image.putBytes(at, aligned, req.size);
        image.put(16, at);
    }

    const uint32_t limbTable = image.reserve(4 * size_t(numLimbs));
    image.put(20, limbTable);
    for (uint32_t i = 0; i < numLimbs; ++i)
    {
        const BodyLimbDesc& l = desc.limbs[i];
        const uint32_t limb = image.reserve(kLimbSize);
        image.put(limbTable + 4 * i, limb);
        const size_t n = l.jointIndices.size();
        const uint32_t parts = static_cast<uint32_t>(l.partIndices.size());
        image.putBytes(limb + 0, l.referenceEndTransform.data(), 64);
        image.put(limb + 64, l.referenceLength);
        image.put(limb + 68, l.reachAngle);
        image.put(limb + 72, l.reachDistance);
        image.put(limb + 80, l.type);
        image.put(limb + 84, l.rootIndex);
        image.put(limb + 88, l.endIndex);
        image.put(limb + 92, l.baseIndex);
        image.put(limb + 96, l.midIndex);
        image.put(limb + 100, l.partsBeforeBase);
        image.put(limb + 104, uint8_t(l.isRootLimb ? 1 : 0));
        image.put(limb + 105, uint8_t(l.pushesPartBeforeEnd ? 1 : 0));
        image.putBytes(limb + 112, l.endOffset.data(), 64);
        image.putBytes(limb + 176, l.rootOffset.data(), 64);
        image.putBytes(limb + 240, l.defaultEndTransform.data(), 64);
        image.putBytes(limb + 304, l.reachFrameRotation.data(), 16);
        image.putBytes(limb + 320, l.reachFramePosition.data(), 12);
        image.put(limb + 360, l.side);
        image.put(limb + 388, l.totalNumParts ? l.totalNumParts : parts);
        image.put(limb + 392, parts);
        image.put(limb + 400, static_cast<uint32_t>(n));
        image.put(limb + 408, l.ikScalarA);
        image.put(limb + 412, l.ikScalarB);
        image.put(limb + 444, l.coupledLimitStiffness);
        image.put(limb + 448, l.coupledLimitLimit);
        image.put(limb + 452, uint8_t(l.coupledLimitEnabled ? 1 : 0));

        image.put(limb + 396, table(image, limb, l.partIndices));
        image.put(limb + 404, table(image, limb, l.jointIndices));
        if (n)
        {
            const Quat4 identity{0, 0, 0, 1};
            image.put(limb + 416, table(image, limb, orFill<uint8_t>(l.ikJointFlags, n, 0)));
            image.put(limb + 420, table(image, limb, orFill(l.ikJointValues1, n, 1.0f)));
            image.put(limb + 424, table(image, limb, orFill(l.ikJointValues2, n, 1.0f)));
            image.put(limb + 428, table(image, limb, orFill(l.defaultPose, n, identity)));
            image.put(limb + 432, table(image, limb, orFill(l.negativePose, n, identity)));
            image.put(limb + 436, table(image, limb, orFill(l.positivePose, n, identity)));
            image.put(limb + 440,
                      table(image, limb, orFill(l.coupledLimitAxes, n, std::array<float, 4>{0, 0, 0, 0})));
        }
        const uint32_t name = image.reserve(l.name.size() + 1);
        image.putBytes(name, l.name.c_str(), l.name.size() + 1);
        image.put(limb + 456, name - limb);
    }
    image.bytes.resize((image.bytes.size() + 15) & ~size_t(15), 0);
    return std::move(image.bytes);
}

} // namespace KinetraTools

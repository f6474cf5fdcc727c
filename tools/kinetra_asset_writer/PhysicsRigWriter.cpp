#include "PhysicsRigWriter.h"

#include <cstring>

namespace KinetraTools {

namespace {

constexpr uint32_t kPartSize = 128;
constexpr uint32_t kShapeSize = 96;
constexpr uint32_t kJointLimitedSize = 212;
constexpr uint32_t kJointOtherSize = 200;
constexpr uint32_t kJointDataSize = 16;

void putMatrix(ByteImage& image, const Matrix& m)
{
    for (float f : m)
        image.f32(f);
}

} // namespace

Bytes writePhysicsRigDef(const PhysicsRigDefDesc& desc)
{
    ByteImage image;
    putMatrix(image, desc.rootOffset);
    image.u32(static_cast<uint32_t>(desc.rootPart));
    image.zeros(12);
    image.u32(desc.tableRecords);
    image.u32(static_cast<uint32_t>(desc.trajectoryParts.size()));
    image.u32(desc.materials);
    const uint32_t materialsField = image.u32(0);
    const uint32_t tableField = image.u32(0);
    const uint32_t trajectoryField = image.u32(0);
    image.u32(static_cast<uint32_t>(desc.parts.size()));
    image.u32(static_cast<uint32_t>(desc.joints.size()));
    const uint32_t partsField = image.u32(0);
    const uint32_t jointsField = image.u32(0);
    image.align(16);

    if (!desc.trajectoryParts.empty())
    {
        image.patchU32(trajectoryField, image.size());
        for (int32_t part : desc.trajectoryParts)
            image.u32(static_cast<uint32_t>(part));
        image.align(16);
    }
    if (desc.materials)
    {
        image.patchU32(materialsField, image.size());
        image.zeros(12ull * desc.materials);
        image.align(16);
    }
    if (desc.tableRecords)
    {
        image.patchU32(tableField, image.size());
        image.zeros(12ull * desc.tableRecords);
        image.align(16);
    }

    std::vector<uint32_t> partAt(desc.parts.size());
    if (!desc.parts.empty())
    {
        image.patchU32(partsField, image.size());
        for (size_t p = 0; p < desc.parts.size(); ++p)
            partAt[p] = image.zeros(kPartSize);
    }
    std::vector<uint32_t> shapesAt(desc.parts.size(), 0);
    for (size_t p = 0; p < desc.parts.size(); ++p)
        if (desc.parts[p].shapes)
        {
            image.align(16);
            shapesAt[p] = image.zeros(size_t(kShapeSize) * desc.parts[p].shapes);
            image.patchU32(partAt[p] + 96, shapesAt[p]);
            image.patchU32(partAt[p] + 108, desc.parts[p].shapes);
        }

    image.align(16);
    uint32_t jointTable = 0;
    if (!desc.joints.empty())
    {
        jointTable = image.size();
        image.patchU32(jointsField, jointTable);
        image.zeros(4 * desc.joints.size());
    }
    for (size_t j = 0; j < desc.joints.size(); ++j)
    {
        const PhysicsJointDesc& joint = desc.joints[j];
        image.align(16);
        const uint32_t record = image.size();
        image.patchU32(jointTable + 4 * uint32_t(j), record);
        putMatrix(image, joint.parentFrame);
        putMatrix(image, joint.childFrame);
        image.zeros(32);
        image.u32(joint.kind);
        image.u32(static_cast<uint32_t>(joint.parentPart));
        image.u32(static_cast<uint32_t>(joint.childPart));
        const uint32_t recordSize = joint.kind == 0 ? kJointLimitedSize : kJointOtherSize;
        image.zeros(recordSize - 172);
        if (joint.kind == 0)
            for (uint32_t k = 0; k < 4; ++k)
            {
                uint32_t bits;
                std::memcpy(&bits, &joint.limits[k], 4);
                image.patchU32(record + 196 + 4 * k, bits);
            }
        image.align(16);
        const uint32_t data = image.zeros(kJointDataSize);
        image.patchU32(record + 172, data - record);
    }

    for (size_t p = 0; p < desc.parts.size(); ++p)
    {
        const uint32_t name = image.raw(desc.parts[p].name.c_str(), desc.parts[p].name.size() + 1);
        image.patchU32(partAt[p] + 124, name);
        for (uint32_t s = 0; s < desc.parts[p].shapes; ++s)
            image.patchU32(shapesAt[p] + kShapeSize * s + 76, name);
    }
    image.align(16);
    return image.take();
}

Bytes writeAnimToPhysicsMapAttrib(const std::vector<int32_t>& partToChannel,
                                  const std::vector<int32_t>& channelToPart, const std::vector<float>& weights)
{
    ByteImage image;
    const Bytes header = writeAttribHeader(47);
    image.raw(header.data(), header.size());
    const uint32_t mapField = image.u32(0);
    image.align(16);
    image.zeros(16);
    const uint32_t map = image.size();
    image.patchU32(mapField, map);
    image.u32(0);
    image.u32(static_cast<uint32_t>(partToChannel.size()));
    image.u32(0);
    image.u32(static_cast<uint32_t>(channelToPart.size()));
    image.u32(0);
    image.align(16);
    if (!partToChannel.empty())
    {
        image.patchU32(map + 0, image.size() - map);
        for (int32_t channel : partToChannel)
            image.u32(static_cast<uint32_t>(channel));
    }
    if (!channelToPart.empty())
    {
        image.patchU32(map + 8, image.size() - map);
        for (int32_t part : channelToPart)
            image.u32(static_cast<uint32_t>(part));
    }
    if (!weights.empty())
    {
        image.align(16);
        image.patchU32(map + 16, image.size() - map);
        const Bytes array = writeFloatArrayAttrib(weights);
        image.raw(array.data(), array.size());
    }
    image.align(16);
    return image.take();
}

} // namespace KinetraTools

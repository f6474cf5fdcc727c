/*
 * Makes volumes and picks random points in them, first in the box's own frame and then carried
 * into the world by the pose.
 */
#include "TargetVolume.h"

#include "TavRandom.h"

TargetVolume* TargetVolume::Create()
{
    return new TargetVolume();
}

void TargetVolume::GetRandomPoint(const TargetVolume& volume, Vector4* outPoint)
{
    const Vector4& min = volume.bounds.min;
    const Vector4& max = volume.bounds.max;
    const float r1 = TavRandom::GlobalGetFloat();
    const float r2 = TavRandom::GlobalGetFloat();
    const float r3 = TavRandom::GlobalGetFloat();
    // With min.x 2, max.x 6 and a draw of 0.25, local.x is 3.
    const Vector4 local(min.x + r1 * (max.x - min.x), min.y + r2 * (max.y - min.y), min.z + r3 * (max.z - min.z), 0.0f);
    TargetPose::TransformPoint(volume.pose, local, outPoint);
}

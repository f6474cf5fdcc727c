#pragma once

// A named, oriented box placed in a level: animals and other AI ask for
// random points inside it. The box is in the volume's own frame; the pose
// places it in the world.

#include "Camera/CameraGeometry.h"

class TargetVolume {
public:
    // Position unset (NaN), identity orientation, zero box. Give it back with
    // delete (the manager owns the volumes it registered).
    static TargetVolume* Create();

    // A point drawn uniformly in the box (three draws of the engine's
    // process-wide generator, x first), then placed by the pose.
    static void GetRandomPoint(const TargetVolume& volume, Vector4* outPoint);

    TargetPose pose;
    Aabb bounds;
};

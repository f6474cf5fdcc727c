#pragma once

// What the objects above the world change on the joints their blueprints
// made, in the game's own words: which axes of a six-axis joint are locked,
// limited or free, its linear limit, how fast it closes its error, and the
// frames it joins its two actors at (a position and a unit quaternion x, y,
// z, w in each actor's own space).
//
// Main thread, while the scene does not step.

#include <cstdint>
#include <initializer_list>

namespace platform::physics {
class D6Joint;
class DistanceJoint;
class Joint;
class Physics;
class RigidActor;
} // namespace platform::physics

namespace JointControl {

enum class Axis : uint8_t { X, Y, Z, Twist, Swing1, Swing2 };
enum class Motion : uint8_t { Locked, Limited, Free };

// The six-axis joint a joint is, for an owner that knows its blueprint made
// one (null for null).
platform::physics::D6Joint* AsD6(platform::physics::Joint* joint);

// The joint's two actors; null for a side joined to the world.
void GetActors(const platform::physics::Joint& joint, platform::physics::RigidActor*& out0,
               platform::physics::RigidActor*& out1);
void GetActors(const platform::physics::D6Joint& joint, platform::physics::RigidActor*& out0,
               platform::physics::RigidActor*& out1);

// The joint's frame on actor 0 or 1 (index 0 or 1).
void GetFrame(const platform::physics::Joint& joint, uint32_t index, float outPosition[3], float outRotation[4]);
void GetFrame(const platform::physics::D6Joint& joint, uint32_t index, float outPosition[3], float outRotation[4]);
void GetFrame(const platform::physics::DistanceJoint& joint, uint32_t index, float outPosition[3],
              float outRotation[4]);
void SetFrame(platform::physics::D6Joint& joint, uint32_t index, const float position[3], const float rotation[4]);

// Each listed axis takes the motion, in the order listed.
void SetMotions(platform::physics::D6Joint& joint, std::initializer_list<Axis> axes, Motion motion);
Motion GetMotion(const platform::physics::D6Joint& joint, Axis axis);
// The limited linear axes' shared limit (metres) and its contact distance.
void SetLinearLimit(platform::physics::D6Joint& joint, float extent, float contactDistance);
// The share of the joint's error closed each step, in [0, 1]; 0: the
// scene's own rate.
void SetErrorReduction(platform::physics::D6Joint& joint, float fraction);

// A string: a distance joint from a point of the holder (in its own space)
// to the body's origin that lets them no further apart than maxDistance,
// projected onto the body. Null, nothing made, without the physics or
// either actor. Undone by Release.
platform::physics::DistanceJoint* CreateString(platform::physics::Physics* physics,
                                               platform::physics::RigidActor* holder, const float localAnchor[3],
                                               platform::physics::RigidActor* body, float maxDistance);
// The string's longest length, metres.
float MaxDistance(const platform::physics::DistanceJoint& joint);
// Frees the joint (nothing for null).
void Release(platform::physics::DistanceJoint* joint);

} // namespace JointControl

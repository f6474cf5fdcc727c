#pragma once

// The logic of grab detection and the grab as plain functions over their
// blocks, so that the module entry points only gather the blocks and the
// physics world.
//
// Shape ids are full handles (the shape's address, 64 bits); all bits set
// means no object. Notation: T, L, M are MyNetworkData's time, length and
// mass scales; `hmfb` is the hazard management's feedback inputs (chest and
// pelvis transforms, the body's dynamic state, the chest's motion, the
// support amount).


#include "QMBipedBehaviours/Environment/EnvironmentPatch.h"
#include "QMBipedBehaviours/Grab/GrabBlocks.h"
#include "QMBipedBehaviours/Grab/GrabEdges.h"
#include "QMBipedBehaviours/Hazard/HazardBlocks.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"
namespace QMBipedBehaviours {

// What the grab modules ask of the physics world. The modules answer from
// the registered (grabbable) shapes and the character's scene; tests answer
// from a fake.
class GrabWorld
{
public:
    virtual ~GrabWorld() = default;
    // The registry holds the shape with a record.
    virtual bool isRegistered(uint64_t shapeId) const = 0;
    // Registered, and its actor is in a scene.
    virtual bool isLive(uint64_t shapeId) const = 0;
    // For a live shape: a pair of the character's filter words and the
    // shape would collide.
    virtual bool collidesWith(uint64_t shapeId, const uint32_t (&filterData)[4]) const = 0;
    // The pose of the shape's actor when the shape is registered and its
    // actor is a moving (dynamic) body; false otherwise.
    virtual bool movingFrame(uint64_t shapeId, QMP::Matrix34& outFrame) const = 0;
    // The first floor candidate along a ray: true with the unit hit normal
    // on a hit. A length that is not above 0 hits nothing.
    virtual bool probeFloor(const QMP::Vector3& origin, const QMP::Vector3& unitDirection, float length,
                            QMP::Vector3& outNormal) const = 0;
};

// asin within 6e-5 rad, for x clamped to [-1, 1].
float grabArcSine(float x);

// The shape id a patch carries in its two object words (low word first).
uint64_t patchShapeId(const Environment::Patch& patch);

// An edge has an object when its id is neither 0 nor all bits set.
bool edgeHasObject(const Edge& edge);

// The edge's quality from how reachable it is now or within 3 T, how sharp
// and how level (its normals may be swapped so that upNormal is the upper);
// an incoming quality above 0 is only multiplied by the reach factor.
// `pointVelocity` is the velocity of the edge's grab point.
void scoreEdge(Edge& edge, const GrabDetectionData& data, const GrabDetectionParams& params,
               const HazardManagementFeedbackInputs& hmfb, const MyNetworkData& network,
               const QMP::Vector3& pointVelocity);

// The largest chain length of the network's arms (0 without arms).
float largestArmLength(const MyNetworkData& network);

void startGrabDetection(GrabDetectionData& data, const MyNetworkData& network);
// The best edge of the nearest patches, the remembered static edges and the
// game's edges, with a look request toward it; reports a held object that
// stopped colliding with the character.
void updateGrabDetection(GrabDetectionData& data, const GrabDetectionInputs& inputs,
                         const GrabDetectionFeedbackInputs& feedbackInputs, const HazardManagementFeedbackInputs& hmfb,
                         const MyNetworkData& network, const GrabWorld& world, GrabDetectionOutputs& outputs,
                         float dt);

// An edge into its object's frame, or back, when the object is a
// registered moving body; otherwise unchanged.
void edgeToObjectFrame(Edge& edge, const GrabWorld& world);
void edgeToWorldFrame(Edge& edge, const GrabWorld& world);

void startGrab(GrabData& data, const MyNetworkData& network);
// Whether grabbing is allowed, the edge to grab and, until a hand holds,
// the edge, floor probe and hold settings for the arms; once a hand holds,
// the held edge kept up to date, hanging and turning away, and the body's
// turn, pull and look.
void updateGrab(GrabData& data, const GrabInputs& inputs, const GrabFeedbackInputs& feedbackInputs,
                const HazardManagementFeedbackInputs& hmfb, const MyNetworkData& network, const GrabWorld& world,
                GrabOutputs& outputs, float dt);
void feedbackGrab(const GrabData& data, const GrabInputs& inputs, const GrabWorld& world,
                  GrabFeedbackOutputs& feedbackOutputs);

} // namespace QMBipedBehaviours

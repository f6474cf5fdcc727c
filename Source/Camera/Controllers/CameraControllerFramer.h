#pragma once

// The camera controller that keeps a set of things in view. Whatever wants
// to be seen registers a frame-target record; every frame the framer
// computes the position from which those records' boxes fill a fixed share
// of the field of view, keeps it inside the newest frame target's box, gives
// the camera a fixed heading with the frame target's tilt, and glides the
// camera there with a speed that accelerates, brakes and never overshoots.
// The framer owns neither its records nor their bounds. Its working array
// of records is kept between frames, so a warm framer allocates nothing.

#include "Camera/CameraFrameTarget.h"
#include "Camera/CameraGeometry.h"
#include "Camera/CameraProjection.h"
#include "Controllers/CameraControllerMoveTo.h"
#include "TavArray.h"
#include "TavLinkedList.h"

#include <cstdint>

class Camera;

class CameraControllerFramer : public CameraControllerMoveTo {
public:
    // A framer named "Framer", allocated with the camera memory id; inactive
    // and unattached. The camera it is added to deletes it.
    static CameraControllerFramer* Create();

    CameraControllerFramer();
    // Unlinks every record (primary list first); records are not deleted.
    ~CameraControllerFramer() override;

    // Sets the record's bounds and links it (and, with primary 1, into the
    // primary list) unless already linked. False for a null framer or
    // record.
    static bool AddFrameTarget(CameraControllerFramer* framer, CameraFrameTargetRecord* record, MarginBounds* data,
                               int32_t primary);
    // Unlinks the record from both lists and clears its bounds. False for a
    // null framer or record.
    static bool RemoveFrameTarget(CameraControllerFramer* framer, CameraFrameTargetRecord* record);
    // The framing pose for the framer's camera into `out`, when it has
    // targets, a primary target and a frame target exists; else false and
    // `out` untouched.
    static bool ComputeFramingPose(CameraControllerFramer* framer, TargetPose* out);

    void Apply(float dt) override;
    void OnAttach() override;
    // Accelerates towards the position target, brakes inside the braking
    // distance and never passes it in one step; writes the camera velocity.
    void InterpolatePosition(Vector4* position, float elapsed) override;
    // Turns the same share of the remaining way as the position covered.
    void InterpolateOrientation(Quaternion* orientation, float elapsed) override;

    // The pieces of the framing computation (exposed for the stage states
    // and for tests). Each takes the camera whose orientation and lens it
    // uses.
    //
    // The smallest signed distance of the record's box corners to the plane
    // (corner order, a later corner only when strictly smaller) and that
    // corner; the largest float and no corner for a record without bounds.
    static float GetNearestCornerDistance(const Plane& plane, const CameraFrameTargetRecord* record,
                                          Vector4* outCorner);
    // The framed set into the working array: the primary first, then every
    // other record (only those with includeDuringInteraction bit 0 when the
    // primary belongs to an interaction).
    void CollectTargets(CameraFrameTargetRecord* primary);
    const TavArray<CameraFrameTargetRecord*>& GetFramedSet() const { return m_set; }
    // Moves the position so the side, bottom and top planes of the scaled
    // lens touch the outermost corners of the set; unchanged when a line
    // intersection fails.
    void SolvePosition(const Camera& camera, Vector4* position) const;
    // Removes the outermost record on the side where it lies farther beyond
    // the primary, never the primary or an interaction's record. False when
    // nothing could be removed.
    bool DropOutermostTarget(const Camera& camera, const CameraFrameTargetRecord* primary);
    // Solve; with bounds, drop targets while outside, then clamp.
    void ComputePosition(const Camera& camera, const Aabb* bounds, CameraFrameTargetRecord* primary,
                         Vector4* position);
    void ClampToBounds(const Camera& camera, const Aabb& bounds, bool primaryHasInteraction, Vector4* position) const;
    void ComputePose(const Camera& camera, const CameraFrameTarget& frameTarget, CameraFrameTargetRecord* primary,
                     TargetPose* out);
    // While the primary belongs to an interaction and has bounds: how far
    // (0 to 1) its centre is from the middle of the view; false when it is
    // centred or there is no such primary.
    bool GetInteractionSpeedFactor(float* outFactor) const;
    // The primary belongs to an interaction whose finger holds the framed
    // thing still (its heldStill): the glide then stands, so the camera keeps
    // its place and its heading.
    bool IsHeldStill() const;

    TavLinkedList<CameraFrameTargetRecord> targets{this};
    // The newest (tail) is the primary target.
    TavLinkedList<CameraFrameTargetRecord> primaryTargets{this};
    float fieldOfViewFraction = 1.0f;
    // Units per second squared.
    float acceleration = 0.0f;
    // Units per second.
    float maxSpeed = 0.0f;
    float speed = 0.0f;
    // 1: the computed pose is applied at once instead of glided to.
    uint8_t snapToTarget = 0;

private:
    CameraProjection ScaledLens(const Camera& camera) const;

    TavArray<CameraFrameTargetRecord*> m_set;
};

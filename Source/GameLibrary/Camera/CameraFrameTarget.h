#pragma once

// What the camera is asked to keep in view.
//
// A CameraFrameTarget is a world-space box (the level's framing box, a
// minigame's area, a camera state's box). Its owner registers it through a
// CameraFrameTargetLink in one process-wide list; the newest registration
// wins, so owners that register in a nested way restore each other's
// framing in reverse order.
//
// A CameraFrameTargetRecord is a framer controller's entry for one thing to
// frame: it points at framing bounds and may belong to an interaction.
//
// All three are plain records embedded in their owners; none owns what it
// points at. Main thread only.

#include "CameraGeometry.h"
#include "TavLinkedList.h"

#include <cstdint>

class Interaction;
class MarginBounds;

struct CameraFrameTarget {
    Aabb box;
    // Extra framing angle as a multiple of the camera's vertical field of
    // view (the framer tilts by it); 0 means none.
    float tiltFactor = 0.0f;
    // 1: the bank keeps the heading towards either end of the box (or
    // straight down the courtyard) when the camera stands behind the box's
    // depth, instead of turning it away from the end the camera is at (the
    // trampoline training, which stands the camera that far back).
    uint8_t bankTowardsEndsOnly = 0;
};

class CameraFrameTargetLink {
public:
    CameraFrameTargetLink() = default;
    // An owner unregisters its link before it goes away; a link destroyed
    // while registered leaves the list.
    ~CameraFrameTargetLink() = default;
    CameraFrameTargetLink(const CameraFrameTargetLink&) = delete;
    CameraFrameTargetLink& operator=(const CameraFrameTargetLink&) = delete;

    // Appends the link to the registered list unless it is already there.
    static void Register(CameraFrameTargetLink* link);
    // Removes the link from the registered list; nothing when it is not in it.
    static void Unregister(CameraFrameTargetLink* link);
    bool IsRegistered() const;
    // The list of registered links, oldest first.
    static TavLinkedList<CameraFrameTargetLink>& GetRegisteredLinks();

    // Its item is the link itself while registered.
    TavLinkedListNode<CameraFrameTargetLink> node;
    // Set by the owner after construction.
    CameraFrameTarget* target = nullptr;
};

struct CameraFrameTargetRecord {
    CameraFrameTargetRecord() = default;
    CameraFrameTargetRecord(const CameraFrameTargetRecord&) = delete;
    CameraFrameTargetRecord& operator=(const CameraFrameTargetRecord&) = delete;

    // Link in a framer's list of all its records.
    TavLinkedListNode<CameraFrameTargetRecord> targetLink{this};
    // Link in the framer's list of primary records.
    TavLinkedListNode<CameraFrameTargetRecord> primaryLink{this};
    // The framing bounds whose box is framed; set while the record is added
    // to a framer.
    MarginBounds* data = nullptr;
    // Bit 0: the record stays framed while the primary record belongs to an
    // interaction.
    uint8_t includeDuringInteraction = 0;
    // The interaction that added the record, or null for camera states.
    Interaction* interaction = nullptr;
    // 1 while that interaction's finger holds the framed thing without
    // moving: the held thing follows the ray through the finger, so a camera
    // that moved would carry it along under the still finger. Set by the
    // interaction every frame.
    uint8_t heldStill = 0;
};

#pragma once

// The finger that pans the camera: it does nothing by itself and only waits
// in the camera-interaction list until the camera's pan controller takes it
// into its own list. It is deleted when its finger lifts, leaving whichever
// list holds it.

#include "Interaction.h"
#include "TavLinkedList.h"

class CameraInteraction : public Interaction {
public:
    // Pixels a finger must move from where it went down (strictly more)
    // before it counts as a camera pan.
    static float s_panDistance;

    // The interactions the pan controller has not taken yet (not owned).
    static TavLinkedList<CameraInteraction>& GetList();
    // Whether the record's pixel positions lie more than s_panDistance apart
    // (all four components).
    static bool HasMovedBeyondPanThreshold(const ExtendedTouchEvent& touch);

    // A hold whose finger moved beyond the pan threshold gets a new camera
    // interaction (camera memory id), which the caller installs; anything
    // else null.
    static CameraInteraction* CreateForHold(const ExtendedTouchEvent& touch);

    // Interaction construction; appended at the tail of GetList().
    explicit CameraInteraction(const ExtendedTouchEvent& touch);
    // Leaves whichever list holds its camera link.
    ~CameraInteraction() override;

    void Update(float) override {}
    // From GetList() to the tail of `list`.
    void MoveToList(TavLinkedList<CameraInteraction>& list);

    TavLinkedListNode<CameraInteraction> cameraLink{this};
};

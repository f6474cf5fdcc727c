#pragma once

// What the interactions ask of the main camera. The camera library sits above
// the input library (its pan controller reads the touch list), so the camera
// side installs these answers when the game is put together; until then, or
// without a main camera, every answer is "nothing".

#include "Camera/CameraGeometry.h"

class MarginBounds;
struct CameraFrameTargetRecord;

namespace InteractionCamera {

struct Hooks {
    // The world ray through a pixel (origin on the near plane, unit direction).
    bool (*screenToWorldRay)(float x, float y, Vector4* outOrigin, Vector4* outDirection) = nullptr;
    // The static ground point under a pixel.
    bool (*raycastFromScreen)(float x, float y, Vector4* outPoint) = nullptr;
    // The main camera's position.
    bool (*position)(Vector4* out) = nullptr;
    // Registers a record with the main camera's framer (as a primary record,
    // framing `data`), and takes it away again.
    bool (*addFrameTarget)(CameraFrameTargetRecord* record, MarginBounds* data) = nullptr;
    bool (*removeFrameTarget)(CameraFrameTargetRecord* record) = nullptr;
};

// Copied; null members answer false.
void Install(const Hooks& hooks);
bool ScreenToWorldRay(float x, float y, Vector4* outOrigin, Vector4* outDirection);
bool RaycastFromScreen(float x, float y, Vector4* outPoint);
bool GetPosition(Vector4* out);
bool AddFrameTarget(CameraFrameTargetRecord* record, MarginBounds* data);
bool RemoveFrameTarget(CameraFrameTargetRecord* record);

} // namespace InteractionCamera

#pragma once

// World-space boxes sized by the camera's field of view. MarginBounds is
// the base: a subclass computes a raw box, the base adds per-side margins.
// ScreenMarginBounds sizes a box around a tracked point; ObjectMarginBounds
// fits a camera-facing window around another bounds object;
// ObjectFramingBounds pairs the two for a world object or the character.
// Every computation uses the camera the camera module publishes as active;
// without one, the screen bounds collapse to the tracked point and the
// object bounds keep their last result.

#include "Camera/CameraGeometry.h"

#include <cstdint>

class MarginBounds {
public:
    virtual ~MarginBounds() = default;

    // Debug hook: hands the margins and the label "Margin Bounds" to
    // DebugDrawLabel; no effect on state.
    virtual void DebugDrawMargins(int32_t context) const;
    // bounds = the raw box plus the margins. When the subclass has no raw
    // box to give (no camera, no source), bounds keeps its last result.
    virtual void Compute();
    // Debug hook: draws bounds; no effect on state.
    virtual void DebugDrawBounds() const;
    // Writes the raw box into out and returns true, or returns false and
    // leaves out as it was. The base has no raw box.
    virtual bool ComputeRaw([[maybe_unused]] Aabb* out) { return false; }

    // The shares of the horizontal and vertical field of view the box spans
    // (0 for the base); the framer's interaction speed factor reads them.
    virtual float GetWidthFraction() const { return 0.0f; }
    virtual float GetHeightFraction() const { return 0.0f; }

    // The raw box plus the margins into the caller's box (untouched when
    // there is no raw box); bounds is left alone.
    void ComputeInto(Aabb* out);

    // margins.min is added to the raw min and margins.max to the raw max
    // (four lanes): a negative min and a positive max widen the box.
    Aabb margins;
    // The last computed box.
    Aabb bounds;
};

class ScreenMarginBounds : public MarginBounds {
public:
    // A box along the world x and y axes, with no depth, at trackedPoint,
    // spanning widthFraction of the horizontal and heightFraction of the
    // vertical field of view at the point's distance from the camera.
    bool ComputeRaw(Aabb* out) override;
    float GetWidthFraction() const override { return widthFraction; }
    float GetHeightFraction() const override { return heightFraction; }

    // Set by the owner before each Compute.
    Vector4 trackedPoint;
    float widthFraction = 0.0f;
    float heightFraction = 0.0f;
};

class ObjectMarginBounds : public MarginBounds {
public:
    // The camera-facing window at the source's depth (world z distance from
    // the camera) that spans the fractions of the field of view, as per-axis
    // minima and maxima of its two corners, then moved to enclose the
    // source's box.
    bool ComputeRaw(Aabb* out) override;
    void DebugDrawBounds() const override;
    float GetWidthFraction() const override { return widthFraction; }
    float GetHeightFraction() const override { return heightFraction; }

    // Not owned; must outlive every Compute.
    const MarginBounds* source = nullptr;
    float widthFraction = 1.0f;
    float heightFraction = 1.0f;
};

// The framing bounds of a world object or of the character: a screen box
// (0.125 of the view) around the tracked point and a view window (0.85)
// that must keep it inside. The owner keeps screenBounds.trackedPoint
// current and calls Update once a frame.
class ObjectFramingBounds {
public:
    ObjectFramingBounds();
    ObjectFramingBounds(const ObjectFramingBounds&) = delete;
    ObjectFramingBounds& operator=(const ObjectFramingBounds&) = delete;

    // Computes screenBounds, then objectBounds.
    void Update();

    ScreenMarginBounds screenBounds;
    ObjectMarginBounds objectBounds;
};

#pragma once

// The support polygon: the convex hull, in the ground plane (perpendicular
// to the network's up direction), of the points the limbs rest on, and how
// far the centre of mass lies outside it. The three polygon functions keep
// no state; the balance modules also call them on polygons of their own.

#include "QMBipedBehaviours/Network/BlockFlags.h"
#include "QMBipedBehaviours/Network/ValueTypes.h"
#include "QMP/Vector3.h"

#include <cstddef>
#include <cstdint>

namespace QMBipedBehaviours {

inline constexpr uint32_t kMaxSupportPolygonPoints = 32;

// Copied whole between blocks. After a build from three or more points the
// first numPoints slots are the hull corners, counter-clockwise seen from
// above (a right-handed turn about up).
struct alignas(16) SupportPolygonShape
{
    QMP::Vector3 points[kMaxSupportPolygonPoints];
    uint32_t numPoints = 0; // 0 to 32
    // Every point counts as inside (distance 0).
    bool fullySupported = false;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        f(base + offsetof(SupportPolygonShape, fullySupported));
    }
};

// The hull of `count` points (at most 32) about the unit `up`, written into
// `outPolygon` with the flag. Two points or fewer are copied as they are;
// collinear and coincident points are dropped from larger hulls.
void buildSupportPolygon(SupportPolygonShape& outPolygon, const QMP::Vector3* points, uint32_t count,
                         const QMP::Vector3& up, bool fullySupported);

// Signed distance, measured perpendicular to up, from `point` to the polygon
// grown by `margin`: positive outside, minus the depth to the nearest edge
// line inside, 0 for a fully supported polygon and 999999.0 for an empty one.
// `outNearest` (optional) receives the point moved onto the grown boundary
// when it lies outside, else the point itself.
float getDistanceToPolygon(const SupportPolygonShape& polygon, const QMP::Vector3& point, const QMP::Vector3& up,
                           float margin, QMP::Vector3* outNearest);

// Largest minus smallest projection of the polygon's points on `direction`;
// 0 with fewer than two points.
float getPolygonWidth(const SupportPolygonShape& polygon, const QMP::Vector3& direction);

// A hull candidate of the build: its offset from the start point and its
// angle about up. The C library sort orders them by rising angle, equal
// angles by rising squared length.
struct HullCandidate
{
    QMP::Vector3 offset;
    float angle;
};
int compareHullCandidates(const void* a, const void* b);

// --- the module's blocks and its feedback step -----------------------------

struct alignas(16) SupportPolygonInputs
{
    // From the two leg modules, then the two arm modules.
    QMP::Vector3 supportPoints[4];
    float fullySupportedInput = 0.0f; // only exactly 1.0 has an effect
    // The importance each support point arrived with, 0..1; 0: that limb
    // gives no support this step.
    float supportAmounts[4] = {};
    float fullySupportedInputImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t, F&&)
    {
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<SupportPolygonInputs>(bytes); }
};

struct alignas(16) SupportPolygonData
{
    SupportPolygonShape polygon;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<SupportPolygonShape>(base + offsetof(SupportPolygonData, polygon), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<SupportPolygonData>(bytes); }
};

struct alignas(16) SupportPolygonFeedbackOutputs
{
    SupportPolygonShape polygon;
    QMP::Vector3 offsetFromPolygon;
    float polygonImportance = 0.0f;
    float offsetFromPolygonImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<SupportPolygonShape>(base + offsetof(SupportPolygonFeedbackOutputs, polygon), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<SupportPolygonFeedbackOutputs>(bytes); }
};

// The input combiner's rule for one support point: taken only when it
// arrives with an importance above 0; the importance is always stored as the
// support amount.
void combineSupportPoint(SupportPolygonInputs& io, uint32_t limb, const QMP::Vector3& point, float importance);

// One feedback step: rebuilds the data block's polygon from the supporting
// limbs (a partly supporting limb's point drawn towards the support
// centroid) and, with a centre of mass of importance above 0, reports its
// offset from the polygon (horizontal: zero over the polygon, else from the
// edge to it; vertical: its height above the support centroid). Writes
// nothing when no limb supports.
void supportPolygonFeedback(const SupportPolygonInputs& inputs, const DynamicState& centreOfMass,
                            float centreOfMassImportance, const QMP::Vector3& up, SupportPolygonData& ioData,
                            SupportPolygonFeedbackOutputs& outOutputs);

} // namespace QMBipedBehaviours

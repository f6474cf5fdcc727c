/*
 * Answers the object routines' questions from containers that a test fills and stores their
 * commands in others that it reads afterwards. An object left out of a container gets the empty,
 * false or fallback answer, so a test describes just what matters to it. Joints and interests get
 * counted handles kept in live sets, and giving one back twice fails the test. Destroyed objects
 * are reported to the director at once, which ties this world and the director together; the
 * fixture at the end sets up that link and undoes it in a fixed order.
 */
#pragma once

// A scripted world of objects for the object routines' tests: boxes the
// rays see, objects with bounds, flags, hotspots and grab points, recorded
// joints, marks, marker and decor calls. Installed over the routine world
// fixture of FakeRoutineServices.h.

#include "FakeRoutineServices.h"
#include "ObjectRoutineWorld.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace routine_test {

// Objects are only compared and looked up by address here.
inline DynamicObject* Obj(int32_t i)
{
    // An inline function has one static array for the whole program, so Obj(3) is the same address
    // in whichever source file it is called. The index has to be within 0..63. The result points
    // at a single byte and must not be dereferenced as an object.
    static char storage[64];
    return reinterpret_cast<DynamicObject*>(&storage[i]);
}

class FakeObjectWorld : public ObjectRoutineWorld {
public:
    // Axis-aligned, with min no greater than max on each axis; the test for rays parallel to a
    // side depends on that order.
    struct Box {
        QMP::Vector3 min;
        QMP::Vector3 max;
    };

    DynamicObject* GetStandingObject() const override { return standing; }
    QMP::Vector3 GetJointPosition(Joint joint) const override { return joints[joint]; }
    QMP::Quat GetJointOrientation(Joint joint) const override { return orientations[joint]; }
    void ApplyCharacterImpulse(const QMP::Vector3& direction, float magnitude) override
    {
        impulses.push_back({direction, magnitude});
    }
    void RequestDrive(uint32_t bit) override { drives.push_back(bit); }
    void SetRadarThresholds(const RadarThresholds& thresholds) override { radar = thresholds; }
    // A later call for the same object replaces its marks, so a test sees the last state and not
    // the history.
    void SetRadarMarks(DynamicObject* object, bool tracked, bool ignored) override
    {
        marks[object] = {tracked, ignored};
    }
    void SetNavigatorDestination(const QMP::Vector3& position, const QMP::Vector3&) override
    {
        destinations.push_back(position);
    }
    void SetParameterVector(const char* name, const QMP::Vector3& value) override { vectors[name] = value; }
    float GetCachedJointSampleZ(int32_t) const override { return handSampleZ; }

    // Rays see the boxes: the nearest entry distance (slab test).
    bool CastRay(const QMP::Vector3& from, const QMP::Vector3& d, float length, float* out) const override
    {
        // Counts rays that miss as well, so a test can check how many were cast.
        ++rays;
        // Starting from the ray's length makes a box that begins exactly at its end still count as
        // hit.
        float best = length;
        bool hit = false;
        for (const Box& box : boxes) {
            // t0 and t1 bound the part of the ray inside the box and shrink with each axis; the
            // box is missed once they cross. They are multiples of d, so they are distances when d
            // has unit length. A ray starting inside a box enters at 0.
            float t0 = 0.0f;
            float t1 = length;
            const float o[3] = {from.x, from.y, from.z};
            const float v[3] = {d.x, d.y, d.z};
            const float lo[3] = {box.min.x, box.min.y, box.min.z};
            const float hi[3] = {box.max.x, box.max.y, box.max.z};
            bool miss = false;
            for (int32_t a = 0; a < 3 && !miss; ++a) {
                // A ray parallel to this pair of sides would divide by zero below. It stays
                // between them for its whole length or not at all, so looking at the origin is
                // enough.
                if (v[a] == 0.0f) {
                    miss = o[a] < lo[a] || o[a] > hi[a];
                    continue;
                }
                // For a ray from x = 0 along +x with length 5 and a box from 2 to 3, ta is 2 and
                // tb is 3, so the entry distance becomes 2. Along -x the two come out in reverse
                // order, hence the swap.
                float ta = (lo[a] - o[a]) / v[a];
                float tb = (hi[a] - o[a]) / v[a];
                if (ta > tb)
                    std::swap(ta, tb);
                t0 = std::max(t0, ta);
                t1 = std::min(t1, tb);
                miss = t0 > t1;
            }
            if (!miss && t0 <= best) {
                best = t0;
                hit = true;
            }
        }
        // out may be null when the caller just wants to know whether something is in the way; on a
        // miss it is left as it was.
        if (hit && out)
            *out = best;
        return hit;
    }

    DynamicObject* PickObject(int32_t) const override { return picked; }
    bool RaycastFromScreen(int32_t, uint32_t filter, QMP::Vector3* out) const override
    {
        // Stored before the hit test, so the filter can be checked for a miss too.
        screenFilter = filter;
        if (!screenHit)
            return false;
        *out = *screenHit;
        return true;
    }

    std::string GetSpecificationName(const DynamicObject* object) const override
    {
        const auto found = names.find(object);
        return found == names.end() ? std::string() : found->second;
    }
    bool GetSpecificationFlag(const DynamicObject* object, const char* key, bool fallback) const override
    {
        // The key becomes a std::string in the pair, so it is matched by its text and not by its
        // address.
        const auto found = flags.find({object, key});
        return found == flags.end() ? fallback : found->second;
    }
    bool GetBounds(const DynamicObject* object, Bounds* out) const override
    {
        const auto found = bounds.find(object);
        if (found == bounds.end())
            return false;
        *out = found->second;
        return true;
    }
    void PushObject(DynamicObject* object, const QMP::Vector3& impulse) override { pushes.push_back({object, impulse}); }
    void NotifyStrike(DynamicObject* object, int32_t kind) override { strikes.push_back({object, kind}); }
    bool FindNearestHotspot(const DynamicObject* object, const QMP::Vector3& point, uint32_t mask,
                            std::span<const QMP::Vector3> excluded, QMP::Vector3* out) const override
    {
        // A different mask is reported as a test failure, but the search still goes on.
        EXPECT_EQ(mask, 4u);
        const auto found = hotspots.find(object);
        if (found == hotspots.end())
            return false;
        // Marks whether a candidate has been taken yet, so that the first one is accepted whatever
        // its distance.
        bool any = false;
        float best = 0.0f;
        for (const QMP::Vector3& spot : found->second) {
            // A spot is left out on exact equality of its coordinates, so callers have to pass
            // back the very values they got from here.
            bool skip = false;
            for (const QMP::Vector3& e : excluded)
                skip = skip || (e.x == spot.x && e.y == spot.y && e.z == spot.z);
            if (skip)
                continue;
            // Squared distances order the spots the same way as real ones, so no root is needed.
            const float d = (spot.x - point.x) * (spot.x - point.x) + (spot.y - point.y) * (spot.y - point.y) +
                            (spot.z - point.z) * (spot.z - point.z);
            if (!any || d < best) {
                any = true;
                best = d;
                *out = spot;
            }
        }
        // False when the object's spots are all excluded, in which case *out is not written.
        return any;
    }
    int32_t CountGrabPoints(const DynamicObject* object) const override
    {
        const auto found = grabPoints.find(object);
        return found == grabPoints.end() ? 0 : static_cast<int32_t>(found->second.size());
    }
    bool GetGrabPoint(const DynamicObject* object, int32_t index, GrabPoint* out) const override
    {
        const auto found = grabPoints.find(object);
        if (found == grabPoints.end() || index < 0 || index >= static_cast<int32_t>(found->second.size()))
            return false;
        *out = found->second[static_cast<size_t>(index)];
        return true;
    }
    bool IsGrabbable(const DynamicObject* object) const override { return grabbable.count(object) != 0; }
    float GetGrabPointSpin(const DynamicObject*, int32_t) const override { return spin; }
    // One spin value serves every object and grab point, so a test can follow a single grab point
    // at a time.
    void AddGrabPointSpin(DynamicObject*, int32_t, float amount) override { spin += amount; }
    void SetJointedActorAngularVelocity(DynamicObject*, const QMP::Vector3& velocity) override
    {
        jointedSpin.push_back(velocity);
    }
    void SetContactReport(DynamicObject* object, bool on) override { reporting[object] = on; }
    uint32_t CreateHandJoint(const HandJoint& joint) override
    {
        made.push_back(joint);
        // Incremented before use: the first handle is 1, and 0 is not handed out.
        liveJoints.insert(++lastJoint);
        return lastJoint;
    }
    // Erasing has to remove exactly one entry, so releasing an unknown handle or the same one
    // twice fails the test. Joints still in liveJoints have not been released.
    void ReleaseJoint(uint32_t handle) override { EXPECT_EQ(liveJoints.erase(handle), 1u); }

    void GetAllObjects(std::vector<DynamicObject*>* out) const override { *out = objects; }
    bool IsAnimal(const DynamicObject* object) const override { return animals.count(object) != 0; }
    int32_t CountAttachedBalloons(const DynamicObject* object) const override
    {
        return ballooned.count(object) != 0 ? 1 : 0;
    }
    bool HasPhysics(const DynamicObject* object) const override { return physical.count(object) != 0; }
    bool HasStaticRoot(const DynamicObject* object) const override { return staticRoot.count(object) != 0; }
    bool HasNavigationPointNear(const QMP::Vector3& p, float radius) const override
    {
        EXPECT_EQ(radius, 0.5f);
        // With no function set, every point counts as navigable; a test sets one to block some
        // places.
        return navigable ? navigable(p) : true;
    }
    void SetPhysicsInScene(DynamicObject* object, bool in) override
    {
        if (in)
            outOfScene.erase(object);
        else
            outOfScene.insert(object);
    }
    DynamicObject* CreateDecor(const char* spec, const QMP::Vector3& at, const QMP::Vector3 (&rows)[3]) override
    {
        decorSpecs.emplace_back(spec);
        decorPlaces.push_back(at);
        // Just the first row is kept, and the next decor overwrites it, unlike the names and
        // places, which are collected.
        decorRow0 = rows[0];
        // The name was added above, so the first decor is Obj(41). Tests should keep their own
        // objects below that, and no more than 23 decors fit before the storage behind Obj ends.
        DynamicObject* barrel = Obj(40 + static_cast<int32_t>(decorSpecs.size()));
        alive.insert(barrel);
        return barrel;
    }
    void DestroyObject(DynamicObject* object) override
    {
        // The object has to be in alive, where CreateDecor puts its decors; destroying one twice
        // fails the test.
        EXPECT_EQ(alive.erase(object), 1u);
        // The director hears of the removal before this call returns, so a routine that destroys
        // an object can be notified while still in the middle of its own work.
        if (director)
            director->NotifyObjectRemoved(object);
    }

    void ShowMarker(const QMP::Vector3& at, float radius) override
    {
        markerShown = true;
        markerAt = at;
        markerRadius = radius;
    }
    void HideMarker() override { markerShown = false; }
    uint32_t RegisterDestinationInterest(const QMP::Vector3& at) override
    {
        destinationInterests.push_back(at);
        liveInterests.insert(++lastInterest);
        return lastInterest;
    }
    void UnregisterInterest(uint32_t handle) override { EXPECT_EQ(liveInterests.erase(handle), 1u); }

    bool IsCustomisationMode() const override { return customising; }
    bool GetPendingCustomisation(std::string* category, int32_t* index) const override
    {
        // An empty category means that nothing is pending; the index has no say in it.
        if (pendingCategory.empty())
            return false;
        *category = pendingCategory;
        *index = pendingIndex;
        return true;
    }
    void ClearPendingCustomisation() override
    {
        pendingCategory.clear();
        pendingIndex = 0;
    }
    // An unknown item gives outfit 0, whereas an outfit without an animation gives -1 below.
    int32_t GetOutfitIndex(const std::string& item) const override
    {
        const auto found = outfitIndices.find(item);
        return found == outfitIndices.end() ? 0 : found->second;
    }
    int32_t GetOutfitAnimationIndex(int32_t index) const override
    {
        const auto found = outfitAnimations.find(index);
        return found == outfitAnimations.end() ? -1 : found->second;
    }
    void CustomBehaviourGoToIdle() override { ++goToIdles; }

    AIDirector* director = nullptr;
    DynamicObject* standing = nullptr;
    QMP::Vector3 joints[3] = {QMP::Vector3(0, 1, 0, 1), QMP::Vector3(0, 1.6f, 0, 1), QMP::Vector3(0, 0.1f, 0, 1)};
    QMP::Quat orientations[3] = {QMP::Quat(0, 0, 0, 1), QMP::Quat(0, 0, 0, 1), QMP::Quat(0, 0, 0, 1)};
    std::vector<std::pair<QMP::Vector3, float>> impulses;
    std::vector<uint32_t> drives;
    RadarThresholds radar;
    std::map<DynamicObject*, std::pair<bool, bool>> marks;
    std::vector<QMP::Vector3> destinations;
    std::map<std::string, QMP::Vector3> vectors;
    float handSampleZ = 0.0f;
    std::vector<Box> boxes;
    mutable int32_t rays = 0;
    DynamicObject* picked = nullptr;
    // Points at a vector owned by the test, which has to stay alive while rays are cast from the
    // screen; null means that they hit nothing.
    const QMP::Vector3* screenHit = nullptr;
    mutable uint32_t screenFilter = 0;
    std::map<const DynamicObject*, std::string> names;
    std::map<std::pair<const DynamicObject*, std::string>, bool> flags;
    std::map<const DynamicObject*, Bounds> bounds;
    std::vector<std::pair<DynamicObject*, QMP::Vector3>> pushes;
    std::vector<std::pair<DynamicObject*, int32_t>> strikes;
    std::map<const DynamicObject*, std::vector<QMP::Vector3>> hotspots;
    std::map<const DynamicObject*, std::vector<GrabPoint>> grabPoints;
    std::set<const DynamicObject*> grabbable;
    float spin = 0.0f;
    std::vector<QMP::Vector3> jointedSpin;
    std::map<DynamicObject*, bool> reporting;
    std::vector<HandJoint> made;
    std::set<uint32_t> liveJoints;
    uint32_t lastJoint = 0;
    std::vector<DynamicObject*> objects;
    std::set<const DynamicObject*> animals, ballooned, physical, staticRoot;
    std::function<bool(const QMP::Vector3&)> navigable;
    std::set<DynamicObject*> outOfScene;
    std::vector<std::string> decorSpecs;
    std::vector<QMP::Vector3> decorPlaces;
    QMP::Vector3 decorRow0;
    std::set<DynamicObject*> alive;
    bool markerShown = false;
    QMP::Vector3 markerAt;
    float markerRadius = 0.0f;
    std::vector<QMP::Vector3> destinationInterests;
    std::set<uint32_t> liveInterests;
    uint32_t lastInterest = 0;
    bool customising = false;
    std::string pendingCategory;
    int32_t pendingIndex = 0;
    std::map<std::string, int32_t> outfitIndices;
    std::map<int32_t, int32_t> outfitAnimations;
    int32_t goToIdles = 0;
};

// The routine world with the object world handed to the director too.
class ObjectRoutineTest : public RoutineWorld {
protected:
    ObjectRoutineTest()
    {
        // The link back to the director is needed for DestroyObject to report removals.
        objects.director = &director;
        director.SetObjectWorld(&objects);
    }
    ~ObjectRoutineTest() override
    {
        // Cut before Shutdown, so objects destroyed during it do not call back into a director
        // that is shutting down.
        objects.director = nullptr;
        // Runs while the object world is still installed, so routines can release their joints,
        // interests and decors through it. The pointer is cleared afterwards, because this member
        // is destroyed before the director in the base.
        director.Shutdown();
        director.SetObjectWorld(nullptr);
    }
    FakeObjectWorld objects;
};

} // namespace routine_test

#pragma once

// ObjectRoutineWorld: what the routines that use the world's objects (the
// high place, spinning and grabbing objects, panic, the customisation pose)
// reach beyond RoutineServices: the object under the character, scene rays,
// objects' bounds, object files, hotspots and grab points, the hand
// joints, the radar's marks, the target marker, decor creation and the
// customisation records. The routines sit below those systems, so the
// program hands their director one implementation (GameMain); tests hand
// their own.
//
// Every operation has a harmless answer here (nothing under the character,
// rays that hit nothing, objects without bounds, joints that are never
// made), which is what the routines see when their director was handed
// none. Objects
// are only handed back to it. Main thread only.

#include "QMP/Quat.h"
#include "QMP/Vector3.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class DynamicObject;

class ObjectRoutineWorld {
public:
    // An axis-aligned world box: its centre and its full size (w = 0).
    struct Bounds {
        QMP::Vector3 centre{0.0f, 0.0f, 0.0f, 1.0f};
        QMP::Vector3 size{0.0f, 0.0f, 0.0f, 0.0f};
    };
    // One grab point of an object, in world space: its position, its local x
    // and z axes, the half extents of the shape it sits on (along those
    // axes), and its edge vector (the record's second four floats).
    struct GrabPoint {
        QMP::Vector3 position{0.0f, 0.0f, 0.0f, 1.0f};
        QMP::Vector3 axisX{1.0f, 0.0f, 0.0f, 0.0f};
        QMP::Vector3 axisZ{0.0f, 0.0f, 1.0f, 0.0f};
        QMP::Vector3 halfExtents{0.0f, 0.0f, 0.0f, 0.0f};
        QMP::Vector3 edge{0.0f, 0.0f, 0.0f, 0.0f};
    };
    // An edge for the character's hold: its ends and normal in the frame of
    // the actor `object` names to it.
    struct HoldEdge {
        QMP::Vector3 start{0.0f, 0.0f, 0.0f, 1.0f};
        QMP::Vector3 end{0.0f, 0.0f, 0.0f, 1.0f};
        QMP::Vector3 normal{0.0f, 1.0f, 0.0f, 0.0f};
        int32_t object = 0;
    };
    // How a hand joint holds: every axis locked but the three angular ones
    // (spun objects), or only the twist axis free (grabbed objects).
    enum JointKind : int32_t { kFreeRotation = 0, kFreeTwist = 1 };
    // The part index the routines give a limb's end (an arm's hand, a
    // leg's foot), whatever number of parts the character's rig gives the
    // limb; the parts before it keep their own indices from the limb's root.
    static constexpr int32_t kLimbEnd = 4;
    // A hand joint: a body part (limb, part of the physical body) tied to the
    // actor of an object's grab point. A free-rotation joint pins the part
    // where it is on the object; a free-twist joint holds it at the frames
    // below.
    struct HandJoint {
        int32_t limb = 0;
        int32_t part = 0;
        DynamicObject* object = nullptr;
        int32_t grabPoint = 0;
        JointKind kind = kFreeRotation;
        // The object's frame moved this far along the grab point's x axis.
        float objectOffsetX = 0.0f;
        // The part's frame moved this far along its own -y axis.
        float partOffsetDown = 0.0f;
    };
    // The character's joints the routines read (its joint trackers).
    enum Joint : int32_t { kHip = 0, kHeadTop, kLeftAnkle };
    // The radar's thresholds a run through objects raises.
    struct RadarThresholds {
        float a = 0.0f;
        float b = 0.0f;
    };

    virtual ~ObjectRoutineWorld() = default;

    // --- The character.
    // The dynamic object owning the physics actor the character stands on.
    virtual DynamicObject* GetStandingObject() const { return nullptr; }
    virtual QMP::Vector3 GetJointPosition(Joint) const { return QMP::Vector3(0.0f, 0.0f, 0.0f, 1.0f); }
    virtual QMP::Quat GetJointOrientation(Joint) const { return QMP::Quat(0.0f, 0.0f, 0.0f, 1.0f); }
    // A velocity change of every body part.
    virtual void ApplyCharacterImpulse(const QMP::Vector3&, float) {}
    // Asks the drive state machine for a mode bit this frame.
    virtual void RequestDrive(uint32_t) {}
    virtual void SetRadarThresholds(const RadarThresholds&) {}
    // The radar's "tracked" and "ignored" marks on an object.
    virtual void SetRadarMarks(DynamicObject*, bool, bool) {}
    virtual void SetNavigatorDestination(const QMP::Vector3&, const QMP::Vector3&) {}
    virtual void SetParameterVector(const char*, const QMP::Vector3&) {}
    // An int control parameter, every bit of it (a handle).
    virtual void SetParameterInt(const char*, int32_t) {}
    // The z of one of the main network cache's joint samples.
    virtual float GetCachedJointSampleZ(int32_t) const { return 0.0f; }

    // --- The scene. A ray that sees neither the character's capsule nor
    // its body; the distance of the first hit.
    virtual bool CastRay(const QMP::Vector3&, const QMP::Vector3&, float, float*) const { return false; }

    // --- Touches. The object under the gesture's touch point (null: none).
    virtual DynamicObject* PickObject(int32_t) const { return nullptr; }
    // A ray from the gesture's touch point into the scene, only through shapes
    // of that filter; the hit point.
    virtual bool RaycastFromScreen(int32_t, uint32_t, QMP::Vector3*) const { return false; }

    // --- Objects.
    virtual std::string GetSpecificationName(const DynamicObject*) const { return std::string(); }
    // A boolean of the object's type file; `fallback` when it has none.
    virtual bool GetSpecificationFlag(const DynamicObject*, const char*, bool fallback) const { return fallback; }
    virtual bool GetBounds(const DynamicObject*, Bounds*) const { return false; }
    // An impulse on the object's first rigid actor (waking it); nothing for
    // an object without one.
    virtual void PushObject(DynamicObject*, const QMP::Vector3&) {}
    // The object's strike notification (kind 0 the object in use, 1 another
    // one hit hard).
    virtual void NotifyStrike(DynamicObject*, int32_t) {}
    // The position of the object's hotspot of that type mask nearest the
    // point, leaving out those at the given positions; false when none.
    virtual bool FindNearestHotspot(const DynamicObject*, const QMP::Vector3&, uint32_t,
                                    std::span<const QMP::Vector3>, QMP::Vector3*) const
    {
        return false;
    }
    virtual int32_t CountGrabPoints(const DynamicObject*) const { return 0; }
    virtual bool GetGrabPoint(const DynamicObject*, int32_t, GrabPoint*) const { return false; }
    // A grab point's edge as the character's hold takes it: its two ends
    // and the given world normal in the frame of the grab point's actor,
    // and the handle that names the actor to the hold, which then follows
    // the actor as it moves. False when the actor cannot be named (the hold
    // takes its edge in world space then).
    virtual bool GetHoldEdge(DynamicObject*, int32_t, const QMP::Vector3&, HoldEdge*) { return false; }
    // "IsGrabbable" in the object file's "GRABBABLE_DATA", now.
    virtual bool IsGrabbable(const DynamicObject*) const { return false; }
    // The vertical angular velocity of the actor of a grab point (rad/s).
    virtual float GetGrabPointSpin(const DynamicObject*, int32_t) const { return 0.0f; }
    // Adds to the vertical angular velocity of a grab point's actor (waking it).
    virtual void AddGrabPointSpin(DynamicObject*, int32_t, float) {}
    // Sets the angular velocity of the actor the hand joints hold.
    virtual void SetJointedActorAngularVelocity(DynamicObject*, const QMP::Vector3&) {}
    // The contact-report bit on every shape of the object.
    virtual void SetContactReport(DynamicObject*, bool) {}
    // A joint between a hand and an object; its handle, 0 when none was made.
    virtual uint32_t CreateHandJoint(const HandJoint&) { return 0; }
    // Releases a joint; a handle of a joint already gone is ignored.
    virtual void ReleaseJoint(uint32_t) {}

    // --- Hiding.
    virtual void GetAllObjects(std::vector<DynamicObject*>*) const {}
    virtual bool IsAnimal(const DynamicObject*) const { return false; }
    virtual int32_t CountAttachedBalloons(const DynamicObject*) const { return 0; }
    virtual bool HasPhysics(const DynamicObject*) const { return false; }
    virtual bool HasStaticRoot(const DynamicObject*) const { return false; }
    // A navigation-mesh point within `radius` of the point.
    virtual bool HasNavigationPointNear(const QMP::Vector3&, float) const { return false; }
    virtual void SetPhysicsInScene(DynamicObject*, bool) {}
    // A decor object made from the object file at that path, at a place,
    // turned by the rotation (the rows of its matrix), not placed by the
    // player; null when the file cannot be had.
    virtual DynamicObject* CreateDecor(const char*, const QMP::Vector3&, const QMP::Vector3 (&)[3]) { return nullptr; }
    virtual void DestroyObject(DynamicObject*) {}

    // --- The target marker (a ground circle) and the destination interest.
    virtual void ShowMarker(const QMP::Vector3&, float) {}
    virtual void HideMarker() {}
    // A Destination interest at the point; 0 for none.
    virtual uint32_t RegisterDestinationInterest(const QMP::Vector3&) { return 0; }
    virtual void UnregisterInterest(uint32_t) {}
    // A game event with the routine kind and, when not empty, a name.
    static void PostEvent(int32_t id, int32_t kind, const std::string& name);

    // --- Customisation.
    virtual bool IsCustomisationMode() const { return false; }
    // The player's latest pick (false when there is none).
    virtual bool GetPendingCustomisation(std::string*, int32_t*) const { return false; }
    virtual void ClearPendingCustomisation() {}
    // The "Index" of the outfit shop entry of that id (0 when absent).
    virtual int32_t GetOutfitIndex(const std::string&) const { return 0; }
    // The animation index of the outfit whose "Index" is that (-1: none).
    virtual int32_t GetOutfitAnimationIndex(int32_t) const { return -1; }
    // Any scripted custom behaviour gives way to a go-to-idle action.
    virtual void CustomBehaviourGoToIdle() {}
};

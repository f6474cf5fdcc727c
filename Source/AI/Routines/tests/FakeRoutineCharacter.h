/*
 * Answers the routines' character queries from plain public fields and stores what they command,
 * so a test can compare both. Floats and vectors set by name are read back by their getters, with
 * the last write winning. The commands feed nothing else back: an impulse leaves comVelocity as it
 * was and PlaceBody leaves position, so a test that needs the result must set those fields itself.
 */
#pragma once

// A character for the routine tests: flags, parameters and the ground are
// set by the test; requests, impulses and state-machine targets are kept in
// order.

#include "RoutineCharacter.h"

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

class FakeRoutineCharacter final : public RoutineCharacter {
public:
    QMP::Vector3 GetPosition() const override { return position; }
    QMP::Vector3 GetForward() const override { return forward; }
    // A tracker without an entry in joints reads as the character's position, so moving position
    // carries the unset joints along while the set ones stay put.
    QMP::Vector3 GetJointPosition(int32_t tracker) const override
    {
        const auto found = joints.find(tracker);
        return found == joints.end() ? position : found->second;
    }
    // The tracker is ignored: each joint moves at hipVelocity.
    QMP::Vector3 GetJointVelocity(int32_t) const override { return hipVelocity; }
    QMP::Quat GetJointOrientation(int32_t tracker) const override
    {
        const auto found = orientations.find(tracker);
        return found == orientations.end() ? orientation : found->second;
    }
    bool HasFlag(uint32_t set, uint32_t flag) const override
    {
        // Set 3 acts as the union of sets 0 to 2. After Show(1, 64), HasFlag(3, 64) is true and
        // HasFlag(0, 64) false; a flag shown in set 3 alone stays invisible to the other three.
        return flags.count({set, flag}) != 0 || (set == 3 && (flags.count({0, flag}) || flags.count({1, flag}) ||
                                                              flags.count({2, flag})));
    }
    // A cleared request gets the suffix, so Count("Stop") leaves out an entry "Stop(clear)".
    void SendRequest(const char* name, bool set) override { requests.push_back(std::string(name) + (set ? "" : "(clear)")); }
    void SetControlParameter(const char* name, float value) override { parameters[name] = value; }
    float GetControlParameter(const char* name) const override
    {
        const auto found = parameters.find(name);
        return found == parameters.end() ? 0.0f : found->second;
    }
    void SetControlParameterVector(const char* name, const QMP::Vector3& value) override { vectors[name] = value; }
    QMP::Vector3 GetControlParameterVector(const char* name) const override
    {
        const auto found = vectors.find(name);
        return found == vectors.end() ? QMP::Vector3() : found->second;
    }
    void SetStateMachineTarget(const char* machine, const char* state) override
    {
        targets.push_back(std::string(machine) + ">" + state);
    }
    bool StandsOnShape() const override { return onShape; }
    bool StandsOnClimbable() const override { return onClimbable; }
    // A non-zero groupBit bypasses the floor below: the answer is groupGround alone, and
    // outDistance is left unwritten even on a hit.
    bool CastDown(const QMP::Vector3& from, float length, float* outDistance, uint32_t groupBit) const override
    {
        // An awning (the group's shape) lies right under the character.
        if (groupBit)
            return groupGround;
        // The step includes its edge: with stepX 1 and stepY 0.5, a cast from x = 1 already meets
        // the ground at 0.5.
        const float ground = from.x >= stepX ? stepY : groundY;
        // Ground exactly length below still counts. From y = 1.5 over ground at 0.5, a length of 1
        // hits and reports 1, while 0.9 misses.
        if (!hasGround || from.z < edgeZ || from.y - ground > length)
            return false;
        if (outDistance)
            *outDistance = from.y - ground;
        return true;
    }
    bool CastDownOnBody(const QMP::Vector3&, float) const override { return bodyBelow; }
    float GetGravityY() const override { return -9.81f; }
    float GetSceneKineticEnergy() const override { return kineticEnergy; }
    QMP::Vector3 GetCentreOfMassVelocity() const override { return comVelocity; }
    float GetEffectTime(int32_t effect) const override
    {
        const auto found = effects.find(effect);
        return found == effects.end() ? 0.0f : found->second;
    }
    void ApplyImpulse(const QMP::Vector3& direction, float magnitude) override
    {
        impulses.push_back({direction, magnitude});
    }
    int32_t FindNearbyShapes(const QMP::Vector3&, float, NearbyShape* out, int32_t capacity) const override
    {
        int32_t n = 0;
        // Copies from the front of nearby until either it or capacity runs out; the point and
        // radius asked for do not filter. Three shapes with capacity 2 give the first two, and a
        // capacity of 0 writes nothing.
        for (; n < capacity && static_cast<size_t>(n) < nearby.size(); ++n)
            out[n] = nearby[static_cast<size_t>(n)];
        return n;
    }
    bool HasPhysicalBody() const override { return physical; }
    void RollBody(const QMP::Vector3& axis, bool pushBack) override { rolls.push_back({axis, pushBack}); }
    void PlaceBody(const QMP::Vector3& position) override { placed.push_back(position); }

    void Show(uint32_t set, uint32_t flag) { flags.insert({set, flag}); }
    void Hide(uint32_t flag)
    {
        // Clears the flag from all four sets, since one left in set 0, 1 or 2 would still show
        // through set 3.
        for (uint32_t set = 0; set < 4; ++set)
            flags.erase({set, flag});
    }
    int32_t Count(const std::string& request) const
    {
        int32_t n = 0;
        for (const std::string& r : requests)
            n += r == request ? 1 : 0;
        return n;
    }

    QMP::Vector3 position{0.0f, 0.0f, 0.0f, 1.0f};
    QMP::Vector3 forward{0.0f, 0.0f, 1.0f, 0.0f};
    QMP::Vector3 hipVelocity;
    QMP::Quat orientation = QMP::Quat::identity();
    std::map<int32_t, QMP::Quat> orientations;
    QMP::Vector3 comVelocity;
    std::map<int32_t, QMP::Vector3> joints;
    std::set<std::pair<uint32_t, uint32_t>> flags;
    std::vector<std::string> requests;
    std::map<std::string, float> parameters;
    std::map<std::string, QMP::Vector3> vectors;
    std::vector<std::string> targets;
    std::map<int32_t, float> effects;
    std::vector<std::pair<QMP::Vector3, float>> impulses;
    bool onShape = false;
    bool onClimbable = false;
    bool hasGround = true;
    float groundY = 0.0f;
    // Beyond x = stepX the ground lies at stepY.
    float stepX = 1e9f;
    float stepY = 0.0f;
    // Behind z = edgeZ (towards -z) nothing lies under a point: the floor's
    // end, with a wall standing on it.
    float edgeZ = -1e9f;
    bool groupGround = false;
    bool bodyBelow = false;
    float kineticEnergy = 0.0f;
    std::vector<NearbyShape> nearby;
    bool physical = false;
    std::vector<std::pair<QMP::Vector3, bool>> rolls;
    // Where PlaceBody put the body, in order.
    std::vector<QMP::Vector3> placed;
};

/*
 * Gives routines one interface to the character's body, backed by a live Tumbo or by a substitute
 * that never moves. For chooses between them once, by whether the director has a Tumbo at that
 * moment; the returned object does not switch later. The Tumbo version mostly forwards to Tumbo
 * and TumboQueries, adding range checks, normalised directions and the offsets needed to place the
 * body. For does not consult the override, so whoever uses it has to ask GetOverride separately.
 */
#include "RoutineCharacter.h"

#include "AIDirector.h"
#include "AnimNetworkDef.h"
#include "AnimNetworkInstance.h"
#include "AnimationStateFlag.h"
#include "CharacterController.h"
#include "Character/Tumbo/Tumbo.h"
#include "Character/Tumbo/TumboQueries.h"
#include "Character/Tumbo/TumboRadar.h"
#include "PhysXUtils.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <span>

namespace {

RoutineCharacter* g_override = nullptr;

// Holds the Tumbo by reference, so it must not be used after that Tumbo is destroyed.
class TumboCharacter final : public RoutineCharacter {
public:
    explicit TumboCharacter(Tumbo& tumbo) : m_tumbo(tumbo) {}

    QMP::Vector3 GetPosition() const override
    {
        QMP::Vector3 p = m_tumbo.GetRootPosition();
        p.w = 1.0f;
        return p;
    }
    QMP::Vector3 GetForward() const override
    {
        QMP::Vector3 f = m_tumbo.GetFacing();
        f.y = 0.0f;
        f.w = 0.0f;
        // Measured after the height is removed, so a tilted facing still gives a unit direction:
        // (0.6, 0.8, 0) flattens to (0.6, 0, 0), m is 0.36, and scaling by 1/0.6 gives (1, 0, 0).
        // A facing that is almost vertical leaves no usable length and falls back to +z instead of
        // dividing by nearly zero.
        const float m = f.magnitudeSquared();
        return m > 1e-12f ? f * (1.0f / std::sqrt(m)) : QMP::Vector3(0.0f, 0.0f, 1.0f, 0.0f);
    }
    QMP::Vector3 GetJointPosition(int32_t tracker) const override
    {
        return m_tumbo.GetJointTracker(tracker).GetPosition();
    }
    QMP::Vector3 GetJointVelocity(int32_t tracker) const override
    {
        return m_tumbo.GetJointTracker(tracker).GetVelocity();
    }
    QMP::Quat GetJointOrientation(int32_t tracker) const override
    {
        return m_tumbo.GetJointTracker(tracker).GetOrientation();
    }
    bool HasFlag(uint32_t set, uint32_t flag) const override { return m_tumbo.HasFlag(set, flag); }
    void SendRequest(const char* name, bool set) override { m_tumbo.SendRequest(name, set); }
    void SetControlParameter(const char* name, float value) override { m_tumbo.SetControlParameterByName(name, value); }
    float GetControlParameter(const char* name) const override { return m_tumbo.GetControlParameterByName(name); }
    void SetControlParameterVector(const char* name, const QMP::Vector3& value) override
    {
        m_tumbo.SetControlParameterVector3ByName(name, value);
    }
    QMP::Vector3 GetControlParameterVector(const char* name) const override
    {
        float v[4];
        TumboQueries::GetControlParameterVector(m_tumbo, name, v);
        return QMP::Vector3(v[0], v[1], v[2], v[3]);
    }
    void SetStateMachineTarget(const char* machine, const char* state) override
    {
        TumboQueries::ResetStateMachineTarget(m_tumbo, machine, state);
    }
    bool StandsOnShape() const override { return m_tumbo.GetGroundShape() != nullptr; }
    bool StandsOnClimbable() const override { return TumboQueries::StandsOnClimbable(m_tumbo); }
    bool CastDown(const QMP::Vector3& from, float length, float* outDistance, uint32_t groupBit) const override
    {
        // The query takes the group bit before the distance pointer, the reverse of this method's
        // own order.
        return TumboQueries::CastDown(m_tumbo, from, length, groupBit, outDistance);
    }
    bool CastDownOnBody(const QMP::Vector3& from, float length) const override
    {
        return TumboQueries::CastDownOnBody(m_tumbo, from, length);
    }
    float GetGravityY() const override { return PhysXUtils::GetGravityY(); }
    float GetSceneKineticEnergy() const override { return m_tumbo.GetRadar().GetSceneKineticEnergy(); }
    // The hip tracker's velocity stands for the whole body; no average over the parts is taken.
    QMP::Vector3 GetCentreOfMassVelocity() const override { return m_tumbo.GetJointTracker(Tumbo::kTrackerHip).GetVelocity(); }
    float GetEffectTime(int32_t effect) const override
    {
        // Effects count from 0 here but from 1 in the Tumbo call, so effect 0 asks for consumable
        // 1. An index outside the range reads as no time left.
        return effect >= 0 && effect < Tumbo::kNumConsumableEffects ? m_tumbo.GetConsumableTimeLeft(effect + 1) : 0.0f;
    }
    void ApplyImpulse(const QMP::Vector3& direction, float magnitude) override
    {
        m_tumbo.ApplyImpulse(direction, magnitude, Tumbo::kWholeBody);
    }
    int32_t FindNearbyShapes(const QMP::Vector3& centre, float radius, NearbyShape* out,
                             int32_t capacity) const override
    {
        // Must come before the cast below: -1 as a size_t would be huge, the minimum would then be
        // the full local array, and the copy could run past the caller's buffer.
        if (capacity <= 0)
            return 0;
        std::array<NearbyBounds, kMaxNearbyShapes> found;
        // The smaller of the two sizes limits the search: a capacity of 16 gives a span of 16,
        // while 200 still gives only 128.
        const int32_t count = TumboQueries::FindNearbyShapes(
            m_tumbo, centre, radius, std::span(found.data(), std::min(found.size(), static_cast<size_t>(capacity))));
        for (int32_t i = 0; i < count; ++i) {
            out[i].centre = found[static_cast<size_t>(i)].centre;
            out[i].halfDiagonal = found[static_cast<size_t>(i)].halfDiagonal;
        }
        return count;
    }
    bool HasPhysicalBody() const override { return TumboQueries::HasPhysicalBody(m_tumbo); }
    void PlaceBody(const QMP::Vector3& position) override
    {
        // The body is what lands there: the root goes where it puts the
        // hips at the point, however far the falling body has left it.
        const CharacterController* controller = m_tumbo.GetController();
        if (!controller)
            return;
        const QMP::Vector3 root(controller->GetPosition().x, controller->GetPosition().y, controller->GetPosition().z);
        const QMP::Vector3 hip = m_tumbo.GetJointTracker(Tumbo::kTrackerHip).GetPosition();
        // Keeps the offset between root and hips. With the root at (2, 1, 0), the hips at (3, 0.5,
        // 0) and a target of (10, 0, 0), the offset is (-1, 0.5, 0) and the root goes to (9, 0.5,
        // 0), which brings the hips to the target.
        QMP::Vector3 to = position + (root - hip);
        to.w = 1.0f;
        m_tumbo.SetBodyTransform(to, QMP::Quat(0.0f, 0.0f, 0.0f, 1.0f));
    }
    void RollBody(const QMP::Vector3& axis, bool pushBack) override
    {
        if (!TumboQueries::HasPhysicalBody(m_tumbo))
            return;
        // The arms stay free to brace the roll.
        static constexpr const char* kArmParts[] = {"lf_clavicle", "lf_hand", "lf_elbow", "lf_upArm",
                                                    "rt_clavicle", "rt_hand", "rt_elbow", "rt_upArm"};
        int32_t arms[std::size(kArmParts)];
        // Looked up by name on each call; the resulting indices are the parts the spin skips.
        for (size_t i = 0; i < std::size(kArmParts); ++i)
            arms[i] = TumboQueries::RigPartIndex(m_tumbo, kArmParts[i]);
        const QMP::Vector3 back(0.0f, 0.0f, -kRollPushBack, 0.0f);
        Tumbo::PartSpin spin;
        spin.full = kRollAcceleration;
        spin.fade = kRollAcceleration;
        spin.fadeSpeed = kRollFadeSpeed;
        // The spin only points at the local arrays and vector, so they must stay alive until
        // SpinRigidParts returns.
        spin.skip = arms;
        spin.skipCount = static_cast<int32_t>(std::size(arms));
        spin.push = pushBack ? &back : nullptr;
        m_tumbo.SpinRigidParts(axis, spin);
    }

private:
    static constexpr size_t kMaxNearbyShapes = 128;
    static constexpr float kRollAcceleration = 800.0f;
    static constexpr float kRollFadeSpeed = 6.0f;
    static constexpr float kRollPushBack = 3.0f;

    Tumbo& m_tumbo;
};

// No character: it stands at the origin and the director's senses give the
// union flags.
class NoCharacter final : public RoutineCharacter {
public:
    explicit NoCharacter(AIDirector& director) : m_director(director) {}
    QMP::Vector3 GetPosition() const override { return QMP::Vector3(0.0f, 0.0f, 0.0f, 1.0f); }
    QMP::Vector3 GetForward() const override { return QMP::Vector3(0.0f, 0.0f, 1.0f, 0.0f); }
    QMP::Vector3 GetJointPosition(int32_t) const override { return QMP::Vector3(0.0f, 0.0f, 0.0f, 1.0f); }
    QMP::Vector3 GetJointVelocity(int32_t) const override { return QMP::Vector3(); }
    QMP::Quat GetJointOrientation(int32_t) const override { return QMP::Quat::identity(); }
    bool HasFlag(uint32_t set, uint32_t flag) const override
    {
        // Only the all-flags set can be answered from the senses; a question about another set is
        // false.
        return set == AnimNetworkInstance::kAllFlags && m_director.GetSenses().HasUnionFlag(flag);
    }
    void SendRequest(const char*, bool) override {}
    void SetControlParameter(const char*, float) override {}
    float GetControlParameter(const char*) const override { return 0.0f; }
    void SetControlParameterVector(const char*, const QMP::Vector3&) override {}
    QMP::Vector3 GetControlParameterVector(const char*) const override { return QMP::Vector3(); }
    void SetStateMachineTarget(const char*, const char*) override {}
    bool StandsOnShape() const override { return false; }
    bool StandsOnClimbable() const override { return false; }
    // The distance is left unwritten, so a caller must check the result before reading it.
    bool CastDown(const QMP::Vector3&, float, float*, uint32_t) const override { return false; }
    bool CastDownOnBody(const QMP::Vector3&, float) const override { return false; }
    // Earth's gravity rather than zero, unlike the other readings here.
    float GetGravityY() const override { return -9.81f; }
    float GetSceneKineticEnergy() const override { return 0.0f; }
    QMP::Vector3 GetCentreOfMassVelocity() const override { return QMP::Vector3(); }
    float GetEffectTime(int32_t) const override { return 0.0f; }
    void ApplyImpulse(const QMP::Vector3&, float) override {}

private:
    AIDirector& m_director;
};

} // namespace

std::unique_ptr<RoutineCharacter> RoutineCharacter::For(AIDirector& director)
{
    if (Tumbo* tumbo = director.GetCharacter())
        return std::make_unique<TumboCharacter>(*tumbo);
    // This one keeps a reference to the director, which must therefore outlive it.
    return std::make_unique<NoCharacter>(director);
}

void RoutineCharacter::SetOverride(RoutineCharacter* character)
{
    // Stores the pointer without taking ownership; the caller keeps the object alive until it is
    // replaced or cleared.
    g_override = character;
}

RoutineCharacter* RoutineCharacter::GetOverride()
{
    return g_override;
}

float RoutineCharacter::TrunkTiltDegrees() const
{
    const QMP::Vector3 hip = GetJointPosition(Tumbo::kTrackerHip);
    const QMP::Vector3 chest = GetJointPosition(Tumbo::kTrackerSpineHi);
    const float across = std::hypot(chest.x - hip.x, chest.z - hip.z);
    // The horizontal distance is never negative, so the angle runs from 0 to 180. A chest 0.3
    // across and 0.3 above the hips gives 45 degrees, level with them 90, and below them more than
    // 90. Two coinciding joints, as NoCharacter reports, give 0.
    return std::atan2(across, chest.y - hip.y) * (180.0f / 3.14159265f);
}

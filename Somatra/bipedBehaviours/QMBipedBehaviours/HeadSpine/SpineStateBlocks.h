#pragma once

// The spine's limb state, written by the network's feedback step.

#include "QMBipedBehaviours/Limbs/LimbBlocks.h"
#include "QMBipedBehaviours/Network/BlockFlags.h"
#include "QMBipedBehaviours/Network/ValueTypes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace QMBipedBehaviours {


// Where each of the spine's limb-state values keeps its importance.
enum class SpineStateValue : uint32_t
{
    endContact,
    endTM,
    rootTM,
    dynamicState,
    endPartState,
    rootPartState,
    basePosition,
    limbFrame,
    partFlag,
    supportAmount,
    solveValue0,
    solveValue1,
    solveValue2,
    inContact,
    chainInContact
};

// The spine's limb state, written by the network's feedback step. The stored
// layout packs its records at 4-byte offsets (the dynamic state opens at
// byte 68, a transform at byte 120), where the 16-byte aligned records
// cannot lie; so the block keeps its words and the records are copied in
// and out through the accessors below. Floats and flags are referenced where
// they lie.
struct alignas(16) SpineFeedbackInputs
{
    // The end (chest) part's contact: four vectors, then its flag.
    LimbContact endContact() const
    {
        LimbContact c;
        c.touchedVelocity = vectorAt(m0 + 0);
        c.point = vectorAt(m0 + 4);
        c.normal = vectorAt(m0 + 8);
        c.force = vectorAt(m0 + 12);
        c.inContact = m1;
        return c;
    }
    void setEndContact(const LimbContact& c)
    {
        putVector(m0 + 0, c.touchedVelocity);
        putVector(m0 + 4, c.point);
        putVector(m0 + 8, c.normal);
        putVector(m0 + 12, c.force);
        m1 = c.inContact;
    }
    // The spine's mass-weighted motion: three vectors, then the mass.
    DynamicState dynamicState() const
    {
        DynamicState d;
        d.weightedPosition = vectorAt(m2 + 0);
        d.weightedVelocity = vectorAt(m2 + 4);
        d.weightedAngularVelocity = vectorAt(m2 + 8);
        d.mass = m2[12];
        return d;
    }
    void setDynamicState(const DynamicState& d)
    {
        putVector(m2 + 0, d.weightedPosition);
        putVector(m2 + 4, d.weightedVelocity);
        putVector(m2 + 8, d.weightedAngularVelocity);
        m2[12] = d.mass;
    }
    // The end (chest) and root (pelvis) parts' world transforms.
    QMP::Matrix34 endTM() const { return matrixAt(m3); }
    void setEndTM(const QMP::Matrix34& m) { putMatrix(m3, m); }
    QMP::Matrix34 rootTM() const { return matrixAt(m3 + 16); }
    void setRootTM(const QMP::Matrix34& m) { putMatrix(m3 + 16, m); }
    // The end and root parts' states: two vectors, the contact object and
    // tag, then the part's flag.
    LimbPartState endPartState() const { return partStateAt(m3 + 32, m4); }
    void setEndPartState(const LimbPartState& p) { putPartState(m3 + 32, m4, p); }
    LimbPartState rootPartState() const { return partStateAt(m5, m6); }
    void setRootPartState(const LimbPartState& p) { putPartState(m5, m6, p); }
    QMP::Vector3 basePosition() const { return vectorAt(m7); }
    void setBasePosition(const QMP::Vector3& v) { putVector(m7, v); }
    // The limb frame the writhe reads: a world transform, its angle and
    // distance.
    ReachLimit limbFrame() const
    {
        ReachLimit r;
        r.frame = matrixAt(m7 + 4);
        r.angle = m7[20];
        r.distance = m7[21];
        return r;
    }
    void setLimbFrame(const ReachLimit& r)
    {
        putMatrix(m7 + 4, r.frame);
        m7[20] = r.angle;
        m7[21] = r.distance;
    }
    float& partFlag() { return m8[0]; }
    float partFlag() const { return m8[0]; }
    // 0..1: full while a leg or the spine is held or touches.
    float& supportAmount() { return m8[1]; }
    const float& supportAmount() const { return m8[1]; }
    float& solveValue(uint32_t i) { return m8[2 + (i < 3 ? i : 2)]; }
    float solveValue(uint32_t i) const { return m8[2 + (i < 3 ? i : 2)]; }
    bool& inContact() { return m9[0]; }
    bool inContact() const { return m9[0]; }
    bool& chainInContact() { return m9[1]; }
    bool chainInContact() const { return m9[1]; }
    float& importanceOf(SpineStateValue v) { return m10[uint32_t(v)]; }
    const float& importanceOf(SpineStateValue v) const { return m10[uint32_t(v)]; }

    float m0[16] = {};
    bool m1 = {};
    float m2[13] = {};
    float m3[42] = {};
    bool m4 = {};
    float m5[10] = {};
    bool m6 = {};
    float m7[22] = {};
    float m8[5] = {};
    bool m9[2] = {};
    float m10[15] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(m0)>(base + offsetof(SpineFeedbackInputs, m0), f);
        forEachFlagOf<decltype(m1)>(base + offsetof(SpineFeedbackInputs, m1), f);
        forEachFlagOf<decltype(m2)>(base + offsetof(SpineFeedbackInputs, m2), f);
        forEachFlagOf<decltype(m3)>(base + offsetof(SpineFeedbackInputs, m3), f);
        forEachFlagOf<decltype(m4)>(base + offsetof(SpineFeedbackInputs, m4), f);
        forEachFlagOf<decltype(m5)>(base + offsetof(SpineFeedbackInputs, m5), f);
        forEachFlagOf<decltype(m6)>(base + offsetof(SpineFeedbackInputs, m6), f);
        forEachFlagOf<decltype(m7)>(base + offsetof(SpineFeedbackInputs, m7), f);
        forEachFlagOf<decltype(m8)>(base + offsetof(SpineFeedbackInputs, m8), f);
        forEachFlagOf<decltype(m9)>(base + offsetof(SpineFeedbackInputs, m9), f);
        forEachFlagOf<decltype(m10)>(base + offsetof(SpineFeedbackInputs, m10), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<SpineFeedbackInputs>(bytes); }

private:
    static QMP::Vector3 vectorAt(const float* w) { return {w[0], w[1], w[2], w[3]}; }
    static void putVector(float* w, const QMP::Vector3& v)
    {
        w[0] = v.x;
        w[1] = v.y;
        w[2] = v.z;
        w[3] = v.w;
    }
    static_assert(sizeof(QMP::Matrix34) == 16 * sizeof(float), "a transform is sixteen words");
    static QMP::Matrix34 matrixAt(const float* w)
    {
        QMP::Matrix34 m;
        std::memcpy(static_cast<void*>(&m), w, sizeof(m));
        return m;
    }
    static void putMatrix(float* w, const QMP::Matrix34& m)
    {
        std::memcpy(w, static_cast<const void*>(&m), sizeof(m));
    }
    static LimbPartState partStateAt(const float* w, bool inContact)
    {
        LimbPartState p;
        p.pointVelocity = vectorAt(w + 0);
        p.angularVelocity = vectorAt(w + 4);
        std::memcpy(&p.contactObject, w + 8, sizeof(int32_t));
        std::memcpy(&p.contactTag, w + 9, sizeof(int32_t));
        p.inContact = inContact;
        return p;
    }
    static void putPartState(float* w, bool& inContact, const LimbPartState& p)
    {
        putVector(w + 0, p.pointVelocity);
        putVector(w + 4, p.angularVelocity);
        std::memcpy(w + 8, &p.contactObject, sizeof(int32_t));
        std::memcpy(w + 9, &p.contactTag, sizeof(int32_t));
        inContact = p.inContact;
    }
};
static_assert(std::is_trivially_copyable_v<SpineFeedbackInputs> && std::is_standard_layout_v<SpineFeedbackInputs>);
static_assert(sizeof(SpineFeedbackInputs) == 512, "stored layout");
static_assert(offsetof(SpineFeedbackInputs, m2) == 68 && offsetof(SpineFeedbackInputs, m3) == 120
                  && offsetof(SpineFeedbackInputs, m5) == 292 && offsetof(SpineFeedbackInputs, m7) == 336
                  && offsetof(SpineFeedbackInputs, m10) == 448,
              "stored layout");


} // namespace QMBipedBehaviours

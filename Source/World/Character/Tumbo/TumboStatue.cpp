// The frozen Tumbo as a statue. Its freeze holds it on its feet in the pose
// it froze in (the network's joints drive: about a root on the floor while
// the body has footing, by the joint motors alone without). A push that
// would tip a stiff body of its shape over the edge of its feet knocks it
// off them: the drive lets go of the floor, the motors keep the pose, and
// the body topples and lies as one stiff body until the freeze ends. What
// pushed it is known here (the finger's pokes, the ball's and the world's
// shoves, the contacts of thrown and dragged objects), not in the drive.

#include "Character/Tumbo/Tumbo.h"
#include "StatueTipping.h"
#include "TumboQueries.h"
#include "TumboRadar.h"

#include "AnimNetworkInstance.h"

#include "KR/Network.h"
#include "PhysicsLayer/PhysicsLayer.h"
#include "PhysicsLayer/PhysicsRig.h"
#include "PhysicsLayer/PhysicsScene.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

KR::PhysicsRig* RigOf(const AnimNetworkInstance* instance)
{
    return instance ? KR::getPhysicsRig(instance->GetNetwork()) : nullptr;
}

} // namespace

bool Tumbo::IsFrozenStatue() const
{
    const AnimNetworkInstance* instance = GetNetworkInstance();
    return m_freezeDrive != 0xFFFF && instance && instance->IsNodeActive(m_freezeDrive) > 0;
}

float Tumbo::StatueTippingImpulse(int32_t part, const QMP::Vector3& direction) const
{
    constexpr float kNever = std::numeric_limits<float>::infinity();
    const KR::PhysicsRig* rig = RigOf(GetNetworkInstance());
    const KR::PhysicsScene* scene = rig ? rig->getScene() : nullptr;
    if (!rig || !scene || rig->getNumParts() == 0)
        return kNever;
    QMP::Vector3 up = scene->getWorldUpDirection();
    up.w = 0.0f;
    if (!(up.normalise() > 0.0f))
        return kNever;
    const float g = std::fabs(up.dot(scene->getGravity()));
    // The floor: the underside of the body's lowest part (its soles).
    float floor = std::numeric_limits<float>::infinity();
    for (uint32_t i = 0; i < rig->getNumParts(); ++i)
        if (const KR::PhysicsRig::Part* p = rig->getPart(static_cast<int32_t>(i)))
            floor = std::min(floor, p->getLowestHeight(up));
    const QMP::Vector3 centre = rig->calculateCOMPosition();
    const KR::PhysicsRig::Part* pushed = part == kWholeBody ? nullptr : rig->getPart(part);
    const float pushHeight = (pushed ? pushed->getCOMPosition() : centre).dot(up) - floor;
    const QMP::Matrix34 inertia = rig->calculateInertiaTensor();

    // The body turned towards `along` (level, unit) about the edge of its
    // feet that way: how far past its centre of mass the feet reach (the
    // farthest point of their shapes that way).
    const auto tipping = [&](const QMP::Vector3& along) {
        float reach = -std::numeric_limits<float>::infinity();
        for (const int32_t foot : m_ankleParts)
            if (const KR::PhysicsRig::Part* p = rig->getPart(foot))
                reach = std::max(reach, -p->getLowestHeight(along * -1.0f));
        if (!std::isfinite(reach))
            return kNever;
        const QMP::Vector3 axis = up.cross(along);
        const QMP::Vector3 turned(inertia.xAxis.dot(axis), inertia.yAxis.dot(axis), inertia.zAxis.dot(axis));
        StatueTipping::Body body;
        body.mass = rig->calculateMass();
        body.inertiaAboutCentre = axis.dot(turned);
        body.centreHeight = centre.dot(up) - floor;
        body.edgeDistance = reach - centre.dot(along);
        return StatueTipping::TippingImpulse(body, pushHeight, g);
    };
    QMP::Vector3 level = direction - up * up.dot(direction);
    level.w = 0.0f;
    if (level.normalise() > 1e-6f)
        return tipping(level);
    // No way known: the way it tips over most easily, of eight round it.
    const QMP::Vector3 across = std::fabs(up.y) < 0.9f ? QMP::Vector3(0.0f, 1.0f, 0.0f) : QMP::Vector3(1.0f, 0.0f, 0.0f);
    QMP::Vector3 a = up.cross(across);
    a.normalise();
    const QMP::Vector3 b = up.cross(a);
    float least = kNever;
    for (int i = 0; i < 8; ++i) {
        const float angle = static_cast<float>(i) * 0.785398163f;
        least = std::min(least, tipping(a * std::cos(angle) + b * std::sin(angle)));
    }
    return least;
}

void Tumbo::NoteStatuePush(int32_t part, const QMP::Vector3& direction, float speedChange)
{
    if (m_statueToppled || !(std::fabs(speedChange) > 0.0f) || !IsFrozenStatue())
        return;
    KR::PhysicsRig* rig = RigOf(GetNetworkInstance());
    if (!rig)
        return;
    const KR::PhysicsRig::Part* pushed = part == kWholeBody ? nullptr : rig->getPart(part);
    if (part != kWholeBody && !pushed)
        return;
    const float mass = pushed ? pushed->getMass() : rig->calculateMass();
    m_statuePush.impulse = std::fabs(speedChange) * mass;
    m_statuePush.tipping = StatueTippingImpulse(part, direction);
    if (m_statuePush.impulse >= m_statuePush.tipping) {
        rig->setKnockedOffFeet(true);
        m_statueToppled = true;
    }
}

void Tumbo::NoteStatueContacts()
{
    if (m_statueToppled || !IsFrozenStatue())
        return;
    KR::PhysicsRig* rig = RigOf(GetNetworkInstance());
    if (!rig)
        return;
    // The radar's impulses of the frame (a blow's last frames fading in
    // them): each limb's at its end part, the way unknown.
    for (int32_t limb = 0; limb < TumboRadar::kNumLimbs; ++limb) {
        const float impulse = m_radar->GetLimbImpulse(limb);
        if (!(impulse > 0.0f))
            continue;
        const int32_t part = TumboQueries::LimbRigPartIndex(*this, limb, TumboQueries::LimbPartCount(*this, limb) - 1);
        if (!rig->getPart(part))
            continue;
        const float tipping = StatueTippingImpulse(part, QMP::Vector3());
        if (impulse > m_statuePush.impulse || impulse >= tipping) {
            m_statuePush.impulse = impulse;
            m_statuePush.tipping = tipping;
        }
        if (impulse >= tipping) {
            rig->setKnockedOffFeet(true);
            m_statueToppled = true;
            return;
        }
    }
}

void Tumbo::UpdateStatue()
{
    if (!m_statueToppled || IsFrozenStatue())
        return;
    // Thawed (or taken out of the freeze otherwise): the drives that follow
    // find the body's footing again.
    if (KR::PhysicsRig* rig = RigOf(GetNetworkInstance()))
        rig->setKnockedOffFeet(false);
    m_statueToppled = false;
}

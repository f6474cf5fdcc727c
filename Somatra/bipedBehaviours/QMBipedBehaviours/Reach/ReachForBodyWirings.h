#pragma once

// The wirings that carry the reach-for-body coordinator's target to the
// limbs that react to a hand reaching for them: the legs' and the spine's
// reactions both take its target [1], the reaching arm's target.

#include "QMBipedBehaviours/Network/ModuleWiring.h"
#include "QMBipedBehaviours/Network/Combine.h"
#include "QMBipedBehaviours/HeadSpine/SpineBlocks.h"
#include "QMBipedBehaviours/HeadSpine/SpineStateBlocks.h"
#include "QMBipedBehaviours/Limbs/LimbBlocks.h"

namespace QMBipedBehaviours {

// The reaching arm's target, the body's support amount and the reach point.
class LegReachReactionWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineInputs(SR::Module* module) override;

private:
    JunctionStore<3, 3> m_store;
    SR::Junction* m_target = nullptr;
    SR::Junction* m_supportAmount = nullptr;
    SR::Junction* m_reachPoint = nullptr;
};

// The reaching arm's target, the touching hands' contact point and the
// body's support amount.
class SpineReachReactionWiring final : public ModuleWiring
{
public:
    void buildJunctions(SR::Module* module, SR::Module* owner) override;
    void combineInputs(SR::Module* module) override;

private:
    JunctionStore<3, 3> m_store;
    SR::Junction* m_target = nullptr;
    SR::Junction* m_reachPoint = nullptr;
    SR::Junction* m_supportAmount = nullptr;
};

template <> struct WiringFor<Leg, 6> { using type = LegReachReactionWiring; };
template <> struct WiringFor<Spine, 3> { using type = SpineReachReactionWiring; };

} // namespace QMBipedBehaviours

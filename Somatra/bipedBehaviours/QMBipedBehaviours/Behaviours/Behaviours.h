/*
 * Gives each biped behaviour a pair of final classes: the behaviour itself, which binds a data
 * record type to a fixed name and ID, and a stateless definition that knows the behaviour's module
 * list and can create it. Control starts at a definition: its constructor hands the module list to
 * the base, and newInstance later returns a fresh behaviour through the general base pointer. The
 * interface code then reads settings from that behaviour's record and, for some behaviours, writes
 * results back into it. The two functions at the end work from the ID alone, so parameter array
 * lengths can be checked without an instance.
 */
#pragma once

// The 25 behaviours of the biped network and their definitions. A
// definition holds no data; its newInstance makes the behaviour with its
// record at the defaults and its animation-input flags (where it has any)
// true. The character files each behaviour under its ID.

#include "QMBipedBehaviours/Behaviours/BehaviourBase.h"

namespace QMBipedBehaviours::modulelists {
#include "QMBipedBehaviours/Behaviours/ModuleLists.inc"
} // namespace QMBipedBehaviours::modulelists

namespace QMBipedBehaviours {

// The first template argument is the record type that getData hands out, and the second is the
// number of animation inputs. Here that is one, so the input's flag has index 0. The class adds no
// state of its own; the record and the flags live in the base.
class AnimateBehaviour final : public BipedBehaviour<AnimateBehaviourData, 1>
{
public:
    // Being static and constexpr, the ID can be read from the type alone, while getBehaviourID
    // gives the same number through a base pointer. Both must stay in step, which is why the
    // virtual returns kID and not a literal.
    static constexpr int32_t kID = 1;
    // The name is a string literal, so the pointer stays valid for the life of the program and the
    // caller must not free it.
    const char* getBehaviourName() const override { return "Animate"; }
    int32_t getBehaviourID() const override { return kID; }
};
// A definition can be shared and used repeatedly, because newInstance is const and changes nothing
// in it.
class AnimateBehaviourDef final : public BipedBehaviourDef
{
public:
    // The list names carry the modulelists qualifier because the .inc file is included inside that
    // namespace. Within this class, only the matching name ties a list to its behaviour, so a
    // copied definition needs both this line and newInstance changed.
    AnimateBehaviourDef() : BipedBehaviourDef(modulelists::kAnimateModules) {}
    // Each call allocates a new object and keeps no pointer to it, so whoever receives the result
    // is responsible for its lifetime.
    SR::Behaviour* newInstance() const override { return new AnimateBehaviour(); }
};

// A count of 0 means there are no animation-input flags to set at creation; the record is the part
// that varies between instances of this type.
class ArmsBraceBehaviour final : public BipedBehaviour<ArmsBraceBehaviourData, 0>
{
public:
    static constexpr int32_t kID = 2;
    const char* getBehaviourName() const override { return "ArmsBrace"; }
    int32_t getBehaviourID() const override { return kID; }
};
class ArmsBraceBehaviourDef final : public BipedBehaviourDef
{
public:
    ArmsBraceBehaviourDef() : BipedBehaviourDef(modulelists::kArmsBraceModules) {}
    SR::Behaviour* newInstance() const override { return new ArmsBraceBehaviour(); }
};

// The three arm behaviours, with IDs 2 to 4, have separate record types, so a setting in one
// record is not seen by the other two.
class ArmsPlacementBehaviour final : public BipedBehaviour<ArmsPlacementBehaviourData, 0>
{
public:
    static constexpr int32_t kID = 3;
    const char* getBehaviourName() const override { return "ArmsPlacement"; }
    int32_t getBehaviourID() const override { return kID; }
};
class ArmsPlacementBehaviourDef final : public BipedBehaviourDef
{
public:
    ArmsPlacementBehaviourDef() : BipedBehaviourDef(modulelists::kArmsPlacementModules) {}
    SR::Behaviour* newInstance() const override { return new ArmsPlacementBehaviour(); }
};

class ArmsWindmillBehaviour final : public BipedBehaviour<ArmsWindmillBehaviourData, 0>
{
public:
    // The ID selects the entry that getBehaviourParamNeeds returns, so changing it would check a
    // node against another behaviour's array lengths.
    static constexpr int32_t kID = 4;
    const char* getBehaviourName() const override { return "ArmsWindmill"; }
    int32_t getBehaviourID() const override { return kID; }
};
class ArmsWindmillBehaviourDef final : public BipedBehaviourDef
{
public:
    ArmsWindmillBehaviourDef() : BipedBehaviourDef(modulelists::kArmsWindmillModules) {}
    SR::Behaviour* newInstance() const override { return new ArmsWindmillBehaviour(); }
};

// The one behaviour here with two animation inputs, so its flags have indexes 0 and 1. Code that
// assumes a single flag at index 0 would miss the second.
class BalanceBehaviour final : public BipedBehaviour<BalanceBehaviourData, 2>
{
public:
    static constexpr int32_t kID = 5;
    const char* getBehaviourName() const override { return "Balance"; }
    int32_t getBehaviourID() const override { return kID; }
};
class BalanceBehaviourDef final : public BipedBehaviourDef
{
public:
    BalanceBehaviourDef() : BipedBehaviourDef(modulelists::kBalanceModules) {}
    SR::Behaviour* newInstance() const override { return new BalanceBehaviour(); }
};

// Despite the shared prefix this is no subclass of the balance behaviour: it has its own record
// and module list, and no animation inputs.
class BalancePoserBehaviour final : public BipedBehaviour<BalancePoserBehaviourData, 0>
{
public:
    static constexpr int32_t kID = 6;
    // This name begins with the whole of "Balance", so a lookup by name has to compare complete
    // strings; a prefix match could pick the wrong behaviour.
    const char* getBehaviourName() const override { return "BalancePoser"; }
    int32_t getBehaviourID() const override { return kID; }
};
class BalancePoserBehaviourDef final : public BipedBehaviourDef
{
public:
    BalancePoserBehaviourDef() : BipedBehaviourDef(modulelists::kBalancePoserModules) {}
    SR::Behaviour* newInstance() const override { return new BalancePoserBehaviour(); }
};

// It follows the same pattern as the behaviours around it, with an ID, a module list and a record,
// and so passes through the same parameter check.
class CharacteristicsBehaviour final : public BipedBehaviour<CharacteristicsBehaviourData, 0>
{
public:
    static constexpr int32_t kID = 7;
    const char* getBehaviourName() const override { return "Characteristics"; }
    int32_t getBehaviourID() const override { return kID; }
};
class CharacteristicsBehaviourDef final : public BipedBehaviourDef
{
public:
    CharacteristicsBehaviourDef() : BipedBehaviourDef(modulelists::kCharacteristicsModules) {}
    SR::Behaviour* newInstance() const override { return new CharacteristicsBehaviour(); }
};

class SomatraRagdollBehaviour final : public BipedBehaviour<SomatraRagdollBehaviourData, 0>
{
public:
    // This ID breaks the alphabetical order that the other names follow, so an ID cannot be worked
    // out by sorting the names. Sorted by name, this behaviour would come after "ShieldAction" and
    // shift many of the others.
    static constexpr int32_t kID = 8;
    const char* getBehaviourName() const override { return "SomatraRagdoll"; }
    int32_t getBehaviourID() const override { return kID; }
};
class SomatraRagdollBehaviourDef final : public BipedBehaviourDef
{
public:
    SomatraRagdollBehaviourDef() : BipedBehaviourDef(modulelists::kSomatraRagdollModules) {}
    SR::Behaviour* newInstance() const override { return new SomatraRagdollBehaviour(); }
};

class EyesBehaviour final : public BipedBehaviour<EyesBehaviourData, 0>
{
public:
    static constexpr int32_t kID = 9;
    const char* getBehaviourName() const override { return "Eyes"; }
    int32_t getBehaviourID() const override { return kID; }
};
class EyesBehaviourDef final : public BipedBehaviourDef
{
public:
    EyesBehaviourDef() : BipedBehaviourDef(modulelists::kEyesModules) {}
    SR::Behaviour* newInstance() const override { return new EyesBehaviour(); }
};

class FreeFallBehaviour final : public BipedBehaviour<FreeFallBehaviourData, 0>
{
public:
    static constexpr int32_t kID = 10;
    const char* getBehaviourName() const override { return "FreeFall"; }
    int32_t getBehaviourID() const override { return kID; }
};
class FreeFallBehaviourDef final : public BipedBehaviourDef
{
public:
    FreeFallBehaviourDef() : BipedBehaviourDef(modulelists::kFreeFallModules) {}
    SR::Behaviour* newInstance() const override { return new FreeFallBehaviour(); }
};

// The record type is part of the class's base type, so giving a behaviour a different record is a
// change at this line and in the code that calls getData.
class HazardAwarenessBehaviour final : public BipedBehaviour<HazardAwarenessBehaviourData, 0>
{
public:
    static constexpr int32_t kID = 11;
    const char* getBehaviourName() const override { return "HazardAwareness"; }
    int32_t getBehaviourID() const override { return kID; }
};
class HazardAwarenessBehaviourDef final : public BipedBehaviourDef
{
public:
    HazardAwarenessBehaviourDef() : BipedBehaviourDef(modulelists::kHazardAwarenessModules) {}
    SR::Behaviour* newInstance() const override { return new HazardAwarenessBehaviour(); }
};

class HeadAvoidBehaviour final : public BipedBehaviour<HeadAvoidBehaviourData, 0>
{
public:
    static constexpr int32_t kID = 12;
    const char* getBehaviourName() const override { return "HeadAvoid"; }
    int32_t getBehaviourID() const override { return kID; }
};
class HeadAvoidBehaviourDef final : public BipedBehaviourDef
{
public:
    HeadAvoidBehaviourDef() : BipedBehaviourDef(modulelists::kHeadAvoidModules) {}
    SR::Behaviour* newInstance() const override { return new HeadAvoidBehaviour(); }
};

// Kept apart from the head-avoid behaviour by its own ID, 13 against 12, its own record and its
// own module list.
class HeadDodgeBehaviour final : public BipedBehaviour<HeadDodgeBehaviourData, 0>
{
public:
    static constexpr int32_t kID = 13;
    const char* getBehaviourName() const override { return "HeadDodge"; }
    int32_t getBehaviourID() const override { return kID; }
};
class HeadDodgeBehaviourDef final : public BipedBehaviourDef
{
public:
    HeadDodgeBehaviourDef() : BipedBehaviourDef(modulelists::kHeadDodgeModules) {}
    SR::Behaviour* newInstance() const override { return new HeadDodgeBehaviour(); }
};

// The record carries traffic in both directions. updateHoldInterface reads its settings, and
// feedbackHoldInterface writes back the number of holding arms, the grab progress, the hold time,
// the edge's outward normal and the arm constraint states.
class HoldBehaviour final : public BipedBehaviour<HoldBehaviourData, 0>
{
public:
    static constexpr int32_t kID = 14;
    const char* getBehaviourName() const override { return "Hold"; }
    int32_t getBehaviourID() const override { return kID; }
};
class HoldBehaviourDef final : public BipedBehaviourDef
{
public:
    HoldBehaviourDef() : BipedBehaviourDef(modulelists::kHoldModules) {}
    SR::Behaviour* newInstance() const override { return new HoldBehaviour(); }
};

class HoldActionBehaviour final : public BipedBehaviour<HoldActionBehaviourData, 0>
{
public:
    static constexpr int32_t kID = 15;
    const char* getBehaviourName() const override { return "HoldAction"; }
    int32_t getBehaviourID() const override { return kID; }
};
class HoldActionBehaviourDef final : public BipedBehaviourDef
{
public:
    HoldActionBehaviourDef() : BipedBehaviourDef(modulelists::kHoldActionModules) {}
    SR::Behaviour* newInstance() const override { return new HoldActionBehaviour(); }
};

// Its single flag starts true like the others, but setStartValues of its interface sets it to
// false. From then on updateIdleAwakeInterface raises it while the character lies idle with a pose
// weight other than zero, and lowers it otherwise.
class IdleAwakeBehaviour final : public BipedBehaviour<IdleAwakeBehaviourData, 1>
{
public:
    static constexpr int32_t kID = 16;
    const char* getBehaviourName() const override { return "IdleAwake"; }
    int32_t getBehaviourID() const override { return kID; }
};
class IdleAwakeBehaviourDef final : public BipedBehaviourDef
{
public:
    IdleAwakeBehaviourDef() : BipedBehaviourDef(modulelists::kIdleAwakeModules) {}
    SR::Behaviour* newInstance() const override { return new IdleAwakeBehaviour(); }
};

class LegsPedalBehaviour final : public BipedBehaviour<LegsPedalBehaviourData, 0>
{
public:
    static constexpr int32_t kID = 17;
    const char* getBehaviourName() const override { return "LegsPedal"; }
    int32_t getBehaviourID() const override { return kID; }
};
class LegsPedalBehaviourDef final : public BipedBehaviourDef
{
public:
    LegsPedalBehaviourDef() : BipedBehaviourDef(modulelists::kLegsPedalModules) {}
    SR::Behaviour* newInstance() const override { return new LegsPedalBehaviour(); }
};

// No animation inputs here, unlike the idle behaviour, whose look settings are separate fields in
// its own record.
class LookBehaviour final : public BipedBehaviour<LookBehaviourData, 0>
{
public:
    static constexpr int32_t kID = 18;
    const char* getBehaviourName() const override { return "Look"; }
    int32_t getBehaviourID() const override { return kID; }
};
class LookBehaviourDef final : public BipedBehaviourDef
{
public:
    LookBehaviourDef() : BipedBehaviourDef(modulelists::kLookModules) {}
    SR::Behaviour* newInstance() const override { return new LookBehaviour(); }
};

class ObserveBehaviour final : public BipedBehaviour<ObserveBehaviourData, 0>
{
public:
    static constexpr int32_t kID = 19;
    const char* getBehaviourName() const override { return "Observe"; }
    int32_t getBehaviourID() const override { return kID; }
};
class ObserveBehaviourDef final : public BipedBehaviourDef
{
public:
    ObserveBehaviourDef() : BipedBehaviourDef(modulelists::kObserveModules) {}
    SR::Behaviour* newInstance() const override { return new ObserveBehaviour(); }
};

class ProtectBehaviour final : public BipedBehaviour<ProtectBehaviourData, 0>
{
public:
    static constexpr int32_t kID = 20;
    const char* getBehaviourName() const override { return "Protect"; }
    int32_t getBehaviourID() const override { return kID; }
};
class ProtectBehaviourDef final : public BipedBehaviourDef
{
public:
    ProtectBehaviourDef() : BipedBehaviourDef(modulelists::kProtectModules) {}
    SR::Behaviour* newInstance() const override { return new ProtectBehaviour(); }
};

// Has one animation input, while the world variant that follows has none, so the two cannot be
// swapped in code that touches input flags.
class ReachForBodyBehaviour final : public BipedBehaviour<ReachForBodyBehaviourData, 1>
{
public:
    static constexpr int32_t kID = 21;
    const char* getBehaviourName() const override { return "ReachForBody"; }
    int32_t getBehaviourID() const override { return kID; }
};
class ReachForBodyBehaviourDef final : public BipedBehaviourDef
{
public:
    ReachForBodyBehaviourDef() : BipedBehaviourDef(modulelists::kReachForBodyModules) {}
    SR::Behaviour* newInstance() const override { return new ReachForBodyBehaviour(); }
};

class ReachForWorldBehaviour final : public BipedBehaviour<ReachForWorldBehaviourData, 0>
{
public:
    static constexpr int32_t kID = 22;
    const char* getBehaviourName() const override { return "ReachForWorld"; }
    int32_t getBehaviourID() const override { return kID; }
};
class ReachForWorldBehaviourDef final : public BipedBehaviourDef
{
public:
    ReachForWorldBehaviourDef() : BipedBehaviourDef(modulelists::kReachForWorldModules) {}
    SR::Behaviour* newInstance() const override { return new ReachForWorldBehaviour(); }
};

// One animation input at index 0. The action variant below also has one, but each instance keeps
// its own flag.
class ShieldBehaviour final : public BipedBehaviour<ShieldBehaviourData, 1>
{
public:
    static constexpr int32_t kID = 23;
    const char* getBehaviourName() const override { return "Shield"; }
    int32_t getBehaviourID() const override { return kID; }
};
class ShieldBehaviourDef final : public BipedBehaviourDef
{
public:
    ShieldBehaviourDef() : BipedBehaviourDef(modulelists::kShieldModules) {}
    SR::Behaviour* newInstance() const override { return new ShieldBehaviour(); }
};

class ShieldActionBehaviour final : public BipedBehaviour<ShieldActionBehaviourData, 1>
{
public:
    static constexpr int32_t kID = 24;
    // Begins with the whole of "Shield", so names must be compared in full here as well.
    const char* getBehaviourName() const override { return "ShieldAction"; }
    int32_t getBehaviourID() const override { return kID; }
};
class ShieldActionBehaviourDef final : public BipedBehaviourDef
{
public:
    ShieldActionBehaviourDef() : BipedBehaviourDef(modulelists::kShieldActionModules) {}
    SR::Behaviour* newInstance() const override { return new ShieldActionBehaviour(); }
};

class WritheBehaviour final : public BipedBehaviour<WritheBehaviourData, 1>
{
public:
    // The highest ID in use. A further behaviour would need ID 26, and the range of 1 to 25 that
    // getBehaviourParamNeeds accepts would have to grow with it, or behaviourParamsFit would
    // refuse its nodes as unknown.
    static constexpr int32_t kID = 25;
    const char* getBehaviourName() const override { return "Writhe"; }
    int32_t getBehaviourID() const override { return kID; }
};
class WritheBehaviourDef final : public BipedBehaviourDef
{
public:
    WritheBehaviourDef() : BipedBehaviourDef(modulelists::kWritheModules) {}
    SR::Behaviour* newInstance() const override { return new WritheBehaviour(); }
};

// Behaviour ID -> parameter needs (highest index read + 1 in each array); an
// ID outside 1 to 25 gives null.
const BehaviourParamNeeds* getBehaviourParamNeeds(int32_t behaviourID);

// The check a network's loader makes for each behaviour node: true when the
// node's control arrays (the parameter state) and message arrays (the
// parameters) are long enough for every index the behaviour reads; false for
// an unknown ID.
bool behaviourParamsFit(int32_t behaviourID, uint32_t numControlInts, uint32_t numControlFloats,
                        uint32_t numMessageInts, uint32_t numMessageFloats);

} // namespace QMBipedBehaviours

#pragma once

// The rules that animal transitions test. A rule holds for its subject (the
// animal owning the machine of the transition's from-state, or the animal of
// the subject key) and every further subject, and passes when that verdict
// equals its expected value (1 by default; 0 negates it, a missing animal
// included). Rules whose test begins "world" look at the world, not at the
// animal; for them the subject only has to exist. Every Create allocates
// under the memory id "Animal FSM"; the caller links the rule with
// FsmStateTransition::AddRule.

#include "AI/FsmStateTransition.h"
#include "AnimalBody.h"
#include "QMP/Vector3.h"
#include "TavArray.h"
#include "TavHashId.h"
#include "TavString.h"

#include <cstdint>

class AnimalFsmStateTransitionRule : public FsmStateTransitionRule {
public:
    AnimalFsmStateTransitionRule();
    // The subject and every further subject exist and pass Test.
    bool Evaluate() override;
    virtual bool Test(AnimalBody* animal) = 0;

    void AddSubject(TavHashId key) { furtherSubjects.PushBack(key); }

    // 0: the owner of the from-state's machine.
    TavHashId subject;
    TavArray<TavHashId> furtherSubjects;

private:
    AnimalBody* FindSubject(TavHashId key) const;
};

// Node flag `flagIndex` of the animal's animation network is set.
class AnimalFsmStateTransitionRuleAnimationStateFlags : public AnimalFsmStateTransitionRule {
public:
    static AnimalFsmStateTransitionRuleAnimationStateFlags* Create();
    bool Test(AnimalBody* animal) override;
    uint32_t flagIndex = UINT32_MAX;
};

// The animal's AI manager has its confused flag set.
class AnimalFsmStateTransitionRuleConfused : public AnimalFsmStateTransitionRule {
public:
    static AnimalFsmStateTransitionRuleConfused* Create();
    bool Test(AnimalBody* animal) override;
};

// The side on which the facing towards the target lies (AIMath's direction
// classes against the tolerance) has a bit in common with the mask.
class AnimalFsmStateTransitionRuleFlank : public AnimalFsmStateTransitionRule {
public:
    static AnimalFsmStateTransitionRuleFlank* Create();
    bool Test(AnimalBody* animal) override;
    uint32_t mask = 0;
    QMP::Vector3 target = AnimalUnsetPoint();
    float tolerance = 0.0f;
};

// The character lies within `radius` of the target in the ground plane
// (dx² + dz² < radius²; height ignored; an unset target never holds).
class AnimalFsmStateTransitionRuleReachedTarget : public AnimalFsmStateTransitionRule {
public:
    static AnimalFsmStateTransitionRuleReachedTarget* Create();
    bool Test(AnimalBody* animal) override;
    QMP::Vector3 target = AnimalUnsetPoint();
    float radius = 0.0f;
};

// The angle between the character's forward direction and the ground-plane
// direction to the target exceeds `angle` (π/2 for an unset target or one
// straight above or below).
class AnimalFsmStateTransitionRuleTargetAngle : public AnimalFsmStateTransitionRule {
public:
    static AnimalFsmStateTransitionRuleTargetAngle* Create();
    // The angle the rule compares, in radians.
    static float AngleTo(const AnimalBody* animal, const QMP::Vector3& target);
    bool Test(AnimalBody* animal) override;
    QMP::Vector3 target = AnimalUnsetPoint();
    float angle = 0.0f;
};

// World: the main camera machine's current state is one of the listed entries.
class AnimalFsmStateTransitionRuleCameraState : public AnimalFsmStateTransitionRule {
public:
    bool Test(AnimalBody* animal) override;
    void AddCameraState(int32_t index) { cameraStates.PushBack(index); }
    TavArray<int32_t> cameraStates;
};

// The animal's world bounds against the (scaled) camera view give `viewClass`
// (0 inside, 1 outside, 2 crossing).
class AnimalFsmStateTransitionRuleInCameraView : public AnimalFsmStateTransitionRule {
public:
    bool Test(AnimalBody* animal) override;
    int32_t viewClass = 0;
    float fieldOfViewFactor = 1.0f;
};

// Touched, carrying several balloons, or in contact with something that
// counts (AnimalFsmStateTransitionRules::IsInContact).
class AnimalFsmStateTransitionRuleDisturbed : public AnimalFsmStateTransitionRule {
public:
    bool Test(AnimalBody* animal) override;
};

// World: the active minigame's type equals `minigameType` (0: none).
class AnimalFsmStateTransitionRuleMinigame : public AnimalFsmStateTransitionRule {
public:
    bool Test(AnimalBody* animal) override;
    int32_t minigameType = 0;
};

// World: some entity carries one of the labels (an empty list never holds).
class AnimalFsmStateTransitionRuleLabelledObject : public AnimalFsmStateTransitionRule {
public:
    bool Test(AnimalBody* animal) override;
    void AddLabel(TavHashId label) { labels.PushBack(label); }
    TavArray<TavHashId> labels;
};

// World: no animal-behaviour event timer of the name exists, or it has run out.
class AnimalFsmStateTransitionRuleBehaviourTimer : public AnimalFsmStateTransitionRule {
public:
    bool Test(AnimalBody* animal) override;
    TavStringT timerName;
};

// World: the first player character's routine kind equals `routineKind`.
class AnimalFsmStateTransitionRuleTumboRoutine : public AnimalFsmStateTransitionRule {
public:
    bool Test(AnimalBody* animal) override;
    int32_t routineKind = 0;
};

// Down from the animal's top machine through the current states' child
// machines to the machine named `machineName`, whose current state is named
// `stateName`.
class AnimalFsmStateTransitionRuleStateActive : public AnimalFsmStateTransitionRule {
public:
    bool Test(AnimalBody* animal) override;
    TavHashId machineName;
    TavHashId stateName;
};

// The animal's record for the key exists and its timer has elapsed, or (with
// startedOnly 0) it is not running.
class AnimalFsmStateTransitionRuleCooldown : public AnimalFsmStateTransitionRule {
public:
    bool Test(AnimalBody* animal) override;
    TavHashId key;
    uint8_t startedOnly = 0;
};

namespace AnimalFsmStateTransitionRules {
AnimalFsmStateTransitionRuleCameraState* CreateRule1();
AnimalFsmStateTransitionRuleInCameraView* CreateRule2(int32_t viewClass);
AnimalFsmStateTransitionRuleDisturbed* CreateRule3();
AnimalFsmStateTransitionRuleMinigame* CreateRule4(int32_t minigameType);
AnimalFsmStateTransitionRuleLabelledObject* CreateRule5();
AnimalFsmStateTransitionRuleBehaviourTimer* CreateRule6(const char* timerName);
AnimalFsmStateTransitionRuleTumboRoutine* CreateRule7(int32_t routineKind);
AnimalFsmStateTransitionRuleStateActive* CreateRule8();
AnimalFsmStateTransitionRuleCooldown* CreateRule9(TavHashId key);
// The first contact of the animal whose other side lacks the label
// "AnimalOnContactDisabled" or carries "AnimalOnContactDisabledIgnore".
bool IsInContact(const AnimalBody* animal);
} // namespace AnimalFsmStateTransitionRules

/*
 * Each rule boils down to a per-animal Test that Evaluate runs on the subject first and then on
 * the further subjects, stopping at the first failure. The subject is reached through the
 * transition the rule belongs to: from-state, its animal and, for a keyed subject, that animal's
 * world. Tests read the animal, its AI manager or its world afresh and keep no results between
 * calls. The Create functions only allocate and set a few fields, so the remaining settings must
 * be filled in before the rule can give a useful answer.
 */
#include "AnimalFsmStateTransitionRules.h"

#include "AI/AIMath.h"
#include "AnimalAiManager.h"
#include "AnimalFsm.h"
#include "AnimalFsmState.h"
#include "TavMemory.h"

#include <algorithm>
#include <cmath>

// The array gets the same memory id that New uses for the rules themselves.
AnimalFsmStateTransitionRule::AnimalFsmStateTransitionRule() : furtherSubjects(AnimalFsm::GetMemoryId()) {}

AnimalBody* AnimalFsmStateTransitionRule::FindSubject(TavHashId key) const
{
    // The cast relies on the from-state being an AnimalFsmState. While transition is null there is
    // no owner, and since the world is reached through the owner, keyed subjects are not found
    // either.
    const auto* from = transition ? static_cast<const AnimalFsmState*>(transition->from) : nullptr;
    AnimalBody* owner = from ? from->GetAnimal() : nullptr;
    if (key.IsNull())
        return owner;
    AnimalWorld* world = owner ? owner->GetWorld() : nullptr;
    return world ? world->FindAnimalByKey(key) : nullptr;
}

bool AnimalFsmStateTransitionRule::Evaluate()
{
    AnimalBody* animal = FindSubject(subject);
    // Test is called only with a non-null animal, which is why the overrides dereference it
    // unchecked.
    if (!animal || !Test(animal))
        return false;
    for (TavHashId key : furtherSubjects) {
        // A further key of 0 names no one rather than the owner again.
        AnimalBody* other = key.IsNull() ? nullptr : FindSubject(key);
        if (!other || !Test(other))
            return false;
    }
    return true;
}

namespace {

template <typename Rule>
Rule* New()
{
    return TAV_NEW(AnimalFsm::GetMemoryId()) Rule();
}

// Folds "no animal" and "no manager" into one null, so callers need a single check.
AnimalAiManager* ManagerOf(AnimalBody* animal)
{
    return animal ? animal->aiManager : nullptr;
}

} // namespace

// ---- rules with their own units ----------------------------------------------------

AnimalFsmStateTransitionRuleAnimationStateFlags* AnimalFsmStateTransitionRuleAnimationStateFlags::Create()
{
    return New<AnimalFsmStateTransitionRuleAnimationStateFlags>();
}

bool AnimalFsmStateTransitionRuleAnimationStateFlags::Test(AnimalBody* animal)
{
    // The range check keeps the cast from turning negative. It also makes the default UINT32_MAX
    // fail without asking the animal, so a rule with no flag chosen never holds.
    return flagIndex <= static_cast<uint32_t>(INT32_MAX) && animal->IsNodeFlagSet(static_cast<int32_t>(flagIndex));
}

AnimalFsmStateTransitionRuleConfused* AnimalFsmStateTransitionRuleConfused::Create()
{
    return New<AnimalFsmStateTransitionRuleConfused>();
}

bool AnimalFsmStateTransitionRuleConfused::Test(AnimalBody* animal)
{
    AnimalAiManager* manager = ManagerOf(animal);
    return manager && manager->confused;
}

AnimalFsmStateTransitionRuleFlank* AnimalFsmStateTransitionRuleFlank::Create()
{
    return New<AnimalFsmStateTransitionRuleFlank>();
}

bool AnimalFsmStateTransitionRuleFlank::Test(AnimalBody* animal)
{
    const QMP::Quat facing = animal->GetTargetRotation(target);
    // A mask of 0, the default, shares no bit with any class and so never holds.
    return (AIMath::ClassifyOrientation(animal->GetCharacterOrientation(), facing, tolerance) & mask) != 0;
}

AnimalFsmStateTransitionRuleReachedTarget* AnimalFsmStateTransitionRuleReachedTarget::Create()
{
    return New<AnimalFsmStateTransitionRuleReachedTarget>();
}

bool AnimalFsmStateTransitionRuleReachedTarget::Test(AnimalBody* animal)
{
    if (!AnimalIsPointSet(target))
        return false;
    const QMP::Vector3 position = animal->GetCharacterPosition();
    const float dx = target.x - position.x;
    const float dz = target.z - position.z;
    // Comparing squares avoids a root, and the bound is strict: offsets 3 and 4 give 25, which
    // fails for radius 5 (25 < 25) and holds for 5.1 (25 < 26.01). The default radius 0 fails even
    // on the exact spot.
    return dx * dx + dz * dz < radius * radius;
}

AnimalFsmStateTransitionRuleTargetAngle* AnimalFsmStateTransitionRuleTargetAngle::Create()
{
    return New<AnimalFsmStateTransitionRuleTargetAngle>();
}

float AnimalFsmStateTransitionRuleTargetAngle::AngleTo(const AnimalBody* animal, const QMP::Vector3& target)
{
    const QMP::Vector3 forward = AnimalForward(animal->GetCharacterOrientation());
    // Stays zero for an unset target, so the dot product below is 0 and the angle comes out as
    // acos(0), about 1.571.
    QMP::Vector3 direction;
    if (AnimalIsPointSet(target)) {
        direction = target - animal->GetCharacterPosition();
        // Only the direction is flattened; forward is used as it comes. With forward (0, 0, 1) and
        // an offset of (3, 7, 3), the direction becomes about (0.707, 0, 0.707) and the angle
        // about 0.785.
        direction.y = 0.0f;
        const float length = direction.magnitude();
        direction = length > 0.0f ? direction * (1.0f / length) : QMP::Vector3();
    }
    // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN and
    // every comparison with the angle would fail; the clamp prevents that.
    return std::acos(std::clamp(forward.dot(direction), -1.0f, 1.0f));
}

bool AnimalFsmStateTransitionRuleTargetAngle::Test(AnimalBody* animal)
{
    // An unset target passes whenever `angle` is below about 1.571, so it does not switch this
    // rule off as it does for the reached-target rule.
    return AngleTo(animal, target) > angle;
}

// ---- rules made by the factory ----------------------------------------------------

bool AnimalFsmStateTransitionRuleCameraState::Test(AnimalBody* animal)
{
    int32_t current = -1;
    AnimalWorld* world = animal->GetWorld();
    if (!world || !world->GetMainCameraStateIndex(current))
        return false;
    for (int32_t index : cameraStates) {
        if (index == current)
            return true;
    }
    return false;
}

bool AnimalFsmStateTransitionRuleInCameraView::Test(AnimalBody* animal)
{
    int32_t result = -1;
    AnimalWorld* world = animal->GetWorld();
    // The class is compared only after the call reports success, so the initial -1 is never taken
    // for a real result.
    return world && world->ClassifyInCameraView(animal, fieldOfViewFactor, result) && result == viewClass;
}

bool AnimalFsmStateTransitionRuleDisturbed::Test(AnimalBody* animal)
{
    AnimalAiManager* manager = ManagerOf(animal);
    // A missing manager rules out only the touched flag; the other two causes still count. The
    // contact scan comes last and runs only if the first two fail.
    return (manager && manager->touched) || AnimalBody::HasSeveralBalloons(animal) ||
           AnimalFsmStateTransitionRules::IsInContact(animal);
}

bool AnimalFsmStateTransitionRuleMinigame::Test(AnimalBody* animal)
{
    AnimalWorld* world = animal->GetWorld();
    // Having no world counts as type 0, so a rule waiting for "no minigame" passes there and any
    // other type fails.
    return (world ? world->GetActiveMinigameType() : 0) == minigameType;
}

bool AnimalFsmStateTransitionRuleLabelledObject::Test(AnimalBody* animal)
{
    AnimalWorld* world = animal->GetWorld();
    if (!world)
        return false;
    // Each label scans the whole entity list until something matches, so the cost grows with
    // labels times entities.
    for (TavHashId label : labels) {
        for (uint32_t i = 0; i < world->GetEntityCount(); ++i) {
            const AnimalWorldEntity* entity = world->GetEntity(i);
            if (entity && entity->HasLabel(label))
                return true;
        }
    }
    return false;
}

bool AnimalFsmStateTransitionRuleBehaviourTimer::Test(AnimalBody* animal)
{
    AnimalWorld* world = animal->GetWorld();
    // Without a world there is no timer to wait for, which gives the same verdict as a timer that
    // is not found (-1 below).
    if (!world)
        return true;
    const int32_t timer = world->FindEventTimer(3, timerName.CStr());
    // The remaining time must be below zero: at exactly 0.0 the rule still fails, at -0.01 it
    // holds.
    return timer == -1 || world->GetTimeRemaining(timer) < 0.0f;
}

bool AnimalFsmStateTransitionRuleTumboRoutine::Test(AnimalBody* animal)
{
    int32_t kind = -1;
    AnimalWorld* world = animal->GetWorld();
    return world && world->GetPlayerRoutineKind(kind) && kind == routineKind;
}

bool AnimalFsmStateTransitionRuleStateActive::Test(AnimalBody* animal)
{
    AnimalAiManager* manager = ManagerOf(animal);
    AnimalFsm* machine = manager ? manager->machine : nullptr;
    // The walk stops at the first machine with the name and looks no deeper, even if its current
    // state turns out to be another one. A machine without a current state, or a state without a
    // child, ends the walk with null and the rule fails.
    while (machine && machine->GetNameHash() != machineName) {
        AnimalFsmState* current = machine->GetCurrentState();
        machine = current ? current->child : nullptr;
    }
    AnimalFsmState* current = machine ? machine->GetCurrentState() : nullptr;
    return current && current->GetNameHash() == stateName;
}

bool AnimalFsmStateTransitionRuleCooldown::Test(AnimalBody* animal)
{
    AnimalAiManager* manager = ManagerOf(animal);
    const IntervalTimer* timer = manager ? manager->FindBehaviourRecord(key) : nullptr;
    // An animal with no record for the key fails, even with startedOnly 0; only an existing timer
    // that is not running gets past as ready.
    if (!timer)
        return false;
    // A running timer that has not elapsed fails either way. A stopped one that has not elapsed
    // passes with startedOnly 0 and fails with 1.
    return timer->HasElapsed() || (!startedOnly && !timer->IsRunning());
}

namespace AnimalFsmStateTransitionRules {

// The list starts empty and matches nothing until AddCameraState is called.
AnimalFsmStateTransitionRuleCameraState* CreateRule1()
{
    return New<AnimalFsmStateTransitionRuleCameraState>();
}

AnimalFsmStateTransitionRuleInCameraView* CreateRule2(int32_t viewClass)
{
    // fieldOfViewFactor keeps its default of 1 unless the caller changes it.
    auto* rule = New<AnimalFsmStateTransitionRuleInCameraView>();
    rule->viewClass = viewClass;
    return rule;
}

AnimalFsmStateTransitionRuleDisturbed* CreateRule3()
{
    return New<AnimalFsmStateTransitionRuleDisturbed>();
}

AnimalFsmStateTransitionRuleMinigame* CreateRule4(int32_t minigameType)
{
    auto* rule = New<AnimalFsmStateTransitionRuleMinigame>();
    rule->minigameType = minigameType;
    return rule;
}

AnimalFsmStateTransitionRuleLabelledObject* CreateRule5()
{
    return New<AnimalFsmStateTransitionRuleLabelledObject>();
}

AnimalFsmStateTransitionRuleBehaviourTimer* CreateRule6(const char* timerName)
{
    auto* rule = New<AnimalFsmStateTransitionRuleBehaviourTimer>();
    // A null name is stored as an empty string, so AssignCString is never handed a null pointer.
    rule->timerName.AssignCString(timerName ? timerName : "");
    return rule;
}

AnimalFsmStateTransitionRuleTumboRoutine* CreateRule7(int32_t routineKind)
{
    auto* rule = New<AnimalFsmStateTransitionRuleTumboRoutine>();
    rule->routineKind = routineKind;
    return rule;
}

// The caller has to set both machineName and stateName on the result.
AnimalFsmStateTransitionRuleStateActive* CreateRule8()
{
    return New<AnimalFsmStateTransitionRuleStateActive>();
}

AnimalFsmStateTransitionRuleCooldown* CreateRule9(TavHashId key)
{
    // startedOnly stays 0, so a timer that is not running passes unless the caller sets the flag.
    auto* rule = New<AnimalFsmStateTransitionRuleCooldown>();
    rule->key = key;
    return rule;
}

bool IsInContact(const AnimalBody* animal)
{
    const AnimalWorld* world = animal ? animal->GetWorld() : nullptr;
    if (!world)
        return false;
    // Built once, on the first call that gets this far, and reused for every later scan.
    static const TavHashId kDisabled("AnimalOnContactDisabled");
    static const TavHashId kIgnore("AnimalOnContactDisabledIgnore");
    for (uint32_t i = 0; i < world->GetContactCount(); ++i) {
        const AnimalWorldEntity* other = world->GetContactOther(i, animal);
        // The second label overrides the first: an entity with neither label counts, one with only
        // the disabled label does not, and one with both counts again.
        if (other && (!other->HasLabel(kDisabled) || other->HasLabel(kIgnore)))
            return true;
    }
    return false;
}

} // namespace AnimalFsmStateTransitionRules

/*
 * Answers the yes-or-no questions that decide when the camera's state machine changes state. Each
 * Evaluate reads the game view or a controller afresh and writes none of the rule's fields, so a
 * result holds only for the moment of the call. The interaction rules share one lookup of the
 * newest primary record in the framer.
 */
#include "CameraFsmStateTransitionRules.h"

#include "CameraGameView.h"
#include "Camera/Camera.h"
#include "Controllers/CameraControllerFramer.h"
#include "Controllers/CameraControllerPan.h"
#include "Interactions/Interaction.h"
#include "TavMemory.h"

CameraFsmStateTransitionRuleAnimation* CameraFsmStateTransitionRuleAnimation::Create(const CameraGameView& game)
{
    return TAV_NEW(Camera::GetMemoryId()) CameraFsmStateTransitionRuleAnimation(game);
}

bool CameraFsmStateTransitionRuleAnimation::Evaluate()
{
    const CameraGameView& view = game;
    // The sign test must come before the cast, which would turn an index of -1 into 4294967295.
    return hasCharacter && flagIndex >= 0 && view.HasCharacter() &&
           view.HasAnimationFlag(static_cast<uint32_t>(flagIndex), false);
}

CameraFsmStateTransitionRuleInteraction* CameraFsmStateTransitionRuleInteraction::Create(
    CameraControllerFramer* framer)
{
    return TAV_NEW(Camera::GetMemoryId()) CameraFsmStateTransitionRuleInteraction(framer);
}

// Looks at the tail record only. If a record without an interaction was added after one that has
// it, the result is null, even though the older interaction is still listed.
Interaction* CameraFsmStateTransitionRuleInteraction::GetNewestInteraction(const CameraControllerFramer* framer)
{
    if (!framer)
        return nullptr;
    const auto* newest = framer->primaryTargets.GetTail();
    return newest && newest->item ? newest->item->interaction : nullptr;
}

bool CameraFsmStateTransitionRuleInteraction::Evaluate()
{
    return GetNewestInteraction(framer) != nullptr;
}

CameraFsmStateTransitionRuleInteractionCharacter* CameraFsmStateTransitionRuleInteractionCharacter::Create(
    CameraControllerFramer* framer)
{
    return TAV_NEW(Camera::GetMemoryId()) CameraFsmStateTransitionRuleInteractionCharacter(framer);
}

// Narrows the plain interaction rule: whenever this one holds, that one holds too for the same
// framer.
bool CameraFsmStateTransitionRuleInteractionCharacter::Evaluate()
{
    Interaction* interaction = GetNewestInteraction(framer);
    return interaction && interaction->GetTargetActor() != nullptr;
}

CameraFsmStateTransitionRuleInteractionMinigameItem* CameraFsmStateTransitionRuleInteractionMinigameItem::Create(
    CameraControllerFramer* framer, const CameraGameView& game)
{
    return TAV_NEW(Camera::GetMemoryId()) CameraFsmStateTransitionRuleInteractionMinigameItem(framer, game);
}

bool CameraFsmStateTransitionRuleInteractionMinigameItem::Evaluate()
{
    Interaction* interaction = GetNewestInteraction(framer);
    if (!interaction)
        return false;
    const CameraGameView& view = game;
    if (view.GetActiveMinigameType() == MinigameType::kMinigameNone)
        return false;
    const DynamicObject* item = view.GetMinigameItem();
    // The item is tested first because a missing item would otherwise equal a missing target
    // object. The comparison is by address, so a different object of the same kind does not match.
    return item && interaction->GetTargetObject() == static_cast<const void*>(item);
}

CameraFsmStateTransitionRulePan* CameraFsmStateTransitionRulePan::Create(CameraControllerPan* pan)
{
    return TAV_NEW(Camera::GetMemoryId()) CameraFsmStateTransitionRulePan(pan);
}

bool CameraFsmStateTransitionRulePan::Evaluate()
{
    // The pointer goes to a static call, so the rule itself does not dereference it.
    return CameraControllerPan::IsPanning(pan);
}

CameraFsmStateTransitionRuleRoutine* CameraFsmStateTransitionRuleRoutine::Create(const CameraGameView& game,
                                                                                 int32_t routineKind)
{
    return TAV_NEW(Camera::GetMemoryId()) CameraFsmStateTransitionRuleRoutine(game, routineKind);
}

bool CameraFsmStateTransitionRuleRoutine::Evaluate()
{
    const CameraGameView& view = game;
    // The routine is asked for only once a character is known to exist.
    return view.HasCharacter() && view.GetCurrentRoutineKind() == routineKind;
}

CameraFsmStateTransitionRuleMinigame* CameraFsmStateTransitionRuleMinigame::Create(const CameraGameView& game,
                                                                                   int32_t minigameType)
{
    return TAV_NEW(Camera::GetMemoryId()) CameraFsmStateTransitionRuleMinigame(game, minigameType);
}

bool CameraFsmStateTransitionRuleMinigame::Evaluate()
{
    // Needs no character. A rule made with kMinigameNone holds while no minigame is active.
    return game.GetActiveMinigameType() == minigameType;
}

CameraFsmStateTransitionRuleNavigation* CameraFsmStateTransitionRuleNavigation::Create(const CameraGameView& game)
{
    return TAV_NEW(Camera::GetMemoryId()) CameraFsmStateTransitionRuleNavigation(game);
}

// Every gate must pass: a character, a move neither stopped nor arrived, an active destination
// marker, and one of the two locomotion flags. A character that has a destination but has not
// begun a walking animation therefore does not trigger it yet.
bool CameraFsmStateTransitionRuleNavigation::Evaluate()
{
    const CameraGameView& view = game;
    if (!view.HasCharacter())
        return false;
    const int32_t move = view.GetNavigatorMoveState();
    if (move == CameraGameView::kMoveStopped || move == CameraGameView::kMoveArrived)
        return false;
    if (!view.IsDestinationMarkerActive())
        return false;
    return view.HasAnimationFlag(CameraGameView::kFlagLocomotion, true) ||
           view.HasAnimationFlag(CameraGameView::kFlagToLocomotion, true);
}

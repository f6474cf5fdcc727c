/*
 * Builds the main camera's state machine: first the states, then the transitions between them, and
 * last the queued starting state. The transitions look their states up by index, so the states
 * have to be in place first. Frame is the hub: interactions, pans and a routine lead away from it,
 * and finished or negated conditions lead back, often by way of Pause.
 */
#include "MainCameraFsm.h"

#include "AI/CameraFsmStateFrame.h"
#include "AI/CameraFsmStateTransitionRules.h"
#include "AI/CameraFsmStates.h"
#include "AI/CameraGameView.h"
#include "CameraManager.h"
#include "Camera/AI/CameraFsm.h"
#include "Camera/Camera.h"
#include "TavMemory.h"

#include <initializer_list>

namespace {



// Sets the answer that lets the transition pass and returns the rule, so it can sit inside a rule
// list.
FsmStateTransitionRule* Expect(CameraFsmStateTransitionRule* rule, bool expected)
{
    rule->expected = expected ? 1 : 0;
    return rule;
}

void Add(CameraFsm* fsm, uint32_t from, uint32_t to, std::initializer_list<FsmStateTransitionRule*> rules)
{
    // Transitions with rules may cut a state's entry phase short; the ones
    // without wait until it has finished.
    FsmStateTransition* transition = FsmStateTransition::Create(Camera::GetMemoryId(), rules.size() > 0);
    // All rules of one transition must match, so alternatives need separate transitions between
    // the same two states.
    for (FsmStateTransitionRule* rule : rules)
        transition->AddRule(rule);
    fsm->AddTransition(fsm->GetState(from), fsm->GetState(to), transition);
}

} // namespace

CameraFsm* MainCameraFsm::Create(Camera* camera, CameraGameView& game)
{
    static TavMemoryId s_memoryId("MainCameraFsm");
    (void)s_memoryId;
    CameraFsm* fsm = CameraFsm::Create("Main", camera);
    fsm->AddState(kBegin, CameraFsmStateNULL::Create("Begin", fsm));
    fsm->AddState(kFrame, CameraFsmStateFrame::Create(fsm, game));
    // Two instances of one class, because each keeps its own copied frame target and link.
    fsm->AddState(kInteractionCharacter, CameraFsmStateInteraction::Create(fsm));
    fsm->AddState(kInteractionObject, CameraFsmStateInteraction::Create(fsm));
    fsm->AddState(kPan, CameraFsmStatePan::Create(fsm));
    CameraFsmStatePause* pause = CameraFsmStatePause::Create(fsm, game);
    // Holds only until Pause's first Update, which sets or clears the duration itself.
    pause->timer.SetDuration(kPauseBuildDuration);
    fsm->AddState(kPause, pause);
    fsm->AddState(kStaticRequest, CameraFsmStateNULL::Create("StaticRequest", fsm));
    fsm->AddState(kStaticRoutine, CameraFsmStateNULL::Create("StaticRoutine", fsm));
    fsm->AddState(kCustomise, CameraFsmStateCustomise::Create(fsm, game));
    fsm->AddState(kObjectFocus, CameraFsmStateObjectFocus::Create(fsm, game));
    fsm->AddState(kObjectPlacement, CameraFsmStateObjectPlacement::Create(fsm, game));
    fsm->AddState(kPhotoBomb, CameraFsmStateNULL::Create("PhotoBomb", fsm));
    fsm->AddState(kNull, CameraFsmStateNULL::Create("NULL", fsm));
    fsm->AddState(kEnd, CameraFsmStateNULL::Create("End", fsm));

    // Read once, and the rules keep these pointers. Both controllers therefore have to be
    // registered before this call, whereas the states look theirs up at each use.
    CameraControllerFramer* framer = CameraManager::GetRegistry().framerController;
    CameraControllerPan* pan = CameraManager::GetRegistry().panController;
    using Routine = CameraFsmStateTransitionRuleRoutine;
    using Interact = CameraFsmStateTransitionRuleInteraction;
    using Character = CameraFsmStateTransitionRuleInteractionCharacter;
    using Item = CameraFsmStateTransitionRuleInteractionMinigameItem;
    using Minigame = CameraFsmStateTransitionRuleMinigame;
    using Pan = CameraFsmStateTransitionRulePan;

    Add(fsm, kBegin, kFrame, {});
    Add(fsm, kFrame, kStaticRoutine, {Expect(Routine::Create(game, RoutineKind::kTapScreen), true)});
    Add(fsm, kFrame, kInteractionCharacter, {Expect(Character::Create(framer), true)});
    // Holding an ordinary object passes; holding the minigame's item, or anything during the
    // punchbag minigame, leaves the camera in Frame.
    Add(fsm, kFrame, kInteractionObject,
        {Expect(Interact::Create(framer), true), Expect(Item::Create(framer, game), false),
         Expect(Minigame::Create(game, kMinigamePunchbag), false)});
    Add(fsm, kFrame, kPan, {Expect(Pan::Create(pan), true)});
    Add(fsm, kStaticRoutine, kFrame, {Expect(Routine::Create(game, RoutineKind::kTapScreen), false)});
    Add(fsm, kInteractionCharacter, kFrame, {Expect(Character::Create(framer), false)});
    // Undoes the two negated conditions above. Either one turning true is enough to leave, hence
    // two transitions and not one with both rules.
    Add(fsm, kInteractionObject, kFrame, {Expect(Item::Create(framer, game), true)});
    Add(fsm, kInteractionObject, kFrame, {Expect(Minigame::Create(game, kMinigamePunchbag), true)});
    Add(fsm, kInteractionObject, kPause, {Expect(Interact::Create(framer), false)});
    Add(fsm, kPan, kPause, {Expect(Pan::Create(pan), false)});
    Add(fsm, kPause, kInteractionCharacter, {Expect(Character::Create(framer), true)});
    // Checks only for an interaction, so a minigame item grabbed during Pause can enter here, and
    // the item transition above then leads on to Frame.
    Add(fsm, kPause, kInteractionObject, {Expect(Interact::Create(framer), true)});
    Add(fsm, kPause, kPan, {Expect(Pan::Create(pan), true)});
    // Has no rule, so it waits for Pause to finish instead of cutting it short.
    Add(fsm, kPause, kFrame, {});
    // No transition added here leads into Customise or Object Focus, so they have to be entered by
    // request. They leave once their Update returns 1.
    Add(fsm, kCustomise, kFrame, {});
    Add(fsm, kObjectFocus, kPause, {});

    fsm->QueueState(fsm->GetState(kBegin));
    return fsm;
}

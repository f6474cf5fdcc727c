/*
 * Builds and drives the child state machine that decides what the main camera frames. The states
 * form a star: Frame Default goes out to an activity when its rules match, and the activity
 * returns when they stop matching, so a change of activity passes through Frame Default. Entering
 * the Frame state queues Frame Default and enables the controller bank; leaving it disables the
 * bank and resets the child. Frame Default itself works on the framer held in the camera registry,
 * adding one target record on entry and removing the same record on exit.
 */
#include "CameraFsmStateFrame.h"

#include "AI/CameraFsmStateStage.h"
#include "AI/CameraFsmStateStageMinigame.h"
#include "AI/CameraFsmStateTransitionRules.h"
#include "AI/CameraGameView.h"
#include "CameraManager.h"
#include "Camera/AI/CameraFsm.h"
#include "Camera/Camera.h"
#include "Controllers/CameraControllerBank.h"
#include "Controllers/CameraControllerFramer.h"
#include "MarginBounds.h"
#include "TavMemory.h"

#include <initializer_list>

namespace {

// One rule of a child transition: its class, its parameter, its answer.
enum class RuleKind { kMinigame, kRoutine, kNavigation, kAnimation };
struct RuleEntry {
    RuleKind kind;
    // Used by the minigame, routine and animation kinds. Navigation takes no parameter, so its
    // entries pass 0.
    int32_t parameter;
    bool expected;
};

// Turns one table entry into a rule object. The result is set only inside the switch and written
// through right after it, so a new RuleKind needs its own case here before an entry may use it.
FsmStateTransitionRule* MakeRule(const CameraGameView& game, const RuleEntry& entry)
{
    CameraFsmStateTransitionRule* rule = nullptr;
    switch (entry.kind) {
    case RuleKind::kMinigame:
        rule = CameraFsmStateTransitionRuleMinigame::Create(game, entry.parameter);
        break;
    case RuleKind::kRoutine:
        rule = CameraFsmStateTransitionRuleRoutine::Create(game, entry.parameter);
        break;
    case RuleKind::kNavigation:
        rule = CameraFsmStateTransitionRuleNavigation::Create(game);
        break;
    case RuleKind::kAnimation: {
        auto* animation = CameraFsmStateTransitionRuleAnimation::Create(game);
        // Create receives only the game view, so the flag and the character state are filled in
        // afterwards. HasCharacter is read here, at the time the machine is built.
        animation->hasCharacter = game.HasCharacter();
        animation->flagIndex = entry.parameter;
        rule = animation;
        break;
    }
    }
    rule->expected = entry.expected ? 1 : 0;
    return rule;
}

// Both states are looked up by index, so they must have been added to the child before this is
// called. Rules in one list go onto the same transition; separate calls for the same pair make
// separate transitions.
void AddChildTransition(const CameraGameView& game, CameraFsm* child, uint32_t from, uint32_t to,
                        std::initializer_list<RuleEntry> rules)
{
    FsmStateTransition* transition = FsmStateTransition::Create(Camera::GetMemoryId(), true);
    for (const RuleEntry& entry : rules)
        transition->AddRule(MakeRule(game, entry));
    child->AddTransition(child->GetState(from), child->GetState(to), transition);
}

} // namespace

CameraFsmStateFrame* CameraFsmStateFrame::Create(CameraFsm* fsm, CameraGameView& game)
{
    // The constructor only stores its arguments; the child machine exists once Initialise has run.
    auto* state = TAV_NEW(Camera::GetMemoryId()) CameraFsmStateFrame(fsm, game);
    state->Initialise();
    return state;
}

bool CameraFsmStateFrame::Initialise()
{
    // The local hides the inherited member of the same name, so the assignment needs this->.
    // Enter, Update and Exit work through the member.
    CameraFsm* child = CameraFsm::Create(GetName(), GetCamera());
    this->child = child;
    child->AddState(kFrameDefault, CameraFsmStateFrameDefault::Create(child, m_game));
    // Deflect has no stage class of its own and uses the plain Tumbo stage, which follows the
    // character's bounds.
    child->AddState(kMinigameDeflect, CameraFsmStateStageTumbo::Create("MinigameDeflect", child, m_game));
    child->AddState(kMinigameDummy, CameraFsmStateStageDummy::Create("MinigameDummy", child, m_game));
    child->AddState(kMinigamePunchBag, CameraFsmStateStagePunchBag::Create("MinigamePunchBag", child, m_game));
    child->AddState(kMinigameTrampoline, CameraFsmStateStageTrampoline::Create("MinigameTrampoline", child, m_game));
    child->AddState(kRoutineFighting, CameraFsmStateStageRoutineFighting::Create("RoutineFighting", child, m_game));
    child->AddState(kRoutineInvestigate,
                    CameraFsmStateStageRoutineInvestigate::Create("RoutineInvestigate", child, m_game));
    child->AddState(kRoutineSkating, CameraFsmStateStageRoutineSkating::Create("RoutineSkating", child, m_game));
    child->AddState(kNavigationPlayer, CameraFsmStateStageTumboNavigation::Create("NavigationPlayer", child, m_game));
    child->AddState(kNothing, CameraFsmStateNULL::Create("Nothing", child));

    using K = RuleKind;
    using V = CameraGameView;
    using M = MinigameType;
    // Ways out of Frame Default, each expecting a true answer. For example, a Dummy minigame moves
    // the child from 0 to 2; if it then changes to Trampoline, the child goes 2 to 0 and then 0 to
    // 4.
    AddChildTransition(m_game, child, kFrameDefault, kMinigameDeflect, {{K::kMinigame, M::kMinigameDeflect, true}});
    AddChildTransition(m_game, child, kFrameDefault, kMinigameDummy, {{K::kMinigame, M::kMinigameDummy, true}});
    AddChildTransition(m_game, child, kFrameDefault, kMinigamePunchBag, {{K::kMinigame, M::kMinigamePunchbag, true}});
    AddChildTransition(m_game, child, kFrameDefault, kMinigameTrampoline,
                       {{K::kMinigame, M::kMinigameTrampoline, true}});
    AddChildTransition(m_game, child, kFrameDefault, kRoutineFighting,
                       {{K::kRoutine, RoutineKind::kHitDynamicObject, true}});
    AddChildTransition(m_game, child, kFrameDefault, kRoutineInvestigate,
                       {{K::kRoutine, RoutineKind::kInvestigate, true}});
    AddChildTransition(m_game, child, kFrameDefault, kRoutineSkating, {{K::kRoutine, RoutineKind::kSkating, true}});
    // Two rules on one transition: there must be navigation and no minigame, so a minigame takes
    // precedence over framing the walk.
    AddChildTransition(m_game, child, kFrameDefault, kNavigationPlayer,
                       {{K::kNavigation, 0, true}, {K::kMinigame, M::kMinigameNone, true}});
    // Two transitions to the same state, so either animation flag is enough to reach Nothing.
    AddChildTransition(m_game, child, kFrameDefault, kNothing, {{K::kAnimation, V::kFlagSleepingIdle, true}});
    AddChildTransition(m_game, child, kFrameDefault, kNothing, {{K::kAnimation, V::kFlagEntrance, true}});
    AddChildTransition(m_game, child, kMinigameDeflect, kFrameDefault, {{K::kMinigame, M::kMinigameDeflect, false}});
    AddChildTransition(m_game, child, kMinigameDummy, kFrameDefault, {{K::kMinigame, M::kMinigameDummy, false}});
    AddChildTransition(m_game, child, kMinigamePunchBag, kFrameDefault, {{K::kMinigame, M::kMinigamePunchbag, false}});
    AddChildTransition(m_game, child, kMinigameTrampoline, kFrameDefault,
                       {{K::kMinigame, M::kMinigameTrampoline, false}});
    AddChildTransition(m_game, child, kRoutineFighting, kFrameDefault,
                       {{K::kRoutine, RoutineKind::kHitDynamicObject, false}});
    AddChildTransition(m_game, child, kRoutineInvestigate, kFrameDefault,
                       {{K::kRoutine, RoutineKind::kInvestigate, false}});
    AddChildTransition(m_game, child, kRoutineSkating, kFrameDefault, {{K::kRoutine, RoutineKind::kSkating, false}});
    // The way in needs both conditions, so the way out is split in two: losing either one ends the
    // stage.
    AddChildTransition(m_game, child, kNavigationPlayer, kFrameDefault, {{K::kNavigation, 0, false}});
    AddChildTransition(m_game, child, kNavigationPlayer, kFrameDefault, {{K::kMinigame, M::kMinigameNone, false}});
    // Both flags must be clear on this single transition, so passing straight from one animation
    // to the other stays in Nothing.
    AddChildTransition(m_game, child, kNothing, kFrameDefault,
                       {{K::kAnimation, V::kFlagSleepingIdle, false}, {K::kAnimation, V::kFlagEntrance, false}});
    return true;
}

void CameraFsmStateFrame::Enter([[maybe_unused]] FsmState* previous)
{
    // Queued on every entry, because Initialise queues no state and Exit resets the child.
    child->QueueState(child->GetState(kFrameDefault));
    if (CameraControllerBank* bank = CameraManager::GetRegistry().bankController)
        bank->Enable();
}

int CameraFsmStateFrame::Update(float dt)
{
    return child->Update(dt);
}

void CameraFsmStateFrame::Exit([[maybe_unused]] FsmState* next)
{
    if (CameraControllerBank* bank = CameraManager::GetRegistry().bankController)
        bank->Disable();
    child->Reset();
}

// ---- Frame Default.

CameraFsmStateFrameDefault* CameraFsmStateFrameDefault::Create(CameraFsm* fsm, CameraGameView& game)
{
    auto* state = TAV_NEW(Camera::GetMemoryId()) CameraFsmStateFrameDefault(fsm, game);
    state->Initialise();
    return state;
}

void CameraFsmStateFrameDefault::Enter([[maybe_unused]] FsmState* previous)
{
    // The framer is shared and may be absent; then this state sets nothing and adds no target.
    CameraControllerFramer* framer = CameraFsmStateStage::GetFramer();
    if (!framer)
        return;
    framer->fieldOfViewFraction = 0.95f;
    framer->acceleration = 3.0f;
    framer->maxSpeed = 5.0f;
    framer->Enable();
    // framingRecord identifies this registration, and Exit removes the target through it.
    if (ObjectFramingBounds* character = m_game.GetCharacterFramingBounds())
        CameraControllerFramer::AddFrameTarget(framer, &framingRecord, &character->objectBounds, 1);
}

int CameraFsmStateFrameDefault::Update(float dt)
{
    CameraControllerFramer* framer = CameraFsmStateStage::GetFramer();
    if (!framer)
        return 0;
    // The standard values are written back on every update, so a catch-up set below lasts for one
    // update unless its conditions hold again.
    framer->acceleration = 3.0f;
    framer->maxSpeed = 5.0f;
    const CameraGameView& view = m_game;
    // A positive dt is required because the catch-up divides by it.
    if (dt > 0.0f && view.HasCharacter() &&
        (view.HasAnimationFlag(CameraGameView::kFlagNoAnimation, false) ||
         view.HasAnimationFlag(CameraGameView::kFlagFreefall, false)) &&
        view.GetFreefallDistanceToGround() > 0.75f) {
        const float s = CameraFsmStateStage::GetSidewaysSpeed(view, GetCamera());
        if (s > 0.0f) {
            // s / dt is the acceleration that reaches speed s within one step. A drift of 6 with
            // dt 0.02 gives acceleration 300 and top speed 6; a drift of 2 lowers the top speed
            // from 5 to 2; no drift keeps 3 and 5.
            framer->acceleration = s / dt;
            framer->maxSpeed = s;
        }
    }
    return 0;
}

void CameraFsmStateFrameDefault::Exit([[maybe_unused]] FsmState* next)
{
    CameraControllerFramer* framer = CameraFsmStateStage::GetFramer();
    CameraControllerFramer::RemoveFrameTarget(framer, &framingRecord);
    if (framer)
        framer->Disable();
}

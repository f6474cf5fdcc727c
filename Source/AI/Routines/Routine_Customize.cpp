/*
 * Turns customisation picks and purchases into animation parameters and requests. Activation
 * queues the sub-states, and the queue advances only while customisation mode is on; after that
 * Update itself asks for the exit until the character is idle. Picks are polled from a pending
 * slot in the object world, while purchases are pushed in and dropped unless the react state is at
 * the front. In the background the routine asks the director for itself again when another one is
 * current during customisation.
 */
#include "Routine_Customize.h"

#include "AIState_MoveTo.h"
#include "AnimationStateFlag.h"
#include "ObjectRoutineWorld.h"
#include "RoutineSteps.h"

using namespace RoutineSteps;

// --- Sub-states.

void AIState_RequestUntilFlag::Configure(uint32_t flag, const char* request)
{
    m_configured = true;
    m_flag = static_cast<int32_t>(flag);
    // Only the pointer is kept, so the text must outlive this state; the routine passes string
    // literals.
    m_request = request ? request : "";
}

int32_t AIState_RequestUntilFlag::Update(float)
{
    // A negative flag is the default from before Configure and never counts as reached.
    if (m_flag >= 0 && InUnion(static_cast<uint32_t>(m_flag)))
        return 1;
    Send(m_request);
    return 0;
}

int32_t AIState_RequestUntilFlag::Exit()
{
    m_configured = false;
    return 1;
}

float Customize_StateIdle::ReactionFor(const std::string& category)
{
    if (category == "customisation_headband")
        return 0.0f;
    if (category == "customisation_belt")
        return 1.0f;
    if (category == "customisation_suit")
        return 2.0f;
    if (category == "customisation_outfit")
        return 3.0f;
    // An unknown category shares the belt's reaction.
    return 1.0f;
}

int32_t Customize_StateIdle::Enter()
{
    return InMain(CUSTOMISE_IDLE) ? 1 : 0;
}

int32_t Customize_StateIdle::Update(float)
{
    ObjectRoutineWorld& world = ObjectWorld();
    if (!world.IsCustomisationMode())
        return 1;
    std::string category;
    int32_t index = 0;
    // A pick made while the pose is still being taken waits for it.
    if (!world.GetPendingCustomisation(&category, &index) || !InMain(CUSTOMISE_IDLE))
        return 0;
    RoutineServices& services = Services();
    const float reaction = ReactionFor(category);
    services.SetParameter("ControlParameters|CustomisationReaction", reaction);
    const bool outfit = category == "customisation_outfit";
    if (outfit) {
        const int32_t animation = world.GetOutfitAnimationIndex(index);
        // An index outside 0 to 6 becomes 0, so the network gets only outfit animations it has: 6
        // stays 6, while 7 and -1 give 0.
        services.SetParameter("ControlParameters|CustomisationOutfitIndex",
                              animation >= 0 && animation < kOutfitAnimations ? static_cast<float>(animation) : 0.0f);
    }
    services.SetParameter("ControlParameters|AnimationRandom", services.RandomFloat());
    Send("CustomiseReaction");
    if (outfit)
        services.SetParameter("ControlParameters|AnimationRandom", services.RandomFloat());
    // Cleared only after the reaction has been asked for: a pick held back by the pose stays
    // pending, and one that was shown is not shown again on the next update.
    world.ClearPendingCustomisation();
    return 0;
}

void Customize_StateIdle::HandleInput(const std::string& categoryName, const std::string& item)
{
    // Purchases name the category differently from picks, which use "customisation_outfit".
    if (categoryName != "Outfits")
        return;
    const int32_t index = ObjectWorld().GetOutfitIndex(item);
    Services().SetParameter("ControlParameters|CustomisationOutfitBuyIndex",
                                        index >= 0 && index < kOutfitAnimations ? static_cast<float>(index) : 0.0f);
    Send("CustomiseReactionBuyOutfit");
}

// --- The routine.

Routine_Customize::Routine_Customize(AIDirector& director) : Routine(director)
{
    Tumbo* character = director.GetCharacter();
    // Each index must keep its type, because SetTarget, OnActivate and HandleCustomisationInput
    // cast the states by index without a check.
    m_states.AddState(new AIState_MoveTo(kWalk, this, character));
    m_states.AddState(new AIState_RequestUntilFlag(kTakePose, this, character));
    m_states.AddState(new Customize_StateIdle(kReact, this, character));
    m_states.AddState(new AIState_RequestUntilFlag(kLeavePose, this, character));
}

bool Routine_Customize::HandlesGesture(int32_t) const
{
    return ObjectWorld().IsCustomisationMode();
}

void Routine_Customize::SetTarget(const QMP::Vector3& position, const QMP::Vector3& facing)
{
    static_cast<AIState_MoveTo*>(m_states.GetState(kWalk))->Configure(position, facing, 0, 0);
}

void Routine_Customize::HandleCustomisationInput(const std::string& categoryName, const std::string& item)
{
    AIState* front = m_states.GetFront();
    if (front && front->GetIndex() == kReact)
        static_cast<Customize_StateIdle*>(front)->HandleInput(categoryName, item);
}

void Routine_Customize::OnActivate()
{
    m_states.Reset();
    for (int32_t index : {kWalk, kTakePose, kReact, kLeavePose})
        m_states.RequestState(index);
    // Exit clears the configured mark, so both request states are configured again on each
    // activation, after the Reset.
    static_cast<AIState_RequestUntilFlag*>(m_states.GetState(kTakePose))->Configure(CUSTOMISE_IDLE, "CustomiseIdle");
    static_cast<AIState_RequestUntilFlag*>(m_states.GetState(kLeavePose))->Configure(IDLE_IDLE, "CustomiseExit");
    ObjectWorld().CustomBehaviourGoToIdle();
}

void Routine_Customize::Update(float dt)
{
    // When customisation mode ends, the queue is left wherever it stands, even in the middle of
    // the walk, and the code below takes the character out of the pose.
    if (m_states.GetQueuedCount() > 0 && ObjectWorld().IsCustomisationMode()) {
        m_states.Update(dt);
        return;
    }
    if (InMain(IDLE_IDLE)) {
        SetDone();
        SetStarted(true);
    } else if (InMain(CUSTOMISE_IDLE)) {
        Send("CustomiseExit");
    }
}

void Routine_Customize::BackgroundUpdate(float)
{
    AIDirector& director = *GetDirector();
    // The new request uses the place where the character stands now, not the spot it was given
    // before.
    if (director.GetCurrentRoutineKind() != -1 && director.GetCurrentRoutine() != this &&
        ObjectWorld().IsCustomisationMode())
        director.RequestCustomize(Services().GetPosition());
}

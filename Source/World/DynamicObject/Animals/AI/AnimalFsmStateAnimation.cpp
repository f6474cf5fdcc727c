/*
 * Plays animation requests on an animal's network from inside its state machine. Update drives
 * Step for the state's own request and then for the one kept for each other animal, and returns 1
 * only when none of them holds it back. The active marks carry progress from one update to the
 * next, and Exit clears them. The variants wrap this cycle by choosing a parameter, playing a
 * sound, pinning the facing or switching held items around it.
 */
#include "AnimalFsmStateAnimation.h"

#include "AnimalAiManager.h"
#include "AnimalBody.h"
#include "AnimalFsm.h"
#include "TavMemory.h"
#include "TavRandom.h"

namespace {

template <typename State>
State* Make(const char* name, AnimalFsm* machine)
{
    State* state = TAV_NEW(AnimalFsm::GetMemoryId()) State(name, machine);
    // Initialise is virtual, so it runs on the finished object; called from a base constructor it
    // would miss the overrides.
    state->Initialise();
    return state;
}

AnimalHeldItems* HeldItemsOf(AnimalBody* animal)
{
    return animal && animal->aiManager ? animal->aiManager->heldItems : nullptr;
}

} // namespace

AnimalFsmStateAnimation* AnimalFsmStateAnimation::Create(const char* name, AnimalFsm* machine)
{
    return Make<AnimalFsmStateAnimation>(name, machine);
}

AnimalFsmStateAnimation* AnimalFsmStateAnimation::CreateWithRequest(const char* name, AnimalFsm* machine,
                                                                    const AnimationRequest& inRequest)
{
    AnimalFsmStateAnimation* state = Create(name, machine);
    state->request = inRequest;
    return state;
}

AnimalFsmStateAnimation::AnimalFsmStateAnimation(const char* name, AnimalFsm* inMachine)
    : AnimalFsmState(name, inMachine), m_others(AnimalFsm::GetMemoryId())
{
}

void AnimalFsmStateAnimation::AddOtherAnimalRequest(TavHashId animalKey, const AnimationRequest& otherRequest)
{
    // Equal keys keep the order they were added in: with keys 3, 5, 5, 9 a new 5 goes to index 3.
    uint32_t index = 0;
    while (index < m_others.GetCount() && m_others[index].animalKey.GetId() <= animalKey.GetId())
        ++index;
    OtherRequest record;
    record.animalKey = animalKey;
    record.request = otherRequest;
    m_others.Insert(index, record);
}

bool AnimalFsmStateAnimation::Step(AnimalBody* animal, const AnimationRequest& stepRequest, uint8_t& active)
{
    // This test comes before the null test, so an empty request is done even without an animal.
    if (!stepRequest.IsValid())
        return true;
    if (!animal)
        return false;
    if (!active) {
        // Without a started flag there is nothing to wait for, so one send is taken as a start;
        // otherwise the request goes out again on each call until the flag shows.
        if (stepRequest.GetStartedFlag() < 0) {
            animal->SendAnimationRequest(stepRequest);
            active = 1;
        } else if (animal->IsNodeFlagSet(stepRequest.GetStartedFlag())) {
            active = 1;
        } else {
            // Until the network shows it has taken the request.
            animal->SendAnimationRequest(stepRequest);
        }
    }
    return active && stepRequest.GetFinishedFlag() >= 0 && animal->IsNodeFlagSet(stepRequest.GetFinishedFlag());
}

int AnimalFsmStateAnimation::Update(float dt)
{
    if (child)
        child->Update(dt);
    AnimalBody* animal = GetAnimal();
    bool done = Step(animal, request, requestActive);
    AnimalWorld* world = animal ? animal->GetWorld() : nullptr;
    for (OtherRequest& other : m_others) {
        AnimalBody* otherAnimal = world ? world->FindAnimalByKey(other.animalKey) : nullptr;
        if (!otherAnimal)
            continue;
        // Step runs whatever done already holds, so each animal found gets its request even after
        // another has turned done false.
        if (!Step(otherAnimal, other.request, other.active))
            done = false;
    }
    return done ? 1 : 0;
}

void AnimalFsmStateAnimation::Exit(FsmState* next)
{
    requestActive = 0;
    for (OtherRequest& other : m_others)
        other.active = 0;
    AnimalFsmState::Exit(next);
}

// ---- variants ---------------------------------------------------------------------

AnimalFsmStateRandomAnimation* AnimalFsmStateRandomAnimation::Create(const char* name, AnimalFsm* machine)
{
    return Make<AnimalFsmStateRandomAnimation>(name, machine);
}

float AnimalFsmStateRandomAnimation::VariantFor(float r, int32_t count)
{
    // Adding 0.5 before the cast rounds to nearest: for 4 variants r = 0.5 gives 1.5 + 0.5 = 2,
    // and r = 1 gives 3.5, cut to 3. The first and last variants each get half the share of a
    // middle one. A count of 0 or 1 gives 0.
    return static_cast<float>(static_cast<int32_t>(r * static_cast<float>(count - 1) + 0.5f));
}

void AnimalFsmStateRandomAnimation::Enter(FsmState* previous)
{
    AnimalFsmStateAnimation::Enter(previous);
    // Writing the value on entry is early enough, because the request is first sent from Update.
    if (!request.GetSettings().IsEmpty())
        request.SetControlParameterValue(0, VariantFor(TavRandom::GlobalGetFloat(), variantCount));
}

AnimalFsmStatePoked* AnimalFsmStatePoked::Create(AnimalFsm* machine)
{
    return Make<AnimalFsmStatePoked>("Poked", machine);
}

void AnimalFsmStatePoked::Enter(FsmState* previous)
{
    AnimalFsmStateAnimation::Enter(previous);
    static const TavHashId kSqueak("Squeak");
    if (AnimalBody* animal = GetAnimal())
        animal->PlayAudioEvent(kSqueak);
}

AnimalFsmStateStopTurnAnimation* AnimalFsmStateStopTurnAnimation::Create(const char* name, AnimalFsm* machine)
{
    return Make<AnimalFsmStateStopTurnAnimation>(name, machine);
}

void AnimalFsmStateStopTurnAnimation::Enter(FsmState* previous)
{
    AnimalFsmStateAnimation::Enter(previous);
    if (AnimalBody* animal = GetAnimal())
        heldOrientation = animal->GetCharacterOrientation();
}

int AnimalFsmStateStopTurnAnimation::Update(float dt)
{
    // Set before the base update on every tick, which overwrites any turn made since the last one.
    if (AnimalBody* animal = GetAnimal())
        animal->SetCharacterOrientation(heldOrientation);
    return AnimalFsmStateAnimation::Update(dt);
}

void AnimalFsmStateStopTurnAnimation::Exit(FsmState* next)
{
    heldOrientation = QMP::Quat::identity();
    AnimalFsmStateAnimation::Exit(next);
}

AnimalFsmStateOfferItemAnimation* AnimalFsmStateOfferItemAnimation::Create(const char* name, AnimalFsm* machine)
{
    return Make<AnimalFsmStateOfferItemAnimation>(name, machine);
}

void AnimalFsmStateOfferItemAnimation::Enter(FsmState* previous)
{
    if (AnimalHeldItems* held = HeldItemsOf(GetAnimal()))
        held->enabled = 1;
    AnimalFsmStateAnimation::Enter(previous);
}

void AnimalFsmStateOfferItemAnimation::Exit(FsmState* next)
{
    if (AnimalHeldItems* held = HeldItemsOf(GetAnimal())) {
        // Following the clip's events stops before the items are dropped; Enter switches it back
        // on for the next offer.
        held->enabled = 0;
        // A short countdown: the items vanish almost at once.
        held->DropItem(0, 0.1f);
        held->DropItem(1, 0.1f);
    }
    AnimalFsmStateAnimation::Exit(next);
}

/*
 * Connects the Tumbo's consumable effects to the running game through one object that serves both
 * as the world the effects act on and as the player that consumables are applied to. Install makes
 * that object in a composition slot and registers it for both roles. Applying goes from an effect
 * number to the matching call on the Tumbo, and EndEffect goes from the number through the
 * crafting manager to the consumable's name. The routine helpers look up the Tumbo's director
 * afresh on each call and keep no pointer to it. Without a director or a fitting routine, requests
 * do nothing and queries answer false.
 */
#include "GameConsumablesWiring.h"

#include "AIDirector.h"
#include "AIRoutine.h"
#include "AnimalManager.h"
#include "Character/Tumbo/Tumbo.h"
#include "CraftingManager.h"
#include "Character/Tumbo/Consumables/TumboConsumableWorld.h"
#include "DynamicObject/DynamicObject.h"
#include "GameTumboWiring.h"
#include "TavDevice.h"
#include "CameraUtilities.h"
#include "CameraManager.h"
#include "Minigames/MinigameManager.h"
#include "Progression.h"
#include "Routines/Routine_Recovery.h"
#include "Routines/FightingRoutines.h"
#include "ShoppingInventory.h"
#include "ShoppingItem.h"
#include "SocialNetworkingManager.h"
#include "SubScreenXP.h"
#include "Timer/GameTime.h"
#include "TavString.h"
#include "VariationTracker.h"

namespace {

// The routine kind under which the director is asked for the hitting routine; it has to match the
// kind that Routine_HitDynamicObject is held under, or the casts below give null.
constexpr int32_t kHitDynamicObject = 14;
constexpr int32_t kExperienceReason = 2;

// The result can be null, and each caller tests it before use.
AIDirector* Director()
{
    return AIDirector::Of(GameTumboWiring::GetTumbo());
}

// The display's calls take the item as an engine string: one kept, so that
// the once-a-second refresh allocates nothing once it has held a name.
const TavStringT& Item(const char* id)
{
    // One string serves all calls, so the returned reference holds its text only until the next
    // call: never keep it, and never use two results in one expression. A null id becomes the
    // empty string.
    static TavStringT item;
    item.AssignCString(id ? id : "");
    return item;
}

// The list goes over unfiltered, animals and unhittable objects included; the choice among them is
// not made here.
void RequestHitAllObjects()
{
    AIDirector* director = Director();
    if (!director)
        return;
    const TavArray<DynamicObject*>& objects = DynamicObject::GetAllObjects();
    director->RequestHitDynamicObject(objects.GetData(), static_cast<int32_t>(objects.GetCount()));
}

// Null when there is no director, when it has no routine of this kind, or when that routine is of
// another type.
Routine_HitDynamicObject* HitObjects()
{
    const AIDirector* director = Director();
    return director ? dynamic_cast<Routine_HitDynamicObject*>(director->GetRoutine(kHitDynamicObject)) : nullptr;
}

void ClearHitTargets()
{
    if (Routine_HitDynamicObject* routine = HitObjects())
        routine->ClearTargets();
}

// Leaves out untouched when it returns false, so the caller must check the result before reading
// the position.
bool HitTargetPosition(QMP::Vector3& out)
{
    const Routine_HitDynamicObject* routine = HitObjects();
    const DynamicObject* target = routine ? routine->GetTargetObject() : nullptr;
    if (!target)
        return false;
    out = target->GetPosition();
    return true;
}

// Animals are fought only by their own routines; anything else that the
// routine could strike counts.
bool AnyHittableBesidesAnimals()
{
    AIDirector* director = Director();
    const auto* routine =
        director ? dynamic_cast<const Routine_HitDynamicObject*>(director->GetRoutine(kHitDynamicObject)) : nullptr;
    if (!routine)
        return false;
    // Null entries are skipped, and the first match ends the search. The test is the routine's own
    // IsHittable, so without the routine the answer is false however many objects exist.
    for (const DynamicObject* object : DynamicObject::GetAllObjects())
        if (object && !AnimalManager::IsAnimal(object) && routine->IsHittable(object))
            return true;
    return false;
}

void CancelHitObjects()
{
    if (AIDirector* director = Director())
        director->CancelRoutine(kHitDynamicObject, true);
}

bool IsRoutineStacked(int32_t kind)
{
    const AIDirector* director = Director();
    return director && director->IsRoutineStacked(kind);
}

// Asks the routine to stop itself, unlike the cancelling above, which goes through the director. A
// routine that is stacked but not active is left alone.
void StopRoutineIfActive(int32_t kind)
{
    const AIDirector* director = Director();
    AIRoutine* routine = director ? director->GetRoutine(kind) : nullptr;
    // Testing routine first also covers director, since routine is non-null only when a director
    // was found.
    if (routine && director->IsRoutineStacked(kind) && routine->IsActive())
        routine->RequestStop();
}

// The drunken stagger's get-up, which the Recovery routine plays next.
void SetRecoveryGetUpVariation(float variation)
{
    const AIDirector* director = Director();
    // The cast drops the fraction toward zero, so a variation of 2.9 selects 2.
    if (auto* recovery = director ? dynamic_cast<Routine_Recovery*>(director->GetRoutine(RoutineKind::kRecovery)) : nullptr)
        recovery->SetGetUpVariation(static_cast<int32_t>(variation));
}

// A null, empty or unknown id is worth 0.
int32_t ItemExperience(const char* id)
{
    const ShoppingItem* item = id && *id ? ShoppingInventory::GetItem(id) : nullptr;
    return item ? static_cast<int32_t>(item->xpcap) : 0;
}

void AddExperience(int32_t amount)
{
    Progression::AddXp(amount, 0, kExperienceReason);
}

void PublishPhotoStory(int32_t story)
{
    SocialNetworkingManager::PublishPhotoStory(story, nullptr, false, nullptr);
}

// The Tumbo is off screen when the main camera shows no part of its body
// between its hip and its head.
bool IsTumboOffScreen()
{
    const Tumbo* tumbo = GameTumboWiring::GetTumbo();
    const Camera* camera = CameraManager::GetRegistry().mainCamera;
    // With no Tumbo or no camera there is nothing to see, which counts as off screen.
    if (!tumbo || !camera)
        return true;
    const float width = static_cast<float>(TavDevice::GetScreenWidth());
    const float height = static_cast<float>(TavDevice::GetScreenHeight());
    // Two points stand for the body, and one inside the screen is enough. On a 1024 by 768 screen,
    // a hip at (500, 800) is outside, but a cowl at (500, 700) is inside, so the result is false.
    for (const int32_t tracker : {Tumbo::kTrackerHip, Tumbo::kTrackerCowl}) {
        const QMP::Vector3 p = tumbo->GetJointTracker(tracker).GetPosition();
        Vector4 pixels;
        // The pixels are read only if the projection succeeds; a point that fails to project
        // counts as not visible. Points exactly on the screen's edge count as visible.
        if (CameraUtilities::WorldToScreenPixels(camera, Vector4(p.x, p.y, p.z, 1.0f), width, height, &pixels) &&
            pixels.x >= 0.0f && pixels.x <= width && pixels.y >= 0.0f && pixels.y <= height)
            return false;
    }
    return true;
}

// The effects reach the game's clock, the experience sub-screen, the
// Tumbo's director and routines, minigames, progression and sharing here.
class ProgramConsumableWorld final : public TumboConsumableWorld, public Consumable::Player, public CompositionPart {
public:
    void ApplyConsumable(int32_t effect, float seconds, int32_t value, const char* itemName) override;
    int64_t GetCurrentTime() const override { return GameTime::GetCurrentTime(); }
    bool ShowBoost(const char* id, int32_t applying) override { return SubScreenXP::ShowBoost(Item(id), applying); }
    void UpdateBoost(const char* id, int32_t percent) override { SubScreenXP::UpdateBoost(Item(id), percent); }
    void HideBoost(const char* id, int32_t announce) override { SubScreenXP::HideBoost(Item(id), announce); }
    // The leading :: is needed here and in the members below that share a helper's name: without
    // it the call would find the member itself and recurse without end.
    void RequestHitAllObjects() override { ::RequestHitAllObjects(); }
    void CancelHitObjects() override { ::CancelHitObjects(); }
    void ClearHitTargets() override { ::ClearHitTargets(); }
    bool GetHitTargetPosition(QMP::Vector3& out) const override { return HitTargetPosition(out); }
    bool AnyHittableBesidesAnimals() const override { return ::AnyHittableBesidesAnimals(); }
    bool IsRoutineStacked(int32_t kind) const override { return ::IsRoutineStacked(kind); }
    void StopRoutineIfActive(int32_t kind) override { ::StopRoutineIfActive(kind); }
    void SetRecoveryGetUpVariation(float variation) override { ::SetRecoveryGetUpVariation(variation); }
    void AbortActiveMinigame() override { MinigameManager::AbortActiveMinigame(); }
    int32_t GetItemExperience(const char* id) const override { return ItemExperience(id); }
    void AddExperience(int32_t amount) override { ::AddExperience(amount); }
    int32_t GetExperienceTotal() const override { return Progression::GetXp(); }
    void QueueHighFiveInRange(int32_t slot, int32_t experience) override
    {
        VariationTracker::QueueHighFiveInRange(slot, experience);
    }
    bool MayPostStory() const override { return SocialNetworkingManager::MayPostPlayStory(); }
    bool IsOffScreen() const override { return IsTumboOffScreen(); }
    void PublishPhotoStory(int32_t story) override { ::PublishPhotoStory(story); }
};
// A crafted consumable's effect on the player character.
void ProgramConsumableWorld::ApplyConsumable(int32_t effect, float seconds, int32_t value, const char* itemName)
{
    Tumbo* tumbo = GameTumboWiring::GetTumbo();
    if (!tumbo)
        return;
    // Only the experience boost uses value; the other effects take just the duration and the
    // item's name. An effect number not listed changes nothing.
    switch (effect) {
    case Consumable::kXPBoostPercent: tumbo->ApplyConsumableXPBoostPercent(seconds, static_cast<float>(value), itemName); break;
    case Consumable::kBumblo: tumbo->ApplyConsumableBumblo(seconds, itemName); break;
    case Consumable::kUnconscious: tumbo->ApplyConsumableUnconscious(seconds, itemName); break;
    case Consumable::kFreeze: tumbo->ApplyConsumableFreeze(seconds, itemName); break;
    case Consumable::kDizzy: tumbo->ApplyConsumableDizzy(seconds, itemName); break;
    case Consumable::kAntigravity: tumbo->ApplyConsumableAntigravity(seconds, itemName); break;
    case Consumable::kAngry: tumbo->ApplyConsumableAngry(seconds, itemName); break;
    case Consumable::kTumboJuice: tumbo->ApplyConsumableTumboJuice(seconds, itemName); break;
    default: break;
    }
}

} // namespace

// Both registrations receive the address of an object that the slot owns, so the slot must outlive
// their use of it.
void GameConsumablesWiring::Install(CompositionPartPtr& slot)
{
    ProgramConsumableWorld& part = MadePart<ProgramConsumableWorld>(slot);
    Tumbo::SetConsumableWorld(&part);
    Consumable::SetPlayer(&part);
}

// Does nothing when no consumable has this effect or there is no Tumbo. For restore and replaced
// any nonzero value means true, while announce is passed on as the number it is.
void GameConsumablesWiring::EndEffect(int32_t effect, int32_t announce, int32_t restore, int32_t replaced)
{
    const Consumable* consumable = CraftingManager::GetConsumableByEffect(effect);
    Tumbo* tumbo = GameTumboWiring::GetTumbo();
    if (consumable && tumbo)
        tumbo->EndConsumableEffect(consumable->GetName().CStr(), announce, restore != 0, replaced != 0);
}

/*
 * Connects the touch interactions to the rest of the game. One adapter answers their questions and
 * carries out their requests by forwarding to the managers and to the current Tumbo, which it
 * looks up at each use because there may be none. The same part owns the gesture dispatch, which
 * receives the adapter and the balloons and is registered with the interaction list as its
 * handler. Install and Uninstall keep one order: the list lets go of the handler before the
 * dispatch behind it is destroyed. The part itself stays in the slot after Uninstall.
 */
#include "GameInteractionWiring.h"
#include "GameBalloonWiring.h"
#include "GameTumboWiring.h"

#include "Balloon/Balloon.h"

#include "AI/AnimalAiManager.h"
#include "AIDirector.h"
#include "Character/Tumbo/Emotion/EmotionManager_Tumbo.h"
#include "Character/Tumbo/Emotion/InterestDirector.h"
#include "Character/Tumbo/Tumbo.h"
#include "Routines/Routine_Skating.h"
#include "Animal.h"
#include "AnimalManager.h"

#include "Interactions/GestureDispatch.h"
#include "Interactions/InteractionGame.h"
#include "Interactions/InteractionList.h"
#include "Interactions/ObjectPlacementInteraction.h"
#include "InventoryManager.h"
#include "Minigames/MinigameManager.h"
#include "Minigames/Minigame_Deflect.h"
#include "Minigames/Minigame_Trampoline.h"
#include "Minigames/MinigameZone.h"
#include "ObjectPlacement/ObjectPlacementManager.h"
#include "ProfileSource.h"
#include "Quests/InvestigatoryAchievement.h"
#include "VFX/RenderSonar.h"
#include "ScreenGeneratorCollect.h"
#include "UICanvas.h"
#include "SubScreenInventory.h"
#include "Tutorial/TutorialManager.h"
#include "UserProfile.h"
#include "TavMemory.h"

#include <cfloat>
#include <memory>

namespace {

// The touch interactions' view of the tutorial, object placement, the
// inventory, the minigames, the balloons, the animals and the Tumbo.
class ProgramInteractionGame final : public InteractionGame::World, public CompositionPart {
public:
    InteractionGame::Permissions GetPermissions() const override
    {
        // The flags are copied into a separate record, so a caller that keeps the result does not
        // see later changes by the tutorial and has to ask again.
        const TutorialInteractionPermissions& t = TutorialManager::Permissions();
        InteractionGame::Permissions p;
        p.taps = t.allowTapInteractions;
        p.placement = t.allowPlacementInteractions;
        p.characterProd = t.allowTumboTapInteractions;
        p.objectTaps = t.allowObjectTapInteractions;
        p.groundTaps = t.allowSceneTapInteractions;
        p.holds = t.allowHoldInteractions;
        p.characterGrab = t.allowTumboHoldInteractions;
        return p;
    }
    bool IsPlacing() const override { return ObjectPlacementManager::HasSelected(); }
    Interaction* GetPlacementInteraction(const TouchHitRecord&, const ExtendedTouchEvent& touch) override
    {
        // Stricter than IsPlacing, which looks at the selection alone: here the mode must be on as
        // well. Null tells the caller that this touch starts no placement drag.
        if (!ObjectPlacementManager::IsActive() || !ObjectPlacementManager::HasSelected())
            return nullptr;
        // Allocated under the Interaction memory id, not with plain new. The interaction is given
        // a reference to this world, so the part must outlive it.
        return TAV_NEW(Interaction::GetMemoryId()) ObjectPlacementInteraction(touch, *this);
    }
    bool IsPlacementModeOn() const override { return ObjectPlacementManager::IsActive(); }
    DynamicObject* GetPlacementSelected() const override { return ObjectPlacementManager::GetSelected(); }
    void PlacementDragBy(const float offset[3]) override { ObjectPlacementManager::DragBy(offset); }
    void SetPlacementInteraction(Interaction* interaction) override
    {
        // Only a real interaction marks the selection as touched. Null changes nothing here, so
        // passing it does not clear the mark.
        if (interaction)
            ObjectPlacementManager::SetTouched(true);
    }

    void PlaceTimerShow(float duration, int32_t x, int32_t y) override
    {
        SubScreenInventory::PlaceTimerShow(duration, static_cast<float>(x), static_cast<float>(y));
    }
    void PlaceTimerHide() override { SubScreenInventory::PlaceTimerHide(); }
    void OpenPlaceMode(DynamicObject* object) override { SubScreenInventory::OpenPlaceMode(object); }
    void EndInteractiveMode() override { SubScreenInventory::EndInteractiveMode(); }

    int32_t GetActiveMinigame() const override { return MinigameManager::GetActiveMinigameType(); }
    void AbortMinigame() override { MinigameManager::AbortActiveMinigame(); }
    void StartTrampolineMinigame(DynamicObject* trampoline) override
    {
        // The item ties this trampoline to the handle declared by the minigame, so the start
        // concerns the touched object and not just the minigame type.
        const MinigameItem item(Minigame_Trampoline::kObjectHandle, trampoline);
        MinigameManager::StartMinigame(kMinigameTrampoline, &item);
    }
    bool IsInMinigameZone(const Vector4& point) const override
    {
        const float p[4] = {point.x, point.y, point.z, 1.0f};
        // Walks the linked active zones and stops at the first one that contains the point. Marker
        // zones are passed over, so a point inside nothing but a marker answers false.
        for (const MinigameZone* zone = MinigameZone::GetFirstActive(); zone; zone = zone->GetNextActive())
            if (!zone->IsMarker() && zone->Contains(p, 0.0f, 1.0f))
                return true;
        return false;
    }
    bool GetMinigameZoneDepth(float* outDepth) const override
    {
        const MinigameZone* zone = MinigameZone::GetFirstActive();
        // Skips leading markers, so the depth comes from the first real zone in the list. For the
        // order marker, zone A, zone B it is the z of A's centre. When only markers are active the
        // answer is false and outDepth is not written.
        while (zone && zone->IsMarker())
            zone = zone->GetNextActive();
        if (!zone)
            return false;
        *outDepth = zone->GetCentre()[2];
        return true;
    }
    void ShowRipple(float x, float y) override
    {
        // The balloons are told of the same point that the visible ripple starts from.
        Balloon::NoteTap(x, y);
        RenderSonar::CreateSonar(x, y);
    }
    // A tap closes the generator-collect screen before it reaches the world.
    void BeforeTap() override
    {
        if (auto* panel = UICanvas::FindScreen<ScreenGeneratorCollect>())
            panel->Close();
    }
    int32_t GetItemCount(const char* name) const override
    {
        const InventoryManager* inventory = profile->GetInventory();
        // Without an inventory the count is 0, the same answer as for an item the player does not
        // own.
        return inventory ? inventory->GetItemCount(TavStringT(name), false) : 0;
    }
    int32_t GetBalloonMode() const override { return Balloon::GetMode(); }
    const char* GetBalloonName() const override { return Balloon::GetBalloonName(Balloon::GetCurrentType()); }
    void AwardInvestigatory(const float position[3], bool isNew, uint32_t flags) override
    {
        InvestigatoryAchievement::Award(position, isNew, flags);
    }
    void FireDeflectProjectile(float angle, float power) override
    {
        // The cast gives null both when no minigame is active and when another kind is, so the
        // shot is dropped in either case.
        if (auto* deflect = dynamic_cast<Minigame_Deflect*>(MinigameManager::GetActiveMinigame()))
            deflect->FireProjectile(angle, power);
    }
    // A prod curls an animal up unless its behaviour holds it still.
    bool IsAnimal(const void* entity) const override
    {
        // The void pointer carries no type, so callers must pass one that was made from a
        // DynamicObject pointer; a pointer to another type would be misread here.
        return AnimalManager::IsAnimal(static_cast<const DynamicObject*>(entity));
    }
    void AnimalReactToTouch(void* entity, const ExtendedTouchEvent&) override
    {
        auto* object = static_cast<DynamicObject*>(entity);
        // This test has to come before the downcast below, which is unchecked and valid only for
        // an animal.
        if (!AnimalManager::IsAnimal(object))
            return;
        auto* animal = static_cast<Animal*>(object);
        if (!animal->AcceptsInteraction(Animal::kInteractionProd))
            return;
        // An animal without an AI manager accepts the prod but does nothing.
        if (AnimalAiManager* ai = animal->aiManager)
            ai->RequestPhysicalBehaviourUnlessStatic();
    }
    // The Tumbo watches what a finger drags: a "Grab Point" interest in the
    // drag actor, which lives until the grab unregisters it.
    uintptr_t RegisterGrabInterest(const void* dragActor) override
    {
        Tumbo* tumbo = GameTumboWiring::GetTumbo();
        // 0 stands for no interest, and UnregisterGrabInterest ignores it, so a caller can hand
        // back the result without checking it.
        if (!tumbo || !dragActor)
            return 0;
        InterestDescriptor descriptor;
        // The largest float as the maximum leaves the interest's priority practically uncapped.
        descriptor.maxPriority = FLT_MAX;
        descriptor.subject = dragActor;
        return tumbo->GetInterests().RegisterInterest(kInterestGrabPoint, descriptor).value;
    }
    void UnregisterGrabInterest(uintptr_t handle) override
    {
        // The handle is narrowed to 32 bits again, so only a value that came from
        // RegisterGrabInterest belongs here.
        if (Tumbo* tumbo = GameTumboWiring::GetTumbo(); tumbo && handle)
            tumbo->GetInterests().UnregisterInterest(InterestHandle{static_cast<uint32_t>(handle)});
    }
    // A ground tap while the Tumbo skates is where it glides to.
    void SetSkatingTarget(const Vector4& point) override
    {
        AIDirector* director = AIDirector::Of(GameTumboWiring::GetTumbo());
        // A missing director and a routine other than skating both end in null, and the tap then
        // sets no target.
        if (auto* skating = dynamic_cast<Routine_Skating*>(director ? director->GetCurrentRoutine() : nullptr))
            skating->SetTarget(QMP::Vector3(point.x, point.y, point.z));
    }
    // The fingers act on the Tumbo the program made, and a prod reaches its
    // mind: an emotion stimulus, the emotion's level that scales the push,
    // and a blink for a poke on the head.
    Tumbo* GetPlayer() const override { return GameTumboWiring::GetTumbo(); }
    const PlayerRoutines& GetRoutines() const override { return GameTumboWiring::Routines(); }
    void ApplyStimulus(int32_t emotion, float amount) override
    {
        if (Tumbo* tumbo = GameTumboWiring::GetTumbo()) {
            EmotionStimulus stimulus;
            stimulus.amount = amount;
            tumbo->GetEmotions().ApplyStimulus(emotion, stimulus);
        }
    }
    float GetEmotionLevel(int32_t emotion) const override
    {
        const Tumbo* tumbo = GameTumboWiring::GetTumbo();
        // With no Tumbo the level reads as 0.
        return tumbo ? tumbo->GetEmotions().GetEmotionLevel(emotion) : 0.0f;
    }
    void RequestBlink() override
    {
        if (Tumbo* tumbo = GameTumboWiring::GetTumbo())
            tumbo->GetInterests().RequestBlink();
    }

    // The main camera the fingers see the world through; none until the
    // game's data is made.
    InteractionCamera::View& GetCamera() override { return camera ? *camera : World::GetCamera(); }

    // The profile whose inventory the interactions count.
    const ProfileSource* profile = &ProfileSource::None();
    // Set by Install and not owned. While it is null, GetCamera falls back to the base class's
    // camera.
    InteractionCamera::View* camera = nullptr;
    // The game's dispatch, over its balloons; none between games.
    std::unique_ptr<GestureDispatch> dispatch;
};

} // namespace

void GameInteractionWiring::Install(CompositionPartPtr& slot, const ProfileSource& profile,
                                    InteractionBalloons::World& balloons, InteractionCamera::View& camera)
{
    ProgramInteractionGame& part = MadePart<ProgramInteractionGame>(slot);
    part.profile = &profile;
    part.camera = &camera;
    // On a repeated Install the list still points at the old dispatch, which the next assignment
    // destroys. Clearing the handler first keeps the list from holding a dangling pointer. The
    // profile and camera are already set by then, so the new dispatch is built over a complete
    // world.
    InteractionList::SetGestureHandler(nullptr);
    part.dispatch = std::make_unique<GestureDispatch>(part, balloons);
    InteractionList::SetGestureHandler(part.dispatch.get());
}

void GameInteractionWiring::Uninstall(CompositionPartPtr& slot)
{
    // Must come before the reset, or the list would keep a pointer to a destroyed dispatch. It
    // also runs when the slot is empty.
    InteractionList::SetGestureHandler(nullptr);
    // Only the dispatch goes; the profile and camera pointers remain set. The cast is unchecked,
    // so the slot must be the one given to Install or Game.
    if (slot)
        static_cast<ProgramInteractionGame&>(*slot).dispatch.reset();
}

GestureDispatch* GameInteractionWiring::Dispatch(const CompositionPartPtr& slot)
{
    // Null before the first Install and again after Uninstall. Asking does not create the part.
    return slot ? static_cast<ProgramInteractionGame&>(*slot).dispatch.get() : nullptr;
}

InteractionGame::World& GameInteractionWiring::Game(CompositionPartPtr& slot)
{
    // Unlike Dispatch, this can be called before Install: the part is made if needed, with the
    // empty profile source, no camera and no dispatch. A later Install fills in that same part, so
    // references handed out earlier stay valid.
    return MadePart<ProgramInteractionGame>(slot);
}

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
#include "Interactions/ObjectPlacementInteraction.h"
#include "InventoryManager.h"
#include "Minigames/MinigameManager.h"
#include "Minigames/Minigame_Deflect.h"
#include "Minigames/Minigame_Trampoline.h"
#include "Minigames/MinigameZone.h"
#include "ObjectPlacement/ObjectPlacementManager.h"
#include "ProfileManager.h"
#include "Quests/InvestigatoryAchievement.h"
#include "VFX/RenderSonar.h"
#include "ScreenGeneratorCollect.h"
#include "SubScreenInventory.h"
#include "Tutorial/TutorialManager.h"
#include "UserProfile.h"
#include "TavMemory.h"

#include <cfloat>

void GameInteractionWiring::Install()
{
    InteractionGame::Hooks hooks;
    hooks.permissions = [] {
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
    };
    hooks.isPlacing = ObjectPlacementManager::HasSelected;
    hooks.placementInteraction = [](const TouchHitRecord&, const ExtendedTouchEvent& touch) -> Interaction* {
        if (!ObjectPlacementManager::IsActive() || !ObjectPlacementManager::HasSelected())
            return nullptr;
        return TAV_NEW(Interaction::GetMemoryId()) ObjectPlacementInteraction(touch);
    };
    hooks.placementModeOn = ObjectPlacementManager::IsActive;
    hooks.placementSelected = ObjectPlacementManager::GetSelected;
    hooks.placementDragBy = ObjectPlacementManager::DragBy;
    hooks.placementInteractionRunning = [](Interaction* interaction) {
        if (interaction)
            ObjectPlacementManager::SetTouched(true);
    };
    hooks.placeTimerShow = [](float duration, int32_t x, int32_t y) {
        SubScreenInventory::PlaceTimerShow(duration, static_cast<float>(x), static_cast<float>(y));
    };
    hooks.placeTimerHide = SubScreenInventory::PlaceTimerHide;
    hooks.openPlaceMode = [](DynamicObject* object) { SubScreenInventory::OpenPlaceMode(object); };
    hooks.endInteractiveMode = SubScreenInventory::EndInteractiveMode;
    hooks.activeMinigame = MinigameManager::GetActiveMinigameType;
    hooks.abortMinigame = MinigameManager::AbortActiveMinigame;
    hooks.startTrampolineMinigame = [](DynamicObject* trampoline) {
        const MinigameItem item(Minigame_Trampoline::kObjectHandle, trampoline);
        MinigameManager::StartMinigame(InteractionGame::kMinigameTrampoline, &item);
    };
    hooks.isInMinigameZone = [](const Vector4& point) {
        const float p[4] = {point.x, point.y, point.z, 1.0f};
        for (const MinigameZone* zone = MinigameZone::GetFirstActive(); zone; zone = zone->GetNextActive())
            if (!zone->IsMarker() && zone->Contains(p, 0.0f, 1.0f))
                return true;
        return false;
    };
    hooks.minigameZoneDepth = [](float* outDepth) {
        const MinigameZone* zone = MinigameZone::GetFirstActive();
        while (zone && zone->IsMarker())
            zone = zone->GetNextActive();
        if (!zone)
            return false;
        *outDepth = zone->GetCentre()[2];
        return true;
    };
    hooks.showRipple = [](float x, float y) {
        Balloon::NoteTap(x, y);
        RenderSonar::CreateSonar(x, y);
    };
    hooks.itemCount = [](const char* name) {
        UserProfile* profile = ProfileManager::GetProfile();
        InventoryManager* inventory = profile ? profile->inventory : nullptr;
        return inventory ? inventory->GetItemCount(TavStringT(name), false) : 0;
    };
    hooks.balloonMode = Balloon::GetMode;
    hooks.balloonName = [] { return Balloon::GetBalloonName(Balloon::GetCurrentType()); };
    hooks.awardInvestigatory = [](const float position[3], bool isNew, uint32_t flags) {
        InvestigatoryAchievement::Award(position, isNew, flags);
    };
    hooks.fireDeflectProjectile = [](float angle, float power) {
        if (auto* deflect = dynamic_cast<Minigame_Deflect*>(MinigameManager::GetActiveMinigame()))
            deflect->FireProjectile(angle, power);
    };
    // A prod curls an animal up unless its behaviour holds it still.
    hooks.isAnimal = [](const void* entity) {
        return AnimalManager::IsAnimal(static_cast<const DynamicObject*>(entity));
    };
    hooks.animalReactToTouch = [](void* entity, const ExtendedTouchEvent&) {
        auto* object = static_cast<DynamicObject*>(entity);
        if (!AnimalManager::IsAnimal(object))
            return;
        auto* animal = static_cast<Animal*>(object);
        if (!animal->AcceptsInteraction(Animal::kInteractionProd))
            return;
        if (AnimalAiManager* ai = animal->aiManager)
            ai->RequestPhysicalBehaviourUnlessStatic();
    };
    // The Tumbo watches what a finger drags: a "Grab Point" interest in the
    // drag actor, which lives until the grab unregisters it.
    hooks.registerGrabInterest = [](const void* dragActor) -> uintptr_t {
        Tumbo* tumbo = GameTumboWiring::GetTumbo();
        if (!tumbo || !dragActor)
            return 0;
        InterestDescriptor descriptor;
        descriptor.maxPriority = FLT_MAX;
        descriptor.subject = dragActor;
        return tumbo->GetInterests().RegisterInterest(kInterestGrabPoint, descriptor).value;
    };
    hooks.unregisterGrabInterest = [](uintptr_t handle) {
        if (Tumbo* tumbo = GameTumboWiring::GetTumbo(); tumbo && handle)
            tumbo->GetInterests().UnregisterInterest(InterestHandle{static_cast<uint32_t>(handle)});
    };
    // A ground tap while the Tumbo skates is where it glides to.
    hooks.setSkatingTarget = [](const Vector4& point) {
        AIDirector* director = AIDirector::Of(GameTumboWiring::GetTumbo());
        if (auto* skating = dynamic_cast<Routine_Skating*>(director ? director->GetCurrentRoutine() : nullptr))
            skating->SetTarget(QMP::Vector3(point.x, point.y, point.z));
    };
    // The fingers act on the Tumbo the program made, and a prod reaches its
    // mind: an emotion stimulus, the emotion's level that scales the push,
    // and a blink for a poke on the head.
    hooks.player = GameTumboWiring::GetTumbo;
    hooks.applyStimulus = [](int32_t emotion, float amount) {
        if (Tumbo* tumbo = GameTumboWiring::GetTumbo()) {
            EmotionStimulus stimulus;
            stimulus.amount = amount;
            tumbo->GetEmotions().ApplyStimulus(emotion, stimulus);
        }
    };
    hooks.emotionLevel = [](int32_t emotion) {
        const Tumbo* tumbo = GameTumboWiring::GetTumbo();
        return tumbo ? tumbo->GetEmotions().GetEmotionLevel(emotion) : 0.0f;
    };
    hooks.requestBlink = [] {
        if (Tumbo* tumbo = GameTumboWiring::GetTumbo())
            tumbo->GetInterests().RequestBlink();
    };
    InteractionGame::Install(hooks);
    GestureDispatch::Install(ScreenGeneratorCollect::Close);
}

void GameInteractionWiring::Uninstall()
{
    GestureDispatch::Uninstall();
    InteractionGame::Install({});
}

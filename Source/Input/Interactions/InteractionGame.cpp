#include "InteractionGame.h"

namespace {

InteractionGame::Hooks& Current()
{
    static InteractionGame::Hooks hooks;
    return hooks;
}

} // namespace

void InteractionGame::Install(const Hooks& hooks)
{
    Current() = hooks;
}

const InteractionGame::Hooks& InteractionGame::Get()
{
    return Current();
}

InteractionGame::Permissions InteractionGame::GetPermissions()
{
    return Current().permissions ? Current().permissions() : Permissions();
}

bool InteractionGame::IsPlacing()
{
    return Current().isPlacing && Current().isPlacing();
}

Interaction* InteractionGame::GetPlacementInteraction(const TouchHitRecord& record, const ExtendedTouchEvent& touch)
{
    return Current().placementInteraction ? Current().placementInteraction(record, touch) : nullptr;
}

bool InteractionGame::IsSubScreenOpen()
{
    return Current().isSubScreenOpen && Current().isSubScreenOpen();
}

int32_t InteractionGame::GetBalloonMode()
{
    return Current().balloonMode ? Current().balloonMode() : 0;
}

void InteractionGame::PlaceTimerShow(float duration, int32_t x, int32_t y)
{
    if (Current().placeTimerShow)
        Current().placeTimerShow(duration, x, y);
}

void InteractionGame::PlaceTimerHide()
{
    if (Current().placeTimerHide)
        Current().placeTimerHide();
}

void InteractionGame::OpenPlaceMode(DynamicObject* object)
{
    if (Current().openPlaceMode)
        Current().openPlaceMode(object);
}

void InteractionGame::EndInteractiveMode()
{
    if (Current().endInteractiveMode)
        Current().endInteractiveMode();
}

int32_t InteractionGame::GetActiveMinigame()
{
    return Current().activeMinigame ? Current().activeMinigame() : kMinigameNone;
}

bool InteractionGame::IsInMinigameZone(const Vector4& point)
{
    return Current().isInMinigameZone && Current().isInMinigameZone(point);
}

bool InteractionGame::GetMinigameZoneDepth(float* outDepth)
{
    return outDepth && Current().minigameZoneDepth && Current().minigameZoneDepth(outDepth);
}

void InteractionGame::AbortMinigame()
{
    if (Current().abortMinigame)
        Current().abortMinigame();
}

void InteractionGame::StartTrampolineMinigame(DynamicObject* trampoline)
{
    if (Current().startTrampolineMinigame)
        Current().startTrampolineMinigame(trampoline);
}

void InteractionGame::ShowRipple(float x, float y)
{
    if (Current().showRipple)
        Current().showRipple(x, y);
}

void InteractionGame::ApplyStimulus(int32_t emotion, float amount)
{
    if (Current().applyStimulus)
        Current().applyStimulus(emotion, amount);
}

float InteractionGame::GetEmotionLevel(int32_t emotion)
{
    return Current().emotionLevel ? Current().emotionLevel(emotion) : 0.0f;
}

void InteractionGame::RequestBlink()
{
    if (Current().requestBlink)
        Current().requestBlink();
}

uintptr_t InteractionGame::RegisterGrabInterest(const void* dragActor)
{
    return Current().registerGrabInterest ? Current().registerGrabInterest(dragActor) : 0;
}

void InteractionGame::UnregisterGrabInterest(uintptr_t handle)
{
    if (handle && Current().unregisterGrabInterest)
        Current().unregisterGrabInterest(handle);
}

bool InteractionGame::IsAnimal(const void* entity)
{
    return entity && Current().isAnimal && Current().isAnimal(entity);
}

void InteractionGame::AnimalReactToTouch(void* animal, const ExtendedTouchEvent& touch)
{
    if (Current().animalReactToTouch)
        Current().animalReactToTouch(animal, touch);
}

const char* InteractionGame::GetBalloonName()
{
    const char* name = Current().balloonName ? Current().balloonName() : nullptr;
    return name ? name : "balloon_red";
}

int32_t InteractionGame::GetItemCount(const char* name)
{
    return Current().itemCount && name ? Current().itemCount(name) : 0;
}

void InteractionGame::AwardInvestigatory(const float position[3], bool isNew, uint32_t flags)
{
    if (Current().awardInvestigatory)
        Current().awardInvestigatory(position, isNew, flags);
}

void InteractionGame::FireDeflectProjectile(float angle, float power)
{
    if (Current().fireDeflectProjectile)
        Current().fireDeflectProjectile(angle, power);
}

void InteractionGame::SetSkatingTarget(const Vector4& point)
{
    if (Current().setSkatingTarget)
        Current().setSkatingTarget(point);
}

bool InteractionGame::IsPlacementModeOn()
{
    return Current().placementModeOn && Current().placementModeOn();
}

DynamicObject* InteractionGame::GetPlacementSelected()
{
    return Current().placementSelected ? Current().placementSelected() : nullptr;
}

void InteractionGame::PlacementDragBy(const float offset[3])
{
    if (Current().placementDragBy)
        Current().placementDragBy(offset);
}

void InteractionGame::SetPlacementInteraction(Interaction* interaction)
{
    if (Current().placementInteractionRunning)
        Current().placementInteractionRunning(interaction);
}

#pragma once

// What the interactions ask of, and tell, the systems above the input
// library: the user interface's sub-screens, the minigames, the tutorial's
// permissions, object placement, the character's mind. GameMain installs the
// answers; until then (and in tests that install none) every question gets
// the answer of a game with nothing running: all permissions given, no
// placement, no sub-screen, no minigame, balloon mode off; every notice goes
// nowhere.

#include "Camera/CameraGeometry.h"

#include <cstdint>

class DynamicObject;
class ExtendedTouchEvent;
class Interaction;
class Tumbo;
struct TouchHitRecord;

namespace InteractionGame {

// The tutorial's input permissions, all given outside the tutorial.
struct Permissions {
    bool taps = true;
    bool placement = true;
    bool characterProd = true;
    bool objectTaps = true;
    bool groundTaps = true;
    bool holds = true;
    bool characterGrab = true;
};

// The minigame kinds the interactions tell apart.
enum MinigameType : int32_t {
    kMinigameNone = 0,
    kMinigamePunchBag = 1,
    kMinigameDummy = 2,
    kMinigameTrampoline = 3,
    kMinigameDeflect = 4,
    kMinigameKumbara = 5,
    kMinigameSkating = 6,
};

struct Hooks {
    Permissions (*permissions)() = nullptr;
    // The object placement manager is placing an object; and the
    // interaction it makes for a finger (null: none).
    bool (*isPlacing)() = nullptr;
    Interaction* (*placementInteraction)(const TouchHitRecord& record, const ExtendedTouchEvent& touch) = nullptr;
    // A sub-screen blocks object interaction.
    // optional: no sub-screen of this game raises the block (the canvas
    // takes the touches on its own panels); empty, objects stay touchable
    bool (*isSubScreenOpen)() = nullptr;
    // 1 while the player has picked a balloon in the inventory.
    int32_t (*balloonMode)() = nullptr;
    // The inventory: the place timer at a pixel, the place mode for an
    // object, the end of the balloon's interactive mode.
    void (*placeTimerShow)(float duration, int32_t x, int32_t y) = nullptr;
    void (*placeTimerHide)() = nullptr;
    void (*openPlaceMode)(DynamicObject* object) = nullptr;
    void (*endInteractiveMode)() = nullptr;
    // The minigames: the active kind, whether a world point lies in an active
    // zone (horizontal distance from its centre within its radius), the
    // depth of the active zone's centre, and abort.
    int32_t (*activeMinigame)() = nullptr;
    bool (*isInMinigameZone)(const Vector4& point) = nullptr;
    bool (*minigameZoneDepth)(float* outDepth) = nullptr;
    void (*abortMinigame)() = nullptr;
    // Starts the trampoline minigame on that trampoline.
    void (*startTrampolineMinigame)(DynamicObject* trampoline) = nullptr;
    // The tap ripple at a pixel.
    void (*showRipple)(float x, float y) = nullptr;
    // The character's mind: an emotion stimulus, an emotion's level, a
    // blink, and the "Grab Point" interest in a grab's drag actor (the
    // handle is what unregister takes back; 0: none made).
    void (*applyStimulus)(int32_t emotion, float amount) = nullptr;
    float (*emotionLevel)(int32_t emotion) = nullptr;
    void (*requestBlink)() = nullptr;
    uintptr_t (*registerGrabInterest)(const void* dragActor) = nullptr;
    void (*unregisterGrabInterest)(uintptr_t handle) = nullptr;
    // Animals: whether an entity is one, and its AI's reaction to a prod.
    bool (*isAnimal)(const void* entity) = nullptr;
    void (*animalReactToTouch)(void* animal, const ExtendedTouchEvent& touch) = nullptr;
    // The name of the balloon item of the current balloon type.
    const char* (*balloonName)() = nullptr;
    // The inventory's count of an item.
    int32_t (*itemCount)(const char* name) = nullptr;
    // The Tumbo the fingers act on; without a hook, the world's first
    // character.
    Tumbo* (*player)() = nullptr;
    // The investigatory experience for something the player did to the
    // Tumbo at a world point.
    void (*awardInvestigatory)(const float position[3], bool isNew, uint32_t flags) = nullptr;
    // The Deflect minigame fires a ball: aim angle (over pi) and power
    // (-1 to 1).
    void (*fireDeflectProjectile)(float angle, float power) = nullptr;
    // The Skating routine's glide target.
    void (*setSkatingTarget)(const Vector4& point) = nullptr;
    // Object placement: the mode is on, the object being placed, moving it
    // by an offset, and the interaction that moves it (null: none).
    bool (*placementModeOn)() = nullptr;
    DynamicObject* (*placementSelected)() = nullptr;
    void (*placementDragBy)(const float offset[3]) = nullptr;
    void (*placementInteractionRunning)(Interaction* interaction) = nullptr;
};

// Copied; null members give the defaults above.
void Install(const Hooks& hooks);
const Hooks& Get();

Permissions GetPermissions();
bool IsPlacing();
Interaction* GetPlacementInteraction(const TouchHitRecord& record, const ExtendedTouchEvent& touch);
bool IsSubScreenOpen();
int32_t GetBalloonMode();
void PlaceTimerShow(float duration, int32_t x, int32_t y);
void PlaceTimerHide();
void OpenPlaceMode(DynamicObject* object);
void EndInteractiveMode();
int32_t GetActiveMinigame();
bool IsInMinigameZone(const Vector4& point);
bool GetMinigameZoneDepth(float* outDepth);
void AbortMinigame();
void StartTrampolineMinigame(DynamicObject* trampoline);
void ShowRipple(float x, float y);
void ApplyStimulus(int32_t emotion, float amount);
float GetEmotionLevel(int32_t emotion);
void RequestBlink();
uintptr_t RegisterGrabInterest(const void* dragActor);
void UnregisterGrabInterest(uintptr_t handle);
bool IsAnimal(const void* entity);
void AnimalReactToTouch(void* animal, const ExtendedTouchEvent& touch);
// "balloon_red" without a hook.
const char* GetBalloonName();
// 0 without a hook.
int32_t GetItemCount(const char* name);
void AwardInvestigatory(const float position[3], bool isNew, uint32_t flags);
void FireDeflectProjectile(float angle, float power);
void SetSkatingTarget(const Vector4& point);
bool IsPlacementModeOn();
DynamicObject* GetPlacementSelected();
void PlacementDragBy(const float offset[3]);
void SetPlacementInteraction(Interaction* interaction);

} // namespace InteractionGame

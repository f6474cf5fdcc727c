#pragma once

// What the interactions ask of, and tell, the systems above the input
// library: the user interface's sub-screens, the minigames, the tutorial's
// permissions, object placement, the character's mind. The composition
// makes one World and hands it to the gesture dispatch, which hands it to
// every interaction it makes (an interaction made from another takes its
// maker's); tests make their own. Each names the player's director; the
// rest of the base World answers as a game with nothing running: all
// permissions given, no placement, no sub-screen, no minigame, balloon mode
// off, no main camera; every notice goes nowhere.

#include "Camera/CameraGeometry.h"
#include "InteractionCamera.h"
#include "MinigameType.h"

#include <cstdint>

class DynamicObject;
class ExtendedTouchEvent;
class Interaction;
class PlayerRoutines;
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

// What the touch interactions ask of the game above them; the program
// makes one, tests their own. Here every question answers no (all
// permissions, no placement, no minigame, no animal, no items) and every
// request does nothing.
class World {
public:
    virtual ~World() = default;

    // The main camera as the fingers see it: its rays, its ground, what lies
    // under a pixel, its framer. Here: no camera (every answer "nothing").
    virtual InteractionCamera::View& GetCamera() { return m_noCamera; }

    virtual Permissions GetPermissions() const { return Permissions(); }
    // The object placement manager is placing an object; and the
    // interaction it makes for a finger (null: none).
    virtual bool IsPlacing() const { return false; }
    virtual Interaction* GetPlacementInteraction(const TouchHitRecord&, const ExtendedTouchEvent&) { return nullptr; }
    // A sub-screen blocks object interaction.
    // optional: no sub-screen of this game raises the block (the canvas
    // takes the touches on its own panels); empty, objects stay touchable
    virtual bool IsSubScreenOpen() const { return false; }
    // 1 while the player has picked a balloon in the inventory.
    virtual int32_t GetBalloonMode() const { return 0; }
    // The inventory: the place timer at a pixel, the place mode for an
    // object, the end of the balloon's interactive mode.
    virtual void PlaceTimerShow(float, int32_t, int32_t) {}
    virtual void PlaceTimerHide() {}
    virtual void OpenPlaceMode(DynamicObject*) {}
    virtual void EndInteractiveMode() {}
    // The minigames: the active kind, whether a world point lies in an active
    // zone (horizontal distance from its centre within its radius), the
    // depth of the active zone's centre, and abort.
    virtual int32_t GetActiveMinigame() const { return kMinigameNone; }
    virtual bool IsInMinigameZone(const Vector4&) const { return false; }
    virtual bool GetMinigameZoneDepth(float*) const { return false; }
    virtual void AbortMinigame() {}
    // Starts the trampoline minigame on that trampoline.
    virtual void StartTrampolineMinigame(DynamicObject*) {}
    // The tap ripple at a pixel.
    virtual void ShowRipple(float, float) {}
    // A permitted tap is about to be dispatched (the game may close a panel
    // it dismisses).
    virtual void BeforeTap() {}
    // The character's mind: an emotion stimulus, an emotion's level, a
    // blink, and the "Grab Point" interest in a grab's drag actor (the
    // handle is what unregister takes back; 0: none made, never handed
    // back).
    virtual void ApplyStimulus(int32_t, float) {}
    virtual float GetEmotionLevel(int32_t) const { return 0.0f; }
    virtual void RequestBlink() {}
    virtual uintptr_t RegisterGrabInterest(const void*) { return 0; }
    virtual void UnregisterGrabInterest(uintptr_t) {}
    // Animals: whether an entity (never null) is one, and its AI's reaction
    // to a prod.
    virtual bool IsAnimal(const void*) const { return false; }
    virtual void AnimalReactToTouch(void*, const ExtendedTouchEvent&) {}
    // The name of the balloon item of the current balloon type (null: the
    // red one's).
    virtual const char* GetBalloonName() const { return nullptr; }
    // The inventory's count of an item.
    virtual int32_t GetItemCount(const char*) const { return 0; }
    // The Tumbo the fingers act on.
    // optional: the world's player character, unless a test puts another
    virtual Tumbo* GetPlayer() const;
    // The player's director, whose routines the fingers start and ask about;
    // the composition's answers the director of the world's Tumbo.
    virtual const PlayerRoutines& GetRoutines() const = 0;
    // The investigatory experience for something the player did to the
    // Tumbo at a world point.
    virtual void AwardInvestigatory(const float[3], bool, uint32_t) {}
    // The Deflect minigame fires a ball: aim angle (over pi) and power
    // (-1 to 1).
    virtual void FireDeflectProjectile(float, float) {}
    // The Skating routine's glide target.
    virtual void SetSkatingTarget(const Vector4&) {}
    // Object placement: the mode is on, the object being placed, moving it
    // by an offset, and the interaction that moves it (null: none).
    virtual bool IsPlacementModeOn() const { return false; }
    virtual DynamicObject* GetPlacementSelected() const { return nullptr; }
    virtual void PlacementDragBy(const float[3]) {}
    virtual void SetPlacementInteraction(Interaction*) {}

private:
    InteractionCamera::View m_noCamera;
};

} // namespace InteractionGame

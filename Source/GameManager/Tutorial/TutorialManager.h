#pragma once

// Owns the tutorials (one: the onboarding sequence "OnBoarding1"), knows
// which one is current, passes it the frame update and the game events,
// starts it from the save game and completes it. It also holds the switches
// through which a tutorial restricts the player: seven interaction
// permissions the touch interactions read and five hidden flags of HUD
// buttons the HUD sub-screens read. Made by the Initialise Game state,
// released by Deinitialise Game; main thread apart from Initialise and the
// start from the save game (worker, while the main thread only draws).
//
// Game event posted: 142 (the tutorial was completed).

#include <cstdint>

class GameEventValue;
class ProfileSource;
class Tutorial;
class TavStringT;

struct TutorialInteractionPermissions {
    bool allowTapInteractions = true;
    bool allowPlacementInteractions = true;
    bool allowTumboTapInteractions = true;
    bool allowObjectTapInteractions = true;
    bool allowSceneTapInteractions = true;
    bool allowHoldInteractions = true;
    bool allowTumboHoldInteractions = true;
};

// Each true while its button is hidden.
struct TutorialHudFlags {
    bool inventoryHidden = false;
    bool pauseHidden = false;
    bool xpBarHidden = false;
    bool questHidden = false;
    bool currencyHidden = false;
};

class TutorialManager {
public:
    static constexpr int32_t kTutorialCompleted = 142;
    static constexpr const char* kOnboardingName = "OnBoarding1";

    // The tutorials write their record into profile's profile (it outlives
    // the manager).
    static void Initialise(const ProfileSource& profile);
    static void Deinitialise();
    // Makes the first tutorial of that name current and starts it at the
    // state; an unknown name is logged and starts nothing.
    static void StartTutorial(const char* name, const char* savedState);
    static void Update(float dt);
    static void OnGameEvent(int32_t id, GameEventValue* const* args, int32_t count);
    // Ends the current tutorial: the save's record, the permissions, the HUD,
    // the camera, event 142, a save request.
    static void CompleteTutorial();

    // Whether a tutorial is current (the broadcast calls OnGameEvent only
    // then).
    static bool IsRunning();
    static Tutorial* GetCurrentTutorial();
    // The state a save stores: pending, else current, else first; false
    // without a current tutorial.
    static bool GetStateToSave(TavStringT* outState);

    static TutorialInteractionPermissions& Permissions();
    static const TutorialHudFlags& HudFlags();
    static void SetInventoryButtonHidden(bool hidden);
    static void SetQuestButtonHidden(bool hidden);
    static void SetCurrencyButtonHidden(bool hidden);
    static void SetPauseButtonHidden(bool hidden, bool applyNow);
    static void SetXPBarHidden(bool hidden, bool applyNow);
};

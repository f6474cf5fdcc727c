#pragma once

// How a stand-in reports its calls, and the answers it gives.
//
// Every stand-in call hands "Name" or "Name(arguments)" to the installed
// recorder; none is installed in the program, so there a call costs one
// atomic load. Tests install the call log (testing/StandInLog.h). The answers
// are set by tests before the code under test runs and only read afterwards.

#include "GameWorldSpec.h"

#include <cstdint>
#include <string>

class TavDictionary;

namespace standins {

// Receives each call's entry; may be called from the state worker threads.
using Recorder = void (*)(std::string entry);
// Null: calls go nowhere.
void SetRecorder(Recorder recorder);

void Record(const char* call);
// Hands over "call(formatted arguments)".
void RecordF(const char* call, const char* format, ...) __attribute__((format(printf, 2, 3)));

// What the stand-ins answer.
struct Answers {
    int32_t soundInitialise = 1;       // TavSoundEvent::Initialise
    int32_t scaleformInitialise = 1;   // TavScaleform::Initialise
    bool loadingScreenFinished = true; // LoadingScreen::IsFinished
    bool profileExists = true;         // UserProfile::Exists
    bool tutorialExists = true;        // TutorialManager::Exists
    bool tutorialRunning = false;      // TutorialManager::IsRunning
    int32_t ambienceObjects = 0;       // DynamicObject::FindAllWithLabel("Ambience")
    int64_t gameTime = -1;             // GameTime::GetCurrentTime; -1: the system time
    bool metadataUpdated = false;      // GameMetadata::WasUpdated
    bool shopUpdated = false;          // ShopCatalogue::WasUpdated
    bool profileSyncActive = false;    // ProfileSync::IsActive
    int32_t startScenarioResult = 0;   // StartScenarios::PlayStartScenario
    bool openedFromNotification = false;
    std::string notificationSituation = "daily";
    bool flowEventsFinish = true;      // is-finished answer of the screens behind flow events
    std::string currentLevelName = "Courtyard";
    GameWorldCameraSpec levelCamera;  // GameWorldSpec::GetCurrentCameraSpec
};

Answers& GetAnswers();
// The base metadata section (section 0) GameMetadata::GetSection answers;
// created empty on first use.
TavDictionary& GetBaseMetadata();
// The answers back to their defaults, the base metadata emptied.
void ResetAnswers();

} // namespace standins

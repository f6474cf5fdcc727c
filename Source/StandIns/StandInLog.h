#pragma once

// The call log and the settable answers of the stand-in systems.
//
// Recording is off unless turned on (the program never records); while on,
// every stand-in appends "Name" or "Name(arguments)" to one log under a
// mutex, so stand-ins may be called from the state worker threads. Answers
// are set by tests before the code under test runs and only read afterwards.

#include <cstdint>
#include <string>
#include <vector>

class TavDictionary;

namespace standins {

void SetRecording(bool on);
bool IsRecording();
void Record(const char* call);
// Appends "call(formatted arguments)".
void RecordF(const char* call, const char* format, ...) __attribute__((format(printf, 2, 3)));
// A copy of the log.
std::vector<std::string> Calls();
// The log's entries that start with prefix, in order.
std::vector<std::string> CallsStartingWith(const char* prefix);
// How many entries equal call exactly.
size_t Count(const char* call);
void Clear();
// Called after each recorded entry, outside the log's lock (a test uses it to
// make a stand-in act, for example broadcast from inside a listener). Null
// removes it.
using RecordHook = void (*)(const std::string& entry);
void SetRecordHook(RecordHook hook);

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
};

Answers& GetAnswers();
// The base metadata section (section 0) GameMetadata::GetSection answers;
// created empty on first use.
TavDictionary& GetBaseMetadata();

// Back to the defaults: log cleared, recording off, answers reset, the base
// metadata emptied, the world and level state of the stand-ins forgotten.
void Reset();

} // namespace standins

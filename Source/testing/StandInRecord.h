#pragma once

// How the tests' fakes report their calls, and the answers they give (test
// machinery: never linked into the program).
//
// Every fake's call hands "Name" or "Name(arguments)" to the installed
// recorder; the call log (StandInLog.h) installs one. While a recorder is
// installed the metadata's section reads and the profile's save requests
// (when no profile sync handles them) are recorded too. The answers are set
// by tests before the code under test runs and only read afterwards.

#include "ShoppingItem.h"

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

class TavDictionary;
struct ObjectLives;
struct TavDictionaryEntry;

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
    bool tutorialRunning = false;      // the profile tests' tutorial hooks
    int32_t ambienceObjects = 0;       // DynamicObject::FindAllWithLabel("Ambience")
    int64_t gameTime = -1;             // GameTime::GetCurrentTime; -1: the system time
    bool profileSyncActive = false;    // ProfileSync::IsActive while recording
    int32_t startScenarioResult = 0;   // StartScenarios::PlayStartScenario
    bool flowEventsFinish = true;      // is-finished answer of the screens behind flow events
    std::string currentLevelName = "Courtyard";
    // The level table the profile tests' level hooks answer from: its names
    // in order, the current index (-1: no level current yet).
    std::vector<std::string> levelNames = {"Courtyard", "Snowfield"};
    int32_t currentLevelIndex = -1;
    int32_t playSessions = 0;          // the play statistics' session count
    bool twitterAvailable = false;     // SocialNetworkingManager::IsTwitterAvailable (the profile tests' fake)
    bool repairVideoAvailable = false; // the profile fixture's repair-video answer
    bool analyticsLoaded = false;      // the profile fixture's analytics: a section is loaded
    std::map<std::string, std::string> ftueEventNames; // the profile fixture's "ftue" names
    // The live world's saved objects (DopFile writes and creates them).
    struct PlacedObject {
        std::string name;
        float position[3] = {};
    };
    std::vector<PlacedObject> placedObjects;
    // Object objectSpecs by shop item id (DynamicObjectSpecification).
    struct ObjectSpec {
        std::string name;
        std::string factoryType;
        const ObjectLives* lives = nullptr; // borrowed from the test
    };
    std::map<std::string, ObjectSpec> objectSpecs;
    // Shop items placed in the stand-in world the catalogue's world queries
    // see (PlaceWorldItem); ready: a placed object is on screen.
    struct WorldItem {
        std::string id;
        bool ready = false;
    };
    std::vector<WorldItem> worldItems;
    // Event timers by (kind, name): remaining seconds (GameTime).
    std::map<std::pair<int32_t, std::string>, int64_t> eventTimers;
};

// Adds an item to the shop catalogue (ShoppingInventory), in the named
// category of the group "Shop", with one main price entry (no price) that
// unlocks at the level given; the answer sets the fields this does not take.
// It stays until the answers reset, which empties the catalogue.
ShoppingItem& AddShopItem(const char* category, const char* id, uint32_t xpcap, uint32_t cadence,
                          int32_t unlockLevel = 0);
// Places a shop item in the stand-in world the catalogue's world queries see
// (an item placed once has an object spec; ready: that object is on
// screen). The first call installs the world hooks; ResetWorldItems removes
// every placed item, and the answers' reset the hooks too.
void PlaceWorldItem(const char* itemId, bool ready);
void ResetWorldItems();

Answers& GetAnswers();
// The base metadata section (section 0) GameMetadata::GetSection answers;
// created empty on first use.
TavDictionary& GetBaseMetadata();
// The answers back to their defaults, the base metadata emptied.
void ResetAnswers();

} // namespace standins

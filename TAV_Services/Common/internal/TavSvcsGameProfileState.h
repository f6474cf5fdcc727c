#pragma once

#ifndef TAV_INTERNALS_TavServices
#error "internal/TavSvcsGameProfileState.h is private to TavServices"
#endif

// The profile service's one set of module state, shared by its file
// functions and its online machines. Everything marked "mutex" is touched
// only under `mutex` (recursive: the file functions lock again inside
// operations that already hold it).

#include "TavDictionary.h"
#include "TavHTTPResponse.h"
#include "TavString.h"
#include "TavSvcsGameProfile.h"
#include "TavSvcsProfileChangesets.h"

#include <array>
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace TavSvcsGameProfileInternal {

constexpr int32_t kMessageCount = 4;

// One machine's transfer and reply task.
struct Machine {
    int32_t state = 0;
    int32_t http = -1;
    int32_t task = -1;
    int32_t taskStatus = 0; // written by the worker
    TavHTTPResponse response;
};

struct ServiceState {
    std::recursive_mutex mutex;
    std::string folder;
    std::string productName;
    TavStringT storageKey;
    std::string deviceIdentifier;
    std::string deviceName;
    TavStringT profilePath;
    TavStringT tokensPath;
    TavSvcsProfileRecord record;                         // mutex
    TavSvcsGameProfileInterface* gameProfile = nullptr;  // bound by LoadProfile
    TavStringT damagedPath;
    // The last profile text that was written and read back as written, kept
    // beside the profile; and whether the last load fell back to it.
    TavStringT goodCopyPath;
    bool restoredFromGoodCopy = false;

    // The online side.
    TavStringT servicesKey;
    TavStringT protocolVersion;
    int64_t (*clock)() = nullptr;
    float (*frameSeconds)() = nullptr;
    bool initialised = false;
    bool started = false;
    bool loaded = false;
    TavStringT baseURL;
    TavStringT coreId;
    TavStringT playerId;
    bool newSession = false;

    std::vector<TavSvcsProfileEntry> tokens; // mutex
    // The last list reply: its entries as ordered for the game, and the
    // parallel arrays in reply order; mutex.
    std::vector<TavSvcsProfileEntry> listEntries;
    std::vector<TavStringT> listGamedata;
    std::vector<int32_t> listVersions;
    std::vector<TavStringT> listPending;
    std::vector<int64_t> listIds;

    TavSvcsProfileEntry serverHead;                                    // mutex
    TavDictionary serverGamedata{nullptr, kTavDictionaryObject};       // mutex
    TavDictionary changesetDictionary{nullptr, kTavDictionaryArray};   // mutex
    TavSvcsProfileChangesetList pending;                               // mutex

    std::array<TavSvcsProfileMessage, kMessageCount> messages;        // mutex
    std::deque<TavSvcsProfileMessage*> queue;                          // mutex
    std::deque<int32_t> waitingPosts;                                  // kinds; mutex

    TavSvcsProfileRequest* commitRecord = nullptr;
    Machine main;
    Machine get;
    Machine changes;          // state: mutex when a task changes it

    std::array<int64_t, 32> getIds{};
    int32_t getCount = 0;
    TavSvcsProfileRequest* getRecord = nullptr;
    std::vector<std::unique_ptr<TavDictionary>> getResults;
    std::vector<TavDictionary*> getResultPointers;

    int32_t incompatible = -1; // written by the update reply task
    int32_t listLimit = 2;
    int64_t backoff = 0;
    int64_t lastSyncTime = 0;
    bool polling = false;
    float pollInterval = 20.0f;
    float pollCountdown = 0.0f;
    // A poll interval from a changes reply, handed over to the main thread.
    std::atomic<int32_t> replyPollFrequency{-1};

    void (*reportHook)(const char* message, const char* detail) = nullptr;
};

ServiceState& State();

// Exports the game's data into the record (mode 1 a fresh profile with the
// record reset, else mode 2); under the mutex. False when the game refused.
bool ExportLocked(ServiceState& state, int32_t mode);
// Writes the record with its digest as the local profile file; under the
// mutex. True when written.
bool WriteRecordLocked(ServiceState& state);
// The error report of the service: "From profileId [<id>] : " and the detail
// (only the detail while the id is -1).
void Report(const char* message, const char* detail);
// The online side's part of Initialise and Deinitialise.
void InitialiseOnline();
void DeinitialiseOnline();

} // namespace TavSvcsGameProfileInternal

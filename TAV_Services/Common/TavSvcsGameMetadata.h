#pragma once

// The metadata service: the game's remotely tunable configuration. The game
// makes one type per configuration section; a type is a named JSON document
// from its cache file ("<folder>/<name>.metadata") when that was written by
// this application version, else from a default file in the bundle. A
// request asks "meta.php" for newer data of a list of types; the reply is
// checked with the reply hash on the services worker thread, each new
// document is written to its cache file and handed to the caller as text in
// a result record the caller owns. The server's version label is kept in
// "<folder>/<product>.metadata.ver" ({"metaVersion":"..."}).
//
// Main thread, except the reply task. The game applies a new text with
// ApplyTypeData; the live documents never change on the worker.

#include "TavString.h"

#include <cstdint>

class TavDictionary;
struct TavDictionaryEntry;

// One configuration section: its name and its document (object root holding
// the section under the name, "updatetime" and, in cached documents,
// "appVersion").
struct TavSvcsGameMetadataType;

// The caller's record of one request.
struct TavSvcsGameMetadataResult {
    static constexpr int32_t kCapacity = 32;
    enum State : int32_t { kIdle = 0, kPending = 1, kDone = 2, kFailed = 4, kCancelled = 5 };
    enum Code : int32_t { kNothing = 0, kNewData = 1, kCurrent = 2, kRefused = 3 };

    TavSvcsGameMetadataResult();
    ~TavSvcsGameMetadataResult() = default;

    int32_t state = kIdle;
    int32_t errorCode = 0; // with state 4: 1 no request could be built, 3 HTTP status or reply refused
    int32_t count = 0;     // elements of the reply
    TavStringT texts[kCapacity];
    int32_t codes[kCapacity] = {};
};

namespace TavSvcsGameMetadata {

constexpr int32_t kMaxTypes = 32;

// Keeps the keys and the product name; the folder is "<baseFolder>/Metadata"
// (made with its parents, not backed up). 1.
int32_t Initialise(const char* servicesKey, const char* productName, const char* baseFolder, const char* storageKey);
int32_t Reset(const char* baseFolder);
void Deinitialise();
void SetServerInfo(const char* baseURL, const char* coreId, const char* bucket);
void ClearServerInfo();
// Reads the version file; without a usable one the version is "0-" and the
// application version.
void Start();
// Cancels a running request and waits until it has ended.
void Stop();
void Update();
void OnEnteredBackground();
void OnEnteringForeground();

// A new type, or null when no document with the section could be read.
// Destroy with DestroyType.
TavSvcsGameMetadataType* CreateType(const char* name, const char* defaultPath);
void DestroyType(TavSvcsGameMetadataType* type);
// The section object, or null.
const TavDictionaryEntry* GetTypeJSON(const TavSvcsGameMetadataType* type);
const char* GetTypeName(const TavSvcsGameMetadataType* type);
// Replaces the type's document with the text. 1 when it parsed.
int32_t ApplyTypeData(TavSvcsGameMetadataType* type, const TavStringT& text);

// 1 when accepted (the result becomes 1); 0 while a request runs or for no
// types or more than kMaxTypes.
int32_t RequestUpdate(TavSvcsGameMetadataType* const* types, int32_t count, TavSvcsGameMetadataResult* result);
void CancelRequest();
// The version label (valid until the next Update).
const char* GetVersion();
void ResetResult(TavSvcsGameMetadataResult* result);
int32_t GetRequestState(const TavSvcsGameMetadataResult* result);
int32_t GetResultCount(const TavSvcsGameMetadataResult* result);
int32_t GetResultCode(const TavSvcsGameMetadataResult* result, int32_t i);
const TavStringT* GetResult(const TavSvcsGameMetadataResult* result, int32_t i);

// The request machine's state: 0 idle, 1 queued, 2 cancelling, 3 in flight,
// 4 reply being checked.
int32_t GetMachineState();
// Where reports go besides the error service (severity, message, detail).
// optional: tests watch the errors; the service reports them itself
void SetReportHook(void (*hook)(int32_t severity, const char* message, const char* detail));

// The reply check, for the worker and the fuzz target: checks the body,
// fills the result's codes, texts and count and, for each new document, its
// text. newVersion gets "metaVersion" when present. 5 accepted, 3 refused or
// faulty. Writes no file when `write` is false.
int32_t CheckReply(const char* body, int32_t size, TavSvcsGameMetadataType* const* types, int32_t count,
                   TavSvcsGameMetadataResult* result, TavStringT* newVersion, bool* outHasVersion, bool write);

} // namespace TavSvcsGameMetadata

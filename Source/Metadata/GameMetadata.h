#pragma once

// The game's remotely tunable configuration: 22 sections of JSON, each backed
// by a metadata type of the services client (TavSvcsGameMetadata). A section's
// data comes from the client's cached server copy of this application
// version, else from its default file "Media/Metadata/<name>.json". The
// managers read their section at set-up and register a listener; when an
// update request finishes, each section that arrived with new data replaces
// its JSON and its listeners run in registration order.
//
// A default file holds its section under the section's name, as the
// client's cached copies do: a bare file gives the client no type, and a
// section without a type is never asked for in an update request.
//
// A section with no client record (the services are not started, or neither
// the cache nor the default file holds the member named after the section)
// is read from the default file by this module: the member named after the
// section when the file has one, else the file's whole object (a tool's or a
// test's bare file). A section with no readable default file at all is an
// empty object, with one log line per set-up; the game never stops on it.
// Such a section takes no part in update requests.
//
// Main thread, except Initialise, Deinitialise and the start-up wait's calls,
// which run on the game-state worker while the main thread only shows the
// loading screen.

#include <cstdint>

class TavDictionary;
struct TavDictionaryEntry;
struct TavSvcsGameMetadataResult;
struct TavSvcsGameMetadataType;

namespace GameMetadata {

constexpr int32_t kSectionCount = 22;

// Called with the section's JSON (the member named after it) at each update
// that brought new data. A listener is kept at most once per section.
using SectionListener = void (*)(const TavDictionaryEntry* root);

// "Base", "Level", ... "Social"; null outside 0-21.
const char* GetSectionName(int32_t section);

// Creates the client's 22 types (cache or default file), empties the
// pending list and the request, sets started and clears updated. Called
// when the game services have started.
void Initialise();
// Destroys the types, forgets every listener (listeners are registered
// afresh by each set-up) and clears started. Safe without Initialise.
void Deinitialise();
bool IsInitialised();

// The section's JSON; never null for 0-21 (an empty object when there is no
// data), null outside. With a listener it is registered for the section
// first (once). Without a client record the answer stays valid until the
// next call for the same section.
const TavDictionaryEntry* GetSection(int32_t section);
const TavDictionaryEntry* GetSection(int32_t section, SectionListener listener);
// The client's type of the section, or null.
const TavSvcsGameMetadataType* GetSectionRecord(int32_t section);

// Asks the client for newer copies of every section it holds. 1 when
// accepted; 0 while a request runs (the pending list is left alone) or when
// no section has a record.
int32_t RequestUpdate();
// Applies a finished request (see the header comment); does nothing unless
// started.
void Update();
// Cancels a running request and empties the request.
void CancelUpdate();
// The request is pending.
bool IsUpdating();
// A finished request brought new data for at least one section since the
// flag was last cleared. The Initialise Game work clears it after the
// start-up wait, so an update applied there causes no restart.
bool WasUpdated();
void SetUpdated(bool updated);

// Hands a section's new JSON to its listeners, as an update does.
void NotifySection(int32_t section, const TavDictionaryEntry* root);
// The same with the section's current JSON.
void NotifySectionUpdated(int32_t section);

// The listeners registered for a section.
int32_t GetListenerCount(int32_t section);

// The metadata service's own operations (TavSvcsGameMetadata's).
TavSvcsGameMetadataType* ServiceCreateType(const char* name, const char* defaultPath);
int32_t ServiceRequestUpdate(TavSvcsGameMetadataType* const* types, int32_t count, TavSvcsGameMetadataResult* result);
void ServiceCancelRequest();

// What the module asks of the client: the service's operations (these
// defaults). Tests put a scripted client here and fill the request record
// themselves, as the client's worker would.
class Client {
public:
    virtual ~Client() = default;
    virtual TavSvcsGameMetadataType* CreateType(const char* name, const char* defaultPath)
    {
        return ServiceCreateType(name, defaultPath);
    }
    virtual int32_t RequestUpdate(TavSvcsGameMetadataType* const* types, int32_t count,
                                  TavSvcsGameMetadataResult* result)
    {
        return ServiceRequestUpdate(types, count, result);
    }
    virtual void CancelRequest() { ServiceCancelRequest(); }
};
// Not owned; it outlives its use. Null: the service's own.
void SetClient(Client* client);
// The request record the client fills.
TavSvcsGameMetadataResult& GetRequestRecord();
// The section index at each position of the running request; -1 when empty.
int32_t GetPendingSection(int32_t position);
int32_t GetPendingCount();

// Where the module's log lines go besides the debug output (tests).
// optional: tests and the fuzz target read the log; the program's is the debug output
void SetLogHook(void (*hook)(const char* line));
// Diagnostics and tests: called with the section on every GetSection.
// optional: diagnostics and tests watch the reads; the program reads without a watcher
void SetReadHook(void (*hook)(int32_t section));
// Tests: while the dictionary is set and not empty its root is the section's
// answer (the caller keeps it alive; null removes it).
void SetSectionOverride(int32_t section, const TavDictionary* dictionary);

} // namespace GameMetadata

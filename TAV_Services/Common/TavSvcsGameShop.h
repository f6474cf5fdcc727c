#pragma once

// The shop catalogue service: the game's shop catalogue, one JSON document
// of categories, items and prices. LoadData takes the cached copy of the last
// catalogue the server sent ("<folder>/Shop/<product>.shop", written by this
// application version) or else the default catalogue that ships with the
// game. While a catalogue is loaded the service asks "shop.php" every update
// interval (1800 s unless set) whether a newer one exists; a newer one is
// accepted only when its "securityHash" matches, is written to the cache,
// and is announced by a shop message (type 1). The game then calls
// TakeNewCatalogue and rebuilds its shop from GetCatalogue.
//
// One shop per process. Main thread, except the reply check, which runs on
// the services worker thread and owns the pending catalogue and the response
// until its status word is final.
//
// Request states: 0 idle, 1 request due, 2 draining a released request,
// 3 posted, 4 reply being checked, 5 a new catalogue waits for the game.

#include "TavString.h"

#include <cstdint>

class TavDictionary;
struct TavDictionaryEntry;

// A shop message: type 0 free, 1 a new catalogue is ready.
struct TavSvcsShopMessage {
    int32_t type = 0;
};

// A read-only handle on one catalogue entry (the root, a category, an item
// or a price); holding null it is invalid and every accessor answers null,
// 0 or false.
struct TavSvcsShopHandle {
    const TavDictionaryEntry* entry = nullptr;
};

namespace TavSvcsGameShop {

constexpr int64_t kDefaultUpdateInterval = 1800;

// Copies the keys and names; the folder is "<folder>/Shop" (made with its
// parents, not backed up). 1.
int32_t Initialise(const TavStringT& productSecret, const TavStringT& productName, const TavStringT& folder,
                   const TavStringT& storageKey);
// Ends a request and frees the catalogues and messages (as Reset).
void Shutdown();
void SetStorageFolder(const char* folder);
// After a user change: the new folder; the request machine back to idle. 1.
int32_t SetUserFolder(const char* folder);
// Base URL, core id and bucket; the next idle update asks at once.
void Connect(const char* baseURL, const char* coreId, const char* bucket);
// Empties the three; a request in flight goes on.
void Disconnect();
void Update();
// Empty path: 1 and nothing else. Otherwise LoadData; 1 and started when it
// loaded a catalogue, else 0.
int32_t Start(const char* path);
void Stop();
// Seconds between requests (sign-extended).
void SetUpdateInterval(int32_t seconds);
int64_t GetUpdateInterval();
void OnEnterBackground();
// The application is back: a catalogue check is due (when one is loaded).
void RequestUpdate();
// Drops a fetched catalogue that nobody holds yet; a posted request is
// released.
void OnMemoryWarning();

TavSvcsShopMessage* GetFirstMessage();
TavSvcsShopMessage* GetNextMessage(TavSvcsShopMessage* message);
// Back to the free list; answers the pending message that followed it.
TavSvcsShopMessage* ReleaseMessage(TavSvcsShopMessage* message);
int32_t GetMessageType(const TavSvcsShopMessage* message);

// The cached catalogue of this application version, else the default one at
// `path` (a bundle or engine path). 1 when the catalogue has at least one
// member, else 0 (and no requests are made).
int32_t LoadData(const char* path);
// The current catalogue's root, or null before LoadData and after Reset.
const TavDictionaryEntry* GetCatalogue();
// In state 5 with a non-empty pending catalogue: makes it current, the state
// returns to 0, and answers 1. Otherwise 0 and nothing changes.
int32_t TakeNewCatalogue();
// The current catalogue's version: "0-<application version>" for the
// default one, the server's "shopVersion" for a fetched one.
const char* GetCurrentShopId();
// Ends a request (blocking until the HTTP layer or the worker lets go),
// frees both catalogues, empties the version and the messages.
void Reset();

// The request state (0-5), for tests and the overlay.
int32_t GetState();
// Where reports go besides the error service (severity, message, detail).
// optional: tests watch the errors; the service reports them itself
void SetReportHook(void (*hook)(int32_t severity, const char* message, const char* detail));
// The clock the interval is measured on; null: trusted time, else the device
// clock.
// optional: a test seam; empty, the services' clock
void SetClock(int64_t (*clock)());

// The request body, for tests: false while the base URL or core id is empty.
bool BuildRequest(TavStringT& out);
// The reply check, for the worker and the fuzz target. Fills `pending` (a
// dictionary with an object root) and, when `write` is set, the cache and
// version files. 1 cancelled, 3 refused or faulty, 4 nothing newer, 5 a new
// catalogue. newVersion gets "shopVersion" when present.
int32_t CheckReply(const char* body, int32_t size, TavDictionary& pending, TavStringT* newVersion,
                   bool* outHasVersion, bool write);

// Accessors over the current catalogue (main thread).
bool IsValid(TavSvcsShopHandle handle);
int32_t GetCategoryCount(TavSvcsShopHandle root);
TavSvcsShopHandle GetCategory(TavSvcsShopHandle root, int32_t index);
const TavStringT* GetCategoryIdentifier(TavSvcsShopHandle category);
const TavStringT* GetLocalizedName(TavSvcsShopHandle category);
const TavStringT* GetCategoryDescription(TavSvcsShopHandle category);
const TavStringT* GetCategoryAttribute(TavSvcsShopHandle category, const TavStringT& name);
int32_t GetDisplayOrder(TavSvcsShopHandle category);
int32_t GetCategoryItemCount(TavSvcsShopHandle category);
TavSvcsShopHandle GetCategoryItem(TavSvcsShopHandle category, int32_t index);
const TavStringT* GetItemIdentifier(TavSvcsShopHandle item);
const TavStringT* GetItemName(TavSvcsShopHandle item);
const TavStringT* GetItemDescription(TavSvcsShopHandle item);
const TavStringT* GetItemAttribute(TavSvcsShopHandle item, const TavStringT& name);
// 1 and the flag's value in out when "flags" has it; else 0, out unchanged.
int32_t GetItemFlag(TavSvcsShopHandle item, const TavStringT& name, bool* out);
int32_t GetItemPriceCount(TavSvcsShopHandle item);
TavSvcsShopHandle GetItemPrice(TavSvcsShopHandle item, int32_t index);
bool IsPriceValid(TavSvcsShopHandle price);
const TavStringT* GetPriceAttribute(TavSvcsShopHandle price, const TavStringT& name);
// Kind 1: the currency's "reduced" price; any other kind: its "full" price.
const TavStringT* GetPriceValue(TavSvcsShopHandle price, const TavStringT& currency, int32_t kind);

// The device language used by the localized texts; null: the device's.
void SetLanguageForTests(const char* deviceLanguage);

} // namespace TavSvcsGameShop

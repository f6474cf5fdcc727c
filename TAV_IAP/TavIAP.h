#pragma once

// The engine's in-app purchase module: the game starts purchases by product
// identifier and learns their outcome by draining a queue of purchase
// events. Every purchase the module knows of has one record; completed
// records are kept in "DOCUMENTS:ProductReceipt.dat" (mode 0600) until the
// game has taken them, so a paid purchase survives a crash at any point:
//
//   store reports a paid transaction
//     -> its record is completed (6) and the state file written
//     -> only then is the transaction finished at the store (a failed write
//        leaves it unfinished; the store reports it again next start, and
//        its transaction identifier finds the record it already has)
//     -> the game grants, saves its profile, and only then ProcessReceipt
//        drops the record (a crash before that brings the record back at
//        the next start with a new completion event).
//
// A record carries the store's transaction identifier (for a restored
// purchase, the original purchase's), so the game can grant each
// transaction once however often it comes back.
//
// Outcomes are matched by product: a transaction of another product than
// the purchase running (delivered again from an earlier run, or restored)
// gets a record of its own. A completed record never moves back.
//
// Products: "Products" of the product list are not consumable (the store
// restores them); "Consumables" can be bought again and are never restored.
//
// A set of static functions over module state; main thread only.

#include "TavString.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TavDictionary;

// Receives every log line of the purchase flow as a record named "IAPTest"
// whose dictionary holds the line under "IAPTest". Both arguments belong to
// the caller and live only during the call.
class TavIAPListener
{
public:
    virtual ~TavIAPListener() = default;
    virtual void OnLogEvent(const TavStringT& name, const TavDictionary& parameters) = 0;
};

// A purchase event; a fresh one holds purchase id -1 and type 0.
struct TavIAPEvent {
    enum Type : int32_t {
        EVENT_INVALID = 0,
        EVENT_PURCHASE_STORE_CANCELLED = 1,
        EVENT_PURCHASE_STORE_FAILED = 2,
        EVENT_PURCHASE_COMPLETED = 5,
    };
    int32_t purchaseId = -1;
    int32_t type = EVENT_INVALID;
};

// A purchase record's states.
enum TavIAPPurchaseState : int32_t {
    kTavIAPStateNone = 0,
    kTavIAPStatePurchasing = 1,
    kTavIAPStateFailed = 2,
    kTavIAPStateCancelled = 3,
    kTavIAPStateCompleted = 6,
};

// A purchase record.
struct TavIAPProductData {
    // The store receipt, percent-escaped; empty for records a purchase or a
    // failure created. Never logged.
    TavStringT receiptData;
    TavStringT productId;
    // "receipt" in the state file; unique within the list.
    int32_t purchaseId = -1;
    int32_t state = kTavIAPStateNone;
    // The store transaction (a restored one's original); empty until known.
    TavStringT transactionId;
};

class TavIAP
{
public:
    static constexpr const char* kStateFilePath = "DOCUMENTS:ProductReceipt.dat";
    // Largest product list and state file read.
    static constexpr size_t kMaxFileBytes = 1024 * 1024;

    // ---- Set-up (once, in this order).
    // Loads the state file, queues a completion event for every completed
    // record in it, and creates the store manager (which then receives the
    // transactions the store still holds).
    static void InitialiseStoreManager();
    // Reads the product list, registers the background and foreground
    // callbacks and asks the store for the products' prices.
    static void Initialise(const TavStringT& productListPath, const TavStringT& productName);
    static void SetListener(TavIAPListener* listener);
    // Undoes both set-ups: callbacks, store manager, records, events and
    // listener (shut-down and tests). A later InitialiseStoreManager starts
    // again from the state file, as a new run would.
    static void Deinitialise();

    // ---- Purchases.
    // The new purchase id, or -1 when the store still holds a transaction or
    // works on another purchase (nothing is recorded then).
    static int32_t PurchaseItem(const TavStringT& productId);
    // Asks the store to report every earlier purchase of the products that
    // are not consumable again (each arrives as a completion of its own).
    static void RestorePurchases();
    // Whether the product list names any product that is not consumable
    // (only those can be restored).
    static bool HasRestorableProducts();
    // The per-frame step (nothing to do: outcomes arrive through the store's
    // callbacks on the main thread).
    static void Update();
    static bool HasAllProductPrices();
    // The store's price text (" USD 0.99": the currency code between two
    // spaces where the locale puts its sign); false, `out` unchanged, when
    // the store gave none.
    static bool GetLocalizedPrice(const TavStringT& productId, TavStringT& out);
    static bool IsConsumable(const TavStringT& productId);

    // ---- Records and events.
    static void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // Applies the event to the record, writes the state file, queues the
    // event; false when the state file could not be written (the event is
    // still queued).
    static bool AddNewEvent(int32_t type, int32_t purchaseId);
    // Moves the oldest event into `out`; false (out unchanged) when none.
    static bool RemoveEvent(TavIAPEvent& out);
    // The record of the purchase id without changing anything; false when
    // there is none.
    static bool GetPurchase(int32_t purchaseId, TavIAPProductData& out);
    // Hands a failed, cancelled or completed record to the game: its product
    // id goes to `outProductId`, the record is dropped and the state file
    // written. False when no such record exists (or it is still running).
    static bool ProcessReceipt(int32_t purchaseId, TavStringT& outProductId);
    // A record of its own for an outcome without a running purchase.
    static void GenerateNewFailedPurchase(const TavStringT& productId);
    // True when the completed record is in the written state file.
    static bool GenerateNewCompletedPurchase(const TavStringT& productId, const TavStringT& receipt,
                                             const TavStringT& transactionId);
    // The record holding this transaction, or -1.
    static int32_t FindTransaction(const TavStringT& transactionId);
    static size_t GetPurchaseCount();

    // ---- State file.
    static bool SaveProductPurchaseStateData();
    static bool LoadProductPurchaseStateData();
    // The file's text for the completed records of `records`.
    static void WriteStateText(const std::vector<TavIAPProductData>& records, TavStringT& out);
    // Reads a state file's text: false, `out` unchanged, when it is not JSON
    // or has no "ProductReceipts" array. Records without a product id, a
    // purchase id from 0 to 2^30 or state 6, or repeating a purchase id or
    // transaction, are skipped.
    static bool ParseStateText(const char* text, size_t length, std::vector<TavIAPProductData>& out);
    // Reads a product list's text ("Products" and "Consumables" arrays of
    // plain product identifiers); false, outs unchanged, when it is not a
    // JSON object. Entries that are not plain identifiers are skipped.
    static bool ParseProductList(const char* text, size_t length, std::vector<std::string>& outProducts,
                                 std::vector<std::string>& outConsumables);
    // Every byte but letters, digits and "-._~" as %XX.
    static void PercentEscape(const std::string& bytes, TavStringT& out);

    // Tests: where the state file is written (an engine path).
    static void SetStateFilePathForTesting(const char* path);
};

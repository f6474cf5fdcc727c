/*
 * Tracks in-app purchases over one module-wide state: a list of records, a queue of events and the
 * path of the state file. PurchaseItem adds a record and hands the store manager three handlers;
 * the one that is called normally brings the outcome to AddNewEvent, which changes the record,
 * writes the file and then queues the event. The game drains the queue with RemoveEvent, looks at
 * a record with GetPurchase and drops it with ProcessReceipt. InitialiseStoreManager must load the
 * records before the store manager exists, and Initialise then gives the manager its product
 * lists.
 */
#include "TavIAP.h"

#include "TavAppCallback.h"
#include "TavDictionary.h"
#include "TavFile.h"
#include "TavJSON.h"
#include "TavStoreManager.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <sstream>

namespace {

struct Record {
    TavIAPProductData data;
    // The completed record is in the last state file written.
    bool written = false;
};

// The whole state of the module. Deinitialise resets it by assigning a fresh Module, so a field
// added here is cleared there unless it is carried over by hand, as statePath is.
struct Module {
    // In order of creation, since additions go to the back; FindRunning relies on that to pick the
    // newest. Adding or erasing can move the elements, so a Record pointer must not be kept across
    // either.
    std::vector<Record> records;
    std::deque<TavIAPEvent> events;
    int32_t currentPurchaseId = -1;
    TavIAPListener* listener = nullptr;
    std::string statePath = TavIAP::kStateFilePath;
    TavStringT productListPath;
    TavStringT productName;
    std::vector<std::string> products;
    std::vector<std::string> consumables;
    bool callbacksAdded = false;
};

Module& M()
{
    static Module module;
    return module;
}

Record* FindRecord(int32_t purchaseId)
{
    for (Record& record : M().records)
        if (record.data.purchaseId == purchaseId)
            return &record;
    return nullptr;
}

// Takes one more than the largest id in the list: records 4 and 7 give 8, an empty list gives 0.
// An id can come round again once its record is dropped. The new id also becomes the current one,
// even for an outcome that belongs to no running purchase.
int32_t NewPurchaseId()
{
    int32_t largest = -1;
    for (const Record& record : M().records)
        if (record.data.purchaseId > largest)
            largest = record.data.purchaseId;
    M().currentPurchaseId = largest + 1;
    return largest + 1;
}

// Accepts 1 to 255 ASCII letters, digits, dots, underscores and hyphens. The ranges are spelled
// out, so the locale has no say and bytes above 127 fail whether char is signed or not.
bool IsPlainProductId(const char* text, size_t length)
{
    if (length == 0 || length > 255)
        return false;
    for (size_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
              c == '-'))
            return false;
    }
    return true;
}

// Fills `out` only when the whole file was read; a missing, unreadable or too large file gives
// false and leaves it alone. An empty file is a success with an empty text.
bool ReadWholeFile(const char* enginePath, std::string& out)
{
    char path[1024];
    if (!TavFile::ResolvePath(path, sizeof path, enginePath))
        return false;
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file)
        return false;
    const std::streamoff size = file.tellg();
    // tellg gives -1 on failure, which must be caught before the cast makes it a huge unsigned
    // number.
    if (size < 0 || static_cast<uint64_t>(size) > TavIAP::kMaxFileBytes)
        return false;
    file.seekg(0);
    std::string text(static_cast<size_t>(size), '\0');
    if (size > 0 && !file.read(text.data(), size))
        return false;
    out = std::move(text);
    return true;
}

void OnEnteredBackground(int32_t, const TavAppCallbackData*)
{
    TavIAP::SaveProductPurchaseStateData();
}

void OnEnteringForeground(int32_t, const TavAppCallbackData*)
{
    // SharedManager would create a manager if there were none, so its existence is tested first.
    if (TavStoreManager::HasSharedManager())
        TavStoreManager::SharedManager().RefreshData();
}

// The running purchase's record: the current purchase id's when it is of
// this product, else the newest record of the product still purchasing.
Record* FindRunning(const std::string& productId)
{
    Record* record = FindRecord(M().currentPurchaseId);
    if (record && productId == record->data.productId.CStr())
        return record;
    // The current id may have gone to another product's outcome meanwhile: if purchase 5 of
    // product A runs and a restored product B takes id 6, record 6 does not match A and this
    // search finds 5. The last match wins because newer records stand further back.
    Record* newest = nullptr;
    for (Record& candidate : M().records)
        if (candidate.data.state == kTavIAPStatePurchasing && productId == candidate.data.productId.CStr())
            newest = &candidate;
    return newest;
}

// The handlers of a running purchase: the store manager calls them only for
// a transaction of the running purchase's product.
bool OnPurchaseComplete(const TavStoreOutcome& outcome)
{
    TavIAP::Log("TavIAP::PurchaseItem ^ onComplete %s", outcome.productId.c_str());
    Record* record = FindRunning(outcome.productId);
    TavStringT receipt;
    TavIAP::PercentEscape(outcome.receipt, receipt);
    if (record && record->data.state == kTavIAPStatePurchasing) {
        TavIAP::Log("TavIAP::PurchaseItem ^ onComplete found productData %s", outcome.productId.c_str());
        // Both fields must be set before AddNewEvent, which writes the state file: the transaction
        // id in it is what recognises the transaction when the store reports it again.
        record->data.receiptData = receipt;
        record->data.transactionId.AssignCString(outcome.transactionId.c_str());
        return TavIAP::AddNewEvent(TavIAPEvent::EVENT_PURCHASE_COMPLETED, record->data.purchaseId);
    }
    TavIAP::Log("TavIAP::PurchaseItem ^ onComplete !productData %s", outcome.productId.c_str());
    return TavIAP::GenerateNewCompletedPurchase(TavStringT(outcome.productId.c_str()), receipt,
                                                TavStringT(outcome.transactionId.c_str()));
}

// FindRunning can return the current record in any state, so one that has already failed or
// completed is left as it is and gets no second event from here.
void OnPurchaseCancelled(const TavStoreOutcome& outcome)
{
    TavIAP::Log("TavIAP::PurchaseItem ^ onCancelled %s", outcome.productId.c_str());
    Record* record = FindRunning(outcome.productId);
    if (record) {
        if (record->data.state != kTavIAPStateFailed && record->data.state != kTavIAPStateCompleted) {
            TavIAP::Log("TavIAP::PurchaseItem ^ onCancelled_FAILURE !productData %s", outcome.productId.c_str());
            TavIAP::AddNewEvent(TavIAPEvent::EVENT_PURCHASE_STORE_CANCELLED, record->data.purchaseId);
        }
        return;
    }
    TavIAP::Log("TavIAP::PurchaseItem ^ onCancelled !productData %s", outcome.productId.c_str());
    TavIAP::GenerateNewFailedPurchase(TavStringT(outcome.productId.c_str()));
}

void OnPurchaseFailed(const TavStoreOutcome& outcome)
{
    TavIAP::Log("TavIAP::PurchaseItem ^ onFailed %s", outcome.productId.c_str());
    Record* record = FindRunning(outcome.productId);
    if (record) {
        TavIAP::Log("TavIAP::PurchaseItem ^ onFailed else %s", outcome.productId.c_str());
        TavIAP::AddNewEvent(TavIAPEvent::EVENT_PURCHASE_STORE_FAILED, record->data.purchaseId);
        return;
    }
    TavIAP::Log("TavIAP::PurchaseItem ^ onFailed !productData %s", outcome.productId.c_str());
    TavIAP::GenerateNewFailedPurchase(TavStringT(outcome.productId.c_str()));
}

} // namespace

// ---- Set-up.

void TavIAP::InitialiseStoreManager()
{
    Log("TavIAP::InitialiseStoreManager");
    // Must come before the manager is created: its observer may be given old transactions, and
    // FindTransaction can recognise them only among loaded records. A missing or unreadable file
    // leaves the list as it was.
    LoadProductPurchaseStateData();
    // Completed records still in the file were paid for but not yet taken by
    // the game: they are offered again.
    for (const Record& record : M().records)
        if (record.data.state == kTavIAPStateCompleted) {
            Log("TavIAP: completed purchase %d of %s offered again", record.data.purchaseId,
                record.data.productId.CStr());
            // Queued directly and not through AddNewEvent, because the state is already completed
            // and the file it came from needs no new write.
            M().events.push_back({record.data.purchaseId, TavIAPEvent::EVENT_PURCHASE_COMPLETED});
        }
    TavStoreManager::SharedManager();
}

void TavIAP::Initialise(const TavStringT& productListPath, const TavStringT& productName)
{
    Log("TavIAP::Initialise");
    Module& m = M();
    m.productListPath = productListPath;
    m.productName = productName;
    m.products.clear();
    m.consumables.clear();
    std::string text;
    if (!ReadWholeFile(productListPath.CStr(), text) ||
        !ParseProductList(text.data(), text.size(), m.products, m.consumables))
        std::fprintf(stderr, "TavIAP: the product list %s cannot be read; nothing can be bought\n",
                     productListPath.CStr());
    TavStoreManager& manager = TavStoreManager::SharedManager();
    // Creating the manager already sends a request, for lists that are still empty. SetKitItems
    // cancels a request under way; without that, RefreshData below would return at once and the
    // new lists would not be asked for.
    manager.SetKitItems(m.products, m.consumables);
    if (!m.callbacksAdded) {
        TavAppCallback::Add(kTavAppEventEnteredBackground, &OnEnteredBackground, 2);
        TavAppCallback::Add(kTavAppEventEnteringForeground, &OnEnteringForeground, 2);
        m.callbacksAdded = true;
    }
    manager.RefreshData();
}

void TavIAP::SetListener(TavIAPListener* listener)
{
    M().listener = listener;
}

void TavIAP::Deinitialise()
{
    Module& m = M();
    if (m.callbacksAdded) {
        TavAppCallback::Remove(kTavAppEventEnteredBackground, &OnEnteredBackground);
        TavAppCallback::Remove(kTavAppEventEnteringForeground, &OnEnteringForeground);
    }
    // The manager goes before the state is reset, so that no observer is left which could add
    // records to the fresh module.
    TavStoreManager::DestroySharedManager();
    const std::string statePath = m.statePath;
    m = Module();
    m.statePath = statePath;
}

// ---- Purchases.

int32_t TavIAP::PurchaseItem(const TavStringT& productId)
{
    Log("TavIAP::PurchaseItem");
    if (!TavStoreManager::HasSharedManager() || TavStoreManager::GetTotalTransactions() != 0)
        return -1;
    const int32_t previousId = M().currentPurchaseId;
    const int32_t purchaseId = NewPurchaseId();
    Record record;
    record.data.productId = productId;
    record.data.purchaseId = purchaseId;
    record.data.state = kTavIAPStatePurchasing;
    // The record has to be in the list before BuyFeature is called: when payments are not allowed,
    // BuyFeature calls OnPurchaseCancelled before it returns, and that looks the record up. The
    // caller then gets a valid id whose cancelled event is already queued.
    M().records.push_back(record);
    if (!TavStoreManager::SharedManager().BuyFeature(productId.CStr(), &OnPurchaseComplete, &OnPurchaseCancelled,
                                                     &OnPurchaseFailed)) {
        std::erase_if(M().records, [purchaseId](const Record& r) { return r.data.purchaseId == purchaseId; });
        // The purchase in flight stays the one its outcome is looked for.
        M().currentPurchaseId = previousId;
        return -1;
    }
    return purchaseId;
}

void TavIAP::RestorePurchases()
{
    // No handlers are passed: a restored purchase shows up as a completion event, and the end or
    // failure of the whole run reaches only the log.
    if (TavStoreManager::HasSharedManager())
        TavStoreManager::SharedManager().RestorePreviousTransactions(nullptr, nullptr);
}

bool TavIAP::HasRestorableProducts()
{
    return !M().products.empty();
}

void TavIAP::Update()
{
}

bool TavIAP::GetLocalizedPrice(const TavStringT& productId, TavStringT& out)
{
    if (!TavStoreManager::HasSharedManager())
        return false;
    const auto& prices = TavStoreManager::SharedManager().GetPrices();
    const auto found = prices.find(productId.CStr());
    if (found == prices.end())
        return false;
    out.AssignCString(found->second.c_str());
    return true;
}

bool TavIAP::HasAllProductPrices()
{
    // Asked every frame until the shop shows the prices: no allocation.
    const std::map<std::string, std::string>* prices =
        TavStoreManager::HasSharedManager() ? &TavStoreManager::SharedManager().GetPrices() : nullptr;
    // One product without a price is enough for false, and so is any listed product while there is
    // no manager. Two empty lists give true.
    for (const auto* list : {&M().products, &M().consumables})
        for (const std::string& id : *list)
            if (!prices || prices->find(id) == prices->end())
                return false;
    return true;
}

bool TavIAP::IsConsumable(const TavStringT& productId)
{
    for (const std::string& id : M().consumables)
        if (id == productId.CStr())
            return true;
    return false;
}

// ---- Records and events.

void TavIAP::Log(const char* format, ...)
{
    TavIAPListener* listener = M().listener;
    if (!listener)
        return;
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    TavDictionary parameters;
    parameters.AddStringUtf8(parameters.GetRoot(), "IAPTest", text);
    // Runs inside the caller's step, where AddNewEvent and others hold pointers into the record
    // list, so a listener must not add or drop records from here.
    listener->OnLogEvent(TavStringT("IAPTest"), parameters);
}

// The order matters: the state is changed first, because only completed records are written; the
// file follows, so that the result tells whether a completion is on disk; the event is queued
// last, whether or not the write succeeded. An unknown purchase or event type returns false with
// nothing changed.
bool TavIAP::AddNewEvent(int32_t type, int32_t purchaseId)
{
    Record* record = FindRecord(purchaseId);
    if (!record) {
        Log("TavIAP::AddNewEvent: no purchase %d", purchaseId);
        return false;
    }
    TavIAPProductData& data = record->data;
    Log("TavIAP::AddNewEvent: product: %s state: %d eventType: %d itemReceipt: %d", data.productId.CStr(),
        data.state, type, purchaseId);
    switch (type) {
    case TavIAPEvent::EVENT_PURCHASE_STORE_CANCELLED:
        if (data.state == kTavIAPStateCompleted) {
            // The store has been paid: a late cancellation changes nothing.
            Log("AddNewEvent EVENT_PURCHASE_STORE_CANCELLED ignored: purchase %d is completed", purchaseId);
            return true;
        }
        data.state = kTavIAPStateCancelled;
        Log("AddNewEvent EVENT_PURCHASE_STORE_CANCELLED");
        break;
    case TavIAPEvent::EVENT_PURCHASE_STORE_FAILED:
        if (data.state != kTavIAPStateCompleted)
            data.state = kTavIAPStateFailed;
        Log("AddNewEvent EVENT_PURCHASE_STORE_FAILED state %d", data.state);
        break;
    case TavIAPEvent::EVENT_PURCHASE_COMPLETED:
        data.state = kTavIAPStateCompleted;
        break;
    default:
        Log("TavIAP::AddNewEvent: event type %d is not one of the module's", type);
        return false;
    }
    const bool saved = SaveProductPurchaseStateData();
    M().events.push_back({purchaseId, type});
    return saved;
}

bool TavIAP::RemoveEvent(TavIAPEvent& out)
{
    if (M().events.empty())
        return false;
    out = M().events.front();
    M().events.pop_front();
    return true;
}

bool TavIAP::GetPurchase(int32_t purchaseId, TavIAPProductData& out)
{
    const Record* record = FindRecord(purchaseId);
    if (!record)
        return false;
    out = record->data;
    return true;
}

bool TavIAP::ProcessReceipt(int32_t purchaseId, TavStringT& outProductId)
{
    Log("TavIAP::ProcessReceipt %s receipt %d", outProductId.CStr(), purchaseId);
    Record* record = FindRecord(purchaseId);
    if (!record)
        return false;
    Log("TavIAP::ProcessReceipt2 %s state %d", outProductId.CStr(), record->data.state);
    const int32_t state = record->data.state;
    if (state != kTavIAPStateFailed && state != kTavIAPStateCancelled && state != kTavIAPStateCompleted)
        return false;
    // Copied before the erase, which leaves the record pointer dangling.
    outProductId = record->data.productId;
    std::erase_if(M().records, [purchaseId](const Record& r) { return r.data.purchaseId == purchaseId; });
    // If this write fails, a completed record may still be in the old file and is then offered
    // again at the next start.
    SaveProductPurchaseStateData();
    return true;
}

void TavIAP::GenerateNewFailedPurchase(const TavStringT& productId)
{
    Log("TavIAP: GenerateNewFailedPurchase with ID: %s", productId.CStr());
    Record record;
    record.data.productId = productId;
    record.data.purchaseId = NewPurchaseId();
    M().records.push_back(record);
    AddNewEvent(TavIAPEvent::EVENT_PURCHASE_STORE_FAILED, record.data.purchaseId);
}

// All fields are filled before AddNewEvent is called, since it writes the record to the state file
// at once.
bool TavIAP::GenerateNewCompletedPurchase(const TavStringT& productId, const TavStringT& receipt,
                                          const TavStringT& transactionId)
{
    Record record;
    record.data.productId = productId;
    record.data.receiptData = receipt;
    record.data.transactionId = transactionId;
    record.data.purchaseId = NewPurchaseId();
    M().records.push_back(record);
    return AddNewEvent(TavIAPEvent::EVENT_PURCHASE_COMPLETED, record.data.purchaseId);
}

int32_t TavIAP::FindTransaction(const TavStringT& transactionId)
{
    // Records whose transaction is not known hold an empty id, and an empty search would match the
    // first of them.
    if (transactionId.IsEmpty())
        return -1;
    for (Record& record : M().records) {
        if (std::string(record.data.transactionId.CStr()) != transactionId.CStr())
            continue;
        // Known but not yet written: only a written record lets the store
        // forget the transaction.
        if (record.data.state == kTavIAPStateCompleted && !record.written && !SaveProductPurchaseStateData())
            return -1;
        return record.data.purchaseId;
    }
    return -1;
}

size_t TavIAP::GetPurchaseCount()
{
    return M().records.size();
}

// ---- State file.

void TavIAP::WriteStateText(const std::vector<TavIAPProductData>& records, TavStringT& out)
{
    out.Clear();
    const auto text = [&out](const char* piece) { TavJSON::AppendText(&out, piece, std::strlen(piece)); };
    const auto quoted = [&out](const TavStringT& value) {
        TavJSON::AppendEscaped(&out, value.CStr(), value.GetLength());
    };
    text("{\"ProductReceipts\":[");
    bool first = true;
    for (const TavIAPProductData& record : records) {
        if (record.state != kTavIAPStateCompleted)
            continue;
        if (!first)
            text(",");
        first = false;
        text("{\"productID\": ");
        quoted(record.productId);
        text(", \"receiptData\": ");
        quoted(record.receiptData);
        char number[64];
        std::snprintf(number, sizeof number, ", \"receipt\": %d, \"state\": %d", record.purchaseId, record.state);
        text(number);
        if (!record.transactionId.IsEmpty()) {
            text(", \"transactionID\": ");
            quoted(record.transactionId);
        }
        text(" }");
    }
    text(" ]}");
}

bool TavIAP::SaveProductPurchaseStateData()
{
    std::vector<TavIAPProductData> records;
    for (const Record& record : M().records)
        records.push_back(record.data);
    TavStringT text;
    WriteStateText(records, text);
    char path[1024];
    const bool saved = TavFile::ResolvePath(path, sizeof path, M().statePath.c_str()) &&
                       TavFile::SaveNow(path, text.CStr(), text.GetLength(), 0600) == 1;
    // The file holds the whole list, so one successful write settles the flag of every record.
    // After a failure the flags keep what the last good write said, and FindTransaction tries
    // again.
    if (saved) {
        for (Record& record : M().records)
            record.written = record.data.state == kTavIAPStateCompleted;
    } else {
        Log("TavIAP: the purchase state file could not be written");
    }
    return saved;
}

bool TavIAP::LoadProductPurchaseStateData()
{
    std::string text;
    std::vector<TavIAPProductData> loaded;
    if (!ReadWholeFile(M().statePath.c_str(), text) || !ParseStateText(text.data(), text.size(), loaded))
        return false;
    M().records.clear();
    for (TavIAPProductData& data : loaded) {
        Record record;
        record.data = std::move(data);
        record.written = true;
        M().records.push_back(std::move(record));
    }
    return true;
}

// A text that is not JSON fails as a whole, while a single bad entry is skipped so that the other
// paid purchases are still loaded.
bool TavIAP::ParseStateText(const char* text, size_t length, std::vector<TavIAPProductData>& out)
{
    TavJSON json;
    if (length > kMaxFileBytes || !json.Parse(text, length))
        return false;
    const TavJSONValue* root = json.GetRoot();
    const TavJSONValue* receipts = nullptr;
    if (!root || root->type != kTavJSONObject || !TavJSON::GetArrayByName(root, &receipts, "ProductReceipts"))
        return false;
    std::vector<TavIAPProductData> records;
    for (size_t i = 0; i < receipts->count; ++i) {
        const TavJSONValue* entry = receipts->values[i];
        if (!entry || entry->type != kTavJSONObject)
            continue;
        TavIAPProductData record;
        int32_t purchaseId = -1;
        int32_t state = 0;
        if (!TavJSON::GetStringByName(entry, &record.productId, "productID") ||
            !TavJSON::GetIntByName(entry, &purchaseId, "receipt") || !TavJSON::GetIntByName(entry, &state, "state"))
            continue;
        TavJSON::GetStringByName(entry, &record.receiptData, "receiptData");
        TavJSON::GetStringByName(entry, &record.transactionId, "transactionID");
        // The upper limit leaves NewPurchaseId room to add one without overflow. States other than
        // completed are refused, as WriteStateText writes no other.
        if (record.productId.IsEmpty() || record.productId.GetLength() > 255 || purchaseId < 0 ||
            purchaseId > (1 << 30) || state != kTavIAPStateCompleted)
            continue;
        // The first of two entries with the same id or transaction wins, so ids 3, 4, 3 load as 3
        // and 4. Empty transaction ids are not compared, since they would make unrelated records
        // look alike.
        bool repeated = false;
        for (const TavIAPProductData& known : records)
            repeated = repeated || known.purchaseId == purchaseId ||
                       (!record.transactionId.IsEmpty() &&
                        std::string(known.transactionId.CStr()) == record.transactionId.CStr());
        if (repeated)
            continue;
        record.purchaseId = purchaseId;
        record.state = state;
        records.push_back(std::move(record));
    }
    out = std::move(records);
    return true;
}

bool TavIAP::ParseProductList(const char* text, size_t length, std::vector<std::string>& outProducts,
                              std::vector<std::string>& outConsumables)
{
    TavJSON json;
    if (length > kMaxFileBytes || !json.Parse(text, length))
        return false;
    const TavJSONValue* root = json.GetRoot();
    if (!root || root->type != kTavJSONObject)
        return false;
    std::vector<std::string> lists[2];
    // Consumables are read first, and an id already in either list is skipped, so "coins" named in
    // both arrays ends up as a consumable only. The order must match the use of lists[0] and
    // lists[1] below.
    const char* names[2] = {"Consumables", "Products"};
    for (int32_t l = 0; l < 2; ++l) {
        const TavJSONValue* array = nullptr;
        if (!TavJSON::GetArrayByName(root, &array, names[l]))
            continue;
        for (size_t i = 0; i < array->count; ++i) {
            const TavJSONValue* value = array->values[i];
            if (!value || value->type != kTavJSONString || !IsPlainProductId(value->string, std::strlen(value->string)))
                continue;
            bool known = false;
            for (const auto& list : lists)
                for (const std::string& id : list)
                    known = known || id == value->string;
            if (!known)
                lists[l].push_back(value->string);
        }
    }
    outConsumables = std::move(lists[0]);
    outProducts = std::move(lists[1]);
    return true;
}

void TavIAP::PercentEscape(const std::string& bytes, TavStringT& out)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        // char may be signed, and a negative value would index before the table. As unsigned, the
        // byte 0x2B gives positions 2 and 11, hence %2B; a zero byte becomes %00 and cannot cut
        // the text short.
        const unsigned char u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' || u == '.' ||
            u == '_' || u == '~') {
            escaped += c;
        } else {
            escaped += '%';
            escaped += kHex[u >> 4];
            escaped += kHex[u & 15];
        }
    }
    out.AssignCString(escaped.c_str());
}

// Takes effect at the next load or save; null brings back the normal path, and Deinitialise keeps
// whatever is set.
void TavIAP::SetStateFilePathForTesting(const char* path)
{
    M().statePath = path ? path : kStateFilePath;
}

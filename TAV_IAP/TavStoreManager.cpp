/*
 * Stands between the platform store and TavIAP as the store's observer, and keeps what was bought
 * in the keychain. A purchase starts in BuyFeature, which remembers the product and the caller's
 * handlers; the store answers through UpdatedTransactions, which sorts transactions into
 * completed, restored and failed. ProvideContent credits the keychain and has a record made, and a
 * paid transaction is finished only when that record is in the state file. Prices take their own
 * path from RequestProductData to ReceivedProducts and are kept in the user defaults for the next
 * run.
 */
#include "TavStoreManager.h"

#include "Keychain.h"
#include "TavIAP.h"
#include "TavJSON.h"
#include "UserDefaults.h"

#include <cstdio>
#include <limits>
#include <memory>
#include <utility>

namespace {

using platform::store::Transaction;
using platform::store::TransactionState;

// The user-defaults entry holding the prices as one JSON object from product id to price text;
// ReceivedProducts writes it and ParseStoredPrices reads it.
constexpr const char* kPricesKey = "PricesArray";

// Owned here: made by the first SharedManager call, deleted by DestroySharedManager. The store is
// given this same pointer as its observer.
TavStoreManager* g_shared = nullptr;

// Store identifiers reach the state file and the log: printable ASCII, no
// quote, backslash or space, at most 128 bytes.
bool IsPlainIdentifier(const std::string& text)
{
    // A percent sign is refused too. Bytes above 127 are negative where char is signed and above
    // '~' where it is not, so they fail either way.
    if (text.empty() || text.size() > 128)
        return false;
    for (const char c : text)
        if (c <= ' ' || c > '~' || c == '"' || c == '\\' || c == '%')
            return false;
    return true;
}

} // namespace

TavStoreManager& TavStoreManager::SharedManager()
{
    if (!g_shared) {
        // Set before the observer is added, so that a store report arriving during set-up finds
        // this manager and does not create a second one.
        g_shared = new TavStoreManager();
        TavStoreManager& manager = *g_shared;
        platform::store::DefaultStore().AddObserver(&manager);
        // Prices of the last run serve until the store answers; a stored text that does not parse
        // leaves the map empty.
        if (const auto stored = platform::shell::UserDefaults::Standard().StringForKey(kPricesKey))
            ParseStoredPrices(*stored, manager.m_prices);
        manager.RequestProductData();
        TavIAP::Log("MKStoreManager : sharedManager initialised");
    }
    return *g_shared;
}

bool TavStoreManager::HasSharedManager()
{
    return g_shared != nullptr;
}

void TavStoreManager::DestroySharedManager()
{
    if (!g_shared)
        return;
    // The store was given a bare pointer for both roles, as observer and as receiver of products,
    // so both must be taken back before the delete.
    platform::store::DefaultStore().RemoveObserver(g_shared);
    platform::store::DefaultStore().CancelProductsRequest(g_shared);
    delete g_shared;
    g_shared = nullptr;
}

TavStoreManager::TavStoreManager() = default;
TavStoreManager::~TavStoreManager() = default;

// Cancelling a request starts no new one; the caller has to follow with RefreshData to ask for the
// new lists.
void TavStoreManager::SetKitItems(const std::vector<std::string>& products, const std::vector<std::string>& consumables)
{
    m_products = products;
    m_consumables = consumables;
    // A request for the old list would answer the wrong products.
    if (m_requestInProgress) {
        platform::store::DefaultStore().CancelProductsRequest(this);
        m_requestInProgress = false;
    }
}

bool TavStoreManager::IsConsumable(const std::string& productId) const
{
    for (const std::string& consumable : m_consumables)
        if (consumable == productId)
            return true;
    return m_consumableItems.count(productId) != 0;
}

// Replaces the whole map. Its ids are part of the product request, so one under way is dropped
// just as in SetKitItems.
void TavStoreManager::SetConsumableItems(const std::map<std::string, ConsumableItem>& items)
{
    m_consumableItems = items;
    if (m_requestInProgress) {
        platform::store::DefaultStore().CancelProductsRequest(this);
        m_requestInProgress = false;
    }
}

// Joins both sources without repeating an id: a list of a and b with items b and c gives a, b, c.
std::vector<std::string> TavStoreManager::ConsumableIds() const
{
    std::vector<std::string> ids = m_consumables;
    for (const auto& [id, item] : m_consumableItems) {
        bool listed = false;
        for (const std::string& known : m_consumables)
            listed = listed || known == id;
        if (!listed)
            ids.push_back(id);
    }
    return ids;
}

int64_t TavStoreManager::GetFeatureQuantity(const std::string& productId) const
{
    const auto it = m_consumableItems.find(productId);
    return it != m_consumableItems.end() ? it->second.count : 1;
}

void TavStoreManager::RefreshData()
{
    RequestProductData();
}

void TavStoreManager::RequestProductData()
{
    if (m_requestInProgress)
        return;
    std::vector<std::string> identifiers = ConsumableIds();
    identifiers.insert(identifiers.end(), m_products.begin(), m_products.end());
    // Raised before the call, so that an answer given during the call can lower it; raised
    // afterwards, it would stay up and block later requests.
    m_requestInProgress = true;
    platform::store::DefaultStore().RequestProducts(identifiers, this);
}

bool TavStoreManager::CanMakePayments() const
{
    return platform::store::DefaultStore().CanMakePayments();
}

size_t TavStoreManager::GetTotalTransactions()
{
    return platform::store::DefaultStore().PendingTransactionCount();
}

bool TavStoreManager::BuyFeature(const std::string& productId, CompletedHandler onComplete, Handler onCancelled,
                                 Handler onFailed)
{
    TavIAP::Log("MKStoreManager : buyFeature: %s", productId.c_str());
    // Tested before the handlers are replaced, so a refused call leaves the running purchase with
    // its own.
    if (!m_currentProductId.empty())
        return false;
    m_onCompleted = std::move(onComplete);
    m_onCancelled = std::move(onCancelled);
    m_onFailed = std::move(onFailed);
    TavIAP::Log("MKStoreManager : addToQueue: %s", productId.c_str());
    // The purchase ends here as cancelled, without reaching the store. The product is not marked
    // as running, so the next call is not blocked, and true is returned because the outcome has
    // already been given.
    if (!CanMakePayments()) {
        TavIAP::Log("MKStoreManager : onTransactionCancelled: %s", productId.c_str());
        TavStoreOutcome outcome;
        outcome.productId = productId;
        if (Handler handler = std::exchange(m_onCancelled, nullptr))
            handler(outcome);
        else
            TavIAP::GenerateNewFailedPurchase(TavStringT(productId.c_str()));
        m_onCompleted = nullptr;
        m_onFailed = nullptr;
        return true;
    }
    // Set before the payment is added, so a report that arrives during that call is matched to
    // this purchase.
    m_currentProductId = productId;
    TavIAP::Log("MKStoreManager : [SKPaymentQueue defaultQueue]: %s", productId.c_str());
    platform::store::DefaultStore().AddPayment(productId);
    return true;
}

// Either function may be null. A second call replaces those of the first, which are then not
// called if they were still waiting.
void TavStoreManager::RestorePreviousTransactions(std::function<void()> onComplete,
                                                  std::function<void(int32_t)> onError)
{
    m_onRestoreCompleted = std::move(onComplete);
    m_onRestoreFailed = std::move(onError);
    platform::store::DefaultStore().RestoreCompletedTransactions();
}

void TavStoreManager::AddRecordedTransaction(int32_t kind, const std::string& productId)
{
    TavIAP::Log("MKStoreManager : addRecordedTransaction: %s", productId.c_str());
    if (kind >= 0 && kind < 3)
        m_recorded[kind].push_back(productId);
}

int32_t TavStoreManager::GetRecordedTransactionCount(int32_t kind) const
{
    return kind >= 0 && kind < 3 ? static_cast<int32_t>(m_recorded[kind].size()) : 0;
}

namespace {

void LogKeychainError(const char* operation, const std::string& error)
{
    // The error names the keychain, never a value.
    std::fprintf(stderr, "MKStoreManager : keychain %s: %s\n", operation, error.c_str());
}

} // namespace

bool TavStoreManager::IsFeaturePurchased(const std::string& productId)
{
    return NumberForKey(productId) != 0;
}

void TavStoreManager::SetObject(const std::string& key, const std::string& value)
{
    std::string error;
    if (!platform::store::KeychainStore(kKeychainService, key, value, &error))
        LogKeychainError("store", error);
}

void TavStoreManager::SetObject(const std::string& key, int64_t number)
{
    SetObject(key, std::to_string(number));
}

// No value can mean a failed read, which is logged, or a key with nothing stored; NumberForKey
// turns both into 0.
std::optional<std::string> TavStoreManager::ObjectForKey(const std::string& key)
{
    std::optional<std::string> value;
    std::string error;
    if (!platform::store::KeychainRead(kKeychainService, key, value, &error)) {
        LogKeychainError("read", error);
        return std::nullopt;
    }
    return value;
}

// Skips blanks, takes one sign and reads digits up to the first other character, so " -12x" gives
// -12 and a text without digits gives 0. Numbers beyond 64 bits are held at the nearest limit.
int64_t TavStoreManager::NumberForKey(const std::string& key)
{
    const std::optional<std::string> text = ObjectForKey(key);
    if (!text)
        return 0;
    size_t i = 0;
    while (i < text->size() && ((*text)[i] == ' ' || (*text)[i] == '\t' || (*text)[i] == '\n'))
        ++i;
    bool negative = false;
    if (i < text->size() && ((*text)[i] == '-' || (*text)[i] == '+'))
        negative = (*text)[i++] == '-';
    // Gathered as a negative number, which reaches one further.
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    int64_t value = 0;
    for (; i < text->size() && (*text)[i] >= '0' && (*text)[i] <= '9'; ++i) {
        const int64_t digit = (*text)[i] - '0';
        // Tests whether the next step would pass the minimum, without computing it. At value
        // -922337203685477580 a digit 8 gives the bound -922337203685477580 and is allowed,
        // landing exactly on the minimum; a digit 9 gives the bound -922337203685477579, so the
        // value is set to the minimum.
        if (value < (kMin + digit) / 10) {
            value = kMin;
            break;
        }
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    // The minimum has no positive counterpart in 64 bits, so negating it would overflow.
    return value == kMin ? std::numeric_limits<int64_t>::max() : -value;
}

std::string TavStoreManager::DataForKey(const std::string& key)
{
    return ObjectForKey(key).value_or(std::string());
}

// A product that is not consumable gets a plain 1, so repeats change nothing. A consumable adds
// its count to the balance under the item's name: a pack of 100 on a balance of 250 stores 350.
// Without an item entry the product id is the name and the count is 1.
void TavStoreManager::RememberPurchaseOfProduct(const std::string& productId)
{
    TavIAP::Log("MKStoreManager : rememberPurchaseOfProduct");
    if (!IsConsumable(productId)) {
        SetObject(productId, int64_t{1});
        return;
    }
    const auto it = m_consumableItems.find(productId);
    const std::string& name = it != m_consumableItems.end() ? it->second.name : productId;
    const int64_t count = it != m_consumableItems.end() ? it->second.count : 1;
    const int64_t balance = GetConsumableBalance(name);
    int64_t sum = 0;
    if (__builtin_add_overflow(balance, count, &sum)) {
        std::fprintf(stderr, "MKStoreManager : a balance cannot hold another purchase; it stays as it is\n");
        return;
    }
    SetObject(name, sum);
}

int64_t TavStoreManager::GetConsumableBalance(const std::string& name) const
{
    return NumberForKey(name);
}

bool TavStoreManager::CanConsumeProduct(const std::string& name) const
{
    return GetConsumableBalance(name) > 0;
}

bool TavStoreManager::CanConsumeProduct(const std::string& name, int64_t quantity) const
{
    return GetConsumableBalance(name) >= quantity;
}

bool TavStoreManager::ConsumeProduct(const std::string& name, int64_t quantity)
{
    const int64_t balance = GetConsumableBalance(name);
    // A negative quantity would raise the balance. With quantity between 0 and the balance the
    // subtraction cannot overflow: 5 less 3 stores 2, while 5 less 6 is refused and stores
    // nothing.
    if (quantity < 0 || balance < quantity)
        return false;
    SetObject(name, balance - quantity);
    return true;
}

bool TavStoreManager::RefundConsumableProduct(const std::string& name, int64_t quantity)
{
    int64_t sum = 0;
    // Zero and negative amounts are refused, and a sum beyond 64 bits leaves the old balance.
    if (quantity <= 0 || __builtin_add_overflow(GetConsumableBalance(name), quantity, &sum))
        return false;
    SetObject(name, sum);
    return true;
}

bool TavStoreManager::RemoveAllKeychainData()
{
    std::vector<std::string> ids = ConsumableIds();
    ids.insert(ids.end(), m_products.begin(), m_products.end());
    if (ids.empty())
        return false;
    bool lastSucceeded = true;
    // A failed delete is logged and the loop goes on, so one bad key does not keep the others.
    for (const std::string& id : ids) {
        std::string error;
        lastSucceeded = platform::store::KeychainDelete(kKeychainService, id, &error);
        if (!lastSucceeded)
            LogKeychainError("delete", error);
    }
    return lastSucceeded;
}

std::string TavStoreManager::GetRecordedTransactionForIndex(int32_t kind, int32_t index) const
{
    // The kind is checked before it indexes the array, and a negative index before the cast turns
    // it into a huge one.
    if (kind < 0 || kind >= 3 || index < 0 || static_cast<size_t>(index) >= m_recorded[kind].size())
        return {};
    return m_recorded[kind][static_cast<size_t>(index)];
}

bool TavStoreManager::IsRunning(const std::string& productId) const
{
    return !m_currentProductId.empty() && m_currentProductId == productId;
}

// For a paid transaction this must come after its record is written: the store stops reporting a
// finished transaction, so an unwritten one would be lost.
void TavStoreManager::Finish(const std::string& transactionId)
{
    platform::store::DefaultStore().FinishTransaction(transactionId);
}

void TavStoreManager::UpdatedTransactions(const std::vector<Transaction>& transactions)
{
    for (const Transaction& transaction : transactions) {
        // Still in progress, so there is no outcome to pass on; the store reports it again when
        // its state changes.
        if (transaction.state == TransactionState::Purchasing)
            continue;
        if (!IsPlainIdentifier(transaction.identifier) || !IsPlainIdentifier(transaction.productIdentifier)) {
            // Nothing can be recorded against it, and finishing needs its
            // identifier: leave it with the store.
            TavIAP::Log("MKStoreObserver : a transaction with an unusable identifier was left unfinished");
            continue;
        }
        TavIAP::Log("MKStoreObserver : handleTransactionFinish: %s", transaction.identifier.c_str());
        switch (transaction.state) {
        case TransactionState::Purchased:
            TavIAP::Log("MKStoreObserver handleTransactionFinish StatePurchased V: %s",
                        transaction.identifier.c_str());
            CompleteTransaction(transaction);
            break;
        case TransactionState::Failed:
            TavIAP::Log("MKStoreObserver updatedTransactions StateFailed: transaction: %s",
                        transaction.identifier.c_str());
            if (transaction.errorCode == platform::store::kErrorPaymentCancelled) {
                TavIAP::Log("MKStoreObserver handleTransactionFinish StateFailed1: c %s",
                            transaction.identifier.c_str());
                FailTransaction(transaction, true);
            } else {
                TavIAP::Log("MKStoreObserver handleTransactionFinish StateFailed2: %s",
                            transaction.identifier.c_str());
                FailTransaction(transaction, false);
            }
            break;
        case TransactionState::Restored:
            TavIAP::Log("MKStoreObserver handleTransactionFinish StateRestored v: %s",
                        transaction.identifier.c_str());
            RestoreTransaction(transaction);
            break;
        default:
            TavIAP::Log("MKStoreObserver : unknown transaction state %d left unfinished",
                        static_cast<int32_t>(transaction.state));
            break;
        }
    }
}

void TavStoreManager::CompleteTransaction(const Transaction& transaction)
{
    TavIAP::Log("MKStoreObserver : completeTransaction: %s", transaction.identifier.c_str());
    if (transaction.receipt.empty() || transaction.receipt.size() > kMaxReceiptBytes) {
        TavIAP::Log("MKStoreObserver : completeTransaction: %s has no usable receipt; left unfinished",
                    transaction.identifier.c_str());
        return;
    }
    TavStoreOutcome outcome;
    outcome.productId = transaction.productIdentifier;
    outcome.transactionId = transaction.identifier;
    outcome.receipt = transaction.receipt;
    // False means the record did not reach the state file; the unfinished transaction is then what
    // the purchase is recovered from.
    if (ProvideContent(outcome, true))
        Finish(transaction.identifier);
    else
        TavIAP::Log("MKStoreObserver : completeTransaction: %s not recorded; left for the store",
                    transaction.identifier.c_str());
}

void TavStoreManager::RestoreTransaction(const Transaction& transaction)
{
    TavIAP::Log("MKStoreObserver : restoreTransaction: %s", transaction.identifier.c_str());
    const Transaction* original = transaction.original.get();
    if (!original || !IsPlainIdentifier(original->identifier) || !IsPlainIdentifier(original->productIdentifier) ||
        transaction.receipt.empty() || transaction.receipt.size() > kMaxReceiptBytes) {
        TavIAP::Log("MKStoreObserver : restoreTransaction: %s is not usable; left unfinished",
                    transaction.identifier.c_str());
        return;
    }
    if (IsConsumable(original->productIdentifier)) {
        // A consumable was used up when it was bought.
        TavIAP::Log("MKStoreObserver : restoreTransaction: %s is consumable; not restored",
                    original->productIdentifier.c_str());
        Finish(transaction.identifier);
        return;
    }
    TavStoreOutcome outcome;
    // Recorded under the original's id but finished under its own: if T9 restores T1, the record
    // holds T1 and T9 is finished. A later restore T12 of T1 then finds the record while it is
    // still held.
    outcome.productId = original->productIdentifier;
    outcome.transactionId = original->identifier;
    outcome.receipt = transaction.receipt;
    // The false argument keeps a restored purchase away from the running purchase's handler, even
    // for the same product.
    if (ProvideContent(outcome, false))
        Finish(transaction.identifier);
}

// The running purchase's handler gets the outcome; a transaction of another product, cancelled or
// failed, gets a failed record of its own.
void TavStoreManager::FailTransaction(const Transaction& transaction, bool cancelled)
{
    TavIAP::Log(cancelled ? "MKStoreObserver : cancelledTransaction: %s" : "MKStoreObserver : failedTransaction: %s",
                transaction.identifier.c_str());
    const std::string& productId = transaction.productIdentifier;
    TavStoreOutcome outcome;
    outcome.productId = productId;
    outcome.transactionId = transaction.identifier;
    AddRecordedTransaction(cancelled ? kRecordedCancelled : kRecordedFailed, productId);
    if (IsRunning(productId)) {
        m_currentProductId.clear();
        Handler& handler = cancelled ? m_onCancelled : m_onFailed;
        TavIAP::Log(cancelled ? "MKStoreManager : transactionCanceled 1" : "MKStoreManager : failedTransaction 1");
        if (handler)
            handler(outcome);
    } else {
        TavIAP::Log(cancelled ? "MKStoreManager : transactionCanceled 2" : "MKStoreManager : failedTransaction 2");
        TavIAP::GenerateNewFailedPurchase(TavStringT(productId.c_str()));
    }
    // Finished whatever became of the state file, as nothing was paid. Left with the store, it
    // would still count in GetTotalTransactions, and PurchaseItem would refuse new purchases.
    Finish(transaction.identifier);
}

// The test for a known transaction must come before the keychain is credited, or a second delivery
// of a pack of 100 would add 100 again. The result tells the caller whether the transaction may be
// finished.
bool TavStoreManager::ProvideContent(const TavStoreOutcome& outcome, bool mayUseHandler)
{
    AddRecordedTransaction(kRecordedFinished, outcome.productId);
    const TavStringT transactionId(outcome.transactionId.c_str());
    if (TavIAP::FindTransaction(transactionId) >= 0) {
        // Delivered again: its record was written before (or the game has it
        // now); only the store still has to hear that it is finished.
        TavIAP::Log("MKStoreManager : transaction %s is already recorded", outcome.transactionId.c_str());
        if (IsRunning(outcome.productId))
            m_currentProductId.clear();
        return true;
    }
    RememberPurchaseOfProduct(outcome.productId);
    // Only a direct purchase of the running product goes to the handler; restores and transactions
    // of other products get a record of their own below.
    if (mayUseHandler && IsRunning(outcome.productId) && m_onCompleted) {
        m_currentProductId.clear();
        TavIAP::Log("MKStoreManager : onTransactionCompleted inside if (self.onTransactionCompleted)");
        return m_onCompleted(outcome);
    }
    TavIAP::Log("MKStoreManager : onTransactionCompleted inside else");
    TavStringT receipt;
    TavIAP::PercentEscape(outcome.receipt, receipt);
    return TavIAP::GenerateNewCompletedPurchase(TavStringT(outcome.productId.c_str()), receipt, transactionId);
}

void TavStoreManager::RestoreFailed(int32_t errorCode)
{
    TavIAP::Log("MKStoreManager : restoreFailedWithError");
    // Taken out before it runs, so it is called at most once; its counterpart is dropped because a
    // restore ends in only one of the two ways.
    if (auto handler = std::exchange(m_onRestoreFailed, nullptr))
        handler(errorCode);
    m_onRestoreCompleted = nullptr;
}

void TavStoreManager::RestoreFinished()
{
    TavIAP::Log("MKStoreObserver : paymentQueueRestoreCompletedTransactionsFinished");
    TavIAP::Log("MKStoreManager : restoreCompleted");
    if (auto handler = std::exchange(m_onRestoreCompleted, nullptr))
        handler();
    m_onRestoreFailed = nullptr;
}

std::string TavStoreManager::PriceText(const platform::store::Product& product)
{
    const std::string code = " " + product.priceLocale.currencyCode + " ";
    return platform::store::FormatPrice(product.priceMinorUnits, product.priceLocale, &code);
}

void TavStoreManager::ReceivedProducts(const std::vector<platform::store::Product>& products,
                                       const std::vector<std::string>&)
{
    if (!products.empty()) {
        std::map<std::string, std::string> prices;
        for (const platform::store::Product& product : products) {
            // Only what was asked for, with a sane price.
            if (!IsPlainIdentifier(product.identifier) || product.priceMinorUnits < 0 ||
                product.priceLocale.currencyCode.size() != 3)
                continue;
            bool asked = IsConsumable(product.identifier);
            for (const std::string& known : m_products)
                asked = asked || known == product.identifier;
            if (asked)
                prices[product.identifier] = PriceText(product);
        }
        // Replaces all earlier prices, so a product missing from this answer loses its price. An
        // answer without products skips this block and keeps the old ones.
        m_prices = prices;
        TavStringT stored;
        TavJSON::AppendText(&stored, "{", 1);
        bool first = true;
        for (const auto& [id, price] : m_prices) {
            if (!first)
                TavJSON::AppendText(&stored, ",", 1);
            first = false;
            TavJSON::AppendEscaped(&stored, id.c_str(), id.size());
            TavJSON::AppendText(&stored, ":", 1);
            TavJSON::AppendEscaped(&stored, price.c_str(), price.size());
        }
        TavJSON::AppendText(&stored, "}", 1);
        platform::shell::UserDefaults::Standard().SetString(kPricesKey, stored.CStr());
    }
    m_productsAvailable = true;
    m_requestInProgress = false;
}

void TavStoreManager::RequestFailed(int32_t)
{
    m_productsAvailable = false;
    // The old prices stay, and the lowered flag lets the next RefreshData ask again.
    m_requestInProgress = false;
}

// All or nothing: one bad id or one value that is not a string rejects the whole text, unlike the
// state file, whose entries are judged singly. Prices lost this way come back with the store's
// next answer.
bool TavStoreManager::ParseStoredPrices(const std::string& text, std::map<std::string, std::string>& out)
{
    TavJSON json;
    if (text.size() > TavIAP::kMaxFileBytes || !json.Parse(text.c_str(), text.size()))
        return false;
    const TavJSONValue* root = json.GetRoot();
    if (!root || root->type != kTavJSONObject)
        return false;
    std::map<std::string, std::string> prices;
    for (size_t i = 0; i < root->count; ++i) {
        const TavJSONValue* value = root->values[i];
        if (!value || value->type != kTavJSONString || !IsPlainIdentifier(root->keys[i]))
            return false;
        prices[root->keys[i]] = value->string;
    }
    out = std::move(prices);
    return true;
}

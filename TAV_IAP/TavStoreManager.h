#pragma once

// The platform side of the purchase module: one store manager asks the store
// for the products' prices, starts payments, and turns each finished store
// transaction into a call of the handlers of the running purchase or, for
// any other transaction, into a purchase record of its own (TavIAP). Its
// transaction observer checks what the store reports before anything uses
// it: identifiers are plain, a paid transaction carries a receipt of sane
// size, a restored one names its original purchase.
//
// A paid transaction is finished at the store only once its record is in
// the written state file; a failed or cancelled one at once.
//
// Purchases are also remembered in the keychain (service "QMIAPPurchases"):
// a product that is not consumable as "1" under its identifier, a consumable
// as a balance under its balance name, in decimal. Keychain errors are
// printed to the error output (never with a value) and otherwise ignored: a
// read that fails is none, or 0 as a number.
//
// Main thread only.

#include "StoreKit.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// What a finished store transaction reports to the handlers.
struct TavStoreOutcome {
    std::string productId;
    // The transaction that counts: a restored one's original purchase.
    std::string transactionId;
    // The receipt bytes (completed only).
    std::string receipt;
};

class TavStoreManager final : public platform::store::TransactionObserver,
                              public platform::store::ProductsRequestDelegate
{
public:
    // Answers true when the completed purchase is durably recorded.
    using CompletedHandler = std::function<bool(const TavStoreOutcome&)>;
    using Handler = std::function<void(const TavStoreOutcome&)>;

    // Recorded transaction kinds.
    static constexpr int32_t kRecordedFinished = 0;
    static constexpr int32_t kRecordedCancelled = 1;
    static constexpr int32_t kRecordedFailed = 2;
    // Largest receipt taken from the store.
    static constexpr size_t kMaxReceiptBytes = 64 * 1024;

    // The one manager, made on first use: it registers its observer with the
    // store and starts a product request. Released by DestroySharedManager.
    static TavStoreManager& SharedManager();
    static bool HasSharedManager();
    static void DestroySharedManager();

    // The products asked for: not consumable, then consumable.
    void SetKitItems(const std::vector<std::string>& products, const std::vector<std::string>& consumables);
    const std::vector<std::string>& GetNonConsumables() const { return m_products; }
    bool IsConsumable(const std::string& productId) const;
    // What one purchase of a consumable adds: `count` to the balance `name`.
    // A consumable without an entry adds 1 to a balance named as itself.
    struct ConsumableItem {
        std::string name;
        int64_t count = 1;
    };
    // Consumables with their balances; they are asked for with the others.
    void SetConsumableItems(const std::map<std::string, ConsumableItem>& items);
    // A consumable entry's count, otherwise 1.
    int64_t GetFeatureQuantity(const std::string& productId) const;
    // Product id -> price text; kept in the user defaults ("PricesArray") so
    // that prices are known before the first reply of a run.
    const std::map<std::string, std::string>& GetPrices() const { return m_prices; }

    void RefreshData();
    void RequestProductData();
    bool HaveProducts() const { return m_productsAvailable; }
    bool CanMakePayments() const;
    // Transactions the store still holds.
    static size_t GetTotalTransactions();
    // The product of the payment in flight ("" when none).
    const std::string& GetCurrentProductId() const { return m_currentProductId; }

    // Starts a payment: false, nothing changed, while one is in flight.
    // When the device cannot pay, the cancelled handler runs at once.
    bool BuyFeature(const std::string& productId, CompletedHandler onComplete, Handler onCancelled,
                    Handler onFailed);
    void RestorePreviousTransactions(std::function<void()> onComplete, std::function<void(int32_t)> onError);

    // ---- Keychain records.
    static constexpr const char* kKeychainService = "QMIAPPurchases";
    // The product's keychain number is not 0.
    static bool IsFeaturePurchased(const std::string& productId);
    // Stores the text, or the number in decimal, replacing what was there.
    static void SetObject(const std::string& key, const std::string& value);
    static void SetObject(const std::string& key, int64_t number);
    // The key's text; none when absent or unreadable.
    static std::optional<std::string> ObjectForKey(const std::string& key);
    // The key's text read as a decimal integer (leading blanks and a sign
    // allowed, reading stops at the first other character, saturating); 0
    // when absent.
    static int64_t NumberForKey(const std::string& key);
    // The key's text as bytes ("" when absent).
    static std::string DataForKey(const std::string& key);
    // A consumable adds its count to its balance; anything else is "1".
    void RememberPurchaseOfProduct(const std::string& productId);
    int64_t GetConsumableBalance(const std::string& name) const;
    bool CanConsumeProduct(const std::string& name) const;
    bool CanConsumeProduct(const std::string& name, int64_t quantity) const;
    // False, nothing stored, when the balance is below the quantity (or the
    // quantity is negative).
    bool ConsumeProduct(const std::string& name, int64_t quantity);
    // False, nothing stored, for a quantity of 0 or less or one the balance
    // cannot hold.
    bool RefundConsumableProduct(const std::string& name, int64_t quantity);
    // Deletes the item of every product asked for. False when there are
    // none; otherwise whether the last deletion succeeded.
    bool RemoveAllKeychainData();

    void AddRecordedTransaction(int32_t kind, const std::string& productId);
    int32_t GetRecordedTransactionCount(int32_t kind) const;
    std::string GetRecordedTransactionForIndex(int32_t kind, int32_t index) const;

    // platform::store::TransactionObserver
    void UpdatedTransactions(const std::vector<platform::store::Transaction>& transactions) override;
    void RestoreFailed(int32_t errorCode) override;
    void RestoreFinished() override;
    // platform::store::ProductsRequestDelegate
    void ReceivedProducts(const std::vector<platform::store::Product>& products,
                          const std::vector<std::string>& invalid) override;
    void RequestFailed(int32_t errorCode) override;

    // Reads a stored "PricesArray" (a JSON object of texts); false, `out`
    // unchanged, for anything else.
    static bool ParseStoredPrices(const std::string& text, std::map<std::string, std::string>& out);
    // A product reply's price text: the locale's pattern with the currency
    // code between two spaces in place of its sign.
    static std::string PriceText(const platform::store::Product& product);

private:
    TavStoreManager();
    ~TavStoreManager() override;

    void CompleteTransaction(const platform::store::Transaction& transaction);
    void RestoreTransaction(const platform::store::Transaction& transaction);
    void FailTransaction(const platform::store::Transaction& transaction, bool cancelled);
    // True when the completed purchase is in the written state file.
    bool ProvideContent(const TavStoreOutcome& outcome, bool mayUseHandler);
    void Finish(const std::string& transactionId);
    bool IsRunning(const std::string& productId) const;
    // Consumables: the listed ones, then those only in the items.
    std::vector<std::string> ConsumableIds() const;

    std::vector<std::string> m_products;
    std::vector<std::string> m_consumables;
    std::map<std::string, ConsumableItem> m_consumableItems;
    std::map<std::string, std::string> m_prices;
    std::vector<std::string> m_recorded[3];
    std::string m_currentProductId;
    CompletedHandler m_onCompleted;
    Handler m_onCancelled;
    Handler m_onFailed;
    std::function<void()> m_onRestoreCompleted;
    std::function<void(int32_t)> m_onRestoreFailed;
    bool m_productsAvailable = false;
    bool m_requestInProgress = false;
};

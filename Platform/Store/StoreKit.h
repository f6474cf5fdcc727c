#pragma once

// The platform's store: a payment queue that starts payments for product
// identifiers and reports their transactions to an observer, product
// requests that answer the products' titles and prices, and the restore of
// earlier purchases. Every answer arrives later, on the main thread; an
// observer and a request delegate are borrowed and must outlive their
// registration.
//
// A transaction stays in the queue (PendingTransactionCount) from its first
// report until FinishTransaction; the store reports a transaction that was
// never finished again, also in a later run, so a buyer that cannot record a
// paid transaction simply leaves it unfinished.
//
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::store {

enum class TransactionState : int32_t {
    Purchasing = 0,
    Purchased = 1,
    Failed = 2,
    Restored = 3,
};

// The error code of a failed transaction that the buyer cancelled.
constexpr int32_t kErrorPaymentCancelled = 2;
// Other error codes the sandbox gives.
constexpr int32_t kErrorUnknown = 0;
constexpr int32_t kErrorPaymentInvalid = 3;
constexpr int32_t kErrorPaymentNotAllowed = 4;

struct Transaction {
    TransactionState state = TransactionState::Purchasing;
    // Unique per transaction; a restored transaction has its own.
    std::string identifier;
    // The product of the payment.
    std::string productIdentifier;
    // A restored transaction's original purchase (null otherwise).
    std::shared_ptr<const Transaction> original;
    // Receipt bytes of a purchased or restored transaction; empty otherwise.
    std::string receipt;
    // Failed transactions only; kErrorPaymentCancelled when cancelled.
    int32_t errorCode = kErrorUnknown;
};

// A price locale: how a price is written for one store region.
struct PriceLocale {
    std::string identifier;     // "en_US"
    std::string currencyCode;   // "USD"
    std::string currencySymbol; // "$"
    // The positive currency pattern: '¤' (U+00A4) stands for the symbol,
    // "#,##0" for the grouped integer digits, ".00" for the fraction digits.
    std::string positiveFormat;
    char decimalSeparator = '.';
    char groupingSeparator = ',';
    int32_t fractionDigits = 2;
};

struct Product {
    std::string identifier;
    std::string localizedTitle;
    // The price in minor units of the locale's currency (cents; yen).
    int64_t priceMinorUnits = 0;
    PriceLocale priceLocale;
};

// The locale of a known identifier ("en_US", "en_GB", "de_DE", "fr_FR",
// "ja_JP"); false for any other.
bool FindPriceLocale(const std::string& identifier, PriceLocale& out);
// The price written in the locale's pattern. `symbol` replaces every '¤' of
// the pattern; null uses the locale's own currency symbol.
std::string FormatPrice(int64_t minorUnits, const PriceLocale& locale, const std::string* symbol);

class TransactionObserver
{
public:
    virtual ~TransactionObserver() = default;
    // Transactions that changed, in the order they changed.
    virtual void UpdatedTransactions(const std::vector<Transaction>& transactions) = 0;
    virtual void RestoreFailed(int32_t errorCode) = 0;
    virtual void RestoreFinished() = 0;
};

class ProductsRequestDelegate
{
public:
    virtual ~ProductsRequestDelegate() = default;
    // The products the store sells among those asked for, and the
    // identifiers it does not know.
    virtual void ReceivedProducts(const std::vector<Product>& products, const std::vector<std::string>& invalid) = 0;
    virtual void RequestFailed(int32_t errorCode) = 0;
};

class Store
{
public:
    virtual ~Store() = default;
    // False when the device does not allow payments.
    virtual bool CanMakePayments() const = 0;
    // The observer receives every transaction still unfinished (also those
    // of an earlier run) on the next turn, then every later change.
    virtual void AddObserver(TransactionObserver* observer) = 0;
    virtual void RemoveObserver(TransactionObserver* observer) = 0;
    virtual void AddPayment(const std::string& productIdentifier) = 0;
    // Removes the transaction from the queue; unknown identifiers are
    // ignored.
    virtual void FinishTransaction(const std::string& transactionIdentifier) = 0;
    // Reports a restored transaction for every earlier purchase of a product
    // that is not consumable, then RestoreFinished.
    virtual void RestoreCompletedTransactions() = 0;
    virtual size_t PendingTransactionCount() const = 0;
    // Asks for the products; the delegate answers once. A delegate may have
    // one request at a time.
    virtual void RequestProducts(const std::vector<std::string>& identifiers, ProductsRequestDelegate* delegate) = 0;
    // Forgets the delegate's request: it is not answered.
    virtual void CancelProductsRequest(ProductsRequestDelegate* delegate) = 0;
};

// The store the program uses: the one set, else the sandbox.
Store& DefaultStore();
// Null returns to the sandbox. The store is borrowed.
void SetStore(Store* store);

} // namespace platform::store

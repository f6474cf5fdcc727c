/*
 * Stands in for a real store by writing down what the code under test asks for and doing nothing
 * with it until the test acts. A payment only lands in a list; the test then builds a transaction
 * with one of the static helpers and passes it to Deliver, which queues it and calls the
 * observers. It leaves the queue when the code under test finishes it. Product requests work
 * alike: the delegate is held until AnswerProducts or a matching cancel.
 */
#pragma once

// A scriptable store for tests: it records payments, finished transactions,
// restores and product requests, and a test delivers transactions and
// product answers by hand. Install with platform::store::SetStore.
//
// Main thread only.

#include "StoreKit.h"

#include <algorithm>
#include <string>
#include <vector>

namespace platform::store {

class FakeStore final : public Store
{
public:
    bool canMakePayments = true;
    std::vector<std::string> payments;
    std::vector<std::string> finished;
    int32_t restores = 0;
    // Transactions delivered and not finished.
    std::vector<Transaction> queue;
    // Observers and the delegate are plain pointers that are not owned, so each must stay alive
    // until it is removed, cancelled or answered.
    std::vector<TransactionObserver*> observers;
    ProductsRequestDelegate* requestDelegate = nullptr;
    std::vector<std::string> requestedIdentifiers;
    int32_t requests = 0;

    bool CanMakePayments() const override { return canMakePayments; }
    void AddObserver(TransactionObserver* observer) override { observers.push_back(observer); }
    void RemoveObserver(TransactionObserver* observer) override { std::erase(observers, observer); }
    void AddPayment(const std::string& productIdentifier) override { payments.push_back(productIdentifier); }
    void FinishTransaction(const std::string& identifier) override
    {
        // Recorded even when no queued transaction has this identifier, so a test can see a
        // repeated or mistaken finish.
        finished.push_back(identifier);
        std::erase_if(queue, [&](const Transaction& t) { return t.identifier == identifier; });
    }
    void RestoreCompletedTransactions() override { ++restores; }
    size_t PendingTransactionCount() const override { return queue.size(); }
    void RequestProducts(const std::vector<std::string>& identifiers, ProductsRequestDelegate* delegate) override
    {
        // There is one delegate slot: a second request before an answer replaces the first
        // delegate, which then gets no reply, while the count still shows both requests.
        ++requests;
        requestedIdentifiers = identifiers;
        requestDelegate = delegate;
    }
    void CancelProductsRequest(ProductsRequestDelegate* delegate) override
    {
        // A cancel from a delegate that is not the waiting one leaves the pending request alone.
        if (requestDelegate == delegate)
            requestDelegate = nullptr;
    }

    // Delivers transactions to every observer; those not in Purchasing
    // state stay queued until finished.
    void Deliver(const std::vector<Transaction>& transactions)
    {
        // Queued before the observers are called, so one that finishes a transaction inside
        // UpdatedTransactions finds it here to remove. A transaction whose identifier is already
        // queued is not added again: delivering "t1" twice leaves a count of 1 and keeps the first
        // copy.
        for (const Transaction& t : transactions)
            if (t.state != TransactionState::Purchasing &&
                std::none_of(queue.begin(), queue.end(),
                             [&](const Transaction& q) { return q.identifier == t.identifier; }))
                queue.push_back(t);
        // Walks a copy because an observer may add or remove observers during the call, which
        // would invalidate the loop's iterators. Such a change shows from the next delivery on.
        for (TransactionObserver* observer : std::vector<TransactionObserver*>(observers))
            observer->UpdatedTransactions(transactions);
    }
    // Delivers again every queued transaction, as a store does at a start.
    void Redeliver()
    {
        // Passes a copy because Deliver hands its argument to the observers by reference, and
        // finishing a transaction there erases from the queue itself.
        if (!queue.empty())
            Deliver(std::vector<Transaction>(queue));
    }
    void AnswerProducts(const std::vector<Product>& products, const std::vector<std::string>& invalid = {})
    {
        ProductsRequestDelegate* delegate = requestDelegate;
        // Cleared before the call, so that a new request made inside ReceivedProducts is kept
        // rather than wiped afterwards. A second answer without a new request does nothing.
        requestDelegate = nullptr;
        if (delegate)
            delegate->ReceivedProducts(products, invalid);
    }

    static Transaction Purchased(const std::string& id, const std::string& product,
                                 const std::string& receipt = "receipt")
    {
        Transaction t;
        t.state = TransactionState::Purchased;
        t.identifier = id;
        t.productIdentifier = product;
        t.receipt = receipt;
        return t;
    }
    static Transaction Failed(const std::string& id, const std::string& product, int32_t error)
    {
        Transaction t;
        t.state = TransactionState::Failed;
        t.identifier = id;
        t.productIdentifier = product;
        t.errorCode = error;
        return t;
    }
    static Transaction Restored(const std::string& id, const std::string& product,
                                const std::string& originalId, const std::string& originalProduct)
    {
        Transaction t;
        t.state = TransactionState::Restored;
        t.identifier = id;
        t.productIdentifier = product;
        t.receipt = "receipt";
        // The restore has its own identifier; the purchase it refers to hangs off it as a separate
        // Purchased transaction with the default receipt.
        auto original = std::make_shared<Transaction>(Purchased(originalId, originalProduct));
        t.original = original;
        return t;
    }
};

} // namespace platform::store

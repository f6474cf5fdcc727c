/*
 * Sells the products of a JSON file without a real payment, and keeps the keychain. AddPayment
 * puts a transaction in the queue and a question in m_asks, AskNext shows the question or posts
 * the configured answer, and Decide settles it, saves and reports; FinishTransaction then takes
 * the transaction out. Load reads the files at first use, and callbacks posted to the main queue
 * carry a generation number, so that Reset voids them. The Parse functions fill a local value and
 * assign the result last, so failing input leaves the caller's value unchanged. The keychain
 * shares the settings and ReadSmallFile with the store.
 */
#include "StoreSandbox.h"

#include "Keychain.h"

#include "Alerts.h"
#include "MainQueue.h"
#include "PrivateFile.h"

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <deque>
#include <fstream>
#include <memory>
#include <sstream>

namespace platform::store {

namespace {

using nlohmann::json;

SandboxSettings g_settings;

// Changes `out` only on success. Existence, access (with `privateOnly`) and size are checked
// before any content is read into memory. `error` may be null.
bool ReadSmallFile(const std::string& path, std::string& out, bool privateOnly, std::string* error)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        if (error)
            *error = "no file " + path;
        return false;
    }
    // The mask covers the group and other bits: mode 0644 leaves 044 and is refused, 0600 leaves 0
    // and passes.
    if (privateOnly && (info.st_mode & 077) != 0) {
        if (error)
            *error = path + " is open to other users";
        return false;
    }
    if (info.st_size < 0 || static_cast<size_t>(info.st_size) > kMaxSandboxFileBytes) {
        if (error)
            *error = path + " is too large";
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        if (error)
            *error = "cannot read " + path;
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    out = text.str();
    return true;
}

bool IsPlainTransactionIdentifier(const std::string& identifier)
{
    return IsPlainProductIdentifier(identifier) && identifier.size() <= 64;
}

// Of an original purchase just the identifier and the product are written; TransactionFromJson
// sets its state to Purchased again on reading.
json TransactionToJson(const Transaction& transaction)
{
    json out = {{"id", transaction.identifier},
                {"product", transaction.productIdentifier},
                {"state", static_cast<int32_t>(transaction.state)},
                {"receipt", transaction.receipt},
                {"error", transaction.errorCode}};
    if (transaction.original)
        out["original"] = {{"id", transaction.original->identifier},
                           {"product", transaction.original->productIdentifier}};
    return out;
}

// Each member's type is checked before it is read, because get on a value of another type throws.
// `out` may be half filled when this returns false, so the caller must drop it, as ParseQueueFile
// does.
bool TransactionFromJson(const json& in, Transaction& out)
{
    if (!in.is_object())
        return false;
    const auto id = in.find("id");
    const auto product = in.find("product");
    const auto state = in.find("state");
    const auto receipt = in.find("receipt");
    const auto error = in.find("error");
    if (id == in.end() || !id->is_string() || product == in.end() || !product->is_string() || state == in.end() ||
        !state->is_number_integer() || receipt == in.end() || !receipt->is_string() || error == in.end() ||
        !error->is_number_integer())
        return false;
    const int64_t stateValue = state->get<int64_t>();
    // Purchasing (0) is refused: Save leaves such transactions out, so the states in a file are
    // Purchased, Failed and Restored (1 to 3).
    if (stateValue < 1 || stateValue > 3)
        return false;
    const int64_t errorValue = error->get<int64_t>();
    if (errorValue < 0 || errorValue > 100)
        return false;
    out.identifier = id->get<std::string>();
    out.productIdentifier = product->get<std::string>();
    if (!IsPlainTransactionIdentifier(out.identifier) || !IsPlainProductIdentifier(out.productIdentifier))
        return false;
    out.state = static_cast<TransactionState>(stateValue);
    out.receipt = receipt->get<std::string>();
    out.errorCode = static_cast<int32_t>(errorValue);
    out.original.reset();
    if (const auto original = in.find("original"); original != in.end()) {
        if (!original->is_object())
            return false;
        const auto oid = original->find("id");
        const auto oproduct = original->find("product");
        if (oid == original->end() || !oid->is_string() || oproduct == original->end() || !oproduct->is_string())
            return false;
        auto first = std::make_shared<Transaction>();
        first->state = TransactionState::Purchased;
        first->identifier = oid->get<std::string>();
        first->productIdentifier = oproduct->get<std::string>();
        if (!IsPlainTransactionIdentifier(first->identifier) || !IsPlainProductIdentifier(first->productIdentifier))
            return false;
        out.original = std::move(first);
    }
    return true;
}

// ---- The sandbox.

class Sandbox final : public Store
{
public:
    bool CanMakePayments() const override { return g_settings.canMakePayments; }

    // Null and an observer already registered are ignored. Unfinished transactions are delivered
    // on a later turn, so that UpdatedTransactions does not run before this call has returned.
    void AddObserver(TransactionObserver* observer) override
    {
        Load();
        if (!observer)
            return;
        for (TransactionObserver* known : m_observers)
            if (known == observer)
                return;
        m_observers.push_back(observer);
        const uint64_t generation = m_generation;
        shell::MainQueue::Async([this, observer, generation] {
            // By now the sandbox may have been reset, or the observer removed and even destroyed.
            // IsObserver compares the pointer without touching what it points to.
            if (generation != m_generation || !IsObserver(observer))
                return;
            std::vector<Transaction> unfinished;
            // Undecided payments have no result yet; Decide reports them later.
            for (const Transaction& transaction : m_queue.pending)
                if (transaction.state != TransactionState::Purchasing)
                    unfinished.push_back(transaction);
            if (!unfinished.empty())
                observer->UpdatedTransactions(unfinished);
        });
    }

    void RemoveObserver(TransactionObserver* observer) override
    {
        for (size_t i = 0; i < m_observers.size(); ++i)
            if (m_observers[i] == observer) {
                m_observers.erase(m_observers.begin() + static_cast<std::ptrdiff_t>(i));
                return;
            }
    }

    // Queues a transaction and reports it right away. A product that is unknown, or has no price
    // in the configured locale, ends as Failed and is saved, since it too waits for
    // FinishTransaction. Any other is reported as Purchasing, and its result comes from Decide.
    void AddPayment(const std::string& productIdentifier) override
    {
        Load();
        Transaction transaction;
        transaction.identifier = NewTransactionIdentifier();
        transaction.productIdentifier = productIdentifier;
        const SandboxProduct* product = Find(productIdentifier);
        PriceLocale locale;
        if (!product || !FindPriceLocale(g_settings.locale, locale) || !product->prices.count(g_settings.locale)) {
            transaction.state = TransactionState::Failed;
            transaction.errorCode = kErrorPaymentInvalid;
            m_queue.pending.push_back(transaction);
            Save();
            Report({transaction});
            return;
        }
        transaction.state = TransactionState::Purchasing;
        m_queue.pending.push_back(transaction);
        Report({transaction});
        int64_t minor = 0;
        // The result needs no check, because ParseStoreFile refuses a file with a price that does
        // not parse. With "4.99" in en_US `minor` becomes 499 and the question ends in "$4.99?".
        ParsePriceText(product->prices.at(g_settings.locale), locale, minor);
        m_asks.push_back({transaction.identifier, "Buy " + product->title + " for " +
                                                       FormatPrice(minor, locale, nullptr) + "?"});
        // A size of 1 means no earlier question waits, so asking starts here. A second payment
        // stays in line until Decide has settled the first and calls AskNext.
        if (m_asks.size() == 1)
            AskNext();
    }

    // Purchases enter the history here and not in Decide, so a purchase can be restored only once
    // it was finished. A transaction still Purchasing stays in the queue, as its question is open.
    void FinishTransaction(const std::string& transactionIdentifier) override
    {
        Load();
        for (size_t i = 0; i < m_queue.pending.size(); ++i) {
            const Transaction& transaction = m_queue.pending[i];
            if (transaction.identifier != transactionIdentifier || transaction.state == TransactionState::Purchasing)
                continue;
            // A Restored transaction adds nothing, as the purchase it comes from is already in the
            // history; a Failed one bought nothing.
            if (transaction.state == TransactionState::Purchased) {
                const SandboxProduct* product = Find(transaction.productIdentifier);
                if (product && !product->consumable)
                    m_queue.history.emplace_back(transaction.identifier, transaction.productIdentifier);
            }
            // `transaction` refers into this vector and dangles after the erase, so the history
            // entry has to be made first.
            m_queue.pending.erase(m_queue.pending.begin() + static_cast<std::ptrdiff_t>(i));
            Save();
            return;
        }
    }

    // Makes a new Restored transaction for each history entry whose product is still listed and
    // not consumable, with the old purchase in `original`. The history itself stays, so a later
    // restore gives them again.
    void RestoreCompletedTransactions() override
    {
        Load();
        std::vector<Transaction> restored;
        for (const auto& [identifier, productIdentifier] : m_queue.history) {
            const SandboxProduct* product = Find(productIdentifier);
            if (!product || product->consumable)
                continue;
            auto original = std::make_shared<Transaction>();
            original->state = TransactionState::Purchased;
            original->identifier = identifier;
            original->productIdentifier = productIdentifier;
            Transaction transaction;
            transaction.state = TransactionState::Restored;
            transaction.identifier = NewTransactionIdentifier();
            transaction.productIdentifier = productIdentifier;
            transaction.original = original;
            transaction.receipt = MakeReceipt(transaction.identifier, productIdentifier);
            restored.push_back(transaction);
            m_queue.pending.push_back(transaction);
        }
        // Saved before the observers hear of them: if the run ends in between, a queue file still
        // has them pending, and AddObserver delivers them in the next run.
        Save();
        const uint64_t generation = m_generation;
        shell::MainQueue::Async([this, restored, generation] {
            if (generation != m_generation)
                return;
            if (!restored.empty())
                Report(restored);
            // RestoreFinished comes after the transactions, also when there was nothing to
            // restore.
            for (TransactionObserver* observer : std::vector<TransactionObserver*>(m_observers))
                if (IsObserver(observer))
                    observer->RestoreFinished();
        });
    }

    size_t PendingTransactionCount() const override { return m_queue.pending.size(); }

    // The token ties a callback to its request. Request 1, cancel, request 2 for the same
    // delegate: the first callback finds 2 where it holds 1 and returns, and the second answers.
    // Without tokens the first would answer with the old identifiers.
    void RequestProducts(const std::vector<std::string>& identifiers, ProductsRequestDelegate* delegate) override
    {
        Load();
        if (!delegate)
            return;
        const uint64_t token = ++m_requestToken;
        m_requests[delegate] = token;
        const uint64_t generation = m_generation;
        shell::MainQueue::Async([this, identifiers, delegate, token, generation] {
            if (generation != m_generation)
                return;
            auto request = m_requests.find(delegate);
            if (request == m_requests.end() || request->second != token)
                return;
            // Erased before the delegate is called, so that a new request made from within
            // ReceivedProducts is not lost.
            m_requests.erase(request);
            std::vector<Product> products;
            std::vector<std::string> invalid;
            PriceLocale locale;
            const bool knownLocale = FindPriceLocale(g_settings.locale, locale);
            for (const std::string& identifier : identifiers) {
                const SandboxProduct* known = Find(identifier);
                int64_t minor = 0;
                // An unknown locale, an unknown product and a missing price all make the
                // identifier invalid; none of them leads to RequestFailed.
                if (!knownLocale || !known || !known->prices.count(g_settings.locale) ||
                    !ParsePriceText(known->prices.at(g_settings.locale), locale, minor)) {
                    invalid.push_back(identifier);
                    continue;
                }
                Product product;
                product.identifier = identifier;
                product.localizedTitle = known->title;
                product.priceMinorUnits = minor;
                product.priceLocale = locale;
                products.push_back(product);
            }
            delegate->ReceivedProducts(products, invalid);
        });
    }

    // Erasing the entry is enough: the callback already posted finds no token and does not touch
    // the delegate, which may be gone by then.
    void CancelProductsRequest(ProductsRequestDelegate* delegate) override { m_requests.erase(delegate); }

    std::string AskedText() const { return m_box ? m_box->text : std::string(); }

    // Settles the question on screen, for the box's buttons and for SandboxAnswerAsked alike.
    // False, with nothing changed, when no box is up.
    bool AnswerAsked(bool buy)
    {
        if (!m_box || m_asks.empty())
            return false;
        Decide(buy ? SandboxAnswer::Accept : SandboxAnswer::Refuse);
        return true;
    }

    // Returns to the state before the first Load and leaves the files alone. The box is dismissed
    // before it is destroyed, because PresentTextScreen was given a plain pointer to it.
    void Reset()
    {
        if (m_box)
            shell::DismissTextScreen(m_box.get());
        m_box.reset();
        m_asks.clear();
        m_observers.clear();
        m_requests.clear();
        m_queue = SandboxQueue();
        m_products.clear();
        m_loaded = false;
        m_queueWritable = false;
        // Callbacks already posted hold the old number and return when they see another, so none
        // acts on the new state.
        ++m_generation;
    }

private:
    // The transaction is named by identifier and not by pointer, since elements of m_queue.pending
    // move when others are added or erased.
    struct Ask {
        std::string transaction;
        std::string text;
    };

    bool IsObserver(TransactionObserver* observer) const
    {
        for (TransactionObserver* known : m_observers)
            if (known == observer)
                return true;
        return false;
    }

    void Load()
    {
        if (m_loaded)
            return;
        // Set before reading, so a file that fails is not tried again until Reset. A bad store
        // file leaves nothing for sale, but the queue is still read.
        m_loaded = true;
        std::string text;
        std::string error;
        if (!g_settings.storeFile.empty()) {
            if (!ReadSmallFile(g_settings.storeFile, text, false, &error) || !ParseStoreFile(text, m_products, &error))
                std::fprintf(stderr, "store sandbox: %s; nothing is for sale\n", error.c_str());
        }
        m_queueWritable = !g_settings.queueFile.empty();
        if (m_queueWritable) {
            struct stat info {};
            // A queue file that does not exist yet is normal: the queue starts empty and can be
            // saved. One that exists but cannot be used turns saving off, since a save would
            // replace its transactions with those of this run.
            if (::stat(g_settings.queueFile.c_str(), &info) == 0) {
                if (!ReadSmallFile(g_settings.queueFile, text, true, &error) ||
                    !ParseQueueFile(text, m_queue, &error)) {
                    std::fprintf(stderr, "store sandbox: %s; the file is kept and nothing is stored this run\n",
                                 error.c_str());
                    m_queueWritable = false;
                }
            }
        }
    }

    // Writes the whole queue with its history and counter. When the write fails the change stays
    // in memory and a line is printed; callers are not told.
    void Save()
    {
        if (!m_queueWritable)
            return;
        SandboxQueue kept = m_queue;
        // A payment not yet decided is not kept: the buyer never paid.
        std::erase_if(kept.pending,
                      [](const Transaction& t) { return t.state == TransactionState::Purchasing; });
        if (!shell::ReplacePrivateFile(g_settings.queueFile, WriteQueueFile(kept)))
            std::fprintf(stderr, "store sandbox: cannot write %s\n", g_settings.queueFile.c_str());
    }

    const SandboxProduct* Find(const std::string& identifier) const
    {
        for (const SandboxProduct& product : m_products)
            if (product.identifier == identifier)
                return &product;
        return nullptr;
    }

    // Gives "sandbox.7" when nextNumber is 7 and leaves 8. The counter is saved with the queue, so
    // a later run goes on from there. ParseQueueFile admits at most 2^52, which has 16 digits;
    // with the 8 characters of "sandbox." that fits the 32 bytes.
    std::string NewTransactionIdentifier()
    {
        char text[32];
        std::snprintf(text, sizeof text, "sandbox.%lld", static_cast<long long>(m_queue.nextNumber++));
        return text;
    }

    static std::string MakeReceipt(const std::string& transaction, const std::string& product)
    {
        const json receipt = {{"environment", "Sandbox"},
                              {"transaction-id", transaction},
                              {"product-id", product},
                              {"purchase-date", static_cast<int64_t>(std::time(nullptr))}};
        return receipt.dump();
    }

    // Walks a copy, because an observer may add or remove observers during the call, which would
    // invalidate iterators into m_observers. IsObserver then skips one that was removed by an
    // observer called before it.
    void Report(const std::vector<Transaction>& transactions)
    {
        for (TransactionObserver* observer : std::vector<TransactionObserver*>(m_observers))
            if (IsObserver(observer))
                observer->UpdatedTransactions(transactions);
    }

    // Asks the front question, which stays in m_asks until Decide removes it. With a fixed answer
    // no box appears and Decide runs on a later turn, so AddPayment returns before the result is
    // reported.
    void AskNext()
    {
        if (m_asks.empty())
            return;
        if (g_settings.answer != SandboxAnswer::Ask) {
            const uint64_t generation = m_generation;
            shell::MainQueue::Async([this, generation] {
                if (generation == m_generation && !m_asks.empty())
                    Decide(g_settings.answer);
            });
            return;
        }
        m_box = std::make_unique<shell::TextScreen>();
        m_box->text = m_asks.front().text;
        m_box->background = {0.1f, 0.1f, 0.2f, 1.0f};
        shell::Button buy;
        buy.title = "Buy";
        buy.action = [this] { AnswerAsked(true); };
        shell::Button cancel;
        cancel.title = "Cancel";
        cancel.action = [this] { AnswerAsked(false); };
        m_box->buttons = {buy, cancel};
        m_box->closable = false;
        shell::PresentTextScreen(m_box.get());
    }

    // Needs a question in m_asks, which both callers check. Accept gives Purchased with a receipt,
    // Refuse gives Failed with kErrorPaymentCancelled, and Fail gives Failed with kErrorUnknown.
    void Decide(SandboxAnswer answer)
    {
        if (m_box) {
            shell::DismissTextScreen(m_box.get());
            m_box.reset();
        }
        const Ask ask = m_asks.front();
        m_asks.pop_front();
        for (Transaction& transaction : m_queue.pending) {
            if (transaction.identifier != ask.transaction)
                continue;
            if (answer == SandboxAnswer::Accept) {
                transaction.state = TransactionState::Purchased;
                transaction.receipt = MakeReceipt(transaction.identifier, transaction.productIdentifier);
            } else {
                transaction.state = TransactionState::Failed;
                transaction.errorCode = answer == SandboxAnswer::Refuse ? kErrorPaymentCancelled : kErrorUnknown;
            }
            // Saved before it is reported, so that with a queue file the purchase is on file when
            // an observer acts on it.
            Save();
            // An observer may call FinishTransaction at once, which erases the element
            // `transaction` refers to. The copy stays valid, and the break ends the loop before
            // the changed vector is walked further.
            const Transaction changed = transaction;
            Report({changed});
            break;
        }
        AskNext();
    }

    std::vector<TransactionObserver*> m_observers;
    std::map<ProductsRequestDelegate*, uint64_t> m_requests;
    // Not set back by Reset, so a token is not used twice.
    uint64_t m_requestToken = 0;
    uint64_t m_generation = 0;
    SandboxQueue m_queue;
    std::vector<SandboxProduct> m_products;
    std::deque<Ask> m_asks;
    std::unique_ptr<shell::TextScreen> m_box;
    bool m_loaded = false;
    // False without a queue file, or with one that could not be read; Save then does nothing.
    bool m_queueWritable = false;
};

Sandbox& TheSandbox()
{
    static Sandbox sandbox;
    return sandbox;
}

// Borrowed; null means the sandbox. A store set here must be replaced before it is destroyed.
Store* g_store = nullptr;

} // namespace

Store& DefaultStore()
{
    return g_store ? *g_store : TheSandbox();
}

void SetStore(Store* store)
{
    g_store = store;
}

// Drops what was loaded under the old settings, observers and open requests included. Observers
// must be added again; the new files are read at the next use.
void SetSandboxSettings(const SandboxSettings& settings)
{
    g_settings = settings;
    TheSandbox().Reset();
}

const SandboxSettings& GetSandboxSettings()
{
    return g_settings;
}

void ResetSandboxForTesting()
{
    TheSandbox().Reset();
}

std::string SandboxAskedText()
{
    return TheSandbox().AskedText();
}

bool SandboxAnswerAsked(bool buy)
{
    return TheSandbox().AnswerAsked(buy);
}

// Accepts 1 to 255 ASCII letters, digits, dots, underscores and hyphens. Comparing ranges keeps
// the result independent of the C locale, unlike isalnum.
bool IsPlainProductIdentifier(const std::string& identifier)
{
    if (identifier.empty() || identifier.size() > 255)
        return false;
    for (const char c : identifier) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '_' || c == '-';
        if (!plain)
            return false;
    }
    return true;
}

// Reads an amount written with a dot, whatever separator the locale displays. In en_US "4.99"
// gives 4 * 100 + 99 = 499; in ja_JP, which has no fraction digits, "600" gives 600 and "600.5" is
// refused. Signs, spaces, grouping and a text without a digit are refused too.
bool ParsePriceText(const std::string& text, const PriceLocale& locale, int64_t& outMinorUnits)
{
    int64_t whole = 0;
    int64_t fraction = 0;
    int32_t fractionDigits = 0;
    bool seenDot = false;
    bool seenDigit = false;
    for (const char c : text) {
        if (c == '.' && !seenDot) {
            seenDot = true;
            continue;
        }
        if (c < '0' || c > '9')
            return false;
        seenDigit = true;
        if (seenDot) {
            if (++fractionDigits > locale.fractionDigits)
                return false;
            fraction = fraction * 10 + (c - '0');
        } else {
            whole = whole * 10 + (c - '0');
            // Checked after each digit, so `whole` cannot overflow however long the text is.
            if (whole > 1000000000)
                return false;
        }
    }
    if (!seenDigit)
        return false;
    int64_t scale = 1;
    for (int32_t i = 0; i < locale.fractionDigits; ++i)
        scale *= 10;
    // Fills up missing fraction digits: for "4.9" in en_US one round turns 9 into 90, and the
    // result is 490.
    for (int32_t i = fractionDigits; i < locale.fractionDigits; ++i)
        fraction *= 10;
    outMinorUnits = whole * scale + fraction;
    return true;
}

// Lays the "store" member over the values already in `out`: an absent member keeps its value, and
// without "store" the call succeeds and changes nothing. Members with other names are ignored.
bool ParseSandboxSettings(const std::string& text, SandboxSettings& out, std::string* error)
{
    const json root = json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        if (error)
            *error = "the online settings are not a JSON object";
        return false;
    }
    SandboxSettings settings = out;
    const auto store = root.find("store");
    if (store == root.end())
        return true;
    if (!store->is_object()) {
        if (error)
            *error = "\"store\" is not an object";
        return false;
    }
    // One pass checks the type of all text members, so the reads below can call get without the
    // risk of an exception.
    for (const char* key : {"file", "locale", "queueFile", "keychainFile", "answer"}) {
        const auto member = store->find(key);
        if (member != store->end() && !member->is_string()) {
            if (error)
                *error = std::string("\"store\": \"") + key + "\" is not a text";
            return false;
        }
    }
    if (const auto member = store->find("file"); member != store->end())
        settings.storeFile = member->get<std::string>();
    if (const auto member = store->find("queueFile"); member != store->end())
        settings.queueFile = member->get<std::string>();
    if (const auto member = store->find("keychainFile"); member != store->end())
        settings.keychainFile = member->get<std::string>();
    if (const auto member = store->find("locale"); member != store->end()) {
        PriceLocale locale;
        if (!FindPriceLocale(member->get<std::string>(), locale)) {
            if (error)
                *error = "\"store\": unknown locale";
            return false;
        }
        settings.locale = member->get<std::string>();
    }
    if (const auto member = store->find("answer"); member != store->end()) {
        const std::string answer = member->get<std::string>();
        if (answer == "ask")
            settings.answer = SandboxAnswer::Ask;
        else if (answer == "accept")
            settings.answer = SandboxAnswer::Accept;
        else if (answer == "refuse")
            settings.answer = SandboxAnswer::Refuse;
        else if (answer == "fail")
            settings.answer = SandboxAnswer::Fail;
        else {
            if (error)
                *error = "\"store\": \"answer\" is none of ask, accept, refuse, fail";
            return false;
        }
    }
    if (const auto member = store->find("canMakePayments"); member != store->end()) {
        if (!member->is_boolean()) {
            if (error)
                *error = "\"store\": \"canMakePayments\" is not true or false";
            return false;
        }
        settings.canMakePayments = member->get<bool>();
    }
    out = settings;
    return true;
}

// One bad product refuses the whole file. A product may lack the price of a locale; it is then
// valid but cannot be bought there.
bool ParseStoreFile(const std::string& text, std::vector<SandboxProduct>& out, std::string* error)
{
    const json root = json::parse(text, nullptr, false);
    const auto fail = [error](const std::string& why) {
        if (error)
            *error = "store file: " + why;
        return false;
    };
    if (root.is_discarded() || !root.is_object())
        return fail("not a JSON object");
    const auto products = root.find("products");
    if (products == root.end() || !products->is_array())
        return fail("no \"products\" array");
    std::vector<SandboxProduct> parsed;
    for (const json& entry : *products) {
        if (!entry.is_object())
            return fail("a product is not an object");
        const auto id = entry.find("id");
        const auto title = entry.find("title");
        if (id == entry.end() || !id->is_string() || title == entry.end() || !title->is_string())
            return fail("a product lacks its \"id\" or \"title\"");
        SandboxProduct product;
        product.identifier = id->get<std::string>();
        product.title = title->get<std::string>();
        if (!IsPlainProductIdentifier(product.identifier) || product.title.empty() || product.title.size() > 200)
            return fail("a product's \"id\" or \"title\" is not valid");
        // Find stops at the first match, so a second product with the same identifier could not be
        // reached.
        for (const SandboxProduct& known : parsed)
            if (known.identifier == product.identifier)
                return fail("\"" + product.identifier + "\" is listed twice");
        if (const auto consumable = entry.find("consumable"); consumable != entry.end()) {
            if (!consumable->is_boolean())
                return fail("\"consumable\" is not true or false");
            product.consumable = consumable->get<bool>();
        }
        const auto prices = entry.find("prices");
        if (prices == entry.end() || !prices->is_object())
            return fail("\"" + product.identifier + "\" has no \"prices\" object");
        for (const auto& [localeName, price] : prices->items()) {
            PriceLocale locale;
            int64_t minor = 0;
            if (!FindPriceLocale(localeName, locale))
                return fail("unknown locale \"" + localeName + "\"");
            if (!price.is_string() || !ParsePriceText(price.get<std::string>(), locale, minor))
                return fail("a price of \"" + product.identifier + "\" is not an amount");
            product.prices[localeName] = price.get<std::string>();
        }
        parsed.push_back(std::move(product));
    }
    out = std::move(parsed);
    return true;
}

// One bad entry refuses the whole file; Load then turns saving off instead of going on with part
// of the transactions.
bool ParseQueueFile(const std::string& text, SandboxQueue& out, std::string* error)
{
    const json root = json::parse(text, nullptr, false);
    const auto fail = [error](const std::string& why) {
        if (error)
            *error = "store queue file: " + why;
        return false;
    };
    if (root.is_discarded() || !root.is_object())
        return fail("not a JSON object");
    SandboxQueue queue;
    const auto next = root.find("next");
    const auto pending = root.find("pending");
    const auto history = root.find("history");
    if (next == root.end() || !next->is_number_integer() || pending == root.end() || !pending->is_array() ||
        history == root.end() || !history->is_array())
        return fail("\"next\", \"pending\" or \"history\" missing");
    queue.nextNumber = next->get<int64_t>();
    // The bound lies far below the largest int64_t, so counting on from a stored number does not
    // overflow.
    if (queue.nextNumber < 0 || queue.nextNumber > (int64_t{1} << 52))
        return fail("\"next\" out of range");
    for (const json& entry : *pending) {
        Transaction transaction;
        if (!TransactionFromJson(entry, transaction))
            return fail("a pending transaction is not valid");
        queue.pending.push_back(std::move(transaction));
    }
    for (const json& entry : *history) {
        // contains comes before [], because [] with a missing key on a const object is undefined
        // behaviour.
        if (!entry.is_object() || !entry.contains("id") || !entry.contains("product") || !entry["id"].is_string() ||
            !entry["product"].is_string())
            return fail("a purchase of the history is not valid");
        const std::string id = entry["id"].get<std::string>();
        const std::string product = entry["product"].get<std::string>();
        if (!IsPlainTransactionIdentifier(id) || !IsPlainProductIdentifier(product))
            return fail("a purchase of the history is not valid");
        queue.history.emplace_back(id, product);
    }
    out = std::move(queue);
    return true;
}

// Writes all it is given; Save has already taken out the undecided payments, which ParseQueueFile
// would refuse.
std::string WriteQueueFile(const SandboxQueue& queue)
{
    json pending = json::array();
    for (const Transaction& transaction : queue.pending)
        pending.push_back(TransactionToJson(transaction));
    json history = json::array();
    for (const auto& [id, product] : queue.history)
        history.push_back({{"id", id}, {"product", product}});
    return json{{"next", queue.nextNumber}, {"pending", pending}, {"history", history}}.dump();
}

// ---- The keychain.

namespace {

// A file with another number is refused, not converted.
constexpr int64_t kKeychainVersion = 1;

// The keychain of a run without a keychain file.
std::vector<KeychainItem> g_memoryKeychain;

// The items of the keychain; false with the reason when its file is there
// but unusable (it is then left as it is).
bool LoadKeychain(std::vector<KeychainItem>& out, std::string* error)
{
    const std::string& path = g_settings.keychainFile;
    if (path.empty()) {
        out = g_memoryKeychain;
        return true;
    }
    struct stat info {};
    // No file yet counts as an empty keychain and not as a failure, so the first KeychainStore can
    // go on to write one.
    if (::stat(path.c_str(), &info) != 0) {
        out.clear();
        return true;
    }
    std::string text;
    std::string reason;
    if (!ReadSmallFile(path, text, true, &reason) || !ParseKeychainFile(text, out, &reason)) {
        std::fprintf(stderr, "store sandbox: keychain %s is unusable (%s); it reads as empty and is kept as it is\n",
                     path.c_str(), reason.c_str());
        if (error)
            *error = "the keychain cannot be read: " + reason;
        out.clear();
        return false;
    }
    return true;
}

// Replaces the whole keychain, so `items` must be the full list from LoadKeychain with the change
// made; what is missing from it is lost.
bool SaveKeychain(const std::vector<KeychainItem>& items, std::string* error)
{
    const std::string& path = g_settings.keychainFile;
    if (path.empty()) {
        g_memoryKeychain = items;
        return true;
    }
    const std::string text = WriteKeychainFile(items);
    // An empty text means that WriteKeychainFile failed. The size limit is the one for reading: a
    // larger file could be written but would be refused at the next load, and all its items with
    // it.
    if (text.empty() || text.size() > kMaxSandboxFileBytes) {
        if (error)
            *error = "the keychain would not be readable (a text that is not UTF-8, or too large)";
        return false;
    }
    if (!shell::ReplacePrivateFile(path, text)) {
        if (error)
            *error = "cannot write the keychain " + path;
        return false;
    }
    return true;
}

std::vector<KeychainItem>::iterator FindItem(std::vector<KeychainItem>& items, const std::string& service,
                                             const std::string& account)
{
    for (auto it = items.begin(); it != items.end(); ++it)
        if (it->service == service && it->account == account)
            return it;
    return items.end();
}

} // namespace

// Loads, changes one item and saves all. Stopping when the load fails is what keeps an unusable
// file from being replaced by a list with just the new item.
bool KeychainStore(const std::string& service, const std::string& account, const std::string& password,
                   std::string* error)
{
    std::vector<KeychainItem> items;
    if (!LoadKeychain(items, error))
        return false;
    if (const auto it = FindItem(items, service, account); it != items.end())
        it->password = password;
    else
        items.push_back({service, account, password});
    return SaveKeychain(items, error);
}

bool KeychainRead(const std::string& service, const std::string& account, std::optional<std::string>& out,
                  std::string* error)
{
    // Cleared first, so that an old value is not taken for the answer when the load fails. True
    // with an empty `out` means that there is no such item.
    out.reset();
    std::vector<KeychainItem> items;
    if (!LoadKeychain(items, error))
        return false;
    if (const auto it = FindItem(items, service, account); it != items.end())
        out = it->password;
    return true;
}

bool KeychainDelete(const std::string& service, const std::string& account, std::string* error)
{
    std::vector<KeychainItem> items;
    if (!LoadKeychain(items, error))
        return false;
    const auto it = FindItem(items, service, account);
    // Nothing changed, so the file is not rewritten.
    if (it == items.end())
        return true;
    items.erase(it);
    return SaveKeychain(items, error);
}

// The reasons are fixed texts that quote nothing from the file, because LoadKeychain prints them
// and an item holds a password.
bool ParseKeychainFile(const std::string& text, std::vector<KeychainItem>& out, std::string* error)
{
    const auto fail = [error](const char* reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (text.size() > kMaxSandboxFileBytes)
        return fail("the keychain file is too large");
    const json root = json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object())
        return fail("the keychain file is not a JSON object");
    const auto version = root.find("keychain");
    if (version == root.end() || !version->is_number_integer() || version->get<int64_t>() != kKeychainVersion)
        return fail("the keychain file has no known \"keychain\" version");
    const auto list = root.find("items");
    if (list == root.end() || !list->is_array())
        return fail("the keychain file has no \"items\" array");
    std::vector<KeychainItem> items;
    for (const json& entry : *list) {
        // A size of three, with the three names found below, means an item has exactly these
        // members: an extra one is refused like a missing one.
        if (!entry.is_object() || entry.size() != 3)
            return fail("a keychain item is not an object of service, account and password");
        KeychainItem item;
        const char* names[3] = {"service", "account", "password"};
        std::string* fields[3] = {&item.service, &item.account, &item.password};
        for (int i = 0; i < 3; ++i) {
            const auto member = entry.find(names[i]);
            if (member == entry.end() || !member->is_string())
                return fail("a keychain item is not an object of service, account and password");
            *fields[i] = member->get<std::string>();
        }
        // FindItem stops at the first match, so the password of a repeated pair would depend on
        // the order in the file.
        if (FindItem(items, item.service, item.account) != items.end())
            return fail("a keychain item repeats");
        items.push_back(std::move(item));
    }
    out = std::move(items);
    return true;
}

std::string WriteKeychainFile(const std::vector<KeychainItem>& items)
{
    json list = json::array();
    for (const KeychainItem& item : items)
        list.push_back({{"service", item.service}, {"account", item.account}, {"password", item.password}});
    // The failure becomes an empty text, which a successful dump does not give even without items.
    // SaveKeychain then writes nothing and the old file stays.
    try {
        return json{{"keychain", kKeychainVersion}, {"items", list}}.dump();
    } catch (const json::exception&) {
        // Text that is not UTF-8 cannot be written as JSON.
        return {};
    }
}

// Clears just the list used without a keychain file; a file is left alone, and resetting the
// sandbox does not clear this list.
void ResetKeychainForTesting()
{
    g_memoryKeychain.clear();
}

} // namespace platform::store

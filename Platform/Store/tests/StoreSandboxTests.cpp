/*
 * Runs the sandbox store through its own calls, with the catalogue and the transaction queue kept
 * as real files in a temporary directory. Store replies are recorded by small observers, and a
 * test has to run the main queue before it looks at what they saw. The fixture writes the
 * catalogue, applies the settings and resets the sandbox after each test, so no purchase leaks
 * into the next one. Restarting within a test keeps only the files, which shows what the store
 * saves. Price formatting and the two parsers are tested without the fixture.
 */
#include "MainQueue.h"
#include "StoreSandbox.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

namespace {

using namespace platform::store;
using platform::shell::MainQueue;

// The tests lean on the gaps here: the hat has no de_DE price, so it is invalid in that locale,
// and it is not marked consumable, so it can be restored.
constexpr const char* kStoreFile = R"({"products":[
 {"id":"com.test.gems","title":"Gem pack","consumable":true,"prices":{"en_US":"0.99","de_DE":"1.09","ja_JP":"120"}},
 {"id":"com.test.hat","title":"Hat","prices":{"en_US":"1.99"}}]})";

// Keeps each delivery in order of arrival, so one purchase shows up as two entries, first
// Purchasing and then its outcome.
struct Recorder : TransactionObserver {
    std::vector<Transaction> seen;
    int32_t restoresFinished = 0;
    void UpdatedTransactions(const std::vector<Transaction>& transactions) override
    {
        seen.insert(seen.end(), transactions.begin(), transactions.end());
    }
    void RestoreFailed(int32_t) override {}
    void RestoreFinished() override { ++restoresFinished; }
};

struct Prices : ProductsRequestDelegate {
    std::vector<Product> products;
    std::vector<std::string> invalid;
    void ReceivedProducts(const std::vector<Product>& p, const std::vector<std::string>& i) override
    {
        // Each reply replaces the one before. A failed request leaves both lists empty, which the
        // size check in the test then catches.
        products = p;
        invalid = i;
    }
    void RequestFailed(int32_t) override {}
};

class SandboxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The unnamed stream is closed at the end of this statement, so the catalogue is fully on
        // disk before the settings that name it are applied.
        std::ofstream(dir.Str() + "/store.json") << kStoreFile;
        settings.storeFile = dir.Str() + "/store.json";
        settings.queueFile = dir.Str() + "/queue.json";
        settings.answer = SandboxAnswer::Accept;
        SetSandboxSettings(settings);
        MainQueue::Clear();
    }
    void TearDown() override
    {
        // Tests leave their observer registered, so the reset happens here, while observer and dir
        // still exist; gtest destroys them after TearDown.
        ResetSandboxForTesting();
        MainQueue::Clear();
    }
    // A new run: the sandbox forgets everything but its files.
    void Restart()
    {
        // The test must add the observer again itself, as a freshly started program would.
        DefaultStore().RemoveObserver(&observer);
        SetSandboxSettings(settings);
        MainQueue::Clear();
        // Counts after a restart cover the new run alone. restoresFinished is not reset.
        observer.seen.clear();
    }
    void Run()
    {
        // Several passes give work posted by a callback its turn too, and the fixed count keeps
        // the loop from going on for as long as work is posted.
        for (int i = 0; i < 4; ++i)
            MainQueue::RunPending();
    }

    tavtest::TempDir dir;
    SandboxSettings settings;
    Recorder observer;
};

TEST(PriceFormat, LocalesWriteTheirPatternAndACodeReplacesTheSign)
{
    struct Case {
        const char* locale;
        int64_t minor;
        bool code;
        const char* expected;
    };
    // Amounts are in minor units, and the locale sets the decimals: 99 is 0.99 in en_US, while
    // 1200 in ja_JP is 1,200. The last string is split because the hex escape would otherwise
    // swallow the digits 120.
    const Case cases[] = {
        {"en_US", 99, true, " USD 0.99"},
        {"en_US", 123456, false, "$1,234.56"},
        {"de_DE", 109, true, "1,09  EUR "},
        {"ja_JP", 1200, true, " JPY 1,200"},
        {"ja_JP", 120, false, "\xC2\xA5" "120"},
    };
    for (const Case& c : cases) {
        PriceLocale locale;
        ASSERT_TRUE(FindPriceLocale(c.locale, locale)) << c.locale;
        // The padding shows up in the expected text: de_DE has a space of its own before the sign,
        // so "1,09" is followed by two spaces.
        const std::string code = " " + locale.currencyCode + " ";
        EXPECT_EQ(FormatPrice(c.minor, locale, c.code ? &code : nullptr), c.expected) << c.locale;
    }
    PriceLocale none;
    EXPECT_FALSE(FindPriceLocale("xx_XX", none));
}

TEST(StoreFile, BadFilesAreRefusedAndChangeNothing)
{
    // Each text breaks one rule, in order: JSON syntax, products as an array, the characters of an
    // id, no negative price, no more than two decimals for en_US, a known locale, unique ids and a
    // boolean consumable.
    const char* bad[] = {
        "not json",
        R"({"products":{}})",
        R"({"products":[{"id":"a b","title":"x","prices":{}}]})",
        R"({"products":[{"id":"a","title":"x","prices":{"en_US":"-1"}}]})",
        R"({"products":[{"id":"a","title":"x","prices":{"en_US":"0.999"}}]})",
        R"({"products":[{"id":"a","title":"x","prices":{"zz_ZZ":"1"}}]})",
        R"({"products":[{"id":"a","title":"x","prices":{}},{"id":"a","title":"y","prices":{}}]})",
        R"({"products":[{"id":"a","title":"x","consumable":1,"prices":{}}]})",
    };
    for (const char* text : bad) {
        // One placeholder goes in, so a parser that cleared the list or appended to it before
        // failing would change the size.
        std::vector<SandboxProduct> products(1);
        std::string error;
        EXPECT_FALSE(ParseStoreFile(text, products, &error)) << text;
        EXPECT_EQ(products.size(), 1u);
        EXPECT_FALSE(error.empty());
    }
}

TEST_F(SandboxTest, PricesComeInTheSandboxLocaleAndUnknownProductsAreInvalid)
{
    settings.locale = "de_DE";
    SetSandboxSettings(settings);
    Prices prices;
    DefaultStore().RequestProducts({"com.test.gems", "com.test.hat", "com.test.none"}, &prices);
    // The delegate is a local passed by pointer, so the reply has to arrive before this test
    // returns.
    Run();
    ASSERT_EQ(prices.products.size(), 1u);
    EXPECT_EQ(prices.products[0].identifier, "com.test.gems");
    EXPECT_EQ(prices.products[0].priceMinorUnits, 109);
    EXPECT_EQ(prices.products[0].priceLocale.currencyCode, "EUR");
    // The comparison includes order: invalid ids come back in the order they were requested.
    EXPECT_EQ(prices.invalid, (std::vector<std::string>{"com.test.hat", "com.test.none"}));
}

TEST_F(SandboxTest, TheBuyerIsAskedAndACancelIsErrorTwo)
{
    settings.answer = SandboxAnswer::Ask;
    SetSandboxSettings(settings);
    DefaultStore().AddObserver(&observer);
    DefaultStore().AddPayment("com.test.gems");
    Run();
    EXPECT_EQ(SandboxAskedText(), "Buy Gem pack for $0.99?");
    ASSERT_TRUE(SandboxAnswerAsked(false));
    // The queue is not run after the answer, so the failure must reach the observer within
    // SandboxAnswerAsked itself.
    ASSERT_EQ(observer.seen.size(), 2u);
    EXPECT_EQ(observer.seen[0].state, TransactionState::Purchasing);
    EXPECT_EQ(observer.seen[1].state, TransactionState::Failed);
    EXPECT_EQ(observer.seen[1].errorCode, kErrorPaymentCancelled);
    EXPECT_EQ(SandboxAskedText(), "");
}

TEST_F(SandboxTest, AnUnfinishedPurchaseComesBackAtTheNextStartFromAPrivateFile)
{
    DefaultStore().AddObserver(&observer);
    DefaultStore().AddPayment("com.test.gems");
    Run();
    ASSERT_EQ(observer.seen.size(), 2u);
    // A copy, because Restart empties the list that holds the original.
    const Transaction paid = observer.seen[1];
    EXPECT_EQ(paid.state, TransactionState::Purchased);
    EXPECT_FALSE(paid.receipt.empty());
    struct stat info {};
    ASSERT_EQ(::stat(settings.queueFile.c_str(), &info), 0);
    // The mask drops the file type bits, leaving read and write for the owner and nothing for
    // anyone else.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    Restart();
    DefaultStore().AddObserver(&observer);
    // The saved transaction counts as pending even before the queue has run and delivered it.
    EXPECT_EQ(DefaultStore().PendingTransactionCount(), 1u);
    Run();
    ASSERT_EQ(observer.seen.size(), 1u);
    EXPECT_EQ(observer.seen[0].identifier, paid.identifier);
    // Finishing is what takes the purchase out of the saved queue; the second restart proves it by
    // delivering nothing.
    DefaultStore().FinishTransaction(paid.identifier);

    Restart();
    DefaultStore().AddObserver(&observer);
    Run();
    EXPECT_TRUE(observer.seen.empty());
    EXPECT_EQ(DefaultStore().PendingTransactionCount(), 0u);
}

TEST_F(SandboxTest, RestoresGiveNonConsumablesOnlyUnderTheirOriginalPurchase)
{
    DefaultStore().AddObserver(&observer);
    DefaultStore().AddPayment("com.test.gems");
    DefaultStore().AddPayment("com.test.hat");
    Run();
    // Looping over a copy keeps the iteration valid even if finishing a transaction makes the
    // observer append to seen.
    for (const Transaction& t : std::vector<Transaction>(observer.seen))
        if (t.state == TransactionState::Purchased)
            DefaultStore().FinishTransaction(t.identifier);
    std::string hatTransaction;
    for (const Transaction& t : observer.seen)
        if (t.state == TransactionState::Purchased && t.productIdentifier == "com.test.hat")
            hatTransaction = t.identifier;
    observer.seen.clear();
    DefaultStore().RestoreCompletedTransactions();
    Run();
    // Both purchases were finished, but the gems are consumable, so only the hat returns.
    ASSERT_EQ(observer.seen.size(), 1u);
    EXPECT_EQ(observer.seen[0].state, TransactionState::Restored);
    ASSERT_TRUE(observer.seen[0].original);
    EXPECT_EQ(observer.seen[0].original->identifier, hatTransaction);
    EXPECT_EQ(observer.seen[0].original->productIdentifier, "com.test.hat");
    EXPECT_EQ(observer.restoresFinished, 1);
}

TEST_F(SandboxTest, AQueueFileOpenToOthersIsLeftAloneAndNotOverwritten)
{
    const std::string text = R"({"next":5,"pending":[],"history":[]})";
    std::ofstream(settings.queueFile) << text;
    ::chmod(settings.queueFile.c_str(), 0644);
    // SetUp applied these settings before the file existed, so they are applied again now that it
    // is there with its wider mode.
    SetSandboxSettings(settings);
    DefaultStore().AddObserver(&observer);
    DefaultStore().AddPayment("com.test.gems");
    Run();
    std::ifstream file(settings.queueFile);
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    const std::string after((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(after, text);
}

TEST(SandboxSettingsFile, ReadsTheStoreObjectAndRefusesBadValues)
{
    SandboxSettings settings;
    ASSERT_TRUE(ParseSandboxSettings(
        R"({"store":{"file":"/s.json","locale":"ja_JP","answer":"refuse","canMakePayments":false}})", settings,
        nullptr));
    EXPECT_EQ(settings.storeFile, "/s.json");
    EXPECT_EQ(settings.locale, "ja_JP");
    EXPECT_EQ(settings.answer, SandboxAnswer::Refuse);
    EXPECT_FALSE(settings.canMakePayments);
    for (const char* bad : {R"({"store":{"answer":"yes"}})", R"({"store":{"locale":"xx"}})",
                            R"({"store":{"file":1}})", R"({"store":[]})", "{"}) {
        // Starts from the good settings, so a refused text must leave the earlier store path in
        // place.
        SandboxSettings kept = settings;
        EXPECT_FALSE(ParseSandboxSettings(bad, kept, nullptr)) << bad;
        EXPECT_EQ(kept.storeFile, "/s.json");
    }
}

} // namespace

#include "FakeStore.h"
#include "Keychain.h"
#include "StoreSandbox.h"
#include "TavDictionary.h"
#include "TavFile.h"
#include "TavIAP.h"
#include "TavStoreManager.h"
#include "TempDir.h"
#include "UserDefaults.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <set>

namespace {

using platform::store::FakeStore;
using platform::store::kErrorPaymentCancelled;

constexpr const char* kGems = "com.test.gems";
constexpr const char* kHat = "com.test.hat";

struct RecordingListener : TavIAPListener {
    std::vector<std::string> lines;
    void OnLogEvent(const TavStringT& name, const TavDictionary& parameters) override
    {
        TavStringT text;
        TavDictionary::GetStringAtPath(&parameters, &text, "IAPTest", 0);
        lines.push_back(std::string(name.CStr()) + ":" + text.CStr());
    }
};

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

class IAPTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TavFile::SetDocumentsDirectory(dir.Str().c_str());
        platform::shell::UserDefaults::Standard().SetFolder(dir.Path());
        std::ofstream(dir.Str() + "/productlist.json")
            << R"({"Products":["com.test.hat"],"Consumables":["com.test.gems"]})";
        platform::store::SetStore(&store);
        platform::store::SetSandboxSettings({});
        platform::store::ResetKeychainForTesting();
        TavIAP::SetStateFilePathForTesting(nullptr);
        Start();
    }
    void TearDown() override
    {
        TavIAP::Deinitialise();
        TavIAP::SetStateFilePathForTesting(nullptr);
        platform::store::SetStore(nullptr);
        platform::store::SetSandboxSettings({});
        platform::store::ResetKeychainForTesting();
        platform::shell::UserDefaults::Standard().SetFolder({});
    }
    void Start()
    {
        TavIAP::InitialiseStoreManager();
        TavIAP::Initialise(TavStringT("DOCUMENTS:productlist.json"), TavStringT("test"));
        TavIAP::SetListener(&listener);
    }
    // The program stops and starts again: the store keeps what is not
    // finished and reports it again.
    void Restart()
    {
        TavIAP::Deinitialise();
        Start();
        store.Redeliver();
    }
    std::vector<TavIAPEvent> Drain()
    {
        std::vector<TavIAPEvent> events;
        TavIAPEvent event;
        while (TavIAP::RemoveEvent(event))
            events.push_back(event);
        return events;
    }
    std::string StateFile() const { return ReadFile(dir.Str() + "/ProductReceipt.dat"); }

    // A game that grants each transaction once, as the game's purchase
    // service does: its granted transactions are saved with the balance.
    struct Game {
        int32_t gems = 0;
        std::set<std::string> granted;
        void Frame()
        {
            TavIAPEvent event;
            while (TavIAP::RemoveEvent(event)) {
                TavIAPProductData data;
                if (!TavIAP::GetPurchase(event.purchaseId, data))
                    continue;
                if (event.type == TavIAPEvent::EVENT_PURCHASE_COMPLETED &&
                    granted.insert(data.transactionId.CStr()).second)
                    gems += 50;
                TavStringT product;
                TavIAP::ProcessReceipt(event.purchaseId, product);
            }
        }
    };

    tavtest::TempDir dir;
    FakeStore store;
    RecordingListener listener;
};

// ---- State file.

TEST_F(IAPTest, StateFileHoldsOnlyCompletedRecordsInItsExactText)
{
    EXPECT_TRUE(TavIAP::SaveProductPurchaseStateData());
    EXPECT_EQ(StateFile(), R"({"ProductReceipts":[ ]})");

    std::vector<TavIAPProductData> records(3);
    const int32_t states[] = {kTavIAPStateCompleted, kTavIAPStateFailed, kTavIAPStateCompleted};
    for (int32_t i = 0; i < 3; ++i) {
        records[i].productId.AssignCString(i == 1 ? kHat : kGems);
        records[i].purchaseId = i;
        records[i].state = states[i];
    }
    records[2].receiptData.AssignCString("%7B%7D");
    TavStringT text;
    TavIAP::WriteStateText(records, text);
    EXPECT_STREQ(text.CStr(), R"({"ProductReceipts":[{"productID": "com.test.gems", "receiptData": "", "receipt": 0, )"
                              R"("state": 6 },{"productID": "com.test.gems", "receiptData": "%7B%7D", "receipt": 2, )"
                              R"("state": 6 } ]})");
    struct stat info {};
    ASSERT_EQ(::stat((dir.Str() + "/ProductReceipt.dat").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(IAPTest, LoadedIdsContinueAndBadRecordsAreSkipped)
{
    TavIAP::Deinitialise();
    std::ofstream(dir.Str() + "/ProductReceipt.dat")
        << R"({"ProductReceipts":[{"productID":"a","receipt":3,"state":6,"extra":1},)"
           R"({"productID":"b","receipt":7,"state":6,"transactionID":"t7"},)"
           R"({"productID":"c","receipt":9,"state":1},{"productID":"d","receipt":3,"state":6},)"
           R"({"productID":"","receipt":11,"state":6},{"receipt":12,"state":6}]})";
    Start();
    EXPECT_EQ(TavIAP::GetPurchaseCount(), 2u);
    // Both completed records are offered to the game again.
    const std::vector<TavIAPEvent> events = Drain();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].purchaseId, 3);
    EXPECT_EQ(events[1].purchaseId, 7);
    EXPECT_EQ(events[1].type, TavIAPEvent::EVENT_PURCHASE_COMPLETED);
    EXPECT_EQ(TavIAP::PurchaseItem(TavStringT(kGems)), 8);
}

TEST_F(IAPTest, AnUnreadableStateFileIsLeftAsItIs)
{
    TavIAP::Deinitialise();
    const std::string bad = R"({"ProductReceipts":[{"productID":"a","receipt":3,"state":6})";
    std::ofstream(dir.Str() + "/ProductReceipt.dat") << bad;
    Start();
    EXPECT_EQ(TavIAP::GetPurchaseCount(), 0u);
    EXPECT_EQ(StateFile(), bad);
}

// ---- Records and events.

TEST_F(IAPTest, ACancelAfterAFailurePostsNoSecondEventForItsRecord)
{
    const int32_t id = TavIAP::PurchaseItem(TavStringT(kGems));
    ASSERT_EQ(id, 0);
    store.Deliver({FakeStore::Failed("t1", kGems, 0)});
    store.Deliver({FakeStore::Failed("t2", kGems, kErrorPaymentCancelled)});
    int32_t eventsOfRecord = 0;
    for (const TavIAPEvent& event : Drain())
        if (event.purchaseId == id) {
            ++eventsOfRecord;
            EXPECT_EQ(event.type, TavIAPEvent::EVENT_PURCHASE_STORE_FAILED);
        }
    EXPECT_EQ(eventsOfRecord, 1);
    TavIAPProductData data;
    ASSERT_TRUE(TavIAP::GetPurchase(id, data));
    EXPECT_EQ(data.state, kTavIAPStateFailed);
}

TEST_F(IAPTest, ACancelNeverMovesACompletedRecordBack)
{
    ASSERT_TRUE(TavIAP::GenerateNewCompletedPurchase(TavStringT(kGems), TavStringT("r"), TavStringT("t2")));
    Drain();
    TavIAP::AddNewEvent(TavIAPEvent::EVENT_PURCHASE_STORE_CANCELLED, 0);
    EXPECT_TRUE(Drain().empty());
    TavIAPProductData data;
    ASSERT_TRUE(TavIAP::GetPurchase(0, data));
    EXPECT_EQ(data.state, kTavIAPStateCompleted);
    EXPECT_NE(StateFile().find("\"transactionID\": \"t2\""), std::string::npos);
}

TEST_F(IAPTest, AFailureAfterACompletionIsQueuedButTheRecordStaysCompleted)
{
    ASSERT_TRUE(TavIAP::GenerateNewCompletedPurchase(TavStringT(kGems), TavStringT("r"), TavStringT("t1")));
    listener.lines.clear();
    TavIAP::AddNewEvent(TavIAPEvent::EVENT_PURCHASE_STORE_FAILED, 0);
    const std::vector<TavIAPEvent> events = Drain();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].type, TavIAPEvent::EVENT_PURCHASE_STORE_FAILED);
    TavIAPProductData data;
    ASSERT_TRUE(TavIAP::GetPurchase(0, data));
    EXPECT_EQ(data.state, kTavIAPStateCompleted);
    EXPECT_NE(std::find(listener.lines.begin(), listener.lines.end(),
                        "IAPTest:AddNewEvent EVENT_PURCHASE_STORE_FAILED state 6"),
              listener.lines.end());
}

TEST_F(IAPTest, ProcessReceiptHandsOverARecordOnce)
{
    TavIAP::GenerateNewFailedPurchase(TavStringT(kHat));
    ASSERT_TRUE(TavIAP::GenerateNewCompletedPurchase(TavStringT(kGems), TavStringT("r"), TavStringT("t1")));
    EXPECT_NE(StateFile().find("\"receipt\": 1"), std::string::npos);
    TavStringT product;
    ASSERT_TRUE(TavIAP::ProcessReceipt(0, product));
    EXPECT_STREQ(product.CStr(), kHat);
    EXPECT_FALSE(TavIAP::ProcessReceipt(0, product));
    ASSERT_TRUE(TavIAP::ProcessReceipt(1, product));
    EXPECT_STREQ(product.CStr(), kGems);
    EXPECT_EQ(StateFile(), R"({"ProductReceipts":[ ]})");
    // A running purchase is not handed over.
    const int32_t running = TavIAP::PurchaseItem(TavStringT(kGems));
    EXPECT_FALSE(TavIAP::ProcessReceipt(running, product));
}

TEST_F(IAPTest, LogLinesReachTheListenerOnlyAndNeverCarryTheReceipt)
{
    TavIAP::SetListener(nullptr);
    TavIAP::Log("before");
    TavIAP::SetListener(&listener);
    listener.lines.clear();
    TavIAP::PurchaseItem(TavStringT(kGems));
    store.Deliver({FakeStore::Purchased("t1", kGems, "SECRET-RECEIPT")});
    ASSERT_FALSE(listener.lines.empty());
    for (const std::string& line : listener.lines) {
        EXPECT_EQ(line.rfind("IAPTest:", 0), 0u);
        EXPECT_EQ(line.find("SECRET"), std::string::npos) << line;
        EXPECT_EQ(line.find("before"), std::string::npos);
    }
}

// ---- Store manager over the fake store.

TEST_F(IAPTest, ASecondPurchaseBeforeTheOutcomeIsRefusedAndTheFirstCompletes)
{
    const int32_t first = TavIAP::PurchaseItem(TavStringT(kGems));
    ASSERT_EQ(first, 0);
    // The store has not reported anything yet: the buy itself refuses.
    EXPECT_FALSE(TavStoreManager::SharedManager().BuyFeature(kHat, nullptr, nullptr, nullptr));
    EXPECT_EQ(TavIAP::PurchaseItem(TavStringT(kHat)), -1);
    EXPECT_EQ(TavIAP::GetPurchaseCount(), 1u);
    EXPECT_EQ(store.payments, (std::vector<std::string>{kGems}));
    store.Deliver({FakeStore::Purchased("t1", kGems)});
    const std::vector<TavIAPEvent> events = Drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].purchaseId, first);
    EXPECT_EQ(events[0].type, TavIAPEvent::EVENT_PURCHASE_COMPLETED);
    EXPECT_EQ(store.finished, (std::vector<std::string>{"t1"}));
}

TEST_F(IAPTest, ErrorTwoIsACancellation)
{
    const int32_t id = TavIAP::PurchaseItem(TavStringT(kGems));
    store.Deliver({FakeStore::Failed("t1", kGems, kErrorPaymentCancelled)});
    TavStoreManager& manager = TavStoreManager::SharedManager();
    EXPECT_EQ(manager.GetRecordedTransactionCount(TavStoreManager::kRecordedCancelled), 1);
    EXPECT_EQ(manager.GetRecordedTransactionForIndex(TavStoreManager::kRecordedCancelled, 0), kGems);
    EXPECT_EQ(manager.GetRecordedTransactionCount(TavStoreManager::kRecordedFailed), 0);
    const std::vector<TavIAPEvent> events = Drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].purchaseId, id);
    EXPECT_EQ(events[0].type, TavIAPEvent::EVENT_PURCHASE_STORE_CANCELLED);
    EXPECT_EQ(store.finished, (std::vector<std::string>{"t1"}));
}

TEST_F(IAPTest, AnotherProductsTransactionGetsItsOwnRecord)
{
    const int32_t running = TavIAP::PurchaseItem(TavStringT(kGems));
    store.Deliver({FakeStore::Purchased("old", kHat)});
    TavIAPProductData data;
    ASSERT_TRUE(TavIAP::GetPurchase(running, data));
    EXPECT_EQ(data.state, kTavIAPStatePurchasing);
    ASSERT_TRUE(TavIAP::GetPurchase(running + 1, data));
    EXPECT_STREQ(data.productId.CStr(), kHat);
    EXPECT_STREQ(data.transactionId.CStr(), "old");
    EXPECT_EQ(data.state, kTavIAPStateCompleted);
    // The running purchase is still the store's to answer.
    EXPECT_EQ(TavStoreManager::SharedManager().GetCurrentProductId(), kGems);
}

TEST_F(IAPTest, ARestoredTransactionCountsForItsOriginalPurchase)
{
    store.Deliver({FakeStore::Restored("r1", "ignored", "orig1", kHat),
                   FakeStore::Restored("r2", kGems, "orig2", kGems)});
    ASSERT_EQ(TavIAP::GetPurchaseCount(), 1u);
    TavIAPProductData data;
    ASSERT_TRUE(TavIAP::GetPurchase(0, data));
    EXPECT_STREQ(data.productId.CStr(), kHat);
    EXPECT_STREQ(data.transactionId.CStr(), "orig1");
    // The consumable is finished without a record: never restored.
    EXPECT_EQ(store.finished, (std::vector<std::string>{"r1", "r2"}));
    // Restored again: the original purchase is already recorded.
    store.Deliver({FakeStore::Restored("r3", kHat, "orig1", kHat)});
    EXPECT_EQ(TavIAP::GetPurchaseCount(), 1u);
}

TEST_F(IAPTest, PricesAreTheStoresWithTheCurrencyCodeAndAreKeptForTheNextRun)
{
    TavStringT price("unchanged");
    EXPECT_FALSE(TavIAP::GetLocalizedPrice(TavStringT(kGems), price));
    EXPECT_STREQ(price.CStr(), "unchanged");
    EXPECT_FALSE(TavIAP::HasAllProductPrices());
    ASSERT_EQ(store.requestedIdentifiers, (std::vector<std::string>{kGems, kHat}));
    platform::store::Product gems;
    gems.identifier = kGems;
    gems.priceMinorUnits = 99;
    platform::store::FindPriceLocale("en_US", gems.priceLocale);
    platform::store::Product hat = gems;
    hat.identifier = kHat;
    platform::store::FindPriceLocale("de_DE", hat.priceLocale);
    platform::store::Product stranger = gems;
    stranger.identifier = "com.other";
    store.AnswerProducts({gems, hat, stranger});
    ASSERT_TRUE(TavIAP::GetLocalizedPrice(TavStringT(kGems), price));
    EXPECT_STREQ(price.CStr(), " USD 0.99");
    ASSERT_TRUE(TavIAP::GetLocalizedPrice(TavStringT(kHat), price));
    EXPECT_STREQ(price.CStr(), "0,99  EUR ");
    EXPECT_FALSE(TavIAP::GetLocalizedPrice(TavStringT("com.other"), price));
    EXPECT_TRUE(TavIAP::HasAllProductPrices());
    // An empty reply keeps them; the next run knows them before its reply.
    store.AnswerProducts({});
    TavIAP::Deinitialise();
    Start();
    EXPECT_TRUE(TavIAP::HasAllProductPrices());
}

TEST_F(IAPTest, WithoutPaymentsAPurchaseIsCancelledAtOnce)
{
    store.canMakePayments = false;
    const int32_t id = TavIAP::PurchaseItem(TavStringT(kGems));
    ASSERT_EQ(id, 0);
    const std::vector<TavIAPEvent> events = Drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, TavIAPEvent::EVENT_PURCHASE_STORE_CANCELLED);
    EXPECT_TRUE(store.payments.empty());
}

TEST_F(IAPTest, ATransactionWithoutAUsableReceiptOrIdentifierIsLeftWithTheStore)
{
    TavIAP::PurchaseItem(TavStringT(kGems));
    store.Deliver({FakeStore::Purchased("t1", kGems, ""), FakeStore::Purchased("bad id", kGems),
                   FakeStore::Purchased("t3", "com.test.gems\"}", "r"),
                   FakeStore::Purchased("t4", kGems, std::string(TavStoreManager::kMaxReceiptBytes + 1, 'x'))});
    EXPECT_TRUE(Drain().empty());
    EXPECT_TRUE(store.finished.empty());
    EXPECT_EQ(store.queue.size(), 4u);
}

// ---- Crash safety.

TEST_F(IAPTest, AFailedStateWriteLeavesTheTransactionUnfinishedAndItIsGrantedOnce)
{
    Game game;
    TavIAP::SetStateFilePathForTesting("DOCUMENTS:missing/ProductReceipt.dat");
    TavIAP::PurchaseItem(TavStringT(kGems));
    store.Deliver({FakeStore::Purchased("t1", kGems)});
    EXPECT_TRUE(store.finished.empty());
    game.Frame();
    EXPECT_EQ(game.gems, 50);
    // The store keeps it: no new purchase this run.
    EXPECT_EQ(TavIAP::PurchaseItem(TavStringT(kGems)), -1);

    TavIAP::SetStateFilePathForTesting(nullptr);
    Restart();
    game.Frame();
    EXPECT_EQ(game.gems, 50);
    EXPECT_EQ(store.finished, (std::vector<std::string>{"t1"}));
    EXPECT_EQ(StateFile(), R"({"ProductReceipts":[ ]})");
}

TEST_F(IAPTest, ARunEndingBeforeTheGrantOffersThePurchaseAgainOnce)
{
    Game game;
    TavIAP::PurchaseItem(TavStringT(kGems));
    store.Deliver({FakeStore::Purchased("t1", kGems)});
    EXPECT_EQ(store.finished, (std::vector<std::string>{"t1"}));
    // The run ends before the game's frame.
    Restart();
    game.Frame();
    EXPECT_EQ(game.gems, 50);
    Restart();
    game.Frame();
    EXPECT_EQ(game.gems, 50);
}

TEST_F(IAPTest, ARunEndingBeforeTheStoreHeardOfTheRecordFinishesItWithoutASecondRecord)
{
    Game game;
    TavIAP::PurchaseItem(TavStringT(kGems));
    // The store reports it, the record is written, and the run ends before
    // the store is told: the store reports it again at the next start.
    store.Deliver({FakeStore::Purchased("t1", kGems)});
    store.queue.push_back(FakeStore::Purchased("t1", kGems));
    Restart();
    EXPECT_EQ(TavIAP::GetPurchaseCount(), 1u);
    game.Frame();
    EXPECT_EQ(game.gems, 50);
}

TEST_F(IAPTest, AnUntakenRecordIsStillThereAfterARestart)
{
    store.Deliver({FakeStore::Purchased("t9", "com.test.unknown")});
    Drain();
    Restart();
    TavIAPProductData data;
    ASSERT_TRUE(TavIAP::GetPurchase(0, data));
    EXPECT_STREQ(data.productId.CStr(), "com.test.unknown");
    EXPECT_STREQ(data.transactionId.CStr(), "t9");
    const std::vector<TavIAPEvent> events = Drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, TavIAPEvent::EVENT_PURCHASE_COMPLETED);
}

// ---- Keychain records.

TEST_F(IAPTest, APurchaseIsRememberedOnceInTheKeychain)
{
    TavStoreManager& manager = TavStoreManager::SharedManager();
    EXPECT_FALSE(TavStoreManager::IsFeaturePurchased(kHat));
    ASSERT_EQ(TavIAP::PurchaseItem(TavStringT(kHat)), 0);
    store.Deliver({FakeStore::Purchased("t1", kHat)});
    EXPECT_TRUE(TavStoreManager::IsFeaturePurchased(kHat));
    EXPECT_EQ(TavStoreManager::ObjectForKey(kHat), "1");
    // A listed consumable without an entry adds 1 to a balance of its own.
    store.Deliver({FakeStore::Purchased("t2", kGems), FakeStore::Purchased("t2", kGems)});
    EXPECT_EQ(manager.GetConsumableBalance(kGems), 1) << "a transaction delivered again counts once";
    EXPECT_FALSE(TavStoreManager::IsFeaturePurchased("com.test.unknown"));
    EXPECT_EQ(TavStoreManager::ObjectForKey("com.test.unknown"), std::nullopt);
    EXPECT_EQ(TavStoreManager::DataForKey("com.test.unknown"), "");
}

TEST_F(IAPTest, ConsumablesAddTheirCountToTheirNamedBalance)
{
    TavStoreManager& manager = TavStoreManager::SharedManager();
    manager.SetConsumableItems({{kGems, {"Gems", 50}}, {"com.test.bigGems", {"Gems", 500}}});
    EXPECT_EQ(manager.GetFeatureQuantity(kGems), 50);
    EXPECT_EQ(manager.GetFeatureQuantity(kHat), 1);
    store.Deliver({FakeStore::Purchased("t1", kGems), FakeStore::Purchased("t2", "com.test.bigGems"),
                   FakeStore::Purchased("t3", kGems)});
    EXPECT_EQ(manager.GetConsumableBalance("Gems"), 600);
    EXPECT_EQ(TavStoreManager::DataForKey("Gems"), "600");
    EXPECT_FALSE(TavStoreManager::IsFeaturePurchased(kGems)) << "a consumable is never marked as purchased";

    struct Step {
        const char* what;
        bool refund;
        int64_t quantity;
        bool result;
        int64_t balance;
    };
    const Step steps[] = {
        {"more than the balance", false, 601, false, 600},
        {"a negative quantity", false, -5, false, 600},
        {"part of it", false, 100, true, 500},
        {"exactly the balance", false, 500, true, 0},
        {"from nothing", false, 1, false, 0},
        {"a refund of 0", true, 0, false, 0},
        {"a negative refund", true, -3, false, 0},
        {"a refund", true, 7, true, 7},
        {"a refund past the largest balance", true, std::numeric_limits<int64_t>::max(), false, 7},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(step.refund ? manager.RefundConsumableProduct("Gems", step.quantity)
                              : manager.ConsumeProduct("Gems", step.quantity),
                  step.result);
        EXPECT_EQ(manager.GetConsumableBalance("Gems"), step.balance);
        EXPECT_EQ(manager.CanConsumeProduct("Gems"), step.balance > 0);
        EXPECT_TRUE(manager.CanConsumeProduct("Gems", step.balance));
        EXPECT_FALSE(manager.CanConsumeProduct("Gems", step.balance + 1));
    }
}

TEST_F(IAPTest, KeychainTextsReadAsNumbersLikeDecimalText)
{
    const struct {
        std::string text;
        int64_t number;
    } cases[] = {
        {"42", 42},
        {"  -17", -17},
        {"+8", 8},
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {"99999999999999999999", std::numeric_limits<int64_t>::max()},
        {"-99999999999999999999", std::numeric_limits<int64_t>::min()},
        {"-9223372036854775808", std::numeric_limits<int64_t>::min()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TavStoreManager::SetObject("key", c.text);
        EXPECT_EQ(TavStoreManager::NumberForKey("key"), c.number);
        EXPECT_EQ(TavStoreManager::IsFeaturePurchased("key"), c.number != 0);
    }
    TavStoreManager::SetObject("key", int64_t{-3});
    EXPECT_EQ(TavStoreManager::ObjectForKey("key"), "-3");
}

TEST_F(IAPTest, RemovingAllKeychainDataDeletesTheProductsItems)
{
    TavStoreManager& manager = TavStoreManager::SharedManager();
    TavStoreManager::SetObject(kHat, "1");
    TavStoreManager::SetObject(kGems, "4");
    TavStoreManager::SetObject("Gems", "9");
    EXPECT_TRUE(manager.RemoveAllKeychainData());
    EXPECT_EQ(TavStoreManager::ObjectForKey(kHat), std::nullopt);
    EXPECT_EQ(TavStoreManager::ObjectForKey(kGems), std::nullopt);
    EXPECT_EQ(TavStoreManager::ObjectForKey("Gems"), "9") << "only product identifiers are deleted";
    EXPECT_TRUE(manager.RemoveAllKeychainData()) << "deleting what is gone is no error";

    manager.SetKitItems({}, {});
    EXPECT_FALSE(manager.RemoveAllKeychainData()) << "an empty product table";
}

TEST_F(IAPTest, AnUnusableKeychainIsLoggedWithoutValuesAndThePurchaseStillCompletes)
{
    const std::string path = dir.Str() + "/keychain.json";
    platform::store::SandboxSettings settings;
    settings.keychainFile = path;
    platform::store::SetSandboxSettings(settings);
    TavStoreManager::SetObject(kHat, "secret-value");
    const std::string good = ReadFile(path);
    ASSERT_NE(good.find("secret-value"), std::string::npos);
    const std::string truncated = good.substr(0, good.size() - 3);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << truncated;

    testing::internal::CaptureStderr();
    EXPECT_EQ(TavStoreManager::ObjectForKey(kHat), std::nullopt);
    EXPECT_EQ(TavStoreManager::NumberForKey(kHat), 0);
    EXPECT_FALSE(TavStoreManager::IsFeaturePurchased(kHat));
    ASSERT_EQ(TavIAP::PurchaseItem(TavStringT(kHat)), 0);
    store.Deliver({FakeStore::Purchased("t1", kHat)});
    EXPECT_FALSE(TavStoreManager::SharedManager().RemoveAllKeychainData());
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_NE(logged.find("keychain"), std::string::npos);
    EXPECT_EQ(logged.find("secret-value"), std::string::npos);
    for (const std::string& line : listener.lines)
        EXPECT_EQ(line.find("secret-value"), std::string::npos);

    const std::vector<TavIAPEvent> events = Drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, TavIAPEvent::EVENT_PURCHASE_COMPLETED);
    EXPECT_EQ(store.finished, (std::vector<std::string>{"t1"}));
    EXPECT_EQ(ReadFile(path), truncated) << "the unusable keychain is kept as it was";
}

TEST(IAPFiles, ProductListsKeepPlainIdentifiersOnceAndConsumablesApart)
{
    std::vector<std::string> products{"kept"};
    std::vector<std::string> consumables;
    const std::string bad = "not json";
    EXPECT_FALSE(TavIAP::ParseProductList(bad.c_str(), bad.size(), products, consumables));
    EXPECT_EQ(products, std::vector<std::string>{"kept"});
    const std::string text = R"({"Products":["a",3,"b c","a","g"],"Consumables":["g","h"]})";
    ASSERT_TRUE(TavIAP::ParseProductList(text.c_str(), text.size(), products, consumables));
    EXPECT_EQ(products, std::vector<std::string>{"a"});
    EXPECT_EQ(consumables, (std::vector<std::string>{"g", "h"}));
}

} // namespace

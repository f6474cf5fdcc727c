// Building an analytics event's parameters: an event listing all 76
// parameters on a generated 500-item catalogue (the catalogue-wide counts
// walk every item) against one listing the 10 parameters read from the
// current fields, in the same run. Goal: the full event at most 20 times the
// baseline.

#include "MarketingGameAbsent.h"
#include "MarketingManager.h"
#include "Metrics.h"

#include "ShoppingInventory.h"

#include "TavDictionary.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// The keys "current" and "all" are the event names the two benchmarks pass to BuildParameters.
constexpr const char* kSection = R"({"events":{
  "current":["name","category","dur","success","dHrd","dSft","dXP","iapID","type","xpShort"],
  "all":["cohort","sesCnt","level","cProg","fProg","itmCnt","qstCount","qstID","mgCount","mgSes","IAPses","hrdBal",
    "hrdWon","hrdEarn","hrdBuy","hrdSpent","sftBal","sftWon","sftEarn","sftBuy","sftSpent","xpBal","xpNext","xpPcnt",
    "fb","gc","name","category","dur","success","mmVer","dlcID","metaID","shopID","movCnt","movThis","trnCnt","mstCnt",
    "env","itmEnv","hitCnt","dscCnt","thsCnt","misCnt","notfCnt","paused","breadcrumb","itm","movPerf","boostValue",
    "dHrd","dSft","dXP","pcntProg","numBalloonsInflated","numBalloonsAttached","numBalloonsPopped","lastNotTime",
    "lastNotName","lstItem","bstItm","repCnt","bckt","fbGender","fbAge","fbLocation","fbDOB","fbNumFriends","type",
    "xpShort","sftShort","hrdShort","xpReq","sftReq","hrdReq","iapID"]}})";

// A level-4 player owning a third of the catalogue.
class BenchGame final : public MarketingGameAbsent {
public:
    bool hasProfile() override { return true; }
    int32_t level() override { return 4; }
    int32_t xp() override { return 250; }
    int32_t levelCount() override { return 10; }
    int32_t levelXp(int32_t i) override { return 100 * (i + 1); }
    // id[5] is the first digit after "item_", so items 1, 10 to 19 and 100 to 199 count as owned:
    // 111 of the 500. An id must have at least five characters.
    int32_t inventoryItemCount(const char* id) override { return id[5] == '1' ? 1 : 0; }
    // The same test with the digit 2 picks another 111 items, so no item is both owned and
    // unlockable here.
    int32_t countUnlocksForItem(const char* id) override { return id[5] == '2' ? 3 : 0; }
    void stats(MarketingStats& out) override { out.termsCompleted = 12; }
};

// Fills the global catalogue, manager and metrics state that both benchmarks read. The catalogue
// is cleared first so that it holds exactly the generated items.
struct Fixture {
    Fixture()
    {
        ShoppingInventory::Clear();
        auto& catalogue = ShoppingInventory::GetCatalogue();
        for (int i = 0; i < 500; ++i) {
            auto item = std::make_unique<ShoppingItem>();
            item->identifier = TavStringT(("item_" + std::to_string(i)).c_str());
            // Every third item, from 0 to 498, which makes 167 training items.
            item->training = i % 3 == 0;
            // 25 items to a category, so 500 items fill Category0 to Category19.
            catalogue.AddItem("Shop", ("Category" + std::to_string(i / 25)).c_str(), std::move(item));
        }
        MarketingManager::Connect(game);
        section.LoadFromString(kSection, std::strlen(kSection), nullptr);
        Metrics::SetMetadata(section.GetRoot());
        MetricsEventParams params;
        // Item 7 lies in Category0 (7 / 25 is 0), so the name and category agree with the
        // catalogue.
        params.name = TavStringT("item_7");
        params.category = TavStringT("Category0");
        params.pairs.Add("type", "placement");
        Metrics::LogEvent("none", params);
    }
    BenchGame game;
    TavDictionary section{nullptr, kTavDictionaryObject};
};

Fixture& Shared()
{
    // Built on the first call and kept until exit, so both benchmarks measure against the same
    // data.
    static Fixture fixture;
    return fixture;
}

void Build(benchmark::State& state, const char* event)
{
    // Called ahead of the timed loop so that building the fixture is not measured.
    Shared();
    const TavStringT name(event);
    for (auto _ : state) {
        // Each round fills a new dictionary, so both rows include the cost of making and
        // destroying it.
        TavDictionary parameters(nullptr, kTavDictionaryObject);
        Metrics::BuildParameters(name, parameters);
        // Keeps the compiler from dropping the result as unused.
        benchmark::DoNotOptimize(parameters.GetRoot());
    }
}

void BM_CurrentFieldParameters(benchmark::State& state)
{
    Build(state, "current");
}

void BM_AllParametersOn500Items(benchmark::State& state)
{
    Build(state, "all");
}

BENCHMARK(BM_CurrentFieldParameters);
BENCHMARK(BM_AllParametersOn500Items);

} // namespace

BENCHMARK_MAIN();

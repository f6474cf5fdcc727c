// The shop catalogue's build and its item lookup. Building a generated
// catalogue of 2,000 items (ShoppingCatalogue::Build over the parsed
// document) runs beside its baseline, the engine's JSON reader parsing the
// same document; 10,000 lookups through the item index (GetItem) run beside
// the same lookups by a linear scan of the items. Goals: the build at most 3
// times the parse, the lookups at least 20 times faster than the scan.
// Compare the pairs' times in one run; measure in a Release build (the
// sanitised Debug build times the checks).

#include "ShoppingInventory.h"
#include "TavDictionary.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int kGroups = 2;
constexpr int kCategoriesPerGroup = 20;
constexpr int kItemsPerCategory = 50; // 2,000 items
constexpr int kLookups = 10000;

std::string ItemId(int n)
{
    return "item_" + std::to_string(n);
}

// A catalogue document of the services' form: every item with a name,
// attributes and two price entries.
const std::string& Document()
{
    static const std::string text = [] {
        std::string out = R"({"appVersion":"1.0","categories":[)";
        int item = 0;
        for (int g = 0; g < kGroups; ++g) {
            out += std::string(g ? "," : "") + R"({"identifier":")" + (g ? "Customisation" : "Shop") +
                   R"(","name":{"en-us":"Group"},"display_order":)" + std::to_string(g + 1) + R"(,"categories":[)";
            for (int c = 0; c < kCategoriesPerGroup; ++c) {
                out += std::string(c ? "," : "") + R"({"identifier":"cat_)" + std::to_string(g) + "_" +
                       std::to_string(c) + R"(","name":{"en-us":"Category"},"description":{"en-us":"About it"},)" +
                       R"("display_order":)" + std::to_string(kCategoriesPerGroup - c) +
                       R"(,"attributes":{"hasInstructions":"false","buyableUntil":"2000000000"},"items":[)";
                for (int i = 0; i < kItemsPerCategory; ++i, ++item) {
                    out += std::string(i ? "," : "") + R"({"identifier":")" + ItemId(item) +
                           R"(","name":{"en-us":"An item"},"description":{"en-us":"What it does"},)" +
                           R"("flags":{"reduced":false},"attributes":{"type":"placement","xpcap":"12",)" +
                           R"("cadence":"60","coinvalue":"3","onBeltProg":"0.5","saleUntil":"1500000000"},)" +
                           R"("prices":[{"currency":{"soft":{"full":"150"}},"attributes":{"Quantity":"1",)" +
                           R"("UnlockLevel":"2","Index":"1","Hides":"true"}},{"currency":{"hard":{"full":"5",)" +
                           R"("reduced":"3"}},"attributes":{"UnlockLevel":"2","Index":"2","Hides":"true"}}]})";
                }
                out += "]}";
            }
            out += "]}";
        }
        return out + "]}";
    }();
    return text;
}

const TavDictionary& Parsed()
{
    static TavDictionary document;
    static const bool loaded = document.LoadFromString(Document().c_str(), Document().size(), nullptr) == 1;
    (void)loaded;
    return document;
}

// The identifiers asked for: spread over the whole catalogue.
const std::vector<std::string>& Wanted()
{
    static const std::vector<std::string> ids = [] {
        std::vector<std::string> out;
        const int items = kGroups * kCategoriesPerGroup * kItemsPerCategory;
        for (int i = 0; i < kLookups; ++i)
            out.push_back(ItemId((i * 7919) % items));
        return out;
    }();
    return ids;
}

void BM_ParseDocument(benchmark::State& state)
{
    const std::string& text = Document();
    for (auto _ : state) {
        TavDictionary document;
        benchmark::DoNotOptimize(document.LoadFromString(text.c_str(), text.size(), nullptr));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseDocument)->Unit(benchmark::kMillisecond);

void BM_BuildCatalogue(benchmark::State& state)
{
    const TavDictionaryEntry* root = Parsed().GetRoot();
    for (auto _ : state) {
        ShoppingCatalogue catalogue;
        catalogue.Build(root);
        benchmark::DoNotOptimize(catalogue.GetItemCount());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Document().size()));
}
BENCHMARK(BM_BuildCatalogue)->Unit(benchmark::kMillisecond);

void BM_LookupScan(benchmark::State& state)
{
    ShoppingCatalogue catalogue;
    catalogue.Build(Parsed().GetRoot());
    std::vector<const ShoppingItem*> items;
    catalogue.ForEachItem([&](const ShoppingItem& item, const ShoppingCategory&) { items.push_back(&item); });
    const std::vector<std::string>& wanted = Wanted();
    for (auto _ : state) {
        size_t found = 0;
        for (const std::string& id : wanted) {
            for (const ShoppingItem* item : items) {
                if (item->identifier == id.c_str()) {
                    ++found;
                    break;
                }
            }
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kLookups);
}
BENCHMARK(BM_LookupScan)->Unit(benchmark::kMillisecond);

void BM_LookupIndex(benchmark::State& state)
{
    ShoppingCatalogue catalogue;
    catalogue.Build(Parsed().GetRoot());
    const std::vector<std::string>& wanted = Wanted();
    for (auto _ : state) {
        size_t found = 0;
        for (const std::string& id : wanted)
            found += catalogue.GetItem(id.c_str()) != nullptr;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kLookups);
}
BENCHMARK(BM_LookupIndex)->Unit(benchmark::kMillisecond);

} // namespace

// Binding the main network's name tables against a definition that holds all
// of its 3684 node paths and 194 requests, against the same lookups done as
// std::strcmp scans over a plain array of the definition's names, in the
// same run.
//
// Pairs to compare (run with --benchmark_filter=AnimBind):
//   BM_AnimBindMainInTableOrder  vs BM_AnimBindBaselineInTableOrder
//   BM_AnimBindMainShuffled      vs BM_AnimBindBaselineShuffled
// The ratio of a pair is the BindMain row's time over the baseline row's
// time (goal: within 1.5). In table order a lookup stops early in the
// definition's table for early entries; shuffled, it scans half on average.
// Measure in a Release build.

#include "AnimNetworkIdsMain.h"
#include "NameTableDefinition.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

struct Fixture
{
    explicit Fixture(bool shuffled)
    {
        const std::vector<std::string> requestNames = AnimTesting::MainRequestNameList();
        const std::vector<std::string> nodeNames = AnimTesting::MainNodeNameList();
        AnimTesting::NameTableDefinitionSettings settings;
        settings.nodeCount = AnimNetworkIds::kMainNodeCount + 3;
        if (shuffled)
        {
            std::mt19937 random(5);
            requests = AnimTesting::ShuffleWithIDs(requestNames, 0, AnimNetworkIds::kMainRequestCount, random).entries;
            nodes = AnimTesting::ShuffleWithIDs(nodeNames, 3, AnimNetworkIds::kMainNodeCount, random).entries;
        }
        else
        {
            for (uint32_t i = 0; i < requestNames.size(); ++i)
                requests.push_back({i, requestNames[i]});
            for (uint32_t i = 0; i < nodeNames.size(); ++i)
                nodes.push_back({i + 3, nodeNames[i]});
        }
        settings.nodeNames = nodes;
        settings.messageNames = requests;
        definition = std::make_unique<AnimTesting::NameTableDefinition>(settings);
        for (const auto& entry : requests)
            requestText.push_back(entry.name.c_str());
        for (const auto& entry : nodes)
            nodeText.push_back(entry.name.c_str());
        for (const std::string& name : requestNames)
            tableRequests.push_back(name);
        for (const std::string& name : nodeNames)
            tableNodes.push_back(name);
    }

    std::vector<KinetraTools::StringEntry> requests;
    std::vector<KinetraTools::StringEntry> nodes;
    std::unique_ptr<AnimTesting::NameTableDefinition> definition;
    // The definition's names, in its order, as a plain array.
    std::vector<const char*> requestText;
    std::vector<const char*> nodeText;
    // The table's names, in table order.
    std::vector<std::string> tableRequests;
    std::vector<std::string> tableNodes;
};

const Fixture& GetFixture(bool shuffled)
{
    static const Fixture inOrder(false);
    static const Fixture mixed(true);
    return shuffled ? mixed : inOrder;
}

void BindMain(benchmark::State& state, bool shuffled)
{
    const Fixture& fixture = GetFixture(shuffled);
    for (auto _ : state)
    {
        AnimNetworkIds::AnimBindResult result = AnimNetworkIds::BindMain(*fixture.definition->get());
        benchmark::DoNotOptimize(result.largestNodeID);
        benchmark::ClobberMemory();
    }
}

// The same lookups, first match wins, over plain arrays.
void Baseline(benchmark::State& state, bool shuffled)
{
    const Fixture& fixture = GetFixture(shuffled);
    std::vector<int32_t> requestIDs(fixture.tableRequests.size());
    std::vector<uint16_t> nodeIDs(fixture.tableNodes.size());
    for (auto _ : state)
    {
        for (size_t i = 0; i < fixture.tableRequests.size(); ++i)
        {
            int32_t id = -1;
            for (size_t e = 0; e < fixture.requestText.size(); ++e)
                if (std::strcmp(fixture.requestText[e], fixture.tableRequests[i].c_str()) == 0)
                {
                    id = static_cast<int32_t>(fixture.requests[e].id);
                    break;
                }
            requestIDs[i] = id;
        }
        for (size_t i = 0; i < fixture.tableNodes.size(); ++i)
        {
            uint16_t id = 0xFFFF;
            for (size_t e = 0; e < fixture.nodeText.size(); ++e)
                if (std::strcmp(fixture.nodeText[e], fixture.tableNodes[i].c_str()) == 0)
                {
                    id = static_cast<uint16_t>(fixture.nodes[e].id);
                    break;
                }
            nodeIDs[i] = id;
        }
        benchmark::DoNotOptimize(requestIDs.data());
        benchmark::DoNotOptimize(nodeIDs.data());
        benchmark::ClobberMemory();
    }
}

void BM_AnimBindMainInTableOrder(benchmark::State& state) { BindMain(state, false); }
void BM_AnimBindBaselineInTableOrder(benchmark::State& state) { Baseline(state, false); }
void BM_AnimBindMainShuffled(benchmark::State& state) { BindMain(state, true); }
void BM_AnimBindBaselineShuffled(benchmark::State& state) { Baseline(state, true); }

BENCHMARK(BM_AnimBindMainInTableOrder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnimBindBaselineInTableOrder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnimBindMainShuffled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnimBindBaselineShuffled)->Unit(benchmark::kMillisecond);

} // namespace

// The object cap's per-frame step (ObjectCap::EnforceCap: the capped total
// of 200 objects in 14 capping groups, under the cap) plus one placement
// step over the same objects (ObjectPlacementManager::Update: the ground
// snap and the obstacle walk), against a plain baseline of the same work on
// flat arrays: a sum of points by group lookup and one overlap test per
// object. Goal: at most 1.5 times the baseline. Measure in a Release build.
//
// Nothing steps here: the objects stand still and only the selection moves,
// as in a frame where the courtyard's objects rest. Objects the physics moves
// in a frame have their reach boxes worked out afresh by the walk.

#include "DynamicObject/DynamicObject.h"
#include "DynamicObject/ObjectCap.h"
#include "ObjectPlacement/ObjectPlacementManager.h"
#include "TestObjects.h"

#include "TavFile.h"
#include "TavHashId.h"
#include "TavJSON.h"

#include <benchmark/benchmark.h>

#include <array>
#include <filesystem>
#include <unistd.h>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kObjects = 200;
constexpr int kGroups = 14;

std::string GroupName(int g)
{
    return "Group" + std::to_string(g);
}

std::string CapFile()
{
    std::string json = R"({"GROUP_ITEM_POINTS": {)";
    for (int g = 0; g < kGroups; ++g)
        json += (g ? ", \"" : "\"") + GroupName(g) + "\": " + std::to_string(g + 1);
    json += R"(}, "DEVICE_POINTS_CAP": {"Low": 100000, "High": 100000}})";
    return json;
}

void BM_CapAndPlacementStep(benchmark::State& state)
{
    const std::filesystem::path resources =
        std::filesystem::temp_directory_path() / ("PlacementCapBench." + std::to_string(getpid()));
    std::filesystem::create_directories(resources);
    TavFile::SetResourceDirectory(resources.string().c_str());
    TavFile::InitialiseFileSystem();
    {
        worldtest::TestObjects objects(resources);
        std::vector<std::string> extras;
        for (int g = 0; g < kGroups; ++g)
            extras.push_back(R"(, "ObjectCappingGroup": ")" + GroupName(g) + "\"");
        std::vector<DynamicObject*> made;
        for (int i = 0; i < kObjects; ++i) {
            worldtest::TestSpec spec;
            spec.name = "ST_Bench";
            spec.extra = extras[static_cast<size_t>(i % kGroups)].c_str();
            DynamicObject* object = objects.Add(spec);
            worldtest::TestObjects::SetPosition(object, static_cast<float>(i % 20) * 2.0f, 0.25f,
                                                -static_cast<float>(i / 20) * 2.0f);
            made.push_back(object);
        }
        TavJSON cap;
        const std::string text = CapFile();
        cap.Parse(text.c_str(), text.size());
        ObjectCap::LoadFrom(cap.GetRoot());
        DynamicObject* selected = objects.Add("ST_Selected", "", "");
        worldtest::TestObjects::SetPosition(selected, 100.0f, 0.35f, 100.0f);
        ObjectPlacementManager::StartPlacement(selected);
        for (auto _ : state) {
            ObjectCap::EnforceCap();
            ObjectPlacementManager::Update(1.0f / 30.0f);
            benchmark::DoNotOptimize(ObjectPlacementManager::IsSettled());
        }
        ObjectPlacementManager::Reset();
        ObjectCap::LoadFrom(nullptr);
    }
    TavFile::ShutdownFileSystem();
    std::filesystem::remove_all(resources);
}
BENCHMARK(BM_CapAndPlacementStep);

// Baseline: the same work on flat arrays, once per step: the cap's sum of
// every object's points and the walk's overlap test of every object.
void BM_PlainSumAndOverlap(benchmark::State& state)
{
    std::array<std::pair<uint32_t, int32_t>, kGroups> table{};
    for (int g = 0; g < kGroups; ++g)
        table[static_cast<size_t>(g)] = {TavHashId(GroupName(g).c_str()).GetId(), g + 1};
    struct Item {
        uint32_t group;
        float min[3];
        float max[3];
    };
    std::vector<Item> items;
    for (int i = 0; i < kObjects; ++i) {
        const float x = static_cast<float>(i % 20) * 2.0f;
        const float z = -static_cast<float>(i / 20) * 2.0f;
        items.push_back({table[static_cast<size_t>(i % kGroups)].first, {x - 0.25f, 0.0f, z - 0.25f},
                         {x + 0.25f, 0.5f, z + 0.25f}});
    }
    const float box[2][3] = {{99.75f, 0.1f, 99.75f}, {100.25f, 0.6f, 100.25f}};
    for (auto _ : state) {
        int32_t total = 0;
        int32_t overlaps = 0;
        for (const Item& item : items) {
            for (const auto& [id, points] : table)
                if (id == item.group) {
                    total += points;
                    break;
                }
            overlaps += box[1][0] >= item.min[0] && box[0][0] <= item.max[0] && box[1][1] >= item.min[1] &&
                        box[0][1] <= item.max[1] + 0.1f && box[1][2] >= item.min[2] && box[0][2] <= item.max[2];
        }
        benchmark::DoNotOptimize(total);
        benchmark::DoNotOptimize(overlaps);
    }
}
BENCHMARK(BM_PlainSumAndOverlap);

} // namespace

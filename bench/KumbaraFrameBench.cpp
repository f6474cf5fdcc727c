// One frame of the Kumbara feats under contact load: 1,000 contact events
// (111) through the manager and its Update, with 200 feats of six
// requirements (every one active) and 60 hit records that stay live, against
// a plain loop that hands the same frame's reports straight to the same
// requirement records. Each frame 20 new pairs touch, so 60 reports reach
// the requirements. Goal: at most three times the baseline.
// Measure in a Release build: the sanitised Debug build times the checks.

#include "Kumbara/KumbaraManager.h"
#include "Kumbara/KumbaraRequirement.h"
#include "Kumbara/KumbaraTracker.h"
#include "Kumbara/KumbaraTrackerPose.h"
#include "Kumbara/KumbaraWorld.h"

#include "GameEvents.h"
#include "TavDictionary.h"
#include "TavHashId.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int kEntities = 120; // 0-59 pair with 60-119 (the live records)
constexpr int kVisitors = 20;  // new pairs each frame, removed after it
constexpr int kContacts = 1000;
constexpr int kFeats = 200;

struct Thing {
    std::string name;
    uint32_t kind = 0;
    std::vector<uint32_t> labels;
};

class BenchWorld final : public KumbaraWorld {
public:
    BenchWorld()
    {
        for (int i = 0; i < kEntities + kVisitors; ++i) {
            Thing& t = things[i];
            t.name = "Thing" + std::to_string(i % 8);
            t.kind = TavHashId(i % 2 ? "Ball" : "Crate").GetId();
            t.labels = {TavHashId("Toy").GetId(), TavHashId(i % 3 ? "Light" : "Heavy").GetId()};
        }
    }
    const void* GetTumbo() const override { return &things[0]; }
    const char* GetName(const void* e) const override { return static_cast<const Thing*>(e)->name.c_str(); }
    uint32_t GetLabelKind(const void* e) const override { return static_cast<const Thing*>(e)->kind; }
    std::span<const uint32_t> GetLabels(const void* e) const override { return static_cast<const Thing*>(e)->labels; }
    KumbaraActorInfo DescribeActor(const void* actor) const override
    {
        KumbaraActorInfo info;
        info.entity = actor; // each thing is its own actor
        return info;
    }
    bool ReadContact(const void* record, KumbaraContact& out) const override
    {
        out = *static_cast<const KumbaraContact*>(record);
        return true;
    }

    Thing things[kEntities + kVisitors];
};

std::string FeatsFile()
{
    // Trigger: an open prod (met once before the run, so every feat opens);
    // then five hit requirements with a spread of filters, one negated.
    const char* hits[] = {
        R"({"Event": "Hit", "TrackerStyle": "Open", "RequiredValue": 1000000})",
        R"({"Event": "Hit", "TrackerStyle": "Open", "RequiredValue": 1000000, "UserDataList": [["HitObject", "Thing3"]]})",
        R"({"Event": "Hit", "TrackerStyle": "Open", "RequiredValue": 1000000, "UserDataList": [["HitObjectA", "Ball"], ["HitObjectGroupB", "Heavy"]]})",
        R"({"Event": "Hit", "TrackerStyle": "Open", "RequiredValue": 1000000, "UserDataList": [["HitObject", "!Environment"]]})",
        R"({"Event": "Hit", "TrackerStyle": "Open", "RequiredValue": 1000000, "UserDataList": [["HitPart", "Face"]]})",
    };
    std::string text = R"({"LevelSkewMultiplier": 0.5, "Feats": [)";
    for (int f = 0; f < kFeats; ++f) {
        text += f ? "," : "";
        text += R"({"Name": "F", "TextID": "T", "InactiveResetDuration": 1e9, "Trackers": [)";
        text += R"({"Event": "Prod", "TrackerStyle": "Open", "RequiredValue": 1})";
        for (const char* h : hits)
            text += std::string(",") + h;
        text += "]}";
    }
    return text + "]}";
}

struct Scene {
    BenchWorld world;
    std::vector<KumbaraContact> contacts; // one frame's, in order
    TavDictionary file;

    Scene()
    {
        KumbaraTracker::InstallWorld(&world);
        const std::string text = FeatsFile();
        file.LoadFromString(text.c_str(), text.size(), nullptr);
        KumbaraManager::InitialiseWithFeats(file.GetRoot());
        static_cast<KumbaraTrackerPose*>(KumbaraManager::GetTracker(kKumbaraPose))->SetPosesLoaded();
        GameEventString tumbo("Tumbo");
        GameEventValue* values[] = {&tumbo};
        KumbaraManager::OnGameEvent(50, values, 1);
        KumbaraManager::Update(1.0f / 30.0f); // every feat opens
        // The 60 live pairs, reported once.
        for (int i = 0; i < 60; ++i)
            contacts.push_back(Contact(i, 60 + i));
        Send();
        KumbaraManager::Update(1.0f / 30.0f);
        // A frame: the 20 visitors touch a live thing each, then the live
        // pairs touch again until 1,000 contacts.
        contacts.clear();
        for (int v = 0; v < kVisitors; ++v)
            contacts.push_back(Contact(kEntities + v, v));
        for (int i = 0; contacts.size() < kContacts; ++i)
            contacts.push_back(Contact(i % 60, 60 + i % 60));
    }
    ~Scene()
    {
        KumbaraManager::Deinitialise();
        KumbaraTracker::InstallWorld(nullptr);
    }
    KumbaraContact Contact(int a, int b) const
    {
        KumbaraContact c;
        c.flags = KumbaraContact::kTouchBegins;
        c.betweenDifferentBodies = true;
        c.impulse = 2.0f;
        c.actors[0] = &world.things[a];
        c.actors[1] = &world.things[b];
        return c;
    }
    void Send()
    {
        for (const KumbaraContact& c : contacts) {
            GameEventPointer record(const_cast<KumbaraContact*>(&c));
            GameEventValue* values[] = {&record};
            KumbaraManager::OnGameEvent(GameEvents::kPhysicsContact, values, 1);
        }
    }
};

void BM_KumbaraFrame(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state) {
        scene.Send();
        KumbaraManager::Update(1.0f / 30.0f);
        for (int v = 0; v < kVisitors; ++v)
            KumbaraManager::OnObjectRemoved(&scene.world.things[kEntities + v]);
    }
}
BENCHMARK(BM_KumbaraFrame);

// Baseline: the frame's 60 reports, prepared once, handed to the hit
// tracker's requirement records as a plain loop.
void BM_ReportsStraightToRequirements(benchmark::State& state)
{
    Scene scene;
    const KumbaraIds& ids = KumbaraIds::Get();
    std::vector<std::vector<KumbaraUserData>> reports;
    for (int v = 0; v < kVisitors; ++v) {
        const Thing& a = scene.world.things[kEntities + v];
        const Thing& b = scene.world.things[v];
        reports.push_back({{ids.hitObject, TavHashId(a.name.c_str()).GetId(), false},
                           {ids.hitObject, TavHashId(b.name.c_str()).GetId(), false}});
        for (int way = 0; way < 2; ++way) {
            const Thing& first = way ? b : a;
            const Thing& second = way ? a : b;
            std::vector<KumbaraUserData> pair = {{ids.hitObjectA, first.kind, false}};
            for (uint32_t l : first.labels)
                pair.push_back({ids.hitObjectGroupA, l, false});
            pair.push_back({ids.hitObjectB, second.kind, false});
            for (uint32_t l : second.labels)
                pair.push_back({ids.hitObjectGroupB, l, false});
            reports.push_back(pair);
        }
    }
    const std::vector<KumbaraRequirement*>& requirements =
        KumbaraManager::GetTracker(kKumbaraHit)->GetRequirements();
    for (auto _ : state) {
        for (const auto& report : reports)
            for (KumbaraRequirement* r : requirements) {
                KumbaraRequirementInt* i = r->AsInt();
                if (i && i->IsActive() && i->Accepts(report))
                    i->AddValue(1);
            }
    }
}
BENCHMARK(BM_ReportsStraightToRequirements);

} // namespace

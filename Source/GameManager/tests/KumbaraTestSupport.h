#pragma once

// The Kumbara tests' fixture: the manager hearing the events it posts (and a
// recorder after it), a hand-filled world, and feats loaded from JSON text.

#include "KumbaraTestWorld.h"
#include "QuestTestSupport.h"

#include "GameEvents.h"
#include "Kumbara/KumbaraFeat.h"
#include "Kumbara/KumbaraManager.h"
#include "Kumbara/KumbaraRequirement.h"
#include "Kumbara/KumbaraTracker.h"
#include "StandInLog.h"
#include "TavFile.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace kumbaratest {

inline const GameEvents::Listener kListeners[] = {
    {KumbaraManager::OnGameEvent, nullptr, true},
    {questtest::Hear, nullptr, true},
};

class KumbaraTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        standins::Reset();
        questtest::Heard().clear();
        GameEvents::SetListeners(kListeners);
        KumbaraTracker::InstallWorld(&world);
        // An empty bundle: the pose tracker finds no poses file.
        TavFile::SetResourceDirectory(m_bundle.Str().c_str());
        TavFile::InitialiseFileSystem();
    }
    void TearDown() override
    {
        KumbaraManager::Deinitialise();
        KumbaraTracker::InstallWorld(nullptr);
        GameEvents::SetListeners({});
        standins::Reset();
        TavFile::ShutdownFileSystem();
    }

    // Initialises the manager with the feats (a JSON array's elements).
    void Load(const std::string& feats, const std::string& head = R"("LevelSkewMultiplier": 0.5,)")
    {
        auto doc = questtest::Parse("{" + head + R"("Feats": [)" + feats + "]}");
        ASSERT_NE(doc, nullptr);
        KumbaraManager::InitialiseWithFeats(doc->GetRoot());
    }

    static void Post(int32_t id, const char* a)
    {
        GameEventString first(a);
        GameEvents::Broadcast1(id, &first);
    }
    static void Post(int32_t id, const char* a, const char* b)
    {
        GameEventString first(a), second(b);
        GameEvents::Broadcast2(id, &first, &second);
    }
    static void Prod(const char* name = "Tumbo") { Post(KumbaraEvents::kProd, name); }
    static void Frames(int n, float dt = 0.1f)
    {
        for (int i = 0; i < n; ++i)
            KumbaraManager::Update(dt);
    }

    static KumbaraFeat& Feat(int32_t i) { return *KumbaraManager::GetFeat(i); }
    static const KumbaraRequirementInt& IntReq(int32_t feat, int32_t r)
    {
        return *Feat(feat).GetRequirement(r)->AsInt();
    }
    static const KumbaraRequirementFloat& FloatReq(int32_t feat, int32_t r)
    {
        return *Feat(feat).GetRequirement(r)->AsFloat();
    }
    // The feat names of the events 84 heard so far, in order.
    static std::vector<std::string> Completed()
    {
        std::vector<std::string> names;
        for (const auto& e : questtest::Heard())
            if (e.id == KumbaraEvents::kFeatComplete && !e.values.empty())
                names.push_back(e.values[0]);
        return names;
    }

    World world;

private:
    tavtest::TempDir m_bundle;
};

} // namespace kumbaratest

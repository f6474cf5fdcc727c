/*
 * Builds the global managers in SetUp, hands the minigame manager its sources, and takes
 * everything down again in TearDown. Game events pass through kListeners, where HearEvent turns
 * each one into a short text in Events() and MinigameManager gets to react to it. Tests steer the
 * manager by putting routine views into the two routine sources and by loading training, unlock
 * and shop data through the helpers. They then compare the logged texts, filtered by EventsWithId
 * or SessionEvents. Much of this state is static, so it is reset before a test as well as after
 * it.
 */
#pragma once

// The world the trampoline and deflect minigame tests share: a profile, the
// minigame manager, the training routines and trampoline stand-ins, real
// world objects (TestObjects), the unlock catalogue, and a log of the game
// events in order.

#include "Minigames/Minigame.h"
#include "FakePlayer.h"
#include "Minigames/MinigameManager.h"
#include "Minigames/TrainingData.h"

#include "PlayerDirectorFixture.h"
#include "DynamicObject/BallSpecification.h"
#include "Projectile/DeflectData.h"
#include "DynamicObject/DynamicObject.h"
#include "FlowManager.h"
#include "GameEvents.h"
#include "GameRecordHooks.h"
#include "InventoryItem.h"
#include "InventoryManager.h"
#include "ObjectUsage.h"
#include "ProfileFixture.h"
#include "ProfileManager.h"
#include "Progression.h"
#include "Projectile/ProjectileComponent.h"
#include "DeflectRoutineView.h"
#include "TrampolineRoutineView.h"
#include "ShoppingInventory.h"
#include "StandInLog.h"
#include "TestObjects.h"
#include "TrainingProgressionData.h"
#include "Trampoline/Trampoline.h"
#include "PlayerSource.h"
#include "UnlockManager.h"
#include "UserProfile.h"

#include "TavDictionary.h"
#include "TavFile.h"
#include "TavString.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace trainingtest {

// One log shared by the listener, which is a plain function, and the tests. It outlives a test, so
// SetUp clears it.
inline std::vector<std::string>& Events()
{
    static std::vector<std::string> events;
    return events;
}

// Writes an event as its id with the values in brackets: id 7 with the text "bag", the integer 2
// and a float becomes "7(bag,2,f)". Floats appear as "f", so comparisons do not depend on their
// exact value.
inline void HearEvent(int32_t id, GameEventValue* const* values, int32_t count)
{
    // Contacts are left out so that colliding objects do not add entries between the events a test
    // compares.
    if (id == GameEvents::kPhysicsContact)
        return;
    std::string text = std::to_string(id);
    for (int32_t i = 0; i < count; ++i) {
        text += i == 0 ? "(" : ",";
        if (auto* s = dynamic_cast<GameEventString*>(values[i]))
            text += s->value.CStr();
        else if (auto* n = dynamic_cast<GameEventInt*>(values[i]))
            text += std::to_string(n->value);
        else if (dynamic_cast<GameEventFloat*>(values[i]))
            text += "f";
    }
    // An event without values is the bare id, with no empty brackets.
    if (count > 0)
        text += ")";
    Events().push_back(text);
}

// The deflect routine as the test puts it in place (none: no routine).
struct TestDeflectRoutines final : DeflectRoutineSource {
    DeflectRoutineView* Find() override { return view; }
    DeflectRoutineView* FindActive() override { return active ? view : nullptr; }
    // A null routine is stored as not active whatever running says, so Find and FindActive then
    // both answer null.
    void Set(DeflectRoutineView* routine, bool running)
    {
        view = routine;
        active = routine && running;
    }
    DeflectRoutineView* view = nullptr;
    bool active = false;
};

// The trampoline routine as the test puts it in place (none: no routine).
struct TestTrampolineRoutines final : TrampolineRoutineSource {
    // There is no separate running flag here: a view that is set counts as active.
    TrampolineRoutineView* FindActive() override { return view; }
    TrampolineRoutineView* view = nullptr;
};

inline const GameEvents::Listener kListeners[] = {{HearEvent, nullptr, true}, {MinigameManager::OnGameEvent, nullptr, true}};

class TrainingMinigameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TavFile::SetResourceDirectory(m_temp.Str().c_str());
        TavFile::InitialiseFileSystem();
        standins::Reset();
        ResetStandIns();
        standins::SetRecording(true);
        ProfileManager::Initialise({&m_records});
        UnlockManager::Initialise();
        FlowManager::Initialise();
        // All 100 thresholds are 1,000,000, so the level set below stays at 1 unless a test earns
        // experience on that scale.
        std::vector<int32_t> thresholds(100, 1000000);
        Progression::SetLevelTable(thresholds);
        Progression::SetLevel(1);
        GameEvents::SetListeners(kListeners);
        Events().clear();
        TrainingData::Load(nullptr);
        // The sources are fixture members that tests change after this point, so a routine can be
        // put in place or taken away while the manager runs.
        MinigameManager::Initialise(ProfileManager::Source(), standins::GetFakePlayerSource(), m_director,
                                    m_deflectRoutines, m_trampolineRoutines);
        m_objects = std::make_unique<worldtest::TestObjects>(m_temp.Str());
    }
    void TearDown() override
    {
        // The manager goes first, while the profile, director and routine sources it was given
        // still exist. The listeners are dropped next, so events posted by the remaining shutdown
        // are not delivered to it or logged.
        MinigameManager::Deinitialise();
        GameEvents::SetListeners({});
        TrainingData::Deinitialise();
        FlowManager::Deinitialise();
        UnlockManager::Deinitialise();
        Progression::ResetModule();
        ProfileManager::Deinitialise();
        ResetStandIns();
        m_director.Reset();
        m_objects.reset();
        // Sweeps up dynamic objects left over once the fixture's own have been released.
        DynamicObject::DestroyAll();
        standins::Reset();
        TavFile::ShutdownFileSystem();
    }

    // The player's director the minigames are handed, made on first use
    // (none before: no routine).
    PlayerDirectorFixture& Director() { return m_director.Get(); }
    PlayerDirectorOnUse m_director;

    // Puts the global data the minigames read back to a known start. The two group names are set
    // again after the clearing, because the reset would lose them.
    static void ResetStandIns()
    {
        standins::ResetFakePlayer();
        Trampoline::UnloadTrampolineData();
        Trampoline::GetData() = {};
        Trampoline::GetData().movesUnlockableGroupName = "TrampolineMoves";
        DeflectData::Reset();
        DeflectData::SetSpecialsUnlockableGroupName("DeflectSpecial");
        // Starts again from the head each time, since destroying a ball's components changes the
        // list being walked. It ends when the list is empty.
        while (ProjectileComponent* component = ProjectileComponent::GetHead())
            ProjectileComponent::DestroyAllFor(component->GetBall());
        ProjectileComponent::SetDeflectTarget(nullptr);
        BallSpecification::GetLoaded().clear();
        standins::ResetWorldItems();
    }

    void WriteFile(const char* path, const char* text)
    {
        const std::string full = m_temp.Str() + "/" + path;
        std::filesystem::create_directories(std::filesystem::path(full).parent_path());
        // The temporary stream closes at the end of the statement, so the file is complete when
        // the helper returns.
        std::ofstream(full) << text;
    }

    static void LoadTraining(const char* json)
    {
        TavDictionary section;
        ASSERT_EQ(section.LoadFromString(json, std::char_traits<char>::length(json), nullptr), 1);
        TrainingData::Load(section.GetRoot());
    }

    // An unlock section given as JSON text.
    static void ApplyUnlocks(const std::string& json)
    {
        // The root is made as an object first and the text is parsed into it, unlike LoadTraining,
        // which passes no parent.
        TavDictionary section(nullptr, kTavDictionaryObject);
        ASSERT_TRUE(section.LoadFromString(json.c_str(), json.size(), section.GetRoot())) << json;
        UnlockManager::SetMetadata(section.GetRoot());
    }

    // A training item in the shop, the inventory (with a record of moves)
    // and the training progression.
    static void OwnItem(const char* category, const char* shopName, float moves)
    {
        standins::AddShopItem(category, shopName, 0, 0).coinvalue = 10;
        InventoryManager* inventory = ProfileManager::GetProfile()->inventory;
        // The item must be in the inventory before its usage can be set, because the next line
        // dereferences what GetItem finds.
        inventory->AddItemToInventory(TavStringT(shopName), 1, 0);
        inventory->GetItem(TavStringT(shopName))->usage = ObjectUsage(moves, moves, 0, nullptr);
        TrainingProgressionData::GetOrCreateEntry(shopName);
    }

    static InventoryItem* Entry(const char* shopName)
    {
        return ProfileManager::GetProfile()->inventory->GetItem(TavStringT(shopName));
    }

    // Matches the beginning of the text, so "10" also finds 102 and 104; pass "102(" to pin down
    // one id that carries values.
    static std::vector<std::string> EventsWithId(const char* prefix)
    {
        std::vector<std::string> found;
        for (const std::string& event : Events())
            if (event.rfind(prefix, 0) == 0)
                found.push_back(event);
        return found;
    }

    // The events without the manager's own (102 started, 104/105 ended are
    // kept) and the progress ones that are not the minigame's.
    static std::vector<std::string> SessionEvents()
    {
        // Texts beginning with 102 or 123 are dropped, and the rest keep the order in which they
        // were heard.
        std::vector<std::string> found;
        for (const std::string& event : Events())
            if (event.rfind("102", 0) != 0 && event.rfind("123", 0) != 0)
                found.push_back(event);
        return found;
    }

    // Declared before m_objects, which is given its path, so the directory is also destroyed after
    // it.
    tavtest::TempDir m_temp;
    profiletest::AnswerSpecsRecordGame m_records;
    std::unique_ptr<worldtest::TestObjects> m_objects;
    TestDeflectRoutines m_deflectRoutines;
    TestTrampolineRoutines m_trampolineRoutines;
};

} // namespace trainingtest

/*
 * Gives each marketing test a fresh start and drives the static manager, the file system and the
 * main queue. SetUp builds the folders, points the file system at them, resets the manager and
 * installs the fake clock; TearDown takes these down again. A test feeds in a configuration
 * through Configure, lets queued work run with RunFrame, and reads the outcome from the listener's
 * events or from a ScriptedProvider's calls. Manager, queue and clock are shared by the whole
 * process, so a derived fixture that overrides SetUp or TearDown must call the base one.
 */
#pragma once

// The marketing tests' fixture: a file system on a temporary folder
// ("DOCUMENTS:" is <tmp>/docs), the manager back at its start state, a
// clock the test moves (install time 0), an empty main queue, and a
// listener that keeps every event as "name {json}".

#include "MainQueue.h"
#include "TavDictionary.h"
#include "TavFile.h"
#include "TavMarketingManager.h"
#include "TavMarketingProvider.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace marketingtest {

// Being inline, this is one object for all test files that include the header; SetUp puts it back
// to 1000000, so a test may move it freely.
inline int64_t g_now = 1000000;
inline int64_t FakeNow() { return g_now; }
inline int64_t FakeInstallTime() { return 0; }

class RecordingListener : public TavMarketingListener {
public:
    std::vector<std::string> events;
    void OnEvent(const TavStringT& name, const TavDictionary& parameters) override
    {
        // Written out at once, since the parameters are only borrowed for the call. Tests compare
        // this one-line form literally.
        TavStringT json;
        parameters.WriteToString(&json, nullptr, 1);
        events.push_back(std::string(name.CStr()) + " " + json.CStr());
    }
};

class MarketingFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* sub : {"res", "docs", "cache"})
            std::filesystem::create_directories(m_temp.Path() / sub);
        TavFile::SetResourceDirectory((m_temp.Path() / "res").c_str());
        TavFile::SetDocumentsDirectory((m_temp.Path() / "docs").c_str());
        TavFile::SetCacheDirectory((m_temp.Path() / "cache").c_str());
        TavFile::InitialiseFileSystem();
        // Drops steps left in the shared queue, so that the first RunFrame runs just what this
        // test queued.
        platform::shell::MainQueue::Clear();
        g_now = 1000000;
        TavMarketingManager::Reset();
        TavMarketingManager::SetTimeSource(FakeNow, FakeInstallTime);
    }

    void TearDown() override
    {
        platform::shell::MainQueue::Clear();
        TavMarketingManager::Reset();
        TavMarketingManager::SetTimeSource(nullptr, nullptr);
        TavFile::ShutdownFileSystem();
    }

    // Applies a configuration given as JSON text.
    static void Configure(const std::string& json)
    {
        TavDictionary configuration;
        // A failed ASSERT returns from Configure only: the test is marked as failed but goes on
        // without the new configuration.
        ASSERT_TRUE(configuration.LoadFromString(json.data(), json.size(), nullptr)) << json;
        // The dictionary ends with this function while tests go on reading blocks and version, so
        // nothing applied may point into it.
        TavMarketingManager::SetPortalConfiguration(configuration.GetRoot());
    }

    static void RunFrame() { platform::shell::MainQueue::RunPending(); }

    std::string ReadDocument(const std::string& name) const
    {
        // A missing file reads as an empty string, because the stream does not open and the
        // iterators yield nothing.
        std::ifstream in(m_temp.Path() / "docs" / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void WriteDocument(const std::string& name, const std::string& bytes) const
    {
        std::ofstream out(m_temp.Path() / "docs" / name, std::ios::binary);
        out << bytes;
    }

    tavtest::TempDir m_temp;
    RecordingListener m_listener;
};

// A provider whose network the test plays: requests are recorded, records
// become ready or failed when the test says, showing a ready record starts.
class ScriptedProvider : public TavMarketingProvider {
public:
    explicit ScriptedProvider(int32_t id) : TavMarketingProvider(id) {}
    ~ScriptedProvider() override { DeleteAllLocations(); }

    std::vector<std::string> calls;
    int32_t RequestLocation(const TavStringT& name, int32_t locationId) override
    {
        calls.push_back("request " + std::string(name.CStr()) + " " + std::to_string(locationId));
        CacheLocation(name, locationId, 0);
        return locationId;
    }
    bool ShowLocation(int32_t locationId) override
    {
        // Recorded before the state check, so a refused showing appears in calls too.
        calls.push_back("show " + std::to_string(locationId));
        TavMarketingLocation* record = FindLocationById(locationId);
        if (!record || record->state != kTavMarketingLocationReady)
            return false;
        record->state = kTavMarketingLocationShowing;
        return true;
    }
    bool RemoveLocation(const TavStringT& name) override { return RemoveFirstLiveLocation(name); }
    void OnLocationReady(const TavStringT& name) override { SetFirstNamedReady(name); }
    void SetUserIdentity(const TavDictionary& identity) override
    {
        TavStringT json;
        identity.WriteToString(&json, nullptr, 1);
        identities.push_back(json.CStr());
    }
    std::vector<std::string> identities;
};

} // namespace marketingtest

#pragma once

// A fresh profile for each test: the stand-ins reset and recording, a
// temporary resource folder (with an optional default profile file), the
// live world empty, no level current.

#include "FtueMetrics.h"
#include "QuietRecordGame.h"
#include "SocialData.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class TavDictionary;
class TavStringT;
class UserProfile;

namespace profiletest {

// The text as an engine string (for comparing with what the profile holds).
TavStringT S(const char* text);

// The profile's game whose object-spec queries answer from the stand-in
// answers' specs (standins::Answers::objectSpecs, by shop item id); the rest
// answers as a quiet game.
class AnswerSpecsRecordGame : public QuietRecordGame {
public:
    const char* ItemIdForName(const char* name) override;
    const char* FactoryTypeForItemId(const char* itemId) override;
    const ObjectLives* LivesForItemId(const char* itemId) override;
};

// The first-run reports' game: the analytics as a recording fake with the
// stand-in answers (loaded, event names), a state and an active term a test
// sets (none known at first).
class RecordingFtueGame : public FtueMetrics::Game {
public:
    int32_t CurrentState() override { return state; }
    bool GetActiveTerm(std::string* outId) override;
    bool IsAnalyticsLoaded() override;
    const char* FtueEventName(const char* key) override;
    void LogEvent(const char* event, const FtueMetrics::AnalyticsParams& params) override;

    int32_t state = -1;
    std::string term; // empty: no term is active
};

// The social networking manager as a recording fake with the stand-in
// answers (Twitter, the repair video).
class RecordingSocialManager : public SocialData::Manager {
public:
    void OnSocialDataLoaded() override;
    bool IsTwitterAvailable() override;
    bool IsRepairVideoAvailable() override;
};

class ProfileFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes "Media/Profile/defaultProfile/defaultProfile.json".
    void WriteDefaultProfile(const std::string& json);
    UserProfile& Profile();
    // The profile deleted and made again, handed the clock as the game hands
    // its own.
    void RemakeProfile();
    // Save (mode) into a new document, written as compact text.
    std::string SaveText(int32_t mode);
    // Loads the JSON text with the mode; the Load result.
    bool LoadText(const std::string& json, int32_t mode);
    // The names of the root's children, in order.
    static std::vector<std::string> MemberNames(const TavDictionary& document);

    tavtest::TempDir m_resources;
    RecordingFtueGame m_ftue;
    RecordingSocialManager m_social;
};

} // namespace profiletest

#pragma once

// A fresh profile for each test: the stand-ins reset and recording, a
// temporary resource folder (with an optional default profile file), the
// live world empty, no level current.

#include "TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class TavDictionary;
class TavStringT;
class UserProfile;
struct GameRecordHooks;

namespace profiletest {

// The text as an engine string (for comparing with what the profile holds).
TavStringT S(const char* text);

// Fills the hooks' object-spec queries from the stand-in answers' specs
// (standins::Answers::objectSpecs, by shop item id).
void SetSpecQueriesFromAnswers(GameRecordHooks* hooks);

class ProfileFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes "Media/Profile/defaultProfile/defaultProfile.json".
    void WriteDefaultProfile(const std::string& json);
    UserProfile& Profile();
    // Save (mode) into a new document, written as compact text.
    std::string SaveText(int32_t mode);
    // Loads the JSON text with the mode; the Load result.
    bool LoadText(const std::string& json, int32_t mode);
    // The names of the root's children, in order.
    static std::vector<std::string> MemberNames(const TavDictionary& document);

    tavtest::TempDir m_resources;
};

} // namespace profiletest

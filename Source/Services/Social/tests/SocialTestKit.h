#pragma once

// Recording fakes for social sharing's tests: the game's hooks (pop-ups,
// payments, screens, clocks, capture, icons, mail, album), a fake Twitter
// bridge and a fake Facebook module whose requests the test completes, on a
// fresh profile with its own documents folder.

#include "Facebook.h"
#include "ProfileFixture.h"
#include "SocialHooks.h"
#include "SocialNetworkingManager.h"
#include "TavFacebookProfile.h"
#include "TavFacebookRequest.h"
#include "TempDir.h"
#include "Twitter.h"
#include "TwitterBridge.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace socialtest {

struct Fakes {
    std::vector<std::string> calls;
    std::set<std::string> queuedPopups;
    std::vector<int32_t> events; // "id" of every game event
    std::vector<std::string> eventTexts;
    int32_t gameState = 1;
    int64_t resume = 0;
    int64_t gameTime = 0;
    int64_t wall = 2000000000;
    bool mailAvailable = true;
    int32_t mailResult = 0;
    int32_t albumState = 0;
    bool photoWritten = false;
    bool offScreen = false;
    bool writePhotos = true;
    std::map<std::string, std::string> icons;
    SocialSharingSettings sharing;

    // Twitter bridge.
    bool twitterAvailable = true;
    bool twitterAccount = true;
    bool sheetOpens = true;
    struct TwitterCall {
        std::string op; // "access", "lookup", "follow", "sheet"
        std::string text;
        std::string link;
        std::string image;
        TwitterBridgeRequest* record = nullptr;
    };
    std::vector<TwitterCall> twitter;

    // Facebook module.
    bool sessionOpen = false;
    std::unique_ptr<TavFacebookProfile> user;
    std::vector<std::unique_ptr<TavFacebookProfile>> friends;
    struct FacebookCall {
        std::string op;
        std::string detail;
        TavFacebookRequest* record = nullptr;
    };
    std::vector<FacebookCall> facebook;

    std::vector<std::string> Calls(const std::string& prefix) const;
    // The last Facebook call of that operation (null when none).
    FacebookCall* LastFacebook(const std::string& op);
    std::vector<std::string> FacebookOps() const;
    int32_t CountEvents(int32_t id) const;
};

Fakes& F();

// The recording game and device (one for the process; it reads F()).
SocialHooks& RecordingHooks();
// The fake Twitter bridge and Facebook module over F(), one each per process.
TwitterEngine& FakeTwitter();
FacebookEngine& FakeFacebook();

class SocialFixture : public profiletest::ProfileFixture {
protected:
    void SetUp() override;
    void TearDown() override;
    // Writes a file under the resource folder ("Media/Social/x.json").
    void WriteResource(const std::string& relative, const std::string& text);
    // Applies the "Social" section (JSON text) as the game's set-up does:
    // the enabled setting, then the section as the listener applies it.
    void ApplySection(const std::string& json);
    // Starts the manager with a section (RegisterMetadata's part, then
    // Initialise with the section given to the listener).
    void Start(const std::string& json);
    tavtest::TempDir m_documents;
};

} // namespace socialtest

// The "sharing" object of the online settings: the player's consents are off
// unless the file says true, and a consent of the wrong kind refuses the
// whole object.

#include "SocialHooks.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(SocialSharingSettings, TheConsentsAreOffUnlessTheFileTurnsThemOn)
{
    struct Case {
        const char* text;
        bool parsed;
        bool shareEmail;
        bool postStories;
    };
    const Case cases[] = {
        {R"({})", true, false, false},
        {R"({"sharing":{}})", true, false, false},
        {R"({"sharing":{"postStories":true}})", true, false, true},
        {R"({"sharing":{"shareEmail":true,"postStories":false}})", true, true, false},
        {R"({"sharing":{"postStories":"yes"}})", false, false, false},
        {R"({"sharing":{"shareEmail":1}})", false, false, false},
        {R"({"sharing":[]})", false, false, false},
        {R"(not json)", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SocialSharingSettings settings;
        EXPECT_EQ(SocialSharingSettings::Parse(c.text, std::strlen(c.text), settings), c.parsed);
        EXPECT_EQ(settings.shareEmail, c.shareEmail);
        EXPECT_EQ(settings.postStories, c.postStories);
    }
}

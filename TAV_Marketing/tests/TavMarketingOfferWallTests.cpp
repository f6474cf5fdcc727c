#include "MarketingTestFixture.h"

#include "TavHTMLViewer.h"
#include "TavMarketingOfferWall_HTML5.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class OfferWallTest : public marketingtest::MarketingFixture {
protected:
    void SetUp() override
    {
        MarketingFixture::SetUp();
        TavMarketingOfferWallSettings settings;
        settings.online.portalURL = "https://portal.example/p.php";
        settings.online.allowedHosts = {"offers.example"};
        settings.basePageHostMarker = "offers.example";
        settings.basePageMarker = "base_page=1";
        TavMarketingOfferWall_HTML5::Initialise(TavStringT("Tumbo"), settings);
        TavMarketingManager::AddOfferWall(TavMarketingOfferWall_HTML5::Get());
        Configure(R"({"blocks":[{"maxImpressionsInTimePeriod":1,"session":{"max":9},"offerwallProviders":{"HTML5":1},
                      "offerwallData":{"HTML5":[{"location":"Gems","data":"https://offers.example/w?u=#[COREID]"}]}}]})");
        TavMarketingManager::UpdateTimePeriods();
        TavMarketingManager::SetCoreId(TavStringT("c1"));
        TavMarketingManager::SetProfileId(TavStringT("p 2&x"));
    }
    void TearDown() override
    {
        TavMarketingOfferWall_HTML5::Deinitialise();
        TavHTMLViewer::Close();
        MarketingFixture::TearDown();
    }
    static TavMarketingOfferWall_HTML5& Wall() { return *TavMarketingOfferWall_HTML5::Get(); }
};

} // namespace

TEST_F(OfferWallTest, TemplatesTakeTheEncodedIdsAndKeepOtherMarkers)
{
    struct Case {
        const char* pageTemplate;
        const char* expected;
    };
    const Case cases[] = {
        {"https://o.example/a?c=#[COREID]&p=#[PROFILEID]", "https://o.example/a?c=c1&p=p2"},
        {"https://o.example/plain", "https://o.example/plain"},
        {"https://o.example/#[OTHER]/#[COREID]", "https://o.example/#[OTHER]/c1"},
        {"#[COREID", "#[COREID"},
    };
    TavMarketingUserIdentity user{TavStringT("c1"), TavStringT("p2")};
    for (const Case& c : cases)
        EXPECT_STREQ(TavMarketingOfferWall_HTML5::BuildPageAddress(TavStringT(c.pageTemplate), user).CStr(), c.expected)
            << c.pageTemplate;
    TavMarketingUserIdentity hostile{TavStringT("a/b?c"), TavStringT("x#y")};
    EXPECT_STREQ(TavMarketingOfferWall_HTML5::BuildPageAddress(TavStringT("https://o/#[COREID]/#[PROFILEID]"), hostile).CStr(),
                 "https://o/a%2Fb%3Fc/x%23y");
}

TEST_F(OfferWallTest, OnlyHttpsPagesOnAllowedHostsAreAccepted)
{
    struct Case {
        const char* pageTemplate;
        bool accepted;
    };
    const Case cases[] = {
        {"https://offers.example/w", true},
        {"https://portal.example/w", true},
        {"http://unknown.example/w", false},
        {"http://offers.example/w", false},
        {"https://unknown.example/w", false},
        {"Media/offers.html", false},
        {"file:///etc/passwd", false},
        {"https://offers.example@evil.example/w", false},
    };
    for (const Case& c : cases) {
        const int32_t before = Wall().GetLocationCount();
        const int32_t id = TavMarketingManager::RequestOffer(TavStringT("Gems"), TavStringT(c.pageTemplate));
        EXPECT_EQ(id != kTavMarketingNoLocation, c.accepted) << c.pageTemplate;
        EXPECT_EQ(Wall().GetLocationCount(), before + (c.accepted ? 1 : 0)) << c.pageTemplate;
    }
}

TEST_F(OfferWallTest, TheRequestedPageIsShownAndClosingTheViewerEndsItOnTheNextFrame)
{
    const int32_t first = TavMarketingManager::RequestOffer(TavStringT("Gems"), TavStringT());
    const int32_t second =
        TavMarketingManager::RequestOffer(TavStringT("Coins"), TavStringT("https://offers.example/coins"));
    ASSERT_NE(first, kTavMarketingNoLocation);
    ASSERT_NE(second, kTavMarketingNoLocation);
    EXPECT_EQ(TavMarketingManager::GetOfferWallLocationState(first), kTavMarketingLocationReady);
    ASSERT_TRUE(TavMarketingManager::ShowOfferWall(second));
    EXPECT_STREQ(TavHTMLViewer::GetCurrentAddress().CStr(), "https://offers.example/coins");
    EXPECT_EQ(TavMarketingManager::GetOfferWallLocationState(second), kTavMarketingLocationShowing);
    EXPECT_EQ(TavMarketingManager::GetOfferWallLocationState(first), kTavMarketingLocationReady);
    EXPECT_FALSE(TavMarketingManager::ShowOfferWall(first)) << "one page at a time";

    TavHTMLViewer::Close();
    EXPECT_EQ(TavMarketingManager::GetOfferWallLocationState(second), kTavMarketingLocationShowing);
    TavMarketingOfferWall_HTML5::Update();
    EXPECT_EQ(TavMarketingManager::GetOfferWallLocationState(second), kTavMarketingLocationClicked);
    // Showing a closed page again removes it and reports that nothing showed.
    EXPECT_FALSE(TavMarketingManager::ShowOfferWall(second));
    EXPECT_FALSE(Wall().HasLocation(second));
}

TEST_F(OfferWallTest, TheDefaultTemplateComesFromTheBlockAndAnUnlistedLocationGetsNone)
{
    const int32_t id = TavMarketingManager::RequestOffer(TavStringT("Gems"), TavStringT());
    ASSERT_TRUE(TavMarketingManager::ShowOfferWall(id));
    EXPECT_STREQ(TavHTMLViewer::GetCurrentAddress().CStr(), "https://offers.example/w?u=c1");
    EXPECT_EQ(TavMarketingManager::RequestOffer(TavStringT("Unlisted"), TavStringT()), kTavMarketingNoLocation);
    EXPECT_EQ(Wall().GetLocationCount(), 1);
}

TEST_F(OfferWallTest, TheBackButtonHidesOnTheProvidersBasePage)
{
    const int32_t id = TavMarketingManager::RequestOffer(TavStringT("Gems"), TavStringT("https://offers.example/x"));
    ASSERT_TRUE(TavMarketingManager::ShowOfferWall(id));
    ASSERT_NE(TavHTMLViewer::GetBackButton(), nullptr);
    TavMarketingOfferWall_HTML5::Update();
    EXPECT_TRUE(TavHTMLViewer::GetBackButton()->hidden) << "nothing to go back to";
    // With history, both markers hide the button; one alone leaves it shown.
    struct Case {
        const char* address;
        bool visible;
    };
    const Case cases[] = {
        {"https://offers.example/next?base_page=1", false},
        {"https://offers.example/next?base_page=0", true},
        {"https://other.example/next?base_page=1", true},
        {"", true},
    };
    for (const Case& c : cases) {
        TavHTMLViewer::GetWebView()->LoadRequest("https://offers.example/page");
        TavHTMLViewer::SetCurrentAddress(c.address);
        ASSERT_TRUE(TavHTMLViewer::CanGoBack());
        TavMarketingOfferWall_HTML5::Update();
        EXPECT_EQ(!TavHTMLViewer::GetBackButton()->hidden, c.visible) << c.address;
    }
}

TEST_F(OfferWallTest, ADisabledLastWallRefusesAndStatesOfNoWallReadZero)
{
    Configure(R"({"blocks":[{"maxImpressionsInTimePeriod":1,"session":{"max":9},"offerwallProviders":{"PartnerWall":1}}]})");
    TavMarketingManager::UpdateTimePeriods();
    EXPECT_FALSE(TavMarketingManager::IsOfferWallProviderEnabled(kTavMarketingOfferWallHTML5));
    EXPECT_EQ(TavMarketingManager::RequestOffer(TavStringT("Gems"), TavStringT("https://offers.example/w")),
              kTavMarketingNoLocation);
    EXPECT_EQ(Wall().GetLocationCount(), 0);
    EXPECT_EQ(TavMarketingManager::GetOfferWallLocationState(5), 0);
    TavMarketingManager::RemoveOfferWall(&Wall());
    EXPECT_EQ(TavMarketingManager::RequestOffer(TavStringT("Gems"), TavStringT("x")), kTavMarketingNoLocation);
    EXPECT_EQ(TavMarketingManager::GetOfferWallCount(), 0);
}

TEST_F(OfferWallTest, TheBaseReleasesOnlyRecordsThatAreDoneOrWaitingToShow)
{
    class BareWall : public TavMarketingOfferWall {
    public:
        BareWall() : TavMarketingOfferWall(kTavMarketingOfferWallPartner) {}
        ~BareWall() override { DeleteAllLocations(); }
        int32_t RequestOffer(const TavMarketingUserIdentity&, const TavStringT& name, int32_t id,
                             const TavStringT&) override
        {
            auto* record = new TavMarketingOfferWallLocation;
            record->name = name;
            record->locationId = id;
            GetLocations().Append(&record->node);
            return id;
        }
        bool ShowLocation(int32_t) override { return false; }
        bool RemoveLocation(const TavStringT&) override { return false; }
    } wall;
    const TavMarketingUserIdentity user;
    for (int32_t state = 1; state <= 7; ++state) {
        wall.RequestOffer(user, TavStringT("W"), state, TavStringT());
        wall.FindLocationById(state)->state = state;
        const bool released = wall.ReleaseLocation(state);
        EXPECT_EQ(released, state >= 2 && state <= 5) << state;
        EXPECT_EQ(wall.HasLocation(state), !released) << state;
    }
}

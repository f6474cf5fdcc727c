/*
 * Drives the interstitial, mediation and analytics-ads adapters against fake ad clients, from
 * request to dismissal. A test requests a location, runs the main queue so that the client call
 * goes out, plays the client's answer through the listener the adapter registered, and then reads
 * the record's state. Requests and showings change the record at once, but the client hears of
 * them only when the frame runs, so client calls are compared after RunFrame. The manager supplies
 * the dismissal events and the user identity.
 */
#include "FakeAdClients.h"
#include "MarketingTestFixture.h"

#include "TavMarketingAnalyticsAds.h"
#include "TavMarketingInterstitials.h"
#include "TavMarketingMediation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fakes = platform::ads::testing;

namespace {

class InterstitialAdaptersTest : public marketingtest::MarketingFixture {
protected:
    void SetUp() override
    {
        MarketingFixture::SetUp();
        // The resource folder is empty, so no file of this name is found and the tests start
        // without marketing blocks.
        TavMarketingManager::Initialise(&m_listener, TavStringT("none"));
        TavMarketingInterstitials::Initialise(TavStringT("app"), TavStringT("sig"));
        TavMarketingMediation::Initialise(TavStringT("app"));
        TavMarketingAnalyticsAds::Initialise(false);
        TavDictionary table;
        // Loading and Pause share one zone and Shop's value is a number; the mediation tests below
        // rely on both.
        const std::string zones = R"({"zones":{"Loading":"z1","Pause":"z1","Shop":7}})";
        ASSERT_TRUE(table.LoadFromString(zones.data(), zones.size(), nullptr));
        // The adapter expects the name-to-zone object itself, so the inner "zones" entry is passed
        // and not the root.
        TavMarketingMediation::Get()->SetConfiguration(TavDictionaryEntry::GetEntry(table.GetRoot(), "zones", 1));
        // Runs the queued start steps, so that each test begins with its clients configured.
        RunFrame();
    }
    void TearDown() override
    {
        // Some tests have already stopped an adapter themselves, so Deinitialise must accept a
        // second call.
        TavMarketingInterstitials::Deinitialise();
        TavMarketingMediation::Deinitialise();
        TavMarketingAnalyticsAds::Deinitialise();
        MarketingFixture::TearDown();
    }

    // Fetched anew on each call, because Deinitialise ends an adapter and a pointer kept from
    // before would no longer hold.
    std::vector<TavMarketingProvider*> Adapters() const
    {
        return {TavMarketingInterstitials::Get(), TavMarketingMediation::Get(), TavMarketingAnalyticsAds::Get()};
    }

    // Built with the fixture object, hence before SetUp starts the adapters, and destroyed after
    // TearDown has stopped them, so the fakes outlive every adapter that calls them.
    fakes::FakeClientsScope m_clients;
};

} // namespace

TEST_F(InterstitialAdaptersTest, StartingConfiguresTheClientsOnTheMainQueue)
{
    for (TavMarketingProvider* adapter : Adapters())
        EXPECT_TRUE(adapter->IsStarted());
    // The order is part of the check: id, signature and listener are in place before the session
    // starts. Mediation is missing from the lists because its client is first called for a
    // request.
    EXPECT_EQ(m_clients.interstitials.calls,
              (std::vector<std::string>{"SetAppId app", "SetAppSignature sig", "SetListener", "StartSession"}));
    EXPECT_EQ(m_clients.analytics.calls, (std::vector<std::string>{"InitialiseAds", "SetAdListener"}));
}

TEST_F(InterstitialAdaptersTest, ARequestForAHeldIdAddsAndCallsNothing)
{
    // Each state gets its own id, 40 plus the state's number, so a record left by an earlier round
    // cannot answer for this one.
    for (int32_t held : {kTavMarketingLocationRequested, kTavMarketingLocationReady, kTavMarketingLocationShowing}) {
        for (TavMarketingProvider* adapter : Adapters()) {
            adapter->RequestLocation(TavStringT("Loading"), 40 + held);
            RunFrame();
            adapter->SetLocationState(40 + held, held);
            const int32_t count = adapter->GetLocationCount();
            const size_t calls = m_clients.interstitials.calls.size() + m_clients.mediation.calls.size() +
                                 m_clients.analytics.calls.size();
            // The name differs on purpose: the id alone decides that the request is already held,
            // so the same id comes back and the new name is not taken up.
            EXPECT_EQ(adapter->RequestLocation(TavStringT("Other"), 40 + held), 40 + held);
            RunFrame();
            EXPECT_EQ(adapter->GetLocationCount(), count) << adapter->GetProviderId() << " state " << held;
            EXPECT_EQ(m_clients.interstitials.calls.size() + m_clients.mediation.calls.size() +
                          m_clients.analytics.calls.size(),
                      calls);
        }
    }
}

TEST_F(InterstitialAdaptersTest, AnalyticsAdsReportsClickCloseAndVideoAndEachAdStartsClear)
{
    TavMarketingAnalyticsAds* ads = TavMarketingAnalyticsAds::Get();
    ASSERT_NE(m_clients.analytics.adListener, nullptr);
    struct Case {
        bool click;
        bool video;
        int32_t expected;
    };
    // A finished video outranks a click: both together give 7, a click alone 5, neither 6. The
    // last case repeats the plain close right after a clicked ad, which would give 5 or 7 if a
    // flag were carried over.
    const Case cases[] = {{true, false, 5}, {false, false, 6}, {false, true, 7}, {true, true, 7}, {false, false, 6}};
    int32_t id = 100;
    for (const Case& c : cases) {
        ads->RequestLocation(TavStringT("Loading"), ++id);
        RunFrame();
        EXPECT_EQ(m_clients.analytics.calls.back(), "FetchAd Loading 3");
        m_clients.analytics.adListener->DidReceiveAd("Loading");
        ASSERT_TRUE(ads->ShowLocation(id));
        RunFrame();
        EXPECT_EQ(m_clients.analytics.calls.back(), "DisplayAd Loading");
        if (c.click)
            m_clients.analytics.adListener->DidClickAd("Loading");
        if (c.video)
            m_clients.analytics.adListener->VideoDidFinish("Loading");
        m_clients.analytics.adListener->DidDismissAd("Loading", true);
        EXPECT_EQ(ads->GetLocationState(id), c.expected) << c.click << c.video;
        EXPECT_FALSE(ads->IsClickFlagSet());
        TavMarketingManager::ReleaseLocation(id);
        // Takes the ended record away, so that the next round begins with no record named Loading.
        ads->DeleteLocation(ads->FindLocationById(id));
    }
    // A click reported while no ad shows does not leak into the next ad.
    m_clients.analytics.adListener->DidClickAd("Loading");
    // No frame is run from here on: the adapter accepts the client's answer at once, even though
    // its own fetch is still waiting in the queue.
    ads->RequestLocation(TavStringT("Loading"), ++id);
    m_clients.analytics.adListener->DidReceiveAd("Loading");
    ASSERT_TRUE(ads->ShowLocation(id));
    m_clients.analytics.adListener->DidDismissAd("Loading", true);
    EXPECT_EQ(ads->GetLocationState(id), kTavMarketingLocationClosed);
}

TEST_F(InterstitialAdaptersTest, AnAdAlreadyHeldByTheClientIsReadyWithoutAFetch)
{
    // The fake reports this space as loaded, so the record becomes ready without DidReceiveAd ever
    // being called.
    m_clients.analytics.readySpaces = {"Loading"};
    TavMarketingAnalyticsAds::Get()->RequestLocation(TavStringT("Loading"), 3);
    RunFrame();
    EXPECT_EQ(m_clients.analytics.Count("FetchAd Loading 3"), 0u);
    EXPECT_EQ(TavMarketingAnalyticsAds::Get()->GetLocationState(3), kTavMarketingLocationReady);
}

TEST_F(InterstitialAdaptersTest, AnalyticsAdsWaitsForTheIdentityWhenRequired)
{
    // SetUp started the adapter with false; it has to be stopped and started again to make the
    // identity a condition for showing.
    TavMarketingAnalyticsAds::Deinitialise();
    TavMarketingAnalyticsAds::Initialise(true);
    RunFrame();
    TavMarketingAnalyticsAds* ads = TavMarketingAnalyticsAds::Get();
    ads->RequestLocation(TavStringT("Loading"), 1);
    ads->OnLocationReady(TavStringT("Loading"));
    // The record is ready, so the missing identity is the only thing left to refuse the showing.
    EXPECT_FALSE(ads->ShowLocation(1));
    TavMarketingManager::SetProductName(TavStringT("Tumbo"));
    TavMarketingManager::SetProfileId(TavStringT("p2"));
    // The manager sends the identity to the providers it holds, so the adapter must be added
    // before SendUserIdentity.
    TavMarketingManager::AddProvider(ads);
    TavMarketingManager::SendUserIdentity();
    RunFrame();
    ASSERT_EQ(m_clients.analytics.lastCookies.size(), 2u);
    EXPECT_EQ(m_clients.analytics.lastCookies[1].first, "profileId");
    EXPECT_EQ(m_clients.analytics.lastCookies[1].second.text, "p2");
    EXPECT_TRUE(ads->ShowLocation(1));
    TavMarketingManager::RemoveProvider(ads);
}

TEST_F(InterstitialAdaptersTest, MediationFailsANameWithoutAZoneAtOnceAndMapsAZoneToItsFirstName)
{
    TavMarketingMediation* mediation = TavMarketingMediation::Get();
    mediation->RequestLocation(TavStringT("Shop"), 1); // a zone that is no string
    mediation->RequestLocation(TavStringT("Nowhere"), 2);
    // Both records fail inside RequestLocation, before any frame runs, because without a zone
    // there is nothing to ask the client for.
    EXPECT_EQ(mediation->GetLocationState(1), kTavMarketingLocationFailed);
    EXPECT_EQ(mediation->GetLocationState(2), kTavMarketingLocationFailed);
    RunFrame();
    EXPECT_TRUE(m_clients.mediation.calls.empty());

    mediation->RequestLocation(TavStringT("loading"), 3); // names fold A-Z
    mediation->RequestLocation(TavStringT("Pause"), 4);
    RunFrame();
    // Zone z1 appears twice because each record gets a client object of its own, even when two
    // names share a zone.
    EXPECT_EQ(m_clients.mediation.calls,
              (std::vector<std::string>{"CreateInterstitial app z1", "CacheAd z1", "CreateInterstitial app z1",
                                        "CacheAd z1"}));
    // Going back from zone to name takes the first match in the table: z1 stands under Loading and
    // Pause, so the answer is Loading.
    EXPECT_STREQ(mediation->FindLocationName(TavStringT("z1")).CStr(), "Loading");
    // A record is found by its exact name: "loading" is not "Loading", so
    // the zone's callbacks reach nothing here.
    m_clients.mediation.made[1]->listener->InterstitialCached(*m_clients.mediation.made[1]);
    EXPECT_EQ(mediation->GetLocationState(3), kTavMarketingLocationRequested);
    EXPECT_EQ(mediation->GetLocationState(4), kTavMarketingLocationRequested);
    mediation->RequestLocation(TavStringT("Loading"), 5);
    // This object was created for Pause's record 4, but the adapter goes from its zone z1 to the
    // name Loading, and by now record 5 bears exactly that name.
    m_clients.mediation.made[1]->listener->InterstitialCached(*m_clients.mediation.made[1]);
    EXPECT_EQ(mediation->GetLocationState(5), kTavMarketingLocationReady) << "Pause's zone answers for Loading";
    EXPECT_EQ(mediation->GetLocationState(4), kTavMarketingLocationRequested);
    // Releasing a record releases its client object.
    mediation->RemoveLocation(TavStringT("Shop"));
    // Record 3 holds a client object, while Shop's record failed before one was made, so one
    // release is expected.
    mediation->DeleteLocation(mediation->FindLocationById(3));
    EXPECT_EQ(m_clients.mediation.Count("Release z1"), 1u);
}

TEST_F(InterstitialAdaptersTest, OneDismissalEventPerAdKeepingTheClick)
{
    TavMarketingMediation* mediation = TavMarketingMediation::Get();
    mediation->RequestLocation(TavStringT("Loading"), 1);
    RunFrame();
    fakes::FakeMediationInterstitial& object = *m_clients.mediation.made[0];
    object.listener->InterstitialCached(object);
    ASSERT_TRUE(mediation->ShowLocation(1));
    // The record counts as showing from the moment ShowLocation accepts it, although ShowAd
    // reaches the client only with the next frame.
    EXPECT_TRUE(mediation->IsShowing());
    RunFrame();
    EXPECT_EQ(m_clients.mediation.calls.back(), "ShowAd z1");
    // The click ends the record as clicked. The two closing callbacks that follow find it ended,
    // so they neither turn it into closed nor send a second event.
    object.listener->InterstitialClicked(object);
    object.listener->WillDismissFullScreen(object);
    object.listener->InterstitialHidden(object);
    EXPECT_EQ(mediation->GetLocationState(1), kTavMarketingLocationClicked);
    ASSERT_EQ(m_listener.events.size(), 1u);
    EXPECT_EQ(m_listener.events[0],
              R"(Interstitial Dismissed {"Ad provider":"Mediation","Clicked":"True","Location":"Loading"})");

    // The interstitial client: closed then clicked for one ad is one event.
    TavMarketingInterstitials* interstitials = TavMarketingInterstitials::Get();
    interstitials->RequestLocation(TavStringT("Pause"), 2);
    RunFrame();
    EXPECT_EQ(m_clients.interstitials.calls.back(), "CacheInterstitial Pause");
    m_clients.interstitials.listener->DidCacheInterstitial("Pause");
    ASSERT_TRUE(interstitials->ShowLocation(2));
    RunFrame();
    EXPECT_EQ(m_clients.interstitials.calls.back(), "ShowInterstitial Pause");
    // Again the first callback decides: closing comes first here, so the record stays closed and
    // the click after it is not counted.
    m_clients.interstitials.listener->DidCloseInterstitial("Pause");
    m_clients.interstitials.listener->DidClickInterstitial("Pause");
    m_clients.interstitials.listener->DidDismissInterstitial("Pause");
    EXPECT_EQ(interstitials->GetLocationState(2), kTavMarketingLocationClosed);
    // One event from each of the two adapters.
    EXPECT_EQ(m_listener.events.size(), 2u);
}

TEST_F(InterstitialAdaptersTest, AFinishedLocationAsksAgainAndShowsNothing)
{
    for (TavMarketingProvider* adapter : Adapters()) {
        const TavStringT name(adapter == TavMarketingMediation::Get() ? "Loading" : "Pause");
        adapter->RequestLocation(name, 9);
        adapter->SetLocationState(9, kTavMarketingLocationClosed);
        // The refused showing also makes a new request: a second record with the same id, its data
        // set to 1, is added at the end of the list.
        EXPECT_FALSE(adapter->ShowLocation(9)) << adapter->GetProviderId();
        ASSERT_EQ(adapter->GetLocationCount(), 2);
        const TavMarketingLocation* again = adapter->GetLocations().GetTail()->item;
        EXPECT_EQ(again->data, 1);
        EXPECT_EQ(again->locationId, 9);
        EXPECT_EQ(again->state, kTavMarketingLocationRequested);
        // The earlier record stays first: the id still reads as ended.
        EXPECT_EQ(adapter->GetLocationState(9), kTavMarketingLocationClosed);
        // The answer belongs to the new record.
        adapter->OnLocationReady(name);
        EXPECT_EQ(again->state, kTavMarketingLocationReady);
    }
    RunFrame();
    // Two for each client: the test's own request and the one made by the refused showing. No
    // frame ran inside the loop, so both go out in this one.
    EXPECT_EQ(m_clients.interstitials.Count("CacheInterstitial Pause"), 2u);
    EXPECT_EQ(m_clients.analytics.Count("FetchAd Pause 3"), 2u);
    EXPECT_EQ(m_clients.mediation.Count("CacheAd z1"), 2u);
    // The manager counts no impression for it.
    Configure(R"({"blocks":[{"maxImpressionsInTimePeriod":5,"session":{"max":9},"interstitialProviders":{"Interstitials":1}}]})");
    TavMarketingProvider* interstitials = TavMarketingInterstitials::Get();
    TavMarketingManager::AddProvider(interstitials);
    interstitials->SetLocationState(9, kTavMarketingLocationClosed);
    // The second record is ready and could be shown; with it gone, id 9 stands for the ended
    // record alone.
    interstitials->DeleteLocation(interstitials->GetLocations().GetTail()->item);
    EXPECT_FALSE(TavMarketingManager::ShowInterstitial(9));
    EXPECT_EQ(TavMarketingManager::GetImpressionsInTimePeriod(), 0);
    TavMarketingManager::RemoveProvider(interstitials);
}

TEST_F(InterstitialAdaptersTest, StepsQueuedBeforeDeinitialiseDoNothing)
{
    TavMarketingMediation::Get()->RequestLocation(TavStringT("Loading"), 1);
    TavMarketingInterstitials::Get()->RequestLocation(TavStringT("Pause"), 2);
    // The queued steps now outlive their adapters, so each step has to find out for itself that
    // its adapter is gone.
    TavMarketingMediation::Deinitialise();
    TavMarketingInterstitials::Deinitialise();
    // Counted after Deinitialise, because the start calls from SetUp are already in the list and
    // only what the frame adds matters.
    const size_t before = m_clients.interstitials.calls.size();
    RunFrame();
    EXPECT_TRUE(m_clients.mediation.calls.empty());
    EXPECT_EQ(m_clients.interstitials.calls.size(), before);
    EXPECT_EQ(TavMarketingMediation::Get(), nullptr);
}

// The local stand-ins of the advertising clients. Offline every load fails
// on the main queue (one frame after it was asked) and nothing is shown; in
// the sandbox loads succeed the same way and showing opens the sandbox box.
// Analytics and attribution records go to files in the data folder.

#include "AdsEnvironment.h"
#include "AnalyticsClient.h"
#include "AttributionClient.h"
#include "ContentClient.h"
#include "InterstitialClient.h"
#include "MainQueue.h"
#include "MediationClient.h"
#include "VideoClient.h"

#include <ctime>
#include <memory>
#include <set>

namespace platform::ads {

namespace {

using shell::MainQueue;

std::string TimeField()
{
    return "\"time\":" + std::to_string(static_cast<long long>(std::time(nullptr)));
}

// ---- Interstitials ----
class LocalInterstitialClient final : public InterstitialClient
{
public:
    void SetAppId(const std::string&) override {}
    void SetAppSignature(const std::string&) override {}
    void SetListener(InterstitialListener* listener) override { m_listener = listener; }
    void StartSession() override {}
    void CacheInterstitial(const std::string& location) override
    {
        MainQueue::Async([this, location] {
            if (!m_listener)
                return;
            if (IsSandbox())
                m_listener->DidCacheInterstitial(location);
            else
                m_listener->DidFailToLoadInterstitial(location);
        });
    }
    void ShowInterstitial(const std::string& location) override
    {
        if (!IsSandbox()) {
            MainQueue::Async([this, location] {
                if (m_listener)
                    m_listener->DidFailToLoadInterstitial(location);
            });
            return;
        }
        ShowSandboxAdvertisement("interstitial " + location, [this, location](bool clicked) {
            if (!m_listener)
                return;
            if (clicked)
                m_listener->DidClickInterstitial(location);
            else
                m_listener->DidCloseInterstitial(location);
            if (m_listener)
                m_listener->DidDismissInterstitial(location);
        });
    }

private:
    InterstitialListener* m_listener = nullptr;
};

// ---- Mediation ----
class LocalMediationInterstitial final : public MediationInterstitial
{
public:
    LocalMediationInterstitial(std::string zone, MediationListener* listener)
        : m_zone(std::move(zone)), m_listener(listener)
    {
    }
    void CacheAd() override
    {
        std::weak_ptr<LocalMediationInterstitial*> alive = m_alive;
        MainQueue::Async([alive] {
            auto self = alive.lock();
            if (!self || !(*self)->m_listener)
                return;
            LocalMediationInterstitial& me = **self;
            if (IsSandbox())
                me.m_listener->InterstitialCached(me);
            else
                me.m_listener->InterstitialFailed(me, {{"error", "offline"}});
        });
    }
    void ShowAd() override
    {
        std::weak_ptr<LocalMediationInterstitial*> alive = m_alive;
        if (!IsSandbox()) {
            MainQueue::Async([alive] {
                if (auto self = alive.lock(); self && (*self)->m_listener)
                    (*self)->m_listener->InterstitialFailed(**self, {{"error", "offline"}});
            });
            return;
        }
        if (m_listener) {
            m_listener->WillTakeOverFullScreen(*this);
            m_listener->InterstitialShown(*this);
        }
        ShowSandboxAdvertisement("mediation zone " + m_zone, [alive](bool clicked) {
            auto self = alive.lock();
            if (!self || !(*self)->m_listener)
                return;
            LocalMediationInterstitial& me = **self;
            if (clicked)
                me.m_listener->InterstitialClicked(me);
            me.m_listener->WillDismissFullScreen(me);
            me.m_listener->InterstitialHidden(me);
        });
    }
    std::string ZoneId() const override { return m_zone; }

private:
    std::string m_zone;
    MediationListener* m_listener;
    // Queued steps hold a weak reference: a released object hears nothing.
    std::shared_ptr<LocalMediationInterstitial*> m_alive = std::make_shared<LocalMediationInterstitial*>(this);
};

class LocalMediationClient final : public MediationClient
{
public:
    std::unique_ptr<MediationInterstitial> CreateInterstitial(const std::string&, const std::string& zoneId,
                                                              MediationListener* listener) override
    {
        return std::make_unique<LocalMediationInterstitial>(zoneId, listener);
    }
};

// ---- Analytics with an advertising part ----
class LocalAnalyticsClient final : public AnalyticsClient
{
public:
    void SetCrashReporting(bool) override {}
    void SetDebugLogging(bool) override {}
    void SetShowErrorsInLog(bool) override {}
    void SetEventLogging(bool) override {}
    void StartSession(const std::string&) override
    {
        AppendRecordLine("AnalyticsRecord.jsonl", "{\"session\":\"start\"," + TimeField() + "}");
    }
    void LogEvent(const std::string& name, const AnalyticsParameters* parameters) override
    {
        std::string line = "{\"event\":" + JsonQuote(name) + "," + TimeField();
        if (parameters) {
            line += ",\"parameters\":{";
            for (size_t i = 0; i < parameters->size(); ++i) {
                if (i)
                    line += ',';
                line += JsonQuote((*parameters)[i].first);
                line += ':';
                line += JsonQuote((*parameters)[i].second);
            }
            line += "}";
        }
        AppendRecordLine("AnalyticsRecord.jsonl", line + "}");
    }
    void InitialiseAds() override {}
    void SetAdListener(AdSpaceListener* listener) override { m_listener = listener; }
    bool IsAdReady(const std::string& space) override { return IsSandbox() && m_ready.count(space) != 0; }
    void FetchAd(const std::string& space, const AdFrame&, int) override
    {
        MainQueue::Async([this, space] {
            if (!m_listener)
                return;
            if (IsSandbox()) {
                m_ready.insert(space);
                m_listener->DidReceiveAd(space);
            } else {
                m_listener->DidFailToReceiveAd(space, "offline");
            }
        });
    }
    void DisplayAd(const std::string& space) override
    {
        if (!IsAdReady(space) || (m_listener && !m_listener->ShouldDisplayAd(space, true)))
            return;
        m_ready.erase(space);
        ShowSandboxAdvertisement("space " + space, [this, space](bool clicked) {
            if (m_listener && clicked)
                m_listener->DidClickAd(space);
            if (m_listener)
                m_listener->DidDismissAd(space, true);
        });
    }
    void SetUserCookies(const AdCookies&) override {}

private:
    AdSpaceListener* m_listener = nullptr;
    std::set<std::string> m_ready;
};

// ---- Video ----
class LocalVideoClient final : public VideoClient
{
public:
    void Configure(const std::string&, const std::vector<std::string>& zones, VideoListener* listener,
                   bool) override
    {
        m_listener = listener;
        MainQueue::Async([this, zones] {
            for (const std::string& zone : zones)
                if (m_listener)
                    m_listener->OnAvailabilityChanged(zone, IsSandbox());
        });
    }
    void PlayVideo(const std::string& zone, VideoListener* listener) override
    {
        m_listener = listener;
        if (!IsSandbox()) {
            MainQueue::Async([this, zone] {
                if (m_listener)
                    m_listener->OnAttemptFinished(zone, false);
            });
            return;
        }
        if (m_listener)
            m_listener->OnAdStarted(zone);
        // Click stands for a video watched to its end, Close for one cut short.
        ShowSandboxAdvertisement("video zone " + zone, [this, zone](bool watched) {
            if (!m_listener)
                return;
            m_listener->OnAttemptFinished(zone, true);
            m_listener->OnReward(zone, watched, "sandbox", watched ? 1 : 0);
        });
    }

private:
    VideoListener* m_listener = nullptr;
};

// ---- Content ----
class LocalContentClient final : public ContentClient
{
public:
    void SendOpenRequest(const std::string&, const std::string&) override {}
    void PreloadContent(const std::string&, const std::string&, const std::string& placement,
                        ContentListener* listener) override
    {
        MainQueue::Async([listener, placement] {
            if (!listener)
                return;
            listener->WillGetContent(placement);
            if (IsSandbox())
                listener->DidGetContent(placement);
            else
                listener->DidFail(placement, "offline");
        });
    }
    void SendContent(const std::string&, const std::string&, const std::string& placement,
                     ContentListener* listener) override
    {
        if (!listener)
            return;
        if (!IsSandbox()) {
            MainQueue::Async([listener, placement] { listener->ContentDismissed(placement, ContentDismissal::NoContent); });
            return;
        }
        listener->ContentWillDisplay(placement);
        listener->ContentDidDisplay(placement);
        ShowSandboxAdvertisement("content " + placement, [listener, placement](bool clicked) {
            listener->ContentDismissed(placement, clicked ? ContentDismissal::ContentUnit : ContentDismissal::CloseButton);
        });
    }
};

// ---- Attribution ----
class LocalAttributionClient final : public AttributionClient
{
public:
    void StartSession(const std::string&, const std::string&, const std::string* launchURL) override
    {
        std::string line = "{\"session\":\"start\"," + TimeField();
        if (launchURL)
            line += ",\"launchURL\":" + JsonQuote(*launchURL);
        AppendRecordLine("AttributionRecord.jsonl", line + "}");
    }
    void EndSession() override
    {
        AppendRecordLine("AttributionRecord.jsonl", "{\"session\":\"end\"," + TimeField() + "}");
    }
    void LogEvent(const std::string& name, const AttributionArguments* arguments) override
    {
        std::string line = "{\"event\":" + JsonQuote(name) + "," + TimeField();
        if (arguments) {
            line += ",\"arguments\":{";
            for (size_t i = 0; i < arguments->size(); ++i) {
                if (i)
                    line += ',';
                line += JsonQuote((*arguments)[i].first);
                line += ':';
                line += (*arguments)[i].second.ToJson();
            }
            line += "}";
        }
        AppendRecordLine("AttributionRecord.jsonl", line + "}");
    }
};

template <typename Interface, typename Local>
struct SharedSlot
{
    Interface* installed = nullptr;
    Interface& Get()
    {
        static Local local;
        return installed ? *installed : local;
    }
};

SharedSlot<InterstitialClient, LocalInterstitialClient> g_interstitials;
SharedSlot<MediationClient, LocalMediationClient> g_mediation;
SharedSlot<AnalyticsClient, LocalAnalyticsClient> g_analytics;
SharedSlot<VideoClient, LocalVideoClient> g_video;
SharedSlot<ContentClient, LocalContentClient> g_content;
SharedSlot<AttributionClient, LocalAttributionClient> g_attribution;

} // namespace

InterstitialClient& InterstitialClient::Shared() { return g_interstitials.Get(); }
void InterstitialClient::SetShared(InterstitialClient* client) { g_interstitials.installed = client; }
MediationClient& MediationClient::Shared() { return g_mediation.Get(); }
void MediationClient::SetShared(MediationClient* client) { g_mediation.installed = client; }
AnalyticsClient& AnalyticsClient::Shared() { return g_analytics.Get(); }
void AnalyticsClient::SetShared(AnalyticsClient* client) { g_analytics.installed = client; }
VideoClient& VideoClient::Shared() { return g_video.Get(); }
void VideoClient::SetShared(VideoClient* client) { g_video.installed = client; }
ContentClient& ContentClient::Shared() { return g_content.Get(); }
void ContentClient::SetShared(ContentClient* client) { g_content.installed = client; }
AttributionClient& AttributionClient::Shared() { return g_attribution.Get(); }
void AttributionClient::SetShared(AttributionClient* client) { g_attribution.installed = client; }

} // namespace platform::ads

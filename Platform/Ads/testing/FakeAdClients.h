#pragma once

// Recording fakes of the advertising clients. Each call is kept as one text
// ("CacheInterstitial home"); the listeners the adapters handed over are
// kept so that a test fires their callbacks itself. Install a fake with the
// client's SetShared and uninstall it (SetShared(nullptr)) before it dies;
// FakeClientsScope does both for all six.

#include "AnalyticsClient.h"
#include "AttributionClient.h"
#include "ContentClient.h"
#include "InterstitialClient.h"
#include "MediationClient.h"
#include "VideoClient.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform::ads::testing {

struct CallLog
{
    std::vector<std::string> calls;
    void Add(std::string call) { calls.push_back(std::move(call)); }
    size_t Count(const std::string& call) const
    {
        return static_cast<size_t>(std::count(calls.begin(), calls.end(), call));
    }
};

class FakeInterstitialClient : public InterstitialClient, public CallLog
{
public:
    InterstitialListener* listener = nullptr;
    void SetAppId(const std::string& appId) override { Add("SetAppId " + appId); }
    void SetAppSignature(const std::string& signature) override { Add("SetAppSignature " + signature); }
    void SetListener(InterstitialListener* l) override
    {
        listener = l;
        Add(l ? "SetListener" : "SetListener null");
    }
    void StartSession() override { Add("StartSession"); }
    void CacheInterstitial(const std::string& location) override { Add("CacheInterstitial " + location); }
    void ShowInterstitial(const std::string& location) override { Add("ShowInterstitial " + location); }
};

class FakeMediationInterstitial : public MediationInterstitial
{
public:
    FakeMediationInterstitial(CallLog& log, std::string zone, MediationListener* l)
        : m_log(log), m_zone(std::move(zone)), listener(l)
    {
    }
    ~FakeMediationInterstitial() override { m_log.Add("Release " + m_zone); }
    void CacheAd() override { m_log.Add("CacheAd " + m_zone); }
    void ShowAd() override { m_log.Add("ShowAd " + m_zone); }
    std::string ZoneId() const override { return m_zone; }

private:
    CallLog& m_log;
    std::string m_zone;

public:
    MediationListener* listener;
};

class FakeMediationClient : public MediationClient, public CallLog
{
public:
    // Every object made, in order (not kept alive: valid while its owner holds it).
    std::vector<FakeMediationInterstitial*> made;
    std::unique_ptr<MediationInterstitial> CreateInterstitial(const std::string& appId, const std::string& zoneId,
                                                              MediationListener* listener) override
    {
        Add("CreateInterstitial " + appId + " " + zoneId);
        auto object = std::make_unique<FakeMediationInterstitial>(*this, zoneId, listener);
        made.push_back(object.get());
        return object;
    }
};

class FakeAnalyticsClient : public AnalyticsClient, public CallLog
{
public:
    AdSpaceListener* adListener = nullptr;
    std::vector<std::string> readySpaces;
    // The last event's parameters (empty and false when none were given).
    AnalyticsParameters lastParameters;
    bool lastHadParameters = false;
    AdCookies lastCookies;

    void SetCrashReporting(bool on) override { Add(std::string("SetCrashReporting ") + (on ? "on" : "off")); }
    void SetDebugLogging(bool on) override { Add(std::string("SetDebugLogging ") + (on ? "on" : "off")); }
    void SetShowErrorsInLog(bool on) override { Add(std::string("SetShowErrorsInLog ") + (on ? "on" : "off")); }
    void SetEventLogging(bool on) override { Add(std::string("SetEventLogging ") + (on ? "on" : "off")); }
    void StartSession(const std::string& key) override { Add("StartSession " + key); }
    void LogEvent(const std::string& name, const AnalyticsParameters* parameters) override
    {
        Add("LogEvent " + name);
        lastHadParameters = parameters != nullptr;
        lastParameters = parameters ? *parameters : AnalyticsParameters{};
    }
    void InitialiseAds() override { Add("InitialiseAds"); }
    void SetAdListener(AdSpaceListener* l) override
    {
        adListener = l;
        Add(l ? "SetAdListener" : "SetAdListener null");
    }
    bool IsAdReady(const std::string& space) override
    {
        return std::find(readySpaces.begin(), readySpaces.end(), space) != readySpaces.end();
    }
    void FetchAd(const std::string& space, const AdFrame&, int sizeCode) override
    {
        Add("FetchAd " + space + " " + std::to_string(sizeCode));
    }
    void DisplayAd(const std::string& space) override { Add("DisplayAd " + space); }
    void SetUserCookies(const AdCookies& cookies) override
    {
        Add("SetUserCookies");
        lastCookies = cookies;
    }
};

class FakeVideoClient : public VideoClient, public CallLog
{
public:
    VideoListener* listener = nullptr;
    std::vector<std::string> zones;
    void Configure(const std::string& appId, const std::vector<std::string>& z, VideoListener* l, bool logging) override
    {
        std::string call = "Configure " + appId;
        for (const std::string& zone : z)
            call += " " + zone;
        Add(call + (logging ? " logging" : ""));
        zones = z;
        listener = l;
    }
    void PlayVideo(const std::string& zone, VideoListener* l) override
    {
        Add("PlayVideo " + zone);
        listener = l;
    }
};

class FakeContentClient : public ContentClient, public CallLog
{
public:
    std::map<std::string, ContentListener*> listeners;
    void SendOpenRequest(const std::string& token, const std::string& secret) override
    {
        Add("SendOpenRequest " + token + " " + secret);
    }
    void PreloadContent(const std::string&, const std::string&, const std::string& placement,
                        ContentListener* listener) override
    {
        Add("PreloadContent " + placement);
        listeners[placement] = listener;
    }
    void SendContent(const std::string&, const std::string&, const std::string& placement,
                     ContentListener* listener) override
    {
        Add("SendContent " + placement);
        listeners[placement] = listener;
    }
};

class FakeAttributionClient : public AttributionClient, public CallLog
{
public:
    AttributionArguments lastArguments;
    void StartSession(const std::string& key, const std::string& secret, const std::string* launchURL) override
    {
        Add("StartSession " + key + " " + secret + (launchURL ? " " + *launchURL : ""));
    }
    void EndSession() override { Add("EndSession"); }
    void LogEvent(const std::string& name, const AttributionArguments* arguments) override
    {
        Add("LogEvent " + name + (arguments ? " with arguments" : ""));
        lastArguments = arguments ? *arguments : AttributionArguments{};
    }
};

// Installs one fake of each client for its lifetime.
struct FakeClientsScope
{
    FakeInterstitialClient interstitials;
    FakeMediationClient mediation;
    FakeAnalyticsClient analytics;
    FakeVideoClient video;
    FakeContentClient content;
    FakeAttributionClient attribution;

    FakeClientsScope()
    {
        InterstitialClient::SetShared(&interstitials);
        MediationClient::SetShared(&mediation);
        AnalyticsClient::SetShared(&analytics);
        VideoClient::SetShared(&video);
        ContentClient::SetShared(&content);
        AttributionClient::SetShared(&attribution);
    }
    ~FakeClientsScope()
    {
        InterstitialClient::SetShared(nullptr);
        MediationClient::SetShared(nullptr);
        AnalyticsClient::SetShared(nullptr);
        VideoClient::SetShared(nullptr);
        ContentClient::SetShared(nullptr);
        AttributionClient::SetShared(nullptr);
    }
    FakeClientsScope(const FakeClientsScope&) = delete;
    FakeClientsScope& operator=(const FakeClientsScope&) = delete;
};

} // namespace platform::ads::testing

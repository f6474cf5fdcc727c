/*
 * Stands in for both clients without network, queue or dialogs: a call stores its arguments and
 * returns, and nothing is answered until the test does so. The plain fields set what the getters
 * report, and the vectors hold the calls in the order made. Only the session keeps a single
 * handler, which EmitState calls; the other handlers sit in their records. A handler that makes
 * another call of its own kind should be copied before it is run, as the push_back may move the
 * stored one.
 */
#pragma once

// Scriptable fakes of the Facebook and Twitter clients: every call is
// recorded with its handler, and the test answers by calling the handler (or
// EmitState for the session) when it chooses.

#include "FacebookClient.h"
#include "TwitterClient.h"

#include <string>
#include <utility>
#include <vector>

namespace platform::social {

class FakeFacebookClient final : public FacebookClient {
public:
    struct OpenCall {
        std::vector<std::string> permissions;
        bool allowLoginInterface = false;
    };
    struct GraphCall {
        std::string path;
        Parameters parameters;
        std::string method;
        GraphHandler handler;
    };
    struct PermissionCall {
        std::vector<std::string> permissions;
        int32_t audience = -1;
        DoneHandler handler;
    };
    // One record serves three dialogs, and fields a kind does not use stay empty: a feed dialog
    // fills only kind, parameters and handler.
    struct DialogCall {
        std::string kind; // "requests", "feed" or "share"
        std::string message;
        std::string title;
        Parameters parameters;
        std::string url;
        std::string image;
        DialogHandler handler;
    };
    struct ObjectCall {
        OpenGraphObject object;
        GraphHandler handler;
    };

    SessionState state = SessionState::Created;
    bool deviceAccount = false;
    bool canShare = false;
    // Independent of canShare: with both true, CanPresentShareSheet says yes and PresentShareSheet
    // still fails, the case of a sheet refused at the last moment.
    bool shareRefuses = false;
    std::vector<OpenCall> opens;
    // The handler of the latest Open; an earlier one is lost when Open is called again.
    SessionHandler sessionHandler;
    std::vector<bool> closes; // clearToken of each Close
    std::vector<RenewHandler> renewals;
    std::vector<GraphCall> graphCalls;
    std::vector<PermissionCall> permissionCalls;
    std::vector<DialogCall> dialogs;
    std::vector<ObjectCall> objects;
    std::vector<std::string> installs;
    std::vector<std::string> openedURLs;
    int activations = 0;

    // Changes the session and tells the session handler.
    void EmitState(SessionState newState, const Error* error = nullptr)
    {
        // The state changes first, so a handler that calls GetState sees the new one.
        state = newState;
        // Run from a copy, since the handler may call Open, which replaces sessionHandler while it
        // is still running.
        SessionHandler handler = sessionHandler;
        if (handler)
            handler(newState, error);
    }

    SessionState GetState() const override { return state; }
    void Open(const std::vector<std::string>& readPermissions, bool allowLoginInterface,
              SessionHandler handler) override
    {
        opens.push_back(OpenCall{readPermissions, allowLoginInterface});
        sessionHandler = std::move(handler);
        // Stays Opening until the test calls EmitState or Close, so a test can look at the time
        // between.
        state = SessionState::Opening;
    }
    void Close(bool clearToken) override
    {
        closes.push_back(clearToken);
        // The session handler is not told here; a test that wants the callback emits Closed
        // itself.
        state = SessionState::Closed;
    }
    bool HasDeviceAccount() const override { return deviceAccount; }
    void RenewDeviceCredentials(RenewHandler handler) override { renewals.push_back(std::move(handler)); }
    void StartGraphRequest(const std::string& path, const Parameters& parameters, const std::string& method,
                           GraphHandler handler) override
    {
        graphCalls.push_back(GraphCall{path, parameters, method, std::move(handler)});
    }
    void RequestPublishPermissions(const std::vector<std::string>& permissions, int32_t audience,
                                   DoneHandler handler) override
    {
        permissionCalls.push_back(PermissionCall{permissions, audience, std::move(handler)});
    }
    void ShowRequestsDialog(const std::string& message, const std::string& title, const Parameters& parameters,
                            DialogHandler handler) override
    {
        dialogs.push_back(DialogCall{"requests", message, title, parameters, {}, {}, std::move(handler)});
    }
    void ShowFeedDialog(const Parameters& parameters, DialogHandler handler) override
    {
        dialogs.push_back(DialogCall{"feed", {}, {}, parameters, {}, {}, std::move(handler)});
    }
    bool CanPresentShareSheet() const override { return canShare; }
    bool PresentShareSheet(const std::string& initialText, const std::string& imageName, const std::string& url,
                           DialogHandler handler) override
    {
        // A refusal leaves no record and drops the handler uncalled.
        if (shareRefuses)
            return false;
        dialogs.push_back(DialogCall{"share", initialText, {}, {}, url, imageName, std::move(handler)});
        return true;
    }
    void PostOpenGraphObject(const OpenGraphObject& object, GraphHandler handler) override
    {
        objects.push_back(ObjectCall{object, std::move(handler)});
    }
    void PublishInstall(const std::string& applicationId) override { installs.push_back(applicationId); }
    void HandleDidBecomeActive() override { ++activations; }
    // Takes every address as handled; the second argument is not recorded.
    bool HandleOpenURL(const std::string& url, const std::string*) override
    {
        openedURLs.push_back(url);
        return true;
    }
};

class FakeTwitterClient final : public TwitterClient {
public:
    struct RequestCall {
        std::string method;
        std::string url;
        std::vector<std::pair<std::string, std::string>> parameters;
        // Only the screen name is kept; the token is not, so a test cannot check it here.
        std::string account;
        SignedRequestHandler handler;
    };
    struct SheetCall {
        std::string text;
        std::string imagePath;
        TweetSheetHandler handler;
    };

    // True by default, unlike deviceAccount and canShare, so a test turns it off to try a device
    // that cannot tweet.
    bool canSendTweet = true;
    std::vector<AccessHandler> accessCalls;
    std::vector<RequestCall> requests;
    std::vector<SheetCall> sheets;

    void RequestAccess(AccessHandler handler) override { accessCalls.push_back(std::move(handler)); }
    void PerformRequest(const std::string& method, const std::string& url,
                        const std::vector<std::pair<std::string, std::string>>& parameters,
                        const TwitterAccount& account, SignedRequestHandler handler) override
    {
        requests.push_back(RequestCall{method, url, parameters, account.screenName, std::move(handler)});
    }
    bool CanSendTweet() const override { return canSendTweet; }
    void PresentTweetSheet(const std::string& text, const std::string& imagePath, TweetSheetHandler handler) override
    {
        sheets.push_back(SheetCall{text, imagePath, std::move(handler)});
    }
};

} // namespace platform::social

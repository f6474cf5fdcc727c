/*
 * Answers the Twitter client's calls from the settings instead of a device: the account is the
 * configured one, requests go out through GetTransport, and the tweet sheet is a yes-or-no
 * question. RequestAccess and CanSendTweet read the settings on each call, so a new account counts
 * from the next call on. The client keeps no state, and handlers are copied into the closures,
 * which do not need the client to stay alive.
 */
#include "TwitterClient.h"

#include "MainQueue.h"
#include "Prompt.h"
#include "SocialSettings.h"
#include "Transport.h"

namespace platform::social {

namespace {

class SandboxTwitterClient final : public TwitterClient {
public:
    void RequestAccess(AccessHandler handler) override
    {
        std::vector<TwitterAccount> accounts;
        const Settings& settings = GetSettings();
        if (!settings.twitterAccount.empty())
            accounts.push_back(TwitterAccount{settings.twitterAccount, settings.twitterToken});
        // Access is granted even with no account; the caller then gets an empty list.
        shell::MainQueue::Async([handler, accounts] { handler(true, accounts); });
    }

    void PerformRequest(const std::string& method, const std::string& url,
                        const std::vector<std::pair<std::string, std::string>>& parameters,
                        const TwitterAccount& account, SignedRequestHandler handler) override
    {
        std::string form;
        for (const auto& [name, value] : parameters) {
            if (!form.empty())
                form += '&';
            form += URLEncode(name);
            form += '=';
            form += URLEncode(value);
        }
        HttpRequest request;
        // Anything but POST is sent as a GET.
        request.method = method == "POST" ? "POST" : "GET";
        request.url = url;
        if (request.method == "GET") {
            if (!form.empty()) {
                // An address that already has a query, such as /a?x=1, gets &name=value after it.
                request.url += url.find('?') == std::string::npos ? '?' : '&';
                request.url += form;
            }
        } else {
            request.body = form;
        }
        request.headers.push_back("Authorization: Bearer " + account.token);
        GetTransport().Send(request, [handler](const HttpReply& reply) {
            handler(reply.answered, reply.status, reply.body);
        });
    }

    bool CanSendTweet() const override { return !GetSettings().twitterAccount.empty(); }

    void PresentTweetSheet(const std::string& text, const std::string& imagePath, TweetSheetHandler handler) override
    {
        Ask("Tweet (sandbox):\n" + text + (imagePath.empty() ? "" : "\n[image]"), "Send", "Cancel",
            [handler](bool yes) { handler(yes ? 1 : 0); });
    }
};

} // namespace

std::unique_ptr<TwitterClient> CreateSandboxTwitterClient()
{
    return std::make_unique<SandboxTwitterClient>();
}

} // namespace platform::social

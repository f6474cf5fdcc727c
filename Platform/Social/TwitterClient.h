#pragma once

// The Twitter kits as the engine's Twitter bridge uses them: the device's
// account store, signed requests made with an account, and the tweet sheet.
//
// Handlers run on the main thread on a later turn of the main queue. Main
// thread only.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform::social {

struct TwitterAccount {
    std::string screenName;
    // Signs the account's requests; never logged.
    std::string token;
};

using AccessHandler = std::function<void(bool granted, const std::vector<TwitterAccount>& accounts)>;
// answered: an HTTP answer arrived (status valid); false for a failed request.
using SignedRequestHandler = std::function<void(bool answered, int status, const std::string& body)>;
// 0 cancelled, 1 done.
using TweetSheetHandler = std::function<void(int result)>;

class TwitterClient {
public:
    virtual ~TwitterClient() = default;
    // Asks for access to the device's Twitter accounts.
    virtual void RequestAccess(AccessHandler handler) = 0;
    // A signed request with the account: method "GET" (parameters in the
    // query) or "POST" (parameters as a form); `url` is the whole address.
    virtual void PerformRequest(const std::string& method, const std::string& url,
                                const std::vector<std::pair<std::string, std::string>>& parameters,
                                const TwitterAccount& account, SignedRequestHandler handler) = 0;
    virtual bool CanSendTweet() const = 0;
    // Shows the sheet; the image is a platform path (may be empty).
    virtual void PresentTweetSheet(const std::string& text, const std::string& imagePath,
                                   TweetSheetHandler handler) = 0;
};

// The sandbox: the account of the settings (none by default), requests over
// the transport with "Authorization: Bearer <token>", the sheet as a box.
std::unique_ptr<TwitterClient> CreateSandboxTwitterClient();

} // namespace platform::social

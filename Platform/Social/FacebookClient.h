#pragma once

// The Facebook client kit as the engine's Facebook bridge uses it: one active
// session, Graph requests, the publish-permission request, the requests and
// feed dialogs, the share sheet and Open Graph object posts, and the error
// information of a failed operation.
//
// Every handler runs on the main thread, on a later turn of the main queue
// (never inside the call that started the operation). Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::social {

enum class SessionState {
    Created,     // no cached token
    TokenLoaded, // a cached token exists, the session is not open yet
    Opening,
    Open,
    OpenTokenExtended,
    ClosedLoginFailed,
    Closed,
};

// Error categories, by the value the kit gives them.
enum ErrorCategory : int32_t {
    kCategoryBadRequest = -2,
    kCategoryInvalid = 0,
    kCategoryRetry = 1,
    kCategoryAuthenticationReopenSession = 2,
    kCategoryPermissions = 3,
    kCategoryServer = 4,
    kCategoryThrottling = 5,
    kCategoryUserCancelled = 6,
    kCategoryFacebookOther = 7,
};
// The kit's name of a category ("other" for a value outside the list).
const char* ErrorCategoryName(int32_t category);

// Default audiences of published posts, by value.
enum Audience : int32_t { kAudienceNone = 0, kAudienceOnlyMe = 10, kAudienceFriends = 20, kAudienceEveryone = 30 };
// The kit's names: "none", "only_me", "friends", "everyone".
const char* AudienceName(int32_t audience);

// The key under which a login-failure reason is described, and the kit's
// name of an invalid operation (a network error's key).
inline constexpr const char* kLoginFailureReasonKey = "loginFailureReason";
inline constexpr const char* kInvalidOperationName = "invalidOperation";

struct Error {
    int32_t category = kCategoryInvalid;
    // The parsed JSON reply of a Graph error ({"error":{...}}), when there
    // was one.
    bool hasParsedBody = false;
    std::string parsedBody;
    // Why a login failed ("" when it did not).
    std::string loginFailureReason;
    // The failure came from the network (no answer).
    bool networkError = false;
    std::string userMessage;
    bool shouldNotifyUser = false;
    // The HTTP status of the answer; 0 when there was none.
    int32_t httpStatus = 0;
};

// A request parameter: text, or the bytes of a file.
struct Parameter {
    std::string name;
    std::string text;
    bool isData = false;
    std::vector<uint8_t> data;
};
using Parameters = std::vector<Parameter>;
// Stores under the name, replacing an earlier entry of that name.
void SetParameter(Parameters& parameters, Parameter parameter);
const Parameter* FindParameter(const Parameters& parameters, const std::string& name);

enum class DialogResult { Completed, NotCompleted };
enum class RenewResult { Renewed, Rejected, Failed };

using SessionHandler = std::function<void(SessionState state, const Error* error)>;
// The reply's JSON text, or an error.
using GraphHandler = std::function<void(const std::string& reply, const Error* error)>;
using DialogHandler = std::function<void(DialogResult result, const Error* error)>;
using DoneHandler = std::function<void(const Error* error)>;
using RenewHandler = std::function<void(RenewResult result)>;

struct OpenGraphObject {
    std::string type; // "<namespace>:<object type>"
    std::string title;
    std::string imageURL;
    // A platform image given by the caller (used instead of imageURL).
    const void* image = nullptr;
    std::string url;
    std::string description;
    Parameters properties;
    std::string privacy;
};

class FacebookClient {
public:
    virtual ~FacebookClient() = default;

    virtual SessionState GetState() const = 0;
    // Opens the active session; the handler runs on this change and on every
    // later change of the session, until the next Open.
    virtual void Open(const std::vector<std::string>& readPermissions, bool allowLoginInterface,
                      SessionHandler handler) = 0;
    // Closes the active session; with clearToken the cached token goes too.
    virtual void Close(bool clearToken) = 0;
    // The device's stored Facebook account (none in the sandbox).
    virtual bool HasDeviceAccount() const = 0;
    // Asks the device to renew the stored account's credentials; the
    // handler may be empty.
    virtual void RenewDeviceCredentials(RenewHandler handler) = 0;

    // A Graph request with the session's token; method "GET" or "POST".
    virtual void StartGraphRequest(const std::string& path, const Parameters& parameters, const std::string& method,
                                   GraphHandler handler) = 0;
    virtual void RequestPublishPermissions(const std::vector<std::string>& permissions, int32_t audience,
                                           DoneHandler handler) = 0;
    // Empty message or title: left out.
    virtual void ShowRequestsDialog(const std::string& message, const std::string& title,
                                    const Parameters& parameters, DialogHandler handler) = 0;
    virtual void ShowFeedDialog(const Parameters& parameters, DialogHandler handler) = 0;
    virtual bool CanPresentShareSheet() const = 0;
    // False when the sheet refuses to present (the handler then never runs).
    virtual bool PresentShareSheet(const std::string& initialText, const std::string& imageName,
                                   const std::string& url, DialogHandler handler) = 0;
    virtual void PostOpenGraphObject(const OpenGraphObject& object, GraphHandler handler) = 0;

    virtual void PublishInstall(const std::string& applicationId) = 0;
    virtual void HandleDidBecomeActive() = 0;
    virtual bool HandleOpenURL(const std::string& url, const std::string* sourceApplication) = 0;
};

// The sandbox client over the current settings and transport: its token
// cache (mode 0600) gives the first state, a login asks "Log in (sandbox) as
// <name>?", dialogs ask too, Graph requests go to the settings' Graph host.
std::unique_ptr<FacebookClient> CreateSandboxFacebookClient();

} // namespace platform::social

/*
 * Plays the Facebook client in-process: logins and dialogs become yes/no boxes, and Graph requests
 * go through the shared transport. The constructor takes the first state from the token cache;
 * Open and Close then move the session on, and the handler given to Open hears of it through
 * Notify. Graph calls need an open session, since StartGraphRequest adds the token and refuses
 * without one; Open Graph posts pass through it too. One counter, m_generation, links these paths:
 * a login box or queued change carrying an older number is dropped.
 */
#include "FacebookClient.h"

#include "MainQueue.h"
#include "Prompt.h"
#include "SocialSettings.h"
#include "Transport.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>

namespace platform::social {

// Value 7 has no case of its own and shares the default with unlisted values, so 7 and 99 both
// give "facebook_other".
const char* ErrorCategoryName(int32_t category)
{
    switch (category) {
    case kCategoryBadRequest: return "bad_request";
    case kCategoryInvalid: return "invalid";
    case kCategoryRetry: return "retry";
    case kCategoryAuthenticationReopenSession: return "authentication_reopen_session";
    case kCategoryPermissions: return "permissions";
    case kCategoryServer: return "server";
    case kCategoryThrottling: return "throttling";
    case kCategoryUserCancelled: return "user_cancelled";
    default: return "facebook_other";
    }
}

// Like the categories, 30 falls to the default, so an unlisted value such as 15 also reads
// "everyone".
const char* AudienceName(int32_t audience)
{
    switch (audience) {
    case kAudienceNone: return "none";
    case kAudienceOnlyMe: return "only_me";
    case kAudienceFriends: return "friends";
    default: return "everyone";
    }
}

// Replaces in place, so the entry keeps its position in the encoded output. Names are compared
// byte by byte, with case. StartGraphRequest relies on the replacement to make its own
// access_token win over one the caller passed.
void SetParameter(Parameters& parameters, Parameter parameter)
{
    for (Parameter& existing : parameters)
        if (existing.name == parameter.name) {
            existing = std::move(parameter);
            return;
        }
    parameters.push_back(std::move(parameter));
}

// The pointer leads into the caller's vector: adding to the vector or destroying it ends its life.
// Null means no entry of that name.
const Parameter* FindParameter(const Parameters& parameters, const std::string& name)
{
    for (const Parameter& parameter : parameters)
        if (parameter.name == name)
            return &parameter;
    return nullptr;
}

namespace {

// The token cache: {"token":"<hex>"}, written whole beside the target and
// renamed over it, readable by the user only.
std::string ReadToken(const std::string& path)
{
    if (path.empty())
        return std::string();
    struct stat info {};
    // The mask keeps the group and other bits: 0600 & 077 is 0 and passes, 0644 & 077 is 044 and
    // the file counts as no cache.
    if (stat(path.c_str(), &info) != 0 || (info.st_mode & 077) != 0)
        return std::string();
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions off, malformed or empty text gives a discarded value, which is no object and
    // so ends as "no token".
    const nlohmann::json root = nlohmann::json::parse(text.str(), nullptr, false);
    if (!root.is_object() || !root.contains("token") || !root["token"].is_string())
        return std::string();
    const std::string token = root["token"].get<std::string>();
    // Accepts just the lower-case digits NewToken writes; "12AB" is dropped as a whole. An empty
    // result means logged out to the constructor.
    return token.find_first_not_of("0123456789abcdef") == std::string::npos ? token : std::string();
}

// Keeps the earlier cache intact on failure, since the target is touched only by the final rename.
// A reader finds either the old file or the complete new one.
bool WriteToken(const std::string& path, const std::string& token)
{
    if (path.empty())
        return false;
    const std::string temporary = path + ".new";
    // The mode given here counts only when the file is created; a ".new" left from an earlier run
    // keeps its own mode, which is why fchmod follows.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const std::string text = nlohmann::json({{"token", token}}).dump();
    // A short write counts as failure. The fsync comes before the rename so that the name does not
    // point at contents that have not reached the disk.
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                         ::fchmod(fd, 0600) == 0 && ::fsync(fd) == 0;
    ::close(fd);
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

// Builds 32 digits of 4 random bits each, 128 bits in all. The alphabet must stay within what
// ReadToken accepts, or the next start would discard the cached token.
std::string NewToken()
{
    std::random_device device;
    static const char* kHex = "0123456789abcdef";
    std::string token;
    for (int i = 0; i < 32; ++i)
        token += kHex[device() & 15];
    return token;
}

// Builds "name=value" pairs joined by "&", used both as query and as form body. File bytes are
// percent-encoded like text. Example: message "a b" and then access_token "12" give
// "message=a%20b&access_token=12".
std::string Encode(const Parameters& parameters)
{
    std::string out;
    for (const Parameter& parameter : parameters) {
        if (!out.empty())
            out += '&';
        const std::string value = parameter.isData ? std::string(parameter.data.begin(), parameter.data.end())
                                                   : parameter.text;
        out += URLEncode(parameter.name) + "=" + URLEncode(value);
    }
    return out;
}

// The category of a Graph error object, by its code.
int32_t CategoryOf(const nlohmann::json& error)
{
    // A missing code, or one sent as text such as "190", counts as 0 and ends in
    // kCategoryFacebookOther.
    const int64_t code = error.contains("code") && error["code"].is_number_integer() ? error["code"].get<int64_t>() : 0;
    if (code == 190 || code == 102)
        return kCategoryAuthenticationReopenSession;
    // Both ends of the range belong to it: 200 and 299 are permission errors, 300 falls through to
    // the last return.
    if (code == 10 || (code >= 200 && code <= 299))
        return kCategoryPermissions;
    if (code == 4 || code == 17 || code == 341)
        return kCategoryThrottling;
    if (code == 1 || code == 2)
        return kCategoryServer;
    return kCategoryFacebookOther;
}

// Callbacks that capture this also hold a weak_ptr to m_life and test it before touching a member,
// because a queued block or an open box can outlive the client. Callbacks that use only the
// caller's handler need no such test.
class SandboxFacebookClient final : public FacebookClient {
public:
    // The cache path is read here, so SetSettings has to run before the client is created for a
    // cached login to be found.
    SandboxFacebookClient()
    {
        m_token = ReadToken(GetSettings().tokenCacheFile);
        m_state = m_token.empty() ? SessionState::Created : SessionState::TokenLoaded;
    }

    SessionState GetState() const override { return m_state; }

    // Each branch sets Opening at once and reports the outcome on a later turn. The checks are
    // ordered: a missing Graph host fails even with a cached token, and a cached token opens
    // without a box. The requested permissions play no part.
    void Open(const std::vector<std::string>&, bool allowLoginInterface, SessionHandler handler) override
    {
        m_handler = std::move(handler);
        const Settings& settings = GetSettings();
        if (settings.graphURL.empty()) {
            Error error;
            error.loginFailureReason = "offline";
            error.networkError = true;
            m_state = SessionState::Opening;
            Change(SessionState::ClosedLoginFailed, &error);
            return;
        }
        if (!m_token.empty()) {
            m_state = SessionState::Opening;
            Change(SessionState::Open, nullptr);
            return;
        }
        if (!allowLoginInterface) {
            m_state = SessionState::Opening;
            Change(SessionState::ClosedLoginFailed, nullptr);
            return;
        }
        m_state = SessionState::Opening;
        // The number is raised before Ask because Ask answers a box already shown with no, inside
        // this call. If that box was this client's earlier login, its callback holds the old
        // number and returns; otherwise it would report Closed to the new handler.
        const uint32_t generation = ++m_generation;
        Ask("Log in (sandbox) as " + settings.userName + "?", "Log in", "Cancel",
            [this, life = std::weak_ptr<bool>(m_life), generation](bool yes) {
            if (life.expired() || generation != m_generation)
                return;
            if (yes) {
                // Stored before Notify, so the handler can start a Graph request straight away.
                // The write's result does not matter to this session: without a cache file the
                // token simply lives in memory.
                m_token = NewToken();
                WriteToken(GetSettings().tokenCacheFile, m_token);
            }
            Notify(yes ? SessionState::Open : SessionState::Closed, nullptr);
        });
    }

    // Without clearToken the token stays in memory and in the cache, and the next Open succeeds
    // without asking.
    void Close(bool clearToken) override
    {
        // Outdates a login box still on screen. If Open took number 7, the counter is now 8 and
        // the box's callback returns without storing a token.
        ++m_generation;
        if (clearToken) {
            m_token.clear();
            if (!GetSettings().tokenCacheFile.empty())
                ::unlink(GetSettings().tokenCacheFile.c_str());
        }
        if (m_state == SessionState::Closed || m_state == SessionState::Created)
            return;
        // The state changes at once here, so a Graph request started right after Close is already
        // refused; only the handler's call waits for a later turn.
        Change(SessionState::Closed, nullptr, true);
    }

    bool HasDeviceAccount() const override { return false; }

    void RenewDeviceCredentials(RenewHandler handler) override
    {
        // Goes through the queue although the result is known, to keep the rule that no handler
        // runs inside the call that started it.
        if (handler)
            shell::MainQueue::Async([handler] { handler(RenewResult::Failed); });
    }

    void StartGraphRequest(const std::string& path, const Parameters& parameters, const std::string& method,
                           GraphHandler handler) override
    {
        // Refused without sending anything. The error is captured by value because the block runs
        // after this local is gone; the handler may use the pointer only during its call.
        if (!IsOpen()) {
            Error error;
            error.category = kCategoryAuthenticationReopenSession;
            shell::MainQueue::Async([handler, error] { handler(std::string(), &error); });
            return;
        }
        Parameters all = parameters;
        SetParameter(all, Parameter{"access_token", m_token, false, {}});
        HttpRequest request;
        // Any method other than the exact text "POST" is sent as GET.
        request.method = method == "POST" ? "POST" : "GET";
        std::string trimmed = path;
        // Leading slashes go because one is added below: "//me/photos" becomes "me/photos".
        while (!trimmed.empty() && trimmed[0] == '/')
            trimmed.erase(0, 1);
        request.url = GetSettings().graphURL + "/" + trimmed;
        // A path may bring its own query: "me?fields=id" continues with "&", plain "me" starts
        // with "?". The list holds at least the token, so the separator is always followed by a
        // pair.
        if (request.method == "GET")
            request.url += (trimmed.find('?') == std::string::npos ? "?" : "&") + Encode(all);
        else
            request.body = Encode(all);
        GetTransport().Send(request, [handler](const HttpReply& reply) { Answer(reply, handler); });
    }

    // Only asks: the answer goes to the handler and is not kept, so later requests do not depend
    // on it.
    void RequestPublishPermissions(const std::vector<std::string>& permissions, int32_t audience,
                                   DoneHandler handler) override
    {
        std::string names;
        for (const std::string& permission : permissions)
            names += (names.empty() ? "" : ", ") + permission;
        Ask("Allow (sandbox): " + names + " for " + AudienceName(audience) + "?", "Allow", "Cancel",
            [handler](bool yes) {
                // Refusing counts as the user's cancellation, an error, unlike the dialogs below,
                // where it is a plain NotCompleted.
                Error error;
                error.category = kCategoryUserCancelled;
                handler(yes ? nullptr : &error);
            });
    }

    void ShowRequestsDialog(const std::string& message, const std::string& title, const Parameters&,
                            DialogHandler handler) override
    {
        AskDialog("Send request (sandbox): " + title + "\n" + message, std::move(handler));
    }

    void ShowFeedDialog(const Parameters& parameters, DialogHandler handler) override
    {
        // Of the parameters only "name" is shown; without it the text ends after the colon.
        const Parameter* name = FindParameter(parameters, "name");
        AskDialog("Post to your wall (sandbox): " + (name ? name->text : std::string()), std::move(handler));
    }

    bool CanPresentShareSheet() const override { return IsOpen(); }

    // The image name is ignored and presenting does not fail here. The session is not checked
    // either: callers ask CanPresentShareSheet first.
    bool PresentShareSheet(const std::string& initialText, const std::string&, const std::string& url,
                           DialogHandler handler) override
    {
        AskDialog("Share (sandbox): " + initialText + "\n" + url, std::move(handler));
        return true;
    }

    void PostOpenGraphObject(const OpenGraphObject& object, GraphHandler handler) override
    {
        Parameters parameters;
        // Type and privacy are written even when empty; the four texts of the loop are left out
        // when empty.
        nlohmann::json described = {{"type", object.type}, {"privacy", object.privacy}};
        for (const auto& [key, value] : {std::pair{"title", &object.title}, std::pair{"image", &object.imageURL},
                                         std::pair{"url", &object.url}, std::pair{"description", &object.description}})
            if (!value->empty())
                described[key] = *value;
        // Comes after the loop so that a given image replaces imageURL. The pointer is only
        // compared with null, not read.
        if (object.image)
            described["image"] = "sandbox-image";
        nlohmann::json properties = nlohmann::json::object();
        for (const Parameter& property : object.properties)
            properties[property.name] = property.text;
        described["data"] = properties;
        // The replace handler turns invalid UTF-8 into the replacement character; the default one
        // would throw on it.
        parameters.push_back(Parameter{"object", described.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), false, {}});
        StartGraphRequest("me/objects/" + object.type, parameters, "POST", std::move(handler));
    }

    void PublishInstall(const std::string& applicationId) override
    {
        // The id becomes part of the URL path, so only digits pass; "12/34" would address another
        // path and is dropped. No session or token is needed.
        if (GetSettings().graphURL.empty() || applicationId.empty() ||
            applicationId.find_first_not_of("0123456789") != std::string::npos)
            return;
        HttpRequest request;
        request.method = "POST";
        request.url = GetSettings().graphURL + "/" + applicationId + "/activities";
        request.body = "event=MOBILE_APP_INSTALL";
        GetTransport().Send(request, [](const HttpReply&) {});
    }

    void HandleDidBecomeActive() override {}

    bool HandleOpenURL(const std::string& url, const std::string*) override
    {
        // Searching backwards from position 0 tests the prefix alone. Case counts, so "FBSANDBOX:"
        // is not taken.
        return url.rfind("fbsandbox:", 0) == 0;
    }

private:
    bool IsOpen() const { return m_state == SessionState::Open || m_state == SessionState::OpenTokenExtended; }

    // Sets the state now and tells the handler on a later turn.
    void Change(SessionState state, const Error* error, bool now = false)
    {
        if (now)
            m_state = state;
        // Every change takes a new number, so of several changes queued in one turn only the last
        // reaches the handler.
        const uint32_t generation = ++m_generation;
        // Callers pass the address of a local Error, which is gone when the block runs.
        std::optional<Error> copy;
        if (error)
            copy = *error;
        // The life test stands first: once the client is destroyed, reading m_generation would
        // already touch freed memory.
        shell::MainQueue::Async([this, life = std::weak_ptr<bool>(m_life), state, copy, generation] {
            if (!life.expired() && generation == m_generation)
                Notify(state, copy ? &*copy : nullptr);
        });
    }

    void Notify(SessionState state, const Error* error)
    {
        // Set before the handler runs, so that GetState and Graph requests inside it see the new
        // state.
        m_state = state;
        Tell(state, error);
    }

    // Runs a copy because Open assigns m_handler, and replacing a std::function during its own
    // call would destroy the captures it is using.
    void Tell(SessionState state, const Error* error)
    {
        SessionHandler handler = m_handler; // the handler may open again
        if (handler)
            handler(state, error);
    }

    // Nothing is sent anywhere; the result is the button pressed. A box replaced by a later one
    // counts as NotCompleted.
    void AskDialog(const std::string& text, DialogHandler handler)
    {
        Ask(text, "Send", "Cancel", [handler](bool yes) {
            handler(yes ? DialogResult::Completed : DialogResult::NotCompleted, nullptr);
        });
    }

    static void Answer(const HttpReply& reply, const GraphHandler& handler)
    {
        // Success needs status 200 and a body that parses; the parse is only a check, as the
        // handler gets the raw text.
        if (reply.answered && reply.status == 200) {
            const nlohmann::json root = nlohmann::json::parse(reply.body, nullptr, false);
            if (!root.is_discarded()) {
                handler(reply.body, nullptr);
                return;
            }
        }
        Error error;
        error.httpStatus = reply.answered ? reply.status : 0;
        error.networkError = !reply.answered;
        // A first guess, refined below when the body holds an error object. Status 400 with
        // {"error":{"code":190,"message":"x"}} ends as category 2 with userMessage "x"; a 500 with
        // an HTML body stays kCategoryServer.
        error.category = reply.answered ? kCategoryServer : kCategoryRetry;
        if (reply.answered) {
            const nlohmann::json root = nlohmann::json::parse(reply.body, nullptr, false);
            if (root.is_object() && root.contains("error") && root["error"].is_object()) {
                error.hasParsedBody = true;
                error.parsedBody = reply.body;
                error.category = CategoryOf(root["error"]);
                if (root["error"].contains("message") && root["error"]["message"].is_string())
                    error.userMessage = root["error"]["message"].get<std::string>();
            }
        }
        handler(std::string(), &error);
    }

    SessionState m_state = SessionState::Created;
    // Kept after the login, so a later Close is reported through it too.
    SessionHandler m_handler;
    std::string m_token; // never logged
    uint32_t m_generation = 0;
    // Expires with the client: queued work and open boxes then do nothing.
    std::shared_ptr<bool> m_life = std::make_shared<bool>(true);
};

} // namespace

std::unique_ptr<FacebookClient> CreateSandboxFacebookClient()
{
    return std::make_unique<SandboxFacebookClient>();
}

} // namespace platform::social

/*
 * Passes Facebook operations from call records to a social::FacebookClient and reports the outcome
 * through the record's completion. Functions that take a record queue their work on the main
 * queue, where Queue fails the record with 2 if Start has not set up a client. The record then
 * travels in a shared holder captured by the client's callbacks; the callback that ends the
 * operation takes it out, and Complete derives the code, calls the completion and deletes the
 * record. g_bridge holds the state they share: the client in use, the read permissions and whether
 * an open is in progress.
 */
#include "FacebookBridge.h"

#include "FacebookClient.h"
#include "MainQueue.h"
#include "SocialSettings.h"
#include "TavAppCallback.h"
#include "TavAppStartUp.h"
#include "TavFile.h"
#include "TavJSON.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using platform::shell::MainQueue;
namespace social = platform::social;

// The record owns its parameter array, which has to come from new[]. Complete and Owned reach this
// by deleting the record.
TavFacebookOpenGraphCall::~TavFacebookOpenGraphCall()
{
    delete[] parameters;
    parameters = nullptr;
    parameterCount = 0;
}

namespace {

template <class Call>
struct Owned;

struct BridgeState {
    // The handlers of the session open in progress, if any.
    std::weak_ptr<Owned<TavFacebookDialogCall>> openHolder;
    // Set at the end of Start and cleared by Stop; queued operations fail with 2 while it is
    // false.
    bool initialised = false;
    // True from the call to Open until its outcome is settled, including the check request to "me"
    // and a renewal of device credentials. Meanwhile no second open starts and the session does
    // not count as open.
    bool opening = false;
    bool listening = false;
    std::vector<std::string> readPermissions;
    // The client in use, not owned through this pointer: it equals given if that is set, else
    // owned.get(), and is null before Start and after Stop.
    social::FacebookClient* client = nullptr;
    // Owned by the caller. Stop leaves the pointer in place, so a later Start uses it again, and
    // the client must still exist then.
    social::FacebookClient* given = nullptr;
    std::unique_ptr<social::FacebookClient> owned;
};

BridgeState g_bridge;

std::string Text(const TavStringT& text)
{
    return std::string(text.CStr(), text.GetLength());
}

// Accepts 1 to 32 decimal digits and nothing else: "123" passes, while "", "12/3" and "-1" do not.
bool IsDigits(const std::string& text)
{
    return !text.empty() && text.size() <= 32 && text.find_first_not_of("0123456789") == std::string::npos;
}

// Calls the record's completion once with the code the reply gives, then
// deletes the record. Null records are ignored.
template <class Call>
void Complete(Call* call, int32_t code, const std::string& text)
{
    if (!call)
        return;
    if (call->completion) {
        // The reply text can override the given code: a 0 whose text has an "error" member becomes
        // 1, or 4 if that error's type is OAuthException.
        const int32_t final = FacebookBridgeResultCode(code, text.data(), text.size());
        TavStringT reply;
        reply.AssignCString(text.c_str(), static_cast<int32_t>(text.size()));
        // The record is still alive during this call and gone right after, so the completion must
        // neither delete it nor keep the pointer.
        call->completion(final, call, reply);
    }
    delete call;
}

// Writes one "key":"value" pair, with a comma before it unless it is the first. Callers share the
// first flag across pairs, and it is cleared here.
void AppendMember(TavStringT& out, bool& first, const char* key, const std::string& value)
{
    TavJSON::AppendText(&out, first ? "" : ",", first ? 0 : 1);
    first = false;
    TavJSON::AppendEscaped(&out, key, std::strlen(key));
    TavJSON::AppendText(&out, ":", 1);
    TavJSON::AppendEscaped(&out, value.data(), value.size());
}

// The JSON error description of a failed operation.
std::string DescribeError(const social::Error& error)
{
    TavStringT out;
    TavJSON::AppendText(&out, "{", 1);
    bool first = true;
    if (error.hasParsedBody) {
        TavJSON body;
        const TavJSONValue* inner = nullptr;
        // The members of the body's "error" object move up to the top level, where
        // FacebookBridgeResultCode looks for "type". A body of
        // {"error":{"type":"OAuthException","code":190}} gives a text beginning
        // {"type":"OAuthException","code":190, and that yields 4 unless the category added below
        // is the permissions one.
        if (body.Parse(error.parsedBody.data(), error.parsedBody.size()) &&
            TavJSON::GetObjectByName(body.GetRoot(), &inner, "error")) {
            for (size_t i = 0; i < inner->count; ++i) {
                TavJSON::AppendText(&out, first ? "" : ",", first ? 0 : 1);
                first = false;
                TavJSON::AppendEscaped(&out, inner->keys[i], std::strlen(inner->keys[i]));
                TavJSON::AppendText(&out, ":", 1);
                TavJSON::WriteValue(inner->values[i], &out);
            }
        }
        AppendMember(out, first, "fberrorCategory", social::ErrorCategoryName(error.category));
    } else if (!error.loginFailureReason.empty()) {
        AppendMember(out, first, social::kLoginFailureReasonKey, error.loginFailureReason);
    } else if (error.networkError) {
        AppendMember(out, first, social::kInvalidOperationName, "URLError");
    }
    if (!error.userMessage.empty())
        AppendMember(out, first, "fberrorUserMessage", error.userMessage);
    AppendMember(out, first, "fberrorShouldNotifyUser", error.shouldNotifyUser ? "yes" : "no");
    if (error.httpStatus != 0) {
        const std::string status = std::to_string(error.httpStatus);
        // The comma can be fixed because fberrorShouldNotifyUser has been written by now; 17 is
        // the length of this literal and must change with it.
        TavJSON::AppendText(&out, ",\"httpErrorCode\":", 17);
        TavJSON::AppendText(&out, status.data(), status.size());
    }
    TavJSON::AppendText(&out, "}", 1);
    return Text(out);
}

social::Parameters MakeParameters(uint32_t count, const TavFacebookParameter* entries)
{
    social::Parameters parameters;
    for (uint32_t i = 0; entries && i < count; ++i) {
        const TavFacebookParameter& entry = entries[i];
        social::Parameter parameter;
        parameter.name = Text(entry.name);
        const std::string value = Text(entry.value);
        // An entry of kind 1 is sent as bytes if its value names an existing file. A value
        // containing "http" is taken for an address and stays text, as does the name of a file
        // that is not there.
        if (entry.kind == 1 && value.find("http") == std::string::npos && TavFile::Exists(value.c_str())) {
            TavFile file;
            if (!file.Load(value.c_str()))
                continue; // a file that cannot be read is left out
            const uint8_t* bytes = static_cast<const uint8_t*>(file.GetData());
            parameter.isData = true;
            parameter.data.assign(bytes, bytes + file.GetSize());
            file.FreeData();
        } else {
            parameter.text = value;
        }
        social::SetParameter(parameters, std::move(parameter));
    }
    return parameters;
}

// A call record shared by the handlers of one operation. The path that
// completes it takes it out; a record whose handlers are all dropped without
// completing it (a client going away) is deleted with the last of them.
template <class Call>
struct Owned {
    explicit Owned(Call* inCall) : call(inCall) {}
    ~Owned() { delete call; }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    Call* call;
};

template <class Call>
using Holder = std::shared_ptr<Owned<Call>>;

// From here on the holder owns the record. Null is allowed: the silent open in Start has no
// record.
template <class Call>
Holder<Call> Hold(Call* call)
{
    return std::make_shared<Owned<Call>>(call);
}

// Emptying the holder passes ownership to the caller and keeps ~Owned from deleting the record
// again. A second Take gives null, which Complete ignores, so a completion cannot run twice.
template <class Call>
Call* Take(const Holder<Call>& holder)
{
    Call* call = holder->call;
    holder->call = nullptr;
    return call;
}

void OpenSession(TavFacebookDialogCall* call, bool allowLoginInterface);

// Settles one outcome of Open. Unless a renewal leads to another open, the record ends with 0 once
// "me" has answered, 3 for Closed and 2 for the rest, before Complete looks at the text.
void OnSession(const Holder<TavFacebookDialogCall>& holder, bool allowLoginInterface, social::SessionState state,
               const social::Error* error)
{
    social::FacebookClient* client = g_bridge.client;
    if (!client)
        return;
    if (error && client->HasDeviceAccount()) {
        client->Close(true);
        const social::Error failure = *error;
        client->RenewDeviceCredentials([holder, allowLoginInterface, failure](social::RenewResult result) {
            // Must be cleared before OpenSession below, which would otherwise take its busy branch
            // and start nothing.
            g_bridge.opening = false;
            if (result == social::RenewResult::Renewed) {
                OpenSession(Take(holder), allowLoginInterface);
                return;
            }
            if (g_bridge.client)
                g_bridge.client->Close(true);
            Complete(Take(holder), 2, DescribeError(failure));
        });
        return;
    }
    if (error) {
        const std::string description = DescribeError(*error);
        client->Close(true);
        g_bridge.opening = false;
        Complete(Take(holder), 2, description);
        return;
    }
    switch (state) {
    case social::SessionState::Open:
    case social::SessionState::OpenTokenExtended:
        client->RenewDeviceCredentials(nullptr);
        // An open session is not reported until the token has answered one request. A token
        // refused here gives a text with OAuthException, so the record ends with 4 instead of 0,
        // and the session is closed.
        client->StartGraphRequest("me", {}, "GET", [holder](const std::string&, const social::Error* failure) {
            g_bridge.opening = false;
            if (failure) {
                Complete(Take(holder), 2, DescribeError(*failure));
                if (g_bridge.client)
                    g_bridge.client->Close(true);
                return;
            }
            Complete(Take(holder), 0, std::string());
        });
        break;
    case social::SessionState::ClosedLoginFailed:
    case social::SessionState::Closed:
        client->RenewDeviceCredentials(nullptr);
        g_bridge.opening = false;
        client->Close(true);
        Complete(Take(holder), state == social::SessionState::Closed ? 3 : 2, std::string());
        break;
    default:
        // An outcome that is neither open nor closed ends this open: its
        // caller learns it failed rather than waiting for ever.
        g_bridge.opening = false;
        Complete(Take(holder), 2, std::string());
        break;
    }
}

void OpenSession(TavFacebookDialogCall* call, bool allowLoginInterface)
{
    social::FacebookClient* client = g_bridge.client;
    if (!client || g_bridge.opening || client->GetState() == social::SessionState::Opening) {
        // No second open starts. A login that meets the silent open of a
        // cached session waits for that open's outcome; any other record
        // ends failed instead of staying in progress.
        const Holder<TavFacebookDialogCall> running = g_bridge.openHolder.lock();
        // A null call marks the silent open from Start. The first login to arrive is attached to
        // it; a second then finds the place taken and ends with 2, as does a login during an open
        // that already has a record.
        if (call && running && !running->call) {
            running->call = call;
            return;
        }
        Complete(call, 2, std::string());
        return;
    }
    // Set before Open, so that a handler run from inside Open can clear it without its being set
    // again afterwards.
    g_bridge.opening = true;
    auto holder = Hold(call);
    // Held weakly, so the client's handlers alone keep the record alive and it is freed once they
    // are gone.
    g_bridge.openHolder = holder;
    client->Open(g_bridge.readPermissions, allowLoginInterface,
                 [holder, allowLoginInterface](social::SessionState state, const social::Error* error) {
                     OnSession(holder, allowLoginInterface, state, error);
                 });
}

void OnOpenURL(const char* url, const char* sourceApplication)
{
    if (!g_bridge.initialised || !g_bridge.client || !url)
        return;
    const std::string source = sourceApplication ? sourceApplication : "";
    g_bridge.client->HandleOpenURL(url, sourceApplication ? &source : nullptr);
}

void OnApplicationEvent(int32_t event, const TavAppCallbackData*)
{
    if (!g_bridge.initialised || !g_bridge.client)
        return;
    if (event == kTavAppEventBecameActive)
        g_bridge.client->HandleDidBecomeActive();
    else if (event == kTavAppEventTerminating)
        g_bridge.client->Close(false);
}

void Start()
{
    if (!g_bridge.given && !g_bridge.owned)
        g_bridge.owned = social::CreateSandboxFacebookClient();
    g_bridge.client = g_bridge.given ? g_bridge.given : g_bridge.owned.get();
    static bool urlCallbackAdded = false;
    if (!urlCallbackAdded) {
        // The list has no removal: the callback stays and checks the flag.
        TavAddOpenURLCallback(OnOpenURL);
        urlCallbackAdded = true;
    }
    TavAppCallback::Add(kTavAppEventBecameActive, OnApplicationEvent, 2);
    TavAppCallback::Add(kTavAppEventTerminating, OnApplicationEvent, 2);
    g_bridge.listening = true;
    // A loaded token is opened with no record and no login interface, so no caller is told of the
    // outcome unless a login attaches itself in time.
    if (g_bridge.client->GetState() == social::SessionState::TokenLoaded)
        OpenSession(nullptr, false);
    g_bridge.initialised = true;
}

void Stop()
{
    if (g_bridge.listening) {
        TavAppCallback::Remove(kTavAppEventBecameActive, OnApplicationEvent);
        TavAppCallback::Remove(kTavAppEventTerminating, OnApplicationEvent);
        g_bridge.listening = false;
    }
    g_bridge.readPermissions.clear();
    g_bridge.initialised = false;
    g_bridge.opening = false;
    // Cleared before the owned client is destroyed, so a handler that runs or is released
    // meanwhile finds no client to use. Records still held by its handlers are deleted without a
    // completion.
    g_bridge.client = nullptr;
    g_bridge.owned.reset();
}

// Completes a dialog-like record from a dialog's outcome.
template <class Call>
void CompleteDialog(const Holder<Call>& holder, social::DialogResult result, const social::Error* error)
{
    if (error)
        Complete(Take(holder), 2, DescribeError(*error));
    else
        Complete(Take(holder), result == social::DialogResult::NotCompleted ? 3 : 0, std::string());
}

// The caller makes sure that g_bridge.client is set and that the holder still has its record.
void PostAction(const Holder<TavFacebookOpenGraphCall>& holder, const std::string& object)
{
    TavFacebookOpenGraphCall* call = holder->call;
    social::Parameters parameters;
    social::SetParameter(parameters, social::Parameter{Text(call->objectType), object, false, {}});
    if (call->explicitlyShared & 1)
        social::SetParameter(parameters, social::Parameter{"fb:explicitly_shared", "true", false, {}});
    // For example, name space "game" and action "finish" give "me/game:finish".
    const std::string path = "me/" + Text(call->nameSpace) + ":" + Text(call->action);
    g_bridge.client->StartGraphRequest(path, parameters, Text(call->method),
                                       [holder](const std::string& reply, const social::Error* error) {
                                           if (error)
                                               Complete(Take(holder), 2, DescribeError(*error));
                                           else
                                               Complete(Take(holder), 0, reply);
                                       });
}

// Runs work on the main queue when a client is there; else fails the record.
template <class Call, class Work>
void Queue(Call* call, Work work)
{
    // Held before queueing, so the record is deleted even if the block is dropped without running.
    Holder<Call> holder = Hold(call);
    MainQueue::Async([holder, work] {
        // Tested when the block runs rather than when it is queued, because Start and Stop go
        // through the same queue and may come first.
        if (!g_bridge.initialised || !g_bridge.client) {
            Complete(Take(holder), 2, std::string());
            return;
        }
        work(holder);
    });
}

} // namespace

// The order of the tests decides: a permissions category gives 5, OAuthException at the top level
// or inside "error" gives 4, another "error" member gives 1, and the rest keep the given code. So
// {"error":{"type":"Other"}} gives 1 even if 0 was passed, and {"id":"1"} leaves 0 as it is.
int32_t FacebookBridgeResultCode(int32_t given, const char* text, size_t length)
{
    if (!text || length == 0)
        return given;
    TavJSON json;
    if (!json.Parse(text, length))
        return given;
    const TavJSONValue* root = json.GetRoot();
    if (!root || root->type != kTavJSONObject)
        return given;
    std::string category;
    if (TavJSON::GetStringByName(root, &category, "fberrorCategory") &&
        category == social::ErrorCategoryName(social::kCategoryPermissions))
        return 5;
    // Finds the type that DescribeError moved up from the error object; the nested search below
    // handles a raw reply.
    std::string type;
    if (TavJSON::GetStringByName(root, &type, "type") && type == "OAuthException")
        return 4;
    const TavJSONValue* inner = nullptr;
    if (TavJSON::GetObjectByName(root, &inner, "error") && TavJSON::GetStringByName(inner, &type, "type") &&
        type == "OAuthException")
        return 4;
    for (size_t i = 0; i < root->count; ++i)
        if (std::strcmp(root->keys[i], "error") == 0)
            return 1;
    return given;
}

bool FacebookBridgeMakePictureURL(const char* id, const char* query, std::string& outURL, std::string& outCaFile)
{
    const social::Settings& settings = social::GetSettings();
    if (settings.pictureURL.empty() || !id || !query)
        return false;
    std::string base = settings.pictureURL;
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    const std::string url = base + "/" + id + "/picture?" + query;
    // Tested on the finished address, so the id and query are covered too. The out parameters are
    // written after it passes and stay untouched on failure.
    if (!social::IsURLAllowed(settings, url))
        return false;
    outURL = url;
    outCaFile = settings.caFile;
    return true;
}

int32_t FacebookBridgeAudience(const char* name)
{
    const std::string text = name ? name : "";
    // Folds A to Z in the given text and not in the other name, so AudienceName has to return
    // lower case for a match: "Friends" then equals "friends".
    auto equals = [&text](const char* other) {
        const size_t length = std::strlen(other);
        if (text.size() != length)
            return false;
        for (size_t i = 0; i < length; ++i) {
            char a = text[i];
            if (a >= 'A' && a <= 'Z')
                a = static_cast<char>(a - 'A' + 'a');
            if (a != other[i])
                return false;
        }
        return true;
    };
    for (int32_t value : {social::kAudienceNone, social::kAudienceOnlyMe, social::kAudienceFriends})
        if (equals(social::AudienceName(value)))
            return value;
    return social::kAudienceEveryone;
}

void FacebookBridgeSetClient(platform::social::FacebookClient* client)
{
    // Takes effect at the next Start; a client already in use stays until then.
    g_bridge.given = client;
}

void FacebookBridgeInitialise(const char*, const char* const* readPermissions, int32_t count)
{
    g_bridge.readPermissions.clear();
    for (int32_t i = 0; readPermissions && i < count; ++i)
        g_bridge.readPermissions.emplace_back(readPermissions[i] ? readPermissions[i] : "");
    MainQueue::Async(Start);
}

void FacebookBridgeShutdown()
{
    MainQueue::Async(Stop);
}

bool FacebookBridgeIsSessionOpen()
{
    // While opening, the answer is false even if the client says Open, as the request to "me" may
    // still be refused.
    if (!g_bridge.initialised || !g_bridge.client || g_bridge.opening)
        return false;
    const social::SessionState state = g_bridge.client->GetState();
    return state == social::SessionState::Open || state == social::SessionState::OpenTokenExtended;
}

void FacebookBridgeLogin(TavFacebookDialogCall* call)
{
    // Take empties this holder because OpenSession wraps the record in one of its own; two owners
    // would delete it twice.
    Queue(call, [](const Holder<TavFacebookDialogCall>& h) { OpenSession(Take(h), true); });
}

void FacebookBridgeLogout()
{
    MainQueue::Async([] {
        if (g_bridge.client)
            g_bridge.client->Close(true);
    });
}

void FacebookBridgeClearSession()
{
    FacebookBridgeLogout();
}

void FacebookBridgePublishInstall(const TavStringT* applicationId)
{
    // Only the pointer is captured, so the string has to stay alive until the block has run.
    MainQueue::Async([applicationId] {
        if (g_bridge.client && applicationId)
            g_bridge.client->PublishInstall(Text(*applicationId));
    });
}

void FacebookBridgeStartGraphRequest(TavFacebookGraphCall* call)
{
    Queue(call, [](const Holder<TavFacebookGraphCall>& h) {
        const TavFacebookGraphCall* c = h->call;
        const social::Parameters parameters = MakeParameters(c->parameterCount, c->parameters);
        g_bridge.client->StartGraphRequest(
            Text(c->text1), parameters, Text(c->text2), [h](const std::string& reply, const social::Error* error) {
                if (error) {
                    Complete(Take(h), 2, DescribeError(*error));
                    return;
                }
                // With bit 0 of fetchCreated set, a second request reads back what the first one
                // created: a reply of {"id":"123"} leads to a GET of "123", whose reply completes
                // the record. A reply without an id completes it directly.
                if (h->call->fetchCreated & 1) {
                    TavJSON json;
                    std::string id;
                    if (json.Parse(reply.data(), reply.size()) &&
                        TavJSON::GetStringByName(json.GetRoot(), &id, "id")) {
                        if (!IsDigits(id) || !g_bridge.client) {
                            // Only a plain Graph id may become a path.
                            Complete(Take(h), 2, std::string());
                            return;
                        }
                        g_bridge.client->StartGraphRequest(
                            id, {}, "GET", [h](const std::string& created, const social::Error* failure) {
                                if (failure)
                                    Complete(Take(h), 2, DescribeError(*failure));
                                else
                                    Complete(Take(h), 0, created);
                            });
                        return;
                    }
                }
                Complete(Take(h), 0, reply);
            });
    });
}

void FacebookBridgeRequestPublishPermissions(TavFacebookPermissionCall* call)
{
    Queue(call, [](const Holder<TavFacebookPermissionCall>& h) {
        const TavFacebookPermissionCall* c = h->call;
        std::vector<std::string> names;
        for (uint32_t i = 0; c->permissions && i < c->permissionCount; ++i)
            if (c->permissions[i])
                names.push_back(Text(*c->permissions[i]));
        const int32_t audience = FacebookBridgeAudience(c->audience.CStr());
        g_bridge.client->RequestPublishPermissions(names, audience, [h](const social::Error* error) {
            if (error)
                Complete(Take(h), 2, DescribeError(*error));
            else
                Complete(Take(h), 0, std::string());
        });
    });
}

void FacebookBridgeShowRequestsDialog(TavFacebookGraphCall* call)
{
    Queue(call, [](const Holder<TavFacebookGraphCall>& h) {
        const TavFacebookGraphCall* c = h->call;
        const social::Parameters parameters = MakeParameters(c->parameterCount, c->parameters);
        g_bridge.client->ShowRequestsDialog(Text(c->text1), Text(c->text2), parameters,
                                            [h](social::DialogResult result, const social::Error* error) {
                                                CompleteDialog(h, result, error);
                                            });
    });
}

void FacebookBridgeShowFeedDialog(TavFacebookDialogCall* call)
{
    Queue(call, [](const Holder<TavFacebookDialogCall>& h) {
        const TavFacebookDialogCall* c = h->call;
        const social::Parameters parameters = MakeParameters(c->parameterCount, c->parameters);
        auto handler = [h](social::DialogResult result, const social::Error* error) { CompleteDialog(h, result, error); };
        if (g_bridge.client->CanPresentShareSheet() && !(c->webDialogOnly & 1)) {
            const social::Parameter* url = social::FindParameter(parameters, "url");
            if (!url)
                url = social::FindParameter(parameters, "link");
            const social::Parameter* name = social::FindParameter(parameters, "name");
            // False means the sheet was not presented, and control goes on to the feed dialog with
            // the same handler; true must return here, or both would be started.
            if (g_bridge.client->PresentShareSheet(name ? name->text : std::string(), "Icon@2x.png",
                                                   url ? url->text : std::string(), handler))
                return;
        }
        g_bridge.client->ShowFeedDialog(parameters, handler);
    });
}

void FacebookBridgePublishOpenGraphAction(TavFacebookOpenGraphCall* call)
{
    Queue(call, [](const Holder<TavFacebookOpenGraphCall>& h) {
        const TavFacebookOpenGraphCall* c = h->call;
        social::Parameters parameters;
        if (c->parameterCount != 0)
            parameters = MakeParameters(c->parameterCount, c->parameters);
        if (!c->existingObject.IsEmpty()) {
            PostAction(h, Text(c->existingObject));
            return;
        }
        social::OpenGraphObject object;
        object.type = Text(c->nameSpace) + ":" + Text(c->objectType);
        object.title = Text(c->title);
        object.image = c->image;
        if (!c->image)
            object.imageURL = Text(c->imageURL);
        object.url = Text(c->objectURL);
        object.description = Text(c->description);
        object.properties = parameters;
        object.privacy = "{'value':'SELF'}";
        // The reply to this first step supplies the id that the action then refers to. It is sent
        // as a parameter value, not as a path, so it is not put through IsDigits.
        g_bridge.client->PostOpenGraphObject(object, [h](const std::string& reply, const social::Error* error) {
            if (error) {
                Complete(Take(h), 2, DescribeError(*error));
                return;
            }
            TavJSON json;
            std::string id;
            if (g_bridge.client && json.Parse(reply.data(), reply.size()) &&
                TavJSON::GetStringByName(json.GetRoot(), &id, "id")) {
                PostAction(h, id);
                return;
            }
            // A reply that carries an "error" member still ends with a non-zero code, since
            // Complete reads the text.
            Complete(Take(h), 0, reply);
        });
    });
}

#include "TavFacebook.h"

#include "FacebookBridge.h"
#include "TavDateTime.h"
#include "TavJSON.h"
#include "internal/TavFacebookState.h"

#include <cstdlib>
#include <string>

namespace tavfacebook {

State& GetState()
{
    static State state;
    static bool named = false;
    if (!named) {
        state.applicationId.AssignCString("INVALID APP ID");
        named = true;
    }
    return state;
}

bool MayStart(const TavFacebookRequest& request, bool needsSession)
{
    if (request.state == TavFacebookRequest::kPending)
        return false;
    return !needsSession || FacebookBridgeIsSessionOpen();
}

void Accept(TavFacebookRequest& request, RequestKind kind)
{
    GetState().current[kind] = &request;
    request.state = TavFacebookRequest::kPending;
}

void ApplyGeneric(TavFacebookRequest* request, int32_t code, const TavStringT& text)
{
    if (!request)
        return;
    switch (code) {
    case 0: request->state = TavFacebookRequest::kDone; break;
    case 3: request->state = TavFacebookRequest::kCancelled; break;
    case 1:
    case 2:
    case 4:
    case 5: request->state = TavFacebookRequest::kFailed; break;
    default: return;
    }
    request->text = text;
}

TavFacebookParameter* MakeParameters(uint32_t count, const char* const* names, const TavStringT* const* values,
                                     const int32_t* kinds)
{
    if (count == 0)
        return nullptr;
    auto* parameters = new TavFacebookParameter[count];
    for (uint32_t i = 0; i < count; ++i) {
        parameters[i].name.AssignCString(names[i]);
        parameters[i].value = *values[i];
        parameters[i].kind = kinds ? kinds[i] : 0;
    }
    return parameters;
}

void FreeFriends()
{
    State& state = GetState();
    delete[] state.friends; // entries are destroyed last to first
    state.friends = nullptr;
    state.friendCount = 0;
}

} // namespace tavfacebook

using namespace tavfacebook;

namespace {

void StartLogin()
{
    auto* call = new TavFacebookDialogCall;
    call->completion = [](int32_t code, const void*, const TavStringT& text) {
        State& state = GetState();
        TavFacebookRequest* request = state.current[kLogin];
        if (!request)
            return;
        switch (code) {
        case 0:
        case 3:
            ApplyGeneric(request, code, text);
            break;
        case 1:
        case 2:
        case 5:
            ApplyGeneric(request, code, text);
            FacebookBridgeClearSession();
            break;
        case 4:
            // The service refused the token: clear it and log in again, but
            // only once, so a token the service keeps refusing cannot loop.
            FacebookBridgeClearSession();
            request->text = text;
            if (state.loginRetried) {
                request->state = TavFacebookRequest::kFailed;
            } else {
                state.loginRetried = true;
                StartLogin();
            }
            break;
        default:
            break;
        }
    };
    FacebookBridgeLogin(call);
}

// The integer at the start of a text, as the C library's atoi reads it.
int32_t LeadingInteger(const std::string& text)
{
    return static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

void ReadProfile(TavFacebookProfile& user, const TavJSONValue* root)
{
    struct Field {
        const char* key;
        TavStringT* out;
    };
    const Field strings[] = {{"id", &user.id},           {"name", &user.name},     {"first_name", &user.firstName},
                             {"last_name", &user.lastName}, {"gender", &user.gender}, {"email", &user.email},
                             {"locale", &user.locale},   {"updated_time", &user.updatedTime}};
    for (const Field& field : strings)
        TavJSON::GetStringByName(root, field.out, field.key);
    TavJSON::GetIntByName(root, &user.timezone, "timezone");
    bool verified = false;
    if (TavJSON::GetBoolByName(root, &verified, "verified"))
        user.verified = verified ? 1 : 0;
    user.flags = 0;
    std::string birthday;
    if (TavJSON::GetStringByName(root, &birthday, "birthday")) {
        auto part = [&birthday](size_t start, size_t count) {
            return start < birthday.size() ? birthday.substr(start, count) : std::string();
        };
        const std::string month = part(0, 2);
        const std::string day = part(3, 2);
        const std::string year = part(6, 4);
        user.birthday.AssignCString((year + month + day).c_str());
        // A birthday shown without its year gives no age: the age and the
        // birthday stay flagged unknown.
        if (year.size() == 4 && year.find_first_not_of("0123456789") == std::string::npos) {
            State& state = GetState();
            int32_t todayYear = state.todayYear;
            int32_t todayMonth = state.todayMonth;
            int32_t todayDay = state.todayDay;
            if (todayYear == 0) {
                TavDateTime now;
                now.SetToNow();
                todayYear = now.GetLocal().tm_year + 1900;
                todayMonth = now.GetLocal().tm_mon + 1;
                todayDay = now.GetLocal().tm_mday;
            }
            user.age = TavFacebook::AgeOn(LeadingInteger(year), LeadingInteger(month), LeadingInteger(day),
                                          todayYear, todayMonth, todayDay);
            user.flags |= TavFacebookProfile::kFlagBirthday;
        }
    }
    const TavJSONValue* location = nullptr;
    if (TavJSON::GetObjectByName(root, &location, "location") &&
        TavJSON::GetStringByName(location, &user.location, "name"))
        user.flags |= TavFacebookProfile::kFlagLocation;
}

} // namespace

bool TavFacebook::Initialise(const char* applicationId, const char* const* readPermissions)
{
    State& state = GetState();
    state.applicationId.AssignCString(applicationId ? applicationId : "");
    int32_t count = 0;
    while (readPermissions && readPermissions[count])
        ++count;
    FacebookBridgeInitialise(applicationId, readPermissions, count);
    return true;
}

void TavFacebook::Shutdown()
{
    State& state = GetState();
    delete state.user;
    state.user = nullptr;
    FreeFriends();
    for (TavFacebookRequest*& request : state.current)
        request = nullptr;
    FacebookBridgeShutdown();
}

bool TavFacebook::IsSessionOpen()
{
    return FacebookBridgeIsSessionOpen();
}

bool TavFacebook::RequestLogin(TavFacebookRequest& request)
{
    if (FacebookBridgeIsSessionOpen() || !MayStart(request, false))
        return false;
    Accept(request, kLogin);
    GetState().loginRetried = false;
    StartLogin();
    return true;
}

void TavFacebook::RequestLogout()
{
    if (!FacebookBridgeIsSessionOpen())
        return;
    FacebookBridgeLogout();
    State& state = GetState();
    delete state.user;
    state.user = nullptr;
    FreeFriends();
}

void TavFacebook::PublishInstall()
{
    FacebookBridgePublishInstall(&GetState().applicationId);
}

bool TavFacebook::RequestProfile(TavFacebookRequest& request)
{
    if (GetState().user || !MayStart(request, true))
        return false;
    Accept(request, kProfile);
    auto* call = new TavFacebookGraphCall;
    call->text1.AssignCString("me");
    call->text2.AssignCString("GET");
    call->completion = [](int32_t code, const void*, const TavStringT& text) {
        State& state = GetState();
        TavFacebookRequest* current = state.current[kProfile];
        if (!current || code < 0 || code > 5)
            return;
        if (code != 0) {
            ApplyGeneric(current, code, text);
            if (code != 3)
                FacebookBridgeClearSession();
            return;
        }
        TavJSON json;
        if (!json.Parse(text.CStr(), text.GetLength()) || !json.GetRoot() ||
            json.GetRoot()->type != kTavJSONObject) {
            current->state = TavFacebookRequest::kFailed;
            current->text = text;
            return;
        }
        if (!state.user)
            state.user = new TavFacebookProfile;
        ReadProfile(*state.user, json.GetRoot());
        current->state = TavFacebookRequest::kDone;
        current->text = text;
    };
    FacebookBridgeStartGraphRequest(call);
    return true;
}

TavFacebookProfile* TavFacebook::GetUserProfile()
{
    return FacebookBridgeIsSessionOpen() ? GetState().user : nullptr;
}

uint32_t TavFacebook::GetFriendCount()
{
    return GetState().friendCount;
}

TavFacebookProfile* TavFacebook::GetFriend(uint32_t index)
{
    const State& state = GetState();
    if (!FacebookBridgeIsSessionOpen() || !state.friends || index >= state.friendCount)
        return nullptr;
    return &state.friends[index];
}

TavFacebookProfile* TavFacebook::FindFriend(const TavStringT& id)
{
    const State& state = GetState();
    if (!FacebookBridgeIsSessionOpen() || !state.friends)
        return nullptr;
    for (uint32_t i = 0; i < state.friendCount; ++i)
        if (state.friends[i].id.GetLength() == id.GetLength() &&
            std::string(state.friends[i].id.CStr(), id.GetLength()) == std::string(id.CStr(), id.GetLength()))
            return &state.friends[i];
    return nullptr;
}

int32_t TavFacebook::AgeOn(int32_t birthYear, int32_t birthMonth, int32_t birthDay, int32_t year, int32_t month,
                           int32_t day)
{
    int32_t age = year - birthYear;
    if (month < birthMonth || (month == birthMonth && day < birthDay))
        --age;
    return age;
}

void TavFacebook::SetToday(int32_t year, int32_t month, int32_t day)
{
    State& state = GetState();
    state.todayYear = year;
    state.todayMonth = month;
    state.todayDay = day;
}

void TavFacebook::ForgetRequest(const TavFacebookRequest* request)
{
    for (TavFacebookRequest*& current : GetState().current)
        if (current == request)
            current = nullptr;
}

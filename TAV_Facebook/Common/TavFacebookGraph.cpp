// The Graph operations of the Facebook module: friends, permissions, the
// liked-page search, the wall post, Open Graph publications, photos, publish
// permissions, scores and invitations.

#include "TavDictionary.h"
#include "TavFacebook.h"
#include "TavJSON.h"
#include "internal/TavFacebookState.h"

#include <cstring>
#include <string>
#include <vector>

using namespace tavfacebook;

namespace {

// A completion gets no request argument, so the kind is fixed in the type:
// GenericCompletion<kScores> reads current[kScores] when the reply comes, not when the request
// starts. A record that was replaced or forgotten in between is therefore not the one written to.
template <RequestKind Kind>
void GenericCompletion(int32_t code, const void*, const TavStringT& text)
{
    ApplyGeneric(GetState().current[Kind], code, text);
}

bool SameBytes(const TavStringT& a, const TavStringT& b)
{
    return a.GetLength() == b.GetLength() && std::memcmp(a.CStr(), b.CStr(), a.GetLength()) == 0;
}

bool EqualsIgnoringCase(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        char x = *a;
        char y = *b;
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
        // x equals y here, so one zero test shows that both strings ended together; "ios" against
        // "iosx" has already left at the test above.
        if (x == 0)
            return true;
    }
}

TavFacebookGraphCall* NewGraphCall(const char* path, const char* method, TavFacebookCallCompletion completion)
{
    auto* call = new TavFacebookGraphCall;
    call->text1.AssignCString(path);
    call->text2.AssignCString(method);
    call->completion = completion;
    return call;
}

// A properties dictionary as parameters: one per string child of the root,
// in child order.
TavFacebookParameter* DictionaryParameters(const TavDictionary* dictionary, uint32_t& outCount)
{
    // Set before the early returns, so a null dictionary, a missing root or a root without string
    // children leaves a count of 0 beside the null result.
    outCount = 0;
    if (!dictionary || !dictionary->GetRoot())
        return nullptr;
    // The entries are collected first because the array needs its size up front. Children of other
    // types are dropped and nested ones are not visited: string, number, string gives two
    // parameters.
    std::vector<const TavDictionaryEntry*> children;
    for (auto* node = dictionary->GetRoot()->children.GetHead(); node; node = node->next)
        if (node->item->type == kTavDictionaryString)
            children.push_back(node->item);
    if (children.empty())
        return nullptr;
    auto* parameters = new TavFacebookParameter[children.size()];
    for (size_t i = 0; i < children.size(); ++i) {
        parameters[i].name = children[i]->name;
        TavDictionaryEntry::GetString(children[i], &parameters[i].value);
    }
    outCount = static_cast<uint32_t>(children.size());
    return parameters;
}

// Friends reply: the list is rebuilt when the ids differ from the loaded
// list's (in order); user data moves to the new entry of the same id.
void FriendsCompletion(int32_t code, const void*, const TavStringT& text)
{
    State& state = GetState();
    TavFacebookRequest* request = state.current[kFriends];
    // With no current record the loaded friend list stays untouched too. Code 0 goes on to the
    // parsing, 1 to 5 go to ApplyGeneric, and other values leave the request as it is.
    if (!request || code < 0 || code > 5)
        return;
    if (code != 0) {
        ApplyGeneric(request, code, text);
        return;
    }
    TavJSON json;
    const TavJSONValue* data = nullptr;
    if (!json.Parse(text.CStr(), text.GetLength()) || !TavJSON::GetArrayByName(json.GetRoot(), &data, "data")) {
        request->state = TavFacebookRequest::kFailed;
        request->text = text;
        return;
    }
    const uint32_t count = static_cast<uint32_t>(data->count);
    if (count == 0) {
        FreeFriends();
    } else {
        auto* fresh = new TavFacebookProfile[count];
        for (uint32_t i = 0; i < count; ++i) {
            const TavJSONValue* element = data->values[i];
            TavJSON::GetStringByName(element, &fresh[i].id, "id");
            TavJSON::GetStringByName(element, &fresh[i].name, "name");
            const TavJSONValue* devices = nullptr;
            if (!TavJSON::GetArrayByName(element, &devices, "devices"))
                continue;
            for (size_t d = 0; d < devices->count; ++d) {
                std::string os;
                if (!TavJSON::GetStringByName(devices->values[d], &os, "os"))
                    continue;
                // The bits add up over the devices: one "Android" and one "iOS" entry give 2 | 1 =
                // 3, and a second iOS device changes nothing. Other names set no bit.
                if (EqualsIgnoringCase(os.c_str(), "android"))
                    fresh[i].devices |= TavFacebookProfile::kDeviceAndroid;
                else if (EqualsIgnoringCase(os.c_str(), "ios"))
                    fresh[i].devices |= TavFacebookProfile::kDeviceIOS;
            }
        }
        // Order counts: loaded ids 11, 12 against a reply of 12, 11 make a different list, which
        // is rebuilt. Equal counts also keep the index into state.friends in range below.
        bool same = count == state.friendCount && state.friends;
        for (uint32_t i = 0; same && i < count; ++i)
            same = SameBytes(fresh[i].id, state.friends[i].id);
        if (same) {
            // The same people: the loaded entries keep their pictures.
            delete[] fresh;
        } else {
            // This must run before FreeFriends, since it reads the old entries. A pointer whose id
            // is not in the new list is not carried over.
            for (uint32_t o = 0; o < state.friendCount; ++o) {
                if (!state.friends[o].userData)
                    continue;
                for (uint32_t n = 0; n < count; ++n)
                    if (SameBytes(fresh[n].id, state.friends[o].id)) {
                        // The search stops at the first match, so an id repeated in the reply does
                        // not put one pointer into two entries.
                        fresh[n].userData = state.friends[o].userData;
                        break;
                    }
            }
            FreeFriends();
            state.friends = fresh;
            state.friendCount = count;
        }
    }
    request->state = TavFacebookRequest::kDone;
    request->text = text;
}

// The offset value of a "next" link: after the first '=' at or after the
// first "offset", up to the next '&' or the end. False without "offset".
bool NextOffset(const std::string& link, std::string& outOffset)
{
    const size_t at = link.find("offset");
    if (at == std::string::npos)
        return false;
    const size_t equals = link.find('=', at);
    if (equals == std::string::npos)
        return false;
    // In "limit=25&offset=50&x=1" the value runs from after the '=' to the next '&', which gives
    // "50"; when offset is the last field it runs to the end. "offset=" gives an empty value and
    // still returns true.
    const size_t end = link.find('&', equals + 1);
    outOffset = link.substr(equals + 1, end == std::string::npos ? std::string::npos : end - equals - 1);
    return true;
}

// Handles one page of likes; a search may take several. The record is done when the page id is
// found, when no usable next link is left or when the page limit is reached. Otherwise the next
// request is started on the same record.
void LikesCompletion(int32_t code, const void*, const TavStringT& text)
{
    State& state = GetState();
    auto* request = static_cast<TavFacebookResultRequest*>(state.current[kLikes]);
    if (!request || code < 0 || code > 5)
        return;
    if (code != 0) {
        ApplyGeneric(request, code, text);
        return;
    }
    request->resultFlag = 0;
    request->text.AppendString(text);
    TavJSON json;
    if (!json.Parse(text.CStr(), text.GetLength())) {
        request->state = TavFacebookRequest::kFailed;
        request->text = text;
        return;
    }
    const TavJSONValue* data = nullptr;
    // Unlike in the friends reply, a missing "data" array is no failure here: the flag stays 0 and
    // the paging is still looked at.
    if (TavJSON::GetArrayByName(json.GetRoot(), &data, "data")) {
        for (size_t i = 0; i < data->count; ++i) {
            TavStringT id;
            if (TavJSON::GetStringByName(data->values[i], &id, "id") && SameBytes(id, state.likedPageId)) {
                request->resultFlag = 1;
                break;
            }
        }
    }
    const TavJSONValue* paging = nullptr;
    std::string next;
    std::string offset;
    // likesPages is 1 after the first request, so a limit of 3 would allow two follow-ups and stop
    // when the third page comes in. A hit ends the search without a look at the paging.
    if (request->resultFlag == 0 && state.likesPages < kMaxLikesPages &&
        TavJSON::GetObjectByName(json.GetRoot(), &paging, "paging") &&
        TavJSON::GetStringByName(paging, &next, "next") && NextOffset(next, offset)) {
        // The same record goes through MayStart again in the follow-up, so its pending state is
        // taken off first.
        request->state = TavFacebookRequest::kIdle;
        TavStringT offsetText(offset.c_str());
        // A copy is needed because the callee assigns its pageId argument to state.likedPageId;
        // passing that field itself would make source and target one object.
        const TavStringT pageId = state.likedPageId;
        const uint32_t pages = state.likesPages;
        // The non-null offset keeps the callee from setting likesPages back to 1, so the count
        // goes on from this page. It rises only when the follow-up was accepted.
        if (TavFacebook::RequestGetUserLikesFacebookID(*request, pageId, &offsetText))
            state.likesPages = pages + 1;
        return;
    }
    request->state = TavFacebookRequest::kDone;
}

} // namespace

// The requests below share this order: MayStart may refuse before a call is built, Accept then
// ties the record to its kind, and the bridge comes last, since its completion finds the record
// through state.current. A false result means that no call was made.
bool TavFacebook::RequestFriendProfiles(TavFacebookRequest& request)
{
    if (!MayStart(request, true))
        return false;
    Accept(request, kFriends);
    FacebookBridgeStartGraphRequest(NewGraphCall("me/friends?fields=devices,name", "GET", FriendsCompletion));
    return true;
}

bool TavFacebook::RequestUsersPermissions(TavFacebookRequest& request)
{
    if (!MayStart(request, true))
        return false;
    Accept(request, kPermissions);
    FacebookBridgeStartGraphRequest(NewGraphCall("me/permissions", "GET", GenericCompletion<kPermissions>));
    return true;
}

// A null offset begins a new search; LikesCompletion comes back in here with an offset to fetch
// the next page.
bool TavFacebook::RequestGetUserLikesFacebookID(TavFacebookResultRequest& request, const TavStringT& pageId,
                                                const TavStringT* offset)
{
    if (!MayStart(request, true))
        return false;
    State& state = GetState();
    if (!offset)
        state.likesPages = 1;
    Accept(request, kLikes);
    request.text.Clear();
    // Kept in the state because the completion gets only the reply and must still know which page
    // id to look for.
    state.likedPageId = pageId;
    TavFacebookGraphCall* call = NewGraphCall("/me/likes/", "GET", LikesCompletion);
    if (offset) {
        const char* names[] = {"offset"};
        const TavStringT* values[] = {offset};
        call->parameters = MakeParameters(1, names, values, nullptr);
        call->parameterCount = 1;
    }
    FacebookBridgeStartGraphRequest(call);
    return true;
}

bool TavFacebook::RequestPostToUserWall(TavFacebookRequest& request, const TavStringT& name,
                                        const TavStringT& caption, const TavStringT& description,
                                        const TavStringT* link, const TavStringT* picture, const TavStringT* source,
                                        const TavStringT* actions, uint8_t webDialogOnly)
{
    if (!GetState().user || !MayStart(request, true))
        return false;
    Accept(request, kWallPost);
    // Room for the three fixed fields and the four optional ones. Those given are packed without
    // gaps: with link and source alone they take slots 3 and 4, and count becomes 5.
    const char* names[7] = {"name", "caption", "description"};
    const TavStringT* values[7] = {&name, &caption, &description};
    uint32_t count = 3;
    const std::pair<const char*, const TavStringT*> optional[] = {
        {"link", link}, {"picture", picture}, {"source", source}, {"actions", actions}};
    for (const auto& [key, value] : optional)
        if (value) {
            names[count] = key;
            values[count] = value;
            ++count;
        }
    auto* call = new TavFacebookDialogCall;
    call->text.AssignCString("feed");
    call->parameters = MakeParameters(count, names, values, nullptr);
    call->parameterCount = count;
    call->webDialogOnly = webDialogOnly;
    call->completion = GenericCompletion<kWallPost>;
    FacebookBridgeShowFeedDialog(call);
    return true;
}

// Describes the object by URL, title, description and image; the overload below names an existing
// object instead and leaves those fields unset.
bool TavFacebook::RequestPublishOpenGraphAction(TavFacebookRequest& request, const TavStringT& nameSpace,
                                                const TavStringT& action, const TavStringT& objectType,
                                                const TavStringT& objectURL, const TavStringT& title,
                                                const TavStringT& description, const TavStringT& imageURL,
                                                const void* image, uint8_t explicitlyShared,
                                                const TavDictionary* properties)
{
    if (!MayStart(request, true))
        return false;
    Accept(request, kOpenGraph);
    auto* call = new TavFacebookOpenGraphCall;
    call->nameSpace = nameSpace;
    call->action = action;
    call->objectType = objectType;
    call->objectURL = objectURL;
    call->method.AssignCString("POST");
    call->title = title;
    call->imageURL = imageURL;
    call->description = description;
    call->image = image;
    call->explicitlyShared = explicitlyShared;
    call->parameters = DictionaryParameters(properties, call->parameterCount);
    call->completion = GenericCompletion<kOpenGraph>;
    FacebookBridgePublishOpenGraphAction(call);
    return true;
}

bool TavFacebook::RequestPublishOpenGraphAction(TavFacebookRequest& request, const TavStringT& nameSpace,
                                                const TavStringT& action, const TavStringT& objectType,
                                                const TavStringT& existingObject, uint8_t explicitlyShared,
                                                const TavDictionary* properties)
{
    if (!MayStart(request, true))
        return false;
    Accept(request, kOpenGraph);
    auto* call = new TavFacebookOpenGraphCall;
    call->nameSpace = nameSpace;
    call->action = action;
    call->objectType = objectType;
    call->existingObject = existingObject;
    call->method.AssignCString("POST");
    call->explicitlyShared = explicitlyShared;
    call->parameters = DictionaryParameters(properties, call->parameterCount);
    call->completion = GenericCompletion<kOpenGraph>;
    FacebookBridgePublishOpenGraphAction(call);
    return true;
}

// Judges by the name alone: the text after the last dot must be one of the listed types, in either
// letter case. "trip.v2.jpeg" passes; "photo" and "photo." do not, and neither does "a.b/photo",
// where the text after the dot is "b/photo".
bool TavFacebook::IsSupportedImagePath(const char* path)
{
    const char* dot = path ? std::strrchr(path, '.') : nullptr;
    if (!dot)
        return false;
    for (const char* type : {"GIF", "JPG", "JPEG", "PNG", "PSD", "TIFF", "JP2", "WBMP", "XBM", "BMP"})
        if (EqualsIgnoringCase(dot + 1, type))
            return true;
    return false;
}

bool TavFacebook::RequestPublishImage(TavFacebookRequest& request, const char* imagePath, const TavStringT& message)
{
    State& state = GetState();
    if (!FacebookBridgeIsSessionOpen() || !state.user || !TavFacebookProfile::IsPlainId(state.user->id) ||
        !IsSupportedImagePath(imagePath) || !MayStart(request, true))
        return false;
    Accept(request, kPhoto);
    const std::string path = std::string(state.user->id.CStr(), state.user->id.GetLength()) + "/photos";
    TavFacebookGraphCall* call = NewGraphCall(path.c_str(), "POST", GenericCompletion<kPhoto>);
    const TavStringT source(imagePath);
    const char* names[] = {"source", "message"};
    const TavStringT* values[] = {&source, &message};
    // Runs parallel to names: the 1 belongs to "source", whose value is the image path, and the 0
    // to "message".
    const int32_t kinds[] = {1, 0};
    call->parameters = MakeParameters(2, names, values, kinds);
    call->parameterCount = 2;
    call->fetchCreated = 1;
    FacebookBridgeStartGraphRequest(call);
    return true;
}

bool TavFacebook::RequestNewPermissions(TavFacebookRequest& request, const TavStringT* const* permissions,
                                        uint32_t count, const TavStringT& audience)
{
    if (!MayStart(request, true))
        return false;
    Accept(request, kPublishPermissions);
    auto* call = new TavFacebookPermissionCall;
    call->permissions = permissions;
    call->permissionCount = permissions ? count : 0;
    call->audience = audience;
    call->completion = GenericCompletion<kPublishPermissions>;
    FacebookBridgeRequestPublishPermissions(call);
    return true;
}

bool TavFacebook::RequestPostScore(TavFacebookRequest& request, int32_t score)
{
    if (!MayStart(request, true))
        return false;
    Accept(request, kScorePost);
    TavFacebookGraphCall* call = NewGraphCall("/me/scores", "POST", GenericCompletion<kScorePost>);
    const TavStringT value(std::to_string(score).c_str());
    const char* names[] = {"score"};
    const TavStringT* values[] = {&value};
    call->parameters = MakeParameters(1, names, values, nullptr);
    call->parameterCount = 1;
    FacebookBridgeStartGraphRequest(call);
    return true;
}

bool TavFacebook::RequestScores(TavFacebookRequest& request)
{
    const TavStringT& applicationId = GetState().applicationId;
    // The application id becomes part of the path, so an empty or non-numeric one stops the
    // request before the record is accepted; 123 gives "/123/scores".
    if (!TavFacebookProfile::IsPlainId(applicationId) || !MayStart(request, true))
        return false;
    Accept(request, kScores);
    std::string path = "/";
    path.append(applicationId.CStr(), applicationId.GetLength());
    path += "/scores";
    FacebookBridgeStartGraphRequest(NewGraphCall(path.c_str(), "GET", GenericCompletion<kScores>));
    return true;
}

bool TavFacebook::RequestPostInvite(TavFacebookRequest& request, const TavStringT& message, const TavStringT& title,
                                    const TavDictionary* parameters)
{
    if (!MayStart(request, true))
        return false;
    Accept(request, kInvite);
    auto* call = new TavFacebookGraphCall;
    // Here text1 and text2 carry the dialog's message and title, while NewGraphCall puts a path
    // and a method there, so this call belongs to the requests dialog and not to the Graph start.
    call->text1 = message;
    call->text2 = title;
    call->parameters = DictionaryParameters(parameters, call->parameterCount);
    call->completion = GenericCompletion<kInvite>;
    FacebookBridgeShowRequestsDialog(call);
    return true;
}

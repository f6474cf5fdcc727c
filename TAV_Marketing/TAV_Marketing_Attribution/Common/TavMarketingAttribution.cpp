/*
 * Keeps the session's key, secret and launch address in one shared state and queues the client
 * calls on the main queue. StartSession stores its inputs and registers the URL callback; the
 * queued task then reads that state, opens the session and sets the started flag. EndSession
 * unregisters at once and leaves clearing the flag to its own task. LogEvent does not consult the
 * flag.
 */
#include "TavMarketingAttribution.h"

#include "AttributionClient.h"
#include "MainQueue.h"
#include "TavAppCallback.h"
#include "TavDictionary.h"
#include "TavMemory.h"

#include <string>

namespace {

using platform::ads::AdValue;
using platform::ads::AttributionArguments;
using platform::ads::AttributionClient;
using platform::shell::MainQueue;

struct AttributionState {
    bool started = false;
    TavStringT key;
    TavStringT secret;
    TavStringT launchURL;
};

AttributionState& State()
{
    static AttributionState state;
    return state;
}

[[maybe_unused]] TavMemoryId* MemoryId()
{
    static TavMemoryId s_id("TavMarketingAttribution");
    return &s_id;
}

// Changes A to Z alone, whatever the locale; null gives an empty string.
std::string Lower(const char* text)
{
    std::string out = text ? text : "";
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

void StartOnMainQueue()
{
    AttributionState& s = State();
    // Read when the task runs, so an address that arrived after the call to StartSession still
    // goes out with this start.
    const std::string url = s.launchURL.CStr();
    AttributionClient::Shared().StartSession(s.key.CStr(), s.secret.CStr(), url.empty() ? nullptr : &url);
    s.started = true;
}

void EndOnMainQueue()
{
    AttributionClient::Shared().EndSession();
    State().started = false;
}

} // namespace

namespace TavMarketingAttribution {

int32_t StartSession(const TavStringT& key, const TavStringT& secret)
{
    AttributionState& s = State();
    if (s.started)
        return 0;
    MemoryId();
    // Removing first keeps a single registration when StartSession is called again before the
    // queued start has set the flag.
    TavAppCallback::Remove(kTavAppEventOpenUrl, &OnOpenUrl);
    TavAppCallback::Add(kTavAppEventOpenUrl, &OnOpenUrl, 2);
    s.key = key;
    s.secret = secret;
    MainQueue::Async(&StartOnMainQueue);
    return 1;
}

int32_t EndSession()
{
    if (!State().started)
        return 0;
    TavAppCallback::Remove(kTavAppEventOpenUrl, &OnOpenUrl);
    MainQueue::Async(&EndOnMainQueue);
    return 1;
}

void LogEvent(const TavStringT& name, const TavDictionary* parameters)
{
    AttributionArguments arguments;
    if (parameters) {
        for (auto* n = parameters->GetRoot()->children.GetHead(); n; n = n->next) {
            const TavDictionaryEntry* entry = n->item;
            AdValue value;
            switch (entry->type) {
            case kTavDictionaryBool: value = AdValue::Bool(entry->boolValue != 0); break;
            case kTavDictionaryInt:
                value = AdValue::Int(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(entry->intValue))));
                break;
            case kTavDictionaryFloat: value = AdValue::Float(entry->floatValue); break;
            case kTavDictionaryString:
                value = AdValue::String(entry->stringValue ? entry->stringValue->CStr() : "");
                break;
            // Goes on to the next child; a break here would store a default-made value under the
            // name.
            default: continue;
            }
            const std::string key = entry->name.CStr();
            bool replaced = false;
            // A repeated name keeps its first place and takes the last value: a=1, b=2, a=3 is
            // sent as a=3, b=2.
            for (auto& argument : arguments)
                if (argument.first == key) {
                    argument.second = value;
                    replaced = true;
                }
            if (!replaced)
                arguments.emplace_back(key, value);
        }
    }
    MainQueue::Async([event = std::string(name.CStr()), arguments = std::move(arguments)] {
        // The pointer refers to the task's own list, which lasts for the length of this call.
        AttributionClient::Shared().LogEvent(event, arguments.empty() ? nullptr : &arguments);
    });
}

void OnOpenUrl(int32_t, const TavAppCallbackData* data)
{
    // A refused address leaves the one kept earlier in place.
    if (!data || !data->text || !IsShareableURL(data->text))
        return;
    State().launchURL.AssignCString(data->text);
}

// Lowers the text once, then tests its start and looks for the words anywhere in it. A text ending
// in "open?CODE=7" fails on "code=", while "level?id=3" matches no word; null and empty give
// false.
bool IsShareableURL(const char* url)
{
    const std::string text = Lower(url);
    if (text.empty())
        return false;
    if (text.rfind("fb", 0) == 0)
        return false;
    for (const char* word : {"token", "code=", "secret", "signature", "password", "oauth", "authorize", "auth="})
        if (text.find(word) != std::string::npos)
            return false;
    return true;
}

bool IsStarted()
{
    return State().started;
}

const TavStringT& GetLaunchURL()
{
    return State().launchURL;
}

// Clears the wrapper's own state and registration; the client is not called.
void Reset()
{
    TavAppCallback::Remove(kTavAppEventOpenUrl, &OnOpenUrl);
    AttributionState& s = State();
    s.started = false;
    s.key.Clear();
    s.secret.Clear();
    s.launchURL.Clear();
}

} // namespace TavMarketingAttribution

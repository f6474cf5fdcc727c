/*
 * Passes each service call on to a static list of borrowed handler pointers, in the order they
 * were added. Start fills the list and Stop empties it, so a call such as SetServerInfo made
 * before Start reaches no handler. The folder path is kept apart from this: Initialise and Reset
 * set it, Deinitialise clears it.
 */
#include "TavSvcsGameCustom.h"

#include "TavFile.h"
#include "TavSvcsCommon.h"

namespace {

struct CustomState {
    TavStringT folder;
    bool initialised = false;
    TavSvcsGameCustomHandler* handlers[TavSvcsGameCustom::kMaxHandlers] = {};
    int32_t count = 0;
};

CustomState& State()
{
    static CustomState state;
    return state;
}

template <typename Call>
void ForEach(Call call)
{
    CustomState& state = State();
    // The count is read again on each pass, so a handler that empties the list from inside its
    // call ends the loop.
    for (int32_t i = 0; i < state.count; ++i)
        call(*state.handlers[i]);
}

} // namespace

namespace TavSvcsGameCustom {

bool Initialise(const char* gameFolder)
{
    CustomState& state = State();
    state.folder.Printf("%s/Custom", gameFolder ? gameFolder : "");
    TavSvcsCommon::CreatePrivateFolder(state.folder.CStr());
    state.initialised = true;
    return true;
}

bool Reset(const char* gameFolder)
{
    CustomState& state = State();
    TavStringT next;
    next.Printf("%s/Custom", gameFolder ? gameFolder : "");
    // The new folder comes first: if it can't be made, the old folder and the stored path stay as
    // they were.
    if (!TavSvcsCommon::CreatePrivateFolder(next.CStr()))
        return false;
    // An unchanged path must be kept, as it is the folder just made above.
    if (!state.folder.IsEmpty() && !(state.folder == next))
        TavFile::DeleteDirectory(state.folder.CStr());
    state.folder = next;
    return true;
}

void Deinitialise()
{
    CustomState& state = State();
    state.folder.Clear();
    state.count = 0;
    state.initialised = false;
}

void Start(TavSvcsGameCustomHandler* const* handlers, int32_t count)
{
    CustomState& state = State();
    // With 14 handlers held and 4 non-null ones given, the first 2 fill the list to 16 and the
    // others are left out. A null array adds nothing, but the handlers already held are started
    // again.
    for (int32_t i = 0; handlers && i < count && state.count < kMaxHandlers; ++i)
        if (handlers[i])
            state.handlers[state.count++] = handlers[i];
    ForEach([](TavSvcsGameCustomHandler& handler) { handler.Start(); });
}

void Stop()
{
    ForEach([](TavSvcsGameCustomHandler& handler) { handler.Stop(); });
    State().count = 0;
}

void SetServerInfo(const char* baseURL, const char* coreId, const char* bucket)
{
    ForEach([&](TavSvcsGameCustomHandler& handler) {
        handler.baseURL.AssignCString(baseURL ? baseURL : "");
        handler.coreId.AssignCString(coreId ? coreId : "");
        handler.bucket.AssignCString(bucket ? bucket : "");
    });
}

void ClearServerInfo()
{
    ForEach([](TavSvcsGameCustomHandler& handler) {
        handler.baseURL.Clear();
        handler.coreId.Clear();
        handler.bucket.Clear();
    });
}

void Update()
{
    ForEach([](TavSvcsGameCustomHandler& handler) { handler.Update(); });
}

void OnEnteredBackground()
{
    ForEach([](TavSvcsGameCustomHandler& handler) { handler.OnEnteredBackground(); });
}

void OnEnteringForeground()
{
    ForEach([](TavSvcsGameCustomHandler& handler) { handler.OnEnteringForeground(); });
}

void OnMemoryWarning()
{
    ForEach([](TavSvcsGameCustomHandler& handler) { handler.OnMemoryWarning(); });
}

const char* GetFolder()
{
    return State().folder.CStr();
}

int32_t GetHandlerCount()
{
    return State().count;
}

} // namespace TavSvcsGameCustom

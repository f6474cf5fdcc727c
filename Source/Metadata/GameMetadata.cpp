/*
 * Keeps a client record, a listener list and a fallback dictionary for each section in one static
 * module object, and answers a read from the first source that has data: the override, the
 * client's record, then the default file. An update is spread over several calls. RequestUpdate
 * sends the sections that have records and notes which section stands at each position, the client
 * fills the shared request record, and Update polls that record, applies new data and runs the
 * listeners. The request and its position list are emptied together, since results are known only
 * by position.
 */
#include "GameMetadata.h"

#include "TavDebug.h"
#include "TavDictionary.h"
#include "TavFile.h"
#include "TavSvcsGameMetadata.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// The position here is the section's index throughout the module. The name also forms the default
// file's path and is the member looked up inside that file, so all three change together.
constexpr const char* kSectionNames[GameMetadata::kSectionCount] = {
    "Base",        "Level",       "Waits",     "QuestAct1",  "QuestAct2",       "QuestAct3",
    "QuestAct4",   "QuestAct5",   "QuestAct6", "Term",       "Moves",           "TradeAgreements",
    "Sleep",       "Unlockables", "Consumables", "Training", "Resource",        "Metrics",
    "BreadCrumbs", "FTUE",        "Marketing", "Social",
};

struct Section {
    // Made by the client's CreateType and destroyed by Deinitialise or the next Initialise. It may
    // be null, and the section is then read from its file and left out of requests.
    TavSvcsGameMetadataType* record = nullptr;
    std::vector<GameMetadata::SectionListener> listeners;
    // The default file read here when there is no record; replaced on each
    // read so that a changed bundle is seen.
    std::unique_ptr<TavDictionary> fallback;
    // Borrowed from the caller and never deleted here. It stays set through Initialise and
    // Deinitialise.
    const TavDictionary* override = nullptr;
    bool missingLogged = false;
};

struct Module {
    Section sections[GameMetadata::kSectionCount];
    // The section at each position of the running request; positions not in use hold -1.
    int32_t pending[GameMetadata::kSectionCount];
    int32_t pendingCount = 0;
    TavSvcsGameMetadataResult request;
    bool started = false;
    bool updated = false;
    GameMetadata::Client* client = nullptr;
    GameMetadata::Client service;
    void (*readHook)(int32_t) = nullptr;
    void (*logHook)(const char*) = nullptr;
    // Its root is the shared answer for sections without a readable file, which is why a valid
    // section never reads as null.
    TavDictionary empty{nullptr, kTavDictionaryObject};

    Module()
    {
        for (int32_t& index : pending)
            index = -1;
    }
};

// Built on the first call, so it is ready even for code that runs during static initialisation.
Module& M()
{
    static Module s_module;
    return s_module;
}

GameMetadata::Client& ClientOf(Module& m)
{
    return m.client ? *m.client : m.service;
}

bool ValidSection(int32_t section)
{
    return section >= 0 && section < GameMetadata::kSectionCount;
}

void Log(const char* line)
{
    // The line is passed as an argument and not as the format, so a percent sign in it is printed
    // as it stands.
    TavDebug::Printf("%s", line);
    if (M().logHook)
        M().logHook(line);
}

void ClearPending()
{
    Module& m = M();
    for (int32_t& index : m.pending)
        index = -1;
    m.pendingCount = 0;
}

void ResetRequest()
{
    TavSvcsGameMetadata::ResetResult(&M().request);
    ClearPending();
}

// The section read from its default file: the member named after the section
// when there is one, else the file's object. An empty object (logged once
// per set-up) when the file is missing or not a JSON object.
const TavDictionaryEntry* ReadDefault(int32_t section)
{
    Section& s = M().sections[section];
    char path[96];
    std::snprintf(path, sizeof path, "Media/Metadata/%s.json", kSectionNames[section]);
    // Loaded into a new dictionary first. The section's old one is dropped once the outcome is
    // known, and entries handed out from it are invalid from then on.
    auto file = std::make_unique<TavDictionary>();
    // Before the file system starts (a tool, a test of one manager) there is
    // no bundle to read.
    const bool loaded = TavFile::IsFileSystemStarted() == 1 && file->Load(path, nullptr, nullptr, nullptr, nullptr, nullptr) == 1 && file->GetRoot() &&
                        file->GetRoot()->type == kTavDictionaryObject;
    if (!loaded) {
        s.fallback.reset();
        if (!s.missingLogged) {
            s.missingLogged = true;
            char line[256];
            std::snprintf(line, sizeof line, "GameMetadata: %s is missing or not a JSON object; the section is empty",
                          path);
            Log(line);
        }
        return M().empty.GetRoot();
    }
    s.fallback = std::move(file);
    const TavDictionaryEntry* root = s.fallback->GetRoot();
    // A file {"Level":{"cap":1}} gives the inner object, while a bare {"cap":1} gives the root. A
    // member of the right name that is not an object also gives the root.
    const TavDictionaryEntry* member = TavDictionaryEntry::GetEntry(root, kSectionNames[section], 1);
    return member && member->type == kTavDictionaryObject ? member : root;
}

// An empty override and a record without JSON both fall through to the next source. The last
// source loads the file again on every call, so callers should not read such a section in a tight
// loop.
const TavDictionaryEntry* CurrentSection(int32_t section)
{
    Section& s = M().sections[section];
    if (s.override && !s.override->IsEmpty())
        return s.override->GetRoot();
    if (s.record) {
        if (const TavDictionaryEntry* json = TavSvcsGameMetadata::GetTypeJSON(s.record))
            return json;
    }
    return ReadDefault(section);
}

} // namespace

const char* GameMetadata::GetSectionName(int32_t section)
{
    return ValidSection(section) ? kSectionNames[section] : nullptr;
}

void GameMetadata::Initialise()
{
    Module& m = M();
    GameMetadata::Client& client = ClientOf(m);
    for (int32_t i = 0; i < kSectionCount; ++i) {
        Section& s = m.sections[i];
        s.missingLogged = false;
        // Initialise may run again without Deinitialise, so the earlier record is destroyed before
        // its pointer is overwritten. Listeners and overrides are kept.
        if (s.record)
            TavSvcsGameMetadata::DestroyType(s.record);
        char path[96];
        std::snprintf(path, sizeof path, "Media/Metadata/%s.json", kSectionNames[i]);
        s.record = client.CreateType(kSectionNames[i], path);
    }
    ResetRequest();
    m.started = true;
    m.updated = false;
}

// The client, the hooks and the overrides stay in place, so a later Initialise goes on using them.
void GameMetadata::Deinitialise()
{
    Module& m = M();
    for (Section& s : m.sections) {
        TavSvcsGameMetadata::DestroyType(s.record);
        s.record = nullptr;
        s.listeners.clear();
        s.fallback.reset();
        s.missingLogged = false;
    }
    m.started = false;
}

bool GameMetadata::IsInitialised()
{
    return M().started;
}

const TavDictionaryEntry* GameMetadata::GetSection(int32_t section)
{
    return GetSection(section, nullptr);
}

const TavDictionaryEntry* GameMetadata::GetSection(int32_t section, SectionListener listener)
{
    if (!ValidSection(section))
        return nullptr;
    Module& m = M();
    if (m.readHook)
        m.readHook(section);
    Section& s = m.sections[section];
    // The listener is only stored, not called: the caller gets the present data as the return
    // value. The search keeps a manager that reads twice from being notified twice.
    if (listener) {
        bool known = false;
        for (SectionListener existing : s.listeners)
            known = known || existing == listener;
        if (!known)
            s.listeners.push_back(listener);
    }
    return CurrentSection(section);
}

const TavSvcsGameMetadataType* GameMetadata::GetSectionRecord(int32_t section)
{
    return ValidSection(section) ? M().sections[section].record : nullptr;
}

int32_t GameMetadata::RequestUpdate()
{
    Module& m = M();
    if (TavSvcsGameMetadata::GetRequestState(&m.request) == TavSvcsGameMetadataResult::kPending)
        return 0;
    // Only sections with a record can be asked for; the pending list maps
    // each position of the request back to its section.
    TavSvcsGameMetadataType* types[kSectionCount];
    int32_t positions[kSectionCount];
    int32_t count = 0;
    for (int32_t i = 0; i < kSectionCount; ++i) {
        if (!m.sections[i].record)
            continue;
        // Closes the gaps left by sections without a record. If only sections 1 and 4 have one,
        // the request holds two types and positions becomes 1, 4.
        types[count] = m.sections[i].record;
        positions[count] = i;
        ++count;
    }
    if (count == 0)
        return 0;
    const int32_t accepted = ClientOf(m).RequestUpdate(types, count, &m.request);
    // The old list is replaced only on acceptance, so a refused request does not disturb it.
    if (accepted == 1) {
        ClearPending();
        for (int32_t i = 0; i < count; ++i)
            m.pending[i] = positions[i];
        m.pendingCount = count;
    }
    return accepted;
}

void GameMetadata::Update()
{
    Module& m = M();
    if (!m.started)
        return;
    const int32_t state = TavSvcsGameMetadata::GetRequestState(&m.request);
    // Idle and pending requests are left for a later call. Other finished states skip the results
    // below and go straight to the reset.
    if (state < TavSvcsGameMetadataResult::kDone || state > 5)
        return;
    if (state == TavSvcsGameMetadataResult::kDone) {
        const int32_t results = TavSvcsGameMetadata::GetResultCount(&m.request);
        // Bounded by both counts, so a result without a matching pending position is never
        // applied.
        for (int32_t i = 0; i < results && i < m.pendingCount; ++i) {
            if (TavSvcsGameMetadata::GetResultCode(&m.request, i) != TavSvcsGameMetadataResult::kNewData)
                continue;
            const int32_t section = m.pending[i];
            const TavStringT* text = TavSvcsGameMetadata::GetResult(&m.request, i);
            if (!ValidSection(section) || !m.sections[section].record || !text)
                continue;
            m.updated = true;
            if (TavSvcsGameMetadata::ApplyTypeData(m.sections[section].record, *text) != 1) {
                char line[160];
                std::snprintf(line, sizeof line, "GameMetadata: the new %s data did not parse; the section keeps "
                              "what it had", kSectionNames[section]);
                Log(line);
                continue;
            }
            // Runs after the new data is in the record, so a listener that reads the section sees
            // the new values.
            NotifySectionUpdated(section);
        }
    }
    // Empties the request after success and failure alike; without this the next Update would
    // apply the same results again.
    ResetRequest();
}

void GameMetadata::CancelUpdate()
{
    Module& m = M();
    ClientOf(m).CancelRequest();
    ResetRequest();
}

bool GameMetadata::IsUpdating()
{
    return TavSvcsGameMetadata::GetRequestState(&M().request) == TavSvcsGameMetadataResult::kPending;
}

bool GameMetadata::WasUpdated()
{
    return M().updated;
}

void GameMetadata::SetUpdated(bool updated)
{
    M().updated = updated;
}

void GameMetadata::NotifySection(int32_t section, const TavDictionaryEntry* root)
{
    if (!ValidSection(section))
        return;
    // A copy: a listener may register another.
    const std::vector<SectionListener> listeners = M().sections[section].listeners;
    // A listener added during this loop is not in the copy and first runs at the next
    // notification.
    for (SectionListener listener : listeners)
        listener(root);
}

void GameMetadata::NotifySectionUpdated(int32_t section)
{
    // Takes the data by the same order as a read, so while an override is set the listeners get
    // the override and not the record's new data.
    if (ValidSection(section))
        NotifySection(section, CurrentSection(section));
}

int32_t GameMetadata::GetListenerCount(int32_t section)
{
    return ValidSection(section) ? static_cast<int32_t>(M().sections[section].listeners.size()) : 0;
}

// This and the two functions below let the default Client methods in the header reach the service
// while the header only declares its types.
TavSvcsGameMetadataType* GameMetadata::ServiceCreateType(const char* name, const char* defaultPath)
{
    return TavSvcsGameMetadata::CreateType(name, defaultPath);
}

int32_t GameMetadata::ServiceRequestUpdate(TavSvcsGameMetadataType* const* types, int32_t count,
                                           TavSvcsGameMetadataResult* result)
{
    return TavSvcsGameMetadata::RequestUpdate(types, count, result);
}

void GameMetadata::ServiceCancelRequest()
{
    TavSvcsGameMetadata::CancelRequest();
}

void GameMetadata::SetClient(Client* client)
{
    M().client = client;
}

TavSvcsGameMetadataResult& GameMetadata::GetRequestRecord()
{
    return M().request;
}

int32_t GameMetadata::GetPendingSection(int32_t position)
{
    // A position beyond the running request but inside the array also gives -1, because
    // ClearPending fills the whole list.
    return position >= 0 && position < kSectionCount ? M().pending[position] : -1;
}

int32_t GameMetadata::GetPendingCount()
{
    return M().pendingCount;
}

void GameMetadata::SetLogHook(void (*hook)(const char* line))
{
    M().logHook = hook;
}

void GameMetadata::SetReadHook(void (*hook)(int32_t section))
{
    M().readHook = hook;
}

// Stores the pointer only. Listeners are not told, so a test that needs them to run calls
// NotifySectionUpdated itself.
void GameMetadata::SetSectionOverride(int32_t section, const TavDictionary* dictionary)
{
    if (ValidSection(section))
        M().sections[section].override = dictionary;
}

/*
 * Answers metadata sections and passes their changes to listeners. The listener form of GetSection
 * registers the listener, asks the plain form for the set answer and falls back to the section's
 * default file. NotifySectionUpdated sends the set answer through NotifySection to that section's
 * listeners. Loaded default files are owned here, while the listeners are held in the shared
 * answers.
 */
#include "GameMetadata.h"

#include "internal/StandInHelpers.h"
#include "StandInRecord.h"
#include "TavDebug.h"
#include "TavDictionary.h"

#include <memory>
#include <utility>
#include <vector>

namespace {

struct DefaultSection {
    int32_t section;
    const char* path;
};
// Looked up by the section field, not by index: section 12 sits at index 11. Sections 11, 14, 17
// and 20 have no row, so DefaultSectionRoot answers null for them.
constexpr DefaultSection kDefaultSections[] = {
    {0, "Media/Metadata/Base.json"},
    {1, "Media/Metadata/Level.json"},
    {2, "Media/Metadata/Waits.json"},
    {3, "Media/Metadata/QuestAct1.json"},
    {4, "Media/Metadata/QuestAct2.json"},
    {5, "Media/Metadata/QuestAct3.json"},
    {6, "Media/Metadata/QuestAct4.json"},
    {7, "Media/Metadata/QuestAct5.json"},
    {8, "Media/Metadata/QuestAct6.json"},
    {9, "Media/Metadata/Term.json"},
    {10, "Media/Metadata/Moves.json"},
    {12, "Media/Metadata/Sleep.json"},
    {13, "Media/Metadata/Unlockables.json"},
    {15, "Media/Metadata/Training.json"},
    {16, "Media/Metadata/Resource.json"},
    {18, "Media/Metadata/BreadCrumbs.json"},
    {19, "Media/Metadata/FTUE.json"},
    {21, "Media/Metadata/Social.json"},
};

// Holds at most one dictionary per section. The unique_ptr keeps each dictionary at a fixed
// address while the vector grows or shrinks.
std::vector<std::pair<int32_t, std::unique_ptr<TavDictionary>>> g_defaults;

const TavDictionaryEntry* DefaultSectionRoot(int32_t section)
{
    // Read afresh on every call (the root stays valid until the next call
    // for the section), so a changed bundle folder is seen.
    for (auto it = g_defaults.begin(); it != g_defaults.end(); ++it)
        if (it->first == section) {
            // Frees the section's previous dictionary, and with it the root handed out earlier,
            // even if the new load then fails.
            g_defaults.erase(it);
            break;
        }
    for (const DefaultSection& entry : kDefaultSections) {
        if (entry.section != section)
            continue;
        auto file = std::make_unique<TavDictionary>();
        // After a failed load nothing is stored, so the next call tries the file again.
        if (!file->Load(entry.path, nullptr, nullptr, nullptr, nullptr, nullptr)) {
            TavDebug::Printf("GameMetadata: %s is missing or not JSON", entry.path);
            return nullptr;
        }
        g_defaults.emplace_back(section, std::move(file));
        return g_defaults.back().second->GetRoot();
    }
    return nullptr;
}

} // namespace

const TavDictionaryEntry* GameMetadata::GetSection([[maybe_unused]] int32_t section)
{
    standins::RecordF("GameMetadata::GetSection", "%d", section);
    return BaseSection(section);
}

void GameMetadata::CancelUpdate()
{
    standins::Record("GameMetadata::CancelUpdate");
}

bool GameMetadata::WasUpdated()
{
    // Answers without recording, unlike the update calls around it.
    return standins::GetAnswers().metadataUpdated;
}

void GameMetadata::RequestUpdate()
{
    standins::Record("GameMetadata::RequestUpdate");
}

const TavDictionaryEntry* GameMetadata::GetSection(int32_t section, SectionListener listener)
{
    auto& listeners = standins::GetAnswers().metadataListeners;
    bool known = false;
    // A listener counts as known only for the same section, so one function can listen to several
    // sections. A null listener reads the section without registering.
    for (const auto& [listenedSection, existing] : listeners)
        known = known || (listenedSection == section && existing == listener);
    if (listener && !known)
        listeners.emplace_back(section, listener);
    // The Base section's answer always exists; while a test has put nothing
    // in it, the bundle's defaults stand in.
    const TavDictionaryEntry* root = GetSection(section);
    // An empty root counts as unset for section 0 only: there it leads to Base.json, while an
    // empty but non-null root for section 1 is returned as it is.
    if (root && !(section == 0 && TavDictionaryEntry::IsEmpty(root)))
        return root;
    return DefaultSectionRoot(section);
}

void GameMetadata::NotifySection(int32_t section, const TavDictionaryEntry* root)
{
    // A copy: a listener may register another.
    const auto listeners = standins::GetAnswers().metadataListeners;
    // Walks the copy, so a listener registered during this loop is first called at the next
    // notification.
    for (const auto& [listenedSection, listener] : listeners) {
        if (listenedSection == section)
            listener(root);
    }
}

void GameMetadata::NotifySectionUpdated(int32_t section)
{
    // Sends the set answer only; the default file is not consulted, even if GetSection fell back
    // to it before.
    NotifySection(section, BaseSection(section));
}

#include "AudioEventList.h"

#include "JsonHelpers.h"

#include "TavJSON.h"
#include "TavString.h"

#include <algorithm>

void AudioEventList::Add(const AudioEventListEntry& entry)
{
    const auto at = std::upper_bound(m_entries.begin(), m_entries.end(), entry.key,
                                     [](uint32_t key, const AudioEventListEntry& e) { return key < e.key; });
    m_entries.insert(at, entry);
}

int32_t AudioEventList::Load(const TavJSONValue* object, AudioEventList* list)
{
    const TavJSONValue* array = nullptr;
    if (!list || !JsonHelpers::GetArray(object, "AUDIO_EVENTS", &array))
        return 0;
    int32_t complete = 1;
    for (size_t i = 0; i < array->count; ++i) {
        const TavJSONValue* item = array->values[i];
        TavStringT event, tag, container;
        if (!item || item->type != kTavJSONObject || !JsonHelpers::GetString(item, "EVENT", &event) ||
            !JsonHelpers::GetString(item, "TAG", &tag)) {
            complete = 0;
            continue;
        }
        AudioEventListEntry entry;
        entry.event = TavHashId(event.CStr());
        entry.key = entry.event.GetId();
        entry.tag = TavHashId(tag.CStr());
        if (JsonHelpers::GetString(item, "CONTAINER", &container))
            entry.container = TavHashId(container.CStr());
        JsonHelpers::GetFloat(item, "ELIGIBILITY_ELAPSE_TIME", &entry.cooldown);
        list->Add(entry);
    }
    return complete;
}

const AudioEventListEntry* AudioEventList::Find(const AudioEventList* list, TavHashId eventId)
{
    if (!list)
        return nullptr;
    const auto& entries = list->m_entries;
    const auto it = std::lower_bound(entries.begin(), entries.end(), eventId.GetId(),
                                     [](const AudioEventListEntry& e, uint32_t key) { return e.key < key; });
    return it != entries.end() && it->key == eventId.GetId() ? &*it : nullptr;
}

#include "GameMetadata.h"

#include "internal/StandInHelpers.h"
#include "StandInRecord.h"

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
    for (const auto& [listenedSection, existing] : listeners)
        known = known || (listenedSection == section && existing == listener);
    if (listener && !known)
        listeners.emplace_back(section, listener);
    return GetSection(section);
}

void GameMetadata::NotifySectionUpdated(int32_t section)
{
    const auto listeners = standins::GetAnswers().metadataListeners;
    for (const auto& [listenedSection, listener] : listeners) {
        if (listenedSection == section)
            listener(BaseSection(section));
    }
}

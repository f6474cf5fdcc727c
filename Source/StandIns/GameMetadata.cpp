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

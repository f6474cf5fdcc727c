/*
 * Records social-data calls and stores none of the values passed in. The two setters log their
 * number, while saving and loading leave the dictionary alone.
 */
#include "SocialData.h"

#include "StandInRecord.h"

void SocialData::SetFbLoginLocation([[maybe_unused]] int32_t location)
{
    standins::RecordF("SocialData::SetFbLoginLocation", "%d", location);
}

void SocialData::SetLastSocialAction([[maybe_unused]] int32_t score)
{
    standins::RecordF("SocialData::SetLastSocialAction", "%d", score);
}

void SocialData::SaveSocialData(TavDictionaryEntry* root)
{
    (void)root;
    standins::Record("SocialData::SaveSocialData");
}

// The log entry is the same whether or not defaults is set.
void SocialData::LoadSocialData(const TavDictionaryEntry* root, bool defaults)
{
    (void)root;
    (void)defaults;
    standins::Record("SocialData::LoadSocialData");
}


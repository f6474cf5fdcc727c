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

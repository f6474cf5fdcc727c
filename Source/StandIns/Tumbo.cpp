#include "Tumbo.h"

#include "StandInRecord.h"

void Tumbo::ApplyTimedItem([[maybe_unused]] const char* name)
{
    standins::RecordF("Tumbo::ApplyTimedItem", "%s", name);
}

void Tumbo::BroadcastRequest([[maybe_unused]] const char* request)
{
    standins::RecordF("Tumbo::BroadcastRequest", "%s", request);
}

bool Tumbo::GetPlayerPosition(float outPosition[3])
{
    const standins::Answers& answers = standins::GetAnswers();
    if (!answers.hasPlayerCharacter)
        return false;
    for (int i = 0; i < 3; ++i)
        outPosition[i] = answers.playerPosition[i];
    return true;
}

int32_t Tumbo::GetXpBoostPercent()
{
    const standins::Answers& answers = standins::GetAnswers();
    return answers.hasPlayerCharacter ? answers.xpBoostPercent : 0;
}

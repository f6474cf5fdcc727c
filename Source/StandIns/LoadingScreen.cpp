/*
 * Records the loading screen's begin, progress, end and taps, while IsFinished reports a settable
 * answer. The two are independent: SetProgress(100) does not make IsFinished true. Draw leaves no
 * record, and OnTap returns 1 whatever it is given.
 */
#include "LoadingScreen.h"

#include "StandInRecord.h"

void LoadingScreen::Begin([[maybe_unused]] int32_t style, [[maybe_unused]] int32_t mode, [[maybe_unused]] bool flag)
{
    standins::RecordF("LoadingScreen::Begin", "%d,%d,%d", style, mode, flag ? 1 : 0);
}

void LoadingScreen::SetProgress([[maybe_unused]] int32_t percent)
{
    standins::RecordF("LoadingScreen::SetProgress", "%d", percent);
}

void LoadingScreen::Draw()
{
}

bool LoadingScreen::IsFinished()
{
    return standins::GetAnswers().loadingScreenFinished;
}

void LoadingScreen::End()
{
    standins::Record("LoadingScreen::End");
}

int32_t LoadingScreen::OnTap([[maybe_unused]] int32_t state, [[maybe_unused]] void* data, [[maybe_unused]] void* userData)
{
    standins::Record("LoadingScreen::OnTap");
    return 1;
}

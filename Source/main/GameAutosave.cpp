#include "GameAutosave.h"

#include "FlowManager.h"
#include "ProfileSync.h"
#include "ProfileSyncLocal.h"

#include "TavDebug.h"
#include "TavSvcsGameProfile.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace {

struct AutosaveState {
    // Seconds of play since the last save, by the clock on the wall: a slow
    // device's frames are no reason to lose more.
    float sinceSave = 0.0f;
    int64_t lastFrame = 0;
    bool counting = false;
    // The sync's counts as last seen: a change tells whether the saves since
    // (anyone's) were written or failed.
    int32_t commitsSeen = 0;
    int32_t failuresSeen = 0;
    bool failing = false;
    bool noticeShown = false;
};

// The root's autosave: its record of the saves and the clock it reads.
AutosaveState g_state;
GameAutosave::Clock g_clock = nullptr;

int64_t NowMicroseconds()
{
    if (g_clock)
        return g_clock();
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void ShowSaveFailedNotice()
{
    const char* buttons[] = {"TXT_OK"};
    FlowManager::QueuePopupUnique(GameAutosave::kSaveFailedNotice, "TXT_SAVE_FAILED_TITLE", "TXT_SAVE_FAILED_BODY",
                                  buttons, 1, nullptr, nullptr, false, nullptr, 0, nullptr, nullptr, true);
}

// Reads what the saves since the last look did: a failure starts the retries
// (and the notice, once per failing stretch); a written save ends them.
void NoteOutcome()
{
    const int32_t commits = ProfileSync::GetCommitCount();
    const int32_t failures = ProfileSync::GetFailedCommitCount();
    if (failures != g_state.failuresSeen) {
        if (!g_state.failing)
            TavDebug::Printf("GameAutosave: the profile could not be saved; retrying every %.0f s",
                             static_cast<double>(GameAutosave::kRetrySeconds));
        g_state.failing = true;
        if (!g_state.noticeShown) {
            g_state.noticeShown = true;
            ShowSaveFailedNotice();
        }
    } else if (commits != g_state.commitsSeen && g_state.failing) {
        TavDebug::Printf("GameAutosave: the profile is saved again");
        g_state.failing = false;
        g_state.noticeShown = false;
    }
    g_state.commitsSeen = commits;
    g_state.failuresSeen = failures;
}

void SaveNow()
{
    g_state.sinceSave = 0.0f;
    g_state.counting = false;
    ProfileSync::RequestSave();
    NoteOutcome();
}

} // namespace

void GameAutosave::Enter()
{
    if (TavSvcsGameProfile::TakeRestoredFromGoodCopy()) {
        const char* buttons[] = {"TXT_OK"};
        FlowManager::QueuePopupUnique(kProfileRestoredNotice, "TXT_PROFILE_RESTORED_TITLE",
                                      "TXT_PROFILE_RESTORED_BODY", buttons, 1, nullptr, nullptr, false, nullptr, 0,
                                      nullptr, nullptr, true);
    }
    SaveNow();
}

void GameAutosave::Update()
{
    NoteOutcome();
    // A frame counts at most a second: the time the game spent stopped (in
    // the background, in a debugger) is not play.
    const int64_t now = NowMicroseconds();
    if (g_state.counting)
        g_state.sinceSave +=
            std::clamp(static_cast<float>(static_cast<double>(now - g_state.lastFrame) * 1e-6), 0.0f, 1.0f);
    g_state.lastFrame = now;
    g_state.counting = true;
    if (g_state.sinceSave >= (g_state.failing ? kRetrySeconds : kIntervalSeconds))
        SaveNow();
}

void GameAutosave::Reset()
{
    g_state = AutosaveState{};
    g_state.commitsSeen = ProfileSync::GetCommitCount();
    g_state.failuresSeen = ProfileSync::GetFailedCommitCount();
}

void GameAutosave::SetClock(Clock clock)
{
    g_clock = clock;
}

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

// The clock the launch asked for.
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

} // namespace

GameAutosave::GameAutosave()
    : m_commitsSeen(ProfileSync::GetCommitCount()), m_failuresSeen(ProfileSync::GetFailedCommitCount())
{
}

// Reads what the saves since the last look did: a failure starts the retries
// (and the notice, once per failing stretch); a written save ends them.
void GameAutosave::NoteOutcome()
{
    const int32_t commits = ProfileSync::GetCommitCount();
    const int32_t failures = ProfileSync::GetFailedCommitCount();
    if (failures != m_failuresSeen) {
        if (!m_failing)
            TavDebug::Printf("GameAutosave: the profile could not be saved; retrying every %.0f s",
                             static_cast<double>(GameAutosave::kRetrySeconds));
        m_failing = true;
        if (!m_noticeShown) {
            m_noticeShown = true;
            ShowSaveFailedNotice();
        }
    } else if (commits != m_commitsSeen && m_failing) {
        TavDebug::Printf("GameAutosave: the profile is saved again");
        m_failing = false;
        m_noticeShown = false;
    }
    m_commitsSeen = commits;
    m_failuresSeen = failures;
}

void GameAutosave::SaveNow()
{
    m_sinceSave = 0.0f;
    m_counting = false;
    ProfileSync::RequestSave();
    NoteOutcome();
}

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
    if (m_counting)
        m_sinceSave +=
            std::clamp(static_cast<float>(static_cast<double>(now - m_lastFrame) * 1e-6), 0.0f, 1.0f);
    m_lastFrame = now;
    m_counting = true;
    if (m_sinceSave >= (m_failing ? kRetrySeconds : kIntervalSeconds))
        SaveNow();
}

void GameAutosave::SetClock(Clock clock)
{
    g_clock = clock;
}

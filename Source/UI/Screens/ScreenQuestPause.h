#pragma once

// The pause between two terms ("scr_questPause", movie
// "quest/quests_pause.swf"): who speaks, the pause text, the time left and
// the gem price of skipping it. The "questpause" flow event asks for it; the
// game clock sends the seconds left once a second and, at 0, tells the movie
// to hide. The pause itself (its time, its end, the next term) belongs to the
// quest line, which the game installs as a QuestLine; the screen can only end it
// early for gems. The flow event finishes once the screen was shown and
// closed, or the canvas refused it. Main thread only.

#include "ScreenInterface.h"
#include "TavString.h"

#include "platform/flashui/Value.h"

#include <cstdint>

class ScreenQuestPause final : public ScreenInterface {
public:
    static constexpr const char* kClassName = "ScreenQuestPause";

    // Game event posted when the player skips the pause: the active term's
    // name, then 1.
    static constexpr int32_t kPauseSkipped = 92;
    // What the pause is ended with: the quest line ends it on its next frame.
    static constexpr float kSkippedPauseTime = 0.1f;

    // What the screen reads and changes of the quest line, the clock and the
    // balances. Without one: no pause (0), empty texts, free waits, no gems.
    class QuestLine {
    public:
        virtual ~QuestLine() = default;
        // Seconds left of the term pause.
        virtual float PauseTime() const = 0;
        virtual void SetPauseTime(float seconds) = 0;
        // The active term's name, its "pause_character" and "pause_message"
        // (null or "" without a term).
        virtual const char* TermName() const = 0;
        virtual const char* PauseCharacter() const = 0;
        virtual const char* PauseMessage() const = 0;
        virtual int32_t GemCostForWait(int32_t seconds) const = 0;
        virtual int32_t Gems() const = 0;
        virtual void SpendGems(int32_t amount) = 0;
    };
    // Not yet a listener. The line the screen reads (null: none) outlives
    // the screen.
    explicit ScreenQuestPause(QuestLine* line);

    // The flow event's start: nothing while shown or active; else active and
    // the canvas asked for the screen (a refusal clears active again).
    void RequestShow();
    // The flow event's finished test: not waiting for the screen and not
    // shown.
    bool IsFinished() const;
    // Once per whole game-clock second, the quest line asked each time:
    // "UpdateTime"(seconds) on the screen while it is shown and active;
    // "HideMe" at 0 seconds, which ends the active state. Null: no screen,
    // nothing asked.
    static void UpdateTime(ScreenQuestPause* screen);
    bool IsActive() const { return m_active; }

    // The movie's callbacks.
    platform::flashui::Value GetData(platform::flashui::Movie* movie);
    void SkipPurchase();
    void QuestPauseOK();

    void OnMovieLoaded(TavFlashManagerEvent& event) override;
    // Releases the movie object; the flow event may finish now.
    void OnHide() override;

private:
    // The movie is up and the screen still shows the pause.
    bool CanInvoke() const;

    QuestLine* m_line;
    bool m_active = false;
    bool m_waiting = false;
    TavStringT m_moviePath;
    platform::flashui::Value m_movie;
};

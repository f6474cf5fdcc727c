/*
 * Shows the pause between terms and lets the player end it early, while the time itself stays with
 * the quest line. RequestShow asks the canvas for the screen, OnMovieLoaded takes the clip and
 * registers the callbacks, and the movie then pulls its content through GetData. UpdateTime pushes
 * the countdown until the time reads 0. Two flags carry the state: m_active gates what is sent to
 * the movie, m_waiting holds the flow event open until OnHide.
 */
#include "ScreenQuestPause.h"

#include "Audio/NamedSounds.h"
#include "GameEvents.h"
#include "ScreenPopup.h"
#include "SubScreen.h"

#include "internal/ScreenKit.h"
#include "internal/StoryScreenKit.h"

namespace {

using screenkit::Value;

constexpr const char* kScreenId = "scr_questPause";

using QuestLine = ScreenQuestPause::QuestLine;

// Fractions are cut off, not rounded: 59.9 gives 59, and anything below one second already counts
// as 0, which UpdateTime takes as the end of the pause.
int32_t PauseSeconds(const QuestLine* line)
{
    return static_cast<int32_t>(line ? line->PauseTime() : 0.0f);
}

// Reads one text through a member pointer and turns a missing line or a null answer into "", so
// callers such as GetData may look at the first character without a null check.
const char* Text(const QuestLine* line, const char* (QuestLine::*question)() const)
{
    const char* text = line ? (line->*question)() : nullptr;
    return text ? text : "";
}

int32_t CostOf(const QuestLine* line, int32_t seconds)
{
    return line ? line->GemCostForWait(seconds) : 0;
}

void OnSkipPurchase(ScreenQuestPause& screen, TavScaleformMovie*, Value*, platform::flashui::Movie*, const Value&,
                    const Value*, uint32_t)
{
    screen.SkipPurchase();
}

void OnGetData(ScreenQuestPause& screen, TavScaleformMovie*, Value* outResult, platform::flashui::Movie* kitMovie,
               const Value&, const Value*, uint32_t)
{
    if (!outResult)
        return;
    Value data = screen.GetData(kitMovie);
    // An undefined answer is not copied, so the caller's result keeps whatever it held when the
    // screen is hidden or inactive.
    if (!data.IsUndefined())
        *outResult = data;
}

void OnQuestPauseOK(ScreenQuestPause& screen, TavScaleformMovie*, Value*, platform::flashui::Movie*, const Value&,
                    const Value*, uint32_t)
{
    screen.QuestPauseOK();
}

} // namespace

ScreenQuestPause::ScreenQuestPause(QuestLine* line)
    : ScreenInterface(kScreenId), m_line(line), m_moviePath("Media/UI/Canvas/quest/quests_pause.swf")
{
}

bool ScreenQuestPause::CanInvoke() const
{
    return IsShown() && !m_movie.IsUndefined() && m_active;
}

void ScreenQuestPause::RequestShow()
{
    if (IsShown() || m_active)
        return;
    // Set before the canvas is asked, so that anything reaching the screen during LoadScreen
    // already finds it active.
    m_active = true;
    m_waiting = storyscreen::LoadScreen(kScreenId);
    if (!m_waiting)
        m_active = false;
}

bool ScreenQuestPause::IsFinished() const
{
    // A granted load keeps m_waiting true through loading and showing until OnHide clears it, so
    // the gap before the screen appears does not count as finished.
    return (!m_waiting && !IsShown());
}

void ScreenQuestPause::UpdateTime(ScreenQuestPause* screen)
{
    if (!screen)
        return;
    // The quest line is asked every time: a pure query, and the clock's
    // refresh is seen to reach here even while no pause shows.
    const int32_t seconds = PauseSeconds(screen->m_line);
    if (!screen->CanInvoke())
        return;
    // Clearing m_active makes CanInvoke fail on the next tick, so "HideMe" goes out once and not
    // every second until the movie has closed.
    if (seconds == 0) {
        screen->m_movie.Invoke("HideMe");
        screen->m_active = false;
        return;
    }
    const Value args[] = {Value(static_cast<double>(seconds))};
    screen->m_movie.Invoke("UpdateTime", args);
}

Value ScreenQuestPause::GetData(platform::flashui::Movie* movie)
{
    if (!IsShown() || !m_active)
        return Value();
    const int32_t seconds = PauseSeconds(m_line);
    Value data = screenkit::NewObject(movie);
    if (data.IsUndefined())
        return data;
    const char* giver = Text(m_line, &QuestLine::PauseCharacter);
    data.SetMember("pTitle", Value("TXT_QUESTBLOCKPOPUP_TITLE"));
    // A term without a pause character is spoken by "mentor".
    data.SetMember("pGiver", Value(*giver ? giver : "mentor"));
    data.SetMember("pDesc", Value(Text(m_line, &QuestLine::PauseMessage)));
    data.SetMember("pBuyDesc", Value("TXT_QUESTPAUSE_SKIP"));
    data.SetMember("pTime", Value(seconds));
    data.SetMember("pSkippable", Value(true));
    data.SetMember("pSkipCost", Value(CostOf(m_line, seconds)));
    data.SetMember("pSkipCurrency", Value("gems"));
    return data;
}

void ScreenQuestPause::SkipPurchase()
{
    // The price is asked anew for the time left at the press, so it can differ from the pSkipCost
    // the movie got when it opened. A cost of 0 skips without gems or sound.
    const int32_t cost = CostOf(m_line, PauseSeconds(m_line));
    if (cost != 0) {
        const int32_t gems = m_line ? m_line->Gems() : 0;
        // Too few gems leave the pause running: the screen closes behind the popup, with no gems
        // spent, no new pause time and no event.
        if (gems < cost) {
            ScreenPopup::ShowNoGemsPopup(true);
            if (CanInvoke())
                m_movie.Invoke("HideMe");
            m_active = false;
            return;
        }
        if (m_line)
            m_line->SpendGems(cost);
        NamedSounds::Play("QMPURCHASE");
    }
    // The pause is shortened to 0.1 seconds rather than 0; PauseSeconds already reads that as 0.
    if (m_line)
        m_line->SetPauseTime(kSkippedPauseTime);
    // This has to come before m_active is cleared, because CanInvoke tests that flag.
    if (CanInvoke())
        m_movie.Invoke("HideMe");
    // Whoever listens learns which term's pause was bought off.
    GameEventString term(Text(m_line, &QuestLine::TermName));
    GameEventBool skipped(true);
    GameEvents::Broadcast2(kPauseSkipped, &term, &skipped);
    m_active = false;
}

// Ends the updates only; the flow event still waits for OnHide, and the pause time is untouched.
void ScreenQuestPause::QuestPauseOK()
{
    m_active = false;
}

void ScreenQuestPause::OnMovieLoaded(TavFlashManagerEvent& event)
{
    m_movie = SubScreen::TakeClip(event);
    static const char* const kNames[] = {"SkipPurchase", "GetData", "QuestPauseOK"};
    static const TavScaleformContextCallback kCallbacks[] = {
        screenkit::Bound<OnSkipPurchase>, screenkit::Bound<OnGetData>, screenkit::Bound<OnQuestPauseOK>};
    screenkit::RegisterOnCodeObj(event, *this, kNames, kCallbacks);
}

void ScreenQuestPause::OnHide()
{
    m_movie = Value();
    m_waiting = false;
}

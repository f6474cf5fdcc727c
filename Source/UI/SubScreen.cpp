/*
 * Ties a listener's shown flag to the activation of one movie file and builds the tutorial answers
 * that movies ask for. Activation and deactivation events flip the flag and run the matching hook,
 * so a derived class reacts only to real changes. Calls into the movie go through
 * SubScreenMovieObject, which holds the clip while there is one.
 */
#include "SubScreen.h"

#include "TavScaleform.h"

#include "platform/flashui/Movie.h"

namespace {

void AnswerNeverShow(TavScaleformMovie* movie, platform::flashui::Value* outResult, bool neverShow)
{
    // Without a result slot or a live kit movie there is nothing to create the object with, so the
    // result stays as the caller passed it.
    if (!movie || !outResult || !movie->GetKitMovie())
        return;
    platform::flashui::Value answer = movie->GetKitMovie()->CreateObject("Object");
    answer.SetMember("neverShow", platform::flashui::Value(neverShow));
    *outResult = answer;
}

} // namespace

SubScreen::SubScreen(const char* moviePath) : m_moviePath(moviePath ? moviePath : "")
{
}

SubScreen::~SubScreen()
{
    // The screen's movie may outlive it (unloaded later, or never): its
    // functions must not call into a screen that is gone.
    TavScaleformMovie::UnregisterContext(static_cast<TavFlashManagerListener*>(this));
    TavFlashManager::RemoveListener(this);
}

int32_t SubScreen::IsMovieOfInterest(const TavStringT& movieName)
{
    return TavFlashManager::MovieNamesMatch(movieName, m_moviePath);
}

int32_t SubScreen::IsScreenOfInterest(const TavStringT&)
{
    return 0;
}

void SubScreen::OnMovieActivated(TavFlashManagerEvent&)
{
    if (IsShown())
        return;
    // The flag changes before the hook runs, so IsShown already gives the new state inside OnShow;
    // OnMovieDeactivated keeps the same order for OnHide.
    m_flags |= 1u;
    OnShow();
}

void SubScreen::OnMovieDeactivated(TavFlashManagerEvent&)
{
    if (!IsShown())
        return;
    m_flags &= static_cast<uint8_t>(~1u);
    OnHide();
}

const platform::flashui::Value& SubScreen::TakeClip(TavFlashManagerEvent& event)
{
    if (event.value.IsUndefined() && event.movie && event.clipPath && event.movie->GetKitMovie())
        event.movie->GetKitMovie()->GetVariable(event.clipPath->CStr(), &event.value);
    return event.value;
}

void SubScreen::AnswerTutorialDataFull(const TutorialState* state, TavScaleformMovie* movie,
                                       platform::flashui::Value* outResult, bool hiddenFlag)
{
    const int32_t questIntros = state ? state->CountFlowEvents("questintro") : 0;
    if (!(state && state->TutorialRunning()) && questIntros < 2)
        return;
    // With two intros counted the answer is true even if hiddenFlag is false; with one intro and a
    // running tutorial it is hiddenFlag itself.
    AnswerNeverShow(movie, outResult, hiddenFlag || questIntros >= 2);
}

void SubScreen::AnswerTutorialDataSimple(TavScaleformMovie* movie, platform::flashui::Value* outResult,
                                         bool hiddenFlag)
{
    AnswerNeverShow(movie, outResult, hiddenFlag);
}

bool SubScreenMovieObject::Invoke(const char* name, std::span<const platform::flashui::Value> args) const
{
    if (m_value.IsUndefined())
        return false;
    return m_value.Invoke(name, args);
}

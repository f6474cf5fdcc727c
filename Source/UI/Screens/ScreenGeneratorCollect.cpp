/*
 * Drives the collect panel: Open records a resource name and tells the movie to open, CollectData
 * answers the movie's request for what to show, and a press on collect goes through CollectPressed
 * to the sources. The movie's calls depend on that name: while it is empty, CollectData gives no
 * answer and CollectPressed does nothing. The panel can be closed from either side, by Close or by
 * the movie, and both paths clear the name and the open flag. Gain fly-ups share the movie but not
 * that state.
 */
#include "ScreenGeneratorCollect.h"

#include "IconForFlash.h"
#include "internal/ScreenKit.h"

#include <algorithm>

namespace {

using screenkit::Value;

void GetCollectData(ScreenGeneratorCollect& panel, TavScaleformMovie*, Value* outResult,
                    platform::flashui::Movie* kitMovie, const Value&, const Value*, uint32_t)
{
    panel.CollectData(kitMovie, outResult);
}

void OnGeneratorCollect(ScreenGeneratorCollect& screen, TavScaleformMovie*, Value*, platform::flashui::Movie*,
                        const Value&, const Value*, uint32_t)
{
    screen.CollectPressed();
}

void OnGeneratorClosed(ScreenGeneratorCollect& screen, TavScaleformMovie*, Value*, platform::flashui::Movie*,
                       const Value&, const Value*, uint32_t)
{
    screen.ClosedByMovie();
}

} // namespace

ScreenGeneratorCollect::ScreenGeneratorCollect(Sources* sources)
    : SubScreen("Media/UI/Canvas/common/generator_collect.swf"), m_sources(sources)
{
}

bool ScreenGeneratorCollect::OnMainThread() const
{
    return !m_sources || m_sources->IsMainThread();
}

bool ScreenGeneratorCollect::Find(int32_t group, const char* name, Resource* out) const
{
    return m_sources && m_sources->FindResource(group, name, out);
}

void ScreenGeneratorCollect::CollectData(platform::flashui::Movie* kitMovie, Value* outResult) const
{
    const TavStringT* name = GetResourceName();
    // These exits leave outResult untouched, so the caller's value stands.
    if (!outResult || !kitMovie || !name || name->IsEmpty())
        return;
    Value data = screenkit::NewObject(kitMovie);
    int64_t time = 0;
    int32_t prize = 0;
    ScreenGeneratorCollect::Resource resource;
    // A group-0 record supplies the time and the prize: the pending amount if one waits, else the
    // coin value. Without a record both stay 0.
    if (Find(0, name->CStr(), &resource)) {
        time = std::max<int64_t>(resource.remainingSeconds, 0);
        prize = resource.hasPending ? resource.pendingAmount
                                    : (m_sources ? m_sources->CoinValue(name->CStr()) : 0);
    }
    bool collectible = true;
    // Looked up second so that a group-1 record wins: its time replaces the group-0 time and
    // collecting is turned off, while a prize found above stays.
    if (Find(1, name->CStr(), &resource)) {
        time = std::max<int64_t>(resource.remainingSeconds, 0);
        collectible = false;
        const TavStringT* icon = IconForFlash::GetIcon(name->CStr());
        data.SetMember("cHint", Value("TXT_FINDITEM"));
        data.SetMember("cIcon", Value(std::string(icon ? icon->CStr() : "")));
    }
    data.SetMember("cPrize", Value(prize));
    // The time ends up between 0 and INT32_MAX: -5 was raised to 0 above, and 3000000000 is cut to
    // 2147483647 here.
    data.SetMember("cTime", Value(static_cast<int64_t>(std::min<int64_t>(time, INT32_MAX))));
    data.SetMember("cCollectible", Value(collectible));
    *outResult = data;
}

void ScreenGeneratorCollect::Open(const TavStringT& resourceName)
{
    if (!OnMainThread() || !m_sources || !m_sources->OwnsItem(resourceName.CStr()))
        return;
    // Set before CollectOpen, because the movie may ask for its data during that call and an empty
    // name would get no answer.
    m_resourceName.AssignCString(resourceName.CStr());
    m_movie.Invoke("CollectOpen");
    m_open = true;
}

void ScreenGeneratorCollect::UpdatePosition(float x, float y)
{
    if (!OnMainThread())
        return;
    const Value args[] = {Value(static_cast<double>(x)), Value(static_cast<double>(y))};
    m_movie.Invoke("CollectUpdate", args);
}

void ScreenGeneratorCollect::Close()
{
    if (!m_open || !OnMainThread())
        return;
    m_movie.Invoke("CollectClose");
    m_resourceName.Clear();
    m_open = false;
}

const TavStringT* ScreenGeneratorCollect::GetResourceName() const
{
    return &m_resourceName;
}

void ScreenGeneratorCollect::ShowGain(float x, float y, int32_t amount, const TavStringT& kind)
{
    if (!m_engineMovie || !m_engineMovie->GetKitMovie() || !OnMainThread())
        return;
    Value gain = screenkit::NewObject(m_engineMovie->GetKitMovie());
    double stageX = 0.0, stageY = 0.0;
    // Turns the screen position into the stage coordinates that the fly-up is given.
    screenkit::StageOf(*m_engineMovie->GetKitMovie(), x, y, &stageX, &stageY);
    gain.SetMember("gPosX", Value(stageX));
    gain.SetMember("gPosY", Value(stageY));
    gain.SetMember("gPrize", Value(static_cast<double>(amount)));
    gain.SetMember("gType", Value(std::string(kind.CStr())));
    gain.SetMember("gIcon", Value(true));
    gain.SetMember("gParticles", Value(!(m_sources && m_sources->IsLowEndDevice())));
    gain.SetMember("gReward", Value(false));
    m_movie.Invoke("GainOpen", std::span<const Value>(&gain, 1));
}

void ScreenGeneratorCollect::CollectPressed()
{
    if (m_resourceName.IsEmpty())
        return;
    Resource resource;
    // Looked up afresh, since the record may have changed after the panel was filled. If it is
    // gone or not ready, the panel stays open.
    if (!Find(0, m_resourceName.CStr(), &resource) || !resource.ready)
        return;
    if (m_sources) {
        m_sources->Collect(m_resourceName.CStr());
        m_sources->RequestSave();
    }
    // Comes last, because Close clears the name that Collect is given.
    Close();
}

void ScreenGeneratorCollect::ClosedByMovie()
{
    // Sends no CollectClose: the movie reports its own closing, so only the state on this side is
    // left to clear.
    m_resourceName.Clear();
    m_open = false;
}

void ScreenGeneratorCollect::OnMovieLoaded(TavFlashManagerEvent& event)
{
    m_movie.Set(TakeClip(event));
    m_engineMovie = event.movie;
    static const char* const kNames[] = {"GeneratorCollect", "GeneratorClosed", "GetCollectData"};
    static const TavScaleformContextCallback kCallbacks[] = {
        screenkit::Bound<OnGeneratorCollect>, screenkit::Bound<OnGeneratorClosed>, screenkit::Bound<GetCollectData>};
    screenkit::RegisterOnCodeObj(event, *this, kNames, kCallbacks);
}

void ScreenGeneratorCollect::OnScreenClosed(TavFlashManagerEvent&)
{
    m_movie.Release();
}

void ScreenGeneratorCollect::OnHide()
{
    m_engineMovie = nullptr;
    m_movie.Release();
}

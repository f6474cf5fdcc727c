#include "ScreenGeneratorCollect.h"

#include "IconForFlash.h"
#include "internal/ScreenKit.h"

#include <algorithm>
#include <new>

namespace {

using screenkit::Value;

ScreenGeneratorCollect::Sources* g_sources = nullptr;
SubScreenMovieObject g_movie;
// The movie that reported the panel: the gain objects are made on it.
TavScaleformMovie* g_engineMovie = nullptr;

bool OnMainThread()
{
    return !g_sources || g_sources->IsMainThread();
}

bool Find(int32_t group, const char* name, ScreenGeneratorCollect::Resource* out)
{
    return g_sources && g_sources->FindResource(group, name, out);
}

void GetCollectData(ScreenGeneratorCollect&, TavScaleformMovie*, Value* outResult, platform::flashui::Movie* kitMovie,
                    const Value&, const Value*, uint32_t)
{
    const TavStringT* name = ScreenGeneratorCollect::GetResourceName();
    if (!outResult || !kitMovie || !name || name->IsEmpty())
        return;
    Value data = screenkit::NewObject(kitMovie);
    int64_t time = 0;
    int32_t prize = 0;
    ScreenGeneratorCollect::Resource resource;
    if (Find(0, name->CStr(), &resource)) {
        time = std::max<int64_t>(resource.remainingSeconds, 0);
        prize = resource.hasPending ? resource.pendingAmount
                                    : (g_sources ? g_sources->CoinValue(name->CStr()) : 0);
    }
    bool collectible = true;
    if (Find(1, name->CStr(), &resource)) {
        time = std::max<int64_t>(resource.remainingSeconds, 0);
        collectible = false;
        const TavStringT* icon = IconForFlash::GetIcon(name->CStr());
        data.SetMember("cHint", Value("TXT_FINDITEM"));
        data.SetMember("cIcon", Value(std::string(icon ? icon->CStr() : "")));
    }
    data.SetMember("cPrize", Value(prize));
    data.SetMember("cTime", Value(static_cast<int64_t>(std::min<int64_t>(time, INT32_MAX))));
    data.SetMember("cCollectible", Value(collectible));
    *outResult = data;
}

void OnGeneratorCollect(ScreenGeneratorCollect&, TavScaleformMovie*, Value*, platform::flashui::Movie*, const Value&,
                        const Value*, uint32_t)
{
    ScreenGeneratorCollect::CollectPressed();
}

void OnGeneratorClosed(ScreenGeneratorCollect&, TavScaleformMovie*, Value*, platform::flashui::Movie*, const Value&,
                       const Value*, uint32_t)
{
    ScreenGeneratorCollect::ClosedByMovie();
}

} // namespace

ScreenGeneratorCollect* ScreenGeneratorCollect::s_instance = nullptr;

ScreenGeneratorCollect::ScreenGeneratorCollect() : SubScreen("Media/UI/Canvas/common/generator_collect.swf")
{
}

void ScreenGeneratorCollect::SetSources(Sources* sources)
{
    g_sources = sources;
}

ScreenGeneratorCollect* ScreenGeneratorCollect::Create()
{
    if (s_instance)
        return s_instance;
    s_instance = new (std::nothrow) ScreenGeneratorCollect();
    if (s_instance)
        TavFlashManager::AddListener(s_instance);
    return s_instance;
}

void ScreenGeneratorCollect::Destroy()
{
    g_movie.Release();
    g_engineMovie = nullptr;
    delete s_instance;
    s_instance = nullptr;
}

void ScreenGeneratorCollect::Open(const TavStringT& resourceName)
{
    if (!s_instance || !OnMainThread() || !g_sources || !g_sources->OwnsItem(resourceName.CStr()))
        return;
    s_instance->m_resourceName.AssignCString(resourceName.CStr());
    g_movie.Invoke("CollectOpen");
    s_instance->m_open = true;
}

void ScreenGeneratorCollect::Update(float x, float y)
{
    if (!s_instance || !OnMainThread())
        return;
    const Value args[] = {Value(static_cast<double>(x)), Value(static_cast<double>(y))};
    g_movie.Invoke("CollectUpdate", args);
}

void ScreenGeneratorCollect::Close()
{
    if (!s_instance || !s_instance->m_open || !OnMainThread())
        return;
    g_movie.Invoke("CollectClose");
    s_instance->m_resourceName.Clear();
    s_instance->m_open = false;
}

const TavStringT* ScreenGeneratorCollect::GetResourceName()
{
    return s_instance ? &s_instance->m_resourceName : nullptr;
}

void ScreenGeneratorCollect::ShowGain(float x, float y, int32_t amount, const TavStringT& kind)
{
    if (!s_instance || !g_engineMovie || !g_engineMovie->GetKitMovie() || !OnMainThread())
        return;
    Value gain = screenkit::NewObject(g_engineMovie->GetKitMovie());
    double stageX = 0.0, stageY = 0.0;
    screenkit::StageOf(*g_engineMovie->GetKitMovie(), x, y, &stageX, &stageY);
    gain.SetMember("gPosX", Value(stageX));
    gain.SetMember("gPosY", Value(stageY));
    gain.SetMember("gPrize", Value(static_cast<double>(amount)));
    gain.SetMember("gType", Value(std::string(kind.CStr())));
    gain.SetMember("gIcon", Value(true));
    gain.SetMember("gParticles", Value(!(g_sources && g_sources->IsLowEndDevice())));
    gain.SetMember("gReward", Value(false));
    g_movie.Invoke("GainOpen", std::span<const Value>(&gain, 1));
}

void ScreenGeneratorCollect::CollectPressed()
{
    if (!s_instance || s_instance->m_resourceName.IsEmpty())
        return;
    Resource resource;
    if (!Find(0, s_instance->m_resourceName.CStr(), &resource) || !resource.ready)
        return;
    if (g_sources) {
        g_sources->Collect(s_instance->m_resourceName.CStr());
        g_sources->RequestSave();
    }
    Close();
}

void ScreenGeneratorCollect::ClosedByMovie()
{
    if (!s_instance)
        return;
    s_instance->m_resourceName.Clear();
    s_instance->m_open = false;
}

void ScreenGeneratorCollect::OnMovieLoaded(TavFlashManagerEvent& event)
{
    g_movie.Set(TakeClip(event));
    g_engineMovie = event.movie;
    static const char* const kNames[] = {"GeneratorCollect", "GeneratorClosed", "GetCollectData"};
    static const TavScaleformContextCallback kCallbacks[] = {
        screenkit::Bound<OnGeneratorCollect>, screenkit::Bound<OnGeneratorClosed>, screenkit::Bound<GetCollectData>};
    screenkit::RegisterOnCodeObj(event, *this, kNames, kCallbacks);
}

void ScreenGeneratorCollect::OnScreenClosed(TavFlashManagerEvent&)
{
    g_movie.Release();
}

void ScreenGeneratorCollect::OnHide()
{
    g_engineMovie = nullptr;
    g_movie.Release();
}

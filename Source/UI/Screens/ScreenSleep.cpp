#include "ScreenSleep.h"

#include "ShopScreenServices.h"
#include "SubScreen.h"
#include "UICanvas.h"
#include "internal/ScreenKit.h"

#include "TavTranslator.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

namespace {

using screenkit::Value;

constexpr const char* kScreenId = "scr_sleep";
constexpr int32_t kDaysShown = 7;

struct Streak {
    int32_t first = 0;      // F
    int32_t last = 0;       // S, 0 never slept
    int32_t awarded = -1;   // W, -1 none
    int32_t today = 0;      // T
    int32_t Current() const { return last == 0 ? 0 : last - first + 1; }
    bool RewardDue() const { return last != 0 && awarded != last; }
};

// The day title: the translation's first "%d" (or "%i") becomes the day.
// The text is data, so it is never handed to printf as a format.
std::string DayTitle(const char* format, int32_t day)
{
    std::string out;
    bool placed = false;
    for (const char* c = format; *c; ++c) {
        if (c[0] == '%' && c[1] == '%') {
            out += '%';
            ++c;
        } else if (!placed && c[0] == '%' && (c[1] == 'd' || c[1] == 'i')) {
            out += std::to_string(day);
            placed = true;
            ++c;
        } else {
            out += *c;
        }
    }
    return out;
}

Streak ReadStreak(const ShopScreens::Services& services)
{
    Streak s;
    s.first = services.GetSleepFirstDay();
    s.last = services.GetSleepLastDay();
    s.awarded = services.GetSleepLastAwarded();
    s.today = services.GetSleepToday();
    return s;
}

void OnGetSleepData(ScreenSleep& screen, TavScaleformMovie*, Value* outResult, platform::flashui::Movie* movie,
                    const Value&, const Value*, uint32_t)
{
    Value data = screen.GetSleepData(movie);
    if (outResult && !data.IsUndefined())
        *outResult = data;
}

void OnCollect(ScreenSleep& screen, TavScaleformMovie*, Value*, platform::flashui::Movie*, const Value&, const Value*,
               uint32_t)
{
    screen.CollectSleepReward();
}

void OnClosed(ScreenSleep& screen, TavScaleformMovie*, Value*, platform::flashui::Movie*, const Value&, const Value*,
              uint32_t)
{
    screen.SleepClosed();
}

} // namespace

ScreenSleep::ScreenSleep(ShopScreens::Services& services)
    : ScreenInterface(kScreenId), m_services(services), m_movieFile("Media/UI/Canvas/quest/sleep.swf")
{
}

void ScreenSleep::Open()
{
    if (IsShown() || m_open)
        return;
    // Open from the request until the screen goes again: the canvas may
    // show it a few frames later, and the flow must not take the time in
    // between for a closed popup.
    m_open = UICanvas::LoadScreen(kScreenId);
    m_requested = std::chrono::steady_clock::now();
}

bool ScreenSleep::IsClosed()
{
    // A screen that never comes (its movie failed to load) must not hold
    // the flow for good.
    constexpr auto kLongestLoad = std::chrono::seconds(30);
    if (m_open && !IsShown() && std::chrono::steady_clock::now() - m_requested > kLongestLoad) {
        std::fprintf(stderr, "ScreenSleep: the sleep screen did not load; the popup is skipped\n");
        m_open = false;
    }
    return !m_open && !IsShown();
}

Value ScreenSleep::GetSleepData(platform::flashui::Movie* movie)
{
    if (!IsShown() || !m_open || !movie)
        return Value();
    const Streak s = ReadStreak(m_services);
    const int32_t current = s.Current();
    const char* desc = s.awarded == s.today ? "TXT_SLEEP_DAY_TOMORROW_DESC" : "TXT_SLEEP_DAY_TODAY_DESC";
    const int32_t firstShown = std::max(1, current - 3);
    Value data = screenkit::NewObject(movie);
    data.SetMember("sleepTitle", Value("TXT_SLEEP_TITLE"));
    data.SetMember("sleepGiver", Value("tumbo"));
    Value days = screenkit::NewArray(movie);
    // A copy: without a translation the answer is the key, a temporary.
    const TavStringT format = TavTranslator::Translate(TavStringT("TXT_SLEEP_DAY"));
    bool collectibleSeen = false;
    for (int32_t day = firstShown; day < firstShown + kDaysShown; ++day) {
        Value object = screenkit::NewObject(movie);
        object.SetMember("tTitle", Value(DayTitle(format.CStr(), day)));
        object.SetMember("tDesc", Value(desc));
        const int32_t calendarDay = s.first + day - 1;
        if (day == current && s.awarded != s.last) {
            object.SetMember("tCollectible", Value(true));
            collectibleSeen = true;
        } else if (calendarDay <= s.awarded) {
            object.SetMember("tCompleted", Value(true));
        } else if (calendarDay == s.last + 1 && !collectibleSeen) {
            object.SetMember("tActive", Value(true));
        }
        int32_t type = -1;
        float amount = 0.0f;
        if (m_services.GetSleepReward(day, &type, &amount)) {
            const int32_t whole = static_cast<int32_t>(std::clamp(amount, -2147483520.0f, 2147483520.0f));
            if (type == 0)
                object.SetMember("tRewardXP", Value(whole));
            else if (type == 1)
                object.SetMember("tRewardCoins", Value(whole));
            else if (type == 2)
                object.SetMember("tRewardGems", Value(whole));
        }
        days.PushBack(object);
    }
    data.SetMember("sleepDays", days);
    return data;
}

void ScreenSleep::CollectSleepReward()
{
    // The movie may ask more than once; only a reward that is due pays.
    if (!ReadStreak(m_services).RewardDue())
        return;
    m_services.ClaimSleepReward();
}

void ScreenSleep::SleepClosed()
{
    m_open = false;
    UICanvas::UnloadScreen(kScreenId);
}

void ScreenSleep::OnMovieLoaded(TavFlashManagerEvent& event)
{
    if (!event.clipPath)
        return;
    m_movieObject = SubScreen::TakeClip(event);
    static const char* const kNames[] = {"GetSleepData", "CollectSleepReward", "SleepClosed"};
    static const TavScaleformContextCallback kCallbacks[] = {screenkit::Bound<OnGetSleepData>,
                                                             screenkit::Bound<OnCollect>, screenkit::Bound<OnClosed>};
    screenkit::RegisterOnCodeObj(event, *this, kNames, kCallbacks);
}

void ScreenSleep::OnHide()
{
    m_movieObject = Value();
    m_open = false;
}
